// The ODBC driver against a real PostgreSQL server (Debian's odbc-postgresql), one private cluster
// started for this program on a free local port and shared by its tests: round trips, hostile
// names, a wrong password and a server that goes away in the middle of a write.
#include <set>
#include <vector>

#include "engine/options/option_ids.h"
#include "tests/engine/formats/odbc/db_server.h"
#include "tests/engine/formats/odbc/odbc_test_support.h"

using namespace api_test;
using namespace odbc_test;

namespace {

const std::string kPassword = "pg;Pw{9}x";
[[maybe_unused]] auto *const kServer = testing::AddGlobalTestEnvironment(new SharedServer<PostgresServer>(kPassword));

int say_yes(int, const char *, int, void *) { return 1; }

// A table and columns named with quotes and SQL.
const std::string kHostile = "Mixed \"Case\"; DROP TABLE mixed; --";

class OdbcPostgres : public ServerTest<PostgresServer> {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(driver_present("psqlodbcw.so")) << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed";
        use_odbc_files(std::string("[PostgreSQL Unicode]\nDriver = ") + kOdbcLibDir + "psqlodbcw.so\n", "");
    }
    void connect(int env, int side, const std::string &pw = kPassword) const {
        const std::string conn = "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(server_->port()) +
                                 ";DATABASE=postgres";
        QX_DBSetParm(env, side, QXP_CONNSTR, conn.c_str());
        QX_DBSetParm(env, side, QXP_USER, "qx");
        QX_DBSetParm(env, side, QXP_PASSWORD, pw.c_str());
    }
    // Writes the first `rows` records of the mixed data set into `table`.
    void write_table(const std::string &table, int rows) const {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table.c_str());
        ASSERT_EQ(write_mixed(env.h, rows), 0) << write_error();
    }
    void expect_table(const std::string &table, int rows) const {
        Env env;
        connect(env.h, QXS_INPUT);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, table.c_str());
        expect_mixed(env.h, rows, false);
    }
    TempDir dir_;
};

}  // namespace

// The mixed data set both ways, exactly; reading again from the start (the optimiser's pass, the
// viewer) runs the query again.
TEST_F(OdbcPostgres, MixedDataSetBothWays) {
    const int rows = 100000;
    write_table("mixed", rows);
    expect_table("mixed", rows);
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, "mixed");
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_ReadDict(env.h), Mixed::kVars);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(QX_ReadRecord(env.h), 0);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    int n = 0;
    while (QX_ReadRecord(env.h) == 0) ++n;
    EXPECT_EQ(n, rows) << QX_GetErrorMsg(env.h);
}

// A table and columns named with quotes and SQL, listed with the schema as owner.
TEST_F(OdbcPostgres, HostileNamesListedWithTheirSchema) {
    write_table(kHostile, 10);
    Env env;
    connect(env.h, QXS_INPUT);
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    std::set<std::string> names;
    for (int i = 0; i < QX_ReadMembers(env.h); ++i) {
        char name[256];
        ASSERT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
        names.insert(name);
        char owner[64] = "";
        int index = i;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_TABLE_OWNER, &index, owner, sizeof owner), 0);
        EXPECT_STREQ(owner, "public");
    }
    EXPECT_EQ(names.count(kHostile), 1u);
    EXPECT_EQ(std::string(QX_GetQualifiedTname(env.h, kHostile.c_str())), "public." + kHostile);
    ASSERT_EQ(QX_SetMember(env.h, ("public." + kHostile).c_str()), 0) << QX_GetErrorMsg(env.h);
    QX_CloseFiles(env.h);
    expect_table(kHostile, 10);
}

// Texts of a column without a length (TEXT): short ones come in blocks, and those longer than
// the part bound are taken whole, wherever they stand in a block.
TEST_F(OdbcPostgres, LongTextsWhole) {
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_SQL,
                 "SELECT g, repeat('é', (g * 37) % 1500) || g::text AS t FROM generate_series(1, 5000) g ORDER BY g");
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_ReadDict(env.h), 2);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    std::vector<char> buf(8192);
    int n = 0;
    while (QX_ReadRecord(env.h) == 0) {
        ++n;
        std::string want;
        for (int k = 0; k < n * 37 % 1500; ++k) want += "é";
        want += std::to_string(n);
        ASSERT_GE(QX_CopyVarDataStr(env.h, 1, buf.data(), buf.size()), 0);
        ASSERT_EQ(std::string(buf.data()), want) << "record " << n;
    }
    EXPECT_EQ(n, 5000) << QX_GetErrorMsg(env.h);
}

