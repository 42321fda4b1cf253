// The data-file compare (comp): the pieces of one comparison in-process, and whole compares
// through the real qx program on delimited files, each run in a folder of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include <map>
#include <string>
#include <vector>

#include "qx/commands/data_compare.h"
#include "tests/qx/qx_process_support.h"
#include "engine/qxcodes.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const char kOk[] = "Files compare (QX Compare) ok\n";

// ---- the pieces of one comparison ----

TEST(CompareValues, ByteIntAndLongValuesAreTruncatedNeverWrapped)
{
    const int byte = QXT_BYTE + 1, int_ = QXT_INT + 1, long_ = QXT_LONG + 1, dbl = QXT_DOUBLE + 1;
    // 256.7 and 0.2 as bytes are 256 and 0: they differ (a wrap to the low 8 bits made them equal).
    EXPECT_EQ(compare_number_value(256.7, byte), 256.0);
    EXPECT_EQ(numbers_differ(compare_number_value(256.7, byte), compare_number_value(0.2, byte), 0), 1);
    EXPECT_EQ(compare_number_value(-3.9, int_), -3.0);
    // Beyond the 32-bit range nothing wraps or overflows either.
    EXPECT_EQ(compare_number_value(1e12 + 0.5, long_), 1e12);
    EXPECT_EQ(numbers_differ(compare_number_value(4294967296.0, long_), compare_number_value(0.0, long_), 0), 1);
    EXPECT_EQ(compare_number_value(2.75, dbl), 2.75);
    EXPECT_EQ(numbers_differ(compare_number_value(1.2, int_), compare_number_value(1.9, int_), 0), 0);
}

TEST(CompareValues, Tolerance)
{
    struct Case {
        double a, b, tolerance;
        int differ;
    } cases[] = {
        {1.0, 1.5, 0, 1},  {1.0, 1.5, 1, 0},   {1.0, 1.5, 0.5, 0}, {1.0, 1.0, 0, 0},
        {1.0, 1.0, -1, 0}, // a negative tolerance does not make equal numbers differ
        {1.0, 2.0, -1, 1}, {1.0, NAN, 100, 1}, {NAN, NAN, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbers_differ(c.a, c.b, c.tolerance), c.differ) << c.a << " " << c.b << " " << c.tolerance;
}

TEST(CompareValues, DayValues)
{
    struct Case {
        double a, b;
        int differ;
        double shown_a, shown_b;
    } cases[] = {
        {18000.5, 18001.5, 1, 18000.5, 18001.5}, // two dates a day apart differ
        {18000.0, 18000.00001, 0, 18000.0, 18000.00001},
        {0.25, 18000.75, 1, 0.25, 0.75},  // a time of day against a datetime: the times differ
        {0.25, 18000.25, 0, 0.25, 18000.25}, // the same time of day
        {0.5, 0.5, 0, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        double a = -1, b = -1;
        EXPECT_EQ(day_values_differ(c.a, c.b, &a, &b), c.differ) << c.a << " " << c.b;
        if (c.differ) {
            EXPECT_DOUBLE_EQ(a, c.shown_a);
            EXPECT_DOUBLE_EQ(b, c.shown_b);
        }
    }
}

TEST(CompareValues, StringsAndMissingCodes)
{
    EXPECT_EQ(strings_differ("abc", "abcd"), 1); // a prefix is a different string
    EXPECT_EQ(strings_differ("abcd", "abc"), 1);
    EXPECT_EQ(strings_differ("", "a"), 1);
    EXPECT_EQ(strings_differ("abc", "abc"), 0);
    EXPECT_EQ(strings_differ(std::string(300, 'x'), std::string(300, 'x') + "y"), 1);
    EXPECT_STREQ(missing_code_text(QXM_SYSTEM), ".");
    EXPECT_STREQ(missing_code_text(QXM_EXT_A), ".A");
    EXPECT_STREQ(missing_code_text(QXM_EXT_Z), ".Z");
    EXPECT_STREQ(missing_code_text(QXM_EXT_UNDERSCORE), "._");
    EXPECT_STREQ(missing_code_text(28), ".?");
}

// ---- whole compares through qx ----

class CompareE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
    }
    RunResult Script(const std::string &statements)
    {
        Put("job.qxcmd", statements + "quit\n");
        return qx_test::run_program(kQx, {"job.qxcmd"}, dir_.path, env_, "");
    }
    void Put(const std::string &name, const std::string &text) { qx_test::write_file(dir_ / name, text); }
    void Folder(const std::string &name) { ASSERT_EQ(mkdir((dir_ / name).c_str(), 0755), 0); }
    static bool Has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

    TempDir dir_;
    std::map<std::string, std::string> env_;
};

