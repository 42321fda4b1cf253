/* The command-file language as the real qx program reads it: a file as the windowed program
 * writes them (header comments, CR LF line ends, a #delimit ; block, ex with arguments), and a
 * command file that starts itself. */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/qx/qx_process_support.h"

namespace {

using qx_test::RunResult;
using qx_test::TempDir;

// Runs the real qx program on command files in a scratch folder and judges it from outside, by its
// standard error, its log file and its exit status. Each test writes its files first and then
// calls Run with the name of the main file followed by that file's arguments. The scripts combine
// macros, delimiter blocks, nested files and faulty statements, so the order of the output also
// shows where reading resumed.
const char kQx[] = QX_BINARY;

class QxCommandLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        // Points the program at a settings file inside the scratch folder, so that a run does not
        // depend on the machine's own settings.
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
    }
    // The program starts in the scratch folder, which is why the scripts can use bare file names.
    RunResult Run(const std::vector<std::string> &args, const std::string &input = "")
    {
        return qx_test::run_program(kQx, args, dir_.path, env_, input);
    }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

TEST_F(QxCommandLanguageTest, GeneratedStyleFileWithBlockAndNestedFile)
{
    // The arguments are host, session and result, so %2% names the log session.log and %3% sets
    // the macro, which is then read as %OUT% because case does not matter. Inside the block only a
    // semicolon ends a statement, so "echo one" and "two" join into one line.
    qx_test::write_file(dir_ / "run.qxc",
                        "// This command file was automatically generated\r\n"
                        "//ENCODING UTF-8\r\n"
                        "log using %2%.log\r\n"
                        "let Out = %3%\r\n"
                        "#delimit ;\r\n"
                        "echo one\r\n"
                        "two; echo three;\r\n"
                        "#delimit cr\r\n"
                        "ex sub %OUT% -x 'quoted word'\r\n"
                        "echo caf\xc3\xa9 \xff\xfe // 8-bit bytes pass unchanged\r\n"
                        "dbw password secret\r\n"
                        "quit\r\n"
                        "echo not reached\r\n");
    // Found through the .qxcmd fallback. The option -x takes no slot, the quoted words fill one,
    // and %3% has no argument and stays as it is.
    qx_test::write_file(dir_ / "sub.qxcmd", "echo sub %1% [%2%] [%3%]\n");

    RunResult r = Run({"run.qxc", "host", "session", "result"});
    EXPECT_NE(r.err.find("one two\nthree\nsub result [quoted word] [%3%]\n"
                         "caf\xc3\xa9 \xff\xfe\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("not reached"), std::string::npos);
    EXPECT_EQ(r.err.find("QX: "), std::string::npos) << "no prompt while a file is read";

    std::string log = qx_test::read_file(dir_ / "session.log");
    EXPECT_NE(log.find("QX> let Out = result\n"), std::string::npos) << log;
    // The second statement keeps the blank that followed the semicolon, hence two spaces after the
    // prompt.
    EXPECT_NE(log.find("QX> echo one two\none two\nQX>  echo three\nthree\n"), std::string::npos)
        << log;
    // Statements are logged after macro expansion, and those of the nested file follow the ex that
    // started it.
    EXPECT_NE(log.find("QX> ex sub result -x 'quoted word'\nQX> echo sub result [quoted word] [%3%]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("QX> dbw password ********\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST_F(QxCommandLanguageTest, CommandFileThatStartsItselfIsStoppedAndTheRunGoesOn)
{
    qx_test::write_file(dir_ / "self.qxc", "ex self\n");
    qx_test::write_file(dir_ / "run.qxcmd", "ex self\necho back\nquit\n");
    RunResult r = Run({"run.qxcmd", "host"});
    // Exactly one report: the levels above the refused one end without trying again.
    EXPECT_EQ(qx_test::count_of(r.err, "Command files nested too deeply: self.qxc\n"), 1) << r.err;
    EXPECT_NE(r.err.find("\nback\n"), std::string::npos) << r.err;
    // The status is the negated error count cut to eight bits: -1 gives 255, and two errors would
    // give 254.
    EXPECT_EQ(r.status, 255) << "one error";
}

TEST_F(QxCommandLanguageTest, BadStatementsAreReportedAndTheRunGoesOn)
{
    qx_test::write_file(dir_ / "long.qxcmd", "echo " + std::string(70000, 'x') + "\necho never\n");
    qx_test::write_file(dir_ / "run.qxcmd",
                        "echo 100% done %d %n %s\n"
                        "ex missing\n"
                        "ex long\n"
                        "echo after\n"
                        "quit\n");
    RunResult r = Run({"run.qxcmd", "host"});
    EXPECT_NE(r.err.find("100% done %d %n %s\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Cannot open command file: missing.qxcmd"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Maximum line length exceeded in ASCII file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("never"), std::string::npos) << "the rest of the long file is abandoned";
    EXPECT_NE(r.err.find("\nafter\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 254) << "two errors";
}

} // namespace
