// Conversions between the engine's values and ODBC's: UTF-8 and UTF-16 texts, day values and the
// date, time and timestamp structures.
#include <cmath>
#include <cstdio>

#include "engine/formats/odbc/odbc_internal.h"

namespace qxe::formats::odbc {

// A byte that starts no sequence, or whose sequence runs past the end, becomes U+FFFD and moves
// the scan on by one byte, so the loop always advances.
std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    // Enough for the longest result: one to three bytes give one unit, and four bytes give two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            // The lead byte gives the high bits and each following byte six more: C3 A9 gives 3 <<
            // 6 | 0x29 = 0xE9.
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        // Beyond 16 bits a pair of surrogates is needed, each carrying ten bits. U+1F600 less
        // 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_utf8(const SQLWCHAR *w, size_t n) {
    // Written through a pointer into room for the longest result (three bytes a unit; a pair of
    // surrogates takes four for its two units), then cut to length.
    std::string out(3 * n, '\0');
    char *o = out.data();
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = w[i];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        // Joins a high surrogate with the low one after it, so D83D DE00 gives U+1F600 again. The
        // extra step of i keeps the low half from being encoded a second time.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

namespace {

// Days since 1 March of year 0 in the proleptic Gregorian calendar and back (the civil-days
// algorithms of the C++ calendar's reference implementation).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division in C++ truncates toward zero, so negative years are shifted first to round down:
    // year -1 falls in era -1, and yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0, and (153 * month + 2) / 5 gives the days before each: 31 for
    // April, 61 for May. The -3 turns unsigned and wraps round to the right sum.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. Subtracting 719468 makes 1970-01-01 day 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The exact inverse of days_from_civil, so the two must keep the same offset and the same
// March-based year.
void civil_from_days(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era only: doe 146096 gives 145999 / 365 = 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December; 10 and 11 are January and February, for which the next
    // line moves the year on again.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Day value 0 is 1899-12-30, which is -25569 counted from 1970-01-01. Both directions go through
// this constant: subtracted to make a day value, added to get back to a date.
const int64_t kEpoch = days_from_civil(1899, 12, 30);
constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

}  // namespace

// Gives a whole number, the midnight that starts the day: 1900-01-01 is 2. Month and day are not
// checked here.
double day_value_of(int year, int month, int day) {
    return static_cast<double>(days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

bool civil_of(double value, SQL_TIMESTAMP_STRUCT &out) {
    // The bounds are 0001-01-01, included, and 10000-01-01, excluded. The finite test comes first
    // because NaN would pass both comparisons.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0) return false;
    // Microseconds since the epoch, rounded once, so that a time never shows 60 seconds.
    const int64_t micros = std::llround(value * static_cast<double>(kMicrosPerDay));
    int64_t days = micros / kMicrosPerDay;
    int64_t rest = micros % kMicrosPerDay;
    // The remainder takes the sign of the value, so a negative one borrows a day: -0.25 becomes
    // day -1 with 18 hours, that is 1899-12-29 18:00.
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civil_from_days(days + kEpoch, y, m, d);
    // The year is tested before the first field is set, so a refused value leaves the structure
    // untouched.
    if (y < 1 || y > 9999) return false;
    out.year = static_cast<SQLSMALLINT>(y);
    out.month = static_cast<SQLUSMALLINT>(m);
    out.day = static_cast<SQLUSMALLINT>(d);
    const int64_t secs = rest / 1000000;
    out.hour = static_cast<SQLUSMALLINT>(secs / 3600);
    out.minute = static_cast<SQLUSMALLINT>(secs / 60 % 60);
    out.second = static_cast<SQLUSMALLINT>(secs % 60);
    // The fraction field counts billionths of a second, hence the factor 1000: half a second is
    // 500000000.
    out.fraction = static_cast<SQLUINTEGER>(rest % 1000000 * 1000);
    return true;
}

// Unlike civil_of, this does not hold the year to 1 to 9999: year 0 and negative years come out as
// proleptic numbers. The time of day is returned as microseconds since midnight.
bool civil_parts(double value, int64_t &year, unsigned &month, unsigned &day, int64_t &micros) {
    // Some 2.7 million years either way: far beyond any calendar a database holds.
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
    const int64_t all = std::llround(value * static_cast<double>(kMicrosPerDay));
    int64_t days = all / kMicrosPerDay;
    micros = all % kMicrosPerDay;
    // Same borrow as in civil_of, which keeps micros from 0 up to just under a full day.
    if (micros < 0) {
        micros += kMicrosPerDay;
        --days;
    }
    civil_from_days(days + kEpoch, year, month, day);
    return true;
}

// Hours may have three digits, so the fraction can reach 1 and more; callers that want a time of
// day must check this themselves. The result is written only on success.
bool time_fraction_of(std::string_view t, double &fraction) {
    unsigned h = 0, m = 0, s = 0;
    size_t i = 0;
    // Reads up to max_digits digits from the shared position i and fails if there is none.
    auto number = [&](unsigned &v, size_t max_digits) {
        size_t start = i;
        v = 0;
        while (i < t.size() && i - start < max_digits && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0');
        return i > start;
    };
    // The order of the tests matters: each length test guards the character read after it, and
    // each read moves i past its colon. Second 60 is let through for leap seconds.
    if (!number(h, 3) || i >= t.size() || t[i++] != ':' || !number(m, 2) || i >= t.size() || t[i++] != ':' ||
        !number(s, 2) || m > 59 || s > 60)
        return false;
    int64_t micros = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        // The first digit is worth 100000 microseconds, so ".25" gives 200000 + 50000. After six
        // digits the scale is 0, and further digits are read but add nothing.
        int64_t scale = 100000;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            micros += (t[i++] - '0') * scale;
            scale /= 10;
        }
    }
    if (i != t.size()) return false;
    const int64_t total = (static_cast<int64_t>(h) * 3600 + m * 60 + s) * 1000000 + micros;
    fraction = static_cast<double>(total) / static_cast<double>(kMicrosPerDay);
    return true;
}

namespace {

// "YYYY-MM-DD" at the start of `t`, consumed; a year of 4 digits or more.
bool take_date(std::string_view &t, int64_t &year, unsigned &month, unsigned &day) {
    size_t i = 0;
    year = 0;
    while (i < t.size() && i < 7 && t[i] >= '0' && t[i] <= '9') year = year * 10 + (t[i++] - '0');
    // The length test covers all of "-MM-DD", which lets the lambda below index without checks of
    // its own.
    if (i < 4 || t.size() < i + 6 || t[i] != '-' || t[i + 3] != '-') return false;
    auto two = [&](size_t at, unsigned &v) {
        if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
        v = static_cast<unsigned>((t[at] - '0') * 10 + (t[at + 1] - '0'));
        return true;
    };
    if (!two(i + 1, month) || !two(i + 4, day) || month < 1 || month > 12 || day < 1 || day > 31) return false;
    // The text is shortened only once the whole date has passed, so the caller finds the rest of
    // it in t.
    t.remove_prefix(i + 6);
    return true;
}

// A trailing " BC": the year before year 1 is year 0 of the proleptic calendar.
bool take_era(std::string_view &t) {
    constexpr std::string_view kBc = " BC";
    if (t.size() < kBc.size() || t.substr(t.size() - kBc.size()) != kBc) return false;
    t.remove_suffix(kBc.size());
    return true;
}

}  // namespace

// The era is taken off first, since the date must then use up the text entirely. "1900-01-01"
// gives 2.
bool date_text_value(std::string_view t, double &value) {
    const bool bc = take_era(t);
    int64_t y;
    unsigned m, d;
    if (!take_date(t, y, m, d) || !t.empty()) return false;
    // 1 BC is year 0 and 44 BC is year -43, hence 1 - y.
    value = static_cast<double>(days_from_civil(bc ? 1 - y : y, m, d) - kEpoch);
    return true;
}

// The era stands at the very end, after the time, as in "0044-03-15 12:00:00 BC", so it goes
// before the date and time are read.
bool timestamp_text_value(std::string_view t, double &value) {
    const bool bc = take_era(t);
    int64_t y;
    unsigned m, d;
    double fraction = 0;
    if (!take_date(t, y, m, d) || t.empty() || t.front() != ' ') return false;
    t.remove_prefix(1);
    // A fraction of 1 or more would run into the next day. This refuses hour 24 and above, and
    // also "23:59:60", which comes to exactly 1.
    if (!time_fraction_of(t, fraction) || fraction >= 1.0) return false;
    value = static_cast<double>(days_from_civil(bc ? 1 - y : y, m, d) - kEpoch) + fraction;
    return true;
}

// Hours are not wrapped at 24, so 1.5 gives "36:00:00.000000"; negative input gives zero time.
// Rounding to whole microseconds before the split keeps the seconds below 60.
std::string time_text_of(double fraction) {
    int64_t micros = std::llround(fraction * static_cast<double>(kMicrosPerDay));
    if (micros < 0) micros = 0;
    const int64_t secs = micros / 1000000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%06lld", static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                  static_cast<long long>(micros % 1000000));
    return buf;
}

}  // namespace qxe::formats::odbc
