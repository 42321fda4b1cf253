// The ODBC driver against a real PostgreSQL server (Debian's odbc-postgresql), one private cluster
// started for this program on a free local port and shared by its tests: round trips, hostile
// names, a wrong password and a server that goes away in the middle of a write.
#include <stdlib.h>

#include <cstdio>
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

// Every message of an environment, the verbose ones too.
int collect(int, const char *text, int, void *messages) {
    static_cast<std::vector<std::string> *>(messages)->push_back(text != nullptr ? text : "");
    return 0;
}
void listen(int env, std::vector<std::string> &messages) {
    static info_filter filter{{0, 0, QXN_FILTER_VERBOSE}};
    QX_SetInfoCallback(env, QXN_USER, &filter, 0, &messages, collect);
}
bool said(const std::vector<std::string> &messages, const std::string &part) {
    for (const std::string &m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}
const char *const kCopyUsed = "through PostgreSQL's COPY";

// The records through the ODBC driver instead of COPY while it lives.
struct DriverRoad {
    DriverRoad() { setenv("QX_ODBC_NO_COPY", "1", 1); }
    ~DriverRoad() { unsetenv("QX_ODBC_NO_COPY"); }
};

std::string quoted(const std::string &name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

using Rows = std::vector<std::vector<std::string>>;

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
    // An output into `table`, replaced when it exists, its messages into `messages`: the test
    // makes its dictionary and records.
    void replacing_output(int env, std::vector<std::string> &messages, const std::string &table) const {
        listen(env, messages);
        QX_SetCallbackFunc(env, QXQ_OUTPUT_EXISTS, nullptr, say_yes);
        connect(env, QXS_OUTPUT);
        QX_DBSetParm(env, QXS_OUTPUT, QXP_TABLE, table.c_str());
        static transfer_settings ts{};
        QX_SetTransferSettings(env, 0, &ts, QXPH_NONE);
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
    // Every value of a table as text: texts as they are, numbers to 17 digits, "." for missing.
    // `dsn`: through that data source (with the password parameter) instead of a connection string.
    Rows dump(const std::string &table, std::vector<std::string> &messages, const std::string &exec_sql = "",
              const char *char_mode = nullptr, const char *dsn = nullptr) const {
        Env env;
        listen(env.h, messages);
        if (dsn != nullptr) {
            QX_DBSetParm(env.h, QXS_INPUT, QXP_DATASOURCE, dsn);
            QX_DBSetParm(env.h, QXS_INPUT, QXP_PASSWORD, kPassword.c_str());
        } else {
            connect(env.h, QXS_INPUT);
        }
        if (!exec_sql.empty()) QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, exec_sql.c_str());
        if (char_mode != nullptr) {
            QX_DBSetParm(env.h, QXS_INPUT, QXP_CHAR_MODE, char_mode);
            QX_DBSetParm(env.h, QXS_INPUT, QXP_ENCODING, "UTF-8");
        }
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, table.c_str());
        Rows rows;
        EXPECT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        const int n = QX_ReadDict(env.h);
        EXPECT_GT(n, 0) << QX_GetErrorMsg(env.h);
        if (n <= 0 || QX_InitReadOnly(env.h) != 0) return rows;
        int r = 0;
        while ((r = QX_ReadRecord(env.h)) == 0) {
            rows.emplace_back();
            for (int j = 0; j < n; ++j) {
                const void *value = nullptr;
                int type = 0;
                if (QX_GetVarData(env.h, j, &value, &type) != 0) {
                    rows.back().push_back(".");
                } else if ((QX_GetVarType(env.h, j) & 31) == QXV_STRING) {
                    rows.back().push_back(static_cast<const char *>(value));
                } else {
                    char buf[40];
                    std::snprintf(buf, sizeof buf, "%.17g", *static_cast<const double *>(value));
                    rows.back().push_back(buf);
                }
            }
        }
        EXPECT_EQ(r, QXR_END) << QX_GetErrorMsg(env.h);
        return rows;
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
        std::vector<std::string> messages;
        replacing_output(env.h, messages, table);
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
        EXPECT_TRUE(said(messages, kCopyUsed)) << "the records went through COPY";
    }
    ASSERT_TRUE(server_->resume()) << server_->log();
    expect_table(table, 10);
}

