#include "engine/core/text_dates.h"

#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/options/option_ids.h"

namespace qxe {

namespace {

const char *const kEnglishNames[DATE_NAME_COUNT] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sun", "Mon", "Tue", "Wed",
    "Thu", "Fri", "Sat", "AM", "PM"};

// The defaults of records 8-10 and 12-14, used when a record is empty.
const char *const kDefaultRead[3] = {"%m[/][.]%d[/][,]%y", "%H:%M[:%S[.%N]][%p][[(]%3c[)]]",
                                     DEFAULT_DATE_PARSE_PATTERN};
const char *const kDefaultWrite[3] = {"%x", "%0H:%0M:%0S", "%0m/%0d/%Y %0H:%0M:%0S"};

int date_slot(int target_type) {
    switch (target_type) {
    case kTTime: return 1;
    case kTDateTime: return 2;
    default: return 0;
    }
}

// Writes v as n digits with leading zeros (0 <= v < 10^n).
char *put_digits(char *p, int v, int n) {
    for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
    return p + n;
}

}  // namespace

const date_names &english_date_names() {
    static const date_names names = [] {
        date_names n{};
        for (int i = 0; i < DATE_NAME_COUNT; ++i) n.texts[i] = const_cast<char *>(kEnglishNames[i]);
        n.two_digit_year_pivot = 1930;
        return n;
    }();
    return names;
}

bool parse_date_parts(const date_names &names, const char *pattern, std::string_view text, date_parts &parts) {
    char buf[512];
    if (text.empty() || text.size() >= sizeof buf) return false;
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return parse_date_text(&names, pattern, buf, &parts) == 0;
}

bool day_value_of_parts(const date_parts &parts, double &out) {
    double day = 0.0;
    if (parts.flags & DATE_PARTS_HAS_DATE) {
        int dn = date_parts_to_day_number(&parts);
        if (dn < DAY_NUMBER_MIN) return false;
        day = static_cast<double>(dn - DAY_VALUE_OFFSET);
    }
    double fraction = 0.0;
    if (parts.flags & DATE_PARTS_HAS_TIME) {
        long long ms = ((static_cast<long long>(parts.hour) * 60 + parts.minute) * 60 + parts.second) * 1000LL +
                       parts.millisecond;
        if (ms < 0 || ms >= MILLISECONDS_PER_DAY) return false;
        fraction = static_cast<double>(ms) / MILLISECONDS_PER_DAY;
    }
    out = day >= 0 ? day + fraction : day - fraction;
    return true;
}

TextDates::TextDates() {
    names_ = english_date_names();
    for (int i = 0; i < 3; ++i) {
        read_[i] = kDefaultRead[i];
        write_[i] = kDefaultWrite[i];
    }
}

void TextDates::load(const OptionSource *options) {
    if (options == nullptr) return;
    static const int kRead[3] = {kOptReadDateFormat, kOptReadTimeFormat, kOptReadDatetimeFormat};
    static const int kWrite[3] = {kOptWriteDateFormat, kOptWriteTimeFormat, kOptWriteDatetimeFormat};
    for (int i = 0; i < 3; ++i) {
        std::string r = options->text(kRead[i]);
        read_[i] = r.empty() ? kDefaultRead[i] : r;
        write_[i] = options->text(kWrite[i]);  // "" (none): ISO 8601
    }
    names_.two_digit_year_pivot = options->value(kOptCenturyChangeover);
}

const std::string &TextDates::write_pattern(int target_type) const { return write_[date_slot(target_type)]; }
const std::string &TextDates::read_pattern(int target_type) const { return read_[date_slot(target_type)]; }

const char *TextDates::iso_read_pattern(int target_type) {
    switch (date_slot(target_type)) {
    case 1: return "%H:%M:%S[.%N]";
    case 2: return "%Y-%m-%d %H:%M:%S[.%N]";
    default: return "%Y-%m-%d";
    }
}

