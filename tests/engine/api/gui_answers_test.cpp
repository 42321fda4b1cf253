// The answers of the C interface that the windowed program relies on, in the order it asks:
// messages while it reads, members and their kinds, character sets, variable types, type
// changes, viewer texts, the output member, value labels from a transport library of formats,
// and the percentage of a transfer in batches.
#include <gtest/gtest.h>
#include <readstat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/qxengn32.h"

using namespace api_test;

namespace {

const std::string kCorpus = std::string(QX_ENGINE_FIXTURES) + "/corpus";

// Everything the information callback received.
struct Received {
    struct Message {
        int kind;
        std::string text;
        int flags;
    };
    std::vector<Message> messages;
    int count(int kind) const {
        int n = 0;
        for (const Message &m : messages) n += m.kind == kind;
        return n;
    }
    bool has(int kind, const std::string &part) const {
        for (const Message &m : messages)
            if (m.kind == kind && m.text.find(part) != std::string::npos) return true;
        return false;
    }
};

int on_info(int kind, const char *text, int flags, void *context) {
    static_cast<Received *>(context)->messages.push_back({kind, text != nullptr ? text : "", flags});
    return 0;
}

int open_input(int env, int code, const std::string &path) {
    static transfer_settings ts{};
    QX_SetTransferSettings(env, QXF_DELIMITED, &ts, QXPH_INPUT);
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    return QX_OpenInputFile(env, code, path.c_str());
}

// Opens and reads the dictionary of a file; the number of variables, or -100 when the open failed.
int read_input(int env, int code, const std::string &path) {
    if (open_input(env, code, path) != 0) return -100;
    const int n = QX_ReadDict(env);
    QX_SelectAllVars(env);
    return n;
}

std::string charset_of(int env, int side) {
    char text[100] = "unset";
    int which = side;
    EXPECT_EQ(QX_GetDatasetInfo(env, QXI_CHARSET_NAME, &which, text, sizeof text), 0);
    return text;
}

ssize_t write_to_file(const void *data, size_t len, void *ctx) {
    return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
}

// A transport library of one member written by readstat: string columns of 40 bytes, or with
// `formats` numbers and strings that name SAS formats.
void write_xport(const std::string &path, const char *member, const std::vector<std::string> &names,
                 const std::vector<std::vector<std::string>> &rows, const std::vector<std::string> &formats = {}) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, write_to_file);
    readstat_writer_set_table_name(w, member);
    std::vector<readstat_variable_t *> vars;
    for (size_t c = 0; c < names.size(); ++c) {
        const bool number = !formats.empty() && formats[c][0] != '$';
        vars.push_back(readstat_add_variable(w, names[c].c_str(), number ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING,
                                             number ? 0 : 40));
        if (!formats.empty()) readstat_variable_set_format(vars.back(), formats[c].c_str());
    }
    ASSERT_EQ(readstat_begin_writing_xport(w, out, static_cast<long>(rows.size())), READSTAT_OK);
    for (const auto &row : rows) {
        readstat_begin_row(w);
        for (size_t c = 0; c < vars.size(); ++c) {
            if (readstat_variable_get_type(vars[c]) == READSTAT_TYPE_DOUBLE)
                readstat_insert_double_value(w, vars[c], std::stod(row[c]));
            else
                readstat_insert_string_value(w, vars[c], row[c].c_str());
        }
        readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

const std::vector<std::string> kCntloutColumns = {"FMTNAME", "START", "END", "LABEL", "TYPE", "HLO"};
const std::vector<std::vector<std::string>> kCntloutRows = {
    {"YESNO", "1", "1", "Yes", "N", ""},
    {"YESNO", "2", "2", "No", "N", ""},
    {"SEXF", "m", "m", "Male", "C", ""},
    {"SEXF", "f", "f", "Female", "C", ""},
    {"YESNO", "**OTHER**", "**OTHER**", "Else", "N", "O"},
};

}  // namespace

