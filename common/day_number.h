/* day_number.h - day numbers, day values and calendar arithmetic.
 *
 * The calendar is the proleptic Gregorian calendar, carried back before its introduction.
 *
 * Day number: 1 for 1 January of year 1, valid from DAY_NUMBER_MIN to DAY_NUMBER_MAX
 * (31 December 9999). Its weekday is the day number modulo 7, 0 for Sunday (day 1 is a Monday).
 *
 * Day value: the day number minus DAY_VALUE_OFFSET, so that 0.0 is 30 December 1899 at
 * midnight, plus the time of day as a fraction of a day. For negative values the fraction
 * still counts forward from midnight: -1.25 is 29 December 1899 at 06:00. Whole parts run from
 * DAY_VALUE_MIN (1 January of year 1) to DAY_VALUE_MAX (31 December 9999). DAY_VALUE_NOW
 * stands for the current local date and time where format_date_value accepts a day value.
 *
 * Plain functions without global state; safe to call from any thread. Invalid input gives
 * the failure result (-1) and leaves the inputs unchanged.
 */
#ifndef QX_COMMON_DAY_NUMBER_H
#define QX_COMMON_DAY_NUMBER_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DAY_NUMBER_MIN 1
#define DAY_NUMBER_MAX 3652059
#define DAY_VALUE_OFFSET 693594
#define DAY_VALUE_MIN (-693593)
#define DAY_VALUE_MAX 2958465
#define DAY_VALUE_NOW (-1000000.0)

#define SECONDS_PER_DAY 86400
#define MILLISECONDS_PER_DAY 86400000

/* Bits of date_parts.flags. */
#define DATE_PARTS_HAS_DATE 1
#define DATE_PARTS_HAS_TIME 2

/* A date and time broken down into its parts. */
typedef struct date_parts {
    int32_t leap;        /* 1 in a leap year (set by the conversions from a day number/value) */
    int32_t year;        /* full year, 0 to 9999 */
    int32_t month;       /* 0 to 11 */
    int32_t mday;        /* day of month, 1 to 31 */
    int32_t yday;        /* day of year, 0 to 365 */
    int32_t wday;        /* weekday, 0 to 6, 0 Sunday */
    int32_t hour;        /* 0 to 23 */
    int32_t minute;      /* 0 to 59 */
    int32_t second;      /* 0 to 59 */
    int32_t millisecond; /* 0 to 999 */
    int32_t pm;          /* set by the formatter's 12-hour directives, read by its %p */
    int32_t flags;       /* DATE_PARTS_HAS_DATE, DATE_PARTS_HAS_TIME */
} date_parts;

/* Positions of the texts in date_names.texts (and in the list the formatters take). */
#define DATE_NAME_MONTHS 0          /* 12 month names, January first */
#define DATE_NAME_MONTH_ABBREVS 12  /* 12 month abbreviations */
#define DATE_NAME_WEEKDAYS 24       /* 7 weekday names, Sunday first */
#define DATE_NAME_WEEKDAY_ABBREVS 31 /* 7 weekday abbreviations */
#define DATE_NAME_AM 38
#define DATE_NAME_PM 39
#define DATE_NAME_COUNT 40

/* Month and weekday names and the AM/PM texts that the pattern routines use. The formatters
 * take the text list as (const char **)names.texts. A NULL text stands for a missing name. */
typedef struct date_names {
    char *texts[DATE_NAME_COUNT];
    int32_t two_digit_year_pivot; /* first year of the window for two-digit years (30 or 1930
                                     both read 29 as 2029 and 30 as 1930) */
    int32_t reserved;             /* not read by the date routines */
    unsigned char owned[DATE_NAME_COUNT]; /* 1 when texts[i] is a heap copy the block owns */
} date_names;

/* The date texts of the engine's date handling, addressed by kind and index:
 *   kind 1: general_patterns[0..3]   free pattern texts for the caller's own use;
 *   kind 2: format_patterns[0..2]    patterns for writing dates, times and date-and-times;
 *   kind 3: parse_patterns[0..2]     patterns for reading dates, times and date-and-times;
 *   kind 4: weekday names,  kind 5: weekday abbreviations,
 *   kind 6: month names,    kind 7: month abbreviations,  kind 8: AM and PM texts
 *           (kinds 4 to 8 are the texts of the names block).
 * Texts of kinds 1 to 3 are always heap texts (or NULL) that the record owns; a text of kinds
 * 4 to 8 is owned when its flag in names.owned is 1. Replace texts with set_date_text_setting
 * only; setting every slot to NULL frees everything the record owns. A record cleared to
 * zero bytes is a valid empty record. */
typedef struct date_text_settings {
    char *general_patterns[4];
    char *format_patterns[3];
    char *parse_patterns[3];
    date_names names;
} date_text_settings;

/* ---- Calendar (results -1 on invalid input) ------------------------------------------- */

