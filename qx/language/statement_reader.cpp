/* statement_reader.cpp - reading statements and splitting them into words. */
#include "qx/language/statement_reader.h"

#include <stdlib.h>
#include <string.h>

#include "qx/language/messages.h"
#include "common/text_nocase.h"

int delimiter_mode = 0;

/* Reads past a "//" comment to its line end. 0 after a read error, else 1. */
static int skip_comment(FILE *stream)
{
    int next;
    do
        next = getc(stream);
    while (next != '\n' && next != EOF);
    return !(next == EOF && ferror(stream));
}

/* Ends the statement of stored bytes: trailing blanks go, but a statement keeps at least its
 * first character. */
static void finish_statement(char *buffer, int stored, int *length)
{
    while (stored > 1 && buffer[stored - 1] == ' ')
        stored--;
    buffer[stored] = '\0';
    if (length)
        *length = stored;
}

int read_statement(char *buffer, FILE *stream, int *length, int limit)
{
    int stored = 0;
    int has_percent = 0;
    int semicolon_mode = delimiter_mode == 1;
    int pending = -2; /* a character read ahead after a single '/', or -2 for none */

    if (length)
        *length = 0;
    if (!buffer || !stream || limit < 0)
        return READ_STATEMENT_ERROR;

    for (;;) {
        int c;
        if (pending != -2) {
            c = pending;
            pending = -2;
        } else {
            c = getc(stream);
        }

        if (c == EOF) {
            if (ferror(stream)) {
                buffer[stored] = '\0';
                return READ_STATEMENT_ERROR;
            }
            if (stored == 0) {
                buffer[0] = '\0';
                return READ_STATEMENT_END;
            }
            break;
        }
        if (c == '%')
            has_percent = 1;
        /* "#delimit" as the first or second character: this statement ends at its line end,
         * whatever the mode. */
        if (c == '#' && stored < 2)
            semicolon_mode = 0;

        if (c == '\n') {
            if (!semicolon_mode)
                break;
            c = ' ';
        } else if (c == '\r' || c == 0x1A) {
            continue;
        } else if (c == '/') {
            int next = getc(stream);
            if (next == '/') {
                /* A comment runs to the line end and ends the statement in both modes. */
                if (!skip_comment(stream)) {
                    buffer[stored] = '\0';
                    return READ_STATEMENT_ERROR;
                }
                break;
            }
            pending = next; /* EOF too: the next round ends the statement */
        } else if (c == ';' && semicolon_mode) {
            break;
        }

        if (stored >= limit) {
            buffer[stored] = '\0';
            if (length)
                *length = stored;
            qx_message("Maximum line length exceeded in ASCII file", NULL, QX_MSG_ERROR);
            return READ_STATEMENT_TOO_LONG;
        }
        buffer[stored++] = (char)c;
    }

    finish_statement(buffer, stored, length);
    return has_percent ? READ_STATEMENT_HAS_PERCENT : READ_STATEMENT_OK;
}

int is_word_separator(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

static int is_leading_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int is_quote(int c)
{
    return c == '\'' || c == '"';
}

/* The set statement may name a quote character or a brace as its value: "set quote-char-rd '"
 * gives the lone character as the third word. */
static int is_lone_quote_setting(char **table)
{
    static const char *const names[] = {"quote-char-wr", "quote-char-rd", "decimal-point",
                                        "thousands-sep"};
    if (!table[0] || !table[1] || !text_equal_nocase(table[0], "set"))
        return 0;
    for (const char *name : names)
        if (text_equal_nocase(table[1], name))
            return 1;
    return 0;
}

int split_words(char **table, int capacity, char *text, int length)
{
    int count = 0;
    int p = 0;

    if (!table || capacity <= 0)
        return 0;
    memset(table, 0, sizeof(*table) * (size_t)capacity);
    if (!text || length <= 0)
        return 0;

    /* The text ends at its terminator or after length bytes. */
    int end = 0;
    while (end < length && text[end])
        end++;

    while (p < end && is_leading_space((unsigned char)text[p]))
        p++;

    while (count < capacity && p < end) {
        int c = (unsigned char)text[p];

        if (count == 2 && (is_quote(c) || c == '{') && p + 1 == end && is_lone_quote_setting(table)) {
            table[count++] = &text[p];
            text[end] = '\0';
            break;
        }

        if (is_quote(c) || c == '{') {
            int close = c == '{' ? '}' : c;
            int start = c == '{' ? p : p + 1; /* a brace word keeps its opening brace */
            int q = p + 1;
            while (q < end && (unsigned char)text[q] != close)
                q++;
            int word_end = q;
            while (word_end > p + 1 && text[word_end - 1] == ' ')
                word_end--;
            table[count++] = &text[start];
            p = q < end ? q + 1 : end; /* past the closing character */
            text[word_end] = '\0';
        } else {
            int start = p;
            while (p < end && !is_word_separator((unsigned char)text[p]))
                p++;
            table[count++] = &text[start];
            text[p] = '\0';
            if (p < end)
                p++;
        }
        while (p < end && is_word_separator((unsigned char)text[p]))
            p++;
    }
    return count;
}
