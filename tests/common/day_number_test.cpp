// Tests of day numbers, day values, calendar arithmetic and the date-text settings.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "common/day_number.h"

namespace {

// Day number of a date, through the public conversion.
int dn(int year, int month, int mday) {
    // Callers pass a calendar month 1 to 12, while date_parts holds it from 0, hence the minus 1.
    // The zeroed struct leaves yday at 0, which plays no part as long as mday is at least 1. An
    // impossible date comes back as -1. Many tables below build expected values with this helper,
    // so they rest on the Python comparison having pinned it down.
    date_parts p{};
    p.year = year;
    p.month = month - 1;
    p.mday = mday;
    return date_parts_to_day_number(&p);
}

// A date as written in the test tables, with month counted from 1. Some tables use {0, 0, 0} to
// mark a row where no date is expected.
struct Ymd {
    int year, month, mday;
};

// ---- Against an independent calendar ----------------------------------------------------

// Python's datetime prints "ordinal year month day weekday(0 = Sunday)" for every 97th day of
// the calendar, every day of the years around the leap-year and range boundaries, and the
// named days; toordinal() counts like our day numbers.
const char kCalendarScript[] = R"PY(
import datetime
days = set(range(1, 3652060, 97))
for y in (1, 2, 3, 4, 99, 100, 101, 399, 400, 401, 1582, 1600, 1700, 1800, 1899, 1900, 1901,
          1999, 2000, 2001, 2004, 2038, 2100, 2400, 9998, 9999):
    first = datetime.date(y, 1, 1).toordinal()
    last = datetime.date(y, 12, 31).toordinal()
    days.update(range(first, last + 1))
for d in (datetime.date(1899, 12, 30), datetime.date(1900, 1, 1), datetime.date(9999, 12, 31)):
    days.add(d.toordinal())
print("epoch", datetime.date(1899, 12, 30).toordinal())
for n in sorted(days):
    d = datetime.date.fromordinal(n)
    print(n, d.year, d.month, d.day, d.isoweekday() % 7)
)PY";

// The script reaches the shell inside single quotes, so its text must not contain a single quote;
// it uses double quotes throughout. popen can succeed even when python3 is absent, because the
// shell itself starts. Reading the epoch line first is what exposes that case.
TEST(DayNumber, AgreesWithPythonCalendar) {
    std::string command = "python3 -c '" + std::string(kCalendarScript) + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "python3 is needed for this test";
    int epoch = 0;
    ASSERT_EQ(std::fscanf(pipe, "epoch %d", &epoch), 1) << "python3 did not run";
    EXPECT_EQ(epoch, DAY_VALUE_OFFSET);

    // Reads one row per day and runs each day through both pairs of conversions, there and back.
    // The limit of 20 failures keeps a systematic error from printing thousands of messages.
    int n, y, m, d, w, rows = 0, failures = 0;
    bool seen_first = false, seen_last = false;
    while (std::fscanf(pipe, "%d %d %d %d %d", &n, &y, &m, &d, &w) == 5 && failures < 20) {
        ++rows;
        seen_first |= n == 1;
        seen_last |= n == DAY_NUMBER_MAX;
        date_parts p{};
        int day = n;
        // The chain stops at the first mismatch. Python's month is lowered by one to match
        // date_parts, and yday counts from 0 at 1 January. For 1 March 2000, day 730180, 1 January
        // is day 730120, so yday is 60. The last term converts the same date back to its number.
        bool ok = day_number_to_date_parts(&day, &p) == 0 && p.year == y && p.month == m - 1 &&
                  p.mday == d && p.wday == w && p.leap == is_leap_year(y) &&
                  p.yday == n - dn(y, 1, 1) && dn(y, m, d) == n;
        double value = 0.0;
        int mm = 0, md = 0, my = 0;
        // date_from_mdy and date_to_mdy count years from 1900 and months from 1, unlike
        // date_parts. Day values are day numbers shifted by DAY_VALUE_OFFSET; whole numbers of
        // this size are exact in a double, so == is right here.
        ok = ok && date_from_mdy(m, d, y - 1900, &value) == 0 && value == n - DAY_VALUE_OFFSET &&
             date_to_mdy(value, &mm, &md, &my) == 0 && mm == m && md == d && my == y - 1900;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << n << " is " << y << "-" << m << "-" << d << " weekday "
                          << w << "; got " << p.year << "-" << p.month + 1 << "-" << p.mday
                          << " weekday " << p.wday << ", back " << dn(y, m, d);
        }
    }
    // pclose returns the status of the shell command, so a script that died halfway shows up here
    // even if the rows it did print were correct.
    EXPECT_EQ(pclose(pipe), 0);
    // The 97-day stride alone gives 37651 rows, so passing 40000 also needs the days of the fully
    // listed years. Together with the first and last day being seen, this guards against a
    // shortened listing passing unnoticed.
    EXPECT_GT(rows, 40000);
    EXPECT_TRUE(seen_first && seen_last);
}

