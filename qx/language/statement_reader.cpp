/* statement_reader.cpp - reading statements, the statement loop and splitting into words. */
#include "qx/language/statement_reader.h"

#include <stdlib.h>
#include <string.h>

#include "qx/language/command_files.h"
#include "qx/language/commands.h"
#include "qx/transfers/copy_request.h"
#include "qx/language/log_file.h"
#include "qx/language/macros.h"
#include "qx/language/messages.h"
#include "qx/program/qx_globals.h"
#include "common/text_nocase.h"

int delimiter_mode = 0;

/* Stands in the log for the value of a password statement and for the password of a
 * connection string. */
static const char password_mask[] = "********";

int read_statement(char *buffer, FILE *stream, int *length, int limit)
{
    int stored = 0;
    int has_percent = 0;
    int semicolon_mode = delimiter_mode == 1;
    int pending = -2; /* a character read ahead after a single '/', or -2 for none */
    int result = READ_STATEMENT_OK;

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
                do
                    next = getc(stream);
                while (next != '\n' && next != EOF);
                if (next == EOF && ferror(stream)) {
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

    /* Trailing blanks go; a statement keeps at least its first character. */
    while (stored > 1 && buffer[stored - 1] == ' ')
        stored--;
    buffer[stored] = '\0';
    if (length)
        *length = stored;
    if (has_percent)
        result = READ_STATEMENT_HAS_PERCENT;
    return result;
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

/* Writes the statement to the log as "QX> %s\n". The value of a dbr or dbw statement that sets
 * the password, and the password inside a connection string, are replaced by the mask. */
static void echo_to_log(const char *statement, int length)
{
    char *copy = (char *)malloc((size_t)length + 1);
    char *words[4];

    if (!copy) {
        fprintf(log_file, "QX> %s\n", statement);
        return;
    }
    memcpy(copy, statement, (size_t)length + 1);
    int count = split_words(words, 4, copy, length);
    int is_db = count >= 3 && (text_equal_nocase(words[0], "dbr") || text_equal_nocase(words[0], "dbw"));
    /* A value beginning with '!' shows the parameter; '<' and '>' name a parameter file. */
    int sets_value = is_db && words[2][0] != '\0' && strchr("!<>", words[2][0]) == NULL;

    if (sets_value && text_equal_nocase(words[1], "password")) {
        fprintf(log_file, "QX> %s %s %s\n", words[0], words[1], password_mask);
    } else if (sets_value && text_equal_nocase(words[1], "connstr")) {
        fputs("QX> ", log_file);
        /* Each PWD= or PASSWORD= key of the connection string loses its value, which runs to
         * the next ';', or to the closing brace when it starts with one. */
        const char *s = statement;
        while (*s) {
            const char *key = NULL;
            size_t key_length = 0;
            if ((s == statement || s[-1] == ';' || is_word_separator((unsigned char)s[-1]) ||
                 s[-1] == '"' || s[-1] == '\'')) {
                if (text_starts_nocase(s, "pwd=")) {
                    key = s;
                    key_length = 4;
                } else if (text_starts_nocase(s, "password=")) {
                    key = s;
                    key_length = 9;
                }
            }
            if (!key) {
                fputc(*s++, log_file);
                continue;
            }
            fwrite(key, 1, key_length, log_file);
            fputs(password_mask, log_file);
            s += key_length;
            if (*s == '{') {
                const char *close = strchr(s, '}');
                s = close ? close + 1 : s + strlen(s);
            } else {
                while (*s && *s != ';' && *s != '"' && *s != '\'')
                    s++;
            }
        }
        fputc('\n', log_file);
    } else {
        fprintf(log_file, "QX> %s\n", statement);
    }
    free(copy);
}

int command_loop(int mode)
{
    /* A loop over the profile or an options file ends with that input; files that ex pushes
     * from it are run to their end and then the base input goes on. */
    const int bounded = profile_active || options_file_active;
    const int base_depth = command_file_depth();
    FILE *const base_input = current_input;
    char *statement = (char *)malloc(STATEMENT_BUFFER_SIZE);
    char *words[STATEMENT_MAX_WORDS];
    int result = 0;

    if (!statement) {
        qx_message("Out of memory for the statement buffer", NULL, QX_MSG_ERROR);
        return 0;
    }

    if (mode == 0) {
        qx_message("\nPlease type \"help\" for the online help system, or", NULL, 0);
        qx_message("\"help help\" for a brief syntax and format guide.\n", NULL, 0);
    }

    for (;;) {
        int length = 0;
        FILE *input = current_input ? current_input : stdin;

        if (input == stdin) {
            fputs(prompt_text, stderr);
            fflush(stderr);
        }
        memset(statement, 0, STATEMENT_BUFFER_SIZE);
        int read = read_statement(statement, input, &length, STATEMENT_LIMIT);

        if (read < 0) {
            if (bounded && command_file_depth() <= base_depth)
                break; /* the end of the profile or options file itself */
            if (!input_is_console() && input != stdin) {
                pop_command_file();
                continue;
            }
            /* The console: an over-long line goes on as the next statement; the end of
             * standard input (or its failure) ends the loop like quit. */
            if (read == READ_STATEMENT_TOO_LONG)
                continue;
            break;
        }
        if (length == 0)
            continue;

        if (read == READ_STATEMENT_HAS_PERCENT) {
            if (expand_macros(statement, STATEMENT_BUFFER_SIZE) != 0)
                continue;
            length = (int)strlen(statement);
            if (length == 0)
                continue;
        }

        if (log_file && !copy_request.no_timing)
            echo_to_log(statement, length);

        if (immediate_command(statement))
            continue;

        int count = split_words(words, STATEMENT_MAX_WORDS, statement, length);
        if (count == 0)
            continue;
        int code = command_code(words[0]);
        if (run_command(code, words + 1, count - 1) == 1) {
            result = 1;
            break;
        }
    }

    if (bounded) {
        /* Files that ex started from the profile or options file and that are still open
         * (a quit in them) leave with it. */
        while (command_file_depth() > base_depth)
            pop_command_file();
        current_input = base_input;
    }
    free(statement);
    return result;
}
