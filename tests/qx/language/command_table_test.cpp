// Tests of the command table, the dispatcher, the immediate commands and the small statements
// that the table reaches.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "qx/language/command_files.h"
#include "tests/qx/command_test_support.h"
#include "qx/commands/help.h"
#include "qx/commands/system_commands.h"
#include "qx/language/command_table.h"
#include "qx/language/immediate_commands.h"
#include "qx/language/session_commands.h"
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

/* The statement word with words given as strings, through the table. */
int run(const char *word, std::vector<std::string> words)
{
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    return run_command(find_command(word), args.empty() ? nullptr : args.data(),
                       static_cast<int>(args.size()));
}

TEST(FindCommand, EveryWordOfTheTableInAnyCase)
{
    struct { const char *word; command_handler *run; } cases[] = {
        {"copy", cmd_copy}, {"COPY", cmd_copy}, {"cp", cmd_copy}, {"run", cmd_copy},
        {"Transfer", cmd_copy}, {"quit", cmd_quit}, {"Quit", cmd_quit}, {"q", cmd_quit},
        {"q()", cmd_quit}, {"Q()", cmd_quit}, {"exit", cmd_quit}, {"E", cmd_quit},
        {"ex", cmd_ex}, {"range", cmd_range}, {"comp", cmd_comp}, {"log", cmd_log},
        {"dbw", cmd_dbw}, {"DBR", cmd_dbr}, {"varlab", cmd_varlab}, {"tables", cmd_tables},
        {"sources", cmd_sources}, {"time", cmd_time}, {"break", cmd_break}, {"help", cmd_help},
        {"h", cmd_help}, {"?", cmd_help}, {"?anything", cmd_help}, {"??", cmd_help},
        {"dir", cmd_dir}, {"LS", cmd_dir}, {"bcomp", cmd_bcomp}, {"vars", cmd_vars},
        {"set", cmd_set}, {"types", cmd_types}, {"gen", cmd_gen}, {"docfile", cmd_docfile},
        {"tcomp", cmd_tcomp}, {"tcompw", cmd_tcompw}, {"combine", cmd_combine},
        {"set_opt", cmd_set_opt}, {"SET_OPT", cmd_set_opt}, {"#delimit", cmd_delimit},
        {"#DELIMIT", cmd_delimit},
    };
    message_capture capture;
    for (const auto &c : cases) {
        const command_entry *entry = find_command(c.word);
        ASSERT_NE(entry, nullptr) << c.word;
        EXPECT_EQ(entry->run, c.run) << c.word;
    }
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(capture.text(), "");
}

TEST(CommandTable, WordsAreUniqueLowerCaseAndTheirHelpTopicsExist)
{
    for (size_t i = 0; i < command_table_size; ++i) {
        const command_entry &entry = command_table[i];
        for (const char *p = entry.word; *p != '\0'; ++p)
            EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << entry.word;
        for (size_t j = i + 1; j < command_table_size; ++j)
            EXPECT_STRNE(entry.word, command_table[j].word);
        if (entry.help_topic != nullptr) {
            EXPECT_NE(find_help_topic(entry.help_topic), nullptr) << entry.word;
        }
    }
}

TEST(FindCommand, UnknownWordsAreReportedOnceAsErrors)
{
    const char *unknown[] = {"frobnicate", "1:", "copyx", "cop", "set-opt", "#", "delimit", "",
                             "qq", "echo", "help!"};
    for (const char *word : unknown) {
        message_capture capture;
        EXPECT_EQ(find_command(word), nullptr) << word;
        EXPECT_EQ(capture.errors(), 1) << word;
        EXPECT_EQ(capture.text(), std::string("I'm sorry I don't recognize the command: ") + word + "\n\n");
    }
}

TEST(RunCommand, QuitEndsTheLoopAndNothingElseDoes)
{
    message_capture capture;
    EXPECT_EQ(run("quit", {}), 1);
    EXPECT_EQ(run("quit", {"now"}), 1);
    EXPECT_EQ(run("break", {}), 0);
    EXPECT_EQ(run_command(nullptr, nullptr, 0), 0);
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
        EXPECT_EQ(run("types", {"t.txt", "KEEP"}), 0);
        EXPECT_STREQ(types_file_name, "t.txt");
        EXPECT_EQ(types_file_keep, 1);
        EXPECT_EQ(capture.errors(), 0);
    }
    {
        message_capture capture;
        run("types", {"Clear"});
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
        run("types", f.words);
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
    run("#delimit", {";"});
    EXPECT_EQ(delimiter_mode, 1);
    run("#delimit", {});
    EXPECT_EQ(delimiter_mode, 1);
    run("#delimit", {"CR"});
    EXPECT_EQ(delimiter_mode, 0);
    run("#delimit", {";;"});
    EXPECT_EQ(delimiter_mode, 0);
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_EQ(capture.text(), "Delimiter should be ';' or 'cr'\n");
    delimiter_mode = saved;
}

TEST_F(CommandsTest, RangeSetsTheCellRangeWithinItsSize)
{
    message_capture capture;
    run("range", {"A1:C10"});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    run("range", {});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    EXPECT_EQ(capture.errors(), 0);
    run("range", {std::string(259, 'r')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    run("range", {std::string(260, 'x')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    EXPECT_EQ(capture.errors(), 1);
}

TEST_F(CommandsTest, TransferStatementsClearTheTransferSpec)
{
    static const format_entry row = {"sav", "spss", "SPSS", 22, 0};
    for (const char *code : {"copy", "comp", "tcompw", "combine"}) {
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
    struct { const char *code; const char *shown; } cases[] = {
        {"copy", "Copy commands are illegal in an options file\n"},
        {"combine", "Combine commands are illegal in an options file\n"},
        {"comp", "Compare commands are illegal in an options file\n"},
        {"tcompw", "Compare commands are illegal in an options file\n"},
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
        run("break", {}); // other statements still run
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
        run("gen", c.words);
        EXPECT_EQ(capture.text(), c.shown);
        EXPECT_EQ(capture.errors(), 1);
    }
    message_capture capture;
    run("gen", {"out.xyz"});
    EXPECT_NE(capture.text().find("Invalid extension: out.xyz\n"), std::string::npos)
        << capture.text();
}

TEST(TcompCommand, NeedsTwoFiles)
{
    message_capture capture;
    run("tcomp", {"only-one.txt"});
    EXPECT_EQ(capture.text(), "Two arguments were not supplied to the text compare function\n");
    EXPECT_EQ(capture.errors(), 0);
}

} // namespace
