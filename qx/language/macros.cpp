/* macros.cpp - user macros, built-in names and the expansion of references. */
#include "qx/language/macros.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "qx/language/command_files.h"
#include "qx/language/messages.h"
#include "qx/language/statement_reader.h"
#include "common/text_nocase.h"

macro_node *macro_list = nullptr;

/* Most words of a let statement that are looked at. */
#define LET_MAX_WORDS 10

/* A shortened copy of an over-long text for a message: its first bytes and "...". */
static const char *message_excerpt(const char *text, size_t keep)
{
    static char excerpt[MACRO_NAME_MAX + 4];
    size_t length = strlen(text);

    if (keep > MACRO_NAME_MAX)
        keep = MACRO_NAME_MAX;
    if (length <= keep)
        return text;
    memcpy(excerpt, text, keep);
    memcpy(excerpt + keep, "...", 4);
    return excerpt;
}

static void lower_ascii(char *text)
{
    for (; *text; text++)
        *text = (char)ascii_lower((unsigned char)*text);
}

int set_macro(const char *name, const char *value)
{
    macro_node *last = nullptr;

    if (!name || !value)
        return -1;
    for (macro_node *node = macro_list; node; node = node->next) {
        last = node;
        if (!text_equal_nocase(node->name, name))
            continue;
        if (strcmp(node->value, value) == 0)
            return 0;
        char *copy = strdup(value);
        if (!copy)
            return -1;
        free(node->value);
        node->value = copy;
        return 0;
    }

    macro_node *node = (macro_node *)calloc(1, sizeof(macro_node));
    char *name_copy = strdup(name);
    char *value_copy = strdup(value);
    if (!node || !name_copy || !value_copy) {
        free(node);
        free(name_copy);
        free(value_copy);
        return -1;
    }
    lower_ascii(name_copy);
    node->name = name_copy;
    node->value = value_copy;
    if (last)
        last->next = node;
    else
        macro_list = node;
    return 0;
}

void clear_macros(void)
{
    while (macro_list) {
        macro_node *next = macro_list->next;
        free(macro_list->name);
        free(macro_list->value);
        free(macro_list);
        macro_list = next;
    }
}

int builtin_macro(const char *name, const char **value)
{
    static char folder[PATH_MAX + 2];
    static char command_dir[COMMAND_FILE_NAME_SIZE];

    if (!name || name[0] != '_' || !value)
        return -1;
    const char *rest = name + 1;

    /* There are no drive letters here: the drive names are empty and the folder names whole. */
    if (text_equal_nocase(rest, "cur_drive") || text_equal_nocase(rest, "cmd_drive") ||
        text_equal_nocase(rest, "date") || text_equal_nocase(rest, "time")) {
        *value = "";
        return 0;
    }
    if (text_equal_nocase(rest, "cur_path") || text_equal_nocase(rest, "cur_dir")) {
        if (!getcwd(folder, PATH_MAX))
            return -1;
        size_t length = strlen(folder);
        if (length == 0 || folder[length - 1] != '/') {
            folder[length] = '/';
            folder[length + 1] = '\0';
        }
        *value = folder;
        return 0;
    }
    if (text_equal_nocase(rest, "cmd_dir")) {
        const char *file = current_command_file_name();
        const char *slash = file ? strrchr(file, '/') : nullptr;
        size_t length = slash ? (size_t)(slash - file) + 1 : 0;
        if (length >= sizeof(command_dir))
            return -1;
        if (length > 0)
            memcpy(command_dir, file, length);
        command_dir[length] = '\0';
        *value = command_dir;
        return 0;
    }
    return -1;
}

int lookup_macro(const char *name, const char **value)
{
    if (!name || !value)
        return -1;
    if (name[0] == '_')
        return builtin_macro(name, value);
    if (!macro_list) {
        const char *text = getenv(name);
        if (!text)
            return -1;
        *value = text;
        return 0;
    }
    for (macro_node *node = macro_list; node; node = node->next) {
        if (text_equal_nocase(node->name, name)) {
            *value = node->value;
            return 0;
        }
    }
    return -1;
}

static int is_white_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The number a reference name reads as: its sign and leading digits, 0 when there are none.
 * Large values are held at a bound that names no argument. */
static long reference_number(const char *name)
{
    long number = 0;
    int negative = 0;

    if (*name == '+' || *name == '-')
        negative = *name++ == '-';
    for (; *name >= '0' && *name <= '9'; name++)
        if (number < 1000000)
            number = number * 10 + (*name - '0');
    return negative ? -number : number;
}

/* A positional reference: 1 to 16 give the arguments, 17 to 32 the same arguments but nothing
 * for an argument "_NO". 0 found (*value set), -1 not found. */
static int positional_argument(char *const *slots, long number, const char **value)
{
    if (number >= 1 && number <= COMMAND_FILE_ARGUMENTS) {
        if (!slots[number - 1])
            return -1;
        *value = slots[number - 1];
        return 0;
    }
    if (number > COMMAND_FILE_ARGUMENTS && number <= 2 * COMMAND_FILE_ARGUMENTS) {
        const char *slot = slots[number - COMMAND_FILE_ARGUMENTS - 1];
        if (!slot)
            return -1;
        *value = strcmp(slot, "_NO") == 0 ? "" : slot;
        return 0;
    }
    return -1;
}

