// Batch transfers: the output-name sanitiser, the part-name patterns, and batches over several
// delimited files run in-process through the real engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx/transfers/batch_transfer.h"
#include "tests/qx/transfers/transfer_test_support.h"

using namespace transfer_test;

namespace {

// ---- The sanitiser ------------------------------------------------------------------------

TEST(SafeOutputName, Table)
{
    const std::string longest(SAFE_NAME_MAX, 'n');
    struct Case {
        std::string name;
        int result;
        std::string safe;
    } cases[] = {
        {"Sheet1", 0, "Sheet1"},
        {"2020.1", 0, "2020.1"},           // one dot inside a name is harmless
        {"a b-c,d", 0, "a b-c,d"},
        {"\xc3\x9c" "ber", 0, "\xc3\x9c" "ber"}, // UTF-8 stays
        {"a/b", 1, "a_b"},
        {"/etc/passwd", 1, "_etc_passwd"},
        {"..", 1, "__"},
        {".", 1, "_"},
        {"../../x", 1, "______x"},
        {"a/../b", 1, "a____b"},
        {"a..b", 1, "a__b"},
        {"...", 1, "___"},
        {".hidden", 1, "_hidden"},
        {"back\\slash", 1, "back_slash"},
        {"tab\there", 1, "tab_here"},
        {"line\nend", 1, "line_end"},
        {"esc\x1b[31m", 1, "esc_[31m"},
        {"del\x7f", 1, "del_"},
        {longest, 0, longest},
        {longest + "n", -1, ""},
        {"", -1, ""},
    };
    for (const Case &c : cases) {
        char out[SAFE_NAME_MAX + 1];
        EXPECT_EQ(make_safe_output_name(c.name.c_str(), out, sizeof out), c.result) << c.name;
        EXPECT_EQ(std::string(out), c.safe) << c.name;
        // Whatever came in, a name given out stays one entry of the output folder.
        std::string safe = out;
        EXPECT_EQ(safe.find('/'), std::string::npos) << c.name;
        EXPECT_EQ(safe.find(".."), std::string::npos) << c.name;
        EXPECT_TRUE(safe.empty() || safe[0] != '.') << c.name;
        for (char ch : safe)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << c.name;
    }
}

TEST(SafeOutputName, RefusesWhatItCannotHoldOrRead)
{
    char small[4] = "xyz";
    EXPECT_EQ(make_safe_output_name("abcd", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(make_safe_output_name("abc", small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(make_safe_output_name(nullptr, small, sizeof small), -1);
    EXPECT_EQ(make_safe_output_name("a", nullptr, 0), -1);
}

// ---- Part patterns ------------------------------------------------------------------------

TEST(PartPattern, Normalize)
{
    struct { const char *pattern; const char *normal; } cases[] = {
        {"s*", "S*"}, {"*?*", "?*"}, {"a**b", "A*B"}, {"??", "??"}, {"*?*?x", "??*X"},
        {"Sheet?", "SHEET?"}, {"", ""}, {"***", "*"}, {"?*?", "??*"},
    };
    for (const auto &c : cases) {
        char text[COPY_TEXT_SIZE];
        strcpy(text, c.pattern);
        normalize_part_pattern(text);
        EXPECT_STREQ(text, c.normal) << c.pattern;
    }
}

TEST(PartPattern, Match)
{
    struct { const char *name; const char *pattern; int match; } cases[] = {
        {"Sheet1", "S*", 1},    {"sheet2", "S*", 1},    {"Data", "S*", 0},
        {"ab", "??", 1},        {"abc", "??", 0},       {"a", "??", 0},
        {"", "*", 1},           {"", "", 1},            {"", "?", 0},
        {"x", "", 0},           {"anything", "*", 1},   {"Sheet10", "SHEET?", 0},
        {"Sheet1", "SHEET?", 1}, {"a", "a", 0},          // patterns are upper case once normalised
        {"abcXbcX", "*BCX", 1}, {"abcab", "A*B", 1},    {"abca", "A*B", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(match_part_name(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(PartPattern, ManyStarsStayFast)
{
    std::string name(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 120; ++i)
        pattern += "*A";
    pattern += "*B";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(match_part_name(name.c_str(), pattern.c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---- Batches through the engine -----------------------------------------------------------

class BatchTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        std::filesystem::create_directory(path("in"));
        std::filesystem::create_directory(path("out"));
    }
    void good(const std::string &name, int rows)
    {
        std::string text = "a,b\n";
        for (int i = 0; i < rows; ++i)
            text += std::to_string(i) + "," + std::to_string(i * 10) + "\n";
        write_text(path(name), text);
    }
    void bad(const std::string &name) { write_text(path(name), "a,b\n1,2\n3,4,5\n"); }
};

TEST_F(BatchTest, EveryMatchingFileGoesToTheOutputFolderUnderItsOwnName)
{
    good("in/a.csv", 2);
    good("in/b.csv", 3);
    good("in/Mixed.csv", 1);  // opened and named as it is on disk
    good("in/c.txt", 4);      // not matched
    ASSERT_EQ(copy({"in/*.csv", "out/x.txt", "-m"}), 0) << messages();
    EXPECT_EQ(lines_of(read_text(path("out/a.txt"))), (std::vector<std::string>{"\"a\",\"b\"", "0,0", "1,10"}));
    EXPECT_EQ(lines_of(read_text(path("out/b.txt"))).size(), 4u);
    EXPECT_EQ(lines_of(read_text(path("out/Mixed.txt"))).size(), 2u);
    EXPECT_FALSE(exists(path("out/c.txt")));
    EXPECT_FALSE(exists(path("out/x.txt")));
    EXPECT_EQ(count_of(messages(), "cases were transferred"), 3);
    EXPECT_EQ(errors(), 0) << messages();
}

TEST_F(BatchTest, WildcardInTheExtensionStillOpensTheRealFiles)
{
    good("in/a.csv", 2);
    good("in/b.cxv", 2);
    ASSERT_EQ(copy({"delim", "in/*.c?v", "out/x.txt"}), 0) << messages();
    EXPECT_TRUE(exists(path("out/a.txt")));
    EXPECT_TRUE(exists(path("out/b.txt")));
    EXPECT_EQ(errors(), 0) << messages();
}

TEST_F(BatchTest, FileNamesAreMadeSafeBeforeTheyNameOutputs)
{
    good("in/line\nbreak.csv", 1);
    ASSERT_EQ(copy({"in/*.csv", "out/x.txt"}), 0) << messages();
    EXPECT_TRUE(exists(path("out/line_break.txt")));
    EXPECT_NE(messages().find("Output name made safe as a file name: line_break\n"), std::string::npos) << messages();
    EXPECT_EQ(errors(), 0);
}

TEST_F(BatchTest, NoMatchingFileIsAnError)
{
    EXPECT_EQ(copy({"in/*.csv", "out/x.txt"}), -1);
    EXPECT_NE(messages().find("Sorry, no files found for spec: in/*.csv\n"), std::string::npos) << messages();
    EXPECT_EQ(errors(), 1);
}

TEST_F(BatchTest, AFailureCancelsTheRestWithoutWs)
{
    good("in/a.csv", 1);
    bad("in/b.csv");
    good("in/c.csv", 1);
    EXPECT_EQ(copy({"in/*.csv", "out/x.txt"}), 0);
    EXPECT_TRUE(exists(path("out/a.txt")));
    EXPECT_FALSE(exists(path("out/b.txt")));
    EXPECT_FALSE(exists(path("out/c.txt")));
    EXPECT_NE(messages().find("\n**** Batch transfer was canceled. Please check the output messages or log. ****\n"
                              "If you wish to skip files with errors re-run with the \"-ws\" switch.\n"),
              std::string::npos)
        << messages();
}

TEST_F(BatchTest, WsTriesEveryFileAndCountsTheFailures)
{
    struct { int bad_files; const char *summary; } cases[] = {
        {1, "\n**** 1 file was not transferred. ****\nPlease check the output messages or log.\n"},
        {2, "\n**** 2 files were not transferred. ****\nPlease check the output messages or log.\n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all(path("in"));
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directory(path("in"));
        std::filesystem::create_directory(path("out"));
        good("in/a.csv", 1);
        bad("in/b.csv");
        if (c.bad_files == 2)
            bad("in/c.csv");
        good("in/d.csv", 1);
        message_capture capture;
        EXPECT_EQ(copy({"in/*.csv", "out/x.txt", "-ws"}), 0);
        EXPECT_TRUE(exists(path("out/a.txt")));
        EXPECT_TRUE(exists(path("out/d.txt")));
        EXPECT_NE(capture.text().find(c.summary), std::string::npos) << capture.text();
        // Each failure's own errors, a blank error line for each, and the summary.
        EXPECT_GE(capture.errors(), 2 * c.bad_files + 1) << capture.text();
    }
}

TEST_F(BatchTest, SelectionsLastTheWholeBatch)
{
    good("in/a.csv", 5);
    good("in/b.csv", 5);
    store_pending_text(&where_text, " a >= 3");
    store_pending_text(&drop_keep_text, "keep a");
    ASSERT_EQ(copy({"in/*.csv", "out/x.txt"}), 0) << messages();
    for (const char *out : {"out/a.txt", "out/b.txt"})
        EXPECT_EQ(lines_of(read_text(path(out))), (std::vector<std::string>{"\"a\"", "3", "4"})) << out;
    // At the end both go: a later copy must not meet them.
    EXPECT_EQ(where_text, nullptr);
    EXPECT_EQ(drop_keep_text, nullptr);
    EXPECT_EQ(errors(), 0) << messages();
}

TEST_F(BatchTest, PartPatternOnAFormatWithoutPartsDoesNothing)
{
    good("in/a.csv", 2);
    EXPECT_EQ(copy({"in/a.csv", "out/x.txt", "-t<S*"}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(path("out")));
    EXPECT_EQ(errors(), 0) << messages();
}

} // namespace
