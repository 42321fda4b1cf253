// Command files through the real qx program against an SQLite data source of a private odbc.ini:
// a delimited file copied into a table and back out, the tables listing, an ODBC output in a
// batch (one table per file), and a password that appears nowhere the user can see.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class OdbcTransferProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(kSqliteDriver, R_OK) != 0) GTEST_SKIP() << "no SQLite ODBC driver at " << kSqliteDriver;
        env_["HOME"] = dir_.path;
        env_["ODBCSYSINI"] = dir_.path;
        env_["ODBCINI"] = dir_ / "odbc.ini";
        Put("odbcinst.ini", std::string("[SQLite3]\nDriver=") + kSqliteDriver + "\nDontDLClose=1\n");
        Put("odbc.ini", "[survey]\nDriver=SQLite3\nDatabase=" + (dir_ / "survey.db") + "\n");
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

TEST_F(OdbcTransferProgramTest, CopyIntoATableListItAndCopyItBack)
{
    const std::string secret = "S3cret-Pw!";
    Put("people.csv", "id,name,score\n1,Ann,2.5\n2,Zoë \"Z\",-0.125\n3,,7\n");
    RunResult r = Script("log open run.log\n"
                         "dbw datasource survey\n"
                         "dbw password " + secret + "\n"
                         "dbw table \"my people\"\n"
                         "copy people.csv odbc\n"
                         "dbr datasource survey\n"
                         "dbr password " + secret + "\n"
                         "tables odbc\n"
                         "dbr table \"my people\"\n"
                         "copy odbc back.csv\n"
                         "log close\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\tmy people\n"), std::string::npos) << r.err;
    const std::string back = Get("back.csv");
    EXPECT_NE(back.find("\"Zoë \"\"Z\"\"\""), std::string::npos) << back;
    EXPECT_NE(back.find("-0.125"), std::string::npos) << back;
    EXPECT_NE(back.find("2.5"), std::string::npos) << back;
    for (const std::string &text : {r.out, r.err, Get("run.log")})
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST_F(OdbcTransferProgramTest, BatchWritesOneTablePerFileAndErrorsAreClear)
{
    Put("a1.csv", "x\n1\n");
    Put("a2.csv", "x\n2\n3\n");
    RunResult r = Script("dbw datasource survey\n"
                         "copy a*.csv odbc\n"
                         "dbr datasource survey\n"
                         "tables odbc\n"
                         "dbr table a2\n"
                         "copy odbc out.csv\n"
                         "dbr table none_such\n"
                         "copy odbc none.csv\n");
    EXPECT_EQ(r.status, 256 - 1) << r.err;  // the dictionary failure counts as one error
    EXPECT_NE(r.err.find("\ta1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\ta2\n"), std::string::npos) << r.err;
    EXPECT_EQ(Get("out.csv"), "\"x\"\n2\n3\n");
    EXPECT_NE(r.err.find("There is no table none_such in the ODBC data source survey"), std::string::npos) << r.err;
    EXPECT_EQ(access((dir_ / "none.csv").c_str(), F_OK), -1);
}

// A table that exists is asked about by its name; no answer (the end of the input) keeps it.
TEST_F(OdbcTransferProgramTest, ExistingTableIsAskedAboutAndKept)
{
    Put("one.csv", "x\n1\n");
    Put("two.csv", "x\n2\n3\n");
    RunResult r = Script("dbw datasource survey\n"
                         "dbw table t\n"
                         "copy one.csv odbc\n"
                         "copy two.csv odbc\n"
                         "dbr datasource survey\n"
                         "dbr table t\n"
                         "copy odbc out.csv\n");
    EXPECT_NE(r.err.find("The table: t exists.  Ok to overwrite(y/n)?"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Transfer Cancelled"), std::string::npos) << r.err;
    EXPECT_EQ(Get("out.csv"), "\"x\"\n1\n");
}

} // namespace

namespace {

// SQLite holds 2,000 columns a table (as built by default): a data set of 2,000 is written and
// read back by Python's sqlite3; one of 2,001 is refused before the table of that name, written
// before, is dropped.
TEST_F(OdbcTransferProgramTest, ColumnLimitOfTheDatabaseIsCheckedBeforeTheTableIsReplaced)
{
    for (int columns : {2000, 2001}) {
        SCOPED_TRACE(columns);
        std::string header, row;
        for (int i = 0; i < columns; i++) {
            header += (i ? ",v" : "v") + std::to_string(i);
            row += (i ? "," : "") + std::to_string(i % 97);
        }
        Put("wide.csv", header + "\n" + row + "\n");
        RunResult r = Script("dbw datasource survey\ndbw table wide\ncopy wide.csv odbc -y\n");
        RunResult count = qx_test::run_program(
            "/usr/bin/python3",
            {"-c", "import sqlite3\nc = sqlite3.connect('survey.db').execute('select * from wide')\n"
                   "r = c.fetchall()\nprint(len(c.description), len(r), r[0][1999] == 1999 % 97)\n"},
            dir_.path, env_);
        if (columns > 2000) {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find("holds at most 2000 columns; the output would have 2001"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        // Either way the table holds the 2,000 columns written first.
        EXPECT_EQ(count.out, "2000 1 True\n") << count.err;
    }
}

}  // namespace
