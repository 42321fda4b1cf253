// Tests of the command table, the dispatcher, the immediate commands and the small statements.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "qx/language/command_files.h"
#include "tests/qx/command_test_support.h"
#include "qx/language/commands.h"
#include "qx/transfers/copy_request.h"
#include "qx/language/macros.h"
#include "qx/transfers/pending_settings.h"
#include "qx/language/statement_reader.h"

namespace {

/* Clears what statements store for the next transfer, before and after each test. */
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { clear_pending(); }
    void TearDown() override { clear_pending(); }
    static void clear_pending()
    {
        release_pending_text(&where_text);
        release_pending_text(&drop_keep_text);
        release_pending_text(&types_inline_text);
        types_file_name[0] = '\0';
        types_file_keep = 0;
        copy_request.cell_range[0] = '\0';
        clear_transfer_spec();
    }
};

/* run_command with words given as strings. */
int run(int code, std::vector<std::string> words)
{
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    return run_command(code, args.empty() ? nullptr : args.data(), static_cast<int>(args.size()));
}

TEST(CommandCode, EveryWordOfTheTableInAnyCase)
{
    struct { const char *word; int code; } cases[] = {
        {"copy", 1}, {"COPY", 1}, {"cp", 1}, {"run", 1}, {"Transfer", 1},
        {"quit", 2}, {"Quit", 2}, {"q", 2}, {"q()", 2}, {"Q()", 2}, {"exit", 2}, {"E", 2},
        {"ex", 4}, {"range", 5}, {"comp", 6}, {"log", 7}, {"dbw", 8}, {"DBR", 9},
        {"varlab", 10}, {"tables", 11}, {"sources", 12}, {"time", 13}, {"break", 14},
        {"help", 15}, {"h", 15}, {"?", 15}, {"?anything", 15}, {"??", 15},
        {"dir", 16}, {"LS", 16}, {"bcomp", 20}, {"vars", 21}, {"set", 22}, {"types", 25},
        {"gen", 26}, {"docfile", 27}, {"tcomp", 28}, {"tcompw", 29}, {"combine", 30},
        {"set_opt", 31}, {"SET_OPT", 31}, {"#delimit", 32}, {"#DELIMIT", 32},
    };
    message_capture capture;
    for (const auto &c : cases)
        EXPECT_EQ(command_code(c.word), c.code) << c.word;
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(capture.text(), "");
}

TEST(CommandCode, UnknownWordsAreReportedOnceAsErrors)
{
    const char *unknown[] = {"frobnicate", "1:", "copyx", "cop", "set-opt", "#", "delimit", "",
                             "qq", "echo", "help!"};
    for (const char *word : unknown) {
        message_capture capture;
        EXPECT_EQ(command_code(word), -1) << word;
        EXPECT_EQ(capture.errors(), 1) << word;
        EXPECT_EQ(capture.text(), std::string("I'm sorry I don't recognize the command: ") + word + "\n\n");
    }
}

TEST(RunCommand, QuitEndsTheLoopAndNothingElseDoes)
{
    message_capture capture;
    EXPECT_EQ(run(CMD_QUIT, {}), 1);
    EXPECT_EQ(run(CMD_QUIT, {"now"}), 1);
    EXPECT_EQ(run(CMD_BREAK, {}), 0);
    EXPECT_EQ(run(CMD_UNKNOWN, {"x"}), 0);
    EXPECT_EQ(run(999, {}), 0);
    EXPECT_EQ(capture.text(), std::string(68, '-') + "\n");
    EXPECT_EQ(capture.errors(), 0);
}

TEST_F(CommandsTest, EchoShowsTheTextAfterTheWordAndOneSeparator)
{
    struct { const char *statement; const char *shown; } cases[] = {
        {"echo hello world", "hello world\n"},
        {"   echo hello world", "hello world\n"},
        {"ECHO  two blanks", " two blanks\n"},
        {"type some text", "some text\n"},
        {"- x", "x\n"},
        {"echo", "\n"},
        {"echo 100% sure %s", "100% sure %s\n"},
    };
    for (const auto &c : cases) {
        message_capture capture;
        EXPECT_EQ(immediate_command(c.statement), 1) << c.statement;
        EXPECT_EQ(capture.text(), c.shown) << c.statement;
        EXPECT_EQ(capture.errors(), 0);
    }
}

TEST_F(CommandsTest, StatementsThatAreNotImmediate)
{
    const char *cases[] = {"copy a.sav b.dta", "echotest", "echo\tx", "-x", "types t.txt keep",
                           "types inline", "types inlinex y", "1:", "ab:", "set x y", "",
                           "   ", "quit"};
    message_capture capture;
    for (const char *statement : cases)
        EXPECT_EQ(immediate_command(statement), 0) << '"' << statement << '"';
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(where_text, nullptr);
    EXPECT_EQ(drop_keep_text, nullptr);
    EXPECT_EQ(types_inline_text, nullptr);
}

