// Tests of the help statement: the fixed topics, the formats table, the encodings listing, the
// option groups, and the help book opened through the opener (a stub that records its
// arguments), in-process and through the real program.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/language/command_table.h"
#include "qx/transfers/format_table.h"
#include "qx/commands/help.h"
#include "qx/commands/option_commands.h"
#include "tests/qx/qx_process_support.h"

namespace {

const char kQx[] = QX_BINARY;

const char kHelpHelp[] =
    "\nFor further help type:\n"
    "\nhelp commands\t For help on the root Dravonel commands\n"
    "help copy    \t For help on copying one format to another\n"
    "help formats\t For help on the formats you can transfer\n"
    "help set\t For help on 'setting' options\n"
    "help odbc   \t For help on setting up ODBC transfers\n"
    "help running \t For help on running QX from a shortcut or an OS prompt\n\n";

const char kHelpCommands[] =
    "\ncopy (cp)    \t Moves a file from one format to another (type \"help copy\")\n"
    "ex fn          \t Executes the Dravonel commands stored in the file, fn\n"
    "quit (q)       \t Returns to the operating system\n"
    "cd dir         \t Changes the default directory to dir\n"
    "d:             \t Changes the default drive to d\n"
    "dir spec       \t Prints a directory of the files matching spec\n"
    "dos cmd p1..pn \t Executes a dos command (e.g. 'dos pkzip my.zip new.sd2')\n"
    "log using fn   \t Logs QX commands and results to a file, fn\n\n";

const char kHelpCopy[] =
    "To move data from one format to another type:\n\n"
    "\t copy file1.ex1 file2.ex2 [/y] [/o] \n\n"
    "where ex1 and ex2 are proper extensions for the filetypes.\n\n"
    "If the extensions are non-standard or not relevent (e.g. for ODBC),\n"
    "the filenames can be proceded by a 'tag.'  Type 'help formats' \n"
    "for the tags and extensions.\n"
    "\nThe switch 'y' overrides the file-overwrite prompt.\n"
    "The switch 'o' optimizes the target types of the output file.\n"
    "\nFor example:\n\n"
    "\"copy in.xls out.sd2\" copies an Excel worksheet to a SAS data file\n"
    "\"copy excel in.xxx out.sd2\" does this as well, but compensates\n"
    "                            for the non-standard extension, xxx.\n";

const char kHelpOdbc[] =
    "To move data from an ODBC data source use the dbr and dbw commands first\n"
    "These are followed by a parameter and a value.\n"
    "The parameters are:  datasource,user,password,table,server,sql,connstr.\n"
    "\nA dbr or dbw statement with a 'table' parameter must generally preceed \n"
    "a copy command.  A for a simple ODBC transfer from a database to SAS type:\n"
    "\n\t dbr table mytab\n"
    "\t copy odbc outfile.sd2\n\n"
    "You will be prompted for whatever additional information is required.\n"
    "See the manual or online help for techniques to save that information \n"
    "for future batch jobs, so that you will not need to be prompted again.\n";

const char kHelpRunning[] =
    "You can run transfers from the command line, a batch file or a shortcut\n"
    "by typing 'qx' followed by your file names.\n"
    "\nThe syntax and parameters are identical to the Dravonel copy command.\n"
    "For example, to copy a worksheet to a Stata file:\n"
    "\n\tqx my.wk1 out.dta /y \n"
    "\nThe /y switch overrides prompting for permission if the output file exists.\n"
    "\nYou can also execute a file of commands (named with an .qxc extension).\n"
    "For example:\n"
    "\n\tqx weekly.qxc\n\n"
    "is equivalent to typing 'ex weekly' at the command line.\n";

const char kFormatsHead[] = "\n\n   Extension(s) Tags    Formats   Type\n   ============ ====    =======   \n";

// Sets an environment variable while it lives, and puts the old state back.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const char *n, const std::string &value) : name(n)
    {
        const char *now = getenv(n);
        if (now != nullptr) {
            had = true;
            old = now;
        }
        setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// A stub opener in folder that appends "<argument count>|<first argument>" to folder/opened.
std::string write_stub_opener(const std::string &folder)
{
    std::string stub = folder + "/stub-opener";
    qx_test::write_file(stub, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + folder + "/opened'\n");
    chmod(stub.c_str(), 0700);
    return stub;
}

// The stub's lines once count of them are there (or what there is after a while).
std::vector<std::string> opened_lines(const std::string &folder, size_t count)
{
    std::vector<std::string> lines;
    for (int waited = 0; waited < 10000; waited += 20) {
        lines.clear();
        std::string text = qx_test::read_file(folder + "/opened");
        if (text == "<missing>") text.clear();
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        if (lines.size() >= count) break;
        usleep(20000);
    }
    return lines;
}

class HelpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0)
            engine_env = QX_OpenEnvironment();
    }
    // Everything the statement "help topic argument" reports; no help message is an error.
    std::string Help(const char *topic, const char *argument = nullptr)
    {
        message_capture messages;
        help_command(topic, argument);
        EXPECT_EQ(messages.errors(), 0) << (topic != nullptr ? topic : "(none)");
        return messages.text();
    }
    option_table_snapshot options_;
};

