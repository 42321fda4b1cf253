// Calendar dates (proleptic Gregorian, years 1 to 9999) and the engine's day values, whose day 0
// is 30 December 1899: for the formats that keep dates as year, month and day.
#pragma once

#include <cmath>
#include <cstdint>

namespace qxe::civil {

// Days since 1 January 1970 of a date (the month 1 to 12).
inline int64_t days_from_civil(int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline constexpr int64_t kDayZero = -25569;  // 30 December 1899, counted from 1 January 1970

// The day value of a date.
inline double day_value_of(int year, int month, int day) {
    return static_cast<double>(days_from_civil(year, month, day) - kDayZero);
}

// The date a day value falls on; false outside the years 1 to 9999.
inline bool date_of(double day_value, int &year, int &month, int &day) {
    if (!std::isfinite(day_value)) return false;
    const double whole = std::floor(day_value);
    if (whole < -693593.0 || whole > 2958465.0) return false;
    const int64_t z = static_cast<int64_t>(whole) + kDayZero + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return year >= 1 && year <= 9999;
}

// True when year, month and day name a real date of the years 1 to 9999.
inline bool valid_date(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    int y, m, d;
    return date_of(day_value_of(year, month, day), y, m, d) && d == day && m == month;
}

}  // namespace qxe::civil
