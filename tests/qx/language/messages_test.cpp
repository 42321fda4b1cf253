// Unit tests of qx's message sink, its yes/no question, the engine callbacks and the log
// statement.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "qx/transfers/copy_request.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "engine/qxcodes.h"
#include "tests/qx/qx_capture_support.h"
#include "qx/program/qx_globals.h"
#include "tests/qx/qx_process_support.h"
#include "qx/language/statement_reader.h"
#include "platform/user_name.h"

using qx_test::InputFeed;
using qx_test::StreamCapture;
using qx_test::TempDir;

namespace {

// Resets the state of the message sink around every test.
class MessageSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        close_log();
        Reset();
    }
    static void Reset()
    {
        quiet_level = 0;
        error_count = 0;
        host_mode = 0;
        overwrite_refused = 0;
        delimiter_mode = 0;
        overwrite_without_asking = 0;
        no_timing = 0;
    }
    // Opens a log in dir_ directly (not through the log statement, which writes a header).
    void OpenPlainLog()
    {
        log_path_ = dir_ / "sink.log";
        log_file = fopen(log_path_.c_str(), "w");
        ASSERT_NE(log_file, nullptr);
    }
    std::string LogText()
    {
        fflush(log_file);
        return qx_test::read_file(log_path_);
    }
    TempDir dir_;
    std::string log_path_;
};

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
        StreamCapture err(stderr);
        qx_message(c.text, c.argument, c.flags);
        EXPECT_EQ(err.text(), c.shown) << "text: " << c.text;
    }
}

TEST_F(MessageSinkTest, LongMessagesAreNotCut)
{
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
    const QuietCase cases[] = {
        {0, 0, true, 0},    {0, 0x11, true, 1}, {1, 0, false, 0}, {1, 0x1, true, 0},
        {1, 0x11, true, 1}, {1, 0x10, false, 1}, {2, 0x1, false, 0}, {2, 0x11, false, 1},
    };
    for (const QuietCase &c : cases) {
        OpenPlainLog();
        quiet_level = c.quiet;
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
        log_file = nullptr;
    }
}

// Answers from standard input, each with the answer expected and how often the question shows.
struct AnswerCase {
    const char *input;
    int answer;
    int questions;
};

TEST_F(MessageSinkTest, AskYesNoTakesTheFirstNonBlankCharacter)
{
    const AnswerCase cases[] = {
        {" yes\n", 'y', 1},
        {"Y\n", 'Y', 1},
        {"no thanks\n", 'n', 1},
        {"N\r\n", 'N', 1},
        {"maybe\n\n   \nn\n", 'n', 4}, // asked again until y or n
        {"", 'n', 1},                  // end of input answers no
        {"maybe\n", 'n', 2},           // ... also after a wrong answer
        {"y", 'y', 1},                 // an answer without line end at the end of input
    };
    for (const AnswerCase &c : cases) {
        InputFeed feed(c.input);
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("The file: %s exists.  Ok to overwrite(y/n)? ", "out.dta"), c.answer)
            << "input: " << c.input;
        EXPECT_EQ(qx_test::count_of(err.text(), "The file: out.dta exists.  Ok to overwrite(y/n)? "),
                  c.questions)
            << "input: " << c.input;
    }
}

TEST_F(MessageSinkTest, AskYesNoFollowsTheDelimiterModeAndTheLengthLimit)
{
    {
        delimiter_mode = 1; // semicolon mode: the answer ends at ';', a line feed is a blank
        InputFeed feed("\n\n y;");
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
        delimiter_mode = 0;
    }
    {
        InputFeed feed("abcdefghijklmnop\ny\n");
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
        EXPECT_NE(err.text().find("Maximum line length exceeded in ASCII file"), std::string::npos);
        EXPECT_GE(error_count, 1);
    }
}

