// Writing and reading dates and times by %-patterns, and the seven fixed layouts (presets).
#include "common/date_pattern.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/char_utf8.h"
#include "common/text_nocase.h"

namespace {

// Converts between dates and text in both directions, by %-patterns or by seven fixed layouts.
// Formatting turns the value into date_parts, and format_date_parts then walks the pattern and
// sends each directive through a Writer that cuts the output at the buffer's size. For parsing,
// parse_date_text lets a recursive Parser collect fields in a ParseState and checks their ranges
// only after the whole text has matched, while parse_date_preset scans its layouts directly.
// Months count from 0 in date_parts but from 1 while parsing. Nothing is kept between calls, and
// names in other languages come from the caller.
constexpr const char *kMonthAbbrevs[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The range from tab to carriage return also covers line feed, vertical tab and form feed,
// whatever the locale.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_letter(unsigned char c) {
    // Bytes of multi-byte UTF-8 characters count as letters so that names in other
    // languages read as one run.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The first n bytes of field equal text (whole text) without regard to ASCII case.
bool field_equals_nocase(const char *field, size_t n, const char *text) {
    // A missing name is simply no match, so parsing works without a name table as long as the text
    // has no names.
    return text != nullptr && text_equal_nocase_n(field, n, text, std::strlen(text));
}

// Month lengths and leap years are left to date_parts_to_day_number, where a result above 0 counts
// as valid. The day is tested first because a 0 there would set off the day-of-year fallback.
bool valid_month_day(int year, int month, int mday) {
    date_parts parts{};
    parts.year = year;
    parts.month = month - 1;
    parts.mday = mday;
    return mday >= 1 && date_parts_to_day_number(&parts) > 0;
}

// ---- Formatting -------------------------------------------------------------------------

// Output of the formatter: at most size bytes, each text cut to the room left.
class Writer {
public:
    // The buffer stays the caller's. count_ runs from 0 to size_ and never passes it; no
    // terminating zero is written here.
    Writer(char *out, int size) : out_(out), size_(size) {}

    bool full() const { return count_ >= size_; }
    int count() const { return count_; }

    void put(const char *text, size_t n) {
        if (text == nullptr) return;
        // Cannot be negative, since each write is cut to the room left. The cut is by bytes and
        // may fall inside a multi-byte character.
        size_t room = static_cast<size_t>(size_ - count_);
        if (n > room) n = room;
        std::memcpy(out_ + count_, text, n);
        count_ += static_cast<int>(n);
    }
    void put(const char *text) {
        // The null test must precede strlen: name_at returns null for a missing name, which then
        // writes nothing.
        if (text != nullptr) put(text, std::strlen(text));
    }
    void putc(char c) { put(&c, 1); }
    void number(const char *format, long long value) {
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, format, value);
        // snprintf returns the length it wanted, not the length it stored, so the count is capped
        // at what buf really holds.
        if (n > 0) put(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
    }

private:
    char *out_;
    int size_;
    int count_ = 0;
};

// The index is checked against the length of its own block of names. A weekday of 7 therefore
// gives null and not the first entry of whatever block comes next.
const char *name_at(const char **names, int base, int count, long long index) {
    if (names == nullptr || index < 0 || index >= count) return nullptr;
    return names[base + index];
}

// Week of the year: first_weekday 1 for weeks from Monday, 0 for weeks from Sunday.
long long week_of_year(const date_parts &parts, int first_weekday) {
    // Days since the week began. The remainder of a negative number is negative in C++, so 7 is
    // added before the second remainder: a Sunday (0) with weeks from Monday gives -1, then 6.
    long long d = ((static_cast<long long>(parts.wday) - first_weekday) % 7 + 7) % 7;
    return (static_cast<long long>(parts.yday) - d + 12) / 7 - 1;
}

// parts is changed here: 'I' and 'h' set pm from the hour and 'p' reads it. In a pattern where %p
// comes before %I, the pm that parts held on entry decides.
void format_directive(Writer &w, char directive, bool zero, int digits, const char **names,
                      date_parts &parts) {
    // Only the directives that use pad react to the 0 flag: March is "3" for %m and "03" for %0m.
    // Others, such as 'j', 'Y' and 'x', have a fixed width.
    const char *pad = zero ? "%02lld" : "%lld";
    switch (directive) {
    case '%': w.putc('%'); break;
    case '3': w.put(parts.month >= 0 && parts.month < 12 ? kMonthAbbrevs[parts.month] : nullptr); break;
    case 'A': w.put(name_at(names, DATE_NAME_WEEKDAYS, 7, parts.wday)); break;
    case 'a': w.put(name_at(names, DATE_NAME_WEEKDAY_ABBREVS, 7, parts.wday)); break;
    case 'B': w.put(name_at(names, DATE_NAME_MONTHS, 12, parts.month)); break;
    case 'b': w.put(name_at(names, DATE_NAME_MONTH_ABBREVS, 12, parts.month)); break;
    case 'd': w.number(pad, parts.mday); break;
    case 'H': w.number(pad, parts.hour); break;
    case 'I':
    case 'h': {
        long long hour = parts.hour;
        if (hour >= 12) {
            parts.pm = 1;
            hour -= 12;
        } else {
            parts.pm = 0;
        }
        // Hours 0 and 12 both arrive here as 0 and are shown as 12; pm tells them apart. Hour 13
        // becomes 1 with pm set.
        if (hour == 0) hour = 12;
        w.number(pad, hour);
        break;
    }
    case 'j': w.number("%03lld", static_cast<long long>(parts.yday) + 1); break;
    case 'M': w.number(pad, parts.minute); break;
    case 'm': w.number(pad, static_cast<long long>(parts.month) + 1); break;
    case 'N':
        // Shorter fractions are cut, not rounded: 987 ms gives "9" for %01N and "98" for %02N. Any
        // other digit count, or none, writes all three digits.
        if (digits == 1)
            w.number("%01lld", parts.millisecond / 100);
        else if (digits == 2)
            w.number("%02lld", parts.millisecond / 10);
        else
            w.number("%03lld", parts.millisecond);
        break;
    case 'n': {
        double value = 0.0;
        // A date that cannot be converted writes nothing, and the rest of the pattern goes on.
        if (date_parts_to_value(&parts, &value) == 0) {
            char buf[64];
            int n = std::snprintf(buf, sizeof buf, "%f", value);
            if (n > 0 && static_cast<size_t>(n) < sizeof buf) w.put(buf, static_cast<size_t>(n));
        }
        break;
    }
    case 'p': w.put(name_at(names, DATE_NAME_AM, 2, parts.pm != 0 ? 1 : 0)); break;
    case 'S': w.number(pad, parts.second); break;
    case 'U': w.number("%02lld", week_of_year(parts, 1)); break;
    case 'W': w.number("%02lld", week_of_year(parts, 0)); break;
    case 'w': w.number("%lld", parts.wday); break;
    case 'x': {
        char buf[48];
        int n = std::snprintf(buf, sizeof buf, "%02lld/%02d/%04d",
                              static_cast<long long>(parts.month) + 1, parts.mday, parts.year);
        if (n > 0 && static_cast<size_t>(n) < sizeof buf) w.put(buf, static_cast<size_t>(n));
        break;
    }
    case 'Y': w.number("%04lld", parts.year); break;
    case 'y': w.number("%02lld", parts.year % 100); break;
    default: break;  // unknown directives write nothing
    }
}

// ---- Presets ----------------------------------------------------------------------------

const char *preset_pattern(int preset) {
    // parse_date_preset reads the same layouts through its own switch, so the two must change
    // together. For 7 March 1999, preset 1 gives 1999066, preset 5 gives 19990307, preset 6 gives
    // 07031999 and preset 7 gives 03071999.
    switch (preset) {
    case 1: return "%Y%j";
    case 2: return "%x";
    case 3: return "%d-%b-%Y";
    case 4: return "%d/%m/%Y";
    case 5: return "%Y%0m%0d";
    case 6: return "%0d%0m%Y";
    case 7: return "%0m%0d%Y";
    default: return nullptr;
    }
}

// Reads a number as sscanf reads "%d" (width 0: no limit): leading white space, a sign and
// at least one digit; the sign counts toward the width. False for no digits and for values
// of ten digits or more (no date field needs them).
bool scan_int(const char *s, size_t &pos, int width, long long &value) {
    while (is_space(static_cast<unsigned char>(s[pos]))) ++pos;
    // Counts the sign and the digits but not the blanks skipped above. Width 4 on "19990307" takes
    // 1999 and leaves pos at the month.
    int used = 0;
    bool negative = false;
    // With a width of 1 no digit could follow a sign, so the sign is left alone and the scan fails
    // for want of digits.
    if ((s[pos] == '+' || s[pos] == '-') && (width == 0 || width > 1)) {
        negative = s[pos] == '-';
        ++pos;
        ++used;
    }
    long long v = 0;
    int digits = 0;
    while (is_ascii_digit(static_cast<unsigned char>(s[pos])) && (width == 0 || used < width)) {
        v = v * 10 + (s[pos] - '0');
        // Tested after each digit, so v cannot overflow however long the run is; leading zeros do
        // no harm.
        if (v > 999999999) return false;
        ++pos;
        ++used;
        ++digits;
    }
    if (digits == 0) return false;
    value = negative ? -v : v;
    return true;
}

// Takes any byte, blanks included, but never the terminating zero, so pos cannot leave the text. A
// null c discards the byte, which is how separators are skipped.
bool scan_char(const char *s, size_t &pos, char *c) {
    if (s[pos] == '\0') return false;
    if (c != nullptr) *c = s[pos];
    ++pos;
    return true;
}

// ---- Parsing ----------------------------------------------------------------------------

constexpr int kMaxGroupDepth = 64;
// With this limit checked after every digit, the next multiplication by ten stays far inside a
// long long.
constexpr long long kFieldValueMax = 999999999;

// What the pattern does not set keeps its default. Together the defaults are a valid date, 1
// January 1960 at midnight, so a text holding only a time still passes the range checks. The two
// counters decide the flags in the result.
struct ParseState {
    long long month = 1;
    long long mday = 1;
    long long year = 1960;
    long long hour = 0;
    long long minute = 0;
    long long second = 0;
    long long millisecond = 0;
    int time_fields = 0;
    int date_fields = 0;
};

// Matches from left to right, and each field fixes its extent once: there is no going back to try
// a shorter one. The names and the text are only pointed to and must outlive the parser.
// hard_failure_ is never cleared, so each parse needs its own object.
class Parser {
public:
    Parser(const date_names *names, const char *text)
        : names_(names), text_(text), length_(std::strlen(text)) {}

    // Matches the pattern [p, end) from text position pos; on success pos and state hold
    // the result, on failure they may hold anything. hard_failure() tells a failure that
    // ends the whole parse.
    bool match(const char *p, const char *end, size_t &pos, ParseState &st, int depth) {
        while (p < end) {
            unsigned char c = static_cast<unsigned char>(*p);
            // Blanks in the pattern match nothing by themselves. Literals and fields skip blanks
            // in the text on their own, so "%d %m" and "%d%m" both read "7 3".
            if (is_space(c)) {
                ++p;
            } else if (c == '[') {
                // An unclosed group, or nesting beyond the depth limit, is a broken pattern and
                // not a mismatch. The limit also bounds the recursion.
                const char *close = depth < kMaxGroupDepth ? find_close(p + 1, end) : nullptr;
                if (close == nullptr) {
                    hard_failure_ = true;
                    return false;
                }
                // The group works on copies, so a partial match leaves no trace. With "%H:%M[:%S]"
                // and the text "10:30" the group fails at its colon, pos stays at the end of the
                // text and the seconds stay 0.
                size_t group_pos = pos;
                ParseState group_state = st;
                if (match(p + 1, close, group_pos, group_state, depth + 1)) {
                    pos = group_pos;
                    st = group_state;
                } else if (hard_failure_) {
                    return false;
                }
                // Groups are optional: matching goes on behind the bracket whether or not the
                // contents matched.
                p = close + 1;
            } else if (c == '%' && p + 1 < end && (p[1] == '%' || p[1] == '[' || p[1] == ']')) {
                if (!literal(p[1], pos)) return false;
                p += 2;
            } else if (c == '%') {
                if (!field(p, end, pos, st)) return false;
            } else {
                if (!literal(*p, pos)) return false;
                ++p;
            }
        }
        return true;
    }

    bool hard_failure() const { return hard_failure_; }

    bool rest_is_blank(size_t pos) const {
        while (pos < length_ && is_space(static_cast<unsigned char>(text_[pos]))) ++pos;
        return pos == length_;
    }

private:
    // The "]" that closes a group whose contents start at p: every "[" and "]" counts,
    // escaped ones included.
    static const char *find_close(const char *p, const char *end) {
        // Starts at 1 for the bracket already opened, so in "a[b]c]" the inner pair cancels out
        // and the last bracket is returned.
        int depth = 1;
        for (; p < end; ++p) {
            if (*p == '[') {
                ++depth;
            } else if (*p == ']' && --depth == 0) {
                return p;
            }
        }
        return nullptr;
    }

    void skip_blanks(size_t &pos) const {
        while (pos < length_ && is_space(static_cast<unsigned char>(text_[pos]))) ++pos;
    }

    bool literal(char c, size_t &pos) const {
        skip_blanks(pos);
        if (pos >= length_ || text_[pos] != c) return false;
        ++pos;
        return true;
    }

    // Returns pos itself when the first byte is not in the run; field then refuses the empty
    // extent.
    size_t run_end(size_t pos, bool (*in_run)(unsigned char)) const {
        while (pos < length_ && in_run(static_cast<unsigned char>(text_[pos]))) ++pos;
        return pos;
    }

    static bool digit(unsigned char c) { return is_ascii_digit(c) != 0; }
    static bool not_space(unsigned char c) { return !is_space(c); }

    const char *name(int index) const { return names_ != nullptr ? names_->texts[index] : nullptr; }

    // Value of a field of digits; false when it is not all digits or too large.
    static bool digits_value(const char *f, size_t n, long long &value) {
        // An empty field would give 0 and true, but field has refused it before this is called.
        long long v = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!is_ascii_digit(static_cast<unsigned char>(f[i]))) return false;
            v = v * 10 + (f[i] - '0');
            if (v > kFieldValueMax) return false;
        }
        value = v;
        return true;
    }

