// The windowed program's road through the engine, call for call, linked against the shared
// library as the program is: the environment with its callbacks, opening an input, its members,
// the dictionary, the Variables page, a where expression, the data viewer and its reset, the
// output, the transfer in batches of 8 with the percentage, and the closing. Walked on a
// delimited file, an SPSS system file, a Stata file and a SAS transport library, with every
// answer the program acts on asserted.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/qxengn32.h"

using namespace api_test;

namespace {

const std::string kCorpus = std::string(QX_ENGINE_FIXTURES) + "/corpus";

// The program's static records: handed to the engine once, read live.
transfer_settings g_settings{};
info_filter g_filter{{0, 0, QXN_FILTER_VERBOSE}};

struct Log {
    std::vector<std::string> user, internal;
    int questions = 0;
};

int on_question(int kind, const char *, int, void *context) {
    ++static_cast<Log *>(context)->questions;
    return kind == QXQ_OUTPUT_EXISTS ? 1 : 0;
}

int on_info(int kind, const char *text, int flags, void *context) {
    Log *log = static_cast<Log *>(context);
    if (kind == QXN_DIAGNOSTIC && (flags & QXN_INTERNAL) != 0) log->internal.push_back(text);
    else if (kind == QXN_USER) log->user.push_back(text);
    return 0;
}

// Runs a program with an argument vector and returns what it wrote to its standard output.
std::string run_capture(const std::vector<std::string> &args) {
    int fd[2];
    if (pipe(fd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

struct Road {
    int in_code;
    std::string input;
    std::string member;       // the member chosen in the member list; "" for formats without members
    std::string where;        // the Observations page's text
    const char *in_charset;   // the input character-set label's text, as the engine names it
    int out_code;
    std::string output;
    const char *out_member;   // the output member text (rows of formats with members), or NULL
    int records;              // records the transfer moves
};

// Opening the environment (the main window's creation).
int open_environment(Log &log) {
    char folder[260] = {};
    QX_SetOption(0, QXO_DATA_PATH, 0, folder);
    QX_SetOption(0, QXO_STARTUP, 0, nullptr);
    const int env = QX_OpenEnvironment();
    if (env <= 0) return env;
    QX_SetWindowHandle(env, &log);
    QX_SetWksReadMode(env, 2);
    QX_SetOption(env, QXO_CALLER_KIND, 2, nullptr);
    QX_SetCallbackFunc(env, QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING, &log, on_question);
    QX_SetInfoCallback(env, QXN_USER | QXN_DIAGNOSTIC, &g_filter, 0, &log, on_info);
    return env;
}

// An environment of the road, closed however the walk ends.
struct Opened {
    int env;
    explicit Opened(Log &log) : env(open_environment(log)) {}
    ~Opened() {
        if (env > 0) {
            QX_CloseFiles(env);
            QX_CloseEnvironment(env);
        }
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
};

void walk(const Road &road) {
    Log log;
    Opened opened(log);
    const int env = opened.env;
    ASSERT_GT(env, 0);

    // --- reading the dictionary ---------------------------------------------------------------
    EXPECT_EQ(QX_CloseFiles(env), 0) << "nothing open yet";
    QX_SetTransferSettings(env, road.out_code, &g_settings, QXPH_INPUT);
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    QX_SetOption(env, QXO_ENCODING_RESET, 1, nullptr);
    QX_SetOption(env, QXO_INPUT_SETUP, 1, nullptr);
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    ASSERT_EQ(QX_OpenInputFile(env, road.in_code, road.input.c_str()), 0) << QX_GetErrorMsg(env);

    const bool members = QX_FormatHasMembers(env) != 0;
    EXPECT_EQ(members, !road.member.empty());
    if (members) {
        const int n = QX_ReadMembers(env);
        ASSERT_GE(n, 1);
        bool listed = false;
        for (int i = 0; i < n; ++i) {
            char name[520] = {};
            ASSERT_EQ(QX_GetMemberName(env, i, name, sizeof name), 0);
            listed = listed || road.member == name;
        }
        ASSERT_TRUE(listed) << road.member;
        EXPECT_EQ(QX_SetFirstMember(env), 0);
        // Another member chosen: its kind labels the choice ("Table:"), then its dictionary.
        EXPECT_EQ(QX_SetMember(env, road.member.c_str()), 0) << QX_GetErrorMsg(env);
        int kind = -1;
        std::string member = road.member;
        EXPECT_EQ(QX_GetDatasetInfo(env, QXI_DB_MEMBER_KIND, &kind, member.data(), 0), 0) << QX_GetErrorMsg(env);
        EXPECT_EQ(kind, QXI_KIND_TABLE);
    }
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    const int nvars = QX_ReadDict(env);
    ASSERT_GE(nvars, 1) << QX_GetErrorMsg(env);
    char charset[100] = {};
    int side = QXS_INPUT;
    EXPECT_EQ(QX_GetDatasetInfo(env, QXI_CHARSET_NAME, &side, charset, sizeof charset), 0);
    EXPECT_STREQ(charset, road.in_charset);
    EXPECT_EQ(QX_SelectAllVars(env), 0);

    // --- the Variables page -------------------------------------------------------------------
    const bool labels = QX_AreValueLabelsPresent(env) != 0;
    for (int v = 0; v < nvars; ++v) {
        const char *name = QX_GetVarName(env, v);
        ASSERT_NE(name, nullptr);
        EXPECT_STRNE(name, "");
        const int t = QX_GetTType(env, v);
        EXPECT_TRUE(t >= QXT_STRING && t <= QXT_DATETIME) << name;
        EXPECT_NE(QX_GetVarLabel(env, v), nullptr);
        const int vt = QX_GetVarType(env, v);
        EXPECT_TRUE(vt == QXV_NUMBER || vt == QXV_STRING || vt == QXV_DATE || vt == QXV_TIME || vt == QXV_DATETIME ||
                    vt == QXV_VALUE_LABEL)
            << name << " would show UNDEFINED: " << vt;
        EXPECT_EQ(QX_GetVarSelect(env, v), 1);
        if (!labels) continue;
        const int n = QX_GetNValueLabels(env, v);
        for (int j = 0; j < n; ++j) {
            const char *label = nullptr;
            if (t == QXT_STRING) {
                const char *value = nullptr;
                EXPECT_EQ(QX_GetValueLabelStr(env, j, &value, &label), 0);
                EXPECT_NE(value, nullptr);
            } else {
                int value = 0;
                EXPECT_EQ(QX_GetValueLabel(env, j, &value, &label), 0);
            }
            EXPECT_NE(label, nullptr);
        }
    }
    char bad_list[] = "no_such_variable";
    EXPECT_LT(QX_SetDictOption(env, QXD_QUICK_TYPES, QXD_TYPE_DOUBLE, bad_list, 0), 0);
    EXPECT_STREQ(QX_GetErrorMsg(env), "Invalid variable name: no_such_variable");

    // --- the Observations page and the data viewer --------------------------------------------
    EXPECT_EQ(QX_ParseWhere(env, road.where.c_str(), 0), 0) << QX_GetErrorMsg(env);
    int saved = 0;
    EXPECT_EQ(QX_GetDatasetInfo(env, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0), 0);
    EXPECT_EQ(QX_SavePosn(env), 0);
    QX_InitReadOnly(env);
    QX_ParseWhere(env, road.where.c_str(), 1);
    QX_InitReadOnly(env);
    QX_UseGFormat(env, 1);
    std::vector<char> cell(64536);
    for (int r = 0; r < 20 && QX_ReadRecord(env) == 0; ++r) {
        for (int v = 0; v < nvars; ++v) {
            const int m = QX_GetVarMissing(env, v);
            ASSERT_GE(m, 0);
            if (m != QXM_PRESENT) continue;
            std::fill(cell.begin(), cell.end(), '\0');
            EXPECT_GE(QX_CopyVarDataStr(env, v, cell.data(), cell.size()), 0) << QX_GetErrorMsg(env);
        }
    }
    EXPECT_EQ(QX_RestorePosn(env), 0);
    QX_SetOption(env, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr);
    QX_SetOption(env, QXO_VIEWER_DONE, 0, nullptr);

    // --- the transfer run ---------------------------------------------------------------------
    QX_SetOption(env, QXO_PROGRAM_NO_OPTIMIZE, 0, nullptr);
    EXPECT_EQ(QX_SetOption(env, QXO_OUT_CHARSET, 0, "system"), 0);
    g_settings.field[1] = 0;
    QX_SetTransferSettings(env, road.out_code, &g_settings, QXPH_OUTPUT);
    QX_TxtWriteSchema(env, 0);
    if (road.out_code == QXF_DELIMITED) QX_TxtWritePrecision(env, 15);
    int need = 0;
    EXPECT_EQ(QX_GetDatasetInfo(env, QXI_NEEDS_OPTIMIZE, &need, nullptr, 0), 0);
    if (road.out_member != nullptr) {
        EXPECT_EQ(QX_DBSetParm(env, QXS_OUTPUT, QXP_TABLE, road.out_member), 0);
    }
    QX_ParseWhere(env, road.where.c_str(), 1);
    ASSERT_EQ(QX_OpenOutFile(env, road.out_code, road.output.c_str()), 0) << QX_GetErrorMsg(env);
    side = QXS_OUTPUT;
    EXPECT_EQ(QX_GetDatasetInfo(env, QXI_CHARSET_NAME, &side, charset, sizeof charset), 0);
    EXPECT_STRNE(charset, "");

    const int ncases = QX_GetNCases(env);
    ASSERT_GE(ncases, 0) << "every input of the road knows its case count";
    int counter = 0, b = 0, last = 0;
    do {
        b = QX_TransferNRecords(env, 8);
        ASSERT_GE(b, 0) << QX_GetErrorMsg(env);
        counter += b;
        const int p = QX_GetPercentTransferred(env);
        ASSERT_GE(p, last) << "the percentage never goes back";
        ASSERT_LE(p, 100);
        if (road.where.empty()) {
            ASSERT_EQ(p, ncases == 0 ? 100 : counter * 100 / ncases) << "after " << counter;
        }
        last = p;
    } while (b == 8);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(counter, road.records);
    EXPECT_EQ(QX_CloseFiles(env), 0) << QX_GetErrorMsg(env);
    EXPECT_EQ(log.questions, 0) << "a new output asks nothing";
    bool reported = false;
    for (const std::string &t : log.internal)
        reported = reported || t.find("written: " + std::to_string(counter) + " records") != std::string::npos;
    EXPECT_TRUE(reported) << "the internal log hears of the output written";

    // The output holds the records, read back through a new environment.
    Log back_log;
    Opened reopened(back_log);
    const int back = reopened.env;
    ASSERT_EQ(QX_OpenInputFile(back, road.out_code, road.output.c_str()), 0) << QX_GetErrorMsg(back);
    if (road.out_member != nullptr) {
        char name[520] = {};
        ASSERT_EQ(QX_GetMemberName(back, 0, name, sizeof name), 0);
        EXPECT_STREQ(name, road.out_member);
    }
    ASSERT_EQ(QX_ReadDict(back), nvars);
    EXPECT_EQ(QX_GetNCases(back), counter);
}

}  // namespace

TEST(GuiRoad, DelimitedFileToSpss) {
    TempDir dir;
    std::string text = "id,name,score\n";
    for (int i = 1; i <= 1000; ++i) text += std::to_string(i) + ",n" + std::to_string(i) + "," + std::to_string(i % 7) + ".5\n";
    write_file(dir.file("people.csv"), text);
    walk({QXF_DELIMITED, dir.file("people.csv"), "", "id > 400", "UTF-8", QXF_SPSS, dir.file("people.sav"), nullptr, 600});
}

TEST(GuiRoad, SpssFileToStata) {
    TempDir dir;
    walk({QXF_SPSS, kCorpus + "/spss/electric.sav", "", "", "WINDOWS-1252", QXF_STATA, dir.file("electric.dta"), nullptr,
          240});
}

TEST(GuiRoad, StataFileToDelimited) {
    TempDir dir;
    walk({QXF_STATA, kCorpus + "/stata/stata3_117.dta", "", "", "WINDOWS-1252", QXF_DELIMITED, dir.file("macro.csv"),
          nullptr, 203});
}

TEST(GuiRoad, TransportLibraryMemberToTransport) {
    TempDir dir;
    const std::string out = dir.file("chosen.xpt");
    walk({QXF_SAS_XPORT, kCorpus + "/xport/paxraw_d_short+SSHSV1_A.xpt", "SSHSV1_A", "", "WINDOWS-1252", QXF_SAS_XPORT,
          out, "ROAD", 1426});
    if (HasFatalFailure()) return;
    // An independent reader names the member as the program asked.
    const std::string meta = run_capture({"readstat", out});
    EXPECT_NE(meta.find("Table name: ROAD"), std::string::npos) << meta;
}
