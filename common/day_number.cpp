// Day numbers, day values and calendar arithmetic on the proleptic Gregorian calendar.
#include "common/day_number.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "common/text_nocase.h"
#include "engine/qxengn32.h"

// The record layouts are shared with callers that address their fields by position.
static_assert(sizeof(date_parts) == 12 * sizeof(int32_t), "date_parts: twelve 32-bit fields");
static_assert(offsetof(date_names, two_digit_year_pivot) == DATE_NAME_COUNT * sizeof(char *),
              "date_names: the pivot follows the 40 texts");
static_assert(offsetof(date_names, owned) == offsetof(date_names, reserved) + sizeof(int32_t),
              "date_names: the ownership flags follow the reserved field");
// The three pattern arrays hold 4 + 3 + 3 = 10 pointers, so a new entry in one of them shifts the
// names block and stops the build here.
static_assert(offsetof(date_text_settings, names) == 10 * sizeof(char *),
              "date_text_settings: the names block follows the ten pattern texts");

namespace {

// Days before each month in a common year, indexed by month 1 to 12 (index 0 unused).
constexpr int kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Month lengths in a common year, indexed by month 0 to 11.
constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Year 0 is accepted as input although day numbers start with year 1; shift_parts tests for it
// separately.
constexpr int kYearMin = 0;
constexpr int kYearMax = 9999;

// month counts from 0 and indexes the table unchecked, so callers must have brought it into 0 to
// 11 first.
int month_length(int month, int year) {
    return kMonthLength[month] + (month == 1 ? is_leap_year(year) : 0);
}

// Takes a long long so that callers can test a sum before narrowing it to int.
bool valid_day_number(long long day) { return day >= DAY_NUMBER_MIN && day <= DAY_NUMBER_MAX; }

// Local calendar time of t; false when the C library cannot convert it.
bool local_time(time_t t, struct tm *out) { return localtime_r(&t, out) != nullptr; }

int day_number_of_tm(const struct tm &tm) {
    // tm_year counts from 1900. Comparing it with shifted limits keeps the addition below from
    // overflowing on extreme years.
    if (tm.tm_year < kYearMin - 1900 || tm.tm_year > kYearMax - 1900) return -1;
    date_parts parts{};
    parts.year = tm.tm_year + 1900;
    parts.month = tm.tm_mon;
    parts.mday = tm.tm_mday;
    return date_parts_to_day_number(&parts);
}

// Shifts the date in parts by years and months as add_to_day_number describes and returns
// the day number of the result (-1 outside years 1 to 9999).
int shift_parts(date_parts parts, int years, int months) {
    long long year = parts.year;
    int month = parts.month;
    if (months != 0) {
        // Division and remainder truncate toward zero, so both keep the sign of months. Going back
        // 14 months from January 2020 takes one year off and leaves -2; month 0 then becomes -2,
        // which wraps to 10 and takes off another year, giving November 2018.
        if (months > 11 || months < -11) {
            year += months / 12;
            months %= 12;
        }
        // With at most 11 months either way, the sum lies between -11 and 22, so a single
        // correction by 12 is enough.
        month += months;
        if (month < 0) {
            month += 12;
            --year;
        } else if (month > 11) {
            month -= 12;
            ++year;
        }
    }
    year += years;
    // Year 0 would map onto the days of year 1; a shift before year 1 is no date.
    if (year < 1 || year > kYearMax) return -1;
    parts.year = static_cast<int>(year);
    parts.month = month;
    // The length is taken from the resulting year, so 31 January 2020 plus one month gives 29
    // February, and the same shift in 2021 gives 28 February.
    int length = month_length(month, parts.year);
    if (parts.mday > length) parts.mday = length;
    return date_parts_to_day_number(&parts);
}

// Shifts day by years, months, weeks and days; -1 when any step leaves the calendar.
int shift_day_number(int day, int years, int months, int weeks, int days) {
    // Years and months are applied before weeks and days, and the order matters because of the
    // clamping: 31 January 2021 plus one month and one day is first 28 February, then 1 March.
    date_parts parts{};
    if (day_number_to_date_parts(&day, &parts) != 0) return -1;
    int shifted = shift_parts(parts, years, months);
    if (shifted < 0) return -1;
    // Widened before multiplying, so large week and day counts reach the range check instead of
    // overflowing.
    long long result = static_cast<long long>(shifted) + static_cast<long long>(weeks) * 7 + days;
    return valid_day_number(result) ? static_cast<int>(result) : -1;
}

// Address of the text slot of (kind, index) and of its ownership flag (NULL for kinds 1-3);
// false for an invalid slot.
bool text_slot(date_text_settings *s, int kind, int index, char ***slot, unsigned char **owned) {
    // The array accesses below rely on this check, and it leaves kind 8 as the only one that can
    // reach the default case.
    if (check_date_text_slot(kind, index) != 0) return false;
    // Stays -1 for the pattern kinds, which set *slot directly; a value of 0 or more selects a
    // text in the names block together with its flag.
    int name = -1;
    switch (kind) {
    case 1: *slot = &s->general_patterns[index]; break;
    case 2: *slot = &s->format_patterns[index]; break;
    case 3: *slot = &s->parse_patterns[index]; break;
    case 4: name = DATE_NAME_WEEKDAYS + index; break;
    case 5: name = DATE_NAME_WEEKDAY_ABBREVS + index; break;
    case 6: name = DATE_NAME_MONTHS + index; break;
    case 7: name = DATE_NAME_MONTH_ABBREVS + index; break;
    default: name = DATE_NAME_AM + index; break;
    }
    if (name < 0) {
        *owned = nullptr;
    } else {
        *slot = &s->names.texts[name];
        *owned = &s->names.owned[name];
    }
    return true;
}


}  // namespace