TEST_F(MessageSinkTest, AskYesNoWithoutQuestionSaysNoAtOnce)
{
    InputFeed feed("y\n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no(nullptr, "x"), 'n');
    EXPECT_EQ(err.text(), "");
}

TEST_F(MessageSinkTest, HostModeFramesQuestionsAndLogsAnswers)
{
    OpenPlainLog();
    host_mode = 1;
    InputFeed feed("maybe\n n \n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no("The file: %s exists.  Ok to overwrite(y/n)? ", "out.dta"), 'n');
    const std::string framed = "#*The file: out.dta exists.  Ok to overwrite(y/n)? *#";
    EXPECT_EQ(err.text(), framed + framed);
    EXPECT_EQ(LogText(), framed + "maybe\n" + framed + " n\n");
}

TEST_F(MessageSinkTest, QuestionsAtQuietLevelTwoStillReadTheAnswer)
{
    OpenPlainLog();
    quiet_level = 2;
    InputFeed feed("y\n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(LogText(), "Go on? y\n");
}

TEST_F(MessageSinkTest, OverwriteQuestionOfTheEngine)
{
    {   // -y or -Q: yes without a question
        overwrite_without_asking = 1;
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "out.dta", 0, nullptr), 1);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(out.text(), "");
        overwrite_without_asking = 0;
    }
    {   // a bell, the file question, and no sets the refusal flag
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "out.dta", 0, nullptr), 0);
        EXPECT_EQ(out.text(), "\a");
        EXPECT_EQ(err.text(), "The file: out.dta exists.  Ok to overwrite(y/n)? ");
        EXPECT_EQ(overwrite_refused, 1);
    }
    {   // a table
        overwrite_refused = 0;
        InputFeed feed("yes\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "people", 1, nullptr), 1);
        EXPECT_EQ(err.text(), "The table: people exists.  Ok to overwrite(y/n)? ");
        EXPECT_EQ(overwrite_refused, 0);
    }
}

TEST_F(MessageSinkTest, CatalogueQuestionAndOtherKinds)
{
    {
        InputFeed feed("y\n");
        StreamCapture err(stderr);
        EXPECT_EQ(on_engine_question(QXQ_FORMATS_MISSING, "formats.sas7bcat", 0, nullptr), 1);
        EXPECT_EQ(err.text(), "Format catalog (formats.sas7bcat) was not found. Would you like to "
                              "continue without it (y/n)?");
    }
    {
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        EXPECT_EQ(on_engine_question(QXQ_FORMATS_MISSING, "formats.sas7bcat", 0, nullptr), 0);
        EXPECT_EQ(overwrite_refused, 0);
    }
    {
        InputFeed feed("y\n");
        StreamCapture err(stderr);
        EXPECT_EQ(on_engine_question(3, "x", 0, nullptr), 0);
        EXPECT_EQ(err.text(), "");
    }
}

TEST_F(MessageSinkTest, EngineInformationIsShownAsWrittenAndNeverCounted)
{
    StreamCapture err(stderr);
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
    sigaction(SIGINT, nullptr, &previous);
    signal(SIGINT, on_break_signal);
    break_flag = 0;
    {
        StreamCapture out(stdout);
        raise(SIGINT);
        EXPECT_EQ(break_flag, 1);
        break_flag = 0;
        raise(SIGINT); // still ours: the process goes on
        EXPECT_EQ(break_flag, 1);
        EXPECT_EQ(out.text(), "\n--Break--\n\nQX:\n--Break--\n\nQX:");
    }
    break_flag = 0;
    sigaction(SIGINT, &previous, nullptr);
}

// The log statement.
class LogStatementTest : public MessageSinkTest {
protected:
    int Log(std::vector<std::string> words)
    {
        std::vector<char *> pointers;
        for (auto &w : words) pointers.push_back(w.data());
        return log_command(pointers.data(), (int)pointers.size());
    }
    std::string Path(const char *name) { return dir_ / name; }
    static std::string HeaderUserLine()
    {
        char user[256] = "", host[256] = "";
        get_user_name(user, sizeof user);
        get_host_name(host, sizeof host);
        return std::string("Windows User is ") + host + "//" + user + "\n\n";
    }
};

const char kStars[] =
    "**********************************************************************************\n";

TEST_F(LogStatementTest, HeaderMessagesAndTrailer)
{
    const std::string path = Path("run.log");
    ASSERT_EQ(Log({"using", path}), 0);
    ASSERT_NE(log_file, nullptr);
    quiet_level = 2;
    qx_message("a message not shown", nullptr, 0);
    close_log();
    EXPECT_EQ(log_file, nullptr);

    std::string text = qx_test::read_file(path);
    EXPECT_EQ(text.rfind(kStars, 0), 0u) << text;
    const char *version = QX_GetDLLVersion();
    EXPECT_NE(text.find(std::string("\nDravonel Version: ") + version + "\n"), std::string::npos);
    EXPECT_NE(text.find("\nTransfer started at "), std::string::npos);
    EXPECT_NE(text.find(HeaderUserLine() + "a message not shown\nTransfer ended at "),
              std::string::npos)
        << text;
    EXPECT_EQ(qx_test::count_of(text, kStars), 2);
    EXPECT_EQ(text.substr(text.size() - strlen(kStars)), kStars);
}

