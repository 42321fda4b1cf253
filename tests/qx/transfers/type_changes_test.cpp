// Tests of the type changes (inline text and types file) against a dictionary the engine has
// read, and of the test-data generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/qx_globals.h"
#include "qx/language/statement_reader.h"
#include "qx/transfers/test_data.h"
#include "qx/transfers/type_changes.h"

namespace {

// Feeds type-change texts and files to the engine through its global environment and checks the
// resulting variable types, return codes, error counts and message texts, then does the same for
// the generator's output. The first fixture gives each test a freshly read five-variable
// dictionary. Its tests apply changes either through the pending inline text or through a file
// written into a temporary folder, and then ask the engine for the types by variable index. The
// second fixture needs only an open environment. `engine_env`, `delimiter_mode` and
// `types_inline_text` are globals, so what one test leaves in them reaches the next.
const char kBefore[] = "Info:\tChanging var. types before the optimization step";
const char kAfter[] = "Info:\tChecking and changing var. types after the optimization step";

// An environment with the program's information callback, and a read dictionary of a small
// delimited file (age, name, "my var", x, y).
class TypeChangesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The environment is shared by both fixtures: whichever suite runs first opens it, and the
        // other finds it already non-negative and keeps it.
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an
        // environment that did not open.
        ASSERT_GE(engine_env, 0);
        program_info_filter.field[QXIF_CLASS_MASK] = 0x0FFFFFFF;
        QX_SetInfoCallback(engine_env, QXN_USER, &program_info_filter, 0, nullptr, on_engine_info);
        // Statements in types files end at the line's end unless a test switches to semicolon
        // mode.
        delimiter_mode = 0;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the engine opens it.
        std::ofstream(folder_.path() + "/in.csv")
            << "age,name,my var,x,y\n41,Ann,1,2.5,3\n7,Bob,2,4.25,5\n";
        ReadDictionary(QXF_DELIMITED, "in.csv");
    }
    // Runs before `folder_` is destroyed, so the engine has let go of its files by the time the
    // folder goes away.
    void TearDown() override
    {
        QX_CloseFiles(engine_env);
        release_pending_text(&types_inline_text);
    }
    // Replaces the current dictionary; variable indexes used after it refer to the new file.
    void ReadDictionary(int code, const char *file)
    {
        ASSERT_EQ(QX_OpenInputFile(engine_env, code, file), 0) << QX_GetErrorMsg(engine_env);
        ASSERT_GT(QX_ReadDict(engine_env), 0) << QX_GetErrorMsg(engine_env);
    }
    // `var` counts from zero in file order: 0 age, 1 name, 2 "my var", 3 x, 4 y.
    int Type(int var) { return QX_GetTType(engine_env, var); }
    // `apply_types_inline` takes no argument, so the text has to be stored in the global first;
    // TearDown releases it.
    int Inline(const char *text)
    {
        store_pending_text(&types_inline_text, text);
        return apply_types_inline();
    }
    // Binary mode keeps the "\n" and "\r\n" of the test texts exactly as given on every platform.
    void Write(const char *name, const std::string &text)
    {
        std::ofstream(folder_.path() + "/" + name, std::ios::binary) << text;
    }
    temp_folder folder_;
};

