// The ODBC driver against SQLite through unixODBC (Debian's libsqliteodbc), with odbcinst.ini and
// odbc.ini of the test's own: round trips of every kind of value, names that hold quotes and SQL,
// the existing-table question, append, failures that leave nothing half written, listings,
// queries, and passwords that never show.
#include <cstring>
#include <set>

#include "engine/options/option_ids.h"
#include "tests/engine/formats/odbc/odbc_test_support.h"

using namespace api_test;
using namespace odbc_test;

namespace {

class OdbcSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!driver_present("libsqlite3odbc.so")) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        use_odbc_files(
                       std::string("[SQLite3]\nDriver = ") + kOdbcLibDir + "libsqlite3odbc.so\nDontDLClose = 1\n",
                       "[qxtest]\nDriver = SQLite3\nDatabase = " + dir_.file("test.db") + "\n\n"
                       "[nodriver]\nDriver = /nonexistent/libnothing.so\nDatabase = x\n");
    }
    static void connect(int env, int side) { ASSERT_EQ(QX_DBSetParm(env, side, QXP_DATASOURCE, "qxtest"), 0); }
    static void reader(int env) { connect(env, QXS_INPUT); }

    TempDir dir_;
};

// Answers the existing-table question with a fixed answer and counts the questions.
struct Answer {
    explicit Answer(int a) : answer(a) {}
    int answer = 0;
    int asked = 0;
    int what = -1;
    std::string name;
};
int answer_question(int kind, const char *name, int what, void *ctx) {
    auto *a = static_cast<Answer *>(ctx);
    if (kind != QXQ_OUTPUT_EXISTS) return 0;
    ++a->asked;
    a->what = what;
    a->name = name;
    return a->answer;
}

}  // namespace

TEST_F(OdbcSqlite, MixedDataSetRoundTripsExactly) {
    const int rows = 100000;
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "mixed");
        ASSERT_EQ(write_mixed(env.h, rows), 0) << write_error();
    }
    for (bool null_missing : {false, true}) {
        RecordChange nulls(qxe::kOptOdbcNullMissing);
        nulls.value(null_missing ? 1 : 0);
        if (null_missing) {
            Env env;
            connect(env.h, QXS_OUTPUT);
            QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "mixed_nulls");
            ASSERT_EQ(write_mixed(env.h, 500), 0) << write_error();
        }
        Env env;
        connect(env.h, QXS_INPUT);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, null_missing ? "mixed_nulls" : "mixed");
        expect_mixed(env.h, null_missing ? 500 : rows, null_missing);
    }
}

