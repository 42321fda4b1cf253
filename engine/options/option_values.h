// The engine's side of the option table: parsing option texts, reading a record's effective
// value at the moment it is used, and the per-environment settings given by QX_SetOption codes.
//
// Records are read live, never cached: both programs change them in place between calls. A code
// set on an environment takes the place of its record for that environment (see CodeSettings and
// OptionView); codes never write records.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/driver.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"

// A record of the option table, as the engine's C interface hands it out (qxengn32.h). Declared
// here only, so that the drivers that read option values need not see the C interface.
struct option_record;

namespace qxe {

// ---- Parsing option texts (the rules every program and the engine's own defaults follow) ----

// Yes/no: y, yes, 1, true, on / n, no, 0, false, off in any letter case. Returns 1 or 0; `valid`
// tells whether the text was one of those words (anything else reads as 0).
int parse_yes_no(const char *text, bool *valid = nullptr);

// Integer: leading blanks and a sign, then decimal digits up to the first other character. No
// digits read as 0; values beyond the 32-bit range are clamped to it.
int32_t parse_integer(const char *text);

// Character: NULL, empty or "none" (any case) is 0, else the code of the first byte (0-255).
int parse_character(const char *text);

// Keyword lists: comma-separated entries, matched whole and without regard to case.
int keyword_count(const char *list);                  // 0 for NULL or ""
int find_keyword(const char *list, const char *text);  // index, or -1
std::string keyword_at(const char *list, int index);   // "" outside the list

// Keyword-or-character: the keyword's index, else the first byte's code (0 for an empty text).
int parse_keyword_or_char(const char *list, const char *text);

// String: NULL, empty and "none" in any case all mean the empty value.
bool is_empty_string_value(const char *text);
std::string string_value(const char *text);

// ---- The table ----

// The record at index 0..116, NULL outside. The same record that QX_GetOptionDesc hands out.
option_record *option_at(int index);
// The record's kind bit (OPT_YES_NO ... OPT_KEYWORD_OR_CHAR), 0 outside the table.
uint32_t option_kind(int index);
// The engine's own keyword list of a keyword or keyword-or-character record (not the record's
// `text`, which a program could replace), NULL for other kinds and outside the table.
const char *option_keywords(int index);

// ---- Effective values of the records (no environment codes) ----

// Yes/no: 0 or 1.
int record_yes_no(int index);
// Integer: the stored value.
int record_integer(int index);
// Character: the character code, 0 = none. A negative value -128..-1 (the console program's
// signed byte) reads as the byte 128..255.
int record_character(int index);
// Keyword: the index into the record's list; a value outside the list reads as the default's.
int record_keyword(int index);
// String: the text, "" for NULL, empty and "none".
std::string record_text(int index);

// A keyword-or-character value: a value that indexes the list is that keyword, any other value
// is a character code (negative values are bytes 128-255 stored as signed chars).
struct KeywordOrChar {
    bool is_keyword = true;
    int keyword = 0;    // list index when is_keyword
    int character = 0;  // byte 0-255 when !is_keyword
};
KeywordOrChar decode_keyword_or_char(int index, int value);
KeywordOrChar record_keyword_or_char(int index);

// ---- QX_SetOption codes ----

// The codes set on one environment (or on handle 0, for the whole engine). Values and texts are
// stored as given; which code stands for which record is OptionView's business.
class CodeSettings {
public:
    void set(int code, int value, const char *text);
    void erase(int code);  // a code used once (16) is dropped after use
    void clear() { entries_.clear(); }

    bool has(int code) const { return entries_.count(code) != 0; }
    int value(int code) const;         // 0 when not set
    std::string text(int code) const;  // "" when not set or set with NULL
    bool has_text(int code) const;     // set with a non-NULL text

private:
    struct Entry {
        int value = 0;
        bool has_text = false;
        std::string text;
    };
    std::map<int, Entry> entries_;
};

// Whether `code` is one the engine knows.
bool is_known_option_code(int code);

// Validates a QX_SetOption code and stores it in `codes`. Returns 0, or a negative result with a
// message in `error`: -1 "Unknown option code %d" for an unknown code; -1 for a value the code
// cannot take (10 not 3 or 4, 13 outside 0-7, 16 not above 0, 77 not a version, 23 or 204
// without a text); for 201 -1 without a variable name and -2 for a type word outside 1-9.
// Codes whose effect belongs to another part of the engine (23 sheet name, 125, 201, 204 and
// the handle-0 codes 27, 28) are only validated and stored here; the environment acts on them.
// 203 is a query: validated, never stored.
int set_option_code(CodeSettings &codes, int code, int value, const char *text, std::string &error);

// The records as one environment sees them: each record's live value, or the code that takes its
// place on that environment (then on handle 0):
//   code 2 -> record 3, 3 -> 4, 14 -> 34 (1 = "Y"), 16 -> 2 (until used), 26 -> 69,
//   89 -> 57 and 90 -> 58 when not empty, 91 -> 59, 97 -> 64, 98 -> 65, 141 or 111 -> 111,
//   and for record 0 by output format: code 10 for Access, code 77's low byte for Stata and SPSS.
class OptionView : public OptionSource {
public:
    explicit OptionView(const CodeSettings *env = nullptr, const CodeSettings *engine = nullptr)
        : env_(env), engine_(engine) {}

    // The output format whose version record 0 carries (engine format code, -1 = none).
    void set_output_format(int format_code) { out_format_ = format_code; }
    int output_format() const { return out_format_; }

    // Yes/no 0/1, integer, keyword index, character byte, keyword-or-character value; 0 for
    // string records and outside the table.
    int value(int record) const override;
    // String records: the effective text ("" for none); keyword records: the chosen keyword.
    std::string text(int record) const override;
    bool has_code(int code) const override;
    int code_value(int code) const override;
    std::string code_text(int code) const override;

private:
    const CodeSettings *holder(int code) const;

    const CodeSettings *env_;
    const CodeSettings *engine_;
    int out_format_ = -1;
};

// The Stata or SPSS output version (QXF_STATA, QXF_SPLUS or QXF_SPSS): code 77's low byte when
// not 0, else record 0's number when it has one, else 12 for Stata and 18 for SPSS and S-PLUS.
// 0 for other formats.
int stata_spss_version(const OptionSource &options, int format_code);
// Code 77 asked for the Stata/SE variant.
bool stata_se(const OptionSource &options);

}  // namespace qxe