const char kScores[] = "id,name,score\n1,Ann,1.5\n2,Bob,2\n3,Cy,7\n";

TEST_F(CompareE2ETest, IdenticalFiles)
{
    Put("a.csv", kScores);
    Put("b.csv", kScores);
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Comparing ")) << r.err;
    EXPECT_TRUE(Has(r.err, ": a.csv\nto\n")) << r.err;
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    EXPECT_FALSE(Has(r.err, "Case ")) << r.err;
}

TEST_F(CompareE2ETest, NumberDifferenceWithAndWithoutTolerance)
{
    Put("a.csv", kScores);
    Put("b.csv", "id,name,score\n1,Ann,2\n2,Bob,2\n3,Cy,7\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Number not equal var[3:score]  left: 1.5 right: 2 diff: 0.5\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;
    EXPECT_NE(r.status, 0) << "files that differ end a command file with an error";

    r = Script("comp a.csv b.csv -b1\n");
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    EXPECT_FALSE(Has(r.err, "Number not equal")) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CompareE2ETest, DifferentlySizedFiles)
{
    Put("a.csv", kScores);
    Put("more_rows.csv", std::string(kScores) + "4,Di,9\n");
    Put("more_vars.csv", "key,id,name,score\n9,1,Ann,1.5\n9,2,Bob,2\n9,3,Cy,7\n");
    Put("shifted_differs.csv", "key,id,name,score\n9,1,Ann,1.5\n9,2,Bob,3\n9,3,Cy,7\n");

    RunResult r = Script("comp a.csv more_rows.csv\n");
    // The file that ended first is named.
    EXPECT_TRUE(Has(r.err, "************ Premature End of file on a.csv\n")) << r.err;
    EXPECT_FALSE(Has(r.err, kOk)) << r.err;

    r = Script("comp a.csv more_vars.csv\n");
    EXPECT_TRUE(Has(r.err, "************ Difference in number of variables 3 vs. 4\n")) << r.err;

    // -a alone: variable i of the first file against variable i + 1 of the second.
    r = Script("comp a.csv more_vars.csv -a\n");
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    r = Script("comp a.csv shifted_differs.csv -a\n");
    EXPECT_TRUE(Has(r.err, "Case 2: Number not equal var[3:score]  left: 2 right: 3 diff: 1\n")) << r.err;
}

TEST_F(CompareE2ETest, DifferentlyTypedFilesReportTheFirstMismatchOnly)
{
    Put("a.csv", "id,code\n1,x\n2,y\n");
    Put("b.csv", "id,code\n1,5\n2,6\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Type mismatch variable[1][0x2][a.csv]: code\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Type mismatch variable[1][0x1][b.csv]: code\n")) << r.err;
    EXPECT_EQ(qx_test::count_of(r.err, "Type mismatch"), 2) << r.err;
    // The files differ: one error, not a verdict of equal files.
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;
    EXPECT_NE(r.status, 0);
}