TEST_F(CommandsTest, WhereKeepsItsLeadingBlankAndIsReplaced)
{
    ASSERT_EQ(immediate_command("where age > 20"), 1);
    ASSERT_NE(where_text, nullptr);
    EXPECT_STREQ(where_text, " age > 20");
    ASSERT_EQ(immediate_command("   WHERE  sex = 1"), 1);
    EXPECT_STREQ(where_text, "  sex = 1");
    ASSERT_EQ(immediate_command("where"), 1);
    EXPECT_EQ(where_text, nullptr);
}

TEST_F(CommandsTest, DropAndKeepStoreTheWholeStatement)
{
    ASSERT_EQ(immediate_command("  keep a b c"), 1);
    ASSERT_NE(drop_keep_text, nullptr);
    EXPECT_STREQ(drop_keep_text, "keep a b c");
    ASSERT_EQ(immediate_command("DROP d"), 1);
    EXPECT_STREQ(drop_keep_text, "DROP d");
}

TEST_F(CommandsTest, TypesInlineStoresTheTextAfterInline)
{
    ASSERT_EQ(immediate_command("types inline x double y string"), 1);
    ASSERT_NE(types_inline_text, nullptr);
    EXPECT_STREQ(types_inline_text, "x double y string");
    ASSERT_EQ(immediate_command("TYPES   INLINE z int"), 1);
    EXPECT_STREQ(types_inline_text, "z int");
}

TEST_F(CommandsTest, DriveLettersCannotBeChanged)
{
    for (const char *statement : {"z:", "C:", " a:"}) {
        message_capture capture;
        EXPECT_EQ(immediate_command(statement), 1);
        EXPECT_EQ(capture.errors(), 1);
        std::string word = statement[0] == ' ' ? statement + 1 : statement;
        EXPECT_EQ(capture.text(), "Cannot change drive to " + word + "\n");
    }
}

TEST_F(CommandsTest, ShellEscapesReportFailures)
{
    struct { const char *statement; const char *shown; int errors; } cases[] = {
        {"!true", "", 0},
        {"  !exit 3", "Cannot execute command: exit 3\n", 1},
        {"shell exit 0", "", 0},
        {"dos exit 2", "Cannot execute command: exit 2\n", 1},
        {"shell", "", 0},
    };
    for (const auto &c : cases) {
        message_capture capture;
        EXPECT_EQ(immediate_command(c.statement), 1) << c.statement;
        EXPECT_EQ(capture.text(), c.shown) << c.statement;
        EXPECT_EQ(capture.errors(), c.errors) << c.statement;
    }
}

TEST_F(CommandsTest, ShellEscapeRunsTheCommand)
{
    temp_folder folder;
    ASSERT_EQ(immediate_command("!touch made-by-shell"), 1);
    EXPECT_TRUE(std::filesystem::exists("made-by-shell"));
}

TEST_F(CommandsTest, LetGoesToTheMacroStore)
{
    message_capture capture;
    EXPECT_EQ(immediate_command("  let qxc_test_macro = value"), 1);
    const char *value = nullptr;
    ASSERT_EQ(lookup_macro("qxc_test_macro", &value), 0);
    EXPECT_STREQ(value, "value");
    clear_macros();
}

TEST_F(CommandsTest, DeleteRemovesTheFileOrReports)
{
    temp_folder folder;
    folder.make_file("gone.txt");
    folder.make_file("Gone2.txt");
    message_capture capture;
    EXPECT_EQ(immediate_command("del gone.txt"), 1);
    EXPECT_EQ(immediate_command("RM   Gone2.txt"), 1);
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_FALSE(std::filesystem::exists("gone.txt"));
    EXPECT_FALSE(std::filesystem::exists("Gone2.txt"));

    folder.make_file("Case.txt");
    EXPECT_EQ(immediate_command("del case.txt"), 1); // names keep their case
    EXPECT_TRUE(std::filesystem::exists("Case.txt"));
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_EQ(capture.text(), "Error deleting case.txt\n");
}