// ---- Calendar primitives ----------------------------------------------------------------

TEST(DayNumber, LeapYearsAndYearStarts) {
    // Year 0 counts as a leap year but adds no days, so years 0 and 1 both start after 0 days. For
    // 1900 the count is 1899 * 365 + 474 - 18 + 4 = 693595. Year 10000 is accepted because the
    // days before it are the length of the whole calendar.
    struct Case {
        int year, leap, before;
    } cases[] = {
        {0, 1, 0},           {1, 0, 0},           {4, 1, 1095},        {100, 0, 36159},
        {1900, 0, 693595},   {2000, 1, 730119},   {2004, 1, 731580},   {2100, 0, 766644},
        {9999, 0, 3651694},  {10000, 1, 3652059},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
        EXPECT_EQ(days_before_year(c.year), c.before) << c.year;
    }
    // Years outside 0 to 10000 give -1. INT_MAX is included because multiplying it by 365 before
    // the range check would overflow.
    EXPECT_EQ(days_before_year(-1), -1);
    EXPECT_EQ(days_before_year(10001), -1);
    EXPECT_EQ(days_before_year(INT_MAX), -1);
}

// The two functions count months differently: days_before_month takes 1 to 12, while
// month_of_day_of_year returns 0 to 11, leaving -1 free to mean failure.
TEST(DayNumber, MonthTables) {
    struct Case {
        int month, leap, before;
    } months[] = {{1, 1, 0}, {2, 1, 31}, {3, 0, 59}, {3, 1, 60}, {12, 0, 334}, {12, 1, 335},
                  {0, 0, -1}, {13, 0, -1}};
    for (const Case &c : months) EXPECT_EQ(days_before_month(c.month, c.leap), c.before) << c.month;

    // The day goes in as a day of the year counted from 1 and comes out as a day of the month. Day
    // 60 of a leap year is 60 - 31 = 29, so 29 February (month 1); in a common year it is 60 - 59
    // = 1, so 1 March (month 2).
    struct DayCase {
        int day, leap, month, mday;  // month -1: rejected, day unchanged
    } days[] = {{1, 0, 0, 1},   {59, 0, 1, 28},  {60, 0, 2, 1},   {60, 1, 1, 29},
                {61, 1, 2, 1},  {365, 0, 11, 31}, {366, 1, 11, 31}, {366, 0, -1, 366},
                {0, 1, -1, 0},  {-5, 0, -1, -5}};
    for (const DayCase &c : days) {
        // A local copy is needed because the function rewrites the day in place, and the messages
        // still want the original.
        int day = c.day;
        EXPECT_EQ(month_of_day_of_year(&day, c.leap), c.month) << c.day << " leap " << c.leap;
        EXPECT_EQ(day, c.mday) << c.day;
    }
    EXPECT_EQ(month_of_day_of_year(nullptr, 0), -1);
}

// Months here are 0 to 11, as in date_parts. Year 0 borrows the start of year 1 but keeps its own
// leap length: 1 March is 31 + 29 + 1 = 61, where year 1 itself would give 60. A day of month
// below 1 switches to yday, counted from 0, so 364 is the last valid yday in 2001 and 365 the last
// in 2000.
TEST(DayNumber, PartsToDayNumberChecksTheDate) {
    struct Case {
        int year, month, mday, yday, expected;
    } cases[] = {
        {1, 0, 1, 0, 1},
        {1899, 11, 30, 0, DAY_VALUE_OFFSET},
        {9999, 11, 31, 0, DAY_NUMBER_MAX},
        {2000, 1, 29, 0, dn(2000, 3, 1) - 1},
        {0, 0, 1, 0, 1},                      // year 0 maps onto year 1
        {0, 2, 1, 0, 61},                     // ... as a leap year
        {2001, 1, 29, 0, -1},                 // 29 February of a common year
        {2001, 3, 31, 0, -1},                 // 31 April
        {2001, 0, 0, 364, dn(2001, 12, 31)},  // day of year when the day of month is below 1
        {2001, 0, -3, 0, dn(2001, 1, 1)},
        {2001, 0, 0, 365, -1},
        {2000, 0, 0, 365, dn(2000, 12, 31)},
        {2000, 0, 0, -1, -1},
        {2000, 12, 1, 0, -1},
        {2000, -1, 1, 0, -1},
        {10000, 0, 1, 0, -1},
        {-1, 0, 1, 0, -1},
    };
    for (const Case &c : cases) {
        date_parts p{};
        p.year = c.year;
        p.month = c.month;
        p.mday = c.mday;
        p.yday = c.yday;
        EXPECT_EQ(date_parts_to_day_number(&p), c.expected)
            << c.year << "-" << c.month << "-" << c.mday << " yday " << c.yday;
    }
    EXPECT_EQ(date_parts_to_day_number(nullptr), -1);
}

