// Tests of set, set_opt, the option listings and the group help, on the engine's own table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/language/command_table.h"
#include "qx/commands/option_commands.h"

namespace {

/* Indexes of records of each kind in the engine's table. */
constexpr int SAMPLE_SEED = 2;      // string
constexpr int USER_MISSING = 7;     // keyword all,first,none
constexpr int DATETIME_RD = 10;     // string whose default holds a blank
constexpr int DELIMITER_RD = 15;    // keyword autosense,comma,tab,... or a character
constexpr int MAX_LINES_RD = 21;    // integer
constexpr int DECIMAL_POINT = 22;   // character
constexpr int CENTURY = 24;         // integer, default 1930
constexpr int VAR_NAMES_WR = 28;    // yes/no, default Y

option_record *rec(int index)
{
    return QX_GetOptionDesc(index);
}

std::string pad18(const std::string &text)
{
    return text.size() >= 18 ? text : text + std::string(18 - text.size(), ' ');
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool has_line(const std::string &text, const std::string &line)
{
    std::vector<std::string> lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class OptionCommandsTest : public ::testing::Test {
protected:
    option_table_snapshot snapshot;
    temp_folder folder;
};

TEST_F(OptionCommandsTest, SetByKind)
{
    struct { const char *name; const char *value; int index; int32_t expected; } cases[] = {
        {"var-names-wr", "n", VAR_NAMES_WR, 0},
        {"VAR-NAMES-WR", "Yes", VAR_NAMES_WR, 1},
        {"user-missing", "FIRST", USER_MISSING, 1},
        {"delimiter-rd", "tab", DELIMITER_RD, 2},
        {"delimiter-rd", "|", DELIMITER_RD, '|'},
        {"delimiter-rd", "\xe9x", DELIMITER_RD, static_cast<signed char>('\xe9')},
        {"max-lines-rd", "250", MAX_LINES_RD, 250},
        {"max-lines-rd", "  -12x", MAX_LINES_RD, -12},
        {"max-lines-rd", "abc", MAX_LINES_RD, 0},
        {"max-lines-rd", "99999999999", MAX_LINES_RD, INT32_MAX},
        {"decimal-point", ",", DECIMAL_POINT, ','},
        {"decimal-point", "None", DECIMAL_POINT, 0},
        {"decimal-point", "xyz", DECIMAL_POINT, 'x'},
        {"DROP-KEEP", "2", 29, 2},
    };
    message_capture capture;
    for (const auto &c : cases) {
        set_command(c.name, c.value);
        EXPECT_EQ(rec(c.index)->value, c.expected) << c.name << ' ' << c.value;
        ASSERT_NE(rec(c.index)->setting, nullptr);
        EXPECT_STREQ(rec(c.index)->setting, c.value);
        EXPECT_TRUE(rec(c.index)->flags & OPT_USER_SET);
    }
    set_command("sample-seed", "12345");
    EXPECT_STREQ(rec(SAMPLE_SEED)->text, "12345");
    EXPECT_TRUE(rec(SAMPLE_SEED)->flags & OPT_OWNED_TEXT);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(capture.errors(), 0);
}

TEST_F(OptionCommandsTest, AutoOptimizeAlsoSwitchesTransferSettings)
{
    message_capture capture;
    set_command("auto-optimize", "n");
    EXPECT_EQ(program_transfer_settings.field[QXTS_AUTO_OPTIMIZE], 0);
    EXPECT_EQ(rec(45)->value, 0);
    set_command("Auto-Optimize", "on");
    EXPECT_EQ(program_transfer_settings.field[QXTS_AUTO_OPTIMIZE], 1);
    EXPECT_EQ(rec(45)->value, 1);
    EXPECT_EQ(capture.text(), "");

    // A bad answer is complained about once for the name and once for the record.
    set_command("auto-optimize", "maybe");
    std::vector<std::string> lines = lines_of(capture.text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(program_transfer_settings.field[QXTS_AUTO_OPTIMIZE], 0);
    EXPECT_STREQ(rec(45)->setting, "maybe");
    EXPECT_EQ(capture.errors(), 0);
}

TEST_F(OptionCommandsTest, BadSetStatements)
{
    struct { const char *name; const char *value; const char *shown; } cases[] = {
        {nullptr, nullptr, "Invalid 'set' command - first parameter missing\n"},
        {"max-lines-rd", nullptr, "Invalid 'set' command - second parameter missing\n"},
        {"list", nullptr, "Invalid 'set' command - second parameter missing\n"},
        {"dump-opt", nullptr, "Invalid 'set' command - second parameter missing\n"},
        {"colour", "red", "Invalid SET command: set colour \n"},
        {"max-lines", "5", "Invalid SET command: set max-lines \n"},
        {"drop_keep", "1", "Invalid SET command: set drop_keep \n"},
    };
    for (const auto &c : cases) {
        message_capture capture;
        set_command(c.name, c.value);
        EXPECT_EQ(capture.text(), c.shown);
        EXPECT_EQ(capture.errors(), 0);
    }
}

TEST_F(OptionCommandsTest, UnknownKeywordKeepsTheRecordAsItWas)
{
    set_command("user-missing", "none");
    message_capture capture;
    set_command("user-missing", "some");
    EXPECT_EQ(capture.text(), "Invalid parameter in SET command: some \nuser-missing takes all, first or none\n");
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(rec(USER_MISSING)->value, 2);
    EXPECT_STREQ(rec(USER_MISSING)->setting, "none");
    EXPECT_TRUE(rec(USER_MISSING)->flags & OPT_USER_SET);
}

TEST_F(OptionCommandsTest, RefusedValuesNameTheValidWords)
{
    const struct {
        const char *name, *value, *shown;
    } cases[] = {
        {"var-names-rd", "yes",
         "Invalid parameter in SET command: yes \nvar-names-rd takes autosense, first-row or make-up\n"},
        {"out-version", "99",
         "Invalid parameter in SET command: 99 \nout-version takes a number from 4 to 18 (Stata 4-14, SPSS "
         "12-18), 5 or 8 (SAS transport), 97 or 2000 (Access)\n"},
        {"out-version", "x14", nullptr},
        {"out-version", "3", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        message_capture capture;
        set_command(c.name, c.value);
        if (c.shown != nullptr)
            EXPECT_EQ(capture.text(), c.shown);
        else
            EXPECT_EQ(capture.text().rfind("Invalid parameter in SET command: ", 0), 0u) << capture.text();
    }
    EXPECT_EQ(rec(QXOR_OUT_VERSION)->setting, nullptr) << "nothing refused was stored";
    for (const char *good : {"14", "4", "18", "8", "Y", "no", "2000"}) {
        message_capture capture;
        set_command("out-version", good);
        EXPECT_EQ(capture.text(), "") << good;
        EXPECT_STREQ(rec(QXOR_OUT_VERSION)->text, good);
    }
}

TEST_F(OptionCommandsTest, SetListShowsDefaultsOfVisibleOptions)
{
    message_capture capture;
    set_command("user-missing", "first");
    set_command("LIST", "list.txt");
    EXPECT_EQ(capture.text(), "");
    std::string text = read_file("list.txt");
    std::vector<std::string> lines = lines_of(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "// You can set the following options with the 'set' command");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "//  " + pad18("Option") + " " + pad18("Default") + "           Description");
    EXPECT_EQ(lines[3], "//  " + pad18("=======") + " " + pad18("=======") + "           ===========");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(has_line(text, "set " + pad18("user-missing") + " " + pad18("all") +
                                   "        // User-missing values: all, first or none"));
    EXPECT_TRUE(has_line(text, "set " + pad18("formats-catalog") + " " + pad18("FORMATS") +
                                   "        // " + rec(57)->description));
    EXPECT_TRUE(has_line(text, "set " + pad18("datetime-format-rd") + " \"" +
                                   rec(DATETIME_RD)->default_text + "\" // " +
                                   rec(DATETIME_RD)->description));
    EXPECT_EQ(text.find("reserved-1 "), std::string::npos); // hidden
    EXPECT_EQ(text.find("no-opt-check"), std::string::npos);
}

TEST_F(OptionCommandsTest, SetShowListsWhatWasSetWithItsSetting)
{
    message_capture capture;
    set_command("user-missing", "First");
    set_command("sample-seed", "a b");
    set_command("no-opt-check", "y"); // hidden, but set
    set_command("show", "show.txt");
    std::string text = read_file("show.txt");
    std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(lines[0], "// You have set the following options with the 'set' command");
    EXPECT_EQ(lines[2], "//  " + pad18("Option") + " " + pad18("Setting") + "           Description");
    std::vector<std::string> body(lines.begin() + 5, lines.end());
    std::vector<std::string> expected = {
        "set " + pad18("sample-seed") + " \"" + pad18("a b") + "\" // Seed for sampling functions",
        "set " + pad18("user-missing") + " " + pad18("First") +
            "        // User-missing values: all, first or none",
        "set " + pad18("no-opt-check") + " " + pad18("y") + "        // " + rec(111)->description,
    };
    EXPECT_EQ(body, expected);
}

TEST_F(OptionCommandsTest, DumpWritesEveryRecordUpperCasedAndLaterShowsFollow)
{
    message_capture capture;
    set_command("sample-seed", "a b");
    set_command("user-missing", "first");
    set_command("dump-opt", "dump.txt");
    std::string text = read_file("dump.txt");
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 1u + QX_OPTION_COUNT);
    EXPECT_EQ(lines[0].rfind("//This Dravonel v12.0.164.0701 file was generated ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("//This Dravonel v12.0.164.0701 file was generated ").size());
    EXPECT_EQ(lines[1 + SAMPLE_SEED], "set " + pad18("sample-seed") + " \"" + pad18("A B") + "\"");
    EXPECT_EQ(lines[1 + USER_MISSING], "set " + pad18("user-missing") + " " + pad18("FIRST"));
    EXPECT_EQ(lines[1 + 1], "set " + pad18("reserved-1") + " " + pad18("0")); // hidden too
    EXPECT_EQ(lines[1 + 57], "set " + pad18("formats-catalog") + " " + pad18("FORMATS"));
    EXPECT_EQ(lines[1 + 58], "set " + pad18(rec(58)->name) + " " + pad18("SAS_FMTS"));
    // A record never set shows its default.
    EXPECT_EQ(lines[1 + CENTURY], "set " + pad18("century-changeover") + " " + pad18("1930"));

    EXPECT_STREQ(rec(USER_MISSING)->setting, "FIRST");
    EXPECT_STREQ(rec(USER_MISSING)->default_text, "all");
    set_command("show", "show.txt");
    std::string shown = read_file("show.txt");
    EXPECT_TRUE(has_line(shown, "set " + pad18("user-missing") + " " + pad18("FIRST") +
                                    "        // User-missing values: all, first or none"));
    EXPECT_EQ(capture.text(), "");
}

TEST_F(OptionCommandsTest, ListingThatCannotBeOpened)
{
    message_capture capture;
    set_command("list", "no-such-folder/list.txt");
    EXPECT_EQ(capture.text(), "Cannot open file no-such-folder/list.txt\n");
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(list_options("no-such-folder/x.txt", LIST_OPTIONS_DUMP), -1);
}

TEST_F(OptionCommandsTest, HelpSetGroups)
{
    const char *hint =
        "type 'help set general,date,sas,ascii,worksheet,odbc,xml,format-specific, encoding or all'\n";
    for (const char *word : {static_cast<const char *>(nullptr), "", "foo", "options"}) {
        message_capture capture;
        help_set(word);
        EXPECT_EQ(capture.text(), hint);
    }
    {
        message_capture capture;
        char topic[] = "set";
        char *args[] = {topic};
        run_command(find_command("help"), args, 1); // help set
        EXPECT_EQ(capture.text(), hint);
    }
    {
        message_capture capture;
        help_set("ascii");
        std::string text = capture.text();
        EXPECT_EQ(text.rfind("You can set the following ASCII options:\n", 0), 0u);
        EXPECT_TRUE(has_line(text, pad18("delimiter-rd") + " - Delimiter (reading text)   "));
        EXPECT_EQ(text.find("user-missing"), std::string::npos); // general group
        EXPECT_EQ(text.find("reserved"), std::string::npos);
    }
    {
        message_capture capture;
        help_set("ALL");
        std::string text = capture.text();
        size_t count = 0;
        for (size_t at = text.find("You can set the following"); at != std::string::npos;
             at = text.find("You can set the following", at + 1))
            ++count;
        EXPECT_EQ(count, 9u);
        EXPECT_EQ(text.rfind("You can set the following general options:\n", 0), 0u);
        EXPECT_NE(text.find("   \n\n\nYou can set the following date options:\n"), std::string::npos);
        EXPECT_EQ(text.find("no-opt-check"), std::string::npos);
        EXPECT_EQ(capture.errors(), 0);
    }
}

TEST_F(OptionCommandsTest, SetOptForgetsWhatTheUserSet)
{
    message_capture capture;
    set_command("var-names-wr", "yes");
    set_command("sample-seed", "42");
    int32_t century = rec(CENTURY)->value;
    ASSERT_EQ(run_command(find_command("set_opt"), nullptr, 0), 0);
    EXPECT_EQ(rec(VAR_NAMES_WR)->value, 0); // not its default Y
    EXPECT_EQ(rec(VAR_NAMES_WR)->setting, nullptr);
    EXPECT_FALSE(rec(VAR_NAMES_WR)->flags & OPT_USER_SET);
    EXPECT_EQ(rec(SAMPLE_SEED)->text, nullptr);
    EXPECT_FALSE(rec(SAMPLE_SEED)->flags & (OPT_OWNED_TEXT | OPT_USER_SET));
    EXPECT_EQ(rec(CENTURY)->value, century); // never set: untouched
    EXPECT_EQ(capture.text(), "");

    set_command("show", "show.txt");
    EXPECT_EQ(lines_of(read_file("show.txt")).size(), 5u); // headers only
}

TEST_F(OptionCommandsTest, VersionSwitchText)
{
    struct { const char *text; const char *stored; } cases[] = {
        {"", "y"}, {nullptr, "y"}, {"-", "y"}, {"-x", "y"}, {"+", "n"}, {"+14", "n"}, {"14", "14"},
        {"q", "14"}, {"99", "14"}, // refused: the text stays
    };
    for (const auto &c : cases) {
        message_capture capture;
        set_out_version_text(c.text);
        ASSERT_NE(rec(0)->text, nullptr);
        EXPECT_STREQ(rec(0)->text, c.stored);
        EXPECT_TRUE(rec(0)->flags & OPT_OWNED_TEXT);
        EXPECT_EQ(capture.errors(), strcmp(c.stored, "14") == 0 && strcmp(c.text, "14") != 0 ? 1 : 0);
    }
}

TEST_F(OptionCommandsTest, Option66Value)
{
    set_command("preserve-widths", "y");
    EXPECT_EQ(preserve_widths_value(), 1);
    set_command("preserve-widths", "n");
    EXPECT_EQ(preserve_widths_value(), 0);
}

TEST(HeapText, ReplaceKeepsAnEqualTextAndCopiesOtherwise)
{
    char *slot = nullptr;
    copy_heap_text(&slot, "abc");
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot, "abc");
    char *before = slot;
    replace_heap_text(&slot, "abc");
    EXPECT_EQ(slot, before);
    replace_heap_text(&slot, "abcd");
    EXPECT_STREQ(slot, "abcd");
    replace_heap_text(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    replace_heap_text(&slot, "");
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot, "");
    free(slot);
}

} // namespace
