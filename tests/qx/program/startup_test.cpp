// Tests of qx's start and end: the helpers of start-up as functions, and the real program as a
// child process (modes, exit codes, host mode, the profile, the interrupt).
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <string>

#include "tests/qx/qx_process_support.h"
#include "qx/program/shut_down.h"
#include "qx/program/startup.h"

using qx_test::Child;
using qx_test::RunResult;
using qx_test::TempDir;

namespace {

// The version line names the system the program runs on, as uname and the build see it.
std::string VersionLineText()
{
    struct utsname system;
    uname(&system);
    return "Version 12.0.164.0701 - " + std::to_string(sizeof(void *) * 8) + " Bit " + system.sysname + "\n";
}
const std::string kVersionLine = VersionLineText();
const char kQx[] = QX_BINARY;

TEST(SplitFileName, ExtensionAndBaseNameOfTheFilePart)
{
    struct Case {
        const char *path, *extension, *name;
    } cases[] = {
        {"run.qxcmd", "qxcmd", "run"},
        {"RUN.QXC", "QXC", "RUN"},
        {"/srv/work.d/profile", "", "profile"},        // a dot in a folder is no extension
        {"/srv/work.d/in.data.sav", "sav", "in.data"},
        {"notes.", "", "notes"},
        {"/tmp/", "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        char extension[16] = "x", name[16] = "x";
        EXPECT_EQ(split_file_name(c.path, extension, sizeof extension, name, sizeof name), 0);
        EXPECT_STREQ(extension, c.extension) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char extension[16];
    EXPECT_EQ(split_file_name("a.sav", extension, sizeof extension, nullptr, 0), 0);
    EXPECT_STREQ(extension, "sav");
    char tiny[4] = "x";
    EXPECT_EQ(split_file_name("longname.sav", nullptr, 0, tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(split_file_name(nullptr, extension, sizeof extension, tiny, sizeof tiny), -1);
}

TEST(SearchPath, FirstFolderOfTheListThatHoldsTheFile)
{
    TempDir dir;
    mkdir((dir / "a").c_str(), 0700);
    mkdir((dir / "b").c_str(), 0700);
    mkdir((dir / "c").c_str(), 0700);
    qx_test::write_file(dir / "b/qx", "");
    qx_test::write_file(dir / "c/qx", "");
    std::string list = "::" + (dir / "a") + ":" + (dir / "b") + ":" + (dir / "c");
    char result[4096];
    ASSERT_EQ(search_path(list.c_str(), "qx", 0, result, sizeof result), 0);
    EXPECT_EQ(std::string(result), dir / "b");
    EXPECT_EQ(search_path((dir / "a").c_str(), "qx", 0, result, sizeof result), -1);
    EXPECT_STREQ(result, "");
    // A folder too long for the result is passed over.
    char small[8];
    EXPECT_EQ(search_path(list.c_str(), "qx", 0, small, sizeof small), -1);
    EXPECT_EQ(search_path(nullptr, "qx", 0, result, sizeof result), -1);
}

TEST(BitnessText, SystemTexts)
{
    EXPECT_EQ(std::string("Version 12.0.164.0701 - ") + bitness_text(1, 0) + "\n", kVersionLine);
    EXPECT_EQ(std::string(bitness_text(1, 0)).find("Windows"), std::string::npos);
    EXPECT_STREQ(bitness_text(1, 1), "(32 Bit) - 64 Bit Windows");
}

TEST(ExitStatus, LowByteOfMinusTheErrorsButNeverZeroForErrors)
{
    struct Case {
        int code, status;
    } cases[] = {{0, 0}, {-1, 255}, {-2, 254}, {-254, 2}, {-255, 1}, {-256, 1}, {-300, 1}, {-512, 1}};
    for (const Case &c : cases) EXPECT_EQ(exit_status(c.code), c.status) << c.code;
}

// Runs of the real program, each in a folder of its own with its own machine settings.
class QxProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        settings_ = dir_ / "machine-settings.ini";
        env_["QX_MACHINE_SETTINGS"] = settings_;
    }
    RunResult Run(const std::vector<std::string> &args, const std::string &input = "")
    {
        return qx_test::run_program(kQx, args, dir_.path, env_, input);
    }
    std::string File(const char *name) { return qx_test::read_file(dir_ / name); }
    bool Exists(const char *name) { return qx_test::file_exists(dir_ / name); }
    TempDir dir_;
    std::string settings_;
    std::map<std::string, std::string> env_;
};

TEST_F(QxProgramTest, InteractiveEndsAtEndOfInputWithZeroWhateverFailed)
{
    RunResult r = Run({}, "log using no/such/dir.log\nlog using no/such/dir.log\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind(kVersionLine, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nPlease type \"help\" for the online help system, or\n"
                         "\"help help\" for a brief syntax and format guide.\n\nQX: "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(qx_test::count_of(r.err, "Cannot open logfile: no/such/dir.log\n"), 2);
    EXPECT_EQ(qx_test::count_of(r.err, "QX: "), 3); // before each read, the last at the end
    EXPECT_EQ(r.out, "");
}

TEST_F(QxProgramTest, CommandFileExitsWithMinusItsErrors)
{
    qx_test::write_file(dir_ / "run.qxcmd",
                        "log using no/such/a.log\nlog using no/such/b.log\nquit\nlog using c.log\n");
    RunResult r = Run({"run.qxcmd", "host"});
    EXPECT_EQ(r.status, 254) << r.err;
    EXPECT_FALSE(Exists("c.log")) << "nothing after quit runs";

    // A command file without quit goes on at the console; its end of input ends the run.
    qx_test::write_file(dir_ / "RUN2.QXC", "log using no/such/a.log\n");
    r = Run({"RUN2.QXC", "host"}, "log using no/such/b.log\n");
    EXPECT_EQ(r.status, 254) << r.err;
    EXPECT_NE(r.err.find("QX: "), std::string::npos);
}

TEST_F(QxProgramTest, ManyErrorsNeverExitWithZero)
{
    std::string statements;
    for (int i = 0; i < 300; i++) statements += "log using no/such/x.log\n";
    qx_test::write_file(dir_ / "many.qxcmd", statements + "quit\n");
    RunResult r = Run({"many.qxcmd"});
    EXPECT_EQ(qx_test::count_of(r.err, "Cannot open logfile"), 300);
    EXPECT_EQ(r.status, 1);
}

TEST_F(QxProgramTest, MissingCommandFileIsOneError)
{
    RunResult r = Run({"missing.qxcmd", "host"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("Cannot open command file: missing.qxcmd\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("QX: "), std::string::npos) << "no console after a failed start";
}

TEST_F(QxProgramTest, OneArgumentThatIsNoCommandFileDoesNothing)
{
    qx_test::write_file(dir_ / "notes.txt", "log using made.log\nquit\n");
    RunResult r = Run({"notes.txt"}, "log using typed.log\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kVersionLine);
    EXPECT_FALSE(Exists("made.log"));
    EXPECT_FALSE(Exists("typed.log"));
}

TEST_F(QxProgramTest, QuietLevelAndPositionalArguments)
{
    // "log close" reports with flags 0: shown at quiet level 0 only; errors show at 1 too.
    qx_test::write_file(dir_ / "run.qxcmd",
                        "log using %1%.log\nlog using %2%.log\nlog close\nlog using no/x.log\nquit\n");
    RunResult host = Run({"run.qxcmd", "host", "-z", "second"});
    EXPECT_EQ(host.status, 255);
    EXPECT_EQ(host.err.rfind(kVersionLine, 0), 0u);
    EXPECT_NE(host.err.find("Logfile closed\n"), std::string::npos);
    EXPECT_TRUE(Exists("host.log")) << "in host mode, host is argument 1";
    EXPECT_TRUE(Exists("second.log")) << "arguments with '-' are not positional";

    RunResult quiet = Run({"run.qxcmd", "alpha", "beta"});
    EXPECT_EQ(quiet.status, 255);
    EXPECT_EQ(quiet.err, "Cannot open logfile: no/x.log\n");
    EXPECT_TRUE(Exists("alpha.log"));
    EXPECT_TRUE(Exists("beta.log"));
}

TEST_F(QxProgramTest, TwoArgumentsRunQuietlyAsOneTransfer)
{
    RunResult r = Run({"in.sav", "out.dta"});
    EXPECT_EQ(r.err.find("Version 12"), std::string::npos) << "quiet level 1 from the start";
    EXPECT_NE(r.status, 0) << r.err;
}

TEST_F(QxProgramTest, HostModeFramesTheQuestionAndActsOnTheAnswer)
{
    qx_test::write_file(dir_ / "x.log", "old log\n");
    qx_test::write_file(dir_ / "run.qxcmd", "log using x.log prompt\nlog close\nquit\n");
    const std::string question = "#*The logfile: x.log exists. Is it ok to overwrite it? *#";

    {   // n after a wrong answer: the file stays as it was
        Child child;
        ASSERT_TRUE(child.start(kQx, {"run.qxcmd", "host"}, dir_.path, env_));
        ASSERT_TRUE(child.wait_for_error_text(question)) << child.err_text;
        // The question comes without a line end, and nothing after it until it is answered.
        EXPECT_EQ(child.err_text.substr(child.err_text.size() - question.size()), question);
        child.send("maybe\n");
        ASSERT_TRUE(child.wait_for_error_text(question + question)) << child.err_text;
        child.send("n\n");
        ASSERT_TRUE(child.finish());
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(File("x.log"), "old log\n");
        EXPECT_NE(child.err_text.find(question + "Logfile closed\n"), std::string::npos);
    }
    {   // y: the log is written anew
        Child child;
        ASSERT_TRUE(child.start(kQx, {"run.qxcmd", "host"}, dir_.path, env_));
        ASSERT_TRUE(child.wait_for_error_text(question)) << child.err_text;
        child.send("y\n");
        ASSERT_TRUE(child.finish());
        EXPECT_EQ(child.status, 0);
        std::string log = File("x.log");
        EXPECT_EQ(log.find("old log"), std::string::npos);
        EXPECT_NE(log.find("QX> log close\n"), std::string::npos) << log;
    }
    {   // end of input answers no
        qx_test::write_file(dir_ / "x.log", "old log\n");
        RunResult r = Run({"run.qxcmd", "host"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(qx_test::count_of(r.err, question), 1);
        EXPECT_EQ(File("x.log"), "old log\n");
    }
}

TEST_F(QxProgramTest, InterruptSetsTheBreakAndTheProgramGoesOn)
{
    Child child;
    ASSERT_TRUE(child.start(kQx, {}, dir_.path, env_));
    ASSERT_TRUE(child.wait_for_error_text("QX: "));
    kill(child.pid, SIGINT);
    ASSERT_TRUE(child.wait_for_output_text("\n--Break--\n\nQX:")) << child.out_text;
    kill(child.pid, SIGINT);
    ASSERT_TRUE(child.wait_for_output_text("\n--Break--\n\nQX:\n--Break--\n\nQX:"));
    child.send("log using after.log\nquit\n");
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.status, 0);
    EXPECT_TRUE(Exists("after.log"));
}

// The profile is looked for in "ProfileDir", else the current folder, else the program folder.
// The program runs from a copy in a folder of its own, so that its program folder can hold a
// profile without touching the build.
class QxProfileTest : public QxProgramTest {
protected:
    void SetUp() override
    {
        QxProgramTest::SetUp();
        bin_ = root_ / "bin";
        work_ = root_ / "work.d"; // a dot in the folder name
        profiles_ = root_ / "profiles";
        for (const std::string &d : {bin_, work_, profiles_}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        program_ = bin_ + "/qx";
        ASSERT_EQ(qx_test::run_program("/bin/cp", {kQx, program_}, root_.path, {}).status, 0);
    }
    // Writes a profile that leaves a log named after its place in the current folder.
    void Profile(const std::string &folder, const char *name, const char *tag)
    {
        qx_test::write_file(folder + "/" + name, std::string("log using ") + tag + ".log\nlog close\n");
    }
    void SetProfileDir(const std::string &folder)
    {
        qx_test::write_file(settings_, "[SOFTWARE\\Orlenby\\Dravonel12]\nProfileDir = " + folder + "\n");
    }
    // Which profiles ran, by the logs they left in the current folder.
    std::string Ran()
    {
        RunResult r = qx_test::run_program(program_, {}, work_, env_, "");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string ran;
        for (const char *tag : {"profiledir", "current", "program", "qxc"}) {
            std::string log = work_ + "/" + tag + ".log";
            if (qx_test::file_exists(log)) {
                ran += std::string(ran.empty() ? "" : " ") + tag;
                unlink(log.c_str());
            }
        }
        return ran;
    }
    TempDir root_;
    std::string bin_, work_, profiles_, program_;
};

TEST_F(QxProfileTest, FoundInOrder)
{
    EXPECT_EQ(Ran(), "");
    Profile(bin_, "profile.qxcmd", "program");
    EXPECT_EQ(Ran(), "program");
    Profile(work_, "profile.qxc", "qxc");
    EXPECT_EQ(Ran(), "qxc");
    Profile(work_, "profile.qxcmd", "current");
    EXPECT_EQ(Ran(), "current") << "profile.qxcmd before profile.qxc";
    Profile(profiles_, "profile.qxcmd", "profiledir");
    SetProfileDir(profiles_);
    EXPECT_EQ(Ran(), "profiledir");
    SetProfileDir(profiles_ + "/");
    EXPECT_EQ(Ran(), "profiledir");
}

TEST_F(QxProfileTest, AFolderNamedLikeTheProfileIsNoProfile)
{
    Profile(bin_, "profile.qxcmd", "program");
    ASSERT_EQ(mkdir((work_ + "/profile.qxcmd").c_str(), 0700), 0);
    EXPECT_EQ(Ran(), "program");
    Profile(work_, "profile.qxc", "qxc");
    EXPECT_EQ(Ran(), "qxc") << "the file of the other name is the profile";
}

TEST_F(QxProfileTest, ProfileDirTakesThePlaceOfBothFolders)
{
    Profile(bin_, "profile.qxcmd", "program");
    Profile(work_, "profile.qxcmd", "current");
    SetProfileDir(root_ / "empty");
    EXPECT_EQ(Ran(), "");
    // An empty setting names no folder: the folders themselves are searched.
    SetProfileDir("");
    EXPECT_EQ(Ran(), "current");
}

TEST_F(QxProfileTest, QuitEndsOnlyTheProfile)
{
    qx_test::write_file(work_ + "/profile.qxcmd", "quit\nlog using skipped.log\n");
    RunResult r = qx_test::run_program(program_, {}, work_, env_, "log using typed.log\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(qx_test::file_exists(work_ + "/skipped.log"));
    EXPECT_TRUE(qx_test::file_exists(work_ + "/typed.log"));
}

TEST_F(QxProfileTest, InHostModeAQuestionOfTheProfileComesFramed)
{
    qx_test::write_file(work_ + "/x.log", "old log\n");
    qx_test::write_file(work_ + "/profile.qxcmd", "log using x.log prompt\n");
    qx_test::write_file(work_ + "/run.qxcmd", "quit\n");
    Child child;
    ASSERT_TRUE(child.start(program_, {"run.qxcmd", "host"}, work_, env_));
    ASSERT_TRUE(child.wait_for_error_text("#*The logfile: x.log exists. Is it ok to overwrite it? *#"))
        << child.err_text;
    child.send("n\n");
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(qx_test::read_file(work_ + "/x.log"), "old log\n");
}

TEST_F(QxProfileTest, UnreadableProfileIsReportedOnce)
{
    Profile(profiles_, "profile.qxcmd", "profiledir");
    chmod((profiles_ + "/profile.qxcmd").c_str(), 0);
    SetProfileDir(profiles_);
    qx_test::write_file(work_ + "/run.qxcmd", "quit\n");
    // Permission bits do not bind the superuser: as root the program runs as "nobody", which
    // then owns the test's folders.
    std::string program = program_;
    std::vector<std::string> args = {"run.qxcmd", "host"};
    if (geteuid() == 0) {
        for (const std::string &d : {root_.path, dir_.path})
            ASSERT_EQ(qx_test::run_program("/bin/chown", {"-R", "nobody", d}, "/", {}).status, 0);
        args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_});
        program = "/usr/bin/setpriv";
    }
    RunResult r = qx_test::run_program(program, args, work_, env_, "");
    EXPECT_EQ(qx_test::count_of(r.err, "Cannot open profile commandfile: " + profiles_ +
                                           "/profile.qxcmd\n"),
              1)
        << r.err;
    EXPECT_EQ(r.status, 255);
}

} // namespace