// Kind 1 messages for the user with their classes, kind 4 diagnostics for the internal log; only
// the kinds registered for, and only the classes the filter (read live) lets through.
TEST(GuiAnswers, InformationCallbackKindsClassesAndFilter) {
    TempDir dir;
    const std::string in = dir.file("twice.csv");
    write_file(in, "a,a,b\n1,2,x\n3,4,y\n");  // a repeated name is renamed: a warning

    Received got;
    info_filter filter{{0, 0, QXN_FILTER_VERBOSE}};
    {
        Env env;
        ASSERT_EQ(QX_SetInfoCallback(env.h, QXN_USER | QXN_DIAGNOSTIC, &filter, 0, &got, on_info), 0);
        ASSERT_EQ(read_input(env.h, QXF_DELIMITED, in), 3);
        EXPECT_TRUE(got.has(QXN_DIAGNOSTIC, "opened as"));
        EXPECT_TRUE(got.has(QXN_DIAGNOSTIC, "3 variables, 2 records"));
        for (const auto &m : got.messages) {
            if (m.kind == QXN_DIAGNOSTIC) {
                EXPECT_EQ(m.flags, QXN_INTERNAL) << m.text;
            }
            if (m.kind == QXN_USER && m.text.rfind("Warning:\t", 0) == 0) {
                EXPECT_NE(m.flags & QXN_CLASS_WARNING, 0u) << m.text;
                EXPECT_EQ(m.flags & (QXN_CLASS_ERROR | QXN_CLASS_INFO), 0u) << m.text;
            }
        }
        EXPECT_GE(got.count(QXN_USER), 1) << "the renamed column is a warning";

        // Critical errors only, changed in place: the warning no longer comes, the diagnostics
        // (internal log) still do.
        got.messages.clear();
        filter.field[QXIF_CLASS_MASK] = QXN_FILTER_ERRORS;
        ASSERT_EQ(read_input(env.h, QXF_DELIMITED, in), 3);
        EXPECT_EQ(got.count(QXN_USER), 0);
        EXPECT_GE(got.count(QXN_DIAGNOSTIC), 2);
    }
    {
        // The console program registers for kind 1 only.
        got.messages.clear();
        filter.field[QXIF_CLASS_MASK] = QXN_FILTER_INFO;
        Env env;
        ASSERT_EQ(QX_SetInfoCallback(env.h, QXN_USER, &filter, 0, &got, on_info), 0);
        ASSERT_EQ(read_input(env.h, QXF_DELIMITED, in), 3);
        EXPECT_EQ(got.count(QXN_DIAGNOSTIC), 0);
        EXPECT_GE(got.count(QXN_USER), 1);
        QX_EngineControl(env.h, QXC_POST_INFO, reinterpret_cast<intptr_t>("100% done"), QXN_INFO);
        EXPECT_TRUE(got.has(QXN_USER, "100% done"));
    }
}

// Field [0] of the filter lets a read go on after an error in the formats file, as the option
// record does; without either the read fails with the message.
TEST(GuiAnswers, FormatErrorsStopUnlessTheFilterSaysGoOn) {
    TempDir dir;
    const std::string junk = dir.file("junk.fmts");
    write_file(junk, std::string(400, 'j'));
    const std::string data = kCorpus + "/xport/SSHSV1_A.xpt";
    for (int go_on : {0, 1}) {
        Received got;
        info_filter filter{{go_on, 0, QXN_FILTER_INFO}};
        Env env;
        QX_SetInfoCallback(env.h, QXN_USER | QXN_DIAGNOSTIC, &filter, 0, &got, on_info);
        QX_SetOption(env.h, QXO_SAS_FORMATS_ON, 1, nullptr);
        QX_SetOption(env.h, QXO_SAS_FORMATS_FILE, 0, junk.c_str());
        ASSERT_EQ(open_input(env.h, QXF_SAS_XPORT, data), 0);
        const int n = QX_ReadDict(env.h);
        if (go_on) {
            EXPECT_GT(n, 0) << QX_GetErrorMsg(env.h);
            EXPECT_TRUE(got.has(QXN_USER, "no value labels were read"));
        } else {
            EXPECT_LT(n, 1);
            EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("junk.fmts"), std::string::npos) << QX_GetErrorMsg(env.h);
        }
    }
}

