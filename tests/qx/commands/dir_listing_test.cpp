// Tests of the wildcard file lists, the dir lines and the dir statement.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/language/command_table.h"
#include "qx/commands/dir_listing.h"
#include "qx/commands/system_commands.h"

namespace {

std::vector<std::string> names_of(const file_list *list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->count; ++i)
        names.push_back(file_entry_name(list->entries[i]));
    return names;
}

/* Sets a file's last-write time to a local date and time. */
void set_written(const std::string &path, int year, int month, int day, int hour, int minute)
{
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = mktime(&local);
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class DirListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"B.sav", "a.sav", "c10.sav", "c9.sav", "A.sav", "z.SAV",
                                 "\xc3\xa9.sav", ".profile", "notes.txt"})
            folder.make_file(name);
        std::filesystem::create_directory(folder.path() + "/d.sav");
        std::filesystem::create_directory(folder.path() + "/sub");
        folder.make_file("sub/inner.txt");
    }
    temp_folder folder;
};

TEST_F(DirListingTest, SortedByLowerCasedNamesWithTheirOwnCase)
{
    file_list *list = list_files("*.sav", nullptr, 1);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> expected = {"A.sav", "a.sav", "B.sav", "c10.sav", "c9.sav",
                                         "\xc3\xa9.sav"};
    EXPECT_EQ(names_of(list), expected);
    free_file_list(list);

    list = list_files("*.sav", nullptr, 0); // reading order: the same names
    ASSERT_NE(list, nullptr);
    std::vector<std::string> unsorted = names_of(list);
    std::sort(unsorted.begin(), unsorted.end());
    std::vector<std::string> sorted_expected = expected;
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(unsorted, sorted_expected);
    free_file_list(list);
}

TEST_F(DirListingTest, WildcardsMatchWithCase)
{
    struct { std::string pattern; std::vector<std::string> names; } cases[] = {
        {"*", {"A.sav", "a.sav", "B.sav", "c10.sav", "c9.sav", "notes.txt", "z.SAV", "\xc3\xa9.sav"}},
        {"*.SAV", {"z.SAV"}},
        {"c?.sav", {"c9.sav"}},
        {"c??.sav", {"c10.sav"}},
        {"?.sav", {"A.sav", "a.sav", "B.sav", "\xc3\xa9.sav"}},
        {"B.sav", {"B.sav"}},
        {"*10*", {"c10.sav"}},
        {"c*s*v", {"c10.sav", "c9.sav"}},
        {"sub/*", {"inner.txt"}},
        {folder.path() + "/n*", {"notes.txt"}},
        {"d.sav", {}},       // only a folder matches
        {".*", {}},          // only dot names match
    };
    for (const auto &c : cases) {
        file_list *list = list_files(c.pattern.c_str(), nullptr, 1);
        ASSERT_NE(list, nullptr) << c.pattern;
        EXPECT_EQ(names_of(list), c.names) << c.pattern;
        free_file_list(list);
    }
    for (const char *pattern : {"b.sav", "nomatch*", "*.dta", "nosuchdir/*", "sub/", "", "c?",
                                "???????????"}) {
        EXPECT_EQ(list_files(pattern, nullptr, 1), nullptr) << pattern;
    }
    file_list *list = list_files("c1", "0.sav", 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(names_of(list), std::vector<std::string>{"c10.sav"});
    free_file_list(list);

    std::string long_pattern(LIST_PATTERN_MAX, '*');
    list = list_files(long_pattern.c_str(), nullptr, 1);
    ASSERT_NE(list, nullptr); // at the limit
    free_file_list(list);
    EXPECT_EQ(list_files((long_pattern + "*").c_str(), nullptr, 1), nullptr);
    EXPECT_EQ(list_files(long_pattern.c_str(), "*", 1), nullptr);
    EXPECT_EQ(list_files(nullptr, nullptr, 1), nullptr);
    free_file_list(nullptr);
}

TEST_F(DirListingTest, DirLines)
{
    struct { const char *name; size_t size; int year; const char *line; } cases[] = {
        {"k1500.dat", 1500, 2014, "    1.5k   12/05/14 14:07  k1500.dat"},
        {"k999.dat", 999, 2000, "    1.0k   12/05/00 14:07  k999.dat"},
        {"k0.dat", 0, 1999, "    0.0k   12/05/99 14:07  k0.dat"},
        {"K12345.dat", 12345, 2021, "   12.3k   12/05/21 14:07  K12345.dat"},
    };
    for (const auto &c : cases) {
        folder.make_file(c.name, c.size);
        set_written(folder.path() + "/" + c.name, c.year, 12, 5, 14, 7);
        file_list *list = list_files(c.name, nullptr, 1);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1);
        char line[DIR_LINE_SIZE];
        ASSERT_EQ(format_dir_line(list, 0, line, sizeof line), 0);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(format_dir_line(list, 1, line, sizeof line), -1);
        EXPECT_EQ(format_dir_line(list, -1, line, sizeof line), -1);
        char small[20];
        EXPECT_EQ(format_dir_line(list, 0, small, sizeof small), -1);
        EXPECT_STREQ(small, "");
        free_file_list(list);
    }
    folder.make_file("morning.dat");
    set_written(folder.path() + "/morning.dat", 2014, 1, 2, 3, 4);
    file_list *list = list_files("morning.dat", nullptr, 1);
    ASSERT_NE(list, nullptr);
    char line[DIR_LINE_SIZE];
    ASSERT_EQ(format_dir_line(list, 0, line, sizeof line), 0);
    EXPECT_STREQ(line, "    0.0k    1/02/14  3:04  morning.dat");
    free_file_list(list);
}

TEST_F(DirListingTest, DirStatement)
{
    for (const char *name : {"B.sav", "a.sav", "c10.sav", "c9.sav", "A.sav", "\xc3\xa9.sav"})
        set_written(folder.path() + "/" + name, 2014, 12, 5, 14, 7);
    {
        message_capture capture;
        EXPECT_EQ(run_command(find_command("dir"), nullptr, 0), 0);
        std::string text = capture.text();
        EXPECT_NE(text.find("notes.txt"), std::string::npos);
        EXPECT_EQ(text.find("profile"), std::string::npos);
        EXPECT_EQ(text.find("d.sav"), std::string::npos);
        EXPECT_EQ(text.find("sub"), std::string::npos);
    }
    {
        message_capture capture;
        char spec[] = "  ?.sav";
        char *args[] = {spec};
        run_command(find_command("dir"), args, 1);
        EXPECT_EQ(capture.text(), "    0.0k   12/05/14 14:07  A.sav\n"
                                  "    0.0k   12/05/14 14:07  a.sav\n"
                                  "    0.0k   12/05/14 14:07  B.sav\n"
                                  "    0.0k   12/05/14 14:07  \xc3\xa9.sav\n");
    }
    {
        message_capture capture;
        dir_command("nomatch*");
        dir_command("d.sav"); // a folder alone lists nothing
        EXPECT_EQ(capture.text(), "Sorry, no files found for spec: nomatch*\n");
        EXPECT_EQ(capture.errors(), 0);
    }
    {
        folder.make_file("100%s.txt");
        message_capture capture;
        dir_command("100*");
        EXPECT_NE(capture.text().find("  100%s.txt\n"), std::string::npos) << capture.text();
    }
}

} // namespace
