/* Tests of the let statement and the expansion of macro references. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/qx/language/command_language_support.h"

namespace {

using qx_test::write_file;

// Checks how let_command stores macros and how expand_macros replaces %name% references in place
// in a statement buffer. A reference can be answered by the arguments of the command file on top
// of the stack, by built-in names beginning with '_', by macros set with let, or by the
// environment while no macro is defined. The tests share the global macro list, the command file
// stack and one environment variable, so the fixture sets that variable after the base class is
// set up and removes it before the base class is torn down. A reference without an answer stays in
// the text as written.
class MacroTest : public qx_test::CommandLanguageTest {
protected:
    void SetUp() override
    {
        CommandLanguageTest::SetUp();
        setenv("QX_TEST_MACRO_VAR", "envvalue", 1);
    }
    void TearDown() override
    {
        unsetenv("QX_TEST_MACRO_VAR");
        CommandLanguageTest::TearDown();
    }

    static std::string expand(const std::string &text)
    {
        // Expansion happens in place, so the buffer has the full statement size rather than the
        // size of the text; a short reference may grow by thousands of characters.
        std::vector<char> buffer(STATEMENT_BUFFER_SIZE);
        // The extra byte copies the terminator. The text with its terminator must fit in
        // STATEMENT_BUFFER_SIZE, as nothing here checks that.
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        EXPECT_EQ(expand_macros(buffer.data(), buffer.size()), 0) << text;
        return buffer.data();
    }

    /* Puts a command file with these arguments (after its name) on the stack. */
    void push_with_arguments(const std::string &name, std::vector<std::string> arguments)
    {
        write_file(path(name), "");
        // The file name takes slot 0 as in a C argv, so the first element the caller passed
        // becomes %1%. This has to come before the pointers are collected, because inserting moves
        // the strings.
        arguments.insert(arguments.begin(), name);
        std::vector<char *> argv;
        for (std::string &a : arguments)
            argv.push_back(a.data());
        // A failed ASSERT leaves just this helper; the calling test goes on. The argv pointers
        // refer to the local strings and end with this call.
        ASSERT_NE(push_command_file(path(name).c_str(), (int)argv.size(), argv.data(), 1), nullptr);
    }
};

struct ExpandCase {
    const char *text;
    const char *expected;
};

void expect_expansions(const std::vector<ExpandCase> &cases,
                       std::string (*expand)(const std::string &))
{
    // A failing case does not stop the loop, and its input text is printed so that it can be found
    // in the table.
    for (const ExpandCase &c : cases)
        EXPECT_EQ(expand(c.text), c.expected) << c.text;
}

// With no macro defined, names are looked up in the environment with exact case. A closing '%' is
// consumed, while white space or a double quote that ends a name stays in the text. In
// "%%QX_TEST_MACRO_VAR%" the first '%' has no name and stays, and the second one opens the
// reference, which gives "%envvalue".
TEST_F(MacroTest, EnvironmentBeforeAnyLet)
{
    expect_expansions(
        {
            {"%QX_TEST_MACRO_VAR%/x.dta", "envvalue/x.dta"},
            {"a%QX_TEST_MACRO_VAR%b", "aenvvalueb"},
            {"%QX_TEST_MACRO_VAR", "envvalue"},               /* ends at the end */
            {"%QX_TEST_MACRO_VAR x", "envvalue x"},           /* ends at white space */
            {"\"%QX_TEST_MACRO_VAR\"", "\"envvalue\""},       /* ends at a double quote */
            {"%qx_test_macro_var%", "%qx_test_macro_var%"},   /* exact name */
            {"50% of", "50% of"},
            {"%x", "%x"},
            {"%", "%"},
            {"%%", "%%"},
            {"%%QX_TEST_MACRO_VAR%", "%envvalue"},
            {"%nosuch%QX_TEST_MACRO_VAR%", "%nosuchenvvalue"}, /* scanning goes on after the '%' */
            {"%1%", "%1%"},                                    /* no argument table yet */
            {"\xff%\xfe%\xc3(", "\xff%\xfe%\xc3("},
        },
        expand);
}