    // Puts a two-digit year in the hundred years that start at the pivot. With the default 80, 79
    // becomes 2079 and 80 becomes 1980. A full year works too: with 1950, 49 is below 50 and
    // becomes 2049, while 50 becomes 1950.
    long long window_year(long long year) const {
        long long pivot = names_ != nullptr ? names_->two_digit_year_pivot : 80;
        if (pivot < 100) return year < pivot ? 2000 + year : 1900 + year;
        long long century = pivot / 100 * 100;
        return year < pivot % 100 ? year + 100 + century : year + century;
    }

    // A field: p points at its '%' and moves past its letter.
    bool field(const char *&p, const char *end, size_t &pos, ParseState &st) {
        // Four ways to say how much text a field takes: "%4Y" a fixed width, "%:,m" everything
        // before the next comma, "%$m" the rest of the text, and a plain "%Y" whatever run suits
        // the letter.
        enum class Extent { none, width, separator, rest } extent = Extent::none;
        size_t width = 0;
        char separator = 0;
        const char *q = p + 1;
        if (q < end && is_ascii_digit(static_cast<unsigned char>(*q))) {
            extent = Extent::width;
            for (; q < end && is_ascii_digit(static_cast<unsigned char>(*q)); ++q) {
                width = width * 10 + static_cast<size_t>(*q - '0');
                // The cap keeps a long row of digits from overflowing and is still wider than any
                // text left, so the width test below fails as it should.
                if (width > length_ + 1) width = length_ + 1;  // too wide for the text anyway
            }
        } else if (q < end && *q == ':') {
            if (++q >= end) return false;
            separator = *q++;
            extent = Extent::separator;
        } else if (q < end && *q == '$') {
            ++q;
            extent = Extent::rest;
        }
        if (q >= end) return false;
        char letter = *q++;
        p = q;

        // Skips one word and may take nothing, so it succeeds even at the end of the text. A given
        // width or separator has no effect on it.
        if (letter == 'w') {
            skip_blanks(pos);
            pos = run_end(pos, not_space);
            return true;
        }

        skip_blanks(pos);
        size_t start = pos;
        size_t stop = pos;
        switch (extent) {
        case Extent::width:
            // start never exceeds length_, so the subtraction cannot wrap. A text shorter than the
            // width is a mismatch, not a shorter field.
            if (width == 0 || width > length_ - start) return false;
            stop = start + width;
            break;
        case Extent::separator: {
            const void *hit = std::memchr(text_ + start, separator, length_ - start);
            if (hit == nullptr) return false;
            // The separator itself stays in the text, for the pattern's next literal to match.
            stop = static_cast<size_t>(static_cast<const char *>(hit) - text_);
            break;
        }
        case Extent::rest: stop = length_; break;
        case Extent::none:
            switch (letter) {
            case 'H': case 'M': case 'N': case 'S': case 'Y': case 'd': case 'n': case 'y':
                stop = run_end(start, digit);
                break;
            case 'm':
                // The first byte decides between a number and a name, so in "7Mar1999" the month
                // ends where the year's digits begin.
                stop = start < length_ && digit(static_cast<unsigned char>(text_[start]))
                           ? run_end(start, digit)
                           : run_end(start, is_letter);
                break;
            // Runs to the next blank, so punctuation right behind the word becomes part of it, and
            // "PM," does not match PM.
            case 'p': case 'Z': stop = run_end(start, not_space); break;
            case 'c': stop = start < length_ ? start + 1 : start; break;
            default: return false;
            }
            break;
        }
        // No field may be empty, so a separator that comes first fails here.
        if (stop == start) return false;
        pos = stop;
        return apply(letter, text_ + start, stop - start, st);
    }

