// Delimited text: the values of fields. Numbers and dates are recognised here, by the
// dictionary pass (type guessing) and the data pass alike; the reading of a date's parts into
// a day value is the exact one of text_common.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "common/date_pattern.h"
#include "common/text_nocase.h"
#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

namespace {

// Recognises numbers and dates in the text of one field and settles duplicate or empty column
// names. parse_number and DateReader::classify both trim blanks first, then accept a field only
// under strict rules, so that a code or an over-long identifier stays text. DateReader::configure
// loads the patterns that classify tries in order once the fixed ISO forms have failed, so it has
// to run first. make_unique_names stands apart: it rewrites the list of names in place and returns
// one message for each change.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits at p.
bool fixed_digits(const char *p, int n, int &out) {
    // The caller must have made sure that n characters can be read at p. The result goes to out
    // only after the last digit, so a failed read leaves out as it was.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!is_digit(p[i])) return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

// "hh:mm[:ss[.fff]]" at [p, e); fractions beyond milliseconds must be zeros (nothing is cut).
bool iso_time(const char *p, const char *e, date_parts &parts) {
    // The length test comes first because the reads after it touch p[0] to p[4].
    if (e - p < 5 || !fixed_digits(p, 2, parts.hour) || p[2] != ':' || !fixed_digits(p + 3, 2, parts.minute))
        return false;
    p += 5;
    if (p < e) {
        if (e - p < 3 || *p != ':' || !fixed_digits(p + 1, 2, parts.second)) return false;
        p += 3;
        if (p < e) {
            if (*p != '.' && *p != ',') return false;
            ++p;
            int digits = 0, ms = 0;
            for (; p < e && is_digit(*p); ++p, ++digits) {
                // The first three digits build the milliseconds; a later digit must be 0. So
                // ".1230" gives 123, while ".1234" is refused rather than shortened.
                if (digits < 3) ms = ms * 10 + (*p - '0');
                else if (*p != '0') return false;
            }
            if (digits == 0 || p != e) return false;
            // Scales a short fraction up to milliseconds: ".5" leaves ms at 5 after one digit, and
            // two more rounds make it 500.
            for (int d = digits; d < 3; ++d) ms *= 10;
            parts.millisecond = ms;
        }
    }
    if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return false;
    parts.flags |= DATE_PARTS_HAS_TIME;
    return true;
}

// The ISO forms: "YYYY-MM-DD", "YYYY-MM-DD hh:mm[:ss[.fff]]" (or with 'T', and an optional
// 'Z'), "hh:mm[:ss[.fff]]".
DateKind iso_date(std::string_view s, double &value) {
    date_parts parts{};
    const char *p = s.data(), *e = p + s.size();
    // The size test guards the reads of p[4] and p[7]. Text without both hyphens is tried as a
    // time alone.
    if (s.size() >= 10 && p[4] == '-' && p[7] == '-') {
        if (!fixed_digits(p, 4, parts.year) || !fixed_digits(p + 5, 2, parts.month) ||
            !fixed_digits(p + 8, 2, parts.mday) || parts.month < 1 || parts.month > 12 || parts.mday < 1)
            return kNoDate;
        // date_parts counts months from 0, so "2024-03-05" is stored with month 2. The range test
        // above works on the written month and must stay before this step.
        parts.month -= 1;
        parts.flags = DATE_PARTS_HAS_DATE;
        p += 10;
        if (p < e) {
            if (*p != 'T' && *p != ' ') return kNoDate;
            ++p;
            // The 'Z' is cut off before iso_time, which refuses anything left after the time. It
            // shifts nothing: the clock time is taken as written.
            if (e > p && e[-1] == 'Z') --e;
            if (!iso_time(p, e, parts)) return kNoDate;
        }
    } else if (!iso_time(p, e, parts)) {
        return kNoDate;
    }
    if (!day_value_of_parts(parts, value)) return kNoDate;
    if (parts.flags == (DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME)) return kDateAndTime;
    return parts.flags == DATE_PARTS_HAS_DATE ? kDateOnly : kTimeOnly;
}

}  // namespace

std::string_view trim_blanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    // The result is a view into the caller's text, so it lives no longer than that text. Text of
    // blanks alone gives an empty view.
    return s.substr(b, e - b);
}

