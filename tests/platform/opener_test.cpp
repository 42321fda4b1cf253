// Tests of the opener: which program opens a document, and that the document's name reaches it
// as one argument, unchanged, from a detached process.
#include "platform/opener.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine_settings.h"

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_all(const std::string &path, const std::string &text, mode_t mode = 0600)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// Sets an environment variable while it lives, and puts the old state back.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const char *n, const char *value) : name(n)
    {
        const char *now = getenv(n);
        if (now != nullptr) {
            had = true;
            old = now;
        }
        if (value != nullptr) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qx_opener_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        settings_ = std::make_unique<ScopedEnv>(MACHINE_SETTINGS_ENV, (dir_ + "/settings.ini").c_str());
        opener_env_ = std::make_unique<ScopedEnv>(OPENER_ENV, nullptr);
    }
    void TearDown() override
    {
        opener_env_.reset();
        settings_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A stub opener that writes its argument count, its arguments (each ending in NUL) and
    // extra lines of its own into record, after sleeping for delay seconds.
    std::string Stub(const std::string &name, const std::string &extra = "", int delay = 0)
    {
        std::string path = dir_ + "/" + name;
        std::string record = dir_ + "/record";
        write_all(path,
                  "#!/bin/sh\n"
                  "sleep " + std::to_string(delay) + "\n"
                  "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; " +
                      (extra.empty() ? "" : extra + "; ") + "true; } > '" + record + ".part' && mv '" + record + ".part' '" + record + "'\n",
                  0700);
        return path;
    }
    // The stub's record once it is there: the argument count line and the arguments.
    std::string Record(int timeout_ms = 10000)
    {
        std::string path = dir_ + "/record";
        for (int waited = 0; access(path.c_str(), F_OK) != 0 && waited < timeout_ms; waited += 20)
            usleep(20000);
        return read_all(path);
    }
    std::string Opener()
    {
        char buffer[512];
        EXPECT_EQ(opener_program(buffer, sizeof buffer), 0);
        return buffer;
    }
    std::string dir_;
    std::unique_ptr<ScopedEnv> settings_, opener_env_;
};

TEST_F(OpenerTest, EnvironmentBeforeSettingBeforeDefault)
{
    EXPECT_EQ(Opener(), "xdg-open");
    write_all(dir_ + "/settings.ini", "[SOFTWARE\\Orlenby\\Dravonel12]\nOpener =\n");
    EXPECT_EQ(Opener(), "xdg-open"); // an empty setting names no program
    write_all(dir_ + "/settings.ini", "[SOFTWARE\\Orlenby\\Dravonel12]\nOpener = \"/opt/my viewer/open\"\n");
    EXPECT_EQ(Opener(), "/opt/my viewer/open");
    {
        ScopedEnv empty(OPENER_ENV, "");
        EXPECT_EQ(Opener(), "/opt/my viewer/open");
    }
    ScopedEnv env(OPENER_ENV, "/usr/local/bin/view");
    EXPECT_EQ(Opener(), "/usr/local/bin/view");

    char tiny[8] = "x";
    EXPECT_EQ(opener_program(tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "");
}

TEST_F(OpenerTest, DocumentArrivesAsOneArgumentUnchanged)
{
    ScopedEnv env(OPENER_ENV, Stub("open stub").c_str());
    const std::string document =
        dir_ + "/help book; $(touch pwned) `touch pwned2` 'q' \"d\" * ? & | < > \\ \t$HOME.htb";
    write_all(document, "book");
    ASSERT_EQ(open_document(document.c_str()), 0);
    EXPECT_EQ(Record(), "1\n" + document + std::string(1, '\0'));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

TEST_F(OpenerTest, ProgramNameIsLookedForInPath)
{
    Stub("myopener");
    ScopedEnv path("PATH", ("/nonexistent:" + dir_ + ":/usr/bin:/bin").c_str());
    const char *argv[] = {"myopener", "a b", "", "c", nullptr};
    ASSERT_EQ(start_detached(argv), 0);
    EXPECT_EQ(Record(), std::string("3\na b\0\0c\0", 9));
}

TEST_F(OpenerTest, ProgramThatCannotStartFails)
{
    write_all(dir_ + "/not-executable", "#!/bin/sh\n", 0600);
    struct Case {
        std::string program;
        int error;
    } cases[] = {
        {dir_ + "/missing", ENOENT},
        {"no-such-opener-program", ENOENT},
        {dir_ + "/not-executable", EACCES},
        {dir_, EACCES}, // a folder
        {"", ENOENT},
    };
    for (const Case &c : cases) {
        const char *argv[] = {c.program.c_str(), "doc", nullptr};
        errno = 0;
        EXPECT_EQ(start_detached(argv), -1) << c.program;
        EXPECT_EQ(errno, c.error) << c.program;
    }
    ScopedEnv env(OPENER_ENV, (dir_ + "/missing").c_str());
    EXPECT_EQ(open_document("doc"), -1);
    const char *none[] = {nullptr};
    EXPECT_EQ(start_detached(none), -1);
    EXPECT_EQ(start_detached(nullptr), -1);
    EXPECT_EQ(open_document(nullptr), -1);
}

// The caller does not wait for the viewer, and the viewer holds none of the caller's files:
// standard streams on /dev/null, other descriptors closed. The stub waits for a file that the test
// makes only once the call has returned: a caller that waited for the viewer would find "waited"
// in the record (the stub gives up after 20 seconds).
TEST_F(OpenerTest, ViewerRunsDetached)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0); // inheritable on purpose
    const std::string go = dir_ + "/go";
    std::string extra = "readlink /proc/$$/fd/0; readlink /proc/$$/fd/2; "
                        "[ -e /proc/$$/fd/" + std::to_string(pipe_fds[1]) + " ] && echo leaked; "
                        "[ -e '" + go + "' ] || echo waited";
    const std::string stub = Stub("slow", extra);
    // Before the stub writes anything it waits for the go file.
    std::string text = read_all(stub);
    text.insert(text.find('\n') + 1,
                "i=0; while [ ! -e '" + go + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
    write_all(stub, text, 0700);
    ScopedEnv env(OPENER_ENV, stub.c_str());
    ASSERT_EQ(open_document("doc"), 0);
    write_all(go, "");
    close(pipe_fds[1]);
    close(pipe_fds[0]);
    std::string record = Record(30000);
    EXPECT_EQ(record.rfind(std::string("1\ndoc\0/dev/null\n/dev/null\n", 26), 0), 0u) << record;
    EXPECT_EQ(record.find("leaked"), std::string::npos) << record;
    EXPECT_EQ(record.find("waited"), std::string::npos) << record;
}

} // namespace
