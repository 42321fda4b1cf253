// The ODBC driver against a real MariaDB server (Debian's odbc-mariadb), one private server started
// for this program on a free local port and shared by its tests: the mixed data set both ways,
// names with back quotes, quotes and SQL, and a failed replacement that leaves the old table as it
// was.
#include <set>

#include "tests/engine/formats/odbc/db_server.h"
#include "tests/engine/formats/odbc/odbc_test_support.h"

using namespace api_test;
using namespace odbc_test;

namespace {

const std::string kPassword = "ma'Pw;{x}";
[[maybe_unused]] auto *const kServer = testing::AddGlobalTestEnvironment(new SharedServer<MariaDbServer>(kPassword));

int say_yes(int, const char *, int, void *) { return 1; }

const std::string kHostile = "t`x` \"y\"; DROP TABLE mixed; --";

class OdbcMariaDb : public ServerTest<MariaDbServer> {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(driver_present("libmaodbc.so")) << "the MariaDB ODBC driver (odbc-mariadb) is not installed";
        use_odbc_files(std::string("[MariaDB]\nDriver = ") + kOdbcLibDir + "libmaodbc.so\n", "");
    }
    void connect(int env, int side) const {
        const std::string conn = "DRIVER={MariaDB};SERVER=127.0.0.1;PORT=" + std::to_string(server_->port()) +
                                 ";DATABASE=qxtest;CHARSET=utf8mb4";
        QX_DBSetParm(env, side, QXP_CONNSTR, conn.c_str());
        QX_DBSetParm(env, side, QXP_USER, "qx");
        QX_DBSetParm(env, side, QXP_PASSWORD, kPassword.c_str());
    }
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
    std::set<std::string> tables() const {
        Env env;
        connect(env.h, QXS_INPUT);
        std::set<std::string> names;
        EXPECT_EQ(QX_OpenInputFile(env.h, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env.h);
        for (int i = 0; i < QX_ReadMembers(env.h); ++i) {
            char name[256];
            EXPECT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
            names.insert(name);
        }
        return names;
    }
    TempDir dir_;
};

}  // namespace

TEST_F(OdbcMariaDb, MixedDataSetBothWays) {
    const int rows = 100000;
    write_table("mixed", rows);
    expect_table("mixed", rows);
}

TEST_F(OdbcMariaDb, HostileNamesListedAndRead) {
    write_table(kHostile, 10);
    EXPECT_EQ(tables().count(kHostile), 1u);
    expect_table(kHostile, 10);
}

// A replacement that fails part-way (a date beyond the year 9999): MariaDB commits table changes
// at once, yet the old table stays as it was and no other table is left behind.
TEST_F(OdbcMariaDb, FailedReplacementLeavesTheOldTable) {
    const std::string table = kHostile + " kept";
    write_table(table, 10);
    const std::set<std::string> before = tables();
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
    expect_table(table, 10);
    EXPECT_EQ(tables(), before) << "no table is left behind";
}