int TextDates::format(double v, int target_type, const char *pattern, char *out, size_t size,
                      date_parts *parts_out) const {
    if (size < 2) return -1;
    out[0] = '\0';
    // Range check first: the date library reads one special value as "now", which data must
    // never turn into.
    if (!std::isfinite(v) || std::trunc(v) < DAY_VALUE_MIN || std::trunc(v) > DAY_VALUE_MAX) return -1;
    date_parts own{};
    date_parts &parts = parts_out != nullptr ? *parts_out : own;
    if (day_value_to_parts(&v, &parts) != 0) return -1;
    if (pattern == nullptr) pattern = write_pattern(target_type).c_str();
    if (*pattern == '\0') {  // ISO 8601
        int slot = date_slot(target_type);
        char buf[32];
        char *p = buf;
        if (slot != 1) {
            p = put_digits(p, parts.year, 4);
            *p++ = '-';
            p = put_digits(p, parts.month + 1, 2);
            *p++ = '-';
            p = put_digits(p, parts.mday, 2);
        }
        if (slot != 0) {
            if (slot == 2) *p++ = ' ';
            p = put_digits(p, parts.hour, 2);
            *p++ = ':';
            p = put_digits(p, parts.minute, 2);
            *p++ = ':';
            p = put_digits(p, parts.second, 2);
            if (parts.millisecond != 0) {
                *p++ = '.';
                p = put_digits(p, parts.millisecond, 3);
            }
        }
        size_t n = static_cast<size_t>(p - buf);
        if (n >= size) return -1;
        std::memcpy(out, buf, n);
        out[n] = '\0';
        return static_cast<int>(n);
    }
    int room = size > 4096 ? 4095 : static_cast<int>(size) - 1;
    int n = format_date_parts(out, room, pattern, const_cast<const char **>(names_.texts), &parts);
    if (n < 0 || n >= room) return -1;  // filled up: the text may have been cut
    out[n] = '\0';
    return n;
}

bool TextDates::parse(std::string_view text, int target_type, const char *pattern, double &out) const {
    if (pattern == nullptr) pattern = read_pattern(target_type).c_str();
    date_parts parts{};
    return parse_date_parts(names_, pattern, text, parts) && day_value_of_parts(parts, out);
}

int TextDates::max_width(int target_type, const char *pattern) const {
    if (pattern == nullptr) pattern = write_pattern(target_type).c_str();
    int widest = 0;
    char buf[1024];
    auto probe = [&](double v) {
        int n = format(v, target_type, pattern, buf, sizeof buf);
        if (n > widest) widest = n;
    };
    // Every month on a two-digit day late in the day (names, 12- and 24-hour clocks), a week of
    // days (weekday names), and the ends of the valid range (signs and digits of %n).
    for (int m = 1; m <= 12; ++m) {
        double d;
        if (date_from_mdy(m, 28, 2000 - 1900, &d) == 0) probe(d + 86399.999 / 86400.0);
    }
    for (int day = 22; day <= 28; ++day) {
        double d;
        if (date_from_mdy(9, day, 9999 - 1900, &d) == 0) probe(d + 0.5);
    }
    probe(static_cast<double>(DAY_VALUE_MIN) - 86399.999 / 86400.0);
    probe(static_cast<double>(DAY_VALUE_MAX) + 86399.999 / 86400.0);
    return widest;
}

unsigned TextDates::pattern_detail(int target_type, const char *pattern) {
    if (pattern == nullptr || *pattern == '\0') {  // ISO 8601 shows all that its kind has
        switch (date_slot(target_type)) {
        case 0: return kShowsDate;
        case 1: return kShowsAll & ~kShowsDate;
        default: return kShowsAll;
        }
    }
    unsigned shown = 0;
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '0') {
            ++p;
            if (*p >= '0' && *p <= '9') ++p;  // digit count of %N
        }
        switch (*p) {
        case '\0': return shown;
        case 'd': case 'j': case 'x': case 'Y': case 'y': case 'm': case 'B': case 'b': case '3':
            shown |= kShowsDate;
            break;
        case 'H': case 'I': case 'h': shown |= kShowsHours; break;
        case 'M': shown |= kShowsMinutes; break;
        case 'S': shown |= kShowsSeconds; break;
        case 'N': shown |= kShowsMillis; break;
        case 'n': shown |= kShowsAll; break;
        default: break;
        }
    }
    return shown;
}

bool TextDates::loses_detail(double v, unsigned shown) {
    if ((shown & kShowsAll) == kShowsAll) return false;
    date_parts parts{};
    if (!std::isfinite(v) || day_value_to_parts(&v, &parts) != 0) return false;
    if (!(shown & kShowsDate) && std::trunc(v) != 0.0) return true;
    bool ms = parts.millisecond != 0, s = ms || parts.second != 0, m = s || parts.minute != 0,
         h = m || parts.hour != 0;
    if (!(shown & kShowsHours) && h) return true;
    if (!(shown & kShowsMinutes) && m) return true;
    if (!(shown & kShowsSeconds) && s) return true;
    return !(shown & kShowsMillis) && ms;
}