TEST_F(TypeChangesTest, TypeWordsAndTheirCodes)
{
    // The order matters: a word's code is its position plus one, so "Int" at index 2 must give 3.
    // The mixed case shows that case is ignored.
    const char *words[] = {"string", "BYTE", "Int", "long", "float", "double", "date", "time",
                           "DateTime"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(type_code(words[i]), i + 1) << words[i];
    for (const char *bad : {"", "integer", "str", "date time", "10"}) EXPECT_EQ(type_code(bad), -1);
    EXPECT_EQ(type_code(nullptr), -1);
}

TEST_F(TypeChangesTest, InlineChangesApplyInOrderWithOneInformationLinePerPass)
{
    message_capture messages;
    QX_EngineControl(engine_env, QXC_TYPES_BEFORE_OPTIMIZE, 0, 1);
    // A comma, a blank and a tab all separate words here, and quotes hold together a name with a
    // blank in it.
    EXPECT_EQ(Inline("age int, name string\t\"my var\" long"), 0);
    EXPECT_EQ(Type(0), QXT_INT);
    EXPECT_EQ(Type(1), QXT_STRING);
    EXPECT_EQ(Type(2), QXT_LONG);

    // The earlier control is not switched off first; the next pass must still write just the
    // "after" line.
    QX_EngineControl(engine_env, QXC_TYPES_AFTER_OPTIMIZE, 0, 1);
    EXPECT_EQ(Inline("x double y"), 0) << "a name without a type word ends the text quietly";
    EXPECT_EQ(Type(3), QXT_DOUBLE);
    EXPECT_EQ(messages.errors(), 0);
    // Compared as a whole, so three changes in the first pass must yield one line, not three.
    EXPECT_EQ(messages.text(), std::string(kBefore) + "\n" + kAfter + "\n");
}

TEST_F(TypeChangesTest, InlineFailuresAndWhatTheyStop)
{
    struct Case {
        const char *text;
        int result;
        const char *message;
        int y_type; // the target type of y afterwards
    } cases[] = {
        // A wrong type word is reported and the next pair still applies.
        {"x dbl, y float", 0, "Invalid type code: dbl\n", QXT_FLOAT},
        // An unknown variable ends the changes.
        {"nosuch int, y float", -1, "Invalid variable name: nosuch\n", QXT_DOUBLE},
        // A name the tokenizer cannot read is no silent end either.
        {"gr\xc3\xb6\xc3\x9f" "e int, y float", -1, "Invalid variable name: gr\xc3\xb6\xc3\x9f" "e\n",
         QXT_DOUBLE},
        {"y gro\xc3\x9f, x int", -1, "Invalid type code: gro\xc3\x9f\n", QXT_DOUBLE},
        {"\"\" int", -1, "Invalid variable name: \n", QXT_DOUBLE},
    };
    for (const Case &c : cases) {
        // The return value is the number of variables. Rereading puts y back to double, so float
        // afterwards can come only from this case's own second pair.
        ASSERT_EQ(QX_ReadDict(engine_env), 5); // forgets earlier changes
        QX_EngineControl(engine_env, QXC_TYPES_BEFORE_OPTIMIZE, 0, 1);
        message_capture messages;
        EXPECT_EQ(Inline(c.text), c.result) << c.text;
        EXPECT_EQ(messages.errors(), 1) << c.text;
        std::string text = messages.text();
        // A search rather than an equality, since the text can also hold the information line of
        // the pass.
        EXPECT_NE(text.find(c.message), std::string::npos) << c.text << "\n" << text;
        EXPECT_EQ(Type(4), c.y_type) << c.text;
    }
}

TEST_F(TypeChangesTest, RefusedChangeOfKind)
{
    // A fixed-format schema input keeps the kind of its variables: a string stays a string.
    ASSERT_EQ(capture_stdout([] { generate_test_data(QXF_SCHEMA_FIXED, "g.qxs", 2, 2); }),
              "2 cases and 2 variables to g.qxs\n");
    // From here index 0 is the string `case` and index 1 is `var1`, no longer age and name.
    ReadDictionary(QXF_SCHEMA_FIXED, "g.qxs");
    message_capture messages;
    // A refused change returns -2, distinct from the -1 of an unknown variable.
    EXPECT_EQ(Inline("case int, var1 float"), -2);
    EXPECT_NE(messages.text().find("Invalid type change for variable: case\n"), std::string::npos)
        << messages.text();
    EXPECT_EQ(messages.errors(), 1);
    EXPECT_NE(Type(1), QXT_FLOAT) << "the changes end at the refused one";
}

TEST_F(TypeChangesTest, TypesFileOneChangePerStatement)
{
    // Covers extra words after the pair, an empty line, a comma as separator, a CR LF ending, a
    // comment line and a last line without a line end.
    Write("types.txt", "age int extra words\n\n\"my var\",float\r\n// a comment\nname string");
    message_capture messages;
    QX_EngineControl(engine_env, QXC_TYPES_BEFORE_OPTIMIZE, 0, 1);
    EXPECT_EQ(apply_types_file("types.txt"), 0);
    EXPECT_EQ(Type(0), QXT_INT);
    EXPECT_EQ(Type(2), QXT_FLOAT);
    QX_EngineControl(engine_env, QXC_TYPES_AFTER_OPTIMIZE, 0, 1);
    EXPECT_EQ(apply_types_file("types.txt"), 0);
    EXPECT_EQ(messages.errors(), 0);
    EXPECT_EQ(messages.text(), std::string(kBefore) + "\n" + kAfter + "\n");

    // In semicolon mode a statement runs to the next ';'.
    delimiter_mode = 1;
    // The line end inside the first statement is only white space in this mode: x becomes long,
    // then y becomes int.
    Write("semi.txt", "x\nlong; y int;");
    EXPECT_EQ(apply_types_file("semi.txt"), 0);
    EXPECT_EQ(Type(3), QXT_LONG);
    EXPECT_EQ(Type(4), QXT_INT);
    // The second fixture does not reset this global, so it is put back here.
    delimiter_mode = 0;
}

TEST_F(TypeChangesTest, TypesFileFailuresEndTheTransferWithAReport)
{
    Write("empty.txt", "");
    Write("bad.txt", "age int\nnosuch float\ny float\n");
    // As in bad.txt, a good change comes first and `y float` last, so y shows whether reading went
    // on past the failure.
    Write("long.txt", "age int\n" + std::string(300, 'v') + " int\ny float\n");
    // A folder under the file's name must be reported as a read failure, not as one that cannot be
    // opened.
    std::filesystem::create_directory(folder_.path() + "/folder.txt");
    struct Case {
        const char *file;
        const char *message;
        bool fails;
    } cases[] = {
        {"missing.txt", "Cannot open type file missing.txt\n", true},
        {"empty.txt", "Type file empty.txt holds no type changes\n", true},
        {"bad.txt", "Invalid variable name: nosuch\n", true},
        {"long.txt", "Maximum line length exceeded in ASCII file\n", true},
        {"folder.txt", "Cannot read type file folder.txt\n", true},
    };
    for (const Case &c : cases) {
        message_capture messages;
        ASSERT_EQ(QX_ReadDict(engine_env), 5);
        int r = apply_types_file(c.file);
        EXPECT_LT(r, 0) << c.file;
        EXPECT_EQ(messages.errors(), 1) << c.file << "\n" << messages.text();
        EXPECT_NE(messages.text().find(c.message), std::string::npos) << messages.text();
        EXPECT_EQ(Type(4), QXT_DOUBLE) << c.file << ": nothing after the failure is applied";
    }
}

// The generator's texts go to standard output and are neither logged nor shown as messages.
class TestDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    temp_folder folder_;
};

