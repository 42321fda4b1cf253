// SAS display formats: their kinds, the formats written, and SAS names.
#include "engine/formats/sas/sas_formats.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dictionary.h"

namespace qxe::sas {
namespace {

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

std::string upper(std::string s) {
    for (char &ch : s) ch = upper(ch);
    return s;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// A non-negative number of at most four digits from text[at..]; advances `at`.
int read_number(const std::string &text, size_t &at) {
    int n = 0;
    size_t digits = 0;
    while (at < text.size() && is_digit(text[at])) {
        if (digits < 5) n = n * 10 + (text[at] - '0');
        ++digits;
        ++at;
    }
    return std::min(n, 32767);
}

// Formats whose name is one of these, or one of these followed by a separator letter
// (DDMMYYB, DDMMYYC, DDMMYYD, DDMMYYN, DDMMYYP, DDMMYYS), display days since 1960.
const char *const kDateNames[] = {
    "DATE",     "DAY",      "DDMMYY",   "DOWNAME",  "E8601DA",  "B8601DA",  "IS8601DA", "EURDFDD",
    "EURDFDE",  "EURDFDN",  "EURDFDWN", "EURDFMN",  "EURDFMY",  "EURDFWDX", "EURDFWKX", "HDATE",
    "HEBDATE",  "JULDAY",   "JULIAN",   "MINGUO",   "MMDDYY",   "MMYY",     "MONNAME",  "MONTH",
    "MONYY",    "NENGO",    "PDJULG",   "PDJULI",   "QTR",      "QTRR",     "WEEKDATE", "WEEKDATX",
    "WEEKDAY",  "WEEKU",    "WEEKV",    "WEEKW",    "WORDDATE", "WORDDATX", "YEAR",     "YYMM",
    "YYMMDD",   "YYMON",    "YYQ",      "YYQR",     "YYWEEKU",  "YYWEEKV",  "YYWEEKW",
};

// Formats that display seconds since 1960.
const char *const kDateTimeNames[] = {
    "DATETIME", "DATEAMPM", "DTDATE",   "DTMONYY",  "DTWKDATX", "DTYEAR",   "DTYYQC",   "E8601DT",
    "E8601DZ",  "E8601DN",  "E8601DX",  "B8601DT",  "B8601DZ",  "B8601DN",  "B8601DX",  "IS8601DT",
    "IS8601DZ", "IS8601DN", "MDYAMPM",  "EURDFDT",  "YMDDTTM",
};

// Formats that display seconds since midnight.
const char *const kTimeNames[] = {
    "TIME", "TIMEAMPM", "HHMM", "HOUR", "MMSS", "TOD", "E8601TM", "E8601TZ", "E8601TX", "E8601LZ",
    "B8601TM", "B8601TZ", "B8601TX", "B8601LZ", "IS8601TM", "IS8601TZ", "IS8601LZ",
};

bool named(const std::string &name, const char *const *list, size_t n, bool separators) {
    for (size_t i = 0; i < n; ++i) {
        const size_t len = std::strlen(list[i]);
        if (name.compare(0, std::string::npos, list[i]) == 0) return true;
        // Separator variants: one of B C D N P S after the name.
        if (separators && name.size() == len + 1 && name.compare(0, len, list[i]) == 0 &&
            std::strchr("BCDNPS", name[len]) != nullptr)
            return true;
    }
    return false;
}

}  // namespace

SasFormat parse_sas_format(const std::string &text) {
    SasFormat f;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = text.size();
    while (end > at && text[end - 1] == ' ') --end;
    const std::string t = text.substr(at, end - at);
    // A format name may hold digits (E8601DA) but never ends in one: the digits before the '.'
    // (or at the end) are the width.
    const size_t dot = t.find('.');
    const std::string head = t.substr(0, dot);
    size_t name_end = head.size();
    while (name_end > 0 && is_digit(head[name_end - 1])) --name_end;
    f.name = upper(head.substr(0, name_end));
    size_t i = name_end;
    f.width = read_number(head, i);
    if (dot != std::string::npos) {
        i = dot + 1;
        f.decimals = read_number(t, i);
    }
    return f;
}

rstat::ColumnKind sas_format_kind(const std::string &format) {
    const SasFormat parsed = parse_sas_format(format);
    const std::string &name = parsed.name;
    if (name.empty() || starts_with(name, "$")) return rstat::ColumnKind::Number;
    // The national-language formats: NLDATM... datetimes, NLDATE... dates, NLTIM... times.
    if (starts_with(name, "NLDATM")) return rstat::ColumnKind::Seconds1960;
    if (starts_with(name, "NLDATE")) return rstat::ColumnKind::Days1960;
    if (starts_with(name, "NLTIM")) return rstat::ColumnKind::TimeSeconds;
    if (named(name, kDateTimeNames, std::size(kDateTimeNames), false)) return rstat::ColumnKind::Seconds1960;
    if (named(name, kTimeNames, std::size(kTimeNames), false)) return rstat::ColumnKind::TimeSeconds;
    if (named(name, kDateNames, std::size(kDateNames), true)) return rstat::ColumnKind::Days1960;
    return rstat::ColumnKind::Number;
}

std::string sas_format_for(int target_type, int width, int decimals) {
    switch (target_type) {
        case kTDate: return "DATE9.";
        case kTDateTime: return "DATETIME20.";
        case kTTime: return "TIME8.";
        case kTString: return "$" + std::to_string(std::clamp(width, 1, 32767)) + ".";
        default: break;
    }
    if (decimals > 0) {
        const int d = std::min(decimals, 31);
        const int w = std::clamp(width, d + 2, 32);
        return std::to_string(w) + "." + std::to_string(d);
    }
    return "BEST" + std::to_string(std::clamp(width, 12, 32)) + ".";
}

std::string sas_name(const std::string &name, size_t max_len) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || is_digit(static_cast<char>(ch)) ||
                        ch == '_';
        if (ok) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back('_');
            // One '_' for a whole UTF-8 sequence.
            if (ch >= 0xC0)
                while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    if (out.empty() || is_digit(out[0])) out.insert(out.begin(), '_');
    if (max_len > 0 && out.size() > max_len) out.resize(max_len);
    return out;
}

std::string SasNameTable::add(const std::string &name) {
    const std::string base = sas_name(name, max_len_);
    std::string candidate = base;
    for (int n = 2; used_.count(upper(candidate)) > 0; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const size_t keep = max_len_ > suffix.size() ? std::min(base.size(), max_len_ - suffix.size()) : 0;
        candidate = base.substr(0, keep) + suffix;
    }
    used_.insert(upper(candidate));
    return candidate;
}

}  // namespace qxe::sas
