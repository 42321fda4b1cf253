/* text_compare.h - the text compare (tcomp, tcompw) and the binary compare (bcomp).
 *
 * Neither involves the engine. Files are opened by their UTF-8 names in binary mode, so the
 * line reader below handles CR, LF and CR LF itself. Results are reported through qx_message
 * (none counts as an error); the text compare writes its detail lines to a stream the caller
 * chooses.
 */
#ifndef QX_TEXT_COMPARE_H
#define QX_TEXT_COMPARE_H

#include <cstdint>
#include <cstdio>

/* Longest line the text compare reads, in bytes; buffers hold one more for the terminator. */
#define TEXT_COMPARE_LINE_MAX 80000

/* read_text_line results. */
#define TEXT_LINE_READ       0
#define TEXT_LINE_END        (-1) /* end of file with nothing read */
#define TEXT_LINE_READ_ERROR (-2) /* the stream reported an error */
#define TEXT_LINE_TOO_LONG   (-3) /* the line is longer than the maximum */

/* Reads one line of stream into buffer (maximum + 1 bytes). Characters 0 and 26 (Ctrl-Z) are
 * skipped; CR, LF and CR LF each end a line; trailing blanks are removed, but never the first
 * character. *length gets the line's length (the maximum for a line too long); it is left
 * unchanged at the end of the file or on a read error. */
int read_text_line(FILE *stream, char *buffer, int maximum, int *length);

/* 1 when the two lines differ: a byte differs, or one line is longer than the other (a line
 * that is only the beginning of the other is a different line); else 0. The 1-based column of
 * the first difference goes to *column when it is not NULL. */
int lines_differ(const char *line1, const char *line2, int *column);

/* Closes each stream that is open. */
void close_two_files(FILE *a, FILE *b);

/* Line-by-line compare; detail lines go to detail (NULL: standard error). 0 equal, -1 not. */
int compare_text_files(const char *reference, const char *test, FILE *detail);

/* bcomp FILE1 FILE2 [SKIP]: words are the arguments after the command word. 0 when the files
 * are equal (after the first SKIP bytes), -1 otherwise. */
int binary_compare(char **words, int count);

#endif
