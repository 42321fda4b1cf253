// Outputs built from a user dictionary: the console program's test-data generator and its combine
// command, which define the variables themselves and set every value of every record.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/options/option_ids.h"

using namespace api_test;

namespace {

// What `gen` does: a string CASE column and numbered VARn columns holding i + j.
void define_generator_dictionary(int env, int nvars) {
    ASSERT_EQ(QX_InitUserDict(env, nvars), 0) << QX_GetErrorMsg(env);
    // "C1" to "C5" fit the width of 8, while the 13 characters of "much too long" do not, which is
    // why the generator test sees that value refused.
    ASSERT_EQ(QX_AddUserVar(env, 0, "CASE", QXV_STRING, 8, 0), 0);
    for (int j = 1; j < nvars; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, "VAR%d", j);
        ASSERT_EQ(QX_AddUserVar(env, j, name, QXV_NUMBER, 8, 0), 0);
    }
}

}  // namespace

// Takes the calls in the order a generator needs: settings, the complete dictionary, the open
// output, then values and a write for each record. The result is checked twice, as lines of text
// and by reading it back.
TEST(UserDictionary, GeneratorRoadWritesEveryValueSet) {
    TempDir dir;
    std::string out = dir.file("gen.csv");
    RecordChange write_missing(qxe::kOptWriteMissingValue);
    write_missing.text("extended");
    Env env;
    // Static storage keeps the settings at a valid address until the program ends, however long
    // the engine holds the pointer.
    static transfer_settings ts{};
    ASSERT_EQ(QX_SetTransferSettings(env.h, 0, &ts, QXPH_NONE), 0);
    define_generator_dictionary(env.h, 4);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    for (int i = 1; i <= 3; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "C%d", i);
        ASSERT_EQ(QX_SetVarData(env.h, 0, text), 0) << QX_GetErrorMsg(env.h);
        text[0] = 'X';  // the engine copied the value at once
        for (int j = 1; j < 4; ++j) {
            // The extra 0.25 puts one fractional column beside the integer ones: record 1 is 2, 3,
            // 4.25 and record 3 is 4, 5, 6.25. A quarter is exact in binary, so the text needs no
            // rounding.
            double v = i + j + (j == 3 ? 0.25 : 0.0);
            ASSERT_EQ(QX_SetVarData(env.h, j, &v), 0);
        }
        // The numbers 3, 4 and 5.25 are already set in record 2, so each call here also has to
        // replace a value. Plain missing is expected as ".", code B as ".b" and the underscore
        // code as "._".
        if (i == 2) {
            EXPECT_EQ(QX_SetVarMissing(env.h, 1), 0);
            EXPECT_EQ(QX_SetVarMissingExt(env.h, 2, QXM_EXT('B')), 0);
            EXPECT_EQ(QX_SetVarMissingExt(env.h, 3, QXM_EXT_UNDERSCORE), 0);
        }
        ASSERT_EQ(QX_WriteRecord(env.h), 0) << QX_GetErrorMsg(env.h);
    }
    // A record whose values are not set again starts out missing.
    ASSERT_EQ(QX_WriteRecord(env.h), 0);
    // Refused values leave the record as it was.
    EXPECT_LT(QX_SetVarData(env.h, 0, "much too long"), 0);
    EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
    EXPECT_LT(QX_SetVarData(env.h, 4, "C9"), 0);
    EXPECT_LT(QX_SetVarData(env.h, 0, nullptr), 0);
    // Variable 1 exists, so only the code itself can be the ground for refusal.
    for (int code : {0, -1, 28, 30})
        EXPECT_LT(QX_SetVarMissingExt(env.h, 1, code), 0) << code;
    EXPECT_LT(QX_SetVarMissing(env.h, -1), 0);
    // Only CASE is set for the last record; its line "C5",.,.,. therefore also shows that none of
    // the refused calls left a value or a code behind.
    ASSERT_EQ(QX_SetVarData(env.h, 0, "C5"), 0);
    ASSERT_EQ(QX_WriteRecord(env.h), 0);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);

    // The fourth record was written with nothing set: its missing string is an empty field, while
    // its missing numbers are full stops.
    std::vector<std::string> expected = {
        R"("CASE","VAR1","VAR2","VAR3")", R"("C1",2,3,4.25)", R"("C2",.,.b,._)", R"("C3",4,5,6.25)", ",.,.,.",
        R"("C5",.,.,.)",
    };
    EXPECT_EQ(lines_of(read_file(out)), expected);

    // The file reads back with the same values and missing codes.
    RecordChange read_missing(qxe::kOptReadMissingValue);
    read_missing.text("extended");
    Env back;
    ASSERT_EQ(open_delimited(back.h, out), 4) << QX_GetErrorMsg(back.h);
    EXPECT_EQ(QX_GetVarType(back.h, 0), QXV_STRING);
    ASSERT_EQ(QX_InitReadOnly(back.h), 0);
    // The first read passes over "C1"; the second stops at "C2", the record that holds all three
    // kinds of missing value.
    ASSERT_EQ(QX_ReadRecord(back.h), 0);
    ASSERT_EQ(QX_ReadRecord(back.h), 0);
    const void *v = nullptr;
    int type = 0;
    EXPECT_EQ(QX_GetVarData(back.h, 0, &v, &type), QXM_PRESENT);
    EXPECT_STREQ(static_cast<const char *>(v), "C2");
    // The kind of missing value comes back as the call's own result, so v is looked at only after
    // QXM_PRESENT.
    EXPECT_EQ(QX_GetVarData(back.h, 1, &v, &type), QXM_SYSTEM);
    EXPECT_EQ(QX_GetVarData(back.h, 2, &v, &type), QXM_EXT('B'));
    EXPECT_EQ(QX_GetVarData(back.h, 3, &v, &type), QXM_EXT_UNDERSCORE);
}

