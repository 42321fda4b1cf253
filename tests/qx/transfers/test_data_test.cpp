// Tests of the gen statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

// Runs gen with a missing file name, malformed counts and an unknown extension, and checks the
// message shown for each.
TEST(GenCommand, RefusesBadArgumentsBeforeGenerating)
{
    // 4294967296 is 2^32, which would wrap to 0 in 32 bits; 1e3 must be refused whole, not read as
    // 1 or 1000.
    struct { std::vector<std::string> words; const char *shown; } cases[] = {
        {{}, "Syntax: gen FILE [VARIABLES [CASES]]\n"},
        {{"out.dta", "three"}, "Invalid number of variables: three\n"},
        {{"out.dta", "-3"}, "Invalid number of variables: -3\n"},
        {{"out.dta", "4294967296"}, "Invalid number of variables: 4294967296\n"},
        {{"out.dta", "3", "1e3"}, "Invalid number of cases: 1e3\n"},
    };
    for (auto &c : cases) {
        message_capture capture;
        run("gen", c.words);
        EXPECT_EQ(capture.text(), c.shown);
        EXPECT_EQ(capture.errors(), 1);
    }
    // Searched for, not compared whole, so other text may surround the message.
    message_capture capture;
    run("gen", {"out.xyz"});
    EXPECT_NE(capture.text().find("Invalid extension: out.xyz\n"), std::string::npos)
        << capture.text();
}

} // namespace