TEST_F(CommandsTest, FolderChanges)
{
    temp_folder folder;
    std::filesystem::create_directory("Sub");
    std::string top = std::filesystem::current_path().string();
    std::string sub = top + "/Sub";
    {
        message_capture capture;
        EXPECT_EQ(immediate_command("cd Sub"), 1);
        EXPECT_EQ(capture.text(), "Directory changed to: " + sub + "\n");
        EXPECT_EQ(std::filesystem::current_path().string(), sub);
    }
    {
        message_capture capture;
        EXPECT_EQ(immediate_command("pwd"), 1);
        EXPECT_EQ(immediate_command("pwd .."), 1); // pwd only shows
        EXPECT_EQ(capture.text(), "The current directory is: " + sub + "\n" +
                                      "The current directory is: " + sub + "\n");
    }
    {
        message_capture capture;
        EXPECT_EQ(immediate_command("cds nowhere"), 1);
        EXPECT_EQ(immediate_command("cds"), 1);
        EXPECT_EQ(immediate_command("cds .."), 1);
        EXPECT_EQ(capture.errors(), 0);
        EXPECT_EQ(capture.text(), sub + "\n");
        EXPECT_EQ(std::filesystem::current_path().string(), top);
    }
    {
        message_capture capture;
        EXPECT_EQ(immediate_command("cd sub"), 1); // case-sensitive
        EXPECT_EQ(immediate_command("cd"), 1);
        EXPECT_EQ(capture.errors(), 1);
        EXPECT_EQ(capture.text(), "Cannot change directory to: sub\n" + top + "\n");
    }
}

TEST_F(CommandsTest, TypesFileStatement)
{
    temp_folder folder;
    folder.make_file("t.txt");
    {
        message_capture capture;
        EXPECT_EQ(run(CMD_TYPES, {"t.txt", "KEEP"}), 0);
        EXPECT_STREQ(types_file_name, "t.txt");
        EXPECT_EQ(types_file_keep, 1);
        EXPECT_EQ(capture.errors(), 0);
    }
    {
        message_capture capture;
        run(CMD_TYPES, {"Clear"});
        EXPECT_STREQ(types_file_name, "");
        EXPECT_EQ(types_file_keep, 0);
        EXPECT_EQ(capture.errors(), 0);
    }
    struct { std::vector<std::string> words; const char *shown; } failures[] = {
        {{"missing.txt"}, "Cannot Find Type File: missing.txt\n"},
        {{"T.TXT"}, "Cannot Find Type File: T.TXT\n"},
        {{"inline"}, "Cannot Find Type File: inline\n"},
        {{"t.txt", "kep"}, "Expecting 'keep' found: kep\n"},
        {{std::string(300, 'n')}, nullptr},
    };
    for (const auto &f : failures) {
        types_file_keep = 0;
        message_capture capture;
        run(CMD_TYPES, f.words);
        EXPECT_EQ(capture.errors(), 1) << f.words[0];
        if (f.shown != nullptr) {
            EXPECT_EQ(capture.text(), f.shown);
        }
        EXPECT_EQ(types_file_keep, 0);
    }
    EXPECT_STREQ(types_file_name, "t.txt"); // a refused name leaves the last good one
}

TEST(TimeCommand, ReportsTheSecondsSinceTheLastTime)
{
    EXPECT_EQ(is_timer_reset_word("start"), 1);
    EXPECT_EQ(is_timer_reset_word("RESET"), 1);
    EXPECT_EQ(is_timer_reset_word("stop"), 0);
    EXPECT_EQ(is_timer_reset_word(nullptr), 0);

    timer_start = 0;
    EXPECT_EQ(capture_stdout([] { time_command(nullptr); }), ""); // first time only starts
    EXPECT_NE(timer_start, 0u);
    EXPECT_EQ(capture_stdout([] { time_command("Start"); }), "");

    timer_start = tick_count_ms() - 2000;
    std::string shown = capture_stdout([] { time_command(nullptr); });
    EXPECT_EQ(shown.substr(0, 3), "2.0") << shown;
    EXPECT_EQ(shown.substr(4), " seconds have elapsed\n") << shown;
    EXPECT_LT(tick_count_ms() - timer_start, 1000u); // now is the new start

    timer_start = tick_count_ms() - 1234;
    EXPECT_EQ(capture_stdout([] { time_command("reset"); }), "");
    EXPECT_LT(tick_count_ms() - timer_start, 1000u);
    timer_start = 0;
}

TEST_F(CommandsTest, DelimitSetsTheStatementDelimiter)
{
    int saved = delimiter_mode;
    message_capture capture;
    run(CMD_DELIMIT, {";"});
    EXPECT_EQ(delimiter_mode, 1);
    run(CMD_DELIMIT, {});
    EXPECT_EQ(delimiter_mode, 1);
    run(CMD_DELIMIT, {"CR"});
    EXPECT_EQ(delimiter_mode, 0);
    run(CMD_DELIMIT, {";;"});
    EXPECT_EQ(delimiter_mode, 0);
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_EQ(capture.text(), "Delimiter should be ';' or 'cr'\n");
    delimiter_mode = saved;
}

