// Access databases made by other programs (see tests/engine/fixtures/access/SOURCES.md), read
// through the engine and compared value by value with what mdbtools' mdb-export prints.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"

using namespace api_test;

namespace {

const std::string kDir = QX_ENGINE_FIXTURES "/access/";

// mdb-export's rows of a table (header first), fields unquoted; dates as "YYYY-MM-DD HH:MM:SS".
std::vector<std::vector<std::string>> exported(const std::string &file, const std::string &table) {
    const std::string cmd = "mdb-export -T '%Y-%m-%d %H:%M:%S' -d '\\t' -q '' '" + file + "' '" + table + "'";
    std::vector<std::vector<std::string>> rows;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return rows;
    std::string line;
    for (int ch; (ch = fgetc(p)) != EOF;) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == '\t') fields.emplace_back();
            else fields.back() += c;
        }
        rows.push_back(std::move(fields));
        line.clear();
    }
    pclose(p);
    return rows;
}

// A day value from "YYYY-MM-DD HH:MM:SS".
double day_value(const std::string &text) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss);
    auto days = [](int y, int m, int d) {  // days from civil, then from 30 December 1899
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 25569;
    };
    return days(y, m, d) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

}  // namespace

TEST(AccessTest, TablesReadAsMdbExportPrintsThem) {
    const struct {
        const char *file;
        int format;
        std::vector<std::string> tables;
    } cases[] = {
        {"testodbc.mdb", QXF_ACCESS, {"FPdev"}},
        {"Monitor.mdb", QXF_ACCESS, {"Monitor_Authenticate"}},
    };
    for (const auto &c : cases) {
        const std::string path = kDir + c.file;
        Env env;
        ASSERT_EQ(QX_OpenInputFile(env.h, c.format, path.c_str()), 0) << QX_GetErrorMsg(env.h);
        std::vector<std::string> members;
        for (int i = 0; i < QX_ReadMembers(env.h); ++i) {
            char name[256];
            ASSERT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
            members.push_back(name);
        }
        EXPECT_EQ(members, c.tables) << c.file;
        for (const std::string &table : c.tables) {
            const auto want = exported(path, table);
            ASSERT_GE(want.size(), 2u) << "mdb-export printed nothing for " << table;
            ASSERT_EQ(QX_SetMember(env.h, table.c_str()), 0) << QX_GetErrorMsg(env.h);
            const int n = QX_ReadDict(env.h);
            ASSERT_EQ(n, static_cast<int>(want[0].size())) << QX_GetErrorMsg(env.h);
            for (int j = 0; j < n; ++j) EXPECT_EQ(QX_GetVarName(env.h, j), want[0][static_cast<size_t>(j)]);
            ASSERT_EQ(QX_InitReadOnly(env.h), 0);
            size_t row = 1;
            for (; QX_ReadRecord(env.h) == 0; ++row) {
                ASSERT_LT(row, want.size()) << table << ": more records than mdb-export prints";
                const auto &fields = want[row];
                ASSERT_EQ(fields.size(), static_cast<size_t>(n));
                for (int j = 0; j < n; ++j) {
                    const std::string &f = fields[static_cast<size_t>(j)];
                    const std::string where = table + " record " + std::to_string(row) + " " + want[0][static_cast<size_t>(j)];
                    const void *value = nullptr;
                    int type = 0;
                    if (QX_GetVarData(env.h, j, &value, &type) != 0) {
                        EXPECT_EQ(f, "") << where;  // missing: mdb-export prints nothing
                        continue;
                    }
                    if ((QX_GetVarType(env.h, j) & 31) == QXV_STRING) {
                        EXPECT_EQ(static_cast<const char *>(value), f) << where;
                    } else if ((QX_GetVarType(env.h, j) & 31) == QXV_DATETIME) {
                        EXPECT_NEAR(*static_cast<const double *>(value), day_value(f), 0.5 / 86400) << where;
                    } else {
                        EXPECT_EQ(*static_cast<const double *>(value), std::stod(f)) << where;
                    }
                }
            }
            EXPECT_EQ(row, want.size()) << table << ": fewer records than mdb-export prints";
        }
        QX_CloseFiles(env.h);
    }
}

TEST(AccessTest, WritingIsNotSupported) {
    for (int format : {QXF_ACCESS, QXF_ACCESS2007}) {
        Env env;
        static transfer_settings ts{};
        QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE);
        ASSERT_EQ(QX_InitUserDict(env.h, 1), 0);
        ASSERT_EQ(QX_AddUserVar(env.h, 0, "n", QXV_NUMBER, 8, 0), 0);
        TempDir dir;
        EXPECT_NE(QX_OpenOutFile(env.h, format, dir.file("out.mdb").c_str()), 0);
        const std::string message = QX_GetErrorMsg(env.h);
        EXPECT_NE(message.find(format == QXF_ACCESS ? "Access is not supported" : "Access 2007 is not supported"),
                  std::string::npos)
            << message;
    }
}

// Numbers and date-times that no text of libmdb's carries whole (see retype.py beside the files).
TEST(AccessTest, NumbersAndDatesBitForBit) {
    const struct {
        const char *file;
        int format;
        int column;
        double want;
    } cases[] = {
        {"retyped.mdb", QXF_ACCESS, 0, static_cast<double>(0.1f)},  // single precision
        {"retyped.mdb", QXF_ACCESS, 10, 0.1 + 0.2},                  // double precision
        {"early.accdb", QXF_ACCESS2007, 0, 1.0},
        {"early.accdb", QXF_ACCESS2007, 10, -1.25 - 0.5 / 86400},  // 29 December 1899, 06:00:00.5
    };
    for (const auto &c : cases) {
        Env env;
        const std::string path = kDir + c.file;
        ASSERT_EQ(QX_OpenInputFile(env.h, c.format, path.c_str()), 0) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_ReadDict(env.h), 12) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_InitReadOnly(env.h), 0);
        ASSERT_EQ(QX_ReadRecord(env.h), 0) << QX_GetErrorMsg(env.h);
        const void *value = nullptr;
        int type = 0;
        ASSERT_EQ(QX_GetVarData(env.h, c.column, &value, &type), 0) << c.file << " " << c.column;
        EXPECT_EQ(*static_cast<const double *>(value), c.want) << c.file << " " << QX_GetVarName(env.h, c.column);
    }
}
