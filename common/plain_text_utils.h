/* plain_text_utils.h - small routines around a dictionary of variables and plain text.
 *
 * A line reader for text files, date texts for day values, a character-class filter with
 * ranges, text copies and trimming, the list of variable records of a dictionary with a
 * cursor, date texts by variable type, a CRC-16 checksum over the variable definitions,
 * appending a line to the log file "qx.log", and a search for a file along a
 * semicolon-separated list of folders.
 *
 * Day values are those of day_number.h: days since 30 December 1899, the time of day as the
 * fraction.
 */
#ifndef QX_COMMON_PLAIN_TEXT_UTILS_H
#define QX_COMMON_PLAIN_TEXT_UTILS_H

#include <stdint.h>
#include <stdio.h>

#include "common/day_number.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Dictionary data ------------------------------------------------------------------ */

/* Room for a variable name in its record, terminating zero included. */
#define VARIABLE_NAME_SIZE 65

/* Type codes of variables, 0 to 9; their letters are "xsBiLfD/:-" in this order. */
#define VARIABLE_TYPE_DATE 7
#define VARIABLE_TYPE_TIME 8
#define VARIABLE_TYPE_DATETIME 9
#define VARIABLE_TYPE_COUNT 10

/* One variable definition in the singly linked list of a dictionary. */
typedef struct variable_record {
    struct variable_record *next; /* next record of the list, NULL at the end */
    uint16_t type;                /* type code 0 to 9 */
    int date_width;               /* room for the variable's date text, terminator included */
    int digits;                   /* digit count */
    int8_t decimals;              /* decimal count */
    const unsigned char *pairs;   /* pair-coded text or NULL: byte pairs, ended by a pair
                                     whose first byte is 0 */
    char name[VARIABLE_NAME_SIZE];
} variable_record;

/* A dictionary: its date texts, then the year style and the variable list with its cursor. */
typedef struct dictionary_context {
    date_text_settings dates;   /* patterns of kinds 1 to 3 and the names block */
    int four_digit_year;        /* not 0: years are written with four digits */
    variable_record *first;     /* head of the variable list */
    int count;                  /* number of variables */
    int cursor_index;           /* index of cursor_record */
    variable_record *cursor_record; /* record at cursor_index; NULL when no cursor is set */
} dictionary_context;

/* ---- Text and files ------------------------------------------------------------------- */

/* Stores *in rounded to a float in *out (out of the float range: the largest float or an
 * infinity, as IEEE rounding gives). Returns in. */
const double *store_double_as_float(float *out, const double *in);

/* Copies src up to and including its terminating zero, but at most 255 bytes; a longer text
 * leaves 255 bytes without terminator. Returns dst. */
char *copy_text_255(char *dst, const char *src);

/* strncpy(dst, src, n), then dst[n] = 0; dst holds n + 1 bytes. A negative n counts as 0.
 * Returns dst. */
char *copy_text_n(char *dst, const char *src, int n);

/* Sets s[len] to zero, then removes trailing blanks (only ' '). Returns a pointer to the new
 * terminating zero. A negative len counts as 0. */
char *trim_trailing_blanks(char *s, int len);

/* When s does not begin with c, puts c in front of it; s holds 255 bytes and the result keeps
 * at most 254 characters. c = 0 changes nothing. Returns s. */
char *prefix_char(char *s, int c);

/* 1 when c is in set, else 0. "x-y" is the range x to y (both included); a '-' at the start or
 * at the end of the set is a plain character. */
int char_in_set(int c, const char *set);

/* Replaces each of the first max characters of s that is not in set by '_' and ends the text
 * behind them (a shorter text keeps its end). Returns a pointer to the terminating zero. */
char *filter_chars(char *s, int max, const char *set);

/* Stores a heap copy of text in *slot (freed with free()); the empty text, NULL and a failed
 * allocation store NULL. The old contents of *slot are not freed. Returns the copy. */
char *dup_text_into(char **slot, const char *text);

/* A heap copy of text as dup_text_into makes it. */
char *dup_text(const char *text);

/* When *slot holds a text equal to text (or both are NULL), nothing happens; otherwise *slot
 * receives a fresh copy (as dup_text) and the old text is freed when owned is not 0. */
void assign_text_copy(char **slot, const char *text, int owned);

/* Size of the output of current_dir_without_drive, terminating zero included. */
#define CURRENT_DIR_SIZE 80

/* The current directory from its first '/' on, into out (CURRENT_DIR_SIZE bytes). A directory
 * that does not fit, or that cannot be read, gives the empty text. Returns out. */
char *current_dir_without_drive(char *out);

/* Deletes the file at path (UTF-8); 0 or -1. */
int remove_file_by_path(const char *path);

/* Appends a line to "qx.log" in the current directory: format formatted with arg, or when arg
 * is 0 the text of format as it stands, then a line end. format is one of the program's own
 * constant formats with at most one int conversion. Returns 0, or -1 when the file cannot be
 * opened (nothing is written) or format is NULL. */
int append_log_line(const char *format, int arg);