// A labelled string (an SPSS file's, written by PSPP) against the same plain string of a text
// file: both are strings, whatever other flags the engine gives them.
TEST_F(CompareE2ETest, StringsAreStringsWithOrWithoutLabels)
{
    if (std::system("pspp --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pspp is not installed";
    Put("lab.sps", "DATA LIST LIST /id (F2.0) region (A4) score (F4.1).\nBEGIN DATA\n1 Nord 2.5\n2 Sued 1\nEND DATA.\n"
                   "VALUE LABELS region 'Nord' 'North' 'Sued' 'South' /score 2.5 'half'.\n"
                   "SAVE OUTFILE='lab.sav'.\n");
    ASSERT_EQ(std::system(("cd '" + dir_.path + "' && pspp lab.sps >/dev/null 2>&1").c_str()), 0);
    Put("same.csv", "id,region,score\n1,Nord,2.5\n2,Sued,1\n");
    RunResult r = Script("comp lab.sav same.csv\n");
    EXPECT_FALSE(Has(r.err, "Type mismatch")) << r.err;
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;

    // A value that became system missing in the copy is a difference.
    Put("lost.csv", "id,region,score\n1,Nord,\n2,Sued,1\n");
    r = Script("comp lab.sav lost.csv\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Right missing left not[2.5] - var[3][score]\n")) << r.err;
    EXPECT_NE(r.status, 0);
}

// Two numeric types are compared in the smaller of them: an int16 column of a Stata file against
// decimals of a text file compares the whole parts.
TEST_F(CompareE2ETest, NumbersOfTwoTypesAreComparedInTheSmaller)
{
    const std::string script = "import pandas as pd\n"
                               "pd.DataFrame({'n': pd.Series([1, 2, 300], dtype='int16')})"
                               ".to_stata('" + (dir_ / "a.dta") + "', write_index=False, version=118)\n";
    Put("make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir_ / "make.py")).c_str()), 0) << "pandas wrote no Stata file";
    Put("b.csv", "n\n1.4\n2.7\n300\n");
    RunResult r = Script("comp a.dta b.csv\n");
    EXPECT_FALSE(Has(r.err, "Number not equal")) << r.err;
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    // The other way round the smaller type is the same.
    r = Script("comp b.csv a.dta\n");
    EXPECT_FALSE(Has(r.err, "Number not equal")) << r.err;
}

TEST_F(CompareE2ETest, ErrorLimitAndListLimit)
{
    std::string a = "v\n", b = "v\n";
    for (int i = 1; i <= 8; i++) {
        a += std::to_string(i) + "\n";
        b += std::to_string(i * 10) + "\n";
    }
    Put("a.csv", a);
    Put("b.csv", b);

    // -z2: the compare stops before the case after the one with the third error.
    RunResult r = Script("comp a.csv b.csv -z2\n");
    EXPECT_TRUE(Has(r.err, "************  Quitting at 3 errors\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 3: Number not equal")) << r.err;
    EXPECT_FALSE(Has(r.err, "Case 4:")) << r.err;

    // -a5: five numeric reports, later differences neither shown nor counted.
    r = Script("comp a.csv b.csv -a5 -z100\n");
    EXPECT_EQ(qx_test::count_of(r.err, "Number not equal"), 5) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 5 errors in compare\n")) << r.err;
}

TEST_F(CompareE2ETest, StringThatIsAPrefixOfTheOtherDiffers)
{
    Put("a.csv", "id,s\n1,abc\n2,same\n");
    Put("b.csv", "id,s\n1,abcd\n2,same\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "ERROR : compare: str1 length: 3, str2 length: 4\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "\nstr[1]:abc\nstr[2]:abcd\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 1: String Mismatch - \nvar[1::3] -- 'abc'[255] \nvar[1::4] -- 'abcd'[255]\n"))
        << r.err;
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;
}

TEST_F(CompareE2ETest, LongStringsAreShownCutWithoutTouchingTheValues)
{
    std::string long_a(300, 'a'), long_b = long_a + "b";
    Put("a.csv", "id,s\n1," + long_a + "\n2," + long_a + "\n");
    Put("b.csv", "id,s\n1," + long_b + "\n2," + long_a + "\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "str1 length: 300, str2 length: 301\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "var[1::254] -- '" + std::string(254, 'a') + "'[255] \n")) << r.err;
    // The second case is equal: the cut of the first case never reached the engine's values.
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;
}

TEST_F(CompareE2ETest, DatesAndTimes)
{
    // Two different dates (both day parts non-zero) differ.
    Put("a.csv", "d\n1984-03-05\n1984-03-05\n");
    Put("b.csv", "d\n1984-03-06\n1984-03-05\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Number not equal var: 0 left: 30746 right: 30747 diff: 1\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;

    // A datetime without a day part against one with: only the times of day count.
    Put("c.csv", "id,t\n1,1899-12-30 06:00:00\n2,1899-12-30 06:00:00\n");
    Put("d.csv", "id,t\n1,1949-04-12 18:00:00\n2,1949-04-12 06:00:00\n");
    r = Script("comp c.csv d.csv\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Number not equal var: 1 left: 0.25 right: 0.75 diff: 0.5\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 1 errors in compare\n")) << r.err;
}

TEST_F(CompareE2ETest, MissingValues)
{
    Put("a.csv", "id,score\n1,\n2,4\n3,\n");
    Put("b.csv", "id,score\n1,5\n2,\n3,\n");
    RunResult r = Script("comp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Left missing right not[5] - var[2][score]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 2: Right missing left not[4] - var[2][score]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 2 errors in compare\n")) << r.err;
}

// Extended missing values (read through a schema that allows them) are missing values with
// their code: a value missing on one side is reported with the code, and two different codes
// are a difference.
TEST_F(CompareE2ETest, ExtendedMissingValues)
{
    const std::string schema = "qx-schema 1\ndata \"DATA\"\nlayout delimited\nmissing extended\nheader-rows 1\n"
                               "variable id 1 4 number 0\nvariable v 2 4 number 0\n"
                               "variable d 3 10 date 0 pattern \"%4Y-%2m-%2d\"\nend\n";
    for (const char *name : {"a", "b"}) {
        std::string text = schema;
        text.replace(text.find("DATA"), 4, std::string(name) + ".csv");
        Put(std::string(name) + ".qxsd", text);
    }
    Put("a.csv", "id,v,d\n1,.a,.b\n2,.,2020-01-01\n3,.b,.\n4,7,.c\n5,.z,.\n");
    Put("b.csv", "id,v,d\n1,5,.b\n2,.a,2020-01-01\n3,.c,.\n4,.,.a\n5,.z,.\n");
    RunResult r = Script("comp a.qxsd b.qxsd\n");
    EXPECT_TRUE(Has(r.err, "Case 1: Left missing[.A] right not[5] - var[2][v]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 2: Missing values differ[.][.A] - var[2][v]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 3: Missing values differ[.B][.C] - var[2][v]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 4: Right missing left not[7] - var[2][v]\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Case 4: Missing values differ[.C][.A] - var 2\n")) << r.err;
    EXPECT_FALSE(Has(r.err, "Case 5")) << r.err;
    EXPECT_TRUE(Has(r.err, "************ 5 errors in compare\n")) << r.err;
}

