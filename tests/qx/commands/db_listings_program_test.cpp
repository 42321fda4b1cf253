// Command files through the real qx program: the ODBC data sources of a private odbc.ini, a
// password kept scrambled from one run to the next (and never in the clear on the console,
// in the log or in the file), and the variable and table listings with their exit codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class DbListingsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
        Put("machine-settings.ini", "[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 5 10 15 20 25 30 35 40\n");
        env_["HOME"] = dir_.path;  // no user odbc.ini of the person running the tests
        env_["ODBCSYSINI"] = dir_.path;
        env_["ODBCINI"] = dir_ / "odbc.ini";
    }
    RunResult Script(const std::string &statements)
    {
        Put("job.qxcmd", statements + "quit\n");
        return qx_test::run_program(kQx, {"job.qxcmd"}, dir_.path, env_);
    }
    void Put(const std::string &name, const std::string &text) { qx_test::write_file(dir_ / name, text); }
    std::string Get(const std::string &name) { return qx_test::read_file(dir_ / name); }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

// The exit status the system keeps for a run that reported n errors.
int status_for_errors(int n) { return n == 0 ? 0 : 256 - n; }

TEST_F(DbListingsProgramTest, SourcesListsTheDataSourcesOfOdbcIni)
{
    if (access(kSqliteDriver, R_OK) != 0) GTEST_SKIP() << "no SQLite ODBC driver at " << kSqliteDriver;
    RunResult none = Script("sources\n");
    RunResult nothing = Script("");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, nothing.err) << "no data sources, no lines";

    Put("odbcinst.ini", std::string("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=") + kSqliteDriver + "\n");
    Put("odbc.ini", "[survey]\nDriver=SQLite3\nDatabase=" + (dir_ / "survey.db") +
                        "\n\n[a_rather_long_data_source_name_of_40c]\nDriver=SQLite3\nDatabase=x.db\n");
    RunResult r = Script("sources\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("                             survey - SQLite3\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\na_rather_long_data_source_name_of_40c - SQLite3\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(DbListingsProgramTest, PasswordTravelsScrambledBetweenRunsAndIsNeverInTheClear)
{
    const std::string secret = "Tr0ub4dor&3";
    RunResult first = Script("log open run.log\n"
                             "dbw password " + secret + "\n"
                             "dbw password\n"
                             "dbw password ># pw.dat\n"
                             "dbw password > clear.dat\n"
                             "log close\n");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("Value of password is ********\n"), std::string::npos) << first.err;
    std::string log = Get("run.log");
    EXPECT_NE(log.find("QX> dbw password ********\n"), std::string::npos) << log;
    std::string scrambled = Get("pw.dat");
    EXPECT_EQ(scrambled.size(), secret.size());
    EXPECT_EQ(Get("clear.dat"), "<missing>");
    for (const std::string &text : {first.out, first.err, log, scrambled})
        EXPECT_EQ(text.find(secret), std::string::npos) << text;

    // The next run reads it back (the same bytes come out again) and then shows no values.
    RunResult second = Script("dbw password <# pw.dat\n"
                              "dbw password ># again.dat\n"
                              "dbw user\n");
    EXPECT_EQ(second.status, status_for_errors(1)) << second.err;
    EXPECT_EQ(Get("again.dat"), scrambled);
    EXPECT_NE(second.err.find("An encrypted parameter has been read from disk -- values may not be displayed"),
              std::string::npos);

    // Under another key from the machine settings the file does not read back as it was.
    Put("machine-settings.ini", "[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 11 22 33 44 55 66 77 88\n");
    RunResult other = Script("dbw password <# pw.dat\ndbw password ># other.dat\n");
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_NE(Get("other.dat"), scrambled);
}

TEST_F(DbListingsProgramTest, ListingsOfRealFilesAndTheirErrors)
{
    Put("survey.qxsd", "qx-schema 1\ndata \"survey.csv\"\nlayout delimited\nheader-rows 1\n"
                       "variable id 1 4 number 0 label \"Person id\"\n"
                       "variable \"first name\" 2 12 string 0\nend\n");
    Put("survey.csv", "id,first name\n1,Ann\n2,Bob\n");
    Put("people.csv", "id,name\n1,Ann\n");
    Put("book.jnb", "x");
    RunResult r = Script("vars survey.qxsd list.txt -t -o\n"
                         "keep id\n"
                         "vars people.csv\n"
                         "varlab people.csv\n"
                         "tables survey.qxsd\n"
                         "varlab book.jnb\n"
                         "vars book.jnb\n"
                         "tables nothing.zzz\n");
    EXPECT_EQ(r.status, status_for_errors(1)) << r.err;
    EXPECT_EQ(Get("list.txt"), "id,            byte      // Person id\n\"first name\",  string    \n");
    EXPECT_NE(r.err.find("Optimizing...\n"), std::string::npos);
    EXPECT_NE(r.err.find("\n2 variables were printed\n"), std::string::npos);
    EXPECT_NE(r.err.find("1 of 2 variables selected, 1 dropped\nid             \n\n1 variables were printed\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "Sorry, no labels were found in the file\n"
                     "cannot open book.jnb\nSigmaPlot File is not supported\n");
    EXPECT_NE(r.err.find("Cannot open book.jnb\n\nSigmaPlot File is not supported\n"), std::string::npos);
    EXPECT_NE(r.err.find("Invalid extension or file-tag: zzz\n"), std::string::npos);
}

} // namespace
