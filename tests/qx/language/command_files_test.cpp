/* Tests of the command-file stack, the ex statement and the options file. */
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/qx/language/command_language_support.h"

namespace {

using qx_test::CommandLanguageTest;
using qx_test::write_file;

// Tests how command files are named, stacked, given arguments and left again, and how an options
// file runs on top of that stack. Some tests call the stack functions directly; others run a
// script through the statement loop with run_as_profile and judge it by the macros it set, the log
// text and the number of new errors. The stack, the current input and the macros are global state
// that the fixture resets around each test. Two helpers make the open descriptors and the argument
// slots comparable.
int open_descriptors()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    // The count includes the "." and ".." entries and the descriptor of this listing itself. They
    // are the same in every call, so only the difference between two counts means anything.
    while (readdir(dir))
        count++;
    closedir(dir);
    return count;
}

// An empty vector means that there is no table at all, while a table without arguments gives
// sixteen "<empty>" entries; the tests tell the two apart.
std::vector<std::string> slots_in_effect()
{
    std::vector<std::string> slots;
    char *const *table = current_arguments();
    for (int i = 0; table && i < COMMAND_FILE_ARGUMENTS; i++)
        slots.push_back(table[i] ? table[i] : "<empty>");
    return slots;
}

TEST_F(CommandLanguageTest, ExFileNaming)
{
    // Only the existence of these files matters for the naming, so they stay empty.
    write_file(path("both.qxc"), "");
    write_file(path("both.qxcmd"), "");
    write_file(path("long.qxcmd"), "");
    struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"both", "both.qxc"},         /* .qxc is tried first */
        {"long", "long.qxcmd"},       /* no .qxc: .qxcmd */
        {"missing", "missing.qxcmd"}, /* neither: the open reports the .qxcmd name */
        {"../setup", "../setup"},     /* a '.' anywhere keeps the name as it is */
        {"sub.d/run", "sub.d/run"},
        {"job.QXC", "job.QXC"},
    };
    for (const auto &c : cases) {
        char result[COMMAND_FILE_NAME_SIZE];
        ASSERT_EQ(command_file_name(c.name, result, sizeof result), 0) << c.name;
        EXPECT_STREQ(result, c.expected) << c.name;
    }
    char small[10]; /* "abc.qxcmd" and its terminator */
    EXPECT_EQ(command_file_name("abc", small, sizeof small), 0);
    // "abcd", ".qxcmd" and the terminator need 11 bytes. The shorter .qxc name would fit, but no
    // such file exists, so the .qxcmd name is the one to build.
    EXPECT_EQ(command_file_name("abcd", small, sizeof small), -1) << "no room for .qxcmd";
    // A name that is kept as it is must fit too: ten characters leave no room for the terminator.
    EXPECT_EQ(command_file_name("abcdefgh.x", small, sizeof small), -1);
}

TEST_F(CommandLanguageTest, ExArgumentsFollowTheStack)
{
    write_file(path("run.qxc"), "");
    write_file(path("inner.qxcmd"), "");
    EXPECT_EQ(current_arguments(), nullptr) << "no table before the first command file";

    std::string words[] = {"run", "x", "-f", "y", "quoted word"};
    char *argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                    words[4].data()};
    // The count includes the file name. "-f" starts with a dash and takes no slot, so "y" moves up
    // to the second one.
    ex_command(argv, 5);
    ASSERT_EQ(command_file_depth(), 1);
    EXPECT_FALSE(input_is_console());
    EXPECT_STREQ(current_command_file_name(), "run.qxc");
    std::vector<std::string> slots = slots_in_effect();
    ASSERT_EQ(slots.size(), 16u);
    EXPECT_EQ(slots[0], "x");
    EXPECT_EQ(slots[1], "y");
    EXPECT_EQ(slots[2], "quoted word");
    EXPECT_EQ(slots[3], "<empty>");

    std::string inner = "inner";
    char *inner_argv[] = {inner.data()};
    // Started without arguments, the inner file gets empty slots of its own and does not see those
    // of the outer file.
    ex_command(inner_argv, 1);
    EXPECT_EQ(command_file_depth(), 2);
    EXPECT_STREQ(current_command_file_name(), "inner.qxcmd");
    EXPECT_EQ(slots_in_effect()[0], "<empty>");

    pop_command_file();
    EXPECT_EQ(slots_in_effect()[0], "x") << "the outer file's arguments are back";
    pop_command_file();
    EXPECT_TRUE(input_is_console());
    EXPECT_EQ(current_input, stdin);
    // Unlike at the start, when there was no table, the console now has one whose slots are all
    // empty.
    EXPECT_EQ(slots_in_effect(), std::vector<std::string>(16, "<empty>"))
        << "the console's empty slots after the first file left";
    EXPECT_EQ(pop_command_file(), stdin) << "popping the console does nothing";
    EXPECT_EQ(new_errors(), 0);
}

