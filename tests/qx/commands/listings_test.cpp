// Unit tests of the varlab, vars and tables listings on real delimited and QX-schema files: the
// plain and typed variable lines, the output file, the optimiser switches, a pending keep or
// drop, and inputs that cannot be listed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/commands/listings.h"
#include "qx/transfers/pending_settings.h"

namespace {

// Five variables: labels on two, a name with a blank, a constant, a number with decimals.
const char kSchema[] = "qx-schema 1\n"
                       "data \"survey.csv\"\n"
                       "layout delimited\n"
                       "header-rows 1\n"
                       "variable id 1 4 number 0 label \"Person id\"\n"
                       "variable \"first name\" 2 12 string 0\n"
                       "variable age 3 3 number 0 label \"Age in years\"\n"
                       "variable const 4 1 number 0\n"
                       "variable ratio 5 6 number 2\n"
                       "end\n";
const char kData[] = "id,first name,age,const,ratio\n1,Ann,41,7,0.5\n2,Bob,7,7,1.25\n3,Cy,35,7,2\n";

class ListingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    void SetUp() override
    {
        Put("survey.qxsd", kSchema);
        Put("survey.csv", kData);
        Put("plain.csv", "a,b\n1,x\n");
        Put("sigma.jnb", "not really\n");
    }
    void TearDown() override { release_pending_text(&drop_keep_text); }
    static void Put(const std::string &name, const std::string &text)
    {
        std::ofstream out(name, std::ios::binary);
        out << text;
    }
    static int Vars(std::vector<std::string> words)
    {
        std::vector<char *> args;
        for (auto &w : words) args.push_back(w.data());
        args.push_back(nullptr);
        return vars_command(args.data(), (int)words.size());
    }
    temp_folder folder_;
};

TEST_F(ListingsTest, VarsListsEveryVariableWithItsLabelOnTheConsole)
{
    message_capture messages;
    EXPECT_EQ(Vars({"survey.qxsd"}), 0);
    EXPECT_EQ(messages.text(), "id             - Person id\n"
                               "\"first name\"   \n"
                               "age            - Age in years\n"
                               "const          \n"
                               "ratio          \n"
                               "\n5 variables were printed\n");
    EXPECT_EQ(messages.errors(), 0);

    message_capture nothing;
    EXPECT_EQ(Vars({}), 0);
    EXPECT_EQ(nothing.text(), "");
}

TEST_F(ListingsTest, VarsTypedListingIntoAFile)
{
    message_capture messages;
    EXPECT_EQ(Vars({"survey.qxsd", "list.txt", "-T"}), 0);
    EXPECT_EQ(read_file("list.txt"), "id,            double    // Person id\n"
                                     "\"first name\",  string    \n"
                                     "age,           double    // Age in years\n"
                                     "const,         double    \n"
                                     "ratio,         double    \n");
    EXPECT_EQ(messages.text(), "\n5 variables were printed\n");

    EXPECT_EQ(Vars({"plain.csv", "-t"}), 0);
    EXPECT_NE(messages.text().find("a,             double    \nb,             string    \n"), std::string::npos);
}

TEST_F(ListingsTest, OptimiserSwitchesChooseDoublesAndConstants)
{
    const struct {
        std::vector<std::string> words;
        const char *listing;
    } cases[] = {
        // f: doubles off (ratio fits a float); c: the constant is dropped.
        {{"survey.qxsd", "-t", "-ofc"},
         "id,            byte      - Person id\n\"first name\",  string    \nage,           byte      - Age in years\n"
         "ratio,         float     \n\n4 variables were printed\n"},
        {{"survey.qxsd", "-t", "/Od"},
         "id,            byte      - Person id\n\"first name\",  string    \nage,           byte      - Age in years\n"
         "const,         byte      \nratio,         double    \n\n5 variables were printed\n"},
    };
    for (const auto &c : cases) {
        message_capture messages;
        EXPECT_EQ(Vars(c.words), 0) << c.words.back();
        EXPECT_EQ(messages.text(), std::string("Optimizing...\n") + c.listing) << c.words.back();
        EXPECT_EQ(messages.errors(), 0);
    }
}

TEST_F(ListingsTest, PendingKeepOrDropSelectsAndStaysPending)
{
    {
        message_capture messages;
        ASSERT_EQ(store_pending_text(&drop_keep_text, "keep age \"first name\""), 0);
        EXPECT_EQ(Vars({"survey.qxsd"}), 0);
        EXPECT_EQ(messages.text(), "2 of 5 variables selected, 3 dropped\n"
                                   "\"first name\"   \n"
                                   "age            - Age in years\n"
                                   "\n2 variables were printed\n");
        ASSERT_NE(drop_keep_text, nullptr);
        EXPECT_STREQ(drop_keep_text, "keep age \"first name\"");
    }
    {
        message_capture messages;
        store_pending_text(&drop_keep_text, "drop id age const ratio \"first name\"");
        Put("list.txt", "earlier\n");
        EXPECT_EQ(Vars({"survey.qxsd", "list.txt"}), -1);
        EXPECT_EQ(messages.text(), "Error: All variables were dropped\n");
        EXPECT_EQ(messages.errors(), 1);
        EXPECT_EQ(read_file("list.txt"), "earlier\n") << "a failed listing leaves the file alone";
    }
    {
        message_capture messages;
        store_pending_text(&drop_keep_text, "keep id age const ratio \"first name\"");
        EXPECT_EQ(Vars({"survey.qxsd"}), -1);
        EXPECT_EQ(messages.text().rfind("Bad drop/keep: ", 0), 0u) << messages.text();
        EXPECT_EQ(messages.errors(), 1);
    }
}

