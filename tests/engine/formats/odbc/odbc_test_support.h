// Helpers of the ODBC tests: private unixODBC configuration files in a temporary folder, a mixed
// data set written through the user dictionary into a data source, and reading a table back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/odbc/odbc_config_dir.h"

namespace odbc_test {

inline const char *kOdbcLibDir = "/usr/lib/x86_64-linux-gnu/odbc/";

inline bool driver_present(const std::string &lib) { return access((kOdbcLibDir + lib).c_str(), R_OK) == 0; }

// odbcinst.ini and odbc.ini of this test, named through ODBCSYSINI and ODBCINI (in the program's
// one configuration folder: see odbc_config_dir.h).
inline void use_odbc_files(const std::string &odbcinst, const std::string &odbc) {
    const std::string &dir = odbc_config_dir();
    api_test::write_file(dir + "/odbcinst.ini", odbcinst);
    api_test::write_file(dir + "/odbc.ini", odbc);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
}

// One value of the mixed data set: what record i holds in variable j. Every kind of value, with
// missing values spread over the columns and texts in several scripts.
struct Mixed {
    static constexpr int kVars = 6;
    // name, QXV_ type, width
    static const char *name(int j) {
        static const char *names[kVars] = {"id", "amount", "label", "born", "clock", "stamp"};
        return names[j];
    }
    static int type(int j) {
        static const int types[kVars] = {QXV_NUMBER, QXV_NUMBER, QXV_STRING, QXV_DATE, QXV_TIME, QXV_DATETIME};
        return types[j];
    }
    static int width(int j) { return j == 2 ? 40 : 8; }
    static bool missing(int i, int j) { return j > 0 && (i * 7 + j * 3) % 11 == 0; }
    static double number(int i, int j) {
        switch (j) {
        case 0: return i;
        case 1: return (i % 2 ? -1 : 1) * (i * 0.1 + 1.0 / 3.0) * std::pow(10.0, (i % 9) - 4);
        case 3: return -693593 + (i * 7919) % (2958465 + 693593);       // years 1 to 9999
        case 4: return static_cast<double>((static_cast<long long>(i) * 104729) % 86400000) / 86400000.0;           // milliseconds of a day
        default: return 36526 + i * 0.5 + ((i * 31) % 1000) / 86400000.0;  // datetimes with milliseconds
        }
    }
    static std::string text(int i) {
        static const char *words[] = {"plain", "Zoë", "日本語", "😀 smile", "quote \" and ' both", "a;b,c", "  lead",
                                      "back\\slash {a,\"b\"}"};
        if (i % 9 == 8) return "NULL";  // the word itself, which is no missing value
        return std::string(words[i % 9]) + " " + std::to_string(i);
    }
};

// The message of the last failed write of write_mixed.
inline std::string &write_error() {
    static std::string text;
    return text;
}

// Writes `rows` records of the mixed data set into the table named by the write side's
// parameters. Returns the close result (0 when the table was committed).
inline int write_mixed(int env, int rows) {
    write_error().clear();
    static transfer_settings ts{};
    QX_SetTransferSettings(env, 0, &ts, QXPH_NONE);
    EXPECT_EQ(QX_InitUserDict(env, Mixed::kVars), 0);
    for (int j = 0; j < Mixed::kVars; ++j)
        EXPECT_EQ(QX_AddUserVar(env, j, Mixed::name(j), Mixed::type(j), Mixed::width(j), 0), 0);
    int r = QX_OpenOutFile(env, QXF_ODBC, "");
    if (r != 0) {
        write_error() = QX_GetErrorMsg(env);
        return r;
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < Mixed::kVars; ++j) {
            if (Mixed::missing(i, j)) {
                QX_SetVarMissing(env, j);
            } else if (Mixed::type(j) == QXV_STRING) {
                QX_SetVarData(env, j, Mixed::text(i).c_str());
            } else {
                double v = Mixed::number(i, j);
                QX_SetVarData(env, j, &v);
            }
        }
        if (QX_WriteRecord(env) != 0) {
            write_error() = QX_GetErrorMsg(env);
            break;
        }
    }
    r = QX_CloseFiles(env);
    if (write_error().empty()) write_error() = QX_GetErrorMsg(env);
    return r;
}