// Every input with members answers "table" for each member by name (any case); the owner of a
// member that has none is empty. Asking about a member that is not there, or an input without
// members, fails with a message and leaves the kind as the caller preset it.
TEST(GuiAnswers, MemberKindAndOwner) {
    Env env;
    ASSERT_EQ(open_input(env.h, QXF_SAS_XPORT, kCorpus + "/xport/paxraw_d_short+SSHSV1_A.xpt"), 0);
    ASSERT_NE(QX_FormatHasMembers(env.h), 0);
    ASSERT_EQ(QX_ReadMembers(env.h), 2);
    for (int i = 0; i < 2; ++i) {
        char name[520] = {};
        ASSERT_EQ(QX_GetMemberName(env.h, i, name, sizeof name), 0);
        int kind = -1;
        EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_DB_MEMBER_KIND, &kind, name, 0), 0) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(kind, QXI_KIND_TABLE) << name;
        char owner[520] = "junk";
        int index = i;
        EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_TABLE_OWNER, &index, owner, sizeof owner), 0);
        EXPECT_STREQ(owner, "");
    }
    int kind = -1;
    char lower[] = "sshsv1_a";
    EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_DB_MEMBER_KIND, &kind, lower, 0), 0);
    EXPECT_EQ(kind, QXI_KIND_TABLE);

    kind = -1;
    char absent[] = "NOSUCH";
    EXPECT_LT(QX_GetDatasetInfo(env.h, QXI_DB_MEMBER_KIND, &kind, absent, 0), 0);
    EXPECT_EQ(kind, -1);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("NOSUCH"), std::string::npos);
    int index = 2;
    char owner[520];
    EXPECT_LT(QX_GetDatasetInfo(env.h, QXI_TABLE_OWNER, &index, owner, sizeof owner), 0);

    TempDir dir;
    const std::string csv = dir.file("plain.csv");
    write_file(csv, "a\n1\n");
    Env plain;
    ASSERT_EQ(read_input(plain.h, QXF_DELIMITED, csv), 1);
    kind = -1;
    char any[] = "plain";
    EXPECT_LT(QX_GetDatasetInfo(plain.h, QXI_DB_MEMBER_KIND, &kind, any, 0), 0);
    EXPECT_EQ(kind, -1);
}

// The input's character set is the one the file declares or the engine reads it in, not the
// setting alone; the output's is the one set for it; "system" in the C locale is UTF-8, and the
// system code page says so too.
TEST(GuiAnswers, CharacterSetNames) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const struct Case {
        int code;
        std::string path;
        const char *expected;
    } cases[] = {
        {QXF_SPSS, kCorpus + "/spss/electric.sav", "WINDOWS-1252"},
        {QXF_SPSS, kCorpus + "/spss/labelled-num.sav", "UTF-8"},
        {QXF_STATA, kCorpus + "/stata/stata-compat-118.dta", "UTF-8"},
        {QXF_SAS_XPORT, kCorpus + "/xport/SSHSV1_A.xpt", "WINDOWS-1252"},  // names none: read as Latin 1
    };
    for (const Case &c : cases) {
        Env env;
        ASSERT_GT(read_input(env.h, c.code, c.path), 0) << c.path << ": " << QX_GetErrorMsg(env.h);
        EXPECT_EQ(charset_of(env.h, QXS_INPUT), c.expected) << c.path;
    }

    TempDir dir;
    const std::string csv = dir.file("plain.csv");
    write_file(csv, "a\n1\n");
    Env env;
    ASSERT_EQ(read_input(env.h, QXF_DELIMITED, csv), 1);
    EXPECT_EQ(charset_of(env.h, QXS_INPUT), "UTF-8");
    ASSERT_EQ(QX_SetOption(env.h, QXO_OUT_CHARSET, 0, "ISO-8859-2"), 0);
    EXPECT_EQ(charset_of(env.h, QXS_OUTPUT), "ISO-8859-2");
    ASSERT_EQ(QX_SetOption(env.h, QXO_OUT_CHARSET, 0, "system"), 0);
    EXPECT_EQ(charset_of(env.h, QXS_OUTPUT), "UTF-8");
    char cp[128] = {};
    int ignored = 0;
    EXPECT_EQ(QX_GetDatasetInfo(env.h, QXI_SYSTEM_CODEPAGE, &ignored, cp, sizeof cp), 0);
    EXPECT_STREQ(cp, "UTF-8");
    int bad_side = 3;
    char text[100];
    EXPECT_LT(QX_GetDatasetInfo(env.h, QXI_CHARSET_NAME, &bad_side, text, sizeof text), 0);
    std::setlocale(LC_ALL, saved.c_str());
}

