// Tests of qx's format table: its shape and the lookups by tag and by extension.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "tests/qx/command_test_support.h"
#include "qx/transfers/format_table.h"

namespace {

std::string lower(const char *text)
{
    std::string out = text;
    for (char &c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(FormatTable, EightyThreeFormatsThenThreeEmptyRows)
{
    for (int i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const format_entry &row = format_table[i];
        SCOPED_TRACE(i);
        if (i < FORMAT_TABLE_FORMATS) {
            ASSERT_NE(row.extensions, nullptr);
            ASSERT_NE(row.tag, nullptr);
            ASSERT_NE(row.description, nullptr);
            EXPECT_STRNE(row.tag, "");
            EXPECT_STRNE(row.description, "");
            EXPECT_NE(row.flags & (FMT_INPUT_ONLY | FMT_OUTPUT_ONLY), FMT_INPUT_ONLY | FMT_OUTPUT_ONLY)
                << "a format neither side can use";
        } else {
            EXPECT_EQ(row.extensions, nullptr);
            EXPECT_EQ(row.tag, nullptr);
            EXPECT_EQ(row.description, nullptr);
            EXPECT_EQ(row.format_code, 0);
            EXPECT_EQ(row.flags, 0u);
        }
    }
}

// A SAS platform's style number is no flag: those rows are neither tables nor worksheets
// (which would make batches list their pages and name them "Sheet"), and only they have one.
TEST(FormatTable, SasPlatformStylesStayOutOfTheFlags)
{
    const struct { int row; uint32_t style; } platform_rows[] = {
        {38, 1}, {39, 2}, {40, 4}, {69, 5}, {70, 3}, {71, 6}, {72, 7}, {73, 8}, {74, 9}};
    int with_style = 0;
    for (const format_entry &row : format_table)
        with_style += row.sas_style != 0 ? 1 : 0;
    EXPECT_EQ(with_style, 9);
    for (const auto &p : platform_rows) {
        const format_entry &row = format_table[p.row];
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(row.sas_style, p.style);
        EXPECT_EQ(row.flags & (FMT_TABLE | FMT_WORKSHEET | FMT_MEMBERS), 0u);
    }
}

TEST(FormatTable, PatternsAreShortLowerCaseAndReachTheirRowFamily)
{
    for (int i = 0; i < FORMAT_TABLE_FORMATS; ++i) {
        SCOPED_TRACE(format_table[i].tag);
        std::string list = format_table[i].extensions;
        size_t start = 0;
        for (;;) {
            size_t end = list.find(';', start);
            std::string pattern = list.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(pattern.size(), static_cast<size_t>(FORMAT_PATTERN_MAX));
            EXPECT_EQ(pattern, lower(pattern.c_str()));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
}

/* Tags that name more than one row: the later rows are reached by direction (eviews, jmp)
 * or never by tag (xbase, sas2, gwb). Any other repeat would be a slip in the table. */
TEST(FormatTable, OnlyTheKnownTagsRepeat)
{
    std::map<std::string, int> uses;
    for (int i = 0; i < FORMAT_TABLE_FORMATS; ++i)
        ++uses[lower(format_table[i].tag)];
    std::set<std::string> repeated;
    for (const auto &[tag, n] : uses)
        if (n > 1)
            repeated.insert(tag);
    EXPECT_EQ(repeated, (std::set<std::string>{"eviews", "gwb", "jmp", "sas2", "xbase"}));
}

/* Every lookup of every row's own tag and extensions, on either side, lands on a real row that
 * the mask allows; the empty rows are never found, also for empty words. */
TEST(FormatTable, LookupsNeverReachTheEmptyRows)
{
    message_capture capture;
    const uint32_t masks[] = {0u, FIND_INPUT_MASK, FIND_OUTPUT_MASK};
    for (uint32_t mask : masks) {
        for (int i = 0; i < FORMAT_TABLE_FORMATS; ++i) {
            SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + format_table[i].tag);
            const bool allowed = (format_table[i].flags & mask) == 0;
            int by_tag = find_format_quiet(format_table[i].tag, FIND_BY_TAG, mask);
            EXPECT_LT(by_tag, FORMAT_TABLE_FORMATS);
            if (allowed) {
                EXPECT_GE(by_tag, 0) << "the row's own tag is not found";
            }
            if (by_tag >= 0) {
                EXPECT_EQ(format_table[by_tag].flags & mask, 0u);
                EXPECT_EQ(lower(format_table[by_tag].tag), lower(format_table[i].tag));
            }
            // Each extension of the list on its own ("xml" belongs to two families and is asked
            // for by name).
            const std::string list = format_table[i].extensions;
            for (size_t from = 0; from < list.size();) {
                size_t end = list.find(';', from);
                if (end == std::string::npos) end = list.size();
                const std::string ext = list.substr(from, end - from);
                from = end + 1;
                if (ext.empty() || lower(ext.c_str()) == "xml") continue;
                int by_ext = find_format_quiet(("f." + ext).c_str(), FIND_BY_EXTENSION, mask);
                EXPECT_LT(by_ext, FORMAT_TABLE_FORMATS) << ext;
                if (allowed) {
                    EXPECT_GE(by_ext, 0) << "extension " << ext << " is not found";
                }
                if (by_ext >= 0) {
                    EXPECT_EQ(format_table[by_ext].flags & mask, 0u) << ext;
                    EXPECT_NE((";" + lower(format_table[by_ext].extensions) + ";").find(";" + lower(ext.c_str()) + ";"),
                              std::string::npos)
                        << ext << " found in row " << by_ext;
                }
            }
        }
        EXPECT_EQ(find_format_quiet("", FIND_BY_TAG, mask), -1);
        EXPECT_EQ(find_format_quiet("[]", FIND_BY_TAG, mask), -1);
        EXPECT_EQ(find_format_quiet("x.", FIND_BY_EXTENSION, mask), 30) << "the ODBC row";
    }
    EXPECT_EQ(capture.errors(), 0);
}

struct lookup_case {
    const char *word;
    int mode;
    uint32_t mask;
    int code;                /* expected engine code; -1 no row */
    const char *description; /* of the expected row, when the code is not enough */
    const char *message;     /* the whole report of a miss */
};

TEST(FindFormat, ByTagAndByExtension)
{
    const char *invalid = "Invalid extension or file-tag: ";
    const lookup_case cases[] = {
        /* tags, any case, brackets dropped */
        {"spss", FIND_BY_TAG, 0, 22, "SPSS Data File", ""},
        {"SpSs", FIND_BY_TAG, 0, 22, "SPSS Data File", ""},
        {"[spss]", FIND_BY_TAG, 0, 22, "SPSS Data File", ""},
        {"[spss", FIND_BY_TAG, 0, 22, "SPSS Data File", ""},
        {"spss]", FIND_BY_TAG, 0, -1, nullptr, "spss]"},
        {"[]", FIND_BY_TAG, 0, -1, nullptr, ""},
        {"stata/se", FIND_BY_TAG, FIND_OUTPUT_MASK, 14, "Stata/SE", ""},
        {"123", FIND_BY_TAG, 0, 0, "1-2-3", ""},
        {"odbc", FIND_BY_TAG, FIND_INPUT_MASK, 24, nullptr, ""},
        {"db2", FIND_BY_TAG, 0, 44, nullptr, ""},
        {"gdt", FIND_BY_TAG, 0, 67, "gretl", ""},
        {"data.GDT", FIND_BY_EXTENSION, 0, 67, "gretl", ""},
        {"gauss96", FIND_BY_TAG, 0, -1, nullptr, "gauss96"},
        /* the same tag by direction */
        {"eviews", FIND_BY_TAG, FIND_INPUT_MASK, 70, nullptr, ""},
        {"eviews", FIND_BY_TAG, FIND_OUTPUT_MASK, 71, nullptr, ""},
        {"jmp", FIND_BY_TAG, FIND_INPUT_MASK, 35, "JMP Version 4+", ""},
        {"jmp", FIND_BY_TAG, FIND_OUTPUT_MASK, 60, nullptr, ""},
        {"xbase", FIND_BY_TAG, 0, 6, "dBASE", ""},
        {"gwb", FIND_BY_TAG, FIND_OUTPUT_MASK, 68, nullptr, ""},
        {"sas2", FIND_BY_TAG, FIND_OUTPUT_MASK, 20, nullptr, ""},
        /* one side only */
        {"sas", FIND_BY_TAG, FIND_INPUT_MASK, 38, "SAS Data File- Versions 7-9", ""},
        {"sas", FIND_BY_TAG, FIND_OUTPUT_MASK, -1, nullptr, "sas"},
        {"html", FIND_BY_TAG, FIND_INPUT_MASK, -1, nullptr, "html"},
        {"html", FIND_BY_TAG, 0, 31, nullptr, ""},
        {"osiris", FIND_BY_TAG, FIND_OUTPUT_MASK, -1, nullptr, "osiris"},
        /* extensions: patterns, case, folders */
        {"a.wk3", FIND_BY_EXTENSION, 0, 0, nullptr, ""},
        {"A.WR1", FIND_BY_EXTENSION, 0, 0, nullptr, ""},
        {"sheet.wb2", FIND_BY_EXTENSION, 0, 11, nullptr, ""},
        {"sheet.wq", FIND_BY_EXTENSION, 0, -1, nullptr, "wq"},
        {"sheet.wq12", FIND_BY_EXTENSION, 0, -1, nullptr, "wq12"},
        {"page.HTML", FIND_BY_EXTENSION, FIND_OUTPUT_MASK, 31, nullptr, ""},
        {"page.HTML", FIND_BY_EXTENSION, FIND_INPUT_MASK, -1, nullptr, "HTML"},
        {"t.dbf", FIND_BY_EXTENSION, 0, 6, "dBASE", ""},
        {"t.zsav", FIND_BY_EXTENSION, FIND_INPUT_MASK, 22, nullptr, ""},
        {"t.sd7", FIND_BY_EXTENSION, FIND_INPUT_MASK, 38, "SAS Data File- Versions 7-9", ""},
        {"t.sd7", FIND_BY_EXTENSION, FIND_OUTPUT_MASK, 62, nullptr, ""},
        {"t.fix", FIND_BY_EXTENSION, FIND_INPUT_MASK, 19, nullptr, ""},
        {"t.fix", FIND_BY_EXTENSION, FIND_OUTPUT_MASK, 47, nullptr, ""},
        {"t.dct", FIND_BY_EXTENSION, FIND_OUTPUT_MASK, -1, nullptr, "dct"},
        {"/data.v2/t.jmp", FIND_BY_EXTENSION, FIND_INPUT_MASK, 35, nullptr, ""},
        {"data.v2/noext", FIND_BY_EXTENSION, 0, 24, nullptr, ""},
        {"ends.", FIND_BY_EXTENSION, 0, 24, "ODBC Data Source", ""},
        {"t.foo", FIND_BY_EXTENSION, 0, -1, nullptr, "foo"},
    };
    for (const lookup_case &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " mode " + std::to_string(c.mode) + " mask " +
                     std::to_string(c.mask));
        message_capture capture;
        int row = find_format(c.word, c.mode, c.mask);
        if (c.code < 0) {
            EXPECT_EQ(row, -1);
            EXPECT_EQ(capture.text(), invalid + std::string(c.message) + "\n");
            EXPECT_EQ(capture.errors(), 1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(format_table[row].format_code, c.code);
        EXPECT_EQ(format_table[row].flags & c.mask, 0u);
        if (c.description != nullptr) {
            EXPECT_STREQ(format_table[row].description, c.description);
        }
        EXPECT_EQ(capture.text(), "");
    }
}

TEST(FindFormat, XmlExtensionIsAmbiguousOnEitherSide)
{
    const char *expected =
        "\nThe extension, \"xml\", is ambiguous.\nPlease use the tags, \"ddi\", \"sss\" or "
        "\"xml\", for DDI, Triple-S or XML documents.\nFor example: copy ddi my.xml out.dta\n\n";
    for (const char *word : {"my.xml", "MY.XML"}) {
        for (uint32_t mask : {0u, FIND_INPUT_MASK, FIND_OUTPUT_MASK}) {
            message_capture capture;
            EXPECT_EQ(find_format(word, FIND_BY_EXTENSION, mask), -1);
            EXPECT_EQ(capture.text(), expected);
            EXPECT_EQ(capture.errors(), 1);
        }
    }
    message_capture capture;
    for (const char *tag : {"ddi", "sss", "xml"}) {
        int row = find_format(tag, FIND_BY_TAG, 0);
        ASSERT_GE(row, 0);
        EXPECT_STREQ(format_table[row].extensions, "xml");
    }
    EXPECT_EQ(capture.errors(), 0);
}

TEST(FindFormat, QuietLookupReportsNothing)
{
    message_capture capture;
    EXPECT_EQ(find_format_quiet("nosuchtag", FIND_BY_TAG, 0), -1);
    EXPECT_EQ(find_format_quiet("a.xml", FIND_BY_EXTENSION, 0), -1);
    EXPECT_EQ(find_format_quiet(nullptr, FIND_BY_TAG, 0), -1);
    EXPECT_EQ(find_format("spss", 3, 0), -1) << "an unknown mode finds nothing";
    EXPECT_EQ(capture.errors(), 1);
}

TEST(FormatPattern, CharacterRules)
{
    struct {
        const char *pattern;
        const char *extension;
        int matches;
    } cases[] = {
        {"wk*", "wk", 1},   {"wk*", "wk1", 1},   {"wk*", "w", 0},      {"*x", "anything", 1},
        {"wq?", "wq1", 1},  {"wq?", "wq", 0},    {"wq?", "wq12", 0},   {"abc", "ABC", 1},
        {"abc", "abcd", 0}, {"abc", "ab", 0},    {"", "", 1},          {"", "a", 0},
        {"a-cx", "bx", 1},  {"a-cx", "dx", 0},   {"a-c", "B", 0},      {"a-", "a-", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.extension);
        EXPECT_EQ(format_pattern_matches(c.pattern, strlen(c.pattern), c.extension), c.matches);
    }
    EXPECT_EQ(format_pattern_matches("sd7;sas7bdat", 3, "sd7"), 1) << "length bounds the pattern";
}

} // namespace