TEST_F(ListingsTest, InputsThatCannotBeListed)
{
    message_capture messages;
    EXPECT_EQ(Vars({"nothing.zzz"}), -1);
    EXPECT_EQ(messages.text(), "Invalid extension or file-tag: zzz\nsyntax: vars infile [outfile] [-o[d][c]]\n");
    EXPECT_EQ(messages.errors(), 1);

    message_capture unsupported;
    EXPECT_EQ(Vars({"sigma.jnb", "out.txt"}), -1);
    EXPECT_EQ(unsupported.text(), "Cannot open sigma.jnb\n\nSigmaPlot File is not supported\n");
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
    EXPECT_EQ(tables_command("sigma.jnb"), -1);
    EXPECT_NE(unsupported.text().find("cannot open sigma.jnb\n\nSigmaPlot File is not supported\n"),
              std::string::npos);

    message_capture missing;
    EXPECT_EQ(Vars({"missing.csv"}), -1);
    EXPECT_EQ(missing.text().rfind("Cannot open missing.csv\n\n", 0), 0u);
    EXPECT_EQ(missing.errors(), 0);
}

TEST_F(ListingsTest, VarlabWritesToStandardOutput)
{
    message_capture messages;
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(varlab_command("survey.qxsd"), 0); }),
              "Sorry, no labels were found in the file\n");
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(varlab_command("sigma.jnb"), -1); }),
              "cannot open sigma.jnb\nSigmaPlot File is not supported\n");
    EXPECT_EQ(messages.errors(), 0) << "varlab's own failures are not counted";
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(varlab_command("book.zzz"), -1); }), "");
    EXPECT_EQ(messages.text(), "Invalid extension or file-tag: zzz\n");
    EXPECT_EQ(messages.errors(), 1);
}

// Labels of strings, of values with decimals and of extended missing values, on files written
// by PSPP and by R haven: each value is printed as it is, never as a whole number.
TEST_F(ListingsTest, VarlabPrintsStringDecimalAndMissingValues)
{
    if (std::system("pspp --version >/dev/null 2>&1") != 0 || std::system("Rscript -e 'library(haven)' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pspp or R haven is not installed";
    Put("lab.sps", "DATA LIST LIST /region (A1) score (F4.1).\nBEGIN DATA\nN 2.5\nS 1\nEND DATA.\n"
                   "VALUE LABELS region 'N' 'Nord' 'S' 'Sued' /score 2.5 'half' 1 'one'.\n"
                   "SAVE OUTFILE='lab.sav'.\n");
    Put("lab.R", "library(haven)\n"
                 "x <- labelled(c(1, tagged_na('a')), c(Yes = 1, Refused = tagged_na('a'), "
                 "Absent = tagged_na('b'), Skipped = tagged_na('z')))\n"
                 "write_dta(data.frame(x = x), 'lab.dta', version = 14)\n");
    ASSERT_EQ(std::system("pspp lab.sps >/dev/null 2>&1"), 0);
    ASSERT_EQ(std::system("Rscript lab.R >/dev/null 2>&1"), 0);

    const std::string sav = capture_stdout([] { EXPECT_EQ(varlab_command("lab.sav"), 0); });
    for (const char *line : {"\nregion:\n", "\t N    Nord\n", "\t S    Sued\n", "\nscore:\n", "\t 2.5  half\n",
                             "\t 1    one\n"})
        EXPECT_NE(sav.find(line), std::string::npos) << line << "\n" << sav;
    const std::string dta = capture_stdout([] { EXPECT_EQ(varlab_command("lab.dta"), 0); });
    for (const char *line : {"\nx:\n", "\t 1    Yes\n", "\t .A   Refused\n", "\t .B   Absent\n", "\t .Z   Skipped\n"})
        EXPECT_NE(dta.find(line), std::string::npos) << line << "\n" << dta;
    EXPECT_EQ(dta.find("\t 0 "), std::string::npos) << dta;
}

TEST_F(ListingsTest, TablesLooksUpTagsThenExtensions)
{
    message_capture messages;
    EXPECT_EQ(tables_command("plain.csv"), 0);
    EXPECT_EQ(messages.text(), "") << "a delimited file has no pages";
    // "odbc" is found as a tag (no extension complaint); this build cannot open it.
    EXPECT_EQ(tables_command("odbc"), -1);
    EXPECT_EQ(messages.text().rfind("cannot open odbc\n", 0), 0u) << messages.text();
    EXPECT_EQ(messages.errors(), 0);
    EXPECT_EQ(tables_command("nothing.zzz"), -1);
    EXPECT_NE(messages.text().find("Invalid extension or file-tag: zzz\n"), std::string::npos);
    EXPECT_EQ(messages.errors(), 1);
}

TEST(TargetTypeWord, CodesAndOutOfRange)
{
    EXPECT_STREQ(target_type_word(0), "string");
    EXPECT_STREQ(target_type_word(4), "float");
    EXPECT_STREQ(target_type_word(8), "datetime");
    EXPECT_STREQ(target_type_word(9), "unknown");
    EXPECT_STREQ(target_type_word(-1), "unknown");
}

} // namespace