// One flag each, as the viewer's label tip names them: a labelled number is "VALUE LABEL", a
// labelled string stays a string (so that combine builds a text variable from it).
TEST(GuiAnswers, VariableTypesOfLabelledVariables) {
    const struct Case {
        int code;
        std::string path;
        const char *var;
        int type;
    } cases[] = {
        {QXF_SPSS, kCorpus + "/spss/labelled-num.sav", "VAR00002", QXV_VALUE_LABEL},
        {QXF_SPSS, kCorpus + "/spss/labelled-str.sav", "gender", QXV_STRING},
        {QXF_SPSS, kCorpus + "/spss/testdata.sav", "factor_numeric", QXV_VALUE_LABEL},
        {QXF_SPSS, kCorpus + "/spss/testdata.sav", "numeric", QXV_NUMBER},
        {QXF_STATA, kCorpus + "/stata/stata-dta-partially-labeled.dta", "cats", QXV_VALUE_LABEL},
        {QXF_STATA, kCorpus + "/stata/stata13_dates.dta", "day", QXV_DATE},
        {QXF_STATA, kCorpus + "/stata/stata13_dates.dta", "ms", QXV_DATETIME},
        {QXF_SAS_XPORT, kCorpus + "/xport/SSHSV1_A.xpt", "SEQN", QXV_NUMBER},
    };
    for (const Case &c : cases) {
        Env env;
        ASSERT_GT(read_input(env.h, c.code, c.path), 0) << c.path << ": " << QX_GetErrorMsg(env.h);
        const int v = var_index(env.h, c.var);
        ASSERT_GE(v, 0) << c.path << " " << c.var;
        EXPECT_EQ(QX_GetVarType(env.h, v), c.type) << c.path << " " << c.var;
        if (std::string(c.var) == "gender") {
            EXPECT_GT(QX_GetNValueLabels(env.h, v), 0) << "a labelled string";
        }
        ASSERT_EQ(QX_InitReadOnly(env.h), 0);
        ASSERT_EQ(QX_ReadRecord(env.h), 0);
        const void *value = nullptr;
        int type = 0;
        QX_GetVarData(env.h, v, &value, &type);
        EXPECT_EQ(type, c.type) << "QX_GetVarData gives the same type";
    }
}