    bool apply(char letter, const char *f, size_t n, ParseState &st) const {
        // The letters listed below share one conversion; 'N' and 'm' read their digits in their
        // own way.
        long long v = 0;
        switch (letter) {
        case 'H': case 'M': case 'S': case 'n': case 'Y': case 'y': case 'd':
            if (!digits_value(f, n, v)) return false;
            break;
        default: break;
        }
        switch (letter) {
        case 'H': st.hour = v; ++st.time_fields; return true;
        case 'M': st.minute = v; ++st.time_fields; return true;
        case 'S': st.second = v; ++st.time_fields; return true;
        // Whole milliseconds: "5" is 5 ms here but 500 ms under 'N'.
        case 'n': st.millisecond = v; ++st.time_fields; return true;
        case 'N': {
            // A fraction of a second: digits beyond the third are below a millisecond.
            long long ms = 0;
            // Only the first three digits give the value; the rest must still be digits.
            if (!digits_value(f, n < 3 ? n : 3, ms)) return false;
            for (size_t i = 3; i < n; ++i)
                if (!is_ascii_digit(static_cast<unsigned char>(f[i]))) return false;
            // Scales short fractions up: "5" is 500 ms, "12" is 120 ms and "123456" is 123 ms.
            st.millisecond = n == 1 ? ms * 100 : n == 2 ? ms * 10 : ms;
            ++st.time_fields;
            return true;
        }
        case 'Y': st.year = v; ++st.date_fields; return true;
        // Three or more digits with a value of 100 or above are taken as a full year. 'Y' never
        // applies the window, so "99" stays the year 99 there.
        case 'y': st.year = v < 100 ? window_year(v) : v; ++st.date_fields; return true;
        case 'd': st.mday = v; ++st.date_fields; return true;
        case 'm':
            if (is_ascii_digit(static_cast<unsigned char>(f[0]))) {
                // The whole field has to be digits, so "3rd" taken by a width or separator fails.
                if (!digits_value(f, n, v)) return false;
                st.month = v;
                return true;
            }
            // Tries full names, then abbreviations. Without a name table nothing matches, and only
            // months written as numbers can be read.
            for (int base : {DATE_NAME_MONTHS, DATE_NAME_MONTH_ABBREVS}) {
                for (int i = 0; i < 12; ++i) {
                    if (field_equals_nocase(f, n, name(base + i))) {
                        st.month = i + 1;
                        return true;
                    }
                }
            }
            return false;
        case 'p':
            // Corrects the hour read so far, so the pattern must have %H before %p; a later %H
            // would overwrite the change. 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes 17.
            if (field_equals_nocase(f, n, name(DATE_NAME_AM))) {
                if (st.hour == 12) st.hour = 0;
                return true;
            }
            if (field_equals_nocase(f, n, name(DATE_NAME_PM))) {
                if (st.hour < 12) st.hour += 12;
                return true;
            }
            return false;
        // The text is passed over and has no effect on the time.
        case 'Z':
        case 'c': return true;
        default: return false;
        }
    }

