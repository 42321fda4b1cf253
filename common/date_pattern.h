/* date_pattern.h - writing and reading dates and times by %-patterns.
 *
 * Formatting directives (format_date_parts). "%0" before a numeric directive pads it to two
 * digits; a digit right after "%0" is the digit count of %N. An unknown directive, a missing
 * name (NULL) and a '%' at the end of the pattern write nothing.
 *   %%  a percent sign             %3  month as "Jan" .. "Dec" (built in, whatever names holds)
 *   %A  weekday name               %a  weekday abbreviation
 *   %B  month name                 %b  month abbreviation
 *   %d  day of month               %H  hour 0-23
 *   %I, %h  hour 1-12; sets the pm flag of the parts from the hour
 *   %j  day of year 001-366        %M  minute          %m  month 1-12
 *   %N  milliseconds, three digits ("%01N" tenths, "%02N" hundredths, truncated)
 *   %n  day value of the parts ("%f"; only the parts their flags mark present)
 *   %p  AM or PM text by the pm flag as the last %I or %h left it (AM without one)
 *   %S  second                     %w  weekday 0-6 (0 Sunday)
 *   %U  week of the year, weeks from Monday; %W weeks from Sunday. The week holding 2 January
 *       is week 0, days before it are week -1.
 *   %x  "%02d/%02d/%04d" month, day, year      %Y  year, at least four digits
 *   %y  year modulo 100, two digits
 *
 * Parsing patterns (parse_date_text): white space in the pattern is ignored and white space
 * in the text is skipped before every literal and field; "[...]" is an optional group (groups
 * nest); "%%", "%[" and "%]" match the character itself; any other character must match
 * exactly. A field is "%", an optional extent (a width; ":" and a separator character, the
 * field ending before the next such character of the text; "$", the rest of the text) and a
 * letter: H, M, S hour, minute, second; N fraction of a second; n milliseconds; Y year;
 * y year in the two-digit window of the names block; d day of month; m month by number or by
 * name; p AM/PM text; Z a word; c characters (one without extent); w white space and a word.
 */
#ifndef QX_COMMON_DATE_PATTERN_H
#define QX_COMMON_DATE_PATTERN_H

#include "common/day_number.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The pattern that parse_date_text uses when it is given none. */
#define DEFAULT_DATE_PARSE_PATTERN "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]"

/* Room for the text of format_date_preset, terminating zero included. */
#define DATE_PRESET_TEXT_SIZE 25

/* Writes pattern with its directives replaced into out, at most size bytes: a text that does
 * not fit is cut, and the terminating zero is written only when fewer than size bytes were
 * written (pass one less than the buffer). names is the list of 40 texts of a date_names
 * block (or NULL: names write nothing). The 12-hour directives set parts->pm. Returns the
 * number of bytes written (0 for NULL out, parts or a size below 1). */
int format_date_parts(char *out, int size, const char *pattern, const char **names,
                      date_parts *parts);

/* Sets out to the empty text and formats the day value *value (DAY_VALUE_NOW: the current
 * local date and time) with pattern, or when pattern is NULL with the default of kind:
 * 0 "%x", 1 "%0H:%0M:%0S", any other "%0m/%0d/%Y %0H:%0M:%0S". out holds size + 1 bytes.
 * Returns the formatter's count, or -1 when the value is invalid. */
int format_date_value(const double *value, const char *pattern, const char **names, int kind,
                      char *out, int size);

/* Writes day_number into out (DATE_PRESET_TEXT_SIZE bytes) in the layout of preset 1 to 7:
 *   1 "%Y%j" (2020065)   2 "%x" (03/05/2020)   3 "%d-%b-%Y" (5-Mar-2020)
 *   4 "%d/%m/%Y" (5/3/2020)   5 year, month, day (20200305)   6 day, month, year (05032020)
 *   7 month, day, year (03052020)
 * An invalid day number or preset gives the empty text. Returns out. */
char *format_date_preset(char *out, int day_number, int preset, const char **names);

/* Day number of text in the layout of preset 1 to 7. Numbers are read as sscanf reads "%d"
 * (leading blanks and a '+' allowed; fixed fields stop after their width); the separators of
 * presets 2 to 4 are any one character; preset 3 takes the English abbreviation of the month
 * without regard to case. Years below 100 become 2000 + year below 80 and 1900 + year
 * otherwise. Trailing white space is accepted. -1 for another preset, a text that does not
 * fit the layout (negative numbers and a day of month 0 included) or a date that does not
 * exist. */
int parse_date_preset(const char *text, int preset);

/* Compares at most n characters of a and b after upper-casing both (ASCII): -1 or 1 at the
 * first difference, 0 when n characters are equal; when a text ends before n characters, -1
 * when a has ended (also when both have) and 1 otherwise. */
int compare_prefix_nocase(const char *a, const char *b, int n);

/* Clears out and reads text by pattern (DEFAULT_DATE_PARSE_PATTERN when pattern is NULL).
 * The whole pattern must match and the text must be used up but for trailing white space.
 * Returns 0 with year, month (0-11), day of month, hour, minute, second and millisecond in
 * out (1 January 1960 00:00:00.000 where the text gives nothing), DATE_PARTS_HAS_TIME in
 * flags when a time field was read and DATE_PARTS_HAS_DATE when a date field (d, y, Y) was
 * read. -1 (out cleared) when the text does not match, is empty or blank, or gives a value
 * outside its range (year 0, a date that does not exist, an hour above 23, ...), and for a group
 * without its "]" or nested more than 64 deep. names gives the month names, AM/PM texts and
 * the two-digit-year pivot (NULL: no names, pivot 80). Neither text nor pattern is written. */
int parse_date_text(const date_names *names, const char *pattern, const char *text,
                    date_parts *out);

#ifdef __cplusplus
}
#endif

#endif
