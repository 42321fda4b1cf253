// The target-type optimiser over an input: the smallest type that holds every value the pass sees,
// constants dropped on request, the where expression restricting what it sees, types set by hand
// left alone, the encoding substitutions of the pass given back afterwards, and no reading where
// no value can change the result.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/options/option_ids.h"

using namespace api_test;

namespace {

// The last record (keep = 0) widens several columns when the pass sees it.
const char kCrafted[] =
    "keep,b,i,l,big,f,d,c,s\n"
    "1,-5,128,40000,3000000000,0.5,0.1,7,ab\n"
    "1,100,-32768,-2147483648,1,1.25,1,7,abcd\n"
    "1,127,0,1,2,-2,2,7,x\n"
    "0,1000,1,1,1,0.3,1,8,abcdefgh\n";

void run_pass(int env, unsigned flags, int step = 2) {
    ASSERT_EQ(QX_OptimizeInitEx(env, QXF_DELIMITED, flags), 0) << QX_GetErrorMsg(env);
    int r;
    while ((r = QX_OptimizeDo(env, step)) == step) {
    }
    ASSERT_GE(r, 0) << QX_GetErrorMsg(env);
}

struct TypeCase {
    const char *var;
    int ttype;   // expected target type
    int width;   // strings: expected width; 0 otherwise
};

void expect_types(int env, const std::vector<TypeCase> &cases) {
    for (const TypeCase &c : cases) {
        int v = var_index(env, c.var);
        ASSERT_GE(v, 0) << c.var;
        EXPECT_EQ(QX_GetTType(env, v), c.ttype) << c.var;
        if (c.width > 0) {
            EXPECT_EQ(QX_GetVarPrintWidth(env, v), c.width) << c.var;
        }
    }
}

}  // namespace

TEST(OptimiserApi, SmallestTypesWithAndWithoutWhere) {
    TempDir dir;
    std::string in = dir.file("crafted.csv");
    write_file(in, kCrafted);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 9) << QX_GetErrorMsg(env.h);

    run_pass(env.h, 0);
    expect_types(env.h, {{"keep", QXT_BYTE, 0}, {"b", QXT_INT, 0}, {"i", QXT_INT, 0}, {"l", QXT_LONG, 0},
                         {"big", QXT_DOUBLE, 0}, {"f", QXT_DOUBLE, 0}, {"d", QXT_DOUBLE, 0}, {"c", QXT_BYTE, 0},
                         {"s", QXT_STRING, 8}});

    ASSERT_EQ(QX_ParseWhere(env.h, "keep = 1", 1), 0) << QX_GetErrorMsg(env.h);
    run_pass(env.h, 0, 1);
    expect_types(env.h, {{"b", QXT_BYTE, 0}, {"i", QXT_INT, 0}, {"l", QXT_LONG, 0}, {"big", QXT_DOUBLE, 0},
                         {"f", QXT_FLOAT, 0}, {"d", QXT_DOUBLE, 0}, {"s", QXT_STRING, 4}});

    run_pass(env.h, QXZ_USE_DOUBLES, 32);
    expect_types(env.h, {{"f", QXT_DOUBLE, 0}, {"b", QXT_BYTE, 0}});
    for (int v = 0; v < 9; ++v) EXPECT_EQ(QX_GetVarSelect(env.h, v), 1) << "nothing dropped without flag 2";

    // Constants under the where expression: keep (always 1) and c (always 7).
    run_pass(env.h, QXZ_USE_DOUBLES | QXZ_DROP_CONSTANTS);
    for (int v = 0; v < 9; ++v) {
        std::string name = QX_GetVarName(env.h, v);
        EXPECT_EQ(QX_GetVarSelect(env.h, v), name == "keep" || name == "c" ? 0 : 1) << name;
    }
}