std::string TextDates::reading_pattern_for(const std::string &w) {
    std::string r;
    // A field that holds a word (weekday name, AM/PM) ends where the writing pattern goes on:
    // at a blank, at a literal character (":" extent) or at the end of the text ("$").
    auto word_field = [&](size_t next, char letter) -> bool {
        if (next >= w.size()) {
            r += "%$";
        } else {
            char c = w[next];
            if (c == ' ' || c == '\t') {
                r += '%';
            } else if (c == '%' || c == '[' || c == ']') {
                return false;
            } else {
                r += "%:";
                r += c;
            }
        }
        r += letter;
        return true;
    };
    for (size_t i = 0; i < w.size(); ++i) {
        char c = w[i];
        if (c == '[' || c == ']') {
            r += '%';
            r += c;
            continue;
        }
        if (c != '%') {
            r += c;
            continue;
        }
        bool zero = false;
        int digits = -1;
        ++i;
        if (i < w.size() && w[i] == '0') {
            zero = true;
            ++i;
            if (i < w.size() && w[i] >= '0' && w[i] <= '9') digits = w[i++] - '0';
        }
        if (i >= w.size()) break;  // a '%' at the end writes nothing
        char d = w[i];
        switch (d) {
        case '%': r += "%%"; break;
        case 'd': case 'm': case 'H': case 'M': case 'S':
            r += zero ? "%2" : "%";
            r += d;
            break;
        case 'I': case 'h': r += zero ? "%2H" : "%H"; break;
        case 'Y': r += "%4Y"; break;
        case 'y': r += "%2y"; break;
        case 'x': r += "%2m/%2d/%4Y"; break;
        case 'B': case 'b': case '3': r += "%m"; break;
        case 'N': r += digits == 1 ? "%1N" : digits == 2 ? "%2N" : "%3N"; break;
        case 'p':
            if (!word_field(i + 1, 'p')) return {};
            break;
        case 'A': case 'a':
            if (!word_field(i + 1, 'Z')) return {};
            break;
        case 'j': case 'U': case 'W': case 'w': case 'n': return {};
        default: break;  // writes nothing
        }
    }
    return r;
}

bool TextDates::round_trips(int target_type, const std::string &write_pattern, const std::string &read_pattern) const {
    if (read_pattern.empty()) return false;
    unsigned shown = pattern_detail(target_type, write_pattern.c_str());
    // Far-apart years (two-digit years cannot tell them apart), every kind of hour, a leap day.
    static const int kDates[][3] = {{1850, 7, 4}, {1999, 12, 31}, {2045, 2, 28}, {2020, 2, 29}, {1, 1, 1}, {9999, 11, 5}};
    static const int kTimes[][4] = {{3, 4, 5, 6}, {23, 59, 59, 999}, {12, 0, 0, 500}, {0, 0, 0, 0}, {11, 30, 1, 10}, {13, 7, 9, 250}};
    int slot = date_slot(target_type);
    char buf[1024];
    for (size_t k = 0; k < sizeof kDates / sizeof kDates[0]; ++k) {
        double day = 0.0;
        if (slot != 1 && date_from_mdy(kDates[k][1], kDates[k][2], kDates[k][0] - 1900, &day) != 0) return false;
        long long ms = slot == 0 ? 0
                                 : ((kTimes[k][0] * 60LL + kTimes[k][1]) * 60 + kTimes[k][2]) * 1000 + kTimes[k][3];
        double v = day >= 0 ? day + ms / 86400000.0 : day - ms / 86400000.0;
        int n = format(v, target_type, write_pattern.c_str(), buf, sizeof buf);
        double back;
        if (n < 0 || !parse(std::string_view(buf, static_cast<size_t>(n)), target_type, read_pattern.c_str(), back))
            return false;
        date_parts a{}, b{};
        if (day_value_to_parts(&v, &a) != 0 || day_value_to_parts(&back, &b) != 0) return false;
        if ((shown & kShowsDate) && (a.year != b.year || a.month != b.month || a.mday != b.mday)) return false;
        if ((shown & kShowsHours) && a.hour != b.hour) return false;
        if ((shown & kShowsMinutes) && a.minute != b.minute) return false;
        if ((shown & kShowsSeconds) && a.second != b.second) return false;
        if ((shown & kShowsMillis) && a.millisecond != b.millisecond) return false;
    }
    return true;
}

}  // namespace qxe