// The Quick Type Changer (dictionary option 11) and the forced types of code 201: names that
// match nothing and changes of kind on an input whose kinds are fixed are errors with a message,
// and nothing changes; the others change and say so.
TEST(GuiAnswers, TypeChangesReportUnknownNamesAndRefusedKinds) {
    TempDir dir;
    const std::string csv = dir.file("people.csv");
    write_file(csv, "id,name,age\n1,Ann,34\n2,Bob,19\n");
    Env text;
    ASSERT_EQ(read_input(text.h, QXF_DELIMITED, csv), 3);
    const int age = var_index(text.h, "age"), name = var_index(text.h, "name");
    char list[] = "age, NAME";
    ASSERT_EQ(QX_SetDictOption(text.h, QXD_QUICK_TYPES, QXD_TYPE_STRING, list, 0), 0) << QX_GetErrorMsg(text.h);
    EXPECT_STREQ(QX_GetErrorMsg(text.h), "2 variable type(s) changed");
    EXPECT_EQ(QX_GetTType(text.h, age), QXT_STRING) << "delimited text may change kind";
    char with_unknown[] = "id nosuch other";
    EXPECT_EQ(QX_SetDictOption(text.h, QXD_QUICK_TYPES, QXD_TYPE_INT, with_unknown, 0), QXR_UNKNOWN_VARIABLE);
    EXPECT_STREQ(QX_GetErrorMsg(text.h), "Invalid variable names: nosuch, other");
    EXPECT_EQ(QX_GetTType(text.h, var_index(text.h, "id")), QXT_DOUBLE) << "a list with a bad name changes nothing";
    char none[] = " , ";
    EXPECT_LT(QX_SetDictOption(text.h, QXD_QUICK_TYPES, QXD_TYPE_INT, none, 0), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(text.h)), "");
    EXPECT_EQ(QX_GetTType(text.h, name), QXT_STRING);

    // An SPSS file keeps its kinds: number to string or date is refused, within numbers it is not.
    Env sav;
    ASSERT_GT(read_input(sav.h, QXF_SPSS, kCorpus + "/spss/testdata.sav"), 0);
    std::string number_var, string_var;
    for (int i = 0; QX_GetVarName(sav.h, i) != nullptr; ++i) {
        const int t = QX_GetVarType(sav.h, i);
        if (t == QXV_NUMBER && number_var.empty()) number_var = QX_GetVarName(sav.h, i);
        if (t == QXV_STRING && string_var.empty()) string_var = QX_GetVarName(sav.h, i);
    }
    ASSERT_FALSE(number_var.empty());
    ASSERT_FALSE(string_var.empty());
    const int nv = var_index(sav.h, number_var.c_str());
    const struct Case {
        int code;
        std::string list;
        int result;
        std::string message;
    } cases[] = {
        {QXD_TYPE_STRING, number_var, QXR_TYPE_REFUSED, "Invalid type change for variable: " + number_var},
        {QXD_TYPE_DATE, number_var, QXR_TYPE_REFUSED, "Invalid type change for variable: " + number_var},
        {QXD_TYPE_DOUBLE, number_var + " " + string_var, QXR_TYPE_REFUSED,
         "Invalid type change for variable: " + string_var},
        {QXD_TYPE_INT, number_var, 0, "1 variable type(s) changed"},
    };
    for (const Case &c : cases) {
        std::string l = c.list;
        EXPECT_EQ(QX_SetDictOption(sav.h, QXD_QUICK_TYPES, c.code, l.data(), 0), c.result) << c.list;
        EXPECT_EQ(QX_GetErrorMsg(sav.h), c.message) << c.list;
        EXPECT_EQ(QX_GetTType(sav.h, nv), c.result == 0 ? QXT_INT : QXT_DOUBLE) << c.list;
    }

    // Code 201 takes input names and the same rule.
    EXPECT_EQ(QX_SetOption(sav.h, QXO_FORCE_TYPE, QXW_STRING, number_var.c_str()), QXR_TYPE_REFUSED);
    EXPECT_EQ(QX_GetErrorMsg(sav.h), "Invalid type change for variable: " + number_var);
    EXPECT_EQ(QX_SetOption(sav.h, QXO_FORCE_TYPE, QXW_DATE, number_var.c_str()), QXR_TYPE_REFUSED);
    EXPECT_EQ(QX_SetOption(sav.h, QXO_FORCE_TYPE, QXW_LONG, "nosuch"), QXR_UNKNOWN_VARIABLE);
    EXPECT_EQ(std::string(QX_GetErrorMsg(sav.h)), "Invalid variable name: nosuch");
    EXPECT_EQ(QX_SetOption(sav.h, QXO_FORCE_TYPE, QXW_LONG, number_var.c_str()), 0);
    EXPECT_EQ(QX_GetTType(sav.h, nv), QXT_LONG);
    EXPECT_LT(QX_SetTType(sav.h, nv, QXT_STRING), 0) << "the radio buttons keep to the same rule";
    EXPECT_EQ(QX_GetTType(sav.h, nv), QXT_LONG);
}

// The viewer asks for numbers in general format; without it a number comes as its target type
// shows it.
TEST(GuiAnswers, GeneralFormatSwitchesNumberTexts) {
    TempDir dir;
    const std::string csv = dir.file("numbers.csv");
    write_file(csv, "x,y\n2.71828182845904,1234.5\n");
    Env env;
    ASSERT_EQ(read_input(env.h, QXF_DELIMITED, csv), 2);
    ASSERT_EQ(QX_SetTType(env.h, 1, QXT_LONG), 0);
    ASSERT_EQ(QX_SetTType(env.h, 0, QXT_FLOAT), 0);
    auto cells = [&]() {
        EXPECT_EQ(QX_InitReadOnly(env.h), 0);
        EXPECT_EQ(QX_ReadRecord(env.h), 0);
        std::pair<std::string, std::string> out;
        char buf[64];
        EXPECT_GE(QX_CopyVarDataStr(env.h, 0, buf, sizeof buf), 0);
        out.first = buf;
        EXPECT_GE(QX_CopyVarDataStr(env.h, 1, buf, sizeof buf), 0);
        out.second = buf;
        return out;
    };
    const auto target = cells();
    EXPECT_EQ(target.first, "2.718282");
    EXPECT_EQ(target.second, "1235");
    ASSERT_EQ(QX_UseGFormat(env.h, 1), 0);
    const auto general = cells();
    EXPECT_EQ(general.first, "2.71828182845904");
    EXPECT_EQ(general.second, "1234.5");
    ASSERT_EQ(QX_UseGFormat(env.h, 0), 0);
    EXPECT_EQ(cells(), target);
}

