// QX_SetOption codes, QX_GetDatasetInfo and the two callbacks, through the C interface.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/options/option_ids.h"

using namespace api_test;

namespace {

const char kSmall[] = "id,name\n1,Ann\n2,Bob\n";

struct Posted {
    int kind;
    std::string text;
    int flags;
};

int collect_info(int kind, const char *text, int flags, void *context) {
    static_cast<std::vector<Posted> *>(context)->push_back({kind, text != nullptr ? text : "(null)", flags});
    return 0;
}

struct Asked {
    int calls = 0;
    int kind = 0, what = -1;
    std::string name;
    int answer = 0;
};

int ask(int kind, const char *name, int what, void *context) {
    Asked *a = static_cast<Asked *>(context);
    ++a->calls;
    a->kind = kind;
    a->name = name != nullptr ? name : "";
    a->what = what;
    return a->answer;
}

}  // namespace

TEST(SettingsApi, SetOptionRefusals) {
    TempDir dir;
    std::string in = dir.file("small.csv");
    write_file(in, kSmall);
    Env env;

    struct Case {
        int code, value;
        const char *text;
        int result;
        const char *message;  // nullptr: any non-empty message
    };
    // Before any input: unknown codes, the type change without a dictionary, a page by name.
    const Case without_input[] = {
        {9999, 1, nullptr, -1, "Unknown option code 9999"},
        {1, 0, nullptr, -1, "Unknown option code 1"},
        {-5, 0, nullptr, -1, "Unknown option code -5"},
        {QXO_SHEET_NAME, 0, "Sheet1", -1, nullptr},
        {QXO_FORCE_TYPE, QXW_INT, "id", -1, nullptr},
        {QXO_OUT_CHARSET, 0, "NO-SUCH-CHARSET-X", -1, nullptr},
    };
    for (const Case &c : without_input) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QX_SetOption(env.h, c.code, c.value, c.text), c.result);
        if (c.message != nullptr) {
            EXPECT_STREQ(QX_GetErrorMsg(env.h), c.message);
        } else {
            EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
        }
    }

    ASSERT_EQ(open_delimited(env.h, in), 2);
    const Case with_input[] = {
        {QXO_SHEET_NAME, 0, "Sheet1", -1, nullptr},  // a text input has no pages
        {QXO_SHEET_NAME, 0, nullptr, -1, nullptr},
        {QXO_FORCE_TYPE, QXW_INT, "nosuch", QXR_UNKNOWN_VARIABLE, "Invalid variable name: nosuch"},
        {QXO_FORCE_TYPE, QXW_INT, nullptr, QXR_UNKNOWN_VARIABLE, nullptr},
        {QXO_FORCE_TYPE, 0, "id", QXR_TYPE_REFUSED, "Invalid type change for variable: id"},
        {QXO_FORCE_TYPE, 10, "name", QXR_TYPE_REFUSED, "Invalid type change for variable: name"},
        {QXO_TYPE_CHANGED, 7, nullptr, -1, nullptr},
    };
    for (const Case &c : with_input) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QX_SetOption(env.h, c.code, c.value, c.text), c.result);
        if (c.message != nullptr) {
            EXPECT_STREQ(QX_GetErrorMsg(env.h), c.message);
        } else {
            EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
        }
    }
    EXPECT_EQ(QX_GetTType(env.h, 0), QXT_DOUBLE) << "refused changes change nothing";
    EXPECT_EQ(QX_SetOption(env.h, QXO_FORCE_TYPE, QXW_STRING, "id"), 0);
    EXPECT_EQ(QX_GetTType(env.h, 0), QXT_STRING);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "") << "a call that succeeds clears the last error";

    // Handle 0: the codes set before the first environment; unknown codes still fail.
    EXPECT_EQ(QX_SetOption(0, QXO_DATA_PATH, 0, "./"), 0);
    EXPECT_EQ(QX_SetOption(0, QXO_STARTUP, 0, nullptr), 0);
    EXPECT_EQ(QX_SetOption(0, 9999, 0, nullptr), -1);
    EXPECT_EQ(QX_SetOption(987654, QXO_SEED, 5, nullptr), -1) << "unknown environment";
}