TEST_F(MacroTest, UserMacrosReplaceTheEnvironment)
{
    // From the first macro on, the environment is no longer asked, so the variable set by the
    // fixture now stays as written. Macro names, unlike environment names, match in either case.
    let_command("let Out = /data");
    expect_expansions(
        {
            {"%OUT%/x.dta", "/data/x.dta"},
            {"%out%%out%", "/data/data"},
            {"%QX_TEST_MACRO_VAR%", "%QX_TEST_MACRO_VAR%"},
            {"%out%%nosuch%", "/data%nosuch%"},
        },
        expand);
    // The name differs from "Out" in case alone, so this hits the existing entry; the entry takes
    // over the new spelling as well as the new value.
    let_command("let out d:");
    EXPECT_EQ(expand("%Out%"), "d:");
    EXPECT_EQ(macro_list->next, nullptr) << "the value was replaced, not added";
    EXPECT_STREQ(macro_list->name, "out");
}

TEST_F(MacroTest, LetForms)
{
    const char *forms[] = {"let a=b", "let a = b", "let a =b", "let a= b", "let a b", "LET %a b",
                           "let a\t=\tb"};
    for (const char *form : forms) {
        // Without clearing, the "b" left by the previous form would satisfy the check even if this
        // form set nothing.
        clear_macros();
        let_command(form);
        EXPECT_EQ(macro("a"), "b") << form;
    }
    let_command("let q = \"x y\"");
    EXPECT_EQ(macro("q"), "x y");
    let_command("let q ''"); /* an empty value does nothing */
    EXPECT_EQ(macro("q"), "x y");
    // A name without a value is no error, and it neither changes nor removes the macro.
    let_command("let q=");
    let_command("let q");
    let_command("let q =");
    EXPECT_EQ(macro("q"), "x y");
    EXPECT_EQ(new_errors(), 0);

    // A missing name is an error, whether nothing follows let or the text begins with '='.
    let_command("let");
    let_command("let =b");
    EXPECT_EQ(new_errors(), 2);
    EXPECT_NE(log_text().find("no arguments to  'let' command\n"), std::string::npos);
}

TEST_F(MacroTest, LetValueBeginningWithPercentIsExpandedAgain)
{
    let_command("let base /data");
    // let_command is called directly here, not through the statement loop, so the expansion of
    // %base% must come from let itself.
    let_command("let full %base%/x");
    EXPECT_EQ(macro("full"), "/data/x");
    let_command("let raw %nosuch%");
    EXPECT_EQ(macro("raw"), "%nosuch%");
}

TEST_F(MacroTest, LetBounds)
{
    std::string name127(MACRO_NAME_MAX, 'n');
    // A name of exactly MACRO_NAME_MAX characters can be both set and referenced.
    let_command(("let " + name127 + " v").c_str());
    EXPECT_EQ(macro(name127.c_str()), "v");
    EXPECT_EQ(expand("%" + name127 + "%"), "v");
    EXPECT_EQ(new_errors(), 0);

    // One character more is refused, and the message quotes the first 127 characters followed by
    // "...".
    let_command(("let " + name127 + "n v").c_str());
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Macro name longer than 127 characters: " + name127 + "..."),
              std::string::npos);

    std::string value(MACRO_VALUE_MAX, 'v');
    let_command(("let big " + value).c_str());
    EXPECT_EQ(macro("big"), value);
    let_command(("let big " + value + "w").c_str());
    // new_errors() counts from the start of the test: one for the name, one for the value.
    EXPECT_EQ(new_errors(), 2);
    EXPECT_EQ(macro("big"), value) << "a refused value leaves the old one";

    /* A reference name longer than any macro's stays as written, without a message. */
    std::string long_reference = "%" + std::string(200, 'r') + "%";
    EXPECT_EQ(expand(long_reference), long_reference);
    EXPECT_EQ(new_errors(), 2);
}

TEST_F(MacroTest, PositionalArguments)
{
    // Slots 1 to 16 can also be reached as 17 to 32: %17% is slot 1 and %18% is slot 2. With two
    // arguments, %3% and its counterpart %19% find an empty slot and stay as written, as do
    // numbers outside 1 to 32.
    push_with_arguments("job.qxc", {"a", "b"});
    expect_expansions(
        {
            {"copy %1%.sav %2%.dta", "copy a.sav b.dta"},
            {"%3%", "%3%"},
            {"%1%%3%%2%", "a%3%b"},
            {"%2x%", "b"}, /* the leading digits count */
            {"%17%-%18%-%19%", "a-b-%19%"},
            {"%0%", "%0%"},
            {"%-1%", "%-1%"},
            {"%33%", "%33%"},
            {"%99999999999999999999%", "%99999999999999999999%"},
        },
        expand);
    pop_command_file();
    EXPECT_EQ(expand("%1%"), "%1%") << "the console has no arguments";
}