// A pass that has not finished changes no type; types set by hand before the pass (code 201 with
// the input name, or QX_SetTType) survive it.
TEST(OptimiserApi, ForcedTypesSurviveAndUnfinishedPassesChangeNothing) {
    TempDir dir;
    std::string in = dir.file("crafted.csv");
    write_file(in, kCrafted);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 9);
    const int b = var_index(env.h, "b"), i = var_index(env.h, "i"), l = var_index(env.h, "l");
    const int before_b = QX_GetTType(env.h, b), before_l = QX_GetTType(env.h, l);

    ASSERT_EQ(QX_OptimizeInitEx(env.h, QXF_DELIMITED, 0), 0);
    EXPECT_EQ(QX_OptimizeDo(env.h, 2), 2);
    EXPECT_EQ(QX_GetTType(env.h, b), before_b);
    EXPECT_EQ(QX_GetTType(env.h, l), before_l);

    QX_EngineControl(env.h, QXC_TYPES_BEFORE_OPTIMIZE, 0, 1);
    ASSERT_EQ(QX_SetOption(env.h, QXO_FORCE_TYPE, QXW_DOUBLE, "B"), 0) << "input names match without regard to case";
    ASSERT_EQ(QX_SetTType(env.h, i, QXT_STRING), 0);
    EXPECT_EQ(QX_SetOption(env.h, QXO_TYPE_CHANGED, b, nullptr), 1);
    EXPECT_EQ(QX_SetOption(env.h, QXO_TYPE_CHANGED, i, nullptr), 1);
    EXPECT_EQ(QX_SetOption(env.h, QXO_TYPE_CHANGED, l, nullptr), 0);
    run_pass(env.h, 0);
    EXPECT_EQ(QX_GetTType(env.h, b), QXT_DOUBLE);
    EXPECT_EQ(QX_GetTType(env.h, i), QXT_STRING);
    EXPECT_EQ(QX_GetTType(env.h, l), QXT_LONG);

    // The pass after optimisation may change a type again.
    QX_EngineControl(env.h, QXC_TYPES_AFTER_OPTIMIZE, 0, 1);
    EXPECT_EQ(QX_EngineControl(env.h, QXC_TYPES_BEFORE_OPTIMIZE, 0, 0) & 1, 0);
    ASSERT_EQ(QX_SetOption(env.h, QXO_FORCE_TYPE, QXW_INT, "l"), 0);
    EXPECT_EQ(QX_GetTType(env.h, l), QXT_INT);

    // A new dictionary forgets the changes.
    ASSERT_EQ(open_delimited(env.h, in), 9);
    EXPECT_EQ(QX_SetOption(env.h, QXO_TYPE_CHANGED, b, nullptr), 0);
    EXPECT_EQ(QX_GetTType(env.h, b), before_b);
}

// The optimiser reads the data, so it spends encoding substitutions; the programs save the
// allowance left (121) before the pass and give it back with code 125.
TEST(OptimiserApi, SubstitutionsOfThePassAreGivenBack) {
    TempDir dir;
    std::string in = dir.file("latin.csv");
    write_file(in, "n,s\n1,caf\xE9\n2,na\xEFve\n3,plain\n");
    RecordChange on_error(qxe::kOptOnEncError);
    on_error.value(1);  // substitute
    RecordChange limit(qxe::kOptSubstLimit);
    limit.value(50);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    for (int round = 0; round < 2; ++round) {
        int saved = -1, left = -1;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0), 0);
        EXPECT_LE(saved, 50);
        run_pass(env.h, QXZ_USE_DOUBLES);
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &left, nullptr, 0), 0);
        EXPECT_LE(left, saved);
        ASSERT_EQ(QX_SetOption(env.h, QXO_RESTORE_SUBSTITUTIONS, 7, nullptr), 0);
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &left, nullptr, 0), 0);
        EXPECT_EQ(left, 7);
        ASSERT_EQ(QX_SetOption(env.h, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr), 0);
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &left, nullptr, 0), 0);
        EXPECT_EQ(left, saved);
    }
}

// The encoding summary after a transfer counts each bad byte of the data once, however often the
// optimiser or the viewer read the data before the transfer.
TEST(OptimiserApi, TransferCountsEachBadByteOnce) {
    TempDir dir;
    std::string in = dir.file("latin.csv"), out = dir.file("out.csv");
    write_file(in, "n,s\n1,caf\xE9\n2,na\xEFve\n3,plain\n");
    RecordChange on_error(qxe::kOptOnEncError);
    on_error.value(1);
    enum Before { kNothing, kPass, kViewer, kBoth };
    for (Before before : {kNothing, kPass, kViewer, kBoth}) {
        SCOPED_TRACE(before);
        Env env;
        ASSERT_EQ(open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
        int saved = -1;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0), 0);
        if (before == kPass || before == kBoth) run_pass(env.h, QXZ_USE_DOUBLES);
        if (before == kViewer || before == kBoth) {
            QX_SavePosn(env.h);
            ASSERT_EQ(QX_InitReadOnly(env.h), 0);
            while (QX_ReadRecord(env.h) == 0) {
            }
            QX_RestorePosn(env.h);
        }
        QX_SetOption(env.h, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr);
        ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(QX_TransferNRecords(env.h, 8), 3);
        int data = -1, total = -1;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_ENC_IN_DATA, &data, nullptr, 0), 0);
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_ENC_IN_TOTAL, &total, nullptr, 0), 0);
        EXPECT_EQ(data, 2);
        EXPECT_EQ(total, 2);
        ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    }
}