// Valid day numbers run from 1 to DAY_NUMBER_MAX. Each function must refuse the same inputs, even
// add_to_day_number when it is asked to add nothing.
TEST(DayNumber, RejectsDayNumbersOutsideTheCalendar) {
    for (int day : {0, -1, DAY_NUMBER_MAX + 1, INT_MIN, INT_MAX}) {
        date_parts p{};
        // A marker that shows whether the failed call wrote to the struct. day_value_to_parts
        // differs: it clears its output on failure.
        p.year = 1234;
        EXPECT_EQ(day_number_to_date_parts(&day, &p), -1) << day;
        EXPECT_EQ(p.year, 1234) << "parts changed on failure";
        EXPECT_EQ(first_day_of_month(day), -1);
        EXPECT_EQ(last_day_of_month(day), -1);
        EXPECT_EQ(next_weekday(day, 1), -1);
        EXPECT_EQ(previous_weekday(day, 1), -1);
        EXPECT_EQ(add_to_day_number(day, 0, 0, 0, 0), -1);
    }
    // The day is valid here, so the failure can come only from the missing output struct.
    int one = 1;
    EXPECT_EQ(day_number_to_date_parts(&one, nullptr), -1);
    EXPECT_EQ(day_number_to_date_parts(nullptr, nullptr), -1);
}

// ---- Arithmetic -------------------------------------------------------------------------

TEST(DayNumber, WeekdaysAndMonthEnds) {
    // Day 1 is a Monday, so a day number modulo 7 is its weekday with 0 for Sunday. The assertion
    // stops the test if that no longer holds, since the table below is built on it.
    int sunday = dn(2024, 6, 2);
    ASSERT_EQ(sunday % 7, 0);
    // Both searches exclude the starting day: asking for Sunday on a Sunday moves a full 7 days
    // either way. A result that would fall outside the calendar is -1, as is a weekday outside 0
    // to 6.
    struct Case {
        int day, weekday, next, previous;
    } cases[] = {
        {sunday, 0, sunday + 7, sunday - 7},
        {sunday, 1, sunday + 1, sunday - 6},
        {sunday, 6, sunday + 6, sunday - 1},
        {1, 1, 8, -1},                       // day 1 is a Monday; nothing before it
        {2, 1, 8, 1},
        {DAY_NUMBER_MAX, 5, -1, DAY_NUMBER_MAX - 7},  // 31 December 9999 is a Friday
        {DAY_NUMBER_MAX - 1, 5, DAY_NUMBER_MAX, DAY_NUMBER_MAX - 7},
        {sunday, 7, -1, -1},
        {sunday, -1, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(next_weekday(c.day, c.weekday), c.next) << c.day << " " << c.weekday;
        EXPECT_EQ(previous_weekday(c.day, c.weekday), c.previous) << c.day << " " << c.weekday;
    }

    // Covers both kinds of century year, a December whose end must not run into the next year, and
    // the first and last months of the calendar, where looking at a neighbouring month would leave
    // the range.
    struct Month {
        Ymd day, first, last;
    } months[] = {
        {{2000, 2, 15}, {2000, 2, 1}, {2000, 2, 29}},
        {{1900, 2, 28}, {1900, 2, 1}, {1900, 2, 28}},
        {{2100, 2, 1}, {2100, 2, 1}, {2100, 2, 28}},
        {{2023, 12, 31}, {2023, 12, 1}, {2023, 12, 31}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 31}},
        {{9999, 12, 5}, {9999, 12, 1}, {9999, 12, 31}},
    };
    for (const Month &c : months) {
        int day = dn(c.day.year, c.day.month, c.day.mday);
        EXPECT_EQ(first_day_of_month(day), dn(c.first.year, c.first.month, c.first.mday)) << day;
        EXPECT_EQ(last_day_of_month(day), dn(c.last.year, c.last.month, c.last.mday)) << day;
    }
}