TEST_F(MacroTest, NoArgumentVanishesInTheUpperRange)
{
    // The word _NO stands for an argument left out. %1% shows it literally, but %17%, the same
    // slot in the upper range, becomes nothing, so "x%17%y" gives "xy". Other values read the same
    // in both ranges: %2% and %18% would both give "v2".
    std::vector<std::string> arguments = {"_NO"};
    for (int i = 2; i <= 16; i++)
        arguments.push_back("v" + std::to_string(i));
    push_with_arguments("job.qxc", arguments);
    expect_expansions(
        {
            {"x%17%y", "xy"},
            {"%1%", "_NO"},
            {"%16%", "v16"},
            {"%32%", "v16"},
            {"%18%", "v2"},
        },
        expand);
}

TEST_F(MacroTest, PositionalArgumentsGoBeforeMacros)
{
    let_command("let 1 macro");
    // At the console there are no arguments, so a numeric name can still be answered by a macro.
    EXPECT_EQ(expand("%1%"), "macro");
    push_with_arguments("job.qxc", {});
    EXPECT_EQ(expand("%1%"), "%1%") << "an empty slot is not found, the macro is not asked";
}

TEST_F(MacroTest, BuiltInNames)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string folder = std::string(cwd) + "/";
    // The strings built inside the table live until the call returns, which is long enough for the
    // pointers kept in the cases. Four of the known names expand to nothing, whereas an unknown
    // name with '_' stays as written.
    expect_expansions(
        {
            {"%_cur_path%x", (folder + "x").c_str()},
            {"%_CUR_DIR%", folder.c_str()},
            {"[%_cur_drive%][%_cmd_drive%][%_date%][%_time%]", "[][][][]"},
            {"[%_cmd_dir%]", "[]"}, /* at the console */
            {"%_nosuch%", "%_nosuch%"},
        },
        expand);
    let_command("let _mine x"); /* names with '_' are built-ins only */
    EXPECT_EQ(expand("%_mine%"), "%_mine%");

    push_with_arguments("job.qxc", {});
    // The folder comes with its trailing slash, so a file name can follow the reference directly.
    EXPECT_EQ(expand("%_cmd_dir%job2.qxc"), dir_ + "/job2.qxc");
    write_file(path("rel.qxc"), "");
    // This file is pushed by its bare name, so there is no folder part and the reference becomes
    // empty.
    ASSERT_NE(push_command_file("rel.qxc", 1, nullptr, 1), nullptr);
    EXPECT_EQ(expand("[%_cmd_dir%]"), "[]");
}

TEST_F(MacroTest, ExpansionMayGrowToTheStatementLimitAndNoFurther)
{
    std::string value(4000, 'v');
    let_command(("let v " + value).c_str());

    // The filler leaves room for exactly 16 values of 4000 characters, so 64,000 characters of
    // values plus the filler reach STATEMENT_LIMIT to the character.
    std::string fits = std::string(STATEMENT_LIMIT - 16 * 4000, 'f');
    for (int i = 0; i < 16; i++)
        fits += "%v%";
    EXPECT_EQ(expand(fits).size(), (size_t)STATEMENT_LIMIT);
    EXPECT_EQ(new_errors(), 0);

    // One more character would give STATEMENT_LIMIT + 1. The buffer is filled by hand because
    // expand() expects success.
    std::string too_long = "x" + fits;
    std::vector<char> buffer(STATEMENT_BUFFER_SIZE);
    memcpy(buffer.data(), too_long.c_str(), too_long.size() + 1);
    EXPECT_EQ(expand_macros(buffer.data(), buffer.size()), -1);
    EXPECT_EQ(std::string(buffer.data()), too_long) << "a refused statement stays unchanged";
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Statement too long after macro expansion\n"), std::string::npos);

    // The reference fits into 8 bytes, but its value of 4000 characters does not.
    char small[8] = "%v%";
    EXPECT_EQ(expand_macros(small, sizeof small), -1) << "the buffer's size bounds it too";
    EXPECT_STREQ(small, "%v%");
}

TEST_F(MacroTest, EightBitValuesPassThrough)
{
    // The bytes of the accented letter are the same in both spellings and the ASCII letters differ
    // in case, so the name is found. The value is not valid UTF-8 and still comes back byte for
    // byte.
    let_command("let caf\xc3\xa9 \xff\xfe\x80");
    EXPECT_EQ(expand("<%CAF\xc3\xa9%>"), "<\xff\xfe\x80>");
}

} // namespace
