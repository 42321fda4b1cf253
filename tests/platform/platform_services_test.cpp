// Tests of the clock, the user and host names and the program folder.
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/user_name.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <pwd.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Clock, TickCountAdvancesInMilliseconds)
{
    uint32_t start = tick_count_ms();
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    uint32_t elapsed = tick_count_ms() - start;
    EXPECT_GE(elapsed, 45u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(UserName, IsTheEffectiveUsersLoginName)
{
    struct passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    char name[256] = "";
    ASSERT_EQ(get_user_name(name, sizeof name), 0);
    EXPECT_STREQ(name, entry->pw_name);

    // Too small a buffer fails and leaves the buffer alone.
    char tiny[1] = {'x'};
    EXPECT_EQ(get_user_name(tiny, sizeof tiny), -1);
    EXPECT_EQ(tiny[0], 'x');
    EXPECT_EQ(get_user_name(nullptr, 10), -1);
}

TEST(HostName, IsTheSystemsHostName)
{
    char expected[256] = "";
    ASSERT_EQ(gethostname(expected, sizeof expected), 0);
    char name[256] = "";
    ASSERT_EQ(get_host_name(name, sizeof name), 0);
    EXPECT_STREQ(name, expected);
    char tiny[1] = {'x'};
    EXPECT_EQ(get_host_name(tiny, sizeof tiny), -1);
    EXPECT_EQ(tiny[0], 'x');
}

TEST(ProgramFolder, IsTheFolderOfThisExecutable)
{
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    exe[length] = '\0';
    std::string expected(exe);
    expected = expected.substr(0, expected.rfind('/') + 1);

    char folder[PATH_MAX];
    ASSERT_EQ(get_program_folder(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), expected);
    EXPECT_EQ(folder[strlen(folder) - 1], '/');

    // A buffer one byte short fails with an empty text.
    char small[PATH_MAX];
    EXPECT_EQ(get_program_folder(small, expected.size()), -1);
    EXPECT_STREQ(small, "");
}

} // namespace
