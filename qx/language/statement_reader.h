/* statement_reader.h - the statement reader and the word splitter.
 *
 * Together they define the syntax of the command-file language: a statement is one line (or,
 * after "#delimit ;", text up to the next ';'), "//" starts a comment that ends the statement,
 * carriage returns and Ctrl-Z are dropped, and the words of a statement are separated by white
 * space, with quotes and braces grouping a word at its start. Statement text is taken byte for
 * byte; nothing is converted.
 */
#ifndef QX_STATEMENT_READER_H
#define QX_STATEMENT_READER_H

#include <stdio.h>

/* Longest statement in bytes; a statement buffer holds it and a terminator. */
#define STATEMENT_LIMIT       65535
#define STATEMENT_BUFFER_SIZE (STATEMENT_LIMIT + 1)

/* Most words a statement is split into; later words are ignored. */
#define STATEMENT_MAX_WORDS 64

/* Results of read_statement. */
#define READ_STATEMENT_OK          1  /* a statement was read */
#define READ_STATEMENT_HAS_PERCENT 2  /* a statement was read and it holds '%' */
#define READ_STATEMENT_END        -1  /* end of input before any character */
#define READ_STATEMENT_ERROR      -2  /* read error of the stream */
#define READ_STATEMENT_TOO_LONG   -3  /* the statement grew past the limit */

/* 0: a statement ends at a line feed (the start value); 1: at ';', and a line feed reads as a
 * blank. Set by the #delimit statement; lives for the whole run. */
extern int delimiter_mode;

/* Reads the next statement from stream into buffer, which has room for limit + 1 bytes; the
 * statement is stored with a terminating zero and without trailing blanks, and its length goes
 * to *length. Returns one of the READ_STATEMENT_ results. Past the limit the statement is cut
 * at limit bytes, "Maximum line length exceeded in ASCII file" is reported as an error, and the
 * rest of the line stays in the stream. */
int read_statement(char *buffer, FILE *stream, int *length, int limit);

/* Splits text into at most capacity words, stored in table (which has capacity entries and is
 * cleared first). The text ends at its terminating zero or after length bytes, whichever comes
 * first; it is cut in place with zeros, so it needs room for a terminator at text[length].
 * Returns the number of words. */
int split_words(char **table, int capacity, char *text, int length);

/* 1 for blank, tab, line feed, carriage return and form feed, else 0. */
int is_word_separator(int c);

#endif