TEST_F(CompareE2ETest, DropTakesOutTheRightVariableOfTheFirstFile)
{
    Put("a.csv", "id,age,score\n1,40,1.5\n2,50,2\n");
    Put("b.csv", "id,score\n1,1.5\n2,2\n");
    RunResult r = Script("drop age\ncomp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, kOk)) << r.err;
    EXPECT_FALSE(Has(r.err, "Case ")) << r.err;
    // The statement served one compare only.
    r = Script("drop age\ncomp a.csv b.csv\ncomp a.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Difference in number of variables 3 vs. 2")) << r.err;
}

TEST_F(CompareE2ETest, OpenFailure)
{
    Put("b.csv", kScores);
    RunResult r = Script("comp nothere.csv b.csv\n");
    EXPECT_TRUE(Has(r.err, "Error Opening nothere.csv - ")) << r.err;
    EXPECT_TRUE(Has(r.err, "*********** Open Error on nothere.csv\n")) << r.err;
    EXPECT_NE(r.status, 0) << "a compare that could not be made is an error";
}

TEST_F(CompareE2ETest, WildcardsMatchWithCaseAndOpenRealNames)
{
    Folder("in");
    Folder("out");
    Put("in/xA.csv", kScores);
    Put("in/xb.csv", kScores);
    Put("in/Xc.csv", "other\n1\n"); // not matched by x*: names are compared with their case
    Put("out/xA.csv", kScores);
    Put("out/xb.csv", kScores);
    RunResult r = Script("comp in/x*.csv out/x.csv\n");
    EXPECT_EQ(qx_test::count_of(r.err, kOk), 2) << r.err;
    EXPECT_TRUE(Has(r.err, ": in/xA.csv\nto\n")) << r.err;
    EXPECT_TRUE(Has(r.err, ": out/xA.csv\n")) << r.err;
    EXPECT_FALSE(Has(r.err, "Xc")) << r.err;

    // The run stops at the first pair whose compare stops before the end.
    Put("out/xA.csv", std::string(kScores) + "4,Di,9\n");
    r = Script("comp in/x*.csv out/x.csv\n");
    EXPECT_TRUE(Has(r.err, "Premature End of file on in/xA.csv")) << r.err;
    EXPECT_FALSE(Has(r.err, "in/xb.csv")) << r.err;

    // A drop statement serves every compare of the run.
    Put("in/xA.csv", "id,age,score\n1,40,1.5\n");
    Put("in/xb.csv", "id,age,score\n1,50,2\n");
    Put("out/xA.csv", "id,score\n1,1.5\n");
    Put("out/xb.csv", "id,score\n1,2\n");
    r = Script("drop age\ncomp in/x*.csv out/x.csv\n");
    EXPECT_EQ(qx_test::count_of(r.err, kOk), 2) << r.err;

    r = Script("comp in/z*.csv out/x.csv\n");
    EXPECT_TRUE(Has(r.err, "Sorry, no files found for spec: in/z*.csv")) << r.err;
    EXPECT_NE(r.status, 0);
}

TEST_F(CompareE2ETest, TextCompareOfDataFileNames)
{
    Put("a.csv", kScores);
    Put("b.csv", "id,name,score\r\n1,Ann,1.5  \r\n2,Bob,2\r\n3,Cy,7\r\n");
    Put("c.csv", "id,name,score\n1,Ann,1.5\n2,Bob,2\n3,Cy,77\n");
    RunResult r = Script("tcompw a.csv b.csv\ntcompw a.csv c.csv\n");
    EXPECT_TRUE(Has(r.err, "ASCII Files [a.csv][b.csv] compared ok")) << r.err;
    EXPECT_TRUE(Has(r.err, "Compare failed: c.csv at line 4 - col 7\nLN1: 3,Cy,7\nLN2: 3,Cy,77\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "**** ASCII Files[a.csv][c.csv] compare error ****")) << r.err;
}

} // namespace