TEST(SettingsApi, DatasetInformation) {
    TempDir dir;
    std::string in = dir.file("small.csv"), out = dir.file("out.csv");
    write_file(in, kSmall);
    RecordChange limit(qxe::kOptSubstLimit);
    limit.value(40);
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 2);
    ASSERT_EQ(QX_SetOption(env.h, QXO_OUT_CHARSET, 0, "ISO-8859-1"), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), 2);

    // 100: the character set of a side.
    char text[128];
    int side = QXS_OUTPUT;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_CHARSET_NAME, &side, text, sizeof text), 0);
    EXPECT_STREQ(text, "ISO-8859-1");
    side = QXS_INPUT;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_CHARSET_NAME, &side, text, sizeof text), 0);
    EXPECT_STRNE(text, "");
    side = QXS_OUTPUT;
    char tiny[4] = "abc";
    EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_CHARSET_NAME, &side, tiny, sizeof tiny), QXR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(tiny, "");

    // 103-121: the counters of this transfer; a clean file has no encoding problems.
    for (int code = QXI_ENC_IN_TOTAL; code <= QXI_ENC_OUT_GENERAL; ++code) {
        if (code == QXI_TABLE_OWNER || code == QXI_NEEDS_OPTIMIZE) continue;
        int v = -1;
        EXPECT_EQ(QX_GetDatasetInfo(env.h, code, &v, nullptr, 0), 0) << code;
        EXPECT_EQ(v, 0) << code;
    }
    int v = -1;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_SUBSTITUTIONS_LEFT, &v, nullptr, 0), 0);
    EXPECT_EQ(v, 40);
    // 118: a text output holds any number as written, so no variable needs optimising.
    v = -1;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_NEEDS_OPTIMIZE, &v, nullptr, 0), 0);
    EXPECT_EQ(v, 0);
    // 117: a text input has no table owners.
    int table = 0;
    std::strcpy(text, "junk");
    EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_TABLE_OWNER, &table, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);

    // 122: the system's character set, also on handle 0.
    std::memset(text, 0, sizeof text);
    ASSERT_EQ(QX_GetDatasetInfo(0, QXI_SYSTEM_CODEPAGE, &v, text, sizeof text), 0);
    EXPECT_STRNE(text, "");
    EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_SYSTEM_CODEPAGE, &v, tiny, 1), QXR_BUFFER_TOO_SMALL);

    // 123 / 124: supported character sets answer exactly 1.
    const struct {
        const char *name;
        int supported;
    } sets[] = {{"UTF-8", 1}, {"ISO-8859-1", 1}, {"windows-1252", 1}, {"NO-SUCH-SET", 0}, {"", 1}};
    for (const auto &s : sets)
        for (int code : {QXI_IN_CHARSET_SUPPORTED, QXI_OUT_CHARSET_SUPPORTED}) {
            int answer = -1;
            EXPECT_EQ(QX_GetDatasetInfo(env.h, code, &answer, const_cast<char *>(s.name), 0), 0);
            EXPECT_EQ(answer, s.supported) << s.name << " " << code;
        }

    // 128: the value of a code, asked through *inout.
    ASSERT_EQ(QX_SetOption(env.h, QXO_OUT_VERSION, 13 | QXO_STATA_SE, nullptr), 0);
    v = QXO_OUT_VERSION;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_OPTION_VALUE, &v, nullptr, 0), 0);
    EXPECT_EQ(v, 13 | QXO_STATA_SE);
    EXPECT_NE(QX_SetOption(env.h, QXO_OUT_VERSION, 99, nullptr), 0) << "no such version";
    v = QXO_OUT_VERSION;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_OPTION_VALUE, &v, nullptr, 0), 0);
    EXPECT_EQ(v, 13 | QXO_STATA_SE) << "a refused value leaves the old one";

    // 130: the version a writer writes: the code's, else record 0's, else the format's default.
    v = QXF_STATA;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_OUTPUT_VERSION, &v, nullptr, 0), 0);
    EXPECT_EQ(v, 13);
    ASSERT_EQ(QX_SetOption(env.h, QXO_OUT_VERSION, 0, nullptr), 0);
    for (auto [format, version] : {std::pair{QXF_STATA, 12}, {QXF_SPSS, 18}, {QXF_DELIMITED, 0}}) {
        v = format;
        ASSERT_EQ(QX_GetDatasetInfo(env.h, QXI_OUTPUT_VERSION, &v, nullptr, 0), 0);
        EXPECT_EQ(v, version) << format;
    }

    // 129 (Windows only) and unknown codes fail.
    v = 5;
    EXPECT_LT(QX_GetDatasetInfo(env.h, QXI_64BIT, &v, nullptr, 0), 0);
    for (int code : {0, 1, 101, 126, 9999}) {
        EXPECT_LT(QX_GetDatasetInfo(env.h, code, &v, nullptr, 0), 0) << code;
        EXPECT_STRNE(QX_GetErrorMsg(env.h), "") << code;
    }
    EXPECT_LT(QX_GetDatasetInfo(987654, QXI_ENC_IN_TOTAL, &v, nullptr, 0), 0);
}