// Names with quotes, blanks and SQL are identifiers, never SQL: they come back verbatim, and the
// statement they hold never runs.
TEST_F(OdbcSqlite, HostileNamesRoundTripVerbatim) {
    const std::string table = "t\"x\" 'y'; DROP TABLE keep; --";
    const char *columns[] = {"a\"b", "select", "two words", "x');DELETE FROM keep;--"};
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "keep");
        ASSERT_EQ(write_mixed(env.h, 3), 0) << QX_GetErrorMsg(env.h);
    }
    Env env;
    connect(env.h, QXS_OUTPUT);
    QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table.c_str());
    static transfer_settings ts{};
    QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
    ASSERT_EQ(QX_InitUserDict(env.h, 4), 0);
    for (int j = 0; j < 4; ++j) ASSERT_EQ(QX_AddUserVar(env.h, j, columns[j], QXV_STRING, 30, 0), 0);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    for (int j = 0; j < 4; ++j) ASSERT_EQ(QX_SetVarData(env.h, j, columns[3 - j]), 0);
    ASSERT_EQ(QX_WriteRecord(env.h), 0);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);

    Env in;
    connect(in.h, QXS_INPUT);
    ASSERT_EQ(QX_OpenInputFile(in.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(in.h);
    std::set<std::string> members;
    for (int i = 0; i < QX_ReadMembers(in.h); ++i) {
        char name[256];
        ASSERT_EQ(QX_GetMemberName(in.h, i, name, sizeof name), 0);
        members.insert(name);
    }
    EXPECT_EQ(members, (std::set<std::string>{"keep", table}));
    ASSERT_EQ(QX_SetMember(in.h, table.c_str()), 0) << QX_GetErrorMsg(in.h);
    ASSERT_EQ(QX_ReadDict(in.h), 4) << QX_GetErrorMsg(in.h);
    ASSERT_EQ(QX_InitReadOnly(in.h), 0);
    ASSERT_EQ(QX_ReadRecord(in.h), 0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_STREQ(QX_GetVarName(in.h, j), columns[j]);
        const void *value = nullptr;
        int type = 0;
        ASSERT_EQ(QX_GetVarData(in.h, j, &value, &type), 0);
        EXPECT_STREQ(static_cast<const char *>(value), columns[3 - j]);
    }
    EXPECT_EQ(QX_ReadRecord(in.h), QXR_END);
    EXPECT_NE(QX_SetMember(in.h, "no such table"), 0);
    QX_CloseFiles(in.h);
    EXPECT_EQ(query_rows(reader, "SELECT COUNT(*) FROM keep"), (std::vector<std::string>{"3"}));
}

// An existing table: "no" keeps it as it was, "yes" replaces it, the append option adds to it.
TEST_F(OdbcSqlite, ExistingTableAskedReplacedOrAppended) {
    auto write = [&](int rows, Answer *answer) {
        Env env;
        if (answer != nullptr) QX_SetCallbackFunc(env.h, QXQ_OUTPUT_EXISTS, answer, answer_question);
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "t");
        int r = write_mixed(env.h, rows);
        return std::make_pair(r, std::string(QX_GetErrorMsg(env.h)));
    };
    ASSERT_EQ(write(5, nullptr).first, 0);
    Answer no(0);
    auto [r, message] = write(7, &no);
    EXPECT_EQ(r, QXR_DECLINED);
    EXPECT_EQ(no.asked, 1);
    EXPECT_EQ(no.what, QXQ_WHAT_TABLE);
    EXPECT_EQ(no.name, "t");
    EXPECT_NE(message.find("exists"), std::string::npos) << message;
    EXPECT_EQ(query_rows(reader, "SELECT COUNT(*) FROM t"), (std::vector<std::string>{"5"}));

    Answer yes(1);
    ASSERT_EQ(write(7, &yes).first, 0);
    EXPECT_EQ(yes.asked, 1);
    EXPECT_EQ(query_rows(reader, "SELECT COUNT(*) FROM t"), (std::vector<std::string>{"7"}));

    RecordChange append(qxe::kOptOdbcAppend);
    append.value(1);
    Answer never(0);
    ASSERT_EQ(write(4, &never).first, 0);
    EXPECT_EQ(never.asked, 0);
    EXPECT_EQ(query_rows(reader, "SELECT COUNT(*) FROM t"), (std::vector<std::string>{"11"}));
}

// A value the database cannot take in the middle of the write: a clear message and the whole
// transaction rolled back, so that the replaced table is as it was.
TEST_F(OdbcSqlite, FailedWriteLeavesNothingHalfWritten) {
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "t");
        ASSERT_EQ(write_mixed(env.h, 3), 0);
    }
    Answer yes(1);
    Env env;
    QX_SetCallbackFunc(env.h, QXQ_OUTPUT_EXISTS, &yes, answer_question);
    connect(env.h, QXS_OUTPUT);
    QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "t");
    static transfer_settings ts{};
    QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
    ASSERT_EQ(QX_InitUserDict(env.h, 1), 0);
    ASSERT_EQ(QX_AddUserVar(env.h, 0, "d", QXV_DATE, 8, 0), 0);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    int failed_at = -1;
    for (int i = 0; i < 9000 && failed_at < 0; ++i) {
        double d = i == 8500 ? 1e9 : 40000 + i;  // far beyond the year 9999
        QX_SetVarData(env.h, 0, &d);
        if (QX_WriteRecord(env.h) != 0) failed_at = i;
    }
    int r = QX_CloseFiles(env.h);
    EXPECT_TRUE(failed_at >= 0 || r != 0);
    std::string message = QX_GetErrorMsg(env.h);
    EXPECT_NE(message.find("9999"), std::string::npos) << message;
    EXPECT_EQ(query_rows(reader, "SELECT COUNT(*), MIN(id) FROM t"), (std::vector<std::string>{"3|0"}));
}