extern "C" {

int is_leap_year(int year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

int days_before_year(int year) {
    if (year < kYearMin || year > kYearMax + 1) return -1;
    // Years 0 and 1 both give 0 days. For 2020, y is 2019 and the sum is 736935 + 504 - 20 + 5 =
    // 737424, so 1 January 2020 is day 737425.
    int y = year > 0 ? year - 1 : 0;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

int days_before_month(int month, int leap) {
    if (month < 1 || month > 12) return -1;
    return kDaysBeforeMonth[month] + (month > 2 && leap != 0 ? 1 : 0);
}

int month_of_day_of_year(int *day, int leap) {
    if (day == nullptr) return -1;
    int extra = leap != 0 ? 1 : 0;
    int d = *day;
    // This bound guarantees that the loop stops by December and never reads past the length table.
    // Day 60 leaves 29 after January: 29 February in a leap year, otherwise 1 March.
    if (d < 1 || d > 365 + extra) return -1;
    int month = 0;
    for (;;) {
        int length = kMonthLength[month] + (month == 1 ? extra : 0);
        if (d <= length) break;
        d -= length;
        ++month;
    }
    *day = d;
    return month;
}

int date_parts_to_day_number(const date_parts *parts) {
    if (parts == nullptr) return -1;
    int year = parts->year;
    int month = parts->month;
    if (year < kYearMin || year > kYearMax || month < 0 || month > 11) return -1;
    int leap = is_leap_year(year);
    // A day of month of 1 or more takes precedence and yday is then ignored, so callers that fill
    // only year, month and mday need not set it.
    if (parts->mday >= 1) {
        if (parts->mday > month_length(month, year)) return -1;
        // The parts count months from 0 and days_before_month from 1. 5 March 2020 gives 737424 +
        // 60 + 5 = 737489.
        return days_before_year(year) + days_before_month(month + 1, leap) + parts->mday;
    }
    if (parts->yday < 0 || parts->yday > 364 + leap) return -1;
    return days_before_year(year) + parts->yday + 1;
}

int day_number_to_date_parts(const int *day, date_parts *out) {
    // All checks and calculations come before the first write to out, so a failure leaves it
    // untouched.
    if (day == nullptr || out == nullptr || !valid_day_number(*day)) return -1;
    int n = *day;
    // 400 years have 146097 days, so this estimate can fall short but not overshoot, and the loop
    // only has to step forward. Day 737489 gives 2019; 737424 days precede 2020, fewer than
    // 737489, so the year moves on to 2020.
    int year = static_cast<int>(static_cast<long long>(n) * 400 / 146097);
    while (year < kYearMax && days_before_year(year + 1) < n) ++year;
    int leap = is_leap_year(year);
    int yday = n - days_before_year(year);  // 1-based
    int mday = yday;
    int month = month_of_day_of_year(&mday, leap);
    if (month < 0) return -1;
    out->leap = leap;
    out->year = year;
    out->month = month;
    out->mday = mday;
    out->yday = yday - 1;
    out->wday = n % 7;
    return 0;
}

int day_number_of_time(time_t t) {
    struct tm tm;
    if (!local_time(t, &tm)) return -1;
    return day_number_of_tm(tm);
}

int today_day_number(int *out) {
    int day = day_number_of_time(time(nullptr));
    // A failed clock conversion stores -1 here as well.
    if (out != nullptr) *out = day;
    return day;
}

int next_weekday(int day, int weekday) {
    if (!valid_day_number(day) || weekday < 0 || weekday > 6) return -1;
    // Adding 7 keeps the dividend from going negative: from a Saturday (6) to Sunday (0) it is 0 -
    // 6 + 7 = 1 day.
    int ahead = (weekday - day % 7 + 7) % 7;
    if (ahead == 0) ahead = 7;
    return valid_day_number(static_cast<long long>(day) + ahead) ? day + ahead : -1;
}

int previous_weekday(int day, int weekday) {
    if (!valid_day_number(day) || weekday < 0 || weekday > 6) return -1;
    int back = (day % 7 - weekday + 7) % 7;
    // A day already on the wanted weekday goes back a full week, so the result is strictly
    // earlier: Thursday 737489 with weekday 4 gives 737482.
    if (back == 0) back = 7;
    return valid_day_number(static_cast<long long>(day) - back) ? day - back : -1;
}

int first_day_of_month(int day) {
    date_parts parts{};
    if (day_number_to_date_parts(&day, &parts) != 0) return -1;
    return day - (parts.mday - 1);
}

int last_day_of_month(int day) {
    date_parts parts{};
    if (day_number_to_date_parts(&day, &parts) != 0) return -1;
    // Subtracting mday lands on the last day of the previous month, and the month length leads to
    // the end of this one: 737489 - 5 + 31 = 737515, 31 March 2020.
    return day - parts.mday + month_length(parts.month, parts.year);
}

int add_to_day_number(int day, int years, int months, int weeks, int days) {
    return shift_day_number(day, years, months, weeks, days);
}

double add_to_day_value(double value, int years, int months, int weeks, int days) {
    date_parts parts{};
    if (day_value_to_parts(&value, &parts) != 0) return -1.0;
    // Only the date fields are used here, so the time of day of value is dropped.
    int day = date_parts_to_day_number(&parts);
    int result = shift_day_number(day, years, months, weeks, days);
    if (result < 0) return -1.0;
    return static_cast<double>(result - DAY_VALUE_OFFSET);
}

int date_parts_to_value(const date_parts *parts, double *out) {
    if (out == nullptr) return -1;
    *out = 0.0;
    if (parts == nullptr) return -1;
    int day = 0;
    // Without the date flag the date fields are not looked at and day stays 0, which gives a bare
    // time of day.
    if (parts->flags & DATE_PARTS_HAS_DATE) {
        // An invalid date fails, also when the day of month is 0 and the day of year is not
        // valid (counting it as day -1 would give a wrong date).
        int number = date_parts_to_day_number(parts);
        if (number < 0) return -1;
        day = number - DAY_VALUE_OFFSET;
    }
    double value = day;
    if (parts->flags & DATE_PARTS_HAS_TIME) {
        // In double arithmetic: the fields are not range-checked and must not overflow.
        double seconds = parts->second + 60.0 * parts->minute + 3600.0 * parts->hour;
        if (parts->millisecond != 0) seconds += parts->millisecond / 1000.0;
        // 5e-9 of a day is 0.432 ms. day_value_to_parts adds the same amount again, and the total
        // of 0.864 ms still stays below one millisecond.
        double fraction = seconds / SECONDS_PER_DAY + 5e-9;
        // On negative days the fraction is subtracted, so that its size is still the time since
        // midnight: day -2 at 18:00 becomes -2.75.
        value = day >= 0 ? day + fraction : day - fraction;
    }
    *out = value;
    return 0;
}

int day_value_to_parts(const double *value, date_parts *out) {
    if (out == nullptr) return -1;
    std::memset(out, 0, sizeof *out);
    if (value == nullptr) return -1;
    double whole = 0.0;
    double fraction = std::modf(*value, &whole);  // NaN and infinities fail the range check
    // Written as a negated range test because comparisons with NaN are false. It must come before
    // the cast to int, which is undefined for values that do not fit.
    if (!(whole >= DAY_VALUE_MIN && whole <= DAY_VALUE_MAX)) return -1;
    int day = static_cast<int>(whole) + DAY_VALUE_OFFSET;
    if (day_number_to_date_parts(&day, out) != 0) return -1;
    // modf gives both parts the sign of the value, so -2.75 splits into -2 and -0.75; the absolute
    // value is the time of day, 18:00.
    fraction = std::fabs(fraction);
    if (fraction != 0.0) {
        fraction += 5e-9;
        long long ms = static_cast<long long>(fraction * MILLISECONDS_PER_DAY);
        // A fraction within 5e-9 of a whole day would come out as 24:00:00.000.
        if (ms > MILLISECONDS_PER_DAY - 1) ms = MILLISECONDS_PER_DAY - 1;
        int rest = static_cast<int>(ms);
        out->hour = rest / 3600000;
        rest %= 3600000;
        out->minute = rest / 60000;
        rest %= 60000;
        out->second = rest / 1000;
        out->millisecond = rest % 1000;
    }
    return 0;
}

int date_from_mdy(int month, int day, int year, double *out) {
    // A day below 1 must stop here, since date_parts_to_day_number would otherwise switch to the
    // day of the year. This exit leaves *out as it was, while later failures set it to 0.0.
    if (out == nullptr || day < 1 || day > 32) return -1;
    long long full_year = static_cast<long long>(year) + 1900;
    if (full_year < kYearMin || full_year > kYearMax) {
        *out = 0.0;
        return -1;
    }
    date_parts parts{};
    parts.year = static_cast<int>(full_year);
    // Month 0 becomes -1 and month 13 becomes 12; both are rejected in date_parts_to_day_number.
    parts.month = month - 1;
    parts.mday = day;
    // Without this flag date_parts_to_value would skip the date and report success with day 0.
    parts.flags = DATE_PARTS_HAS_DATE;
    return date_parts_to_value(&parts, out);
}

int date_to_mdy(double value, int *month, int *day, int *year) {
    if (month == nullptr || day == nullptr || year == nullptr) return -1;
    date_parts parts{};
    if (day_value_to_parts(&value, &parts) != 0) return -1;
    *month = parts.month + 1;
    *day = parts.mday;
    *year = parts.year - 1900;
    return 0;
}

int now_to_date_parts(date_parts *out) {
    if (out == nullptr) return -1;
    std::memset(out, 0, sizeof *out);
    struct tm tm;
    if (!local_time(time(nullptr), &tm)) return -1;
    int day = day_number_of_tm(tm);
    // A -1 from the line above fails the range check here, so out stays cleared.
    if (day_number_to_date_parts(&day, out) != 0) return -1;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    return 0;
}

int check_date_text_slot(int kind, int index) {
    // Indexed by kind, with an unused entry for 0. The kind is tested first in the condition
    // below, so the table is read only within its bounds.
    static constexpr int kSlots[9] = {0, 4, 3, 3, 7, 7, 12, 12, 2};
    if (kind < 1 || kind > 8 || index < 0 || index >= kSlots[kind]) return -1;
    return 0;
}

int get_date_text_setting(const date_text_settings *settings, int kind, int index,
                          const char **out) {
    if (settings == nullptr || out == nullptr) return -1;
    char **slot = nullptr;
    unsigned char *owned = nullptr;
    // text_slot serves the setter too and needs a writable record; here the slot is only read.
    if (!text_slot(const_cast<date_text_settings *>(settings), kind, index, &slot, &owned))
        return -1;
    *out = *slot;
    return 0;
}

int set_date_text_setting(date_text_settings *settings, int kind, int index, const char *text) {
    if (settings == nullptr) return -1;
    char **slot = nullptr;
    unsigned char *owned = nullptr;
    if (!text_slot(settings, kind, index, &slot, &owned)) return -1;
    // Pattern slots have no flag and count as owned. A name whose flag is 0 belongs to someone
    // else and must not be freed.
    int free_old = owned == nullptr ? 1 : (*owned != 0 ? 1 : 0);
    if (QX_AssignString(slot, text, free_old) != 0) return -1;
    // Updated only after the assignment has succeeded, so that the flag keeps matching the text in
    // the slot.
    if (owned != nullptr) *owned = *slot != nullptr ? 1 : 0;
    return 0;
}

int find_name_index(const char **list, int count, const char *text) {
    if (list == nullptr || text == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        // The first match wins when a text occurs twice, and the result is 1-based so that 0 can
        // mean not found.
        if (list[i] != nullptr && text_equal_nocase(list[i], text)) return i + 1;
    }
    return 0;
}

}  // extern "C"
