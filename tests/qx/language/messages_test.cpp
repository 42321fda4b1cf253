// Unit tests of qx's message sink, the engine's information callback and the break signal.
#include "tests/qx/language/message_sink_support.h"

using qx_test::InputFeed;
using qx_test::MessageSinkTest;
using qx_test::StreamCapture;
using qx_test::TempDir;

namespace {

// Checks where messages go and what they change. qx_message fills at most one argument into a
// text, shows it on standard error depending on quiet_level and the flags, writes it to the log if
// one is open, and may raise error_count. on_engine_info shows the engine's texts without counting
// them, and on_break_signal sets break_flag. The tests capture the streams and read these globals,
// which the fixture sets back around each test, except for break_flag, which its test handles
// itself.
struct MessageCase {
    const char *text;
    const char *argument;
    int flags;
    const char *shown;
};

TEST_F(MessageSinkTest, TextsAreShownAsWrittenAndArgumentsFilledWithoutPrintf)
{
    const MessageCase cases[] = {
        {"100% done", nullptr, 0, "100% done\n"},
        {"Value=", "x", 0, "Value=x \n"},                      // argument appended, then a blank
        {"Cannot open logfile: %s", "a.log", 0x11, "Cannot open logfile: a.log\n"},
        {"a %s b", nullptr, 0, "a %s b\n"},                    // placeholder shows as itself
        {"50%% of %s", "x", 0, "50% of x\n"},                  // a format, as printf reads "%%"
        {"%d %n %s %s", "v", 0, "%d %n v %s\n"},               // never handed to printf
        {"file %s", "%s%n%d", 0, "file %s%n%d\n"},             // the argument is plain text
        {"no line end", nullptr, QX_MSG_NO_NEWLINE, "no line end"},
        {"", nullptr, 0, "\n"},
    };
    for (const MessageCase &c : cases) {
        // A new capture for each case keeps the output of earlier cases out of the comparison.
        StreamCapture err(stderr);
        qx_message(c.text, c.argument, c.flags);
        EXPECT_EQ(err.text(), c.shown) << "text: " << c.text;
    }
}

TEST_F(MessageSinkTest, LongMessagesAreNotCut)
{
    // The length would overrun a fixed 64 KB buffer, and the lone '%' at the very end has no
    // character after it to look at.
    std::string long_text(70000, 'a');
    long_text += "%";
    StreamCapture err(stderr);
    qx_message(long_text.c_str(), nullptr, 0);
    EXPECT_EQ(err.text(), long_text + "\n");
}

struct QuietCase {
    int quiet;
    int flags;
    bool on_console;
    int errors;
};

TEST_F(MessageSinkTest, QuietLevelsDecideTheConsoleAndTheLogGetsEverything)
{
    // The table shows two independent bits: 0x10 raises error_count at each quiet level listed,
    // and 0x1 keeps the message on the console at level 1. Level 2 silences the console even for
    // 0x11, which still counts as an error.
    const QuietCase cases[] = {
        {0, 0, true, 0},    {0, 0x11, true, 1}, {1, 0, false, 0}, {1, 0x1, true, 0},
        {1, 0x11, true, 1}, {1, 0x10, false, 1}, {2, 0x1, false, 0}, {2, 0x11, false, 1},
    };
    for (const QuietCase &c : cases) {
        // Opening for writing empties the file, so the log holds the message of this case alone.
        OpenPlainLog();
        quiet_level = c.quiet;
        // Starting from 5 shows that the count is raised by one and not set to one.
        error_count = 5;
        {
            StreamCapture err(stderr);
            qx_message("Cannot open logfile: %s", "a.log", c.flags);
            EXPECT_EQ(err.text(), c.on_console ? "Cannot open logfile: a.log\n" : "")
                << "quiet " << c.quiet << " flags " << c.flags;
        }
        EXPECT_EQ(error_count, 5 + c.errors);
        EXPECT_EQ(LogText(), "Cannot open logfile: a.log\n") << "quiet " << c.quiet;
        fclose(log_file);
        // TearDown calls close_log(), so the global must not keep pointing to the stream just
        // closed.
        log_file = nullptr;
    }
}

// Answers from standard input, each with the answer expected and how often the question shows.

TEST_F(MessageSinkTest, EngineInformationIsShownAsWrittenAndNeverCounted)
{
    StreamCapture err(stderr);
    // Of the four calls this one alone shows something: kind 4, an empty text and a null text
    // print nothing. The return value is 0 for each of them.
    EXPECT_EQ(on_engine_info(1, "50% of 10 %d done", 0x0F, nullptr), 0);
    EXPECT_EQ(on_engine_info(4, "diagnostic", 0x1, nullptr), 0);
    EXPECT_EQ(on_engine_info(1, "", 0x0F, nullptr), 0);
    EXPECT_EQ(on_engine_info(1, nullptr, 0x0F, nullptr), 0);
    EXPECT_EQ(err.text(), "50% of 10 %d done\n");
    EXPECT_EQ(error_count, 0);
}

TEST_F(MessageSinkTest, BreakSignalSetsTheFlagAndStaysInstalled)
{
    struct sigaction previous;
    // The previous handler is saved and put back at the end, as the signal setting belongs to the
    // whole process.
    sigaction(SIGINT, nullptr, &previous);
    signal(SIGINT, on_break_signal);
    break_flag = 0;
    {
        StreamCapture out(stdout);
        raise(SIGINT);
        EXPECT_EQ(break_flag, 1);
        // The flag is cleared by hand so that the second signal has to set it again.
        break_flag = 0;
        raise(SIGINT); // still ours: the process goes on
        EXPECT_EQ(break_flag, 1);
        EXPECT_EQ(out.text(), "\n--Break--\n\nQX:\n--Break--\n\nQX:");
    }
    break_flag = 0;
    sigaction(SIGINT, &previous, nullptr);
}

} // namespace
