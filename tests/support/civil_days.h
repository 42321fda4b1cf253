// Day values of calendar dates computed on their own, for the tests' expectations: days since
// 30 December 1899 (the engine's day 0) in the proleptic Gregorian calendar, without any of the
// date code under test.
#pragma once

namespace test_days {

// Days from 1 January 1970 of a proleptic Gregorian date (the era-based civil calendar algorithm).
constexpr long days_since_1970(long y, long m, long d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The engine's day value of a date, with an optional time of day: the day number plus the time
// as a fraction, which before 30 December 1899 still counts forward from midnight (29 December
// 1899 at 06:00 is -1.25).
constexpr double day_value(long y, long m, long d, long hour = 0, long minute = 0, double second = 0.0) {
    const double day = static_cast<double>(days_since_1970(y, m, d) + 25569);
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    return day < 0 ? day - time : day + time;
}

static_assert(day_value(1899, 12, 30) == 0.0);
static_assert(day_value(1970, 1, 1) == 25569.0);
static_assert(day_value(2008, 12, 25) == 39807.0);
static_assert(day_value(1899, 12, 29, 6) == -1.25);

}  // namespace test_days