// number := [+-] ( digits [dp digits] | dp digits ) [ (e|E) [+-] digits ] | [+-] inf | infinity
// The integer part may be grouped by the thousands separator (1-3 digits, then groups of 3).
bool parse_number(std::string_view text, const NumberFormat &fmt, double &value, int *decimals) {
    std::string_view s = trim_blanks(text);
    if (s.empty()) return false;
    const char *p = s.data(), *const e = p + s.size();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (p == e) return false;
    if (*p == 'i' || *p == 'I') {
        std::string_view rest(p, static_cast<size_t>(e - p));
        if (!equal_nocase(rest, "inf") && !equal_nocase(rest, "infinity")) return false;
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        if (decimals != nullptr) *decimals = 0;
        return true;
    }
    const char *int_begin = p;
    int int_digits = 0, group = 0, groups = 0;
    uint64_t mantissa = 0;  // the digits, while at most 19 of them
    for (; p < e; ++p) {
        if (is_digit(*p)) {
            // Nineteen digits are the most that always fit in 64 bits. Later digits are counted
            // but not added, which is harmless because the fast path below turns away numbers with
            // more than 19 digits.
            if (int_digits < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++int_digits;
            ++group;
        } else if (fmt.thousands != 0 && *p == fmt.thousands) {
            // The first group may have 1 to 3 digits and each later one needs exactly 3.
            // "1,234,567" passes with ',' as separator; "1234,567" fails here, and "12,34" fails
            // after the loop, where the last group is tested.
            if (group == 0 || (groups == 0 ? group > 3 : group != 3)) return false;
            ++groups;
            group = 0;
        } else {
            break;
        }
    }
    // Only the last group is still open here; the earlier ones were tested at their separators.
    if (groups > 0 && group != 3) return false;
    // Leading zeros ("007") are codes, not numbers: the text would not survive.
    if (int_digits > 1 && *int_begin == '0') return false;
    const char *int_end = p;
    int frac_digits = 0;
    bool has_point = false;
    if (p < e && *p == fmt.decimal_point) {
        has_point = true;
        for (++p; p < e && is_digit(*p); ++p) {
            if (int_digits + frac_digits < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0) return false;
    bool has_exp = false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '+' || *p == '-')) ++p;
        int exp_digits = 0;
        for (; p < e && is_digit(*p); ++p) ++exp_digits;
        if (exp_digits == 0) return false;
        has_exp = true;
    }
    if (p != e) return false;
    // An integer beyond 2^53 has no exact double: keep it as text (identifiers).
    if (!has_point && !has_exp && int_digits >= 16 && groups == 0) {
        // With 16 digits on both sides and no leading zero, comparing bytes is the same as
        // comparing values: "9007199254740992" itself passes and "9007199254740993" stays text.
        // Grouped digits can't be compared this way, so 16 or more of them are refused whatever
        // their value.
        if (int_digits > 16 || std::memcmp(int_begin, "9007199254740992", 16) > 0) return false;
    } else if (!has_point && !has_exp && int_digits >= 16) {
        return false;
    }

    // Exact fast path: a mantissa below 2^53 divided by an exact power of ten is correctly
    // rounded by the division itself.
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // For example, "1234.56" has mantissa 123456 and two decimals, and is computed as 123456 /
    // 100.
    if (!has_exp && int_digits + frac_digits <= 19 && mantissa <= (uint64_t{1} << 53) && frac_digits <= 22) {
        double v = static_cast<double>(mantissa) / kPow10[frac_digits];
        value = negative ? -v : v;
        if (decimals != nullptr) *decimals = frac_digits;
        return true;
    }

    const char *num_begin = s.data() + (s[0] == '+' ? 1 : 0);
    char buf[256];
    const char *first = num_begin, *last = e;
    // std::from_chars takes neither a leading '+' nor separators, and wants '.' as the decimal
    // point. Such text is rewritten into buf: with ',' as decimal point, "+1,5e3" becomes "1.5e3".
    // Other text is parsed where it stands.
    if (s[0] == '+' || groups > 0 || (has_point && fmt.decimal_point != '.')) {
        if (s.size() >= sizeof buf) return false;
        size_t n = 0;
        if (negative) buf[n++] = '-';
        for (const char *q = int_begin; q < int_end; ++q)
            if (is_digit(*q)) buf[n++] = *q;
        for (const char *q = int_end; q < e; ++q) buf[n++] = (q == int_end && has_point) ? '.' : *q;
        first = buf;
        last = buf + n;
    }
    double v = 0.0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    // A value out of range, such as "1e999", fails here and value is not touched.
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = v;
    if (decimals != nullptr) *decimals = frac_digits;
    return true;
}