// The member name the program gives the output (DB parameter 5 of the write side) names the data
// set of a transport file; without one, or "*", the file's stem does.
TEST(GuiAnswers, OutputMemberNamesTheTransportMember) {
    TempDir dir;
    const std::string csv = dir.file("people.csv");
    write_file(csv, "id,name\n1,Ann\n2,Bob\n");
    const struct Case {
        const char *member;
        const char *expected;
    } cases[] = {{"Survey", "SURVEY"}, {nullptr, "OUT"}, {"*", "OUT"}, {"two words", "TWO_WORD"}};
    for (const Case &c : cases) {
        const std::string out = dir.file("out.xpt");
        std::remove(out.c_str());
        {
            Env env;
            ASSERT_EQ(read_input(env.h, QXF_DELIMITED, csv), 2);
            if (c.member != nullptr) {
                ASSERT_EQ(QX_DBSetParm(env.h, QXS_OUTPUT, QXP_TABLE, c.member), 0);
            }
            ASSERT_EQ(QX_OpenOutFile(env.h, QXF_SAS_XPORT, out.c_str()), 0) << QX_GetErrorMsg(env.h);
            ASSERT_EQ(QX_TransferNRecords(env.h, 8), 2);
            ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
        }
        Env back;
        ASSERT_EQ(open_input(back.h, QXF_SAS_XPORT, out), 0);
        char name[520] = {};
        ASSERT_EQ(QX_GetMemberName(back.h, 0, name, sizeof name), 0);
        EXPECT_STREQ(name, c.expected);
    }
}

// Value labels from a data set of formats (PROC FORMAT's CNTLOUT=) in a transport library, read
// like a data set of formats: the member the settings name, else SAS_FMTS, else the only one.
TEST(GuiAnswers, TransportFormatsFileLabelsTheVariables) {
    TempDir dir;
    const std::string data = dir.file("data.xpt");
    write_xport(data, "DATA", {"ANSWER", "SEX", "PLAIN"}, {{"1", "m", "7"}, {"2", "f", "8"}},
                {"YESNO.", "$SEXF.", "BEST12."});
    const std::string fmts = dir.file("fmts.xpt");
    write_xport(fmts, "SAS_FMTS", kCntloutColumns, kCntloutRows);
    // A library of two members: another data set first, then the formats under another name.
    const std::string first = dir.file("first.xpt"), renamed = dir.file("renamed.xpt");
    write_xport(first, "OTHER", {"X"}, {{"a"}});
    write_xport(renamed, "MYFMTS", kCntloutColumns, kCntloutRows);
    const std::string library = dir.file("library.xpt");
    write_file(library, read_file(first) + read_file(renamed).substr(240));

    struct Case {
        std::string file;
        const char *member;  // code 90
        bool labelled;
        const char *message;
    } cases[] = {
        {fmts, "", true, ""},
        {fmts, "sas_fmts", true, ""},
        {library, "MYFMTS", true, ""},
        {library, "", false, "has no data set SAS_FMTS (its members: OTHER, MYFMTS)"},
        {renamed, "", true, ""},  // the only member
        {library, "NOSUCH", false, "has no data set NOSUCH"},
    };
    for (const Case &c : cases) {
        Env env;
        QX_SetOption(env.h, QXO_SAS_FORMATS_ON, 1, nullptr);
        QX_SetOption(env.h, QXO_SAS_FORMATS_DATASET, 0, c.member);
        QX_SetOption(env.h, QXO_SAS_FORMATS_FILE, 0, c.file.c_str());
        ASSERT_EQ(open_input(env.h, QXF_SAS_XPORT, data), 0);
        const int n = QX_ReadDict(env.h);
        if (!c.labelled) {
            EXPECT_LT(n, 1) << c.file << " " << c.member;
            EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find(c.message), std::string::npos) << QX_GetErrorMsg(env.h);
            continue;
        }
        ASSERT_EQ(n, 3) << c.file << " " << c.member << ": " << QX_GetErrorMsg(env.h);
        EXPECT_NE(QX_AreValueLabelsPresent(env.h), 0);
        EXPECT_EQ(QX_GetVarType(env.h, 0), QXV_VALUE_LABEL);
        EXPECT_EQ(QX_GetVarType(env.h, 2), QXV_NUMBER);
        ASSERT_EQ(QX_GetNValueLabels(env.h, 0), 2) << "OTHER is left out";
        int value = 0;
        const char *label = nullptr;
        ASSERT_EQ(QX_GetValueLabel(env.h, 1, &value, &label), 0);
        EXPECT_EQ(value, 2);
        EXPECT_STREQ(label, "No");
        ASSERT_EQ(QX_GetNValueLabels(env.h, 1), 2);
        const char *text = nullptr;
        ASSERT_EQ(QX_GetValueLabelStr(env.h, 1, &text, &label), 0);
        EXPECT_STREQ(text, "f");
        EXPECT_STREQ(label, "Female");
        EXPECT_EQ(QX_GetNValueLabels(env.h, 2), 0);
    }
}

