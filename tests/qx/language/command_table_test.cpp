// Tests of the command table and the dispatcher.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/commands/help.h"
#include "qx/language/command_files.h"
#include "qx/language/command_table.h"
#include "qx/transfers/copy_request.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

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

} // namespace