/* 1 when year is divisible by 4 and not by 100, or divisible by 400; else 0. */
int is_leap_year(int year);

/* Days of all years before year: (y-1)x365 + (y-1)/4 - (y-1)/100 + (y-1)/400, with y-1
 * taken as 0 for year 0. Years 0 to 10000 (10000 gives the days of the whole calendar). */
int days_before_year(int year);

/* Days of the year before the first of month (1 to 12), plus one from March on when leap is
 * not 0. */
int days_before_month(int month, int leap);

/* *day is a 1-based day of the year (at most 365, or 366 when leap is not 0). Returns the
 * month 0 to 11 and turns *day into the day of that month. */
int month_of_day_of_year(int *day, int leap);

/* Day number from year, month and day of month; when the day of month is below 1, from year
 * and day of year instead. The year must lie in 0 to 9999 (year 0 is a leap year that maps
 * onto the day numbers of year 1); the leap flag of parts is not read. */
int date_parts_to_day_number(const date_parts *parts);

/* Fills leap flag, year, month, day of month, day of year and weekday of out from *day;
 * the other fields are left alone. 0, or -1 (out unchanged) outside the valid range. */
int day_number_to_date_parts(const int *day, date_parts *out);

/* Day number of the local date of t. */
int day_number_of_time(time_t t);

/* Day number of today's local date, also stored in *out when out is not NULL. */
int today_day_number(int *out);

/* The first later day on weekday (0-6), 1 to 7 days on; -1 past DAY_NUMBER_MAX. */
int next_weekday(int day, int weekday);

/* The last earlier day on weekday (0-6), 1 to 7 days back; -1 below DAY_NUMBER_MIN. */
int previous_weekday(int day, int weekday);

/* Day number of the first / last day of the month of day. */
int first_day_of_month(int day);
int last_day_of_month(int day);

/* Shifts day by years and months (months beyond 11 carry into the years; the day of month is
 * clamped to the length of the resulting month), then by weeks x 7 + days. -1 when the
 * shifted date, or the final result, lies outside 1 January of year 1 .. 31 December 9999. */
int add_to_day_number(int day, int years, int months, int weeks, int days);

/* add_to_day_number on the date of a day value; the whole day value of the result. -1 on
 * failure, which is also a valid day value. */
double add_to_day_value(double value, int years, int months, int weeks, int days);

/* ---- Conversions ---------------------------------------------------------------------- */

/* Day value of parts: with DATE_PARTS_HAS_DATE the date (else day 0), with
 * DATE_PARTS_HAS_TIME plus the time of day (+5e-9 day against truncation when read back).
 * 0, or -1 with *out = 0.0 when the date part is flagged present but is not a valid date. */
int date_parts_to_value(const date_parts *parts, double *out);

/* Parts of *value: date fields as day_number_to_date_parts gives them and the time down to
 * the millisecond; flags and pm flag 0. 0, or -1 (out cleared) when the whole part is
 * outside DAY_VALUE_MIN..DAY_VALUE_MAX. */
int day_value_to_parts(const double *value, date_parts *out);

/* Day value of month (1-12), day and year (year minus 1900) at midnight. -1 when the day is
 * outside 1 to 32 or the date does not exist. */
int date_from_mdy(int month, int day, int year, double *out);

/* Month (1-12), day of month and year minus 1900 of a day value. 0, or -1 when the value is
 * outside the valid range. */
int date_to_mdy(double value, int *month, int *day, int *year);

/* The current local date and time: year, month, day of month, hour, minute, second, and the
 * weekday, day of year and leap flag of that date; millisecond, pm flag and flags 0.
 * 0, or -1 (out cleared) when the clock cannot be read. */
int now_to_date_parts(date_parts *out);

/* ---- Date-text settings --------------------------------------------------------------- */

/* 0 when index fits kind (1: 0-3; 2 and 3: 0-2; 4 and 5: 0-6; 6 and 7: 0-11; 8: 0-1), else -1. */
int check_date_text_slot(int kind, int index);

/* Stores the text of the slot (possibly NULL) in *out; 0, or -1 for an invalid slot. */
int get_date_text_setting(const date_text_settings *settings, int kind, int index,
                          const char **out);

/* Replaces the text of the slot by a heap copy of text (NULL empties it) with QX_AssignString;
 * the old text is freed for kinds 1 to 3 always, for kinds 4 to 8 when the record owns it.
 * Afterwards a kind 4 to 8 slot is owned exactly when it holds a text. 0, or -1 for an
 * invalid slot or a failed allocation (the slot is then unchanged). */
int set_date_text_setting(date_text_settings *settings, int kind, int index, const char *text);

/* 1-based position of the first of the count entries of list equal to text without regard to
 * (ASCII) case; 0 when none. NULL entries never match. */
int find_name_index(const char **list, int count, const char *text);

#ifdef __cplusplus
}
#endif

#endif