// Reading the dictionary examines the data but spends none of the transfer's substitutions.
TEST(OptimiserApi, DictionaryReadSpendsNoSubstitutions) {
    TempDir dir;
    std::string in = dir.file("latin.csv");
    write_file(in, "n,s\n1,caf\xE9\n2,na\xEFve\n3,plain\n");
    RecordChange on_error(qxe::kOptOnEncError);
    on_error.value(1);
    RecordChange limit(qxe::kOptSubstLimit);
    limit.value(50);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    int left = -1;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &left, nullptr, 0), 0);
    EXPECT_EQ(left, 50);
}

TEST(OptimiserApi, CallsOutOfOrder) {
    Env env;
    EXPECT_LT(QX_OptimizeInit(env.h, 1), 0) << "no input";
    EXPECT_LT(QX_OptimizeInitEx(env.h, QXF_DELIMITED, 1), 0) << "no input and no user dictionary";
    EXPECT_LT(QX_OptimizeDo(env.h, 32), 0);
    EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
}

// Stata keeps the top of each integer range for its missing codes: the pass for a Stata output
// moves a column up a type as soon as one value reaches those codes.
TEST(OptimiserApi, StataOutputLeavesRoomForItsMissingCodes) {
    TempDir dir;
    std::string in = dir.file("edges.csv");
    write_file(in,
               "b100,b101,bneg,bneg128,i32740,i32741,l_top\n"
               "100,101,-127,-128,32740,32741,2147483620\n"
               "1,1,0,0,-32767,0,-2147483647\n");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 7) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OptimizeInitEx(env.h, QXF_STATA, 0), 0) << QX_GetErrorMsg(env.h);
    int r;
    while ((r = QX_OptimizeDo(env.h, 2)) == 2) {
    }
    ASSERT_GE(r, 0) << QX_GetErrorMsg(env.h);
    expect_types(env.h, {{"b100", QXT_BYTE, 0}, {"b101", QXT_INT, 0}, {"bneg", QXT_BYTE, 0},
                         {"bneg128", QXT_INT, 0}, {"i32740", QXT_INT, 0}, {"i32741", QXT_LONG, 0},
                         {"l_top", QXT_LONG, 0}});
}