// Each refusal must leave the environment usable: the valid QX_InitUserDict with 2 variables
// succeeds on the same handle after seven refused calls.
TEST(UserDictionary, CallsOutOfOrderFail) {
    Env env;
    double x = 1;
    EXPECT_LT(QX_AddUserVar(env.h, 0, "A", QXV_NUMBER, 8, 0), 0) << "no user dictionary yet";
    EXPECT_LT(QX_SetVarData(env.h, 0, &x), 0);
    EXPECT_LT(QX_SetVarMissing(env.h, 0), 0);
    EXPECT_LT(QX_OptimizeRecord(env.h), 0);
    EXPECT_LT(QX_OptimizeClose(env.h), 0);
    EXPECT_LT(QX_InitUserDict(env.h, 0), 0);
    EXPECT_LT(QX_InitUserDict(env.h, -4), 0);
    ASSERT_EQ(QX_InitUserDict(env.h, 2), 0);
    // Two variables have positions 0 and 1, so 2 and -1 lie just outside; the two calls after them
    // use the valid position 0 and fail on the name.
    EXPECT_LT(QX_AddUserVar(env.h, 2, "C", QXV_NUMBER, 8, 0), 0);
    EXPECT_LT(QX_AddUserVar(env.h, -1, "C", QXV_NUMBER, 8, 0), 0);
    EXPECT_LT(QX_AddUserVar(env.h, 0, "", QXV_NUMBER, 8, 0), 0);
    EXPECT_LT(QX_AddUserVar(env.h, 0, nullptr, QXV_NUMBER, 8, 0), 0);
    EXPECT_LT(QX_OptimizeRecord(env.h), 0) << "no pass was started";
    EXPECT_LT(QX_WriteRecord(env.h), 0) << "no output is open";
}

// Default target types of user variables before any optimisation.
TEST(UserDictionary, TargetTypesFollowTheVariableTypes) {
    Env env;
    ASSERT_EQ(QX_InitUserDict(env.h, 5), 0);
    const struct {
        int vtype, ttype;
    } cases[] = {{QXV_STRING, QXT_STRING}, {QXV_NUMBER, QXT_DOUBLE}, {QXV_DATE, QXT_DATE},
                 {QXV_TIME, QXT_TIME},     {QXV_DATETIME, QXT_DATETIME}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(QX_AddUserVar(env.h, i, ("v" + std::to_string(i)).c_str(), cases[i].vtype, 12, 0), 0);
        EXPECT_EQ(QX_GetTType(env.h, i), cases[i].ttype) << i;
        EXPECT_EQ(QX_GetVarType(env.h, i), cases[i].vtype) << i;
    }
    EXPECT_EQ(QX_GetVarPrintWidth(env.h, 0), 12);
    EXPECT_STREQ(QX_GetVarName(env.h, 3), "v3");
}