// The percentage counts the records handed over against the case count, batch by batch, never
// what the reader has read ahead; without a case count it says so.
TEST(GuiAnswers, PercentCountsRecordsDelivered) {
    TempDir dir;
    const std::string out = dir.file("out.csv");
    Env env;
    ASSERT_GT(read_input(env.h, QXF_SPSS, kCorpus + "/spss/llz.zsav"), 0);
    const int n = QX_GetNCases(env.h);
    ASSERT_EQ(n, 4670);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    int moved = 0, b = 0, updates = 0;
    double next = 1.0;  // the program's exact comparison with the next whole percent
    do {
        b = QX_TransferNRecords(env.h, 8);
        ASSERT_GE(b, 0) << QX_GetErrorMsg(env.h);
        moved += b;
        const int p = QX_GetPercentTransferred(env.h);
        ASSERT_EQ(p, moved * 100 / n) << "after " << moved << " records";
        if (p == next) {
            next += 1.0;
            ++updates;
        }
    } while (b == 8);
    EXPECT_EQ(moved, n);
    EXPECT_EQ(updates, 100) << "every whole percent was shown once";
    EXPECT_EQ(QX_CloseFiles(env.h), 0);

    // An optimisation pass counts the same way, and the transfer after it starts again at 0.
    Env opt;
    ASSERT_GT(read_input(opt.h, QXF_SPSS, kCorpus + "/spss/llz.zsav"), 0);
    ASSERT_EQ(QX_OptimizeInitEx(opt.h, QXF_DELIMITED, 0), 0) << QX_GetErrorMsg(opt.h);
    int examined = 0;
    do {
        b = QX_OptimizeDo(opt.h, 8);
        ASSERT_GE(b, 0) << QX_GetErrorMsg(opt.h);
        examined += b;
        ASSERT_EQ(QX_GetPercentTransferred(opt.h), examined * 100 / n) << "after " << examined;
    } while (b == 8);
    ASSERT_EQ(QX_OpenOutFile(opt.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(opt.h);
    EXPECT_EQ(QX_GetPercentTransferred(opt.h), 0);
    ASSERT_EQ(QX_TransferNRecords(opt.h, 8), 8);
    EXPECT_EQ(QX_GetPercentTransferred(opt.h), 0);

    // A delimited file whose dictionary was guessed from its first lines has no case count.
    std::string text = "a\n";
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + "\n";
    const std::string csv = dir.file("long.csv");
    write_file(csv, text);
    RecordChange lines(QXOR_MAX_LINES_RD);
    lines.value(20);
    Env unknown;
    ASSERT_EQ(read_input(unknown.h, QXF_DELIMITED, csv), 1);
    EXPECT_LT(QX_GetNCases(unknown.h), 0);
    ASSERT_EQ(QX_OpenOutFile(unknown.h, QXF_DELIMITED, out.c_str()), 0) << QX_GetErrorMsg(unknown.h);
    ASSERT_EQ(QX_TransferNRecords(unknown.h, 8), 8);
    EXPECT_EQ(QX_GetPercentTransferred(unknown.h), QXR_NO_CASE_COUNT);
}