TEST_F(OdbcSqlite, ConnectionFailuresSayWhatAndHideThePassword) {
    const char *secret = "Pw-9f2c!x";
    const struct {
        const char *param;
        int code;
        const char *expected;
    } cases[] = {
        {"nodriver", QXP_DATASOURCE, "nodriver"},
        {"no_such_source", QXP_DATASOURCE, "no_such_source"},
        {"DRIVER={No Such Driver};DATABASE=x", QXP_CONNSTR, "connection string"},
    };
    for (const auto &c : cases) {
        Env env;
        QX_DBSetParm(env.h, QXS_INPUT, c.code, c.param);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_USER, "ann");
        QX_DBSetParm(env.h, QXS_INPUT, QXP_PASSWORD, secret);
        EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << c.param;
        std::string message = QX_GetErrorMsg(env.h);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
    // A driver's diagnostic that quotes the password (here SQLite's syntax error, near the text of
    // the statement run first) shows it masked.
    {
        Env env;
        connect(env.h, QXS_INPUT);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_PASSWORD, secret);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, (std::string("'") + secret + "'").c_str());
        EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
        std::string message = QX_GetErrorMsg(env.h);
        EXPECT_NE(message.find("syntax error"), std::string::npos) << message;
        EXPECT_NE(message.find("****"), std::string::npos) << message;
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
    // Nothing named at all.
    Env env;
    EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("datasource"), std::string::npos) << QX_GetErrorMsg(env.h);
    // The output side the same: no table is made anywhere.
    QX_DBSetParm(env.h, QXS_OUTPUT, QXP_DATASOURCE, "nodriver");
    QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "t");
    QX_DBSetParm(env.h, QXS_OUTPUT, QXP_PASSWORD, secret);
    EXPECT_NE(write_mixed(env.h, 2), 0);
    EXPECT_EQ(std::string(QX_GetErrorMsg(env.h)).find(secret), std::string::npos);
}

// The data source's tables and views as members with their kind, the statement to execute
// first, and the read side's SQL query in place of a table.
TEST_F(OdbcSqlite, MembersViewsAndQueries) {
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "people");
        ASSERT_EQ(write_mixed(env.h, 20), 0) << write_error();
    }
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, "CREATE VIEW young AS SELECT id, label FROM people WHERE id < 5");
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_FormatHasMembers(env.h), 1);
    ASSERT_EQ(QX_ReadMembers(env.h), 2);
    std::set<std::string> names;
    for (int i = 0; i < 2; ++i) {
        char name[64];
        ASSERT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
        names.insert(name);
        int kind = -1;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_DB_MEMBER_KIND, &kind, name, 0), 0);
        EXPECT_EQ(kind, std::string(name) == "young" ? QXI_KIND_VIEW : QXI_KIND_TABLE) << name;
        EXPECT_STREQ(QX_GetQualifiedTname(env.h, name), "") << "SQLite has no owners";
    }
    EXPECT_EQ(names, (std::set<std::string>{"people", "young"}));
    ASSERT_EQ(QX_SetMember(env.h, "young"), 0);
    ASSERT_EQ(QX_ReadDict(env.h), 2);
    QX_CloseFiles(env.h);

    QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, nullptr);
    EXPECT_EQ(query_rows(reader, "SELECT id, label FROM young WHERE id >= 3 ORDER BY id"),
              (std::vector<std::string>{"3|😀 smile 3", "4|quote \" and ' both 4"}));
    EXPECT_EQ(query_rows(reader, "SELECT nonsense FROM nowhere")[0].rfind("error: ", 0), 0u);

    // The listing of data sources holds the test's own.
    int n = QX_DBReadSourcesEx(env.h, QXF_ODBC, QXS_INPUT);
    std::set<std::string> sources;
    for (int i = 0; i < n; ++i) {
        char name[128], description[128];
        ASSERT_EQ(QX_DBGetSourceEx(env.h, i, name, sizeof name, description, sizeof description, QXS_INPUT), 0);
        sources.insert(name);
    }
    EXPECT_EQ(sources.count("qxtest"), 1u);
}

// Texts of a length the driver cannot bound are taken whole, however long, and NULL stays missing.
TEST_F(OdbcSqlite, LongTextsAreReadWhole) {
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL,
                 "CREATE TABLE longs AS SELECT 1 AS n, printf('%.*c', 100000, 'x') || 'é' AS t "
                 "UNION ALL SELECT 2, NULL UNION ALL SELECT 3, ''");
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_EXEC_SQL, nullptr);
    ASSERT_EQ(QX_SetMember(env.h, "longs"), 0);
    ASSERT_EQ(QX_ReadDict(env.h), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_InitReadOnly(env.h), 0);
    std::vector<std::string> got;
    int r = 0;
    while ((r = QX_ReadRecord(env.h)) == 0) {
        const void *value = nullptr;
        int type = 0;
        got.push_back(QX_GetVarData(env.h, 1, &value, &type) == 0 ? static_cast<const char *>(value) : "<missing>");
    }
    EXPECT_EQ(r, QXR_END) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(100000, 'x') + "é");
    EXPECT_EQ(got[1], "<missing>");
    EXPECT_EQ(got[2], "");
}

