/* data_compare.h - comp and tcompw: the compare of two data files named like a copy statement.
 *
 * comp reads both files through the engine, each on an environment of its own, and reports
 * every difference with its case number; tcompw compares the same two files as text
 * (text_compare.h). The first file takes the place of a transfer's input, the second that of
 * its output; copy_request (filled by the copy statement's parser) names them, with their
 * formats, tables, and the compare switches: -a (offset of the second file's variables, or the
 * most numeric-difference reports), -b (tolerance), -z (error limit). A wildcard in the first
 * file's name, or a pattern in its table name, compares every matching file or part with the
 * second file of the same base name.
 */
#ifndef QX_DATA_COMPARE_H
#define QX_DATA_COMPARE_H

#include <string>

#include "qx/transfers/format_entry.h"

/* The statement's compare: mode 0 comp, 1 tcompw. A single compare gives the result of
 * compare_data_files, a wildcard run that of compare_wildcards. */
int compare_command(int mode);

/* One compare of copy_request's first and second file: 0 when the end of both was reached
 * (with or without differences), -1 when the compare stopped before the end. */
int compare_data_files(int mode);

/* compare_data_files for every file and part that matches, until a compare of files stops
 * before the end (a compare of parts that stops ends only that file's parts). 0; -1 when no
 * file matches. */
int compare_wildcards(int mode);

/* Hands the transfer settings to env and opens file as input with row's engine code. 0, or -1
 * after "Error Opening %s - %s" on standard error. */
int open_compare_input(int env, const format_entry *row, const char *file);

/* Closes the files and the environment of first, then of second. */
void close_compare_environments(int first, int second);

/* The pieces of one comparison, shared with the tests. */

/* A number as the compare sees it for target-type code type_code (the engine's target type + 1:
 * 2 byte, 3 int, 4 long; others unchanged): byte, int and long values are truncated toward
 * zero, never wrapped or narrowed to a smaller range. */
double compare_number_value(double value, int type_code);

/* 1 when two numbers differ by more than tolerance, or when exactly one of them is not a
 * number; else 0. */
int numbers_differ(double first, double second, double tolerance);

/* 1 when two day values (dates, times, datetimes) differ by more than 0.0001 of a day. When
 * either has no day part (a time of day), only the times of day are compared. *shown_first and
 * *shown_second get the values that were compared. */
int day_values_differ(double first, double second, double *shown_first, double *shown_second);

/* 1 when the strings differ: a byte differs or the lengths differ (a string that is only the
 * beginning of the other is a different string). */
int strings_differ(const std::string &first, const std::string &second);

/* "." for system missing, ".A" to ".Z" and "._" for the extended codes, ".?" otherwise. */
const char *missing_code_text(int code);

#endif