void DateReader::configure(const DriverContext &ctx) {
    patterns_[0] = option_text(ctx, kOptReadDateFormat, "%m[/][.]%d[/][,]%y");
    patterns_[1] = option_text(ctx, kOptReadTimeFormat, "%H:%M[:%S[.%N]][%p][[(]%3c[)]]");
    patterns_[2] = option_text(ctx, kOptReadDatetimeFormat, DEFAULT_DATE_PARSE_PATTERN);
    patterns_[3] = option_text(ctx, kOptReadScanFormat, DEFAULT_DATE_PARSE_PATTERN);
    names_ = english_date_names();
    // Must follow the assignment of names_, which would overwrite the pivot.
    names_.two_digit_year_pivot = option_value(ctx, kOptCenturyChangeover, 1930);
}

DateKind DateReader::classify(std::string_view text, double &value) const {
    std::string_view s = trim_blanks(text);
    if (s.empty() || s.size() > 64) return kNoDate;
    DateKind k = iso_date(s, value);
    if (k != kNoDate) return k;
    for (const std::string &pattern : patterns_) {
        if (pattern.empty()) continue;
        // Fresh parts for each pattern, so that a failed attempt leaves nothing behind for the
        // next. The first pattern that gives a valid day value wins, which makes the order of
        // patterns_ matter.
        date_parts parts{};
        if (!parse_date_parts(names_, pattern.c_str(), s, parts)) continue;
        int flags = parts.flags & (DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME);
        if (flags == 0 || !day_value_of_parts(parts, value)) continue;
        if (flags == DATE_PARTS_HAS_DATE) return kDateOnly;
        return flags == DATE_PARTS_HAS_TIME ? kTimeOnly : kDateAndTime;
    }
    return kNoDate;
}

std::vector<std::string> make_unique_names(std::vector<std::string> &names) {
    std::vector<std::string> messages;
    auto key = [](const std::string &s) {
        std::string k = s;
        for (char &c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    // Holds the names the columns came with, in lower case, so that a made-up name never takes one
    // that a later column already has.
    std::unordered_set<std::string> taken;
    for (const auto &n : names)
        if (!n.empty()) taken.insert(key(n));
    std::unordered_set<std::string> used;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string &n = names[i];
        std::string original = n;
        bool changed = false;
        if (n.empty()) {
            n = "V" + std::to_string(i + 1);
            changed = true;
        }
        // A column's own name is always in taken, so that set is consulted only for a generated
        // name. With the names "" and "V1", the first column becomes "V1_2" and the second keeps
        // "V1".
        if (used.count(key(n)) != 0 || (changed && taken.count(key(n)) != 0)) {
            std::string base = n;
            for (int k = 2;; ++k) {
                std::string candidate = base + "_" + std::to_string(k);
                // For "a", "A", "a_2" the second column skips "A_2", which differs from the third
                // only in case, and becomes "A_3".
                if (used.count(key(candidate)) == 0 && taken.count(key(candidate)) == 0) {
                    n = candidate;
                    break;
                }
            }
            changed = true;
        }
        used.insert(key(n));
        if (changed)
            messages.push_back("Column " + std::to_string(i + 1) +
                               (original.empty() ? " has no name" : " repeats the name \"" + original + "\"") +
                               "; it is named " + n);
    }
    return messages;
}

}  // namespace qxe::delimited
