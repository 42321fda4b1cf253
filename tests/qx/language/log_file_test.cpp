// Unit tests of the log statement and the account line of its header.
#include "tests/qx/language/message_sink_support.h"

using qx_test::InputFeed;
using qx_test::MessageSinkTest;
using qx_test::StreamCapture;
using qx_test::TempDir;

namespace {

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
    // The version of the program, as its version line shows it.
    EXPECT_NE(text.find("\nDravonel Version: 12.0.164.0701\n"), std::string::npos) << text;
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


TEST(WindowsUser, AccountAndHostName)
{
    char user[255] = "";
    char domain[255] = "";
    uint32_t user_size = sizeof user;
    uint32_t domain_size = sizeof domain;
    ASSERT_EQ(get_windows_user(user, &user_size, domain, &domain_size), 0);
    EXPECT_GT(strlen(user), 0u);
    EXPECT_GT(strlen(domain), 0u);
    EXPECT_EQ(user_size, strlen(user));
    EXPECT_EQ(domain_size, strlen(domain));

    char tiny[1] = {'#'};
    uint32_t tiny_size = sizeof tiny;
    domain_size = sizeof domain;
    EXPECT_EQ(get_windows_user(tiny, &tiny_size, domain, &domain_size), -1);
    EXPECT_EQ(tiny[0], '#');
    EXPECT_EQ(tiny_size, 1u);
}

} // namespace