/* Size of a folder candidate (folder, '/' and name, terminator included). */
#define FOLDER_CANDIDATE_SIZE 540

/* Looks for name in the folders of list (separated by ';'; list is split in place with
 * strtok). The candidate folder + "/" + name is tested with utf8_access and mode; a candidate
 * longer than FOLDER_CANDIDATE_SIZE - 1 bytes is skipped. At the first success out receives
 * the folder with its '/' (copy_text_n with outsize; out holds outsize + 1 bytes) and the
 * result is 0; -1 when no folder holds the file. */
int find_file_in_folders(char *list, const char *name, int mode, char *out, int outsize);

/* Reads one line of f into buf (max + 2 bytes) without its line end and sets *len to its
 * length. A line ends at LF, at CR (a following LF is consumed), at a Ctrl-Z (left in the
 * stream, it ends the data) and at the end of the file. Returns 0 for a line, -1 at the end of
 * the data, -2 on a read error (and for NULL arguments or a negative max), -3 when the line
 * is longer than max characters (buf then holds its first max + 1 characters; the rest is
 * read by the next calls). */
int read_line_from_stream(char *buf, int max, FILE *f, int *len);

/* ---- Dates ---------------------------------------------------------------------------- */

/* Room for the texts of format_day_value_mdy and format_day_value_yyyymmdd. */
#define DAY_VALUE_TEXT_SIZE 12

/* Today's local date: month 0 to 11, day of month, year modulo 100. 0, or -1 when the clock
 * cannot be read (the outputs are then left alone). */
int today_mdy(int *month, int *day, int *year);

/* *out = (year - 1900) x 10000 + month x 100 + day (25 December 2008 gives 1081225).
 * 0, or -1 with *out unchanged when the value is invalid. */
int day_value_to_cyymmdd(const double *value, double *out);

/* "%2d/%02d/%04d" (month, day, year) when ctx is given with its four-digit-year flag set,
 * otherwise "%2d/%02d/%02d" with the year modulo 100; the empty text when the value is
 * invalid. out holds DAY_VALUE_TEXT_SIZE bytes. Returns out. */
char *format_day_value_mdy(const dictionary_context *ctx, const double *value, char *out);

/* "%4d%02d%02d" (year, month, day); the empty text when the value is invalid. out holds
 * DAY_VALUE_TEXT_SIZE bytes. Returns out. */
char *format_day_value_yyyymmdd(const double *value, char *out);

/* Reads a text of exactly eight digits as year (4), month (2) and day (2) into a day value
 * with date_from_mdy; its result (-1 for a text of another form). */
int yyyymmdd_to_day_value(const char *text, double *out);

/* Formats *value with format_date_value: by pattern, or when pattern is NULL by the context's
 * kind-2 pattern of the variable's type (date: the first, time: the second, any other type:
 * the third), with the context's names and the kind type - 7. out holds the variable's date
 * width bytes and always ends terminated (a longer text is cut); a date width below 1 writes
 * nothing and gives -1. Returns the formatter's count, or -1. */
int format_variable_date_with(dictionary_context *ctx, variable_record *var,
                              const double *value, char *out, const char *pattern);

/* format_variable_date_with without a pattern. */
int format_variable_date(dictionary_context *ctx, variable_record *var, const double *value,
                         char *out);

/* Day value of the reference date for date widths: 31 December 1998 11:55:55. */
#define DATE_WIDTH_REFERENCE 36160.497164352

/* Length plus one of the reference date formatted by the pattern of the type as in
 * format_variable_date (at most 255); -1 for NULL ctx. */
int date_text_width(dictionary_context *ctx, int type);

/* ---- Dictionary ----------------------------------------------------------------------- */

/* Removes var from the list of ctx and lowers the number of variables by one; the cursor is
 * cleared. 0, or -1 (nothing changed) when var is not in the list. */
int unlink_variable(dictionary_context *ctx, variable_record *var);

/* *out = the record at index (0-based); 0, or -1 (and *out NULL) when the list is shorter.
 * The cursor's index returns its record at once, the next index moves the cursor one record
 * on, any other index walks from the head and sets the cursor there. */
int get_variable_at(dictionary_context *ctx, int index, variable_record **out);

/* Type code for a numeric variable: decimals other than 0 give 5 (negative decimals are first
 * set to 0); otherwise 1 or 2 digits give 2, 3 or 4 give 3, other counts below 10 give 4,
 * 10 or more give 6. -1 for NULL. */
int numeric_type_for_width(variable_record *var);

/* Feeds the definition of var (name, type letter, second bytes of the pairs) into the CRC-16
 * held in the low 16 bits of *crc and stores the register zero-extended. 0, or -1 (nothing
 * changed) for NULL arguments or a type code outside 0 to 9. */
int variable_checksum(variable_record *var, unsigned *crc);

/* CRC-16 of every variable of the list, in list order, starting at 0; stored in *out.
 * Returns out. */
unsigned *dictionary_checksum(dictionary_context *ctx, unsigned *out);

#ifdef __cplusplus
}
#endif

#endif