/* The single pass of the expansion from text into out (room for limit bytes and a
 * terminator). 0, or -1 when the result would be longer than limit. */
static int expand_into(const char *text, char *out, size_t limit)
{
    char name[MACRO_NAME_MAX + 1];
    size_t used = 0;
    size_t i = 0;

    while (text[i]) {
        const char *value = nullptr;
        size_t next = i + 1;
        int found = 0;

        if (text[i] == '%' && !is_white_space((unsigned char)text[i + 1])) {
            /* The name runs to the next '%' (consumed), white space, '"' or the end. */
            size_t start = i + 1;
            size_t stop = start;
            while (text[stop] && text[stop] != '%' && text[stop] != '"' &&
                   !is_white_space((unsigned char)text[stop]))
                stop++;
            size_t name_length = stop - start;
            /* A name longer than any macro can have names nothing. */
            if (name_length <= MACRO_NAME_MAX) {
                memcpy(name, text + start, name_length);
                name[name_length] = '\0';
                char *const *slots = current_arguments();
                long number = reference_number(name);
                if (slots && number != 0)
                    found = positional_argument(slots, number, &value) == 0;
                else
                    found = lookup_macro(name, &value) == 0;
                if (found)
                    next = text[stop] == '%' ? stop + 1 : stop;
            }
        }

        if (found) {
            size_t length = strlen(value);
            if (length > limit - used)
                return -1;
            memcpy(out + used, value, length);
            used += length;
        } else {
            if (used >= limit)
                return -1;
            out[used++] = text[i];
        }
        i = next;
    }
    out[used] = '\0';
    return 0;
}

int expand_macros(char *statement, size_t size)
{
    if (!statement || size == 0)
        return -1;
    size_t limit = size - 1 < STATEMENT_LIMIT ? size - 1 : STATEMENT_LIMIT;
    char *out = (char *)malloc(limit + 1);
    if (!out) {
        qx_message("Out of memory for macro expansion", NULL, QX_MSG_ERROR);
        return -1;
    }
    if (expand_into(statement, out, limit) != 0) {
        free(out);
        qx_message("Statement too long after macro expansion", NULL, QX_MSG_ERROR);
        return -1;
    }
    memcpy(statement, out, strlen(out) + 1);
    free(out);
    return 0;
}

/* The value of a let statement split into count words, the name's word holding '=' at
 * equals (or NULL): let NAME VALUE, NAME=VALUE, NAME = VALUE, NAME =VALUE, NAME= VALUE. NULL
 * when there is none. */
static const char *let_value(char **words, int count, const char *equals)
{
    if (count < 3)
        return equals && equals[1] ? equals + 1 : nullptr;
    if (strcmp(words[2], "=") == 0)
        return count >= 4 ? words[3] : nullptr;
    if (words[2][0] == '=')
        return words[2] + 1;
    return words[2];
}

/* Gives macro name the value, a value beginning with '%' expanded first. An empty value (or
 * none) changes nothing; a value too long is refused with a message. */
static void assign_let_value(const char *name, const char *value)
{
    char expanded[MACRO_VALUE_MAX + 1];
    if (!value || !value[0])
        return;
    if (strlen(value) > MACRO_VALUE_MAX) {
        qx_message("The value of macro %s is longer than 4095 characters", name, QX_MSG_ERROR);
        return;
    }
    if (value[0] == '%') {
        if (expand_into(value, expanded, MACRO_VALUE_MAX) != 0) {
            qx_message("The value of macro %s is longer than 4095 characters", name, QX_MSG_ERROR);
            return;
        }
        value = expanded;
    }
    if (value[0] && set_macro(name, value) != 0)
        qx_message("Out of memory for macro %s", name, QX_MSG_ERROR);
}

void let_command(const char *statement)
{
    char *words[LET_MAX_WORDS];
    char name[MACRO_NAME_MAX + 1];

    if (!statement)
        return;
    size_t length = strlen(statement);
    if (length > STATEMENT_LIMIT)
        length = STATEMENT_LIMIT;
    char *copy = (char *)malloc(length + 1);
    if (!copy) {
        qx_message("Out of memory for the let statement", NULL, QX_MSG_ERROR);
        return;
    }
    memcpy(copy, statement, length);
    copy[length] = '\0';

    int count = split_words(words, LET_MAX_WORDS, copy, (int)length);
    const char *word = count >= 2 ? words[1] : nullptr;
    if (word && word[0] == '%')
        word++;
    const char *equals = word ? strchr(word, '=') : nullptr;
    size_t name_length = word ? (equals ? (size_t)(equals - word) : strlen(word)) : 0;
    if (name_length == 0) {
        qx_message("no arguments to  'let' command", NULL, QX_MSG_ERROR);
        free(copy);
        return;
    }
    if (name_length > MACRO_NAME_MAX) {
        qx_message("Macro name longer than 127 characters: %s",
                   message_excerpt(word, MACRO_NAME_MAX), QX_MSG_ERROR);
        free(copy);
        return;
    }
    memcpy(name, word, name_length);
    name[name_length] = '\0';

    assign_let_value(name, let_value(words, count, equals));
    free(copy);
}