TEST_F(CommandsTest, RangeSetsTheCellRangeWithinItsSize)
{
    message_capture capture;
    run(CMD_RANGE, {"A1:C10"});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    run(CMD_RANGE, {});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    EXPECT_EQ(capture.errors(), 0);
    run(CMD_RANGE, {std::string(259, 'r')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    run(CMD_RANGE, {std::string(260, 'x')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    EXPECT_EQ(capture.errors(), 1);
}

TEST_F(CommandsTest, TransferStatementsClearTheTransferSpec)
{
    static const format_entry row = {"sav", "spss", "SPSS", 22, 0};
    for (int code : {CMD_COPY, CMD_COMP, CMD_TCOMPW, CMD_COMBINE}) {
        copy_request.input_row = &row;
        copy_request.output_row = &row;
        strcpy(copy_request.input_file, "in.sav");
        strcpy(copy_request.output_file, "out.sav");
        message_capture capture;
        EXPECT_EQ(run(code, {}), 0);
        EXPECT_EQ(copy_request.input_row, nullptr) << code;
        EXPECT_EQ(copy_request.output_row, nullptr) << code;
        EXPECT_STREQ(copy_request.input_file, "") << code;
        EXPECT_STREQ(copy_request.output_file, "") << code;
        EXPECT_GE(capture.errors(), 1) << code; // an incomplete statement is an error
    }
}

TEST_F(CommandsTest, OptionsFileRefusesTransfersWithoutTouchingTheRequest)
{
    static const format_entry row = {"sav", "spss", "SPSS", 22, 0};
    struct { int code; const char *shown; } cases[] = {
        {CMD_COPY, "Copy commands are illegal in an options file\n"},
        {CMD_COMBINE, "Combine commands are illegal in an options file\n"},
        {CMD_COMP, "Compare commands are illegal in an options file\n"},
        {CMD_TCOMPW, "Compare commands are illegal in an options file\n"},
    };
    options_file_active = 1;
    for (const auto &c : cases) {
        copy_request.input_row = &row;
        strcpy(copy_request.input_file, "outer.sav");
        message_capture capture;
        EXPECT_EQ(run(c.code, {"a.sav", "b.dta"}), 0);
        EXPECT_EQ(capture.text(), c.shown);
        EXPECT_EQ(capture.errors(), 1);
        EXPECT_EQ(copy_request.input_row, &row);
        EXPECT_STREQ(copy_request.input_file, "outer.sav");
    }
    {
        message_capture capture;
        run(CMD_BREAK, {}); // other statements still run
        EXPECT_EQ(capture.text(), std::string(68, '-') + "\n");
    }
    options_file_active = 0;
}

TEST(OutputIsVariant, FollowsTheOutputRowsFlag)
{
    static const format_entry plain = {"dta", "stata", "Stata", 30, FMT_AUTO_OPTIMIZE};
    static const format_entry variant = {"dta", "stata/se", "Stata/SE", 30, FMT_VARIANT};
    copy_request.output_row = nullptr;
    EXPECT_EQ(output_is_variant(), 0);
    copy_request.output_row = &plain;
    EXPECT_EQ(output_is_variant(), 0);
    copy_request.output_row = &variant;
    EXPECT_EQ(output_is_variant(), 1);
    clear_transfer_spec();
    EXPECT_EQ(output_is_variant(), 0);
}

TEST(GenCommand, RefusesBadArgumentsBeforeGenerating)
{
    struct { std::vector<std::string> words; const char *shown; } cases[] = {
        {{}, "Syntax: gen FILE [VARIABLES [CASES]]\n"},
        {{"out.dta", "three"}, "Invalid number of variables: three\n"},
        {{"out.dta", "-3"}, "Invalid number of variables: -3\n"},
        {{"out.dta", "4294967296"}, "Invalid number of variables: 4294967296\n"},
        {{"out.dta", "3", "1e3"}, "Invalid number of cases: 1e3\n"},
    };
    for (auto &c : cases) {
        message_capture capture;
        run(CMD_GEN, c.words);
        EXPECT_EQ(capture.text(), c.shown);
        EXPECT_EQ(capture.errors(), 1);
    }
    message_capture capture;
    run(CMD_GEN, {"out.xyz"});
    EXPECT_NE(capture.text().find("Invalid extension: out.xyz\n"), std::string::npos)
        << capture.text();
}

TEST(TcompCommand, NeedsTwoFiles)
{
    message_capture capture;
    run(CMD_TCOMP, {"only-one.txt"});
    EXPECT_EQ(capture.text(), "Two arguments were not supplied to the text compare function\n");
    EXPECT_EQ(capture.errors(), 0);
}

} // namespace