TEST_F(TestDataTest, WritesCaseAndNumberedVariables)
{
    message_capture messages;
    // The third argument counts variables, CASE included, and the fourth counts cases: 3 and 2
    // give CASE, VAR1, VAR2 and two records.
    std::string out = capture_stdout([] { EXPECT_EQ(generate_test_data(QXF_DELIMITED, "g.csv", 3, 2), 0); });
    EXPECT_EQ(out, "2 cases and 3 variables to g.csv\n");
    // In record c, VARk holds c + k - 1, so VAR2 of the second record is 3.
    EXPECT_EQ(read_file("g.csv"), "\"CASE\",\"VAR1\",\"VAR2\"\n\"C1\",1,2\n\"C2\",2,3\n");
    EXPECT_EQ(messages.text(), "");
    EXPECT_EQ(messages.errors(), 0);

    out = capture_stdout([] { EXPECT_EQ(generate_test_data(QXF_DELIMITED, "one.csv", 1, 3), 0); });
    EXPECT_EQ(out, "3 cases and 1 variables to one.csv\n");
    EXPECT_EQ(read_file("one.csv"), "\"CASE\"\n\"C1\"\n\"C2\"\n\"C3\"\n");
}

TEST_F(TestDataTest, FailuresAreShownAndCountedAndLeaveNoFile)
{
    // One capture spans all three failures, so the count at the end is their sum.
    message_capture messages;
    // No variables at all: the dictionary cannot start.
    std::string out = capture_stdout([] { EXPECT_NE(generate_test_data(QXF_DELIMITED, "z.csv", 0, 10), 0); });
    // `rfind` with position 0 tests for a prefix. The spelling has to match the program's text
    // letter for letter.
    EXPECT_EQ(out.rfind("User Dictionary was not initilized. ", 0), 0u) << out;
    EXPECT_FALSE(std::filesystem::exists("z.csv"));
    // An output folder that does not exist: the open fails, and no count of cases is claimed.
    out = capture_stdout([] { EXPECT_NE(generate_test_data(QXF_DELIMITED, "no/such/g.csv", 2, 10), 0); });
    EXPECT_EQ(out.rfind("Error ", 0), 0u) << out;
    EXPECT_EQ(out.find("cases and"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    // A format the engine does not have.
    out = capture_stdout([] { EXPECT_NE(generate_test_data(QXF_SIGMAPLOT, "g.jnb", 2, 10), 0); });
    EXPECT_NE(out.find("is not supported"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists("g.jnb"));

    EXPECT_EQ(messages.errors(), 3);
    EXPECT_EQ(messages.text(), "") << "not logged";
}

} // namespace