TEST_F(HelpTest, FixedTopicsAreExact)
{
    struct Case {
        const char *topic, *text;
    } cases[] = {
        {"help", kHelpHelp},   {"commands", kHelpCommands}, {"copy", kHelpCopy},
        {"cp", kHelpCopy},     {"odbc", kHelpOdbc},         {"running", kHelpRunning},
        {"HELP", kHelpHelp},   {"Copy", kHelpCopy},         {"rUNNING", kHelpRunning},
    };
    for (const Case &c : cases) EXPECT_EQ(Help(c.topic), c.text) << c.topic;
    // The argument does not change a fixed topic.
    EXPECT_EQ(Help("odbc", "whatever"), kHelpOdbc);
}

TEST_F(HelpTest, EveryTopicSaysSomethingWhateverItsCase)
{
    for (const char *topic : {"help", "commands", "options", "set", "copy", "cp", "formats", "odbc",
                              "running"}) {
        std::string lower = Help(topic);
        EXPECT_FALSE(lower.empty()) << topic;
        std::string upper(topic);
        for (char &c : upper) c = (char)toupper((unsigned char)c);
        EXPECT_EQ(Help(upper.c_str()), lower) << topic;
    }
}

TEST_F(HelpTest, UnknownTopicGetsTheHintAndIsNoError)
{
    EXPECT_EQ(Help("nosuch"), "Sorry, no help for nosuch - type \"help help\"\n");
    EXPECT_EQ(Help("%s%d%n", "x"), "Sorry, no help for %s%d%n - type \"help help\"\n");
    EXPECT_EQ(Help(""), "Sorry, no help for  - type \"help help\"\n");
    EXPECT_EQ(Help("helpx"), "Sorry, no help for helpx - type \"help help\"\n"); // whole words only
}