    const date_names *names_;
    const char *text_;
    size_t length_;
    // Makes enclosing groups give up as well, where an ordinary mismatch would only skip the inner
    // group.
    bool hard_failure_ = false;
};

}  // namespace

extern "C" {

// Returns the number of bytes written. A null pattern or null parts gives an empty text and 0.
int format_date_parts(char *out, int size, const char *pattern, const char **names,
                      date_parts *parts) {
    if (out == nullptr || size < 1) return 0;
    Writer w(out, size);
    const char *p = pattern != nullptr && parts != nullptr ? pattern : "";
    while (*p != '\0' && !w.full()) {
        if (*p != '%') {
            w.putc(*p++);
            continue;
        }
        ++p;
        bool zero = false;
        int digits = -1;
        if (*p == '0') {
            zero = true;
            ++p;
            // A digit is a count only behind the 0, as in %02N; "%3" is a directive of its own.
            if (is_ascii_digit(static_cast<unsigned char>(*p))) digits = *p++ - '0';
        }
        char directive = *p;
        if (directive == '\0') break;  // a '%' at the end writes nothing
        ++p;
        format_directive(w, directive, zero, digits, names, *parts);
    }
    // A text that fills all size bytes gets no terminating zero, so the caller must go by the
    // count or keep a byte in reserve.
    if (!w.full()) out[w.count()] = '\0';
    return w.count();
}

// Returns -1 when there is no value or it cannot be converted, otherwise the count from
// format_date_parts, with the same rule about a full buffer.
int format_date_value(const double *value, const char *pattern, const char **names, int kind,
                      char *out, int size) {
    if (out == nullptr) return -1;
    if (size >= 0) out[0] = '\0';
    if (value == nullptr) return -1;
    date_parts parts{};
    // This one value stands for the current time and is matched exactly, before any conversion.
    if (*value == DAY_VALUE_NOW) {
        if (now_to_date_parts(&parts) != 0) return -1;
    } else if (day_value_to_parts(value, &parts) != 0) {
        return -1;
    }
    if (pattern == nullptr) {
        // Kind 0 is a date, 1 a time and anything else both, such as "03/07/1999 08:05:09".
        pattern = kind == 0 ? "%x" : kind == 1 ? "%0H:%0M:%0S" : "%0m/%0d/%Y %0H:%0M:%0S";
    }
    return format_date_parts(out, size, pattern, names, &parts);
}

// out must have room for DATE_PRESET_TEXT_SIZE bytes. An unknown preset or a day number that
// cannot be converted leaves it empty.
char *format_date_preset(char *out, int day_number, int preset, const char **names) {
    if (out == nullptr) return out;
    out[0] = '\0';
    const char *pattern = preset_pattern(preset);
    date_parts parts{};
    if (pattern == nullptr || day_number_to_date_parts(&day_number, &parts) != 0) return out;
    // One byte is held back, so n is at most the last index and the zero below always fits.
    int n = format_date_parts(out, DATE_PRESET_TEXT_SIZE - 1, pattern, names, &parts);
    out[n] = '\0';
    return out;
}

int parse_date_preset(const char *text, int preset) {
    if (text == nullptr) return -1;
    size_t length = std::strlen(text);
    size_t pos = 0;
    long long year = 0, month = 1, mday = 0, yday = 0;
    bool ok = false;
    switch (preset) {
    case 1: {
        // The layout has no separators, so the total length tells the year's width: "1999066" has
        // four digits of year and "99066" two. Blanks count toward the length.
        int year_width = length == 5 ? 2 : length == 7 ? 4 : 0;
        ok = year_width != 0 && scan_int(text, pos, year_width, year) && scan_int(text, pos, 3, yday);
        // The text counts days from 1 and yday from 0, so "066" is stored as 65. mday stays 0,
        // which makes the conversion at the end go by the day of the year.
        yday -= 1;
        break;
    }
    // The separator may be any single byte, so "3/7/1999" and "3-7-1999" read alike.
    case 2: ok = scan_int(text, pos, 0, month) && scan_char(text, pos, nullptr) &&
                 scan_int(text, pos, 0, mday) && scan_char(text, pos, nullptr) &&
                 scan_int(text, pos, 0, year);
        break;
    case 3: {
        // Exactly three letters are taken: with "7-March-1999" the "c" is read as the separator
        // and the year fails at the "h".
        char abbrev[4] = {0, 0, 0, 0};
        ok = scan_int(text, pos, 0, mday) && scan_char(text, pos, nullptr) &&
             scan_char(text, pos, &abbrev[0]) && scan_char(text, pos, &abbrev[1]) &&
             scan_char(text, pos, &abbrev[2]) && scan_char(text, pos, nullptr) &&
             scan_int(text, pos, 0, year);
        // 0 means not found yet; it ends the loop when it changes and refuses an unknown
        // abbreviation after it.
        month = 0;
        for (int i = 0; ok && i < 12 && month == 0; ++i)
            if (compare_prefix_nocase(abbrev, kMonthAbbrevs[i], 3) == 0) month = i + 1;
        ok = ok && month != 0;
        break;
    }
    case 4: ok = scan_int(text, pos, 0, mday) && scan_char(text, pos, nullptr) &&
                 scan_int(text, pos, 0, month) && scan_char(text, pos, nullptr) &&
                 scan_int(text, pos, 0, year);
        break;
    case 5: {
        // "19990307" has a four-digit year and "990307" a two-digit one; any other length is
        // refused.
        int year_width = length == 8 ? 4 : length == 6 ? 2 : 0;
        ok = year_width != 0 && scan_int(text, pos, year_width, year) &&
             scan_int(text, pos, 2, month) && scan_int(text, pos, 2, mday);
        break;
    }
    // The year comes last, so no length test is needed: "07031999" and "070399" both read, the
    // second with year 99.
    case 6: ok = scan_int(text, pos, 2, mday) && scan_int(text, pos, 2, month) &&
                 scan_int(text, pos, 4, year);
        break;
    case 7: ok = scan_int(text, pos, 2, month) && scan_int(text, pos, 2, mday) &&
                 scan_int(text, pos, 4, year);
        break;
    default: return -1;
    }
    while (is_space(static_cast<unsigned char>(text[pos]))) ++pos;
    if (!ok || text[pos] != '\0') return -1;
    // Negative numbers and a day of month 0 are no date (the day-of-year fallback of
    // date_parts_to_day_number would turn them into 1 January).
    if (year < 0 || month < 1 || month > 12 || (preset != 1 && mday < 1)) return -1;
    // The pivot is fixed at 80 here: 79 becomes 2079 and 80 becomes 1980.
    if (year < 100) year += year < 80 ? 2000 : 1900;
    if (year > 9999 || yday > 365) return -1;
    date_parts parts{};
    parts.year = static_cast<int>(year);
    parts.month = static_cast<int>(month - 1);
    parts.mday = static_cast<int>(mday);
    parts.yday = static_cast<int>(yday);
    // Whether the month really has that day is left to this call, and its result is returned as it
    // is.
    return date_parts_to_day_number(&parts);
}

// Gives 0 only when both texts have n bytes that agree. A text that ends earlier decides the
// result, a first: "ab" against "ab" with n 3 gives -1. Null counts as empty.
int compare_prefix_nocase(const char *a, const char *b, int n) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (int i = 0; i < n; ++i) {
        if (a[i] == '\0') return -1;
        if (b[i] == '\0') return 1;
        int ca = ascii_upper(static_cast<unsigned char>(a[i]));
        int cb = ascii_upper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

int parse_date_text(const date_names *names, const char *pattern, const char *text,
                    date_parts *out) {
    if (out == nullptr) return -1;
    // Done before anything can fail, so a refused text leaves all zeros. After a success, fields
    // not assigned below, such as wday and yday, are 0 too.
    std::memset(out, 0, sizeof *out);
    if (text == nullptr) return -1;
    if (pattern == nullptr) pattern = DEFAULT_DATE_PARSE_PATTERN;
    Parser parser(names, text);
    // Without this test, a pattern made only of optional groups would match an empty text and
    // return the default date.
    if (parser.rest_is_blank(0)) return -1;  // an empty text is no date
    size_t pos = 0;
    ParseState st;
    if (!parser.match(pattern, pattern + std::strlen(pattern), pos, st, 0)) return -1;
    // The pattern must account for the whole text, trailing blanks aside.
    if (!parser.rest_is_blank(pos)) return -1;
    // Year 0 is refused: date_parts_to_day_number would read it as year 1.
    if (st.year < 1 || st.year > 9999 || st.month < 1 || st.month > 12 ||
        !valid_month_day(static_cast<int>(st.year), static_cast<int>(st.month),
                         static_cast<int>(st.mday > 31 ? 32 : st.mday)))
        return -1;
    // Checked after matching, when AM or PM has already changed the hour. Hour 24 and second 60
    // are refused.
    if (st.hour < 0 || st.hour > 23 || st.minute < 0 || st.minute > 59 || st.second < 0 ||
        st.second > 59 || st.millisecond < 0 || st.millisecond > 999)
        return -1;
    out->year = static_cast<int32_t>(st.year);
    out->month = static_cast<int32_t>(st.month - 1);
    out->mday = static_cast<int32_t>(st.mday);
    out->hour = static_cast<int32_t>(st.hour);
    out->minute = static_cast<int32_t>(st.minute);
    out->second = static_cast<int32_t>(st.second);
    out->millisecond = static_cast<int32_t>(st.millisecond);
    // Tells the caller which parts were read from the text, since defaults look like real values
    // in the fields.
    out->flags = (st.date_fields > 0 ? DATE_PARTS_HAS_DATE : 0) |
                 (st.time_fields > 0 ? DATE_PARTS_HAS_TIME : 0);
    return 0;
}

}  // extern "C"
