// Tests of the compare statements reached through the command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

TEST(TcompCommand, NeedsTwoFiles)
{
    message_capture capture;
    run("tcomp", {"only-one.txt"});
    EXPECT_EQ(capture.text(), "Two arguments were not supplied to the text compare function\n");
    EXPECT_EQ(capture.errors(), 0);
}

} // namespace