// Reads the table named by the read side's parameters and checks it against the mixed data set:
// every value, exactly (times and datetimes to the microsecond).
inline void expect_mixed(int env, int rows, bool missing_strings_are_null) {
    ASSERT_EQ(QX_OpenInputFile(env, QXF_ODBC, ""), 0) << QX_GetErrorMsg(env);
    ASSERT_EQ(QX_ReadDict(env), Mixed::kVars) << QX_GetErrorMsg(env);
    for (int j = 0; j < Mixed::kVars; ++j) {
        EXPECT_STREQ(QX_GetVarName(env, j), Mixed::name(j));
        EXPECT_EQ(QX_GetVarType(env, j) & 31, Mixed::type(j)) << Mixed::name(j);
    }
    ASSERT_EQ(QX_InitReadOnly(env), 0);
    int i = 0;
    int mismatches = 0;
    for (; QX_ReadRecord(env) == 0; ++i) {
        for (int j = 0; j < Mixed::kVars && mismatches < 10; ++j) {
            const void *value = nullptr;
            int type = 0;
            int code = QX_GetVarData(env, j, &value, &type);
            const bool want_missing = Mixed::missing(i, j) && (Mixed::type(j) != QXV_STRING || missing_strings_are_null);
            if (want_missing) {
                if (code == 0) ++mismatches;
                EXPECT_NE(code, 0) << "record " << i << " " << Mixed::name(j);
                continue;
            }
            if (Mixed::type(j) == QXV_STRING) {
                const std::string want = Mixed::missing(i, j) ? "" : Mixed::text(i);
                const std::string got = code == 0 ? static_cast<const char *>(value) : "<missing>";
                if (got != want) ++mismatches;
                EXPECT_EQ(got, want) << "record " << i;
                continue;
            }
            ASSERT_EQ(code, 0) << "record " << i << " " << Mixed::name(j);
            const double got = *static_cast<const double *>(value);
            const double want = Mixed::number(i, j);
            const double tolerance = Mixed::type(j) & (QXV_TIME | QXV_DATETIME) ? 1e-6 / 86400 : 0.0;  // a microsecond
            if (std::fabs(got - want) > tolerance) ++mismatches;
            EXPECT_NEAR(got, want, tolerance) << "record " << i << " " << Mixed::name(j);
        }
    }
    EXPECT_EQ(i, rows);
    EXPECT_EQ(QX_CloseFiles(env), 0) << QX_GetErrorMsg(env);
}

// The rows of a query as texts "a|b|..." (missing as "."), through a fresh environment whose
// read side `connect` sets up.
inline std::vector<std::string> query_rows(const std::function<void(int env)> &connect, const std::string &sql) {
    api_test::Env env;
    connect(env.h);
    QX_DBSetParm(env.h, QXS_INPUT, QXP_SQL, sql.c_str());
    std::vector<std::string> out;
    int n = 0;
    if (QX_OpenInputFile(env.h, QXF_ODBC, "") != 0 || (n = QX_ReadDict(env.h)) < 1 || QX_InitReadOnly(env.h) != 0) {
        out.push_back(std::string("error: ") + QX_GetErrorMsg(env.h));
        return out;
    }
    while (QX_ReadRecord(env.h) == 0) {
        std::string line;
        for (int j = 0; j < n; ++j) {
            char buf[256];
            if (j > 0) line += "|";
            if (QX_GetVarMissing(env.h, j) != 0) line += ".";
            else if (QX_CopyVarDataStr(env.h, j, buf, sizeof buf) >= 0) line += buf;
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace odbc_test
