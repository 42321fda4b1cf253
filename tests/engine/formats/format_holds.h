// What each statistical file format and delimited text can hold, one row per format, and what a
// name, a label, a value label, a missing code or a text becomes when it passes through one.
// The round-trip tests between every pair of formats derive what to expect from these rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"

namespace format_holds {

using namespace qxe;

// The characters a format's text can hold.
// kPrintableUtf8: UTF-8 without control characters (a file of text lines): they become blanks.
enum class Charset { kUtf8, kPrintableUtf8, kWindows1252, kLatin1, kAscii };

// How a format spells a variable name.
enum class NameRule {
    kAny,   // any text
    kWord,  // letters, digits and '_', not starting with a digit
    kSpss,  // a letter or '@' first, then letters, digits and . _ @ # $; not ending in '.'
};

// The names each format's own documentation reserves (a variable cannot take them):
// Stata: the user's guide's naming conventions, which also reserve str1, str2 ... (str#, the
//   string types; see name_fits; readers take any name that begins so for one);
// SPSS: the reserved identifiers of the syntax ("ALL AND BY EQ GE GT LE LT NE NOT OR TO WITH",
//   as the PSPP manual lists them under Tokens), in any case;
// SAS: the automatic variables _N_ and _ERROR_ and the name lists _NUMERIC_, _CHARACTER_ and
//   _ALL_, in any case.
inline constexpr const char *kStataReserved[] = {"_all", "_b",    "byte",  "_coef", "_cons", "double", "float",
                                                  "if",   "in",    "int",   "long",  "_n",    "_N",     "_pi",
                                                  "_pred", "_rc",  "_se",   "_skip", "strL",  "using",  "with",
                                                  nullptr};
inline constexpr const char *kSpssReserved[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR",
                                                "TO", "WITH", nullptr};
inline constexpr const char *kSasReserved[] = {"_N_", "_ERROR_", "_NUMERIC_", "_CHARACTER_", "_ALL_", nullptr};
inline constexpr const char *kNoReserved[] = {nullptr};

inline constexpr double kDoubleMax = 1.7976931348623157e308;
inline constexpr double kStataMax = 8.9884656743115795e307;  // larger doubles are Stata's missing codes
// Transport files hold IBM floating point; readstat writes magnitudes below 2^249 of its range.
inline constexpr double kIbmMax = 0x1.fffffffffffffp248;
inline constexpr double kIbmMin = 5.397605346934028e-79;

// One format; what a row leaves out it does not hold.
struct FormatHolds {
    const char *tag = "";        // short name, for test names and file names
    int code = 0;                // the engine's format code
    const char *extension = "";  // of the files written
    int version = 0;             // code 77 for the writer; 0 for the default

