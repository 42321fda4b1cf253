// The ODBC driver against a real MariaDB server (Debian's odbc-mariadb), a private server started
// for the test on a free local port: the mixed data set both ways, names with back quotes, quotes
// and SQL, and a failed replacement that leaves the old table as it was.
#include <set>

#include "tests/engine/formats/odbc/db_server.h"
#include "tests/engine/formats/odbc/odbc_test_support.h"

using namespace api_test;
using namespace odbc_test;

namespace {

int say_yes(int, const char *, int, void *) { return 1; }

}  // namespace

TEST(OdbcMariaDb, RoundTripsNamesAndFailedReplacement) {
    if (!MariaDbServer::available()) GTEST_SKIP() << "MariaDB's server (mariadb-server) is not installed";
    ASSERT_TRUE(driver_present("libmaodbc.so")) << "the MariaDB ODBC driver (odbc-mariadb) is not installed";
    const std::string password = "ma'Pw;{x}";
    MariaDbServer server;
    ASSERT_TRUE(server.start(password)) << server.log();
    TempDir dir;
    use_odbc_files(dir, std::string("[MariaDB]\nDriver = ") + kOdbcLibDir + "libmaodbc.so\n", "");
    const std::string conn = "DRIVER={MariaDB};SERVER=127.0.0.1;PORT=" + std::to_string(server.port()) +
                             ";DATABASE=qxtest;CHARSET=utf8mb4";
    auto connect = [&](int env, int side) {
        QX_DBSetParm(env, side, QXP_CONNSTR, conn.c_str());
        QX_DBSetParm(env, side, QXP_USER, "qx");
        QX_DBSetParm(env, side, QXP_PASSWORD, password.c_str());
    };

    const int rows = 100000;
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, "mixed");
        ASSERT_EQ(write_mixed(env.h, rows), 0) << write_error();
    }
    {
        Env env;
        connect(env.h, QXS_INPUT);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, "mixed");
        expect_mixed(env.h, rows, false);
    }

    const std::string table = "t`x` \"y\"; DROP TABLE mixed; --";
    {
        Env env;
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table.c_str());
        ASSERT_EQ(write_mixed(env.h, 10), 0) << write_error();
    }
    {
        Env env;
        connect(env.h, QXS_INPUT);
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        std::set<std::string> names;
        for (int i = 0; i < QX_ReadMembers(env.h); ++i) {
            char name[256];
            ASSERT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
            names.insert(name);
        }
        EXPECT_EQ(names, (std::set<std::string>{"mixed", table}));
        QX_CloseFiles(env.h);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, table.c_str());
        expect_mixed(env.h, 10, false);
    }

    // A replacement that fails part-way (a date beyond the year 9999): MariaDB commits table
    // changes at once, yet the old table stays as it was and no other table is left behind.
    {
        Env env;
        QX_SetCallbackFunc(env.h, QXQ_OUTPUT_EXISTS, nullptr, say_yes);
        connect(env.h, QXS_OUTPUT);
        QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, table.c_str());
        static transfer_settings ts{};
        QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
        ASSERT_EQ(QX_InitUserDict(env.h, 1), 0);
        ASSERT_EQ(QX_AddUserVar(env.h, 0, "d", QXV_DATE, 8, 0), 0);
        ASSERT_EQ(QX_OpenOutFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        bool failed = false;
        for (int i = 0; i < 9000 && !failed; ++i) {
            double d = i == 8500 ? 1e9 : 40000 + i;
            QX_SetVarData(env.h, 0, &d);
            failed = QX_WriteRecord(env.h) != 0;
        }
        failed = QX_CloseFiles(env.h) != 0 || failed;
        EXPECT_TRUE(failed);
    }
    {
        Env env;
        connect(env.h, QXS_INPUT);
        QX_DBSetParm(env.h, QXS_INPUT, QXP_TABLE, table.c_str());
        expect_mixed(env.h, 10, false);
        connect(env.h, QXS_INPUT);
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0);
        EXPECT_EQ(QX_ReadMembers(env.h), 2) << "no table is left behind";
    }
}
