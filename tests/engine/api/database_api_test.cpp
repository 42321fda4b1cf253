// Database parameters per environment and side, and the listing of ODBC data sources.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"

using namespace api_test;

TEST(DatabaseApi, ParametersPerSideAndCode) {
    Env env, other;
    for (int side : {QXS_INPUT, QXS_OUTPUT})
        for (int code = QXP_SERVER; code <= QXP_EXEC_SQL; ++code) {
            if (code == QXP_PASSWORD || code == QXP_CONNSTR) continue;
            EXPECT_EQ(QX_DBGetParm(env.h, side, code), nullptr) << "nothing set: " << side << "/" << code;
            std::string value = "v" + std::to_string(side) + "-" + std::to_string(code);
            ASSERT_EQ(QX_DBSetParm(env.h, side, code, value.c_str()), 0);
        }
    for (int side : {QXS_INPUT, QXS_OUTPUT})
        for (int code = QXP_SERVER; code <= QXP_EXEC_SQL; ++code) {
            if (code == QXP_PASSWORD || code == QXP_CONNSTR) continue;
            const char *got = QX_DBGetParm(env.h, side, code);
            ASSERT_NE(got, nullptr) << side << "/" << code;
            EXPECT_EQ(std::string(got), "v" + std::to_string(side) + "-" + std::to_string(code));
        }
    EXPECT_EQ(QX_DBGetParm(other.h, QXS_INPUT, QXP_TABLE), nullptr) << "environments keep their own";

    // NULL clears; an empty text is a value.
    ASSERT_EQ(QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, nullptr), 0);
    EXPECT_EQ(QX_DBGetParm(env.h, QXS_OUTPUT, QXP_TABLE), nullptr);
    EXPECT_STREQ(QX_DBGetParm(env.h, QXS_INPUT, QXP_TABLE), "v1-5");
    ASSERT_EQ(QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, ""), 0);
    EXPECT_STREQ(QX_DBGetParm(env.h, QXS_OUTPUT, QXP_TABLE), "");

    // Bad sides and codes are refused, with a message, and read as nothing.
    const int bad[][2] = {{0, QXP_USER}, {3, QXP_USER}, {-1, QXP_USER}, {QXS_INPUT, -1}, {QXS_INPUT, 11},
                          {QXS_OUTPUT, 99}};
    for (const auto &b : bad) {
        EXPECT_NE(QX_DBSetParm(env.h, b[0], b[1], "x"), 0) << b[0] << "/" << b[1];
        EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
        EXPECT_EQ(QX_DBGetParm(env.h, b[0], b[1]), nullptr);
    }
    EXPECT_NE(QX_DBSetParm(987654, QXS_INPUT, QXP_USER, "x"), 0);
    EXPECT_EQ(QX_DBGetParm(987654, QXS_INPUT, QXP_USER), nullptr);
}

// The password is stored but never handed back, neither as itself nor inside a connection string.
TEST(DatabaseApi, PasswordsNeverComeBack) {
    Env env;
    ASSERT_EQ(QX_DBSetParm(env.h, QXS_INPUT, QXP_PASSWORD, "secret"), 0);
    EXPECT_EQ(QX_DBGetParm(env.h, QXS_INPUT, QXP_PASSWORD), nullptr);

    const struct {
        const char *conn, *shown;
    } cases[] = {
        {"DSN=sales;UID=ann;PWD=secret;DATABASE=q1", "DSN=sales;UID=ann;DATABASE=q1"},
        {"DSN=sales;pwd=secret", "DSN=sales"},
        {"Password=secret;DSN=sales;", "DSN=sales"},
        {"DSN=sales; PWD =secret;UID=ann", "DSN=sales;UID=ann"},
        {"DSN=sales;PWD={se;cr}}et};UID=ann", "DSN=sales;UID=ann"},
        {"DSN=sales;PWD= {se;cret", "DSN=sales"},
        {"DRIVER={SQLite3};DATABASE={/tmp/a;b.db}", "DRIVER={SQLite3};DATABASE={/tmp/a;b.db}"},
        {"DSN=sales;UID=pwd", "DSN=sales;UID=pwd"},
        {"PWD=secret", ""},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(QX_DBSetParm(env.h, QXS_OUTPUT, QXP_CONNSTR, c.conn), 0);
        const char *got = QX_DBGetParm(env.h, QXS_OUTPUT, QXP_CONNSTR);
        ASSERT_NE(got, nullptr) << c.conn;
        EXPECT_STREQ(got, c.shown) << c.conn;
        EXPECT_EQ(std::strstr(got, "se"), nullptr) << c.conn;
    }
}