// Values at the edges, made by the server itself: the ends of the calendar, years before year 1
// (1 BC is the year before year 1), fractions to the microsecond, numbers at the edges of a double;
// a date no day value holds fails the read.
TEST_F(OdbcPostgres, EdgeValuesMadeByTheServer) {
    struct Case {
        const char *type, *literal;
        double want;
    };
    const Case cases[] = {
        {"date", "0001-01-01", -693593},
        {"date", "9999-12-31", 2958465},
        {"date", "0001-01-01 BC", -693593 - 366},  // year 0 of the proleptic calendar is a leap year
        {"date", "0001-12-31 BC", -693594},
        {"timestamp", "1899-12-30 12:00:00", 0.5},
        {"timestamp", "2000-02-29 23:59:59.999999", 36585 + 86399999999.0 / 86400e6},
        {"timestamp", "0001-12-31 06:00:00 BC", -693594 + 0.25},
        {"time", "23:59:59.999999", 86399999999.0 / 86400e6},
        {"float8", "-1.7976931348623157e308", -1.7976931348623157e308},
        {"float8", "5e-324", 5e-324},
        {"float4", "0.1", 0.1},
        {"numeric", "-12345678901234567890.125", -12345678901234567890.125},
        {"int8", "9007199254740993", 9007199254740992.0},
    };
    std::string select;
    for (size_t k = 0; k < std::size(cases); ++k)
        select += std::string(k ? ", " : "") + "'" + cases[k].literal + "'::" + cases[k].type + " AS c" + std::to_string(k);
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, ("DROP TABLE IF EXISTS edges; CREATE TABLE edges AS SELECT " + select).c_str());
    QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, "edges");
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_ReadDict(env.h), static_cast<int>(std::size(cases))) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    ASSERT_EQ(QX_ReadRecord(env.h), 0) << QX_GetErrorMsg(env.h);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const void *value = nullptr;
        int type = 0;
        ASSERT_EQ(QX_GetVarData(env.h, static_cast<int>(k), &value, &type), 0) << cases[k].literal;
        EXPECT_EQ(*static_cast<const double *>(value), cases[k].want) << cases[k].type << " " << cases[k].literal;
    }
    QX_CloseFiles(env.h);

    // A date no day value holds fails the read and names its column.
    Env bad;
    connect(bad.h, QXS_INPUT);
    QX_DBSetParm(bad.h, QXS_INPUT, QXP_EXEC_SQL,
                 "DROP TABLE IF EXISTS endless; CREATE TABLE endless AS SELECT 1 AS n, 'infinity'::date AS forever");
    QX_DBSetParm(bad.h, QXS_INPUT, QXP_TABLE, "endless");
    ASSERT_EQ(QX_OpenInputFile(bad.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(bad.h);
    ASSERT_EQ(QX_ReadDict(bad.h), 2);
    ASSERT_EQ(QX_InitReadOnly(bad.h), 0);
    EXPECT_NE(QX_ReadRecord(bad.h), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(bad.h)).find("column 2"), std::string::npos) << QX_GetErrorMsg(bad.h);
}

// A wrong password: a clear message that does not hold it.
TEST_F(OdbcPostgres, WrongPasswordNamedNotShown) {
    Env env;
    const std::string wrong = "Wrong-Pw-123";
    connect(env.h, QXS_INPUT, wrong);
    EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
    const std::string message = QX_GetErrorMsg(env.h);
    EXPECT_NE(message.find("password"), std::string::npos) << message;
    EXPECT_EQ(message.find(wrong), std::string::npos) << message;
}

// The server stops in the middle of replacing a table: the write fails, and once the server is
// back the old table is there as it was.
TEST_F(OdbcPostgres, LostServerLeavesTheOldTable) {
    const std::string table = kHostile + " kept";
    write_table(table, 10);
    {
        Env env;
        QX_SetCallbackFunc(env.h, QXQ_OUTPUT_EXISTS, nullptr, say_yes);
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table.c_str());
        static transfer_settings ts{};
        QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
        ASSERT_EQ(QX_InitUserDict(env.h, 1), 0);
        ASSERT_EQ(QX_AddUserVar(env.h, 0, "n", QXV_NUMBER, 8, 0), 0);
        ASSERT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        bool failed = false;
        for (int i = 0; i < 50000 && !failed; ++i) {
            if (i == 20000) server_->stop();
            double v = i;
            QX_SetVarData(env.h, 0, &v);
            failed = QX_WriteRecord(env.h) != 0;
        }
        failed = QX_CloseFiles(env.h) != 0 || failed;
        EXPECT_TRUE(failed);
        const std::string message = QX_GetErrorMsg(env.h);
        EXPECT_NE(message, "");
        EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
    }
    ASSERT_TRUE(server_->resume()) << server_->log();
    expect_table(table, 10);
}