TEST_F(LogStatementTest, AppendAddsASecondHeaderAfterTheFirstTrailer)
{
    const std::string path = Path("run.log");
    ASSERT_EQ(Log({"using", path}), 0);
    ASSERT_EQ(Log({"USING", path, "Append"}), 0);
    close_log();
    std::string text = qx_test::read_file(path);
    EXPECT_EQ(qx_test::count_of(text, "Transfer started at "), 2);
    EXPECT_EQ(qx_test::count_of(text, "Transfer ended at "), 2);
    EXPECT_LT(text.find("Transfer ended at "), text.rfind("Transfer started at "));
}

TEST_F(LogStatementTest, CloseForms)
{
    {   // log close without a log: only the message
        StreamCapture err(stderr);
        EXPECT_EQ(Log({"close"}), 0);
        EXPECT_EQ(err.text(), "Logfile closed\n");
    }
    const std::string path = Path("run.log");
    for (std::vector<std::string> words : {std::vector<std::string>{},
                                           std::vector<std::string>{"run.log"},
                                           std::vector<std::string>{"using"}}) {
        ASSERT_EQ(Log({"using", path}), 0);
        StreamCapture err(stderr);
        EXPECT_EQ(Log(words), 0);   // log / log run.log / log using: close without a message
        EXPECT_EQ(log_file, nullptr);
        EXPECT_EQ(err.text(), "");
    }
    EXPECT_EQ(qx_test::count_of(qx_test::read_file(path), "Transfer ended at "), 1);
    EXPECT_EQ(error_count, 0);
}

TEST_F(LogStatementTest, BadModeIsAnErrorAndTheFileIsWrittenAnew)
{
    const std::string path = Path("run.log");
    qx_test::write_file(path, "old content\n");
    StreamCapture err(stderr);
    EXPECT_EQ(Log({"using", path, "sideways"}), 0);
    EXPECT_EQ(err.text(), "invalid parameter in log command: sideways\n");
    EXPECT_EQ(error_count, 1);
    close_log();
    EXPECT_EQ(qx_test::read_file(path).find("old content"), std::string::npos);
}

TEST_F(LogStatementTest, UnopenableFileIsAnErrorAndLeavesNoLog)
{
    const std::string first = Path("first.log");
    ASSERT_EQ(Log({"using", first}), 0);
    const std::string bad = Path("no/such/folder.log");
    StreamCapture err(stderr);
    EXPECT_EQ(Log({"using", bad}), -1);
    EXPECT_EQ(err.text(), "Cannot open logfile: " + bad + "\n");
    EXPECT_EQ(error_count, 1);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_NE(qx_test::read_file(first).find("Transfer ended at "), std::string::npos);
}

TEST_F(LogStatementTest, PromptOnAnExistingFile)
{
    const std::string current = Path("current.log");
    const std::string other = Path("other.log");
    ASSERT_EQ(Log({"using", current}), 0);
    qx_test::write_file(other, "keep me\n");
    {   // no: nothing changes, the current log stays open
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        EXPECT_EQ(Log({"using", other, "PROMPT"}), -1);
        EXPECT_EQ(err.text(), "The logfile: " + other + " exists. Is it ok to overwrite it? ");
        ASSERT_NE(log_file, nullptr);
        qx_message("still logging", nullptr, 0);
        EXPECT_EQ(qx_test::read_file(other), "keep me\n");
    }
    {   // yes: the file is written anew
        InputFeed feed("y\n");
        StreamCapture err(stderr);
        EXPECT_EQ(Log({"using", other, "prompt"}), 0);
        close_log();
        std::string text = qx_test::read_file(other);
        EXPECT_EQ(text.find("keep me"), std::string::npos);
        EXPECT_NE(text.find("Transfer started at "), std::string::npos);
    }
    std::string first = qx_test::read_file(current);
    EXPECT_NE(first.find("The logfile: " + other + " exists. Is it ok to overwrite it? n\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("still logging\n"), std::string::npos);
    {   // a file that does not exist yet: no question
        InputFeed feed("");
        StreamCapture err(stderr);
        EXPECT_EQ(Log({"using", Path("fresh.log"), "prompt"}), 0);
        EXPECT_EQ(err.text(), "");
    }
}

TEST_F(LogStatementTest, NoTimingLeavesTheHeaderOut)
{
    no_timing = 1;
    const std::string path = Path("quiet.log");
    ASSERT_EQ(Log({"using", path}), 0);
    quiet_level = 2;
    qx_message("first line", nullptr, 0);
    close_log();
    std::string text = qx_test::read_file(path);
    EXPECT_EQ(text.rfind("first line\nTransfer ended at ", 0), 0u) << text;
}

} // namespace
