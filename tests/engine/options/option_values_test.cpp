// Effective option values: records read at use time, and QX_SetOption codes that take a record's
// place on one environment.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"

namespace {

// Changes a record the way a program does and puts it back afterwards: the table is shared by
// every test in the process.
class RecordChange {
public:
    explicit RecordChange(int index) : r_(QX_GetOptionDesc(index)), saved_(*r_) {}
    RecordChange &value(int v) {
        r_->value = v;
        return *this;
    }
    RecordChange &text(const char *t) {
        if (owned_) std::free(r_->text);
        r_->text = nullptr;
        QX_AssignString(&r_->text, t, 0);
        owned_ = true;
        return *this;
    }
    ~RecordChange() {
        if (owned_) std::free(r_->text);
        *r_ = saved_;
    }

private:
    option_record *r_;
    option_record saved_;
    bool owned_ = false;
};

TEST(OptionValues, RecordsAreReadLiveAndNormalised) {
    qxe::CodeSettings none;
    qxe::OptionView view(&none);
    EXPECT_EQ(view.text(qxe::kOptWriteEncoding), "system");
    EXPECT_EQ(view.value(qxe::kOptSubstLimit), 100);
    EXPECT_EQ(view.text(qxe::kOptLineEndings), "unix");
    {
        RecordChange limit(qxe::kOptSubstLimit);
        limit.value(7);
        EXPECT_EQ(view.value(qxe::kOptSubstLimit), 7) << "no value is cached";
    }
    EXPECT_EQ(view.value(qxe::kOptSubstLimit), 100);

    // A string record that is NULL, empty or "none" in any case is empty, not its default.
    for (const char *t : {static_cast<const char *>(nullptr), "", "none", "NONE"}) {
        RecordChange miss(qxe::kOptReadMissingValue);
        miss.text(t);
        EXPECT_EQ(view.text(qxe::kOptReadMissingValue), "") << (t ? t : "(null)");
        EXPECT_EQ(qxe::record_text(qxe::kOptReadMissingValue), "");
    }
    // set_opt leaves value 0: that is the first keyword / no character, not the default.
    {
        RecordChange names(qxe::kOptReadVarNames), quote(qxe::kOptReadQuoteChar), yes(qxe::kOptWriteVarNames);
        names.value(0);
        quote.value(0);
        yes.value(0);
        EXPECT_EQ(view.value(qxe::kOptReadVarNames), 0);
        EXPECT_EQ(view.text(qxe::kOptReadVarNames), "autosense");
        EXPECT_EQ(view.value(qxe::kOptReadQuoteChar), 0);
        EXPECT_EQ(view.value(qxe::kOptWriteVarNames), 0);
    }
    // A keyword value outside the list falls back to the default's index.
    {
        RecordChange ends(qxe::kOptLineEndings);
        ends.value(7);
        EXPECT_EQ(qxe::record_keyword(qxe::kOptLineEndings), 2);
        ends.value(-1);
        EXPECT_EQ(view.text(qxe::kOptLineEndings), "unix");
    }
    // The console program stores a character as a signed byte.
    {
        RecordChange quote(qxe::kOptWriteQuoteChar);
        quote.value(-23);
        EXPECT_EQ(view.value(qxe::kOptWriteQuoteChar), 0xE9);
    }
    EXPECT_EQ(view.value(-1), 0);
    EXPECT_EQ(view.text(qxe::kOptionCount), "");
}

TEST(OptionValues, DelimitersAreKeywordsOrCharacters) {
    struct Case {
        int record;
        int value;
        bool keyword;
        int result;
    };
    const Case cases[] = {
        {qxe::kOptReadDelimiter, 0, true, 0},     {qxe::kOptReadDelimiter, 5, true, 5},
        {qxe::kOptReadDelimiter, 6, false, 6},    {qxe::kOptReadDelimiter, ';', false, ';'},
        {qxe::kOptReadDelimiter, -23, false, 0xE9}, {qxe::kOptWriteDelimiter, 4, true, 4},
        {qxe::kOptWriteDelimiter, 5, false, 5},   {qxe::kOptWriteDelimiter, '|', false, '|'},
    };
    for (const Case &c : cases) {
        qxe::KeywordOrChar k = qxe::decode_keyword_or_char(c.record, c.value);
        EXPECT_EQ(k.is_keyword, c.keyword) << c.record << " " << c.value;
        EXPECT_EQ(k.is_keyword ? k.keyword : k.character, c.result) << c.record << " " << c.value;
    }
    RecordChange delim(qxe::kOptReadDelimiter);
    delim.value(2);
    qxe::OptionView view;
    EXPECT_EQ(view.text(qxe::kOptReadDelimiter), "tab");
    delim.value('#');
    EXPECT_EQ(view.value(qxe::kOptReadDelimiter), '#');
    EXPECT_EQ(view.text(qxe::kOptReadDelimiter), "");
}

TEST(OptionValues, CodesTakeTheirRecordsPlaceOnTheirEnvironmentOnly) {
    // Records moved away from the codes' values, so that each code visibly wins.
    RecordChange sas(qxe::kOptReadSasFormats), paths(qxe::kOptNoFullPaths), factors(qxe::kOptRFactors),
        concat(qxe::kOptWksConcatPages), wmiss(qxe::kOptWksMissingValue), file(qxe::kOptSasFormatsFile);
    sas.value(1);
    paths.value(0);
    factors.value(1);
    concat.value(0);
    wmiss.text("N/A");
    file.text("/data/formats.sas7bcat");

    struct ValueCase {
        int code;
        int code_value;
        int record;
        int expected;
    };
    const ValueCase values[] = {
        {QXO_SAS_FORMATS_ON, 0, qxe::kOptReadSasFormats, 0},
        {QXO_PROGRAM_NO_PATHS, 1, qxe::kOptNoFullPaths, 1},
        {QXO_R_FACTORS_AS_STRINGS, 0, qxe::kOptRFactors, 0},
        {QXO_WKS_CONCATENATE, 1, qxe::kOptWksConcatPages, 1},
    };
    for (const ValueCase &c : values) {
        qxe::CodeSettings env, other;
        std::string error;
        ASSERT_EQ(qxe::set_option_code(env, c.code, c.code_value, nullptr, error), 0) << error;
        qxe::OptionView mine(&env), theirs(&other);
        EXPECT_EQ(mine.value(c.record), c.expected) << "code " << c.code;
        EXPECT_NE(theirs.value(c.record), c.expected) << "code " << c.code << " leaked to another environment";
        EXPECT_EQ(QX_GetOptionDesc(c.record)->value, theirs.value(c.record)) << "codes never write records";
    }

    struct TextCase {
        int code;
        const char *code_text;
        int record;
        const char *expected;
    };
    const TextCase texts[] = {
        {QXO_OUT_CHARSET, "ISO-8859-1", qxe::kOptWriteEncoding, "ISO-8859-1"},
        {QXO_SAS_FORMATS_FILE, "/tmp/f.sas7bcat", qxe::kOptSasFormatsFile, "/tmp/f.sas7bcat"},
        {QXO_SAS_FORMATS_FILE, "", qxe::kOptSasFormatsFile, ""},  // in place of 4 even when empty
        {QXO_WKS_MISSING, "-", qxe::kOptWksMissingValue, "-"},
        {QXO_WKS_MISSING, "", qxe::kOptWksMissingValue, ""},
        {QXO_SAS_FORMATS_CATALOG, "MYCAT", qxe::kOptFormatsCatalog, "MYCAT"},
        {QXO_SAS_FORMATS_CATALOG, "", qxe::kOptFormatsCatalog, ""},  // empty: the record (no default)
        {QXO_SAS_FORMATS_DATASET, "FMTS", qxe::kOptFormatsDataset, "FMTS"},
        {QXO_SEED, nullptr, qxe::kOptSampleSeed, "12345"},
    };
    for (const TextCase &c : texts) {
        qxe::CodeSettings env;
        std::string error;
        ASSERT_EQ(qxe::set_option_code(env, c.code, c.code == QXO_SEED ? 12345 : 0, c.code_text, error), 0);
        EXPECT_EQ(qxe::OptionView(&env).text(c.record), c.expected) << "code " << c.code;
    }
    // Codes 89 and 90 replace their records only when not empty.
    {
        RecordChange cat(qxe::kOptFormatsCatalog);
        cat.text("FROMREC");
        qxe::CodeSettings env;
        env.set(QXO_SAS_FORMATS_CATALOG, 0, "");
        EXPECT_EQ(qxe::OptionView(&env).text(qxe::kOptFormatsCatalog), "FROMREC");
        env.set(QXO_SAS_FORMATS_CATALOG, 0, "CODECAT");
        EXPECT_EQ(qxe::OptionView(&env).text(qxe::kOptFormatsCatalog), "CODECAT");
    }
    // Record 111 and code 141: either one skips the check.
    {
        RecordChange check(qxe::kOptNoOptCheck);
        qxe::CodeSettings env;
        EXPECT_EQ(qxe::OptionView(&env).value(qxe::kOptNoOptCheck), 0);
        env.set(QXO_SKIP_OPTION_CHECK, 1, nullptr);
        EXPECT_EQ(qxe::OptionView(&env).value(qxe::kOptNoOptCheck), 1);
        env.set(QXO_SKIP_OPTION_CHECK, 0, nullptr);
        check.value(1);
        EXPECT_EQ(qxe::OptionView(&env).value(qxe::kOptNoOptCheck), 1);
    }
}

TEST(OptionValues, EnvironmentCodesWinOverEngineWideOnes) {
    qxe::CodeSettings env, engine;
    qxe::OptionView view(&env, &engine);
    EXPECT_FALSE(view.has_code(QXO_OUT_CHARSET));
    engine.set(QXO_OUT_CHARSET, 0, "UTF-16LE");
    EXPECT_TRUE(view.has_code(QXO_OUT_CHARSET));
    EXPECT_EQ(view.text(qxe::kOptWriteEncoding), "UTF-16LE");
    env.set(QXO_OUT_CHARSET, 0, "CP1252");
    EXPECT_EQ(view.text(qxe::kOptWriteEncoding), "CP1252");
    EXPECT_EQ(view.code_text(QXO_OUT_CHARSET), "CP1252");
    env.erase(QXO_OUT_CHARSET);
    EXPECT_EQ(view.code_text(QXO_OUT_CHARSET), "UTF-16LE");
    EXPECT_EQ(view.code_value(QXO_SEED), 0);
    EXPECT_EQ(view.code_text(QXO_SEED), "");
}

TEST(OptionValues, OutputVersionByFormat) {
    RecordChange version(qxe::kOptOutVersion);
    qxe::CodeSettings env;
    qxe::OptionView view(&env);

    // Nothing given: the formats' own defaults.
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_STATA), 12);
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_SPSS), 18);
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_SPLUS), 18);
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_DBASE), 0);
    // Record 0 (command files carry the Stata version there).
    version.text("13");
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_STATA), 13);
    version.text("y");
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_STATA), 12);
    // Code 77's low byte wins when not 0; 0x100 asks for Stata/SE.
    version.text("13");
    env.set(QXO_OUT_VERSION, 0x100, nullptr);
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_STATA), 13);
    EXPECT_TRUE(qxe::stata_se(view));
    env.set(QXO_OUT_VERSION, 8, nullptr);
    EXPECT_EQ(qxe::stata_spss_version(view, QXF_STATA), 8);
    EXPECT_FALSE(qxe::stata_se(view));

    // Record 0's text as the output sees it.
    view.set_output_format(QXF_STATA);
    EXPECT_EQ(view.text(qxe::kOptOutVersion), "8");
    view.set_output_format(QXF_DBASE);
    EXPECT_EQ(view.text(qxe::kOptOutVersion), "13") << "code 77 is only for Stata and SPSS";
    view.set_output_format(QXF_ACCESS);
    EXPECT_EQ(view.text(qxe::kOptOutVersion), "13");
    env.set(QXO_ACCESS_VERSION, 3, nullptr);
    EXPECT_EQ(view.text(qxe::kOptOutVersion), "97");
    env.set(QXO_ACCESS_VERSION, 4, nullptr);
    EXPECT_EQ(view.text(qxe::kOptOutVersion), "2000");
}