TEST_F(CommandLanguageTest, StoreArgumentsKeepsSixteen)
{
    std::vector<std::string> words = {"file"};
    // Twenty words follow the file name, the third of them an option. The option takes no slot, so
    // slot 2 holds a4, and the sixteenth and last slot holds a17; a18 to a20 are dropped.
    for (int i = 1; i <= 20; i++)
        words.push_back(i == 3 ? "-skip" : "a" + std::to_string(i));
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    // The slots must start as null, because storing releases whatever they held before.
    char *slots[COMMAND_FILE_ARGUMENTS] = {};
    store_arguments((int)argv.size(), argv.data(), slots);
    EXPECT_STREQ(slots[0], "a1");
    EXPECT_STREQ(slots[2], "a4");
    EXPECT_STREQ(slots[15], "a17");
    // A count of 1 means the file name alone, so every slot ends up null and no copy is left for
    // the test to free.
    store_arguments(1, argv.data(), slots); /* replaces and releases the earlier copies */
    for (char *slot : slots)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(CommandLanguageTest, MissingAndUnreadableFilesAreReported)
{
    // On Linux a folder can be opened for reading and fails only when it is read, yet it must be
    // reported like a missing file.
    std::filesystem::create_directory(path("folder.qxc"));
    run_as_profile("ex nosuch a b\nex folder.qxc\nlet after = yes\n");
    EXPECT_EQ(new_errors(), 2);
    std::string log = log_text();
    EXPECT_NE(log.find("Cannot open command file: nosuch.qxcmd"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot open command file: folder.qxc"), std::string::npos) << log;
    EXPECT_EQ(macro("after"), "yes") << "the file goes on after a failed ex";
    EXPECT_EQ(command_file_depth(), 0);
}

TEST_F(CommandLanguageTest, ExRunsTheFileThenResumes)
{
    write_file(path("job.qxc"), "let first = %1%\nlet second = %2%\nlet third = %3%\n");
    run_as_profile("ex job a b\nlet back = %first%\n");
    EXPECT_EQ(macro("first"), "a");
    EXPECT_EQ(macro("second"), "b");
    // A reference without a matching argument stays in the text unchanged.
    EXPECT_EQ(macro("third"), "%3%");
    EXPECT_EQ(macro("back"), "a");
    EXPECT_EQ(command_file_depth(), 0);
    EXPECT_EQ(new_errors(), 0);
}

TEST_F(CommandLanguageTest, RecursiveExStopsAtTheDepthLimit)
{
    // Each level adds one x before it starts the next, so the macro's length shows how many levels
    // ran.
    write_file(path("self.qxc"), "let depth = %depth%x\nex self\n");
    int descriptors = open_descriptors();
    run_as_profile("let depth = s\nex self\nlet done = yes\n");
    // Only the deepest level is refused. Its file then ends, and so does each file above it,
    // without another ex.
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Command files nested too deeply: self.qxc\n"), std::string::npos);
    // The profile runs outside the stack and uses up no level, so exactly COMMAND_FILE_MAX_DEPTH
    // files add their x.
    EXPECT_EQ(macro("depth"), "s" + std::string(COMMAND_FILE_MAX_DEPTH, 'x'));
    EXPECT_EQ(macro("done"), "yes") << "every level ran to its end and the outer input went on";
    EXPECT_EQ(command_file_depth(), 0);
    EXPECT_EQ(open_descriptors(), descriptors) << "every nested file was closed";
}

TEST_F(CommandLanguageTest, OverlongStatementAbandonsTheFile)
{
    // The long line stands between two good statements, to show that the first still counts and
    // the last is never reached.
    write_file(path("long.qxc"), "let a = 1\n" + std::string(70000, 'x') + "\nlet b = 2\n");
    run_as_profile("ex long\nlet c = 3\n");
    EXPECT_EQ(macro("a"), "1");
    EXPECT_EQ(macro("b"), "<none>") << "the rest of the file is not read";
    EXPECT_EQ(macro("c"), "3");
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Maximum line length exceeded in ASCII file"), std::string::npos);
}

TEST_F(CommandLanguageTest, CommandFileFallsBackToTheConsoleAndItsEndQuits)
{
    write_file(path("console.txt"), "let console = yes\n");
    write_file(path("main.qxcmd"), "let file = yes\n");
    // Standard input now reads a file, so the console has one statement and then an end. The loop
    // reads main.qxcmd first, drops back to the console and returns 0 when that ends too.
    ASSERT_NE(freopen(path("console.txt").c_str(), "r", stdin), nullptr);
    ASSERT_NE(push_command_file("main.qxcmd", 1, nullptr, 1), nullptr);
    EXPECT_EQ(command_loop(1), 0);
    EXPECT_EQ(macro("file"), "yes");
    EXPECT_EQ(macro("console"), "yes");
    EXPECT_TRUE(input_is_console());
    // Takes standard input off the scratch file, which is deleted after the test, so that later
    // tests in this process do not read from it.
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
}

TEST_F(CommandLanguageTest, OptionsFileRunsAndRestoresTheInput)
{
    write_file(path("opts.qxc"), "let o1 = 1\nex inner\nlet o2 = 2\nquit\nlet o3 = 3\n");
    write_file(path("inner.qxc"), "let i1 = 1\n");
    write_file(path("outer.qxc"), "");
    // With a file already on the stack, the test can see that the options file returns to exactly
    // this input and depth, not to the console.
    ASSERT_NE(push_command_file("outer.qxc", 1, nullptr, 1), nullptr);
    FILE *outer = current_input;

    EXPECT_EQ(run_options_file("opts"), 0);
    EXPECT_EQ(macro("o1"), "1");
    EXPECT_EQ(macro("i1"), "1");
    EXPECT_EQ(macro("o2"), "2");
    EXPECT_EQ(macro("o3"), "<none>") << "quit ends the options file";
    EXPECT_EQ(options_file_active, 0);
    EXPECT_EQ(command_file_depth(), 1);
    EXPECT_EQ(current_input, outer);
}

TEST_F(CommandLanguageTest, QuitInAFileStartedFromTheOptionsFileEndsOnlyThatRun)
{
    write_file(path("opts.qxc"), "ex inner\nlet o2 = 2\n");
    write_file(path("inner.qxc"), "quit\n");
    // The quit is read one level below the options file but ends the whole run, so the statement
    // after "ex inner" is not executed and both files leave the stack.
    EXPECT_EQ(run_options_file("opts"), 0);
    EXPECT_EQ(macro("o2"), "<none>");
    EXPECT_EQ(command_file_depth(), 0) << "the inner file left with the options file";
    EXPECT_EQ(current_input, stdin);
}

TEST_F(CommandLanguageTest, MissingOptionsFileIsAnErrorNotTheEnd)
{
    // The failed open returns -1 and leaves the active flag and the stack as they were before the
    // call.
    EXPECT_EQ(run_options_file("none"), -1);
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Cannot open command file: none.qxcmd"), std::string::npos);
    EXPECT_EQ(options_file_active, 0);
    EXPECT_EQ(command_file_depth(), 0);
}

} // namespace
