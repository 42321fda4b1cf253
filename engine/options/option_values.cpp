// Effective option values: the records read at use time, and the QX_SetOption codes that take a
// record's place on one environment.
#include "engine/options/option_values.h"

#include <cstdio>
#include <set>

#include "engine/qxengn32.h"

namespace qxe {

// ---- Records --------------------------------------------------------------------------------

namespace {

// An index outside the table reads as 0 here, so the numeric record_ functions built on this need
// no range check of their own.
int raw_value(int index) {
    const option_record *r = option_at(index);
    return r ? r->value : 0;
}

// Undoes sign extension of a byte stored as a signed char: -23 becomes 233. Values outside
// -128..-1 pass through unchanged, so 300 stays 300.
int character_byte(int value) { return (value < 0 && value >= -128) ? value + 256 : value; }

}  // namespace

int record_yes_no(int index) { return raw_value(index) != 0 ? 1 : 0; }

int record_integer(int index) { return raw_value(index); }

int record_character(int index) { return character_byte(raw_value(index)); }

// Checks the stored number against the engine's own list, so a caller can index that list with the
// result.
int record_keyword(int index) {
    const option_record *r = option_at(index);
    if (r == nullptr) return 0;
    const char *list = option_keywords(index);
    if (r->value >= 0 && r->value < keyword_count(list)) return r->value;
    // Only a program that wrote a number of its own gets here: fall back to the default.
    int k = find_keyword(list, r->default_text);
    // A default text that is not in the list falls back to entry 0 instead of passing -1 on.
    return k >= 0 ? k : 0;
}

std::string record_text(int index) {
    const option_record *r = option_at(index);
    return r ? string_value(r->text) : std::string();
}

// The keyword reading wins: with a list of three entries, 2 is the third keyword, while 44 is the
// character with code 44. A character whose code is below the list's length therefore cannot be
// expressed.
KeywordOrChar decode_keyword_or_char(int index, int value) {
    KeywordOrChar k;
    if (value >= 0 && value < keyword_count(option_keywords(index))) {
        k.keyword = value;
        return k;
    }
    k.is_keyword = false;
    k.character = character_byte(value);
    return k;
}

KeywordOrChar record_keyword_or_char(int index) { return decode_keyword_or_char(index, raw_value(index)); }

// ---- Codes ----------------------------------------------------------------------------------

void CodeSettings::set(int code, int value, const char *text) {
    // Creates the entry or reuses the old one. The lines below overwrite every field, so setting a
    // code again leaves nothing of its earlier text.
    Entry &e = entries_[code];
    e.value = value;
    // Keeps a NULL text apart from an empty one, since both are stored as "" on the next line.
    e.has_text = text != nullptr;
    e.text = text ? text : "";
}

// Erasing a code that was never set does nothing.
void CodeSettings::erase(int code) { entries_.erase(code); }

// A stored 0 and an unset code both give 0; has() tells them apart.
int CodeSettings::value(int code) const {
    auto it = entries_.find(code);
    return it == entries_.end() ? 0 : it->second.value;
}

std::string CodeSettings::text(int code) const {
    auto it = entries_.find(code);
    return it == entries_.end() ? std::string() : it->second.text;
}

bool CodeSettings::has_text(int code) const {
    auto it = entries_.find(code);
    return it != entries_.end() && it->second.has_text;
}

namespace {

// Built once, on the first call. A new code must be listed here as well, or set_option_code
// refuses it before reaching its switch.
const std::set<int> &known_codes() {
    static const std::set<int> codes = {
        QXO_SAS_FORMATS_ON,      QXO_SAS_FORMATS_FILE,      QXO_PAGE_CHOSEN,         QXO_CALLER_KIND,
        QXO_ACCESS_VERSION,      QXO_PROGRAM_KINDS,         QXO_PROGRAM_NO_PATHS,    QXO_PROGRAM_NO_OPTIMIZE,
        QXO_SEED,                QXO_SHEET_NAME,            QXO_VIEWER_DONE,         QXO_OUT_CHARSET,
        QXO_DATA_PATH,           QXO_STARTUP,               QXO_OPEN_OUTPUT_ONLY,    QXO_PROGRAM_COMMENTS,
        QXO_OUT_VERSION,         QXO_STRING_LIMIT,          QXO_INPUT_SETUP,         QXO_JMP_OLD_INPUT,
        QXO_SAS_FORMATS_CATALOG, QXO_SAS_FORMATS_DATASET,   QXO_R_FACTORS_AS_STRINGS, QXO_ENCODING_RESET,
        QXO_WKS_CONCATENATE,     QXO_WKS_MISSING,           QXO_RESTORE_SUBSTITUTIONS, QXO_SKIP_OPTION_CHECK,
        QXO_DOC_FILE,            QXO_FORCE_TYPE,            QXO_TYPE_CHANGED,        QXO_LIST_ENCODINGS,
    };
    return codes;
}

// Patterns with a single %d are fine: the surplus argument is ignored. Longer results are cut to
// 127 characters.
std::string format_message(const char *pattern, int a, int b = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// The message names the value first and the code second, the reverse of the parameter order.
int refuse_value(int code, int value, std::string &error) {
    error = format_message("Invalid value %d for option code %d", value, code);
    return -1;
}

// Bits 0-7 hold the version and bit 8 the QXO_STATA_SE flag; any other bit, and so any negative
// number, is refused. 0x10C passes as version 12 with the flag, 0x103 fails because 3 is below 4,
// and 0x100 alone passes.
bool is_out_version(int value) {
    if ((value & ~0x1FF) != 0) return false;
    int low = value & 0xFF;
    return low == 0 || (low >= 4 && low <= 18);  // Stata 13 ... 4, SPSS 18 ... 12; 0 = none given
}

}  // namespace

bool is_known_option_code(int code) { return known_codes().count(code) != 0; }

// Storing is the last step, so a refused call leaves an earlier setting of the same code as it
// was.
int set_option_code(CodeSettings &codes, int code, int value, const char *text, std::string &error) {
    error.clear();
    if (!is_known_option_code(code)) {
        error = format_message("Unknown option code %d", code);
        return -1;
    }
    switch (code) {
    case QXO_ACCESS_VERSION:
        if (value != 3 && value != 4) return refuse_value(code, value, error);
        break;
    case QXO_PROGRAM_KINDS:
        // Three mask bits give 0 to 7; 5, for example, selects SAS and Stata.
        if (value < 0 || value > 7) return refuse_value(code, value, error);
        break;
    case QXO_SEED:
        if (value <= 0) return refuse_value(code, value, error);
        break;
    case QXO_OUT_VERSION:
        if (!is_out_version(value)) return refuse_value(code, value, error);
        break;
    case QXO_SHEET_NAME:
        if (text == nullptr || *text == '\0') {
            error = "No worksheet page name given";
            return -1;
        }
        break;
    case QXO_FORCE_TYPE:
        // The name is tested before the type, so a call with both wrong returns
        // QXR_UNKNOWN_VARIABLE. The type message below also relies on a non-NULL text.
        if (text == nullptr || *text == '\0') {
            error = "Invalid variable name: ";
            return QXR_UNKNOWN_VARIABLE;
        }
        if (value < QXW_STRING || value > QXW_DATETIME) {
            error = std::string("Invalid type change for variable: ") + text;
            return QXR_TYPE_REFUSED;
        }
        break;
    case QXO_TYPE_CHANGED:
        // A query: the environment answers it; nothing is stored.
        if (value < 0) return refuse_value(code, value, error);
        return 0;
    case QXO_LIST_ENCODINGS:
        if (text == nullptr || *text == '\0') {
            error = "Option code 204 needs \"console\" or a file name";
            return -1;
        }
        break;
    // The remaining known codes accept any value and text, including NULL.
    default:
        break;
    }
    codes.set(code, value, text);
    return 0;
}

// ---- The records as an environment sees them -----------------------------------------------

const CodeSettings *OptionView::holder(int code) const {
    // The environment wins as soon as it has the code, whatever the value: a 0 set there hides a 1
    // set on the engine. Value and text come from the same holder and are never mixed.
    if (env_ != nullptr && env_->has(code)) return env_;
    if (engine_ != nullptr && engine_->has(code)) return engine_;
    return nullptr;
}

bool OptionView::has_code(int code) const { return holder(code) != nullptr; }

int OptionView::code_value(int code) const {
    const CodeSettings *h = holder(code);
    return h ? h->value(code) : 0;
}

std::string OptionView::code_text(int code) const {
    const CodeSettings *h = holder(code);
    return h ? h->text(code) : std::string();
}

int OptionView::value(int record) const {
    // Reduces any non-zero code value to 1, so a stored 5 reads as 1.
    auto yes = [this](int code) { return code_value(code) != 0 ? 1 : 0; };
    switch (record) {
    case kOptReadSasFormats:
        // Tests for presence, not for a non-zero value, so that a code set to 0 can switch off a
        // record that says yes.
        if (has_code(QXO_SAS_FORMATS_ON)) return yes(QXO_SAS_FORMATS_ON);
        break;
    case kOptNoFullPaths:
        if (has_code(QXO_PROGRAM_NO_PATHS)) return yes(QXO_PROGRAM_NO_PATHS);
        break;
    case kOptRFactors:  // list labels,strings: code 1 = strings
        if (has_code(QXO_R_FACTORS_AS_STRINGS)) return yes(QXO_R_FACTORS_AS_STRINGS);
        break;
    case kOptWksConcatPages:
        if (has_code(QXO_WKS_CONCATENATE)) return yes(QXO_WKS_CONCATENATE);
        break;
    // Unlike the cases above, a code of 0 cannot override a record that is on.
    case kOptNoOptCheck:  // either one skips the check
        return (record_yes_no(record) || yes(QXO_SKIP_OPTION_CHECK)) ? 1 : 0;
    default:
        break;
    }
    // Reached when no code replaced the record. An index outside the table has kind 0 and ends in
    // the default.
    switch (option_kind(record)) {
    case OPT_YES_NO: return record_yes_no(record);
    case OPT_INTEGER: return record_integer(record);
    case OPT_CHARACTER: return record_character(record);
    case OPT_KEYWORD: return record_keyword(record);
    // The value stays undecoded, so text() and other callers can pass it to
    // decode_keyword_or_char. The kind test has already shown that the record exists.
    case OPT_KEYWORD_OR_CHAR: return option_at(record)->value;
    default: return 0;
    }
}

std::string OptionView::text(int record) const {
    // Applies the string rule to code texts too, so "none" comes back empty.
    auto code_string = [this](int code) { return string_value(code_text(code).c_str()); };
    switch (record) {
    case kOptOutVersion:
        if (out_format_ == QXF_ACCESS && has_code(QXO_ACCESS_VERSION))
            return code_value(QXO_ACCESS_VERSION) == 3 ? "97" : "2000";
        // Only a non-zero low byte replaces the record: 0x10D gives "13", while 0x100 falls
        // through to the record's own text.
        if ((out_format_ == QXF_STATA || out_format_ == QXF_SPLUS || out_format_ == QXF_SPSS) &&
            (code_value(QXO_OUT_VERSION) & 0xFF) != 0)
            return std::to_string(code_value(QXO_OUT_VERSION) & 0xFF);
        break;
    case kOptSampleSeed:
        if (has_code(QXO_SEED)) return std::to_string(code_value(QXO_SEED));
        break;
    case kOptSasFormatsFile:
        // Once set, this code hides the record even when its text is empty.
        if (has_code(QXO_SAS_FORMATS_FILE)) return code_string(QXO_SAS_FORMATS_FILE);
        break;
    case kOptFormatsCatalog:
        // Here an empty or "none" code text leaves the record in force, so the test is on the text
        // and not on has_code.
        if (!code_string(QXO_SAS_FORMATS_CATALOG).empty()) return code_string(QXO_SAS_FORMATS_CATALOG);
        break;
    case kOptFormatsDataset:
        if (!code_string(QXO_SAS_FORMATS_DATASET).empty()) return code_string(QXO_SAS_FORMATS_DATASET);
        break;
    case kOptWksMissingValue:
        if (has_code(QXO_WKS_MISSING)) return code_string(QXO_WKS_MISSING);
        break;
    case kOptWriteEncoding:
        if (has_code(QXO_OUT_CHARSET)) return code_string(QXO_OUT_CHARSET);
        break;
    default:
        break;
    }
    switch (option_kind(record)) {
    case OPT_STRING: return record_text(record);
    // Goes through value(), so a code that replaces the record also changes the keyword text.
    case OPT_KEYWORD: return keyword_at(option_keywords(record), value(record));
    case OPT_KEYWORD_OR_CHAR: {
        KeywordOrChar k = decode_keyword_or_char(record, value(record));
        // A character choice has no keyword text and gives ""; its code is available only through
        // value().
        return k.is_keyword ? keyword_at(option_keywords(record), k.keyword) : std::string();
    }
    default: return {};
    }
}

// The code is read directly, before the record's text. With 0x10C the result is 12; with no
// version in the code and a record text of "9" it is 9. A text that parses to 0 or less selects
// the format's fallback.
int stata_spss_version(const OptionSource &options, int format_code) {
    int fallback = 0;
    if (format_code == QXF_STATA)
        fallback = 12;
    else if (format_code == QXF_SPSS || format_code == QXF_SPLUS)
        fallback = 18;
    else
        return 0;
    int low = options.code_value(QXO_OUT_VERSION) & 0xFF;
    if (low != 0) return low;
    int from_record = parse_integer(options.text(kOptOutVersion).c_str());
    return from_record > 0 ? from_record : fallback;
}

// Looks at the flag alone, so 0x100 without a version also gives true. The output format is not
// checked here.
bool stata_se(const OptionSource &options) { return (options.code_value(QXO_OUT_VERSION) & QXO_STATA_SE) != 0; }

}  // namespace qxe