// Years and months are applied first, the day is then cut to the length of the month reached, and
// weeks and days come last. From 31 January 2000, one year and one month reach February 2001, cut
// to the 28th; 14 days lead to 14 March and -3 to 11 March. Adding days before the cut would give
// a different date.
TEST(DayNumber, AddsYearsMonthsWeeksAndDays) {
    // One month back from January of year 1 must fail inside the addition.
    // date_parts_to_day_number accepts year 0 and maps it onto year 1, so passing that year on
    // would yield a date instead of -1. The INT_MAX and INT_MIN rows require that sums too large
    // for an int end in -1 and do not wrap to a valid day.
    struct Case {
        Ymd from;
        int years, months, weeks, days;
        Ymd to;  // year 0: the result is -1
    } cases[] = {
        {{2001, 1, 31}, 0, 1, 0, 0, {2001, 2, 28}},
        {{2000, 1, 31}, 0, 1, 0, 0, {2000, 2, 29}},
        {{2001, 3, 15}, 0, -13, 0, 0, {2000, 2, 15}},
        {{2001, 3, 15}, 0, 25, 0, 0, {2003, 4, 15}},
        {{2001, 1, 15}, 0, -1, 0, 0, {2000, 12, 15}},
        {{2001, 12, 15}, 0, 1, 0, 0, {2002, 1, 15}},
        {{2001, 12, 15}, 0, 12, 0, 0, {2002, 12, 15}},
        {{2001, 12, 15}, 0, -24, 0, 0, {1999, 12, 15}},
        {{2000, 2, 29}, 1, 0, 0, 0, {2001, 2, 28}},
        {{2000, 2, 29}, -4, 0, 0, 0, {1996, 2, 29}},
        {{2000, 2, 29}, 0, 0, 1, 1, {2000, 3, 8}},
        {{2000, 3, 8}, 0, 0, -1, -1, {2000, 2, 29}},
        {{2000, 1, 31}, 1, 1, 2, -3, {2001, 3, 11}},  // 28 Feb 2001, +14, -3
        {{9999, 12, 1}, 0, 0, 0, 30, {9999, 12, 31}},
        {{9999, 12, 1}, 0, 0, 0, 31, {0, 0, 0}},      // past the calendar
        {{9999, 12, 1}, 0, 1, 0, 0, {0, 0, 0}},
        {{1, 1, 15}, 0, -1, 0, 0, {0, 0, 0}},         // before year 1 (not year 0)
        {{1, 1, 15}, 0, 0, 0, -15, {0, 0, 0}},
        {{1, 1, 15}, 0, 0, 0, -14, {1, 1, 1}},
        {{2000, 6, 1}, INT_MAX, 0, 0, 0, {0, 0, 0}},
        {{2000, 6, 1}, INT_MIN, INT_MIN, INT_MIN, INT_MIN, {0, 0, 0}},
        {{2000, 6, 1}, 0, 0, INT_MAX, INT_MAX, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        int from = dn(c.from.year, c.from.month, c.from.mday);
        // The year 0 marker must be translated here, because dn would turn a year 0 date into a
        // real day number or reject it for other reasons.
        int expected = c.to.year == 0 ? -1 : dn(c.to.year, c.to.month, c.to.mday);
        EXPECT_EQ(add_to_day_number(from, c.years, c.months, c.weeks, c.days), expected)
            << c.from.year << "-" << c.from.month << "-" << c.from.mday << " + " << c.years
            << "y " << c.months << "m " << c.weeks << "w " << c.days << "d";
        // The same on the day value, with a time of day (18:00) that the result drops.
        double whole = from - DAY_VALUE_OFFSET;
        // Below zero the time of day is still the size of the fraction, so it is subtracted. 29
        // December 1899 at 18:00 is -1.75; adding 0.75 to -1 would give -0.25, which is 06:00 on
        // the 30th.
        double value = whole >= 0 ? whole + 0.75 : whole - 0.75;
        double expected_value = expected < 0 ? -1.0 : expected - DAY_VALUE_OFFSET;
        EXPECT_EQ(add_to_day_value(value, c.years, c.months, c.weeks, c.days), expected_value);
    }
    // The fraction is dropped toward zero, so -1.25 becomes day -1 and one more day gives 0.
    // Rounding down would start from -2 and end a day early.
    EXPECT_EQ(add_to_day_value(-1.25, 0, 0, 0, 1), 0.0);  // 29 Dec 1899 06:00 + 1 day
    // The first value past 31 December 9999 and a NaN must both be refused, even with nothing to
    // add.
    EXPECT_EQ(add_to_day_value(DAY_VALUE_MAX + 1.0, 0, 0, 0, 0), -1.0);
    EXPECT_EQ(add_to_day_value(std::nan(""), 0, 0, 0, 0), -1.0);
}

// ---- Day values ---------------------------------------------------------------------------

TEST(DayValue, ToParts) {
    // The whole part, cut toward zero, picks the day, and the size of the fraction gives the time,
    // so both -0.25 and 0.25 are 06:00 on 30 December 1899. Thirds of a day have no exact binary
    // form yet must give exact hours. 0.999999998 lies about 0.17 ms before midnight, so rounding
    // to the nearest millisecond would wrongly reach 24:00. The lower limit is open: half a day
    // below DAY_VALUE_MIN is noon on the first day, a full day below is an error.
    struct Case {
        double value;
        int rc;
        Ymd date;
        int hour, minute, second, ms;
    } cases[] = {
        {0.0, 0, {1899, 12, 30}, 0, 0, 0, 0},
        {0.5, 0, {1899, 12, 30}, 12, 0, 0, 0},
        {-1.25, 0, {1899, 12, 29}, 6, 0, 0, 0},
        {-0.25, 0, {1899, 12, 30}, 6, 0, 0, 0},  // the fraction counts forward from midnight
        {1.0 / 3.0, 0, {1899, 12, 30}, 8, 0, 0, 0},
        {2.0 / 3.0, 0, {1899, 12, 30}, 16, 0, 0, 0},
        {43895.0 + (14 * 3600 + 7 * 60 + 9.25) / 86400.0, 0, {2020, 3, 5}, 14, 7, 9, 250},
        {DAY_VALUE_MIN, 0, {1, 1, 1}, 0, 0, 0, 0},
        {0.999999998, 0, {1899, 12, 30}, 23, 59, 59, 999},  // not 24:00:00.000
        {DAY_VALUE_MAX + 0.999999998, 0, {9999, 12, 31}, 23, 59, 59, 999},
        {DAY_VALUE_MAX + 1.0, -1, {0, 0, 0}, 0, 0, 0, 0},
        {DAY_VALUE_MIN - 0.5, 0, {1, 1, 1}, 12, 0, 0, 0},
        {DAY_VALUE_MIN - 1.0, -1, {0, 0, 0}, 0, 0, 0, 0},
        {1e300, -1, {0, 0, 0}, 0, 0, 0, 0},
        {std::numeric_limits<double>::infinity(), -1, {0, 0, 0}, 0, 0, 0, 0},
        {-std::numeric_limits<double>::infinity(), -1, {0, 0, 0}, 0, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), -1, {0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        date_parts p;
        // Filling the struct with a nonzero pattern proves that the call writes the checked fields
        // itself, on failure too, where the year has to become 0.
        std::memset(&p, 0x55, sizeof p);
        ASSERT_EQ(day_value_to_parts(&c.value, &p), c.rc) << c.value;
        if (c.rc != 0) {
            EXPECT_EQ(p.year, 0);  // cleared
            continue;
        }
        EXPECT_EQ(p.year, c.date.year) << c.value;
        EXPECT_EQ(p.month, c.date.month - 1) << c.value;
        EXPECT_EQ(p.mday, c.date.mday) << c.value;
        EXPECT_EQ(p.hour, c.hour) << c.value;
        EXPECT_EQ(p.minute, c.minute) << c.value;
        EXPECT_EQ(p.second, c.second) << c.value;
        EXPECT_EQ(p.millisecond, c.ms) << c.value;
        // The hour is on a 24-hour scale, so pm stays 0 even for the 16:00 row.
        EXPECT_EQ(p.pm, 0);
        EXPECT_EQ(p.flags, 0);
    }
    date_parts p{};
    EXPECT_EQ(day_value_to_parts(nullptr, &p), -1);
    double zero = 0.0;
    EXPECT_EQ(day_value_to_parts(&zero, nullptr), -1);
}

// The flags decide which fields count: with the time flag alone the date is ignored, with the date
// flag alone the hour is ignored, and with neither the value is 0. A flags value of 3 sets both.
// When a time is included, 5e-9 of a day is added away from zero, so it is subtracted for dates
// before day 0.
TEST(DayValue, FromParts) {
    // Time fields are not range-checked. In the INT_MAX row, hour, minute and second together
    // weigh 3600 + 60 + 1 = 3661 seconds per unit, a sum that has to be formed in floating point
    // because an int cannot hold it.
    struct Case {
        int flags;
        Ymd date;
        int yday, hour, minute, second, ms;
        int rc;
        double value;
    } cases[] = {
        {DATE_PARTS_HAS_TIME, {0, 1, 1}, 0, 12, 0, 0, 0, 0, 0.500000005},
        {DATE_PARTS_HAS_DATE, {1899, 12, 30}, 0, 12, 0, 0, 0, 0, 0.0},
        {0, {2020, 3, 5}, 0, 12, 0, 0, 0, 0, 0.0},
        {3, {2020, 3, 5}, 0, 14, 7, 9, 250, 0, 43895 + 50829.25 / 86400 + 5e-9},
        {3, {1899, 12, 29}, 0, 6, 0, 0, 0, 0, -1.25 - 5e-9},
        {3, {1, 1, 1}, 0, 0, 0, 0, 0, 0, DAY_VALUE_MIN - 5e-9},
        {DATE_PARTS_HAS_DATE, {2001, 2, 29}, 0, 0, 0, 0, 0, -1, 0.0},
        {DATE_PARTS_HAS_DATE, {2001, 13, 1}, 0, 0, 0, 0, 0, -1, 0.0},
        {DATE_PARTS_HAS_DATE, {2001, 1, 0}, 40, 0, 0, 0, 0, 0, dn(2001, 1, 1) - DAY_VALUE_OFFSET + 40.0},  // day of year
        {DATE_PARTS_HAS_DATE, {2001, 1, 0}, 365, 0, 0, 0, 0, -1, 0.0},  // not day -1
        {DATE_PARTS_HAS_TIME, {0, 1, 1}, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0,
         (INT_MAX * 3661.0 + INT_MAX / 1000.0) / 86400 + 5e-9},  // no overflow
    };
    for (const Case &c : cases) {
        date_parts p{};
        p.flags = c.flags;
        p.year = c.date.year;
        p.month = c.date.month - 1;
        p.mday = c.date.mday;
        p.yday = c.yday;
        p.hour = c.hour;
        p.minute = c.minute;
        p.second = c.second;
        p.millisecond = c.ms;
        // The marker value shows that the output is written in every row, including the failing
        // ones, which must leave 0.0.
        double value = 99.0;
        EXPECT_EQ(date_parts_to_value(&p, &value), c.rc) << c.date.year << "-" << c.date.month;
        // The tolerance is smaller than the 5e-9 day allowance, so leaving that allowance out
        // would still fail the rows that include a time.
        EXPECT_NEAR(value, c.value, 1e-9) << c.date.year << "-" << c.date.month;
    }
    double value = 99.0;
    EXPECT_EQ(date_parts_to_value(nullptr, &value), -1);
    EXPECT_EQ(value, 0.0);
}

// Every millisecond time survives parts -> value -> parts (the 5e-9 day added to the value
// keeps the truncation from losing one), on both sides of day 0.
TEST(DayValue, TimesRoundTrip) {
    // The days lie on both sides of day 0 and at both ends of the calendar, where doubles are
    // coarsest. Near 2958465, the last day value, neighbouring doubles are about 0.04 ms apart,
    // well below the 0.43 ms that 5e-9 of a day adds, and that in turn is too small to reach the
    // next millisecond.
    for (int day : {dn(1899, 12, 29), dn(1899, 12, 30), dn(2024, 2, 29), 1, DAY_NUMBER_MAX}) {
        // The step of 4321 ms shares no factor with 1000, so the samples run through all
        // millisecond remainders instead of repeating a few.
        for (long long ms = 0; ms < MILLISECONDS_PER_DAY; ms += 4321) {
            // The mirrored time counts back from the end of the day, so the first pass tests both
            // 00:00:00.000 and 23:59:59.999.
            for (long long t : {ms, MILLISECONDS_PER_DAY - 1 - ms}) {
                date_parts in{};
                // Fills in the weekday, day of year and leap flag as well, which the comparison of
                // whole structs below depends on.
                ASSERT_EQ(day_number_to_date_parts(&day, &in), 0);
                in.flags = DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME;
                in.hour = static_cast<int>(t / 3600000);
                in.minute = static_cast<int>(t / 60000 % 60);
                in.second = static_cast<int>(t / 1000 % 60);
                in.millisecond = static_cast<int>(t % 1000);
                double value = 0.0;
                ASSERT_EQ(date_parts_to_value(&in, &value), 0);
                date_parts out{};
                ASSERT_EQ(day_value_to_parts(&value, &out), 0);
                // day_value_to_parts returns flags as 0, so the input flags are cleared before
                // comparing.
                in.flags = 0;
                // Compares all bytes, which works because both structs start zeroed. A new
                // date_parts field set by just one of the two conversions would make this fail.
                ASSERT_EQ(std::memcmp(&in, &out, sizeof in), 0) << "day " << day << " ms " << t;
            }
        }
    }
}

TEST(DayValue, MonthDayYear) {
    // Years count from 1900, so -1 is 1899 and 8099 is 9999. The extreme years must be refused
    // without overflow when 1900 is added. Rejected rows set the output to 0.0, including day 32,
    // which passes the first check on the day and fails as a date.
    struct Case {
        int month, day, year, rc;
        double value;
    } cases[] = {
        {12, 30, -1, 0, 0.0},      {1, 1, 0, 0, 2.0},          {2, 29, 100, 0, 36585.0},
        {2, 29, 101, -1, 0.0},     {4, 31, 101, -1, 0.0},      {1, 32, 101, -1, 0.0},
        {13, 1, 101, -1, 0.0},     {0, 1, 101, -1, 0.0},       {12, 31, 8099, 0, DAY_VALUE_MAX},
        {1, 1, 8100, -1, 0.0},     {1, 1, -1899, 0, DAY_VALUE_MIN},
        {1, 1, INT_MAX, -1, 0.0},  {1, 1, INT_MIN, -1, 0.0},
    };
    for (const Case &c : cases) {
        double value = 7.0;
        EXPECT_EQ(date_from_mdy(c.month, c.day, c.year, &value), c.rc)
            << c.month << "/" << c.day << "/" << c.year;
        EXPECT_EQ(value, c.value) << c.month << "/" << c.day << "/" << c.year;
    }
    // A day outside 1 to 32 fails before anything is built.
    for (int day : {0, 33, -1}) {
        // Unlike the failures in the table, these leave the output as it was. Day 0 has to be
        // caught early, since date_parts_to_day_number takes a day of month below 1 as a request
        // to use yday.
        double value = 7.0;
        EXPECT_EQ(date_from_mdy(1, day, 100, &value), -1);
        EXPECT_EQ(value, 7.0);
    }
    int m = 0, d = 0, y = 0;
    // The time of day is ignored: 36585.75 is 18:00 on 29 February 2000, and the year comes back
    // as 100.
    EXPECT_EQ(date_to_mdy(36585.75, &m, &d, &y), 0);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(date_to_mdy(DAY_VALUE_MAX + 1.0, &m, &d, &y), -1);
    EXPECT_EQ(date_to_mdy(0.0, nullptr, &d, &y), -1);
}

// ---- The clock ----------------------------------------------------------------------------

TEST(DayNumber, ClockFollowsTheLocalDate) {
    const char *old_tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. After that, old_tz
    // serves only to tell an unset variable from an empty one.
    std::string saved = old_tz != nullptr ? old_tz : "";
    setenv("TZ", "UTC", 1);
    // The C library picks up a changed TZ when tzset runs, so each change of the variable is
    // followed by a call.
    tzset();
    EXPECT_EQ(day_number_of_time(0), dn(1970, 1, 1));
    EXPECT_EQ(day_number_of_time(951782400), dn(2000, 2, 29));  // 2000-02-29 00:00:00 UTC
    EXPECT_EQ(day_number_of_time(951868799), dn(2000, 2, 29));  // 23:59:59
    // In this notation EST5 means five hours behind UTC, with no daylight saving time.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(day_number_of_time(951782400), dn(2000, 2, 28));  // 19:00 the evening before
    // The zone is restored before the checks on the current date, so those run in the zone the
    // process started with.
    if (old_tz != nullptr) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();

    // Today, three ways; a run across midnight may see the day change once.
    int stored = 0;
    // The day is sampled before and after the calls under test, and a result equal to either
    // sample passes. A single sample would fail now and then around midnight.
    int before = day_number_of_time(time(nullptr));
    int today = today_day_number(&stored);
    date_parts now{};
    ASSERT_EQ(now_to_date_parts(&now), 0);
    int after = day_number_of_time(time(nullptr));
    EXPECT_EQ(stored, today);
    // This is a later reading of the clock, so it may already be the next day; equality would be
    // too strict.
    EXPECT_EQ(today_day_number(nullptr) >= today, true);
    EXPECT_TRUE(today == before || today == after);
    EXPECT_TRUE(dn(now.year, now.month + 1, now.mday) == before ||
                dn(now.year, now.month + 1, now.mday) == after);
    // The derived fields are checked against the date that now_to_date_parts itself reported, so
    // midnight cannot disturb this part.
    date_parts expected{};
    int day = dn(now.year, now.month + 1, now.mday);
    ASSERT_EQ(day_number_to_date_parts(&day, &expected), 0);
    EXPECT_EQ(now.wday, expected.wday);
    EXPECT_EQ(now.yday, expected.yday);
    EXPECT_EQ(now.leap, expected.leap);
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60);
    // The OR is zero only if all three fields are zero: the current time carries no milliseconds,
    // no pm mark and no flags.
    EXPECT_EQ(now.millisecond | now.pm | now.flags, 0);
}

// ---- Date-text settings --------------------------------------------------------------------

TEST(DateTextSettings, SlotsByKind) {
    // Kinds 0 and 9 have no slots, so every index is refused for them.
    const int slots[] = {0, 4, 3, 3, 7, 7, 12, 12, 2, 0};  // kinds 0 to 9
    for (int kind = -1; kind <= 9; ++kind) {
        // Kind -1 must not be used as an index into the array, so its count is set to 0 here.
        int count = kind >= 0 ? slots[kind] : 0;
        // The range runs past both ends of the longest kind, which has 12 slots.
        for (int index = -2; index <= 13; ++index) {
            int expected = index >= 0 && index < count ? 0 : -1;
            EXPECT_EQ(check_date_text_slot(kind, index), expected) << kind << "," << index;
        }
    }
}

// Where each kind's texts live in the record.
TEST(DateTextSettings, SetAndGetAddressTheRecord) {
    // The record starts zeroed: null texts and cleared ownership flags. Each row names the member
    // that a kind and index must reach. Kinds 1 to 3 have arrays of their own, while kinds 4 to 8
    // share names.texts, each from its own starting offset.
    date_text_settings s{};
    struct Case {
        int kind, index;
        char **slot;
    } cases[] = {
        {1, 3, &s.general_patterns[3]},
        {2, 0, &s.format_patterns[0]},
        {3, 2, &s.parse_patterns[2]},
        {4, 0, &s.names.texts[DATE_NAME_WEEKDAYS]},
        {5, 6, &s.names.texts[DATE_NAME_WEEKDAY_ABBREVS + 6]},
        {6, 11, &s.names.texts[DATE_NAME_MONTHS + 11]},
        {7, 0, &s.names.texts[DATE_NAME_MONTH_ABBREVS]},
        {8, 1, &s.names.texts[DATE_NAME_PM]},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(set_date_text_setting(&s, c.kind, c.index, "text"), 0);
        ASSERT_NE(*c.slot, nullptr) << c.kind;
        EXPECT_STREQ(*c.slot, "text");
        const char *got = nullptr;
        EXPECT_EQ(get_date_text_setting(&s, c.kind, c.index, &got), 0);
        // The getter hands out the record's own pointer, not a copy, so the text must not be used
        // after the slot is set again.
        EXPECT_EQ(got, *c.slot);
        ASSERT_EQ(set_date_text_setting(&s, c.kind, c.index, nullptr), 0);  // frees it
        EXPECT_EQ(*c.slot, nullptr);
        // An empty slot is a success with a null text; -1 is kept for a slot that does not exist.
        EXPECT_EQ(get_date_text_setting(&s, c.kind, c.index, &got), 0);
        EXPECT_EQ(got, nullptr);
    }
    // Kind 8 has two slots, so index 2 is the first one past its end. A refused get must leave the
    // caller's pointer alone.
    const char *got = "unchanged";
    EXPECT_EQ(get_date_text_setting(&s, 8, 2, &got), -1);
    EXPECT_STREQ(got, "unchanged");
    EXPECT_EQ(set_date_text_setting(&s, 9, 0, "x"), -1);
    EXPECT_EQ(set_date_text_setting(nullptr, 1, 0, "x"), -1);
    EXPECT_EQ(get_date_text_setting(nullptr, 1, 0, &got), -1);
}

// Name texts are freed only when the record owns them; kind 1-3 texts always. The sanitizer
// build catches a free of a text the record does not own, and any leak.
TEST(DateTextSettings, OwnershipOfNameTexts) {
    date_text_settings s{};
    // A static array did not come from the heap, so freeing it would be an error that the
    // sanitizer reports.
    static char borrowed[] = "Monday";
    // Writing the pointer directly leaves the owned flag at 0, which tells the setter not to free
    // this text when it replaces it.
    s.names.texts[DATE_NAME_WEEKDAYS + 1] = borrowed;  // not owned
    ASSERT_EQ(set_date_text_setting(&s, 4, 1, "Montag"), 0);
    EXPECT_STREQ(borrowed, "Monday");
    EXPECT_STREQ(s.names.texts[DATE_NAME_WEEKDAYS + 1], "Montag");
    EXPECT_EQ(s.names.owned[DATE_NAME_WEEKDAYS + 1], 1);
    ASSERT_EQ(set_date_text_setting(&s, 4, 1, "Lundi"), 0);  // frees "Montag"
    EXPECT_EQ(s.names.owned[DATE_NAME_WEEKDAYS + 1], 1);
    // Clearing a name frees the text and resets its flag. A flag left at 1 would claim ownership
    // of whatever pointer was stored there next.
    ASSERT_EQ(set_date_text_setting(&s, 4, 1, nullptr), 0);
    EXPECT_EQ(s.names.owned[DATE_NAME_WEEKDAYS + 1], 0);

    // Pattern slots have no ownership flag and their old text is freed on each change, so a
    // borrowed pointer must not be stored in them directly.
    ASSERT_EQ(set_date_text_setting(&s, 2, 1, "%0H:%0M"), 0);
    ASSERT_EQ(set_date_text_setting(&s, 2, 1, "%h:%0M %p"), 0);  // frees the first
    EXPECT_STREQ(s.format_patterns[1], "%h:%0M %p");
    ASSERT_EQ(set_date_text_setting(&s, 2, 1, nullptr), 0);
    // The flags of the other slots are untouched.
    for (int i = 0; i < DATE_NAME_COUNT; ++i) EXPECT_EQ(s.names.owned[i], 0) << i;
}

TEST(DateTextSettings, FindNameIndex) {
    // Results are positions counted from 1, with 0 for no match. A null entry is skipped but keeps
    // its place, so "MAY" is found at 4, not 3. Case is ignored for the English names, the whole
    // name must match ("Jan" finds nothing), and entries past the count are not looked at, so
    // "may" with a count of 3 gives 0.
    const char *list[] = {"January", nullptr, "März", "may"};
    struct Case {
        const char *text;
        int count, expected;
    } cases[] = {{"january", 4, 1}, {"JANUARY", 4, 1}, {"MAY", 4, 4}, {"März", 4, 3},
                 {"Jan", 4, 0},     {"", 4, 0},        {"may", 3, 0}, {"may", 0, 0},
                 {"may", -1, 0}};
    for (const Case &c : cases) EXPECT_EQ(find_name_index(list, c.count, c.text), c.expected) << c.text;
    // A missing text or list counts as no match, so callers get 0 in both cases.
    EXPECT_EQ(find_name_index(list, 4, nullptr), 0);
    EXPECT_EQ(find_name_index(nullptr, 4, "may"), 0);
}

}  // namespace