namespace {

namespace fs = std::filesystem;

// Engine format code of a corpus file, from its name; 0 for files that are not data.
int corpus_code(const fs::path &file) {
    const std::string name = file.filename().string();
    auto ends = [&](const char *tail) {
        const std::string t = tail;
        return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    if (ends(".sas7bdat")) return QXF_SAS7;
    if (ends(".xpt")) return QXF_SAS_XPORT;
    if (ends(".sav") || ends(".zsav")) return QXF_SPSS;
    if (ends(".por")) return QXF_SPSS_PORTABLE;
    if (ends(".dta")) return QXF_STATA;
    if (ends(".csv")) return QXF_DELIMITED;
    return 0;
}

// Opens an input and reads its dictionary; the number of variables (below 1: not read).
int open_input(int env, int code, const std::string &path) {
    if (code == QXF_DELIMITED) return open_delimited(env, path);
    if (QX_OpenInputFile(env, code, path.c_str()) != 0) return -100;
    const int n = QX_ReadDict(env);
    QX_SelectAllVars(env);
    return n;
}

// The records the first call of a pass examines (0: the pass read nothing), after the whole pass.
int pass_reads(int env, int out_code, unsigned flags) {
    if (QX_OptimizeInitEx(env, out_code, flags) != 0) return -1;
    const int first = QX_OptimizeDo(env, 32);
    int r = first;
    while (r == 32) r = QX_OptimizeDo(env, 32);
    return r < 0 ? -1 : first;
}

// The input converted to an SPSS data file after the optimiser's pass with `flags`; the file's
// bytes with its creation date and time blanked, or "" when the input cannot be read.
std::string sav_after_pass(int code, const std::string &in, const std::string &out, unsigned flags, int &reads) {
    Env env;
    if (open_input(env.h, code, in) < 1) return "";
    reads = pass_reads(env.h, QXF_SPSS, flags);
    if (reads < 0 || QX_OpenOutFile(env.h, QXF_SPSS, out.c_str()) != 0) return "";
    int r;
    while ((r = QX_TransferNRecords(env.h, 64)) > 0) {
    }
    if (QX_CloseFiles(env.h) != 0) return "";
    std::string bytes = read_file(out);
    if (bytes.size() > 109) bytes.replace(92, 17, 17, ' ');  // "dd mmm yyhh:mm:ss" of the header
    return bytes;
}

}  // namespace

// An SPSS data file stores every number as a double and takes a string's width from its longest
// value: no value can change what the pass decides, so it reads nothing, and every file of the
// corpus converts to the same bytes as after a pass that reads the whole input (one the user
// starts always reads).
TEST(OptimiserApi, PassReadsNothingWhereNoValueCanChangeTheOutput) {
    TempDir dir;
    int converted = 0;
    for (const char *folder : {"sas", "spss", "stata", "xport"}) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (const fs::directory_entry &e : fs::directory_iterator(fs::path(QX_ENGINE_FIXTURES) / "corpus" / folder, ec))
            if (corpus_code(e.path()) != 0) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &f : files) {
            SCOPED_TRACE(f.filename().string());
            const int code = corpus_code(f);
            int skipped_reads = -1, full_reads = -1;
            const std::string skipped = sav_after_pass(code, f.string(), dir.file("skipped.sav"), QXZ_USE_DOUBLES, skipped_reads);
            const std::string full =
                sav_after_pass(code, f.string(), dir.file("full.sav"), QXZ_USE_DOUBLES | QXZ_MANUAL, full_reads);
            if (skipped.empty() && full.empty()) continue;  // a file this build does not read
            EXPECT_EQ(skipped_reads, 0);
            EXPECT_TRUE(skipped == full) << "the outputs differ";
            ++converted;
        }
    }
    EXPECT_GT(converted, 40);
}

// Where a value can change the result, the pass reads: numbers for outputs with smaller types, and
// constants to drop.
TEST(OptimiserApi, PassReadsWhereAValueCanChangeTheOutput) {
    TempDir dir;
    const std::string csv = dir.file("in.csv");
    write_file(csv, "n,s\n1,ab\n2,abc\n");
    const std::string dta = (fs::path(QX_ENGINE_FIXTURES) / "corpus" / "stata" / "stata-compat-118.dta").string();
    struct Case {
        int in_code;
        std::string in;
        int out_code;
        unsigned flags;
    } cases[] = {
        {QXF_DELIMITED, csv, QXF_STATA, QXZ_USE_DOUBLES},
        {QXF_DELIMITED, csv, QXF_DELIMITED, QXZ_USE_DOUBLES},
        {QXF_DELIMITED, csv, QXF_SPSS, QXZ_USE_DOUBLES | QXZ_DROP_CONSTANTS},
        {QXF_STATA, dta, QXF_STATA, QXZ_USE_DOUBLES},
        {QXF_STATA, dta, QXF_SAS7, QXZ_USE_DOUBLES},  // its strings' widths are declared before the records
        {QXF_STATA, dta, QXF_SPSS, QXZ_USE_DOUBLES | QXZ_MANUAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in + " to " + std::to_string(c.out_code) + " flags " + std::to_string(c.flags));
        Env env;
        ASSERT_GE(open_input(env.h, c.in_code, c.in), 1) << QX_GetErrorMsg(env.h);
        EXPECT_GT(pass_reads(env.h, c.out_code, c.flags), 0);
    }
    // A delimited input to an SPSS file reads nothing and gives the same file.
    int skipped_reads = -1, full_reads = -1;
    const std::string skipped = sav_after_pass(QXF_DELIMITED, csv, dir.file("skipped.sav"), QXZ_USE_DOUBLES, skipped_reads);
    const std::string full = sav_after_pass(QXF_DELIMITED, csv, dir.file("full.sav"), QXZ_USE_DOUBLES | QXZ_MANUAL, full_reads);
    EXPECT_EQ(skipped_reads, 0);
    EXPECT_EQ(full_reads, 2);
    EXPECT_FALSE(skipped.empty());
    EXPECT_TRUE(skipped == full);
}