// Texts as bytes of a session encoding (character mode "multibyte"): UTF-8 bytes come back as
// the same texts through the Unicode interface, Latin-1 bytes are stored as Latin-1, a character
// the session encoding lacks fails the write and leaves no table, and an unknown mode is refused.
TEST_F(OdbcSqlite, SessionEncodingsOfTheMultibyteMode) {
    auto multibyte = [](int env, int side, const char *encoding) {
        QX_DBSetParm(env, side, QXP_CHAR_MODE, "multibyte");
        QX_DBSetParm(env, side, QXP_ENCODING, encoding);
    };
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        multibyte(env.h, QXS_OUTPUT, "UTF-8");
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "mixed_utf8");
        ASSERT_EQ(write_mixed(env.h, 2000), 0) << write_error();
    }
    for (bool wide : {true, false}) {
        Env env;
        connect(env.h, QXS_INPUT);
        if (!wide) multibyte(env.h, QXS_INPUT, "utf8");
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, "mixed_utf8");
        expect_mixed(env.h, 2000, false);
    }

    auto write_text = [&](const char *table, const char *text) {
        Env env;
        connect(env.h, QXS_OUTPUT);
        multibyte(env.h, QXS_OUTPUT, "ISO-8859-1");
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table);
        static transfer_settings ts{};
        QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
        EXPECT_EQ(QX_InitUserDict(env.h, 1), 0);
        EXPECT_EQ(QX_AddUserVar(env.h, 0, "s", QXV_STRING, 20, 0), 0);
        EXPECT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        QX_SetVarData(env.h, 0, text);
        int r = QX_WriteRecord(env.h);
        r = QX_CloseFiles(env.h) != 0 ? -1 : r;
        return std::make_pair(r, std::string(QX_GetErrorMsg(env.h)));
    };
    EXPECT_EQ(write_text("latin", "Zoë café").first, 0);
    auto wide_reader = [&](int env) { connect(env, QXS_INPUT); };
    auto latin_reader = [&](int env) {
        connect(env, QXS_INPUT);
        multibyte(env, QXS_INPUT, "ISO-8859-1");
    };
    EXPECT_EQ(query_rows(wide_reader, "SELECT hex(s) FROM latin"), std::vector<std::string>{"5A6FEB20636166E9"});
    EXPECT_EQ(query_rows(latin_reader, "SELECT s FROM latin"), std::vector<std::string>{"Zoë café"});

    const auto [failed, message] = write_text("no_room", "日本語");
    EXPECT_NE(failed, 0);
    EXPECT_NE(message.find("session encoding ISO-8859-1"), std::string::npos) << message;
    EXPECT_EQ(query_rows(wide_reader, "SELECT count(*) FROM sqlite_master WHERE name = 'no_room'"),
              std::vector<std::string>{"0"});

    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_CHAR_MODE, "narrow");
    EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("char-mode narrow"), std::string::npos) << QX_GetErrorMsg(env.h);
}

// A connection made from the data source leaves the connection string the driver manager
// completed in the parameters (without the password), so that a command file written from them
// connects again; naming another data source brings back the user's own (none here).
TEST_F(OdbcSqlite, ConnectLeavesTheCompletedConnectionString) {
    const char *secret = "Pw-77;x}";
    Env env;
    connect(env.h, QXS_INPUT);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_USER, "ann");
    QX_DBSetParm(env.h, QXS_INPUT, QXP_PASSWORD, secret);
    EXPECT_EQ(QX_DBGetParm(env.h, QXS_INPUT, QXP_CONNSTR), nullptr);
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    QX_CloseFiles(env.h);
    const char *got = QX_DBGetParm(env.h, QXS_INPUT, QXP_CONNSTR);
    ASSERT_NE(got, nullptr);
    const std::string completed = got;
    EXPECT_NE(completed.find("DSN=qxtest"), std::string::npos) << completed;
    EXPECT_NE(completed.find("Database="), std::string::npos) << completed;  // completed from odbc.ini
    EXPECT_EQ(completed.find("Pw-77"), std::string::npos) << completed;

    // The completed string alone connects again, with the password of its parameter.
    QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, nullptr);
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
    QX_CloseFiles(env.h);
    EXPECT_STREQ(QX_DBGetParm(env.h, QXS_INPUT, QXP_CONNSTR), completed.c_str());

    QX_DBSetParm(env.h, QXS_INPUT, QXP_DATASOURCE, "nodriver");
    EXPECT_EQ(QX_DBGetParm(env.h, QXS_INPUT, QXP_CONNSTR), nullptr);
    EXPECT_NE(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("nodriver"), std::string::npos) << QX_GetErrorMsg(env.h);
}