// The information callback: posts of QX_EngineControl(4) arrive whatever the filter says; the
// engine's own messages meet the filter, which it reads at each message (the program changes it
// in place).
TEST(SettingsApi, InformationCallbackAndLiveFilter) {
    Env env;
    std::vector<Posted> got;
    static info_filter filter{{0, 0, 0}};
    ASSERT_EQ(QX_SetInfoCallback(env.h, QXN_USER, &filter, 0, &got, collect_info), 0);

    ASSERT_EQ(QX_EngineControl(env.h, QXC_POST_INFO, reinterpret_cast<intptr_t>("Info:\t100% done %s"),
                               static_cast<intptr_t>(QXN_CLASS_INFO)),
              0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, QXN_USER);
    EXPECT_EQ(got[0].text, "Info:\t100% done %s") << "texts are never formats";
    EXPECT_EQ(static_cast<unsigned>(got[0].flags), QXN_CLASS_INFO);

    // The encodings listing is asked for by the user: it arrives whatever the filter says (the
    // console program's filter, "information and errors", leaves the information class out).
    filter.field[2] = QXN_FILTER_ERRORS;
    ASSERT_EQ(QX_SetOption(env.h, QXO_LIST_ENCODINGS, 0, "console"), 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[1].text.find("UTF-8"), std::string::npos);
    EXPECT_NE(got[1].flags & static_cast<int>(QXN_CLASS_INFO), 0);
    filter.field[2] = QXN_FILTER_VERBOSE;  // in place, without registering again

    // A warning of a transfer (short rows) meets the filter the same way.
    TempDir dir;
    std::string in = dir.file("short.csv");
    write_file(in, "a,b,c\n1,2,3\n4\n");
    for (int32_t mask : {QXN_FILTER_ERRORS, QXN_FILTER_INFO}) {
        filter.field[2] = mask;
        got.clear();
        ASSERT_EQ(open_delimited(env.h, in), 3) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_InitReadOnly(env.h), 0);
        while (QX_ReadRecord(env.h) == 0) {
        }
        bool warned = false;
        for (const Posted &p : got) warned = warned || (p.flags & static_cast<int>(QXN_CLASS_WARNING)) != 0;
        EXPECT_EQ(warned, mask == QXN_FILTER_INFO) << std::hex << mask;
    }

    // Without a callback nothing is delivered and nothing fails.
    ASSERT_EQ(QX_SetInfoCallback(env.h, QXN_USER, &filter, 0, nullptr, nullptr), 0);
    got.clear();
    EXPECT_EQ(QX_EngineControl(env.h, QXC_POST_INFO, reinterpret_cast<intptr_t>("x"), 0), 0);
    EXPECT_TRUE(got.empty());
    EXPECT_LT(QX_EngineControl(env.h, 99, 0, 0), 0);
}

// What the engine reads and writes, asked without an environment.
TEST(SettingsApi, FormatSupport) {
    const struct {
        int code;
        intptr_t support;
    } cases[] = {{QXF_STATA, QXFS_READ | QXFS_WRITE}, {QXF_ACCESS, QXFS_READ}, {QXF_HTML, QXFS_WRITE},
                 {QXF_RATS, 0}, {9999, 0}};
    for (const auto &c : cases) EXPECT_EQ(QX_EngineControl(0, QXC_FORMAT_SUPPORT, c.code, 0), c.support) << c.code;
}

// The overwrite question: asked only with a callback whose mask has bit 1; otherwise an existing
// output is overwritten without asking.
TEST(SettingsApi, OverwriteQuestion) {
    TempDir dir;
    std::string in = dir.file("small.csv"), out = dir.file("out.csv");
    write_file(in, kSmall);
    struct Case {
        bool registered;
        int mask;
        int answer;
        bool asked;
        int result;
    } cases[] = {
        {false, 3, 0, false, 0},
        {true, QXQ_FORMATS_MISSING, 0, false, 0},
        {true, 0, 0, false, 0},
        {true, QXQ_OUTPUT_EXISTS, 1, true, 0},
        {true, QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING, 0, true, QXR_DECLINED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + (c.registered ? " registered" : " none"));
        write_file(out, "old\n");
        Env env;
        Asked asked;
        asked.answer = c.answer;
        if (c.registered) {
            ASSERT_EQ(QX_SetCallbackFunc(env.h, c.mask, &asked, ask), 0);
        }
        ASSERT_EQ(open_delimited(env.h, in), 2);
        EXPECT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), c.result) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(asked.calls, c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(asked.kind, QXQ_OUTPUT_EXISTS);
            EXPECT_EQ(asked.name, out);
            EXPECT_EQ(asked.what, QXQ_WHAT_FILE);
        }
        if (c.result == 0) {
            EXPECT_EQ(QX_TransferNRecords(env.h, 8), 2);
        }
        EXPECT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(lines_of(read_file(out)).size(), c.result == 0 ? 3u : 1u);
    }

    // A later registration wins; NULL removes the callback.
    write_file(out, "old\n");
    Env env;
    Asked first, second;
    ASSERT_EQ(QX_SetCallbackFunc(env.h, 3, &first, ask), 0);
    ASSERT_EQ(QX_SetCallbackFunc(env.h, 3, &second, nullptr), 0);
    ASSERT_EQ(open_delimited(env.h, in), 2);
    EXPECT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0);
    EXPECT_EQ(first.calls + second.calls, 0);
}
