// Tests of the statements of the command language itself: time and #delimit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "platform/clock.h"
#include "qx/language/session_commands.h"
#include "qx/language/statement_reader.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

// Checks the time and #delimit statements through the globals they change. The timer test moves
// timer_start into the past instead of waiting, and the #delimit test watches delimiter_mode.
TEST(TimeCommand, ReportsTheSecondsSinceTheLastTime)
{
    EXPECT_EQ(is_timer_reset_word("start"), 1);
    EXPECT_EQ(is_timer_reset_word("RESET"), 1);
    EXPECT_EQ(is_timer_reset_word("stop"), 0);
    EXPECT_EQ(is_timer_reset_word(nullptr), 0);

    // Zero means that no timing has started, so the first call prints nothing and just sets the
    // start.
    timer_start = 0;
    EXPECT_EQ(capture_stdout([] { time_command(nullptr); }), ""); // first time only starts
    EXPECT_NE(timer_start, 0u);
    EXPECT_EQ(capture_stdout([] { time_command("Start"); }), "");

    timer_start = tick_count_ms() - 2000;
    std::string shown = capture_stdout([] { time_command(nullptr); });
    // The start lies 2000 ms back, so the output begins "2.0". The fourth character is left open,
    // which allows for just under 100 ms spent in between.
    EXPECT_EQ(shown.substr(0, 3), "2.0") << shown;
    EXPECT_EQ(shown.substr(4), " seconds have elapsed\n") << shown;
    EXPECT_LT(tick_count_ms() - timer_start, 1000u); // now is the new start

    // The start word restarts the timer silently, even though 1234 ms could have been reported.
    timer_start = tick_count_ms() - 1234;
    EXPECT_EQ(capture_stdout([] { time_command("reset"); }), "");
    EXPECT_LT(tick_count_ms() - timer_start, 1000u);
    timer_start = 0;
}

TEST_F(CommandsTest, DelimitSetsTheStatementDelimiter)
{
    int saved = delimiter_mode;
    message_capture capture;
    run("#delimit", {";"});
    EXPECT_EQ(delimiter_mode, 1);
    // Without an argument the mode stays as it is; it does not fall back to line ends.
    run("#delimit", {});
    EXPECT_EQ(delimiter_mode, 1);
    run("#delimit", {"CR"});
    EXPECT_EQ(delimiter_mode, 0);
    // A refused delimiter counts one error and leaves the mode alone.
    run("#delimit", {";;"});
    EXPECT_EQ(delimiter_mode, 0);
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_EQ(capture.text(), "Delimiter should be ';' or 'cr'\n");
    delimiter_mode = saved;
}

} // namespace