TEST(SetOptionCode, ValidatesAndStores) {
    struct Case {
        int code;
        int value;
        const char *text;
        int result;
        const char *message;  // "" when accepted
    };
    const Case cases[] = {
        {0, 0, nullptr, -1, "Unknown option code 0"},
        {999, 1, nullptr, -1, "Unknown option code 999"},
        {-4, 1, nullptr, -1, "Unknown option code -4"},
        {117, 0, nullptr, -1, "Unknown option code 117"},
        {QXO_ACCESS_VERSION, 5, nullptr, -1, "Invalid value 5 for option code 10"},
        {QXO_PROGRAM_KINDS, 8, nullptr, -1, "Invalid value 8 for option code 13"},
        {QXO_SEED, 0, nullptr, -1, "Invalid value 0 for option code 16"},
        {QXO_OUT_VERSION, 0x203, nullptr, -1, "Invalid value 515 for option code 77"},
        {QXO_OUT_VERSION, 3, nullptr, -1, "Invalid value 3 for option code 77"},
        {QXO_SHEET_NAME, 0, "", -1, "No worksheet page name given"},
        {QXO_FORCE_TYPE, 3, nullptr, QXR_UNKNOWN_VARIABLE, "Invalid variable name: "},
        {QXO_FORCE_TYPE, 10, "age", QXR_TYPE_REFUSED, "Invalid type change for variable: age"},
        {QXO_LIST_ENCODINGS, 0, nullptr, -1, "Option code 204 needs \"console\" or a file name"},
        {QXO_ACCESS_VERSION, 3, nullptr, 0, ""},
        {QXO_OUT_VERSION, 0x10D, nullptr, 0, ""},
        {QXO_OUT_VERSION, 0, nullptr, 0, ""},
        {QXO_SHEET_NAME, 0, "Sheet2", 0, ""},
        {QXO_FORCE_TYPE, QXW_DATETIME, "when", 0, ""},
        {QXO_STRING_LIMIT, 32767, nullptr, 0, ""},
        {QXO_DATA_PATH, 0, "./", 0, ""},
        {QXO_DOC_FILE, 0, nullptr, 0, ""},
        {QXO_RESTORE_SUBSTITUTIONS, 42, nullptr, 0, ""},
        {QXO_LIST_ENCODINGS, 0, "console", 0, ""},
    };
    for (const Case &c : cases) {
        qxe::CodeSettings codes;
        std::string error = "stale";
        EXPECT_EQ(qxe::set_option_code(codes, c.code, c.value, c.text, error), c.result) << c.code;
        EXPECT_EQ(error, c.message) << c.code;
        EXPECT_EQ(codes.has(c.code), c.result == 0) << "code " << c.code << " stored only when accepted";
        if (c.result == 0) {
            EXPECT_EQ(codes.value(c.code), c.value);
            EXPECT_EQ(codes.has_text(c.code), c.text != nullptr);
            EXPECT_EQ(codes.text(c.code), c.text ? c.text : "");
        }
    }
    // A query is answered by the environment and leaves nothing behind.
    qxe::CodeSettings codes;
    std::string error;
    EXPECT_EQ(qxe::set_option_code(codes, QXO_TYPE_CHANGED, 3, nullptr, error), 0);
    EXPECT_FALSE(codes.has(QXO_TYPE_CHANGED));
    // A refused value leaves the earlier one in force.
    ASSERT_EQ(qxe::set_option_code(codes, QXO_SEED, 77, nullptr, error), 0);
    EXPECT_NE(qxe::set_option_code(codes, QXO_SEED, -1, nullptr, error), 0);
    EXPECT_EQ(codes.value(QXO_SEED), 77);
}

}  // namespace
