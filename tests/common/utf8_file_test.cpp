// File access by UTF-8 path.
#include "common/utf8_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A fresh folder per test, removed with its files afterwards.
class Utf8FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "qx_utf8_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// A heap copy of exactly the text and its terminator (reads past it are reported under ASan).
std::unique_ptr<char[]> exact(const std::string &text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST_F(Utf8FileTest, CreateTestReadAndRemoveFileWithNonAsciiName) {
    const std::string name = path("donn\xC3\xA9" "es \xE2\x82\xAC \xF0\x9F\x98\x80.txt");
    const char content[] = "line one\r\nline two\n";

    FILE *out = utf8_fopen(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(content, 1, sizeof content - 1, out), sizeof content - 1);
    ASSERT_EQ(std::fclose(out), 0);

    for (int mode : {0, 2, 4, 6}) EXPECT_EQ(utf8_access(name.c_str(), mode), 0) << mode;

    FILE *in = utf8_fopen(name.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char back[64] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back, in), sizeof content - 1);
    std::fclose(in);
    EXPECT_STREQ(back, content);

    // Appending keeps what is there.
    FILE *app = utf8_fopen(name.c_str(), "a+");
    ASSERT_NE(app, nullptr);
    std::fputs("three", app);
    std::fclose(app);
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof content - 1 + 5));

    EXPECT_EQ(utf8_remove(name.c_str()), 0);
    errno = 0;
    EXPECT_EQ(utf8_access(name.c_str(), 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(utf8_remove(name.c_str()), -1);
    errno = 0;
    EXPECT_EQ(utf8_fopen(name.c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    // Only files are removed, never a folder, even an empty one.
    std::string folder = name + ".d";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(utf8_remove(folder.c_str()), -1);
    EXPECT_EQ(utf8_access(folder.c_str(), 0), 0);
    rmdir(folder.c_str());
}

TEST_F(Utf8FileTest, ExistingFolderExists) {
    EXPECT_EQ(utf8_access(dir_.c_str(), 0), 0);
    EXPECT_EQ(utf8_access(path("missing").c_str(), 0), -1);
}

// The answers of utf8_access for each mode, asked by the file's owner. Permission bits do not
// bind the superuser: as root, the file goes to "nobody" and a child process asks as that user.
std::string access_answers(const std::string &name, std::initializer_list<int> modes) {
    auto ask = [&] {
        std::string answers;
        for (int mode : modes) answers += utf8_access(name.c_str(), mode) == 0 ? 'y' : 'n';
        return answers;
    };
    if (geteuid() != 0) return ask();
    const struct passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr || chown(name.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "no user nobody";
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string answers = "cannot drop privileges";
        if (setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0) answers = ask();
        (void)!write(fds[1], answers.data(), answers.size());
        _exit(0);
    }
    close(fds[1]);
    std::string answers;
    char buf[64];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) answers.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return answers;
}

TEST_F(Utf8FileTest, AccessModesMapToReadAndWriteTests) {
    const std::string name = path("write-only");
    FILE *f = utf8_fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // the folder is open to the file's owner whoever that is
    ASSERT_EQ(chmod(name.c_str(), S_IWUSR), 0);
    EXPECT_EQ(access_answers(name, {0, 2, 4, 6}), "yynn") << "write only";
    ASSERT_EQ(chmod(name.c_str(), S_IRUSR), 0);
    EXPECT_EQ(access_answers(name, {0, 2, 4, 6}), "ynyn") << "read only";
    ASSERT_EQ(chmod(name.c_str(), S_IRUSR | S_IWUSR), 0);
    EXPECT_EQ(access_answers(name, {0, 2, 4, 6}), "yyyy") << "read and write";
}

TEST_F(Utf8FileTest, UnknownAccessModeFails) {
    for (int mode : {1, 3, 5, 7, 8, -1}) {
        errno = 0;
        EXPECT_EQ(utf8_access(dir_.c_str(), mode), -1) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
    }
}

TEST(Utf8File, PathOfPathMaxBytesFailsAsTooLong) {
    // "///...///" names the root folder, so the longest accepted path can be shown to work.
    auto longest = exact(std::string(PATH_MAX - 1, '/'));
    EXPECT_EQ(utf8_access(longest.get(), 0), 0);

    auto too_long = exact(std::string(PATH_MAX, '/'));
    errno = 0;
    EXPECT_EQ(utf8_fopen(too_long.get(), "r"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(utf8_access(too_long.get(), 0), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(utf8_remove(too_long.get()), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);

    auto far_too_long = exact(std::string(3 * PATH_MAX, 'x'));
    EXPECT_EQ(utf8_access(far_too_long.get(), 0), -1);
}

TEST_F(Utf8FileTest, ModeLongerThan31BytesFails) {
    const std::string name = path("mode");
    // The C library reads only the first few mode characters; the rest pads to the limit.
    auto longest = exact("w" + std::string(30, 'b'));
    FILE *f = utf8_fopen(name.c_str(), longest.get());
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    auto too_long = exact("r" + std::string(31, 'b'));
    errno = 0;
    EXPECT_EQ(utf8_fopen(name.c_str(), too_long.get()), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(Utf8File, NullArgumentsFail) {
    errno = 0;
    EXPECT_EQ(utf8_fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(utf8_fopen("/", nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(utf8_access(nullptr, 0), -1);
    EXPECT_EQ(utf8_remove(nullptr), -1);
}

}  // namespace