// Combine: the reference file defines the output variables, a Filename column is added, pass 0
// feeds every record of every file to the optimiser record by record, and pass 1 writes them with
// the types found. A later file's longer text must widen its column, not be lost.
TEST(UserDictionary, CombineRoadOptimisesUserRecords) {
    TempDir dir;
    const std::string a = dir.file("a.csv"), bb = dir.file("bb.csv"), out = dir.file("all.csv");
    write_file(a, "id,name,score,rate\n1,Ann,1.5,0.25\n2,Bob,2.25,\n");
    // Against a.csv this file spells id in capitals, lacks rate and adds extra, so it tests the
    // name match, a column without a source and a column that is dropped.
    write_file(bb, "ID,name,score,extra\n300,Bartholomew,-3,9\n");
    const std::string files[] = {a, bb};
    const std::string bases[] = {"a", "bb"};

    int in = QX_OpenEnvironmentEx(2), outenv = QX_OpenEnvironmentEx(2);
    ASSERT_GE(in, 1);
    ASSERT_GE(outenv, 1);
    int nv = 0;
    std::vector<std::string> out_names;
    std::vector<int> out_types;
    // outenv stays open over both passes because its dictionary carries the types from pass 0 into
    // the writing of pass 1; in is opened again for each file.
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < 2; ++f) {
            int n = open_delimited(in, files[f]);
            ASSERT_GE(n, 1) << QX_GetErrorMsg(in);
            ASSERT_EQ(QX_InitReadOnly(in), 0);
            if (f == 0 && pass == 0) {
                nv = n;
                ASSERT_EQ(QX_InitUserDict(outenv, nv + 1), 0);
                for (int i = 0; i < nv; ++i) {
                    out_names.push_back(QX_GetVarName(in, i));
                    out_types.push_back(QX_GetVarType(in, i));
                    ASSERT_EQ(QX_AddUserVar(outenv, i, QX_GetVarName(in, i), QX_GetVarType(in, i),
                                            QX_GetVarPrintWidth(in, i), QX_GetVarNDec(in, i)),
                              0);
                }
                ASSERT_EQ(QX_AddUserVar(outenv, nv, "Filename", QXV_STRING, 2, 0), 0);
            }
            if (f == 0) {
                if (pass == 0) {
                    ASSERT_EQ(QX_OptimizeInitEx(outenv, QXF_DELIMITED, QXZ_USE_DOUBLES), 0) << QX_GetErrorMsg(outenv);
                } else {
                    ASSERT_EQ(QX_OpenOutFile(outenv, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(outenv);
                }
            }
            // Variables of this file by output position (names without regard to case, same type).
            std::vector<int> map(static_cast<size_t>(nv), -1);
            // -1 marks an output column without a source. For bb.csv the map becomes 0, 1, 2, -1:
            // extra finds no partner and rate stays unfilled. A column of the same name but
            // another type counts as no match.
            for (int v = 0; v < n; ++v)
                for (int d = 0; d < nv; ++d) {
                    std::string a_name = QX_GetVarName(in, v), b_name = out_names[static_cast<size_t>(d)];
                    // std::tolower is undefined for negative values other than EOF, hence the step
                    // through unsigned char.
                    for (auto &c : a_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    for (auto &c : b_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    if (a_name == b_name && QX_GetVarType(in, v) == out_types[static_cast<size_t>(d)])
                        map[static_cast<size_t>(d)] = v;
                }
            while (QX_ReadRecord(in) == 0) {
                for (int d = 0; d < nv; ++d) {
                    if (map[static_cast<size_t>(d)] < 0) {
                        QX_SetVarMissing(outenv, d);
                        continue;
                    }
                    const void *value = nullptr;
                    int type = 0;
                    // 0 means a value is present; a positive result is the missing code, which is
                    // passed on as it is.
                    int r = QX_GetVarData(in, map[static_cast<size_t>(d)], &value, &type);
                    if (r == 0) {
                        EXPECT_EQ(QX_SetVarData(outenv, d, value), 0) << QX_GetErrorMsg(outenv);
                    } else if (r > 0) {
                        QX_SetVarMissingExt(outenv, d, r);
                    }
                }
                // Needed for each record, because a new record starts out missing.
                EXPECT_EQ(QX_SetVarData(outenv, nv, bases[f].c_str()), 0) << QX_GetErrorMsg(outenv);
                if (pass == 0) {
                    ASSERT_EQ(QX_OptimizeRecord(outenv), 0);
                } else {
                    ASSERT_EQ(QX_WriteRecord(outenv), 0) << QX_GetErrorMsg(outenv);
                }
            }
            QX_CloseFiles(in);
        }
        if (pass == 0) {
            // Ending the pass settles the types and widths; they are checked here, before pass 1
            // opens the output with them.
            ASSERT_EQ(QX_OptimizeClose(outenv), 0);
            EXPECT_EQ(QX_GetTType(outenv, 0), QXT_INT) << "1, 2 and 300";
            EXPECT_EQ(QX_GetTType(outenv, 1), QXT_STRING);
            EXPECT_EQ(QX_GetVarPrintWidth(outenv, 1), 11) << "as wide as the longest name seen";
            EXPECT_EQ(QX_GetTType(outenv, 2), QXT_DOUBLE) << "non-integers with doubles asked for";
            // The only rate is 0.25, which a float holds exactly; it is the request for doubles
            // that makes the column a double.
            EXPECT_EQ(QX_GetTType(outenv, 3), QXT_DOUBLE);
            EXPECT_EQ(QX_GetTType(outenv, 4), QXT_STRING);
            EXPECT_EQ(QX_GetVarPrintWidth(outenv, 4), 2);
        }
    }
    ASSERT_EQ(QX_CloseFiles(outenv), 0) << QX_GetErrorMsg(outenv);
    QX_CloseEnvironment(in);
    QX_CloseEnvironment(outenv);
    std::vector<std::string> expected = {
        R"("id","name","score","rate","Filename")", R"(1,"Ann",1.5,0.25,"a")", R"(2,"Bob",2.25,,"a")",
        R"(300,"Bartholomew",-3,,"bb")",
    };
    EXPECT_EQ(lines_of(read_file(out)), expected);
}

// Without "use doubles" values that a float holds exactly become floats; integers take the
// smallest integer type; a column without any value becomes a byte.
TEST(UserDictionary, OptimiserOnUserRecordsWithoutDoubles) {
    Env env;
    ASSERT_EQ(QX_InitUserDict(env.h, 5), 0);
    const char *names[] = {"halves", "tenths", "small", "wide", "empty"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(QX_AddUserVar(env.h, i, names[i], QXV_NUMBER, 8, 2), 0);
    ASSERT_EQ(QX_OptimizeInitEx(env.h, QXF_DELIMITED, 0), 0) << QX_GetErrorMsg(env.h);
    // The first pair are exact in binary, 0.1 and 0.2 are not, -128 and 127 are the ends of a
    // signed byte, and 40000 lies beyond the 32767 of a 16-bit integer.
    const double rows[][4] = {{0.5, 0.1, -128, 40000}, {1.25, 0.2, 127, -70000}};
    for (const auto &row : rows) {
        // Stops before position 4, so "empty" is missing in both records.
        for (int j = 0; j < 4; ++j) ASSERT_EQ(QX_SetVarData(env.h, j, &row[j]), 0);
        ASSERT_EQ(QX_OptimizeRecord(env.h), 0);
    }
    ASSERT_EQ(QX_OptimizeClose(env.h), 0);
    EXPECT_EQ(QX_GetTType(env.h, 0), QXT_FLOAT);
    EXPECT_EQ(QX_GetTType(env.h, 1), QXT_DOUBLE) << "0.1 is no float";
    EXPECT_EQ(QX_GetTType(env.h, 2), QXT_BYTE);
    EXPECT_EQ(QX_GetTType(env.h, 3), QXT_LONG);
    EXPECT_EQ(QX_GetTType(env.h, 4), QXT_BYTE);
    EXPECT_LT(QX_OptimizeClose(env.h), 0) << "the pass has ended";
}