// A table the server fills with texts COPY escapes (tab, newline, carriage return, backslash, the
// text \N), quotes, Unicode, dates and timestamps before year 1 and a row of NULLs, in a table
// whose name holds quotes and blanks: read through COPY, through the driver, and through the
// driver in the multibyte mode (where COPY is not used), the same values; through a data source,
// whose entries give libpq its server, port, database and user.
TEST_F(OdbcPostgres, CopyAndDriverRoadsReadTheSame) {
    const std::string table = "Copy \"road\"; table";
    const std::string t = quoted(table);
    const std::string make =
        "DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t +
        " (i int4, s int2, b int8, f float4, d float8, x numeric, t text, v varchar(30), c char(6), dt date, tm time,"
        " ts timestamp); INSERT INTO " + t + " VALUES"
        " (1, -2, 9007199254740993, 0.1, -1.7976931348623157e308, -12345678901234567890.125, E'tab\\there',"
        "  E'new\\nline', 'ab', '0044-03-15 BC', '23:59:59.999999', '0001-12-31 06:00:00 BC'),"
        " (2, 3, -4, 1e-30, 5e-324, 0.5, E'back\\\\slash', '\\N', E'cr\\r', '9999-12-31', '00:00:00',"
        "  '2000-02-29 23:59:59.999999'),"
        " (3, 0, 0, '-0', 0.1, 1, 'quote \" and '' both', 'Zoë 日本語 😀', '', '0001-01-01', '12:00:00.5',"
        "  '1899-12-30 12:00:00'),"
        " (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)";
    std::vector<std::string> copy_said, driver_said, multibyte_said;
    const Rows copy = dump(table, copy_said, make);
    Rows driver, multibyte;
    {
        DriverRoad road;
        driver = dump(table, driver_said);
    }
    multibyte = dump(table, multibyte_said, "", "multibyte");
    use_odbc_files(std::string("[PostgreSQL Unicode]\nDriver = ") + kOdbcLibDir + "psqlodbcw.so\n",
                   "[qx pg]\nDriver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = " +
                       std::to_string(server_->port()) + "\nDatabase = postgres\nUsername = qx\n");
    std::vector<std::string> source_said;
    const Rows source = dump(table, source_said, "", nullptr, "qx pg");
    EXPECT_TRUE(said(source_said, kCopyUsed));
    EXPECT_EQ(source, copy);
    EXPECT_TRUE(said(copy_said, kCopyUsed));
    EXPECT_FALSE(said(driver_said, kCopyUsed));
    EXPECT_TRUE(said(multibyte_said, "COPY is not used")) << "the multibyte mode reads through the driver";
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy, driver);
    EXPECT_EQ(copy, multibyte);
    const std::vector<std::string> texts = {copy[0][6], copy[0][7], copy[1][6], copy[1][7], copy[1][8], copy[2][6], copy[2][7]};
    EXPECT_EQ(texts, (std::vector<std::string>{"tab\there", "new\nline", "back\\slash", "\\N", "cr\r",
                                               "quote \" and ' both", "Zoë 日本語 😀"}));
    EXPECT_EQ(copy[0][2], "9007199254740992");
    EXPECT_EQ(copy[0][3], "0.10000000000000001");
    EXPECT_EQ(copy[3], std::vector<std::string>(12, "."));
    for (const auto *messages : {&copy_said, &driver_said, &multibyte_said, &source_said})
        for (const std::string &m : *messages) EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
}

// Records written through COPY, read back through the driver: texts COPY escapes, numbers at the
// edges of a double, dates and timestamps before year 1, missing values of every type. A
// replacement refused half-way (a date no table holds) leaves the table as it was.
TEST_F(OdbcPostgres, CopyRoadWritesWhatTheDriverReads) {
    const std::string table = "written \"through\" COPY";
    const std::vector<std::string> texts = {"tab\there", "new\nline", "cr\rlf", "back\\slash", "\\N", "quote \" and ' both",
                                            "Zoë 日本語 😀", ""};
    const std::vector<double> numbers = {0.1, -1.7976931348623157e308, 5e-324, -0.0, 1e300, 123456789012345678.0, 2.5, 42};
    const std::vector<double> dates = {-693593 - 366, -693594, -693593, 2958465, 0, -709360, 36585, 1};
    const std::vector<double> times = {0, 0.5, 86399999999.0 / 86400e6, 0.25, 1.0 / 86400e6, 0.75, 0.1, 0.9};
    const int types[] = {QXV_STRING, QXV_NUMBER, QXV_DATE, QXV_TIME, QXV_DATETIME};
    const char *names[] = {"text", "number", "date", "time", "stamp"};
    // Writes the records, the last one missing everywhere; with `bad_at`, a date no table holds there.
    auto write = [&](std::vector<std::string> &messages, int bad_at) {
        Env env;
        replacing_output(env.h, messages, table);
        EXPECT_EQ(QX_InitUserDict(env.h, 5), 0);
        for (int j = 0; j < 5; ++j) EXPECT_EQ(QX_AddUserVar(env.h, j, names[j], types[j], j == 0 ? 30 : 8, 0), 0);
        EXPECT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        bool failed = false;
        for (size_t i = 0; i <= texts.size() && !failed; ++i) {
            for (int j = 0; j < 5; ++j) {
                const double date = static_cast<int>(i) == bad_at ? 2958466.0 + 366 * 1000 : dates[i % dates.size()] + times[i % times.size()];
                const double v = j == 1 ? numbers[i % numbers.size()] : j == 2 ? dates[i % dates.size()] : j == 3 ? times[i % times.size()] : date;
                if (i == texts.size()) QX_SetVarMissing(env.h, j);
                else if (j == 0) QX_SetVarData(env.h, j, texts[i].c_str());
                else QX_SetVarData(env.h, j, &v);
            }
            failed = QX_WriteRecord(env.h) != 0;
            if (failed) messages.push_back(QX_GetErrorMsg(env.h));
        }
        failed = QX_CloseFiles(env.h) != 0 || failed;
        messages.push_back(QX_GetErrorMsg(env.h));
        return !failed;
    };
    std::vector<std::string> wrote;
    ASSERT_TRUE(write(wrote, -1)) << wrote.back();
    EXPECT_TRUE(said(wrote, kCopyUsed));

    Rows want;
    auto number = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return std::string(buf);
    };
    for (size_t i = 0; i < texts.size(); ++i)
        want.push_back({texts[i], number(numbers[i]), number(dates[i]), number(times[i]), number(dates[i] + times[i])});
    want.push_back({"", ".", ".", ".", "."});
    std::vector<std::string> read;
    {
        DriverRoad road;
        EXPECT_EQ(dump(table, read), want);
    }

    std::vector<std::string> refused;
    EXPECT_FALSE(write(refused, 3));
    EXPECT_TRUE(said(refused, "outside the years")) << refused.back();
    {
        DriverRoad road;
        EXPECT_EQ(dump(table, read), want) << "the table as it was";
    }
    for (const auto *messages : {&wrote, &read, &refused})
        for (const std::string &m : *messages) EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
}