    // Names.
    NameRule name_rule = NameRule::kWord;
    size_t name_bytes = 0;                   // 0: any length
    bool unicode_names = false;              // bytes beyond ASCII count as letters
    bool upper_case_names = false;           // names are stored in upper case (not a rename)
    const char *const *reserved = kNoReserved;  // words that are no names (NULL-terminated)
    bool reserved_any_case = false;          // ... in any case ("to" as "TO")
    // Labels.
    size_t var_label_bytes = 0;              // 0: no variable labels
    size_t file_label_bytes = 0;             // 0: no data set label
    bool numeric_value_labels = false;
    bool whole_number_labels_only = false;   // labels only whole numbers
    bool string_value_labels = false;
    bool missing_value_labels = false;       // labels of .a-.z (and ._ where held)
    // Missing values.
    bool extended_missing = false;           // .a-.z
    bool underscore_missing = false;         // ._
    bool user_missing = false;               // declarations of user-missing values
    // Numbers: magnitudes outside [smallest, largest] are not held.
    double largest = kDoubleMax;
    double smallest = 0.0;
    bool tiny_to_zero = false;               // magnitudes below `smallest` become 0 (else missing)
    // Dates and times: the finest part of a second kept by date-times and times.
    double seconds_step = 0.001;
    // Text.
    size_t string_bytes = 0;                 // 0: no limit
    Charset charset = Charset::kUtf8;
    // Settings of the delimited-text rows: the missing-value text for both sides ("" = the
    // option table's) and ISO dates (the date patterns set to none).
    const char *missing_text = "";
    bool iso_dates = false;
};

// One row per format. Stata three times: release 118 (UTF-8, long strings), release 117 (long
// strings in Windows-1252) and the writer's default release 115 (Windows-1252, strings of 244
// bytes); SAS transport as version 5 (Windows-1252 text); SPSS portable with names in upper case
// and text beyond the portable characters as UTF-8 bytes (as other writers of the format do),
// control characters blanked to keep the file's lines; delimited text twice: with extended
// missing texts and ISO dates (what it can hold at best) and with the option table's defaults.
inline constexpr FormatHolds kFormats[] = {
    {.tag = "stata", .code = 14, .extension = "dta", .version = 14,
     .name_bytes = 32, .reserved = kStataReserved,
     .var_label_bytes = 80, .file_label_bytes = 80,
     .numeric_value_labels = true, .whole_number_labels_only = true, .missing_value_labels = true,
     .extended_missing = true, .largest = kStataMax},
    {.tag = "stata12", .code = 14, .extension = "dta", .version = 12,
     .name_bytes = 32, .reserved = kStataReserved,
     .var_label_bytes = 80, .file_label_bytes = 80,
     .numeric_value_labels = true, .whole_number_labels_only = true, .missing_value_labels = true,
     .extended_missing = true, .largest = kStataMax,
     .string_bytes = 244, .charset = Charset::kWindows1252},
    {.tag = "stata13", .code = 14, .extension = "dta", .version = 13,
     .name_bytes = 32, .reserved = kStataReserved,
     .var_label_bytes = 80, .file_label_bytes = 80,
     .numeric_value_labels = true, .whole_number_labels_only = true, .missing_value_labels = true,
     .extended_missing = true, .largest = kStataMax,
     .charset = Charset::kWindows1252},
    {.tag = "sas", .code = 38, .extension = "sas7bdat",
     .name_bytes = 32, .reserved = kSasReserved, .reserved_any_case = true,
     .var_label_bytes = 256, .file_label_bytes = 256,
     .extended_missing = true, .underscore_missing = true,
     .string_bytes = 32767},
    {.tag = "xport", .code = 12, .extension = "xpt",
     .name_bytes = 8, .reserved = kSasReserved, .reserved_any_case = true,
     .var_label_bytes = 40, .file_label_bytes = 40,
     .extended_missing = true, .underscore_missing = true,
     .largest = kIbmMax, .smallest = kIbmMin, .tiny_to_zero = true,
     .string_bytes = 200, .charset = Charset::kWindows1252},
    {.tag = "sav", .code = 22, .extension = "sav",
     .name_rule = NameRule::kSpss, .name_bytes = 64, .unicode_names = true, .reserved = kSpssReserved,
     .reserved_any_case = true,
     .var_label_bytes = 256, .file_label_bytes = 64,
     .numeric_value_labels = true, .string_value_labels = true,
     .user_missing = true,
     .string_bytes = 32767},
    {.tag = "por", .code = 13, .extension = "por",
     .name_rule = NameRule::kSpss, .name_bytes = 8, .upper_case_names = true, .reserved = kSpssReserved,
     .reserved_any_case = true,
     .var_label_bytes = 255,
     .numeric_value_labels = true, .string_value_labels = true,
     .user_missing = true,
     .string_bytes = 255, .charset = Charset::kPrintableUtf8},
    {.tag = "csv", .code = 18, .extension = "csv",
     .name_rule = NameRule::kAny, .unicode_names = true,
     .extended_missing = true, .underscore_missing = true,
     .missing_text = "extended", .iso_dates = true},
    {.tag = "csv_plain", .code = 18, .extension = "csv",
     .name_rule = NameRule::kAny, .unicode_names = true,
     .seconds_step = 1.0},
};

// ---- Names -------------------------------------------------------------------------------------

inline bool same_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The name a format stores for `name` when it holds it.
inline std::string name_stored(const FormatHolds &f, std::string name) {
    if (f.upper_case_names)
        for (char &c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// True when the format holds `name` as it stands.
inline bool name_fits(const FormatHolds &f, const std::string &name) {
    if (name.empty() || (f.name_bytes != 0 && name.size() > f.name_bytes)) return false;
    if (name_stored(f, name) != name) return false;
    for (const char *const *r = f.reserved; *r != nullptr; ++r)
        if (f.reserved_any_case ? same_nocase(name, *r) : name == *r) return false;
    if (f.reserved == kStataReserved && name.size() > 3 && name.compare(0, 3, "str") == 0 && name[3] >= '0' &&
        name[3] <= '9')
        return false;  // str1, str2 ... are the string types (and readers take "str1x" for one)
    if (f.name_rule == NameRule::kAny) return true;
    auto letter = [&](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && f.unicode_names);
    };
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (f.name_rule == NameRule::kWord && !(letter(first) || first == '_')) return false;
    if (f.name_rule == NameRule::kSpss && !(letter(first) || first == '@')) return false;
    for (unsigned char c : name) {
        const bool word = letter(c) || (c >= '0' && c <= '9') || c == '_';
        if (!(word || (f.name_rule == NameRule::kSpss && std::strchr(".@#$", c) != nullptr && c != 0))) return false;
    }
    return !(f.name_rule == NameRule::kSpss && name.back() == '.');
}

// ---- Text --------------------------------------------------------------------------------------

// The bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
inline size_t utf8_size(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

inline uint32_t utf8_code(std::string_view s) {
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) return lead;
    uint32_t cp = lead & (0xFF >> (s.size() + 1));
    for (size_t i = 1; i < s.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// True when a character set holds the character.
inline bool charset_holds(Charset cs, uint32_t cp) {
    // Windows-1252 puts these where Latin-1 has control characters.
    static constexpr uint32_t kWindowsExtra[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
                                                 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C,
                                                 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
                                                 0x0153, 0x017E, 0x0178};
    switch (cs) {
        case Charset::kUtf8: return true;
        case Charset::kPrintableUtf8: return cp >= 0x20 && cp != 0x7F;
        case Charset::kAscii: return cp < 0x80;
        case Charset::kLatin1: return cp <= 0xFF;
        case Charset::kWindows1252:
            if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
            for (uint32_t x : kWindowsExtra)
                if (x == cp) return true;
            return false;
    }
    return false;
}

// What a text becomes in a format: characters its set lacks become '?' (one each), and the text is
// cut, between characters, to the bytes it takes in the format's own set. `cut` and `replaced`
// say whether either happened.
inline std::string project_text(std::string_view s, Charset cs, size_t limit, bool *cut = nullptr,
                                bool *replaced = nullptr) {
    std::string out;
    size_t bytes = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = std::min(utf8_size(static_cast<unsigned char>(s[i])), s.size() - i);
        std::string_view ch = s.substr(i, n);
        size_t cost = n;
        if (cs == Charset::kPrintableUtf8 && !charset_holds(cs, utf8_code(ch))) {
            ch = " ";  // a control character: one byte, one blank
            cost = 1;
            if (replaced != nullptr) *replaced = true;
        } else if (cs != Charset::kUtf8 && cs != Charset::kPrintableUtf8) {
            cost = 1;
            if (!charset_holds(cs, utf8_code(ch))) {
                ch = "?";
                if (replaced != nullptr) *replaced = true;
            }
        }
        if (limit != 0 && bytes + cost > limit) {
            if (cut != nullptr) *cut = true;
            break;
        }
        out.append(ch);
        bytes += cost;
        i += n;
    }
    return out;
}

// ---- Missing values and numbers ----------------------------------------------------------------

// The missing code a format keeps for `code`: codes it cannot tell apart become system missing.
inline uint8_t project_missing(const FormatHolds &f, uint8_t code) {
    if (code >= kMissingA && code <= kMissingZ) return f.extended_missing ? code : uint8_t{kSysMissing};
    if (code == kMissingUnderscore) return f.underscore_missing ? code : uint8_t{kSysMissing};
    return code;
}

inline bool number_fits(const FormatHolds &f, double v) {
    const double a = std::fabs(v);
    return a <= f.largest && (a == 0.0 || a >= f.smallest);
}

// Whether a value label survives the format (its text aside).
inline bool value_label_fits(const FormatHolds &f, const LabelSet &set, const ValueLabel &vl) {
    if (set.is_string || vl.is_string) return f.string_value_labels;
    if (!f.numeric_value_labels) return false;
    if (vl.missing != kPresent)
        return f.missing_value_labels && project_missing(f, vl.missing) == vl.missing && vl.missing != kSysMissing;
    return !f.whole_number_labels_only || std::floor(vl.number) == vl.number;
}

}  // namespace format_holds