TEST_F(HelpTest, FormatsTableShowsVisibleRowsWithTheirNotes)
{
    std::string text = Help("formats");
    ASSERT_EQ(text.rfind(kFormatsHead, 0), 0u) << text;

    size_t visible = 0;
    for (const format_entry &row : format_table)
        if (row.description != nullptr && (row.flags & FMT_HIDDEN) == 0) visible++;
    EXPECT_EQ((size_t)qx_test::count_of(text, "\n"), 4 + visible);

    for (const char *line : {
             "\n        wk*;wr* 123      1-2-3   \n",                                 // first row
             "\n           htm* html HTML Table   (output only)\n",                   // output only
             "\n       dct;dict osiris     OSIRIS   (input only)\n",                  // input only
             "\n                odbc ODBC Data Source   \n",                          // no extensions
             "\n            jmp jmp JMP Version 4+   (input only)\n",                 // a tag twice
             "\n            jmp jmp JMP Version 6+ (Unicode)   (output only)\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Hidden rows are not shown, whatever their other flags.
    for (const char *hidden : {"gauss89", "fixed-all", "Gauss - v89", "EViews v6-8", "sigmaplot", "sas-win64"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
}

TEST_F(HelpTest, OptionsAndSetTopicsShowTheGroups)
{
    message_capture group;
    help_set("date");
    std::string date_options = group.text();
    ASSERT_FALSE(date_options.empty());
    EXPECT_EQ(Help("options", "date"), date_options);
    EXPECT_EQ(Help("SET", "date"), date_options);

    message_capture hint;
    help_set(nullptr);
    EXPECT_EQ(Help("set"), hint.text());
}

TEST_F(HelpTest, EncodingsGoToTheEngineWithTheirTarget)
{
    temp_folder folder;
    EXPECT_EQ(Help("encodings", "sets.txt"), "");
    std::string listing = read_file(folder.path() + "/sets.txt");
    EXPECT_EQ(listing.rfind("Supported character sets:\n", 0), 0u) << listing;
    EXPECT_NE(listing.find("UTF-8"), std::string::npos);
    // Without a target the engine lists them on the console; nothing is written here.
    EXPECT_EQ(Help("encodings", ""), "");
    EXPECT_EQ(Help("ENCODINGS"), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/console"));
}

TEST_F(HelpTest, HelpBookOpensThroughTheOpenerOrSaysWhyNot)
{
    temp_folder folder;
    std::string stub = write_stub_opener(folder.path());
    std::string book = folder.path() + "/qx.htb";
    qx_test::write_file(book, "book");
    {
        ScopedEnv opener("QX_OPENER", stub);
        message_capture messages;
        open_help_book(book.c_str());
        EXPECT_EQ(messages.text(), "");
        EXPECT_EQ(opened_lines(folder.path(), 1), std::vector<std::string>{"1|" + book});

        open_help_book((folder.path() + "/none.htb").c_str());
        open_help_book("");
        EXPECT_EQ(messages.text(), "Cannot display the help file: " + folder.path() +
                                       "/none.htb\nCannot display the help file: \n");
        EXPECT_EQ(messages.errors(), 0);
    }
    ScopedEnv opener("QX_OPENER", folder.path() + "/no-such-opener");
    message_capture messages;
    open_help_book(book.c_str());
    EXPECT_EQ(messages.text(), "Cannot display the help file: " + book + "\n");
    EXPECT_EQ(messages.errors(), 0);
}

// The real program, run from a copy in a folder whose name holds blanks and the characters a
// shell would act on, with its help book beside it and the stub as its opener.
TEST(HelpProgramTest, HelpStatementsThroughTheProgram)
{
    qx_test::TempDir root;
    ASSERT_FALSE(root.path.empty());
    const std::string bin = root / "my tools; $(touch pwned) `id` 'q' \"d\" & | < > * ?";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string program = bin + "/qx";
    ASSERT_EQ(qx_test::run_program("/bin/cp", {kQx, program}, root.path, {}).status, 0);
    ASSERT_EQ(mkdir((bin + "/help").c_str(), 0700), 0);
    const std::string book = bin + "/help/qx.html";
    qx_test::write_file(book, "book");
    const std::string work = root / "work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    std::string stub = write_stub_opener(root.path);
    std::map<std::string, std::string> env = {{"QX_OPENER", stub},
                                              {"QX_MACHINE_SETTINGS", root / "none.ini"}};

    qx_test::write_file(work + "/run.qxcmd",
                        "help\n? formats\nHELP Formats\nhelp nosuch\n?\n?formats\nh copy\n"
                        "help encodings sets.txt\nquit\n");
    qx_test::RunResult r = qx_test::run_program(program, {"run.qxcmd"}, work, env);
    EXPECT_EQ(r.status, 0) << r.err; // no help message is an error
    EXPECT_EQ(qx_test::count_of(r.err, kFormatsHead), 2) << r.err;
    EXPECT_EQ(qx_test::count_of(r.err, "Sorry, no help for nosuch - type \"help help\"\n"), 1);
    EXPECT_EQ(qx_test::count_of(r.err, kHelpCopy), 1);
    EXPECT_EQ(qx_test::read_file(work + "/sets.txt").rfind("Supported character sets:\n", 0), 0u);
    EXPECT_EQ(r.err.find("Cannot display"), std::string::npos) << r.err;
    // "help", "?" and "?formats" (a '?' word takes the words after it as its topic) open the
    // book; its path arrives as one argument, unchanged.
    std::vector<std::string> lines = opened_lines(root.path, 3);
    EXPECT_EQ(lines, std::vector<std::string>(3, "1|" + book));
    EXPECT_FALSE(qx_test::file_exists(root / "pwned"));
    EXPECT_FALSE(qx_test::file_exists(work + "/pwned"));

    // Without the book, or without an opener that can start, qx says so and goes on.
    unlink(book.c_str());
    qx_test::write_file(work + "/run.qxcmd", "help\nh help\nquit\n");
    r = qx_test::run_program(program, {"run.qxcmd"}, work, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Cannot display the help file: " + book + "\n" + kHelpHelp), std::string::npos)
        << r.err;
    qx_test::write_file(book, "book");
    env["QX_OPENER"] = root / "no-such-opener";
    qx_test::write_file(work + "/run.qxcmd", "help\nquit\n");
    r = qx_test::run_program(program, {"run.qxcmd"}, work, env);
    EXPECT_NE(r.err.find("Cannot display the help file: " + book + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(opened_lines(root.path, 3).size(), 3u);
}

// qx --help, qx -h and qx help [TOPIC] on the command line show the help, whatever the quiet
// level that two or more arguments set, and end with 0.
TEST(HelpProgramTest, HelpFromTheCommandLine)
{
    qx_test::TempDir dir;
    std::map<std::string, std::string> env = {{"QX_MACHINE_SETTINGS", dir / "none.ini"}};
    for (const char *word : {"--help", "-h", "help", "HELP"}) {
        qx_test::RunResult r = qx_test::run_program(kQx, {word}, dir.path, env);
        EXPECT_EQ(r.status, 0) << word << r.err;
        EXPECT_NE(r.err.find("  qx INPUT OUTPUT [SWITCHES]  transfers one data set"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(kHelpHelp), std::string::npos) << word << r.err;
        // The book the build put beside the program.
        EXPECT_NE(r.err.find("The help book: "), std::string::npos) << r.err;
    }
    qx_test::RunResult r = qx_test::run_program(kQx, {"help", "formats"}, dir.path, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(kFormatsHead), std::string::npos) << r.err;
    r = qx_test::run_program(kQx, {"help", "set", "date"}, dir.path, env);
    EXPECT_NE(r.err.find("You can set the following date options:"), std::string::npos) << r.err;
    r = qx_test::run_program(kQx, {"help", "nosuch"}, dir.path, env);
    EXPECT_NE(r.err.find("Sorry, no help for nosuch"), std::string::npos) << r.err;
    EXPECT_FALSE(qx_test::file_exists(dir / "nosuch")) << "no transfer was tried";
}

// The book the build puts beside the program: the written pages and those made from the
// program's tables, which document every command word, every option with the values it takes
// and every format the statements know.
TEST(HelpBook, BesideTheProgramAndComplete)
{
    std::string folder = kQx;
    folder = folder.substr(0, folder.rfind('/')) + "/help/";
    const std::string start = qx_test::read_file(folder + "qx.html");
    for (const char *page : {"qx_commands.html", "qx_copy.html", "qx_formats.html", "qx_format_table.html",
                             "qx_options.html"}) {
        EXPECT_NE(start.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
        EXPECT_TRUE(qx_test::file_exists(folder + page)) << page;
    }
    const std::string commands = qx_test::read_file(folder + "qx_commands.html");
    for (size_t i = 0; i < command_table_size; ++i) {
        const std::string word = command_table[i].word;
        if (word == "q()" || word == "#delimit")
            continue;
        EXPECT_NE(commands.find("<tt>" + word), std::string::npos) << word;
    }
    const std::string options = qx_test::read_file(folder + "qx_options.html");
    EXPECT_NE(options.find("<tt>var-names-rd</tt></td><td><tt>autosense</tt></td><td>autosense, first-row or make-up</td>"),
              std::string::npos);
    for (int i = 0; i < QX_OPTION_COUNT; ++i) {
        const option_record *record = QX_GetOptionDesc(i);
        if ((record->flags & OPT_HIDDEN) == 0) {
            EXPECT_NE(options.find(std::string("<tt>") + record->name + "</tt>"), std::string::npos) << record->name;
        }
    }
    const std::string formats = qx_test::read_file(folder + "qx_format_table.html");
    for (int i = 0; i < FORMAT_TABLE_FORMATS; ++i) {
        if ((format_table[i].flags & FMT_HIDDEN) == 0) {
            EXPECT_NE(formats.find(std::string("<tt>") + format_table[i].tag + "</tt>"), std::string::npos)
                << format_table[i].tag;
        }
    }
    const std::string copy = qx_test::read_file(folder + "qx_copy.html");
    for (const char *sw : {"-y", "-o", "-q", "-Q", "-t", "-r", "-ws", "-w", "-p", "-c", "-x", "-l", "-f", "-a", "-b", "-z",
                           "-m", "-e", "-v", "-s"})
        EXPECT_NE(copy.find(std::string("<tt>") + sw), std::string::npos) << sw;
}

} // namespace
