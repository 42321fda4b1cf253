/* format_table.h - qx's vocabulary of data formats and its lookup.
 *
 * Every format a copy, compare or combine statement can name, by its tag ("spss") or by the
 * extension of a file name, with the engine's format code and the FMT_* capability bits. The
 * table is constant; its order decides every lookup (the first matching row wins), so several
 * rows that share a tag or an extension are only reached from one direction or not at all.
 */
#ifndef QX_FORMAT_TABLE_H
#define QX_FORMAT_TABLE_H

#include <cstddef>
#include <cstdint>

#include "qx/transfers/format_entry.h"

/* 83 formats (the GUI catalogue's gretl row last, which command files name by its tag "gdt")
 * followed by three empty rows (NULL texts, code 0, flags 0) that no lookup matches; code that
 * walks the table skips rows without a description. */
#define FORMAT_TABLE_ROWS    86
#define FORMAT_TABLE_FORMATS 83

/* Longest extension pattern of a row's list. */
#define FORMAT_PATTERN_MAX 63

/* Lookup modes of find_format. */
#define FIND_BY_TAG       1
#define FIND_BY_EXTENSION 2

/* Lookup masks: a row whose flags share a bit with the mask is passed over. Copy and combine
 * statements look inputs up with FIND_INPUT_MASK and outputs with FIND_OUTPUT_MASK. */
#define FIND_INPUT_MASK  FMT_OUTPUT_ONLY
#define FIND_OUTPUT_MASK FMT_INPUT_ONLY

extern const format_entry format_table[FORMAT_TABLE_ROWS];

/* The index of the first row, in table order, that matches word and whose flags share no bit
 * with mask (0 accepts every row).
 *   FIND_BY_TAG: word is a tag, compared without regard to case; a leading '[' is dropped, and
 *     then a trailing ']' too ("[spss]" reads as "spss").
 *   FIND_BY_EXTENSION: word is a file name; its extension is the text after the last '.' of
 *     the part after the last '/' ("" without a dot), held against each row's patterns.
 * Without a match: "Invalid extension or file-tag: %s" (an error) naming the word, or the
 * extension, and -1. The extension "xml" (any case) names three formats: it gets a hint to
 * use their tags instead (an error) and -1, whatever the mask. word is not changed. */
int find_format(const char *word, int mode, uint32_t mask);

/* find_format without any message. */
int find_format_quiet(const char *word, int mode, uint32_t mask);

/* 1 when the extension pattern (length characters of pattern) matches extension, else 0.
 * '*' matches the rest of the extension; '?' any one character; "a-z" (a character, '-' and a
 * character) one character between the two, compared as it is; any other pattern character
 * must equal the extension's character turned to lower case. Both must end together. */
int format_pattern_matches(const char *pattern, size_t length, const char *extension);

#endif