// The data sources of unixODBC's user and system files, pointed at temporary ones before the first
// call (a data source is listed whether or not its driver exists).
TEST(DatabaseApi, DataSourcesOfTheOdbcFiles) {
    TempDir dir;
    const std::string long_name = "A_data_source_name_longer_than_thirty_two_characters";
    write_file(dir.file("odbcinst.ini"), "");
    write_file(dir.file("odbc.ini"), "[SalesDB]\nDescription = Sales figures\nDriver = NoSuchDriver\n\n[" +
                                         long_name + "]\nDriver = NoSuchDriver\n");
    write_file(dir.file("user.ini"), "[MyUserDSN]\nDescription = Mine\nDriver = OtherDriver\n");
    ASSERT_EQ(setenv("ODBCSYSINI", dir.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("ODBCINI", dir.file("user.ini").c_str(), 1), 0);

    Env env;
    int n = QX_DBReadSourcesEx(env.h, QXF_ODBC, QXS_INPUT);
    ASSERT_EQ(n, 3) << QX_GetErrorMsg(env.h);
    std::vector<std::string> listed;
    for (int i = 0; i < n; ++i) {
        char name[256] = "", description[256] = "";
        ASSERT_EQ(QX_DBGetSourceEx(env.h, i, name, sizeof name, description, sizeof description, QXS_INPUT), 0);
        listed.push_back(name);
        EXPECT_STRNE(description, "") << name;
    }
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"SalesDB", "MyUserDSN", long_name}))
        << "names are never cut";

    char name[256], description[256];
    EXPECT_LT(QX_DBGetSourceEx(env.h, n, name, sizeof name, description, sizeof description, QXS_INPUT), 0);
    EXPECT_LT(QX_DBGetSourceEx(env.h, -1, name, sizeof name, description, sizeof description, QXS_INPUT), 0);
    // A name that does not fit its buffer fails and leaves "" (only "SalesDB" fits 8 bytes).
    for (int i = 0; i < n; ++i) {
        char small[8] = "xxxxxxx";
        bool fits = listed[static_cast<size_t>(i)].size() < sizeof small;
        EXPECT_EQ(QX_DBGetSourceEx(env.h, i, small, sizeof small, description, sizeof description, QXS_OUTPUT),
                  fits ? 0 : QXR_BUFFER_TOO_SMALL)
            << listed[static_cast<size_t>(i)];
        EXPECT_EQ(std::string(small), fits ? listed[static_cast<size_t>(i)] : "");
    }
    EXPECT_LT(QX_DBReadSourcesEx(env.h, QXF_DELIMITED, QXS_INPUT), 1) << "only ODBC sources are listed";

    // Empty files: no data sources, and the message the windowed program shows.
    write_file(dir.file("odbc.ini"), "");
    write_file(dir.file("user.ini"), "");
    EXPECT_LT(QX_DBReadSourcesEx(env.h, QXF_ODBC, QXS_OUTPUT), 1);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "No ODBC Datasources are defined");
    EXPECT_LT(QX_DBGetSourceEx(env.h, 0, name, sizeof name, description, sizeof description, QXS_OUTPUT), 0);
}
