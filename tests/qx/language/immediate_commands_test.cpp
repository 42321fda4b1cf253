// Tests of the immediate commands, which act on the unsplit text of a statement.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/commands/system_commands.h"
#include "qx/language/immediate_commands.h"
#include "qx/language/macros.h"
#include "qx/transfers/pending_settings.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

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

} // namespace
