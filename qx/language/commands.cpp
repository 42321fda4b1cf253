/* commands.cpp - the command table, the dispatcher and the immediate commands, with the small
 * statements that need no file of their own (range, types, docfile, #delimit, break, time,
 * dir, gen, tcomp) and the folder and drive changes.
 */
#include "qx/language/commands.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/clock.h"
#include "qx/language/command_files.h"
#include "qx/transfers/copy_request.h"
#include "qx/commands/dir_listing.h"
#include "qx/language/log_file.h"
#include "qx/language/macros.h"
#include "qx/language/messages.h"
#include "qx/commands/option_commands.h"
#include "qx/language/command_functions.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/qx_globals.h"
#include "qx/language/statement_reader.h"
#include "common/text_nocase.h"
#include "common/utf8_file.h"

namespace {

/* The command table. Words are compared without regard to case; the lookup only compares
 * words whose first letter agrees. */
struct command_word {
    const char *word;
    int code;
};

const command_word command_table[] = {
    {"copy", CMD_COPY},       {"cp", CMD_COPY},           {"run", CMD_COPY},
    {"transfer", CMD_COPY},   {"quit", CMD_QUIT},         {"q", CMD_QUIT},
    {"q()", CMD_QUIT},        {"exit", CMD_QUIT},         {"e", CMD_QUIT},
    {"ex", CMD_EX},           {"range", CMD_RANGE},       {"comp", CMD_COMP},
    {"log", CMD_LOG},         {"dbw", CMD_DBW},           {"dbr", CMD_DBR},
    {"varlab", CMD_VARLAB},   {"tables", CMD_TABLES},     {"sources", CMD_SOURCES},
    {"time", CMD_TIME},       {"break", CMD_BREAK},       {"help", CMD_HELP},
    {"h", CMD_HELP},          {"dir", CMD_DIR},           {"ls", CMD_DIR},
    {"bcomp", CMD_BCOMP},     {"vars", CMD_VARS},         {"set", CMD_SET},
    {"types", CMD_TYPES},     {"gen", CMD_GEN},           {"docfile", CMD_DOCFILE},
    {"tcomp", CMD_TCOMP},     {"tcompw", CMD_TCOMPW},     {"combine", CMD_COMBINE},
    {"set_opt", CMD_SET_OPT}, {"#delimit", CMD_DELIMIT},
};

int lower_c(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool is_blank(char c)
{
    return c == ' ';
}

const char *skip_blanks(const char *text)
{
    while (is_blank(*text))
        ++text;
    return text;
}

/* Runs text through the system's command processor; a failure is reported with the text. */
void run_shell_command(const char *text)
{
    fflush(stdout);
    fflush(stderr);
    if (log_file != nullptr)
        fflush(log_file);
    if (system(text) != 0)
        qx_message("Cannot execute command: %s", text, QX_MSG_ERROR);
}

/* copy, comp, combine and tcompw must not run while an options file is read: that file runs
 * in the middle of parsing a copy statement, whose request these statements would replace. */
bool refused_in_options_file(int code)
{
    if (!options_file_active)
        return false;
    switch (code) {
    case CMD_COPY:
        qx_message("Copy commands are illegal in an options file", nullptr, QX_MSG_ERROR);
        return true;
    case CMD_COMBINE:
        qx_message("Combine commands are illegal in an options file", nullptr, QX_MSG_ERROR);
        return true;
    case CMD_COMP:
    case CMD_TCOMPW:
        qx_message("Compare commands are illegal in an options file", nullptr, QX_MSG_ERROR);
        return true;
    default:
        return false;
    }
}

/* A decimal count of the gen statement: blanks, then digits only. -1 for anything else. */
int read_count(const char *word, uint64_t *value)
{
    const char *p = skip_blanks(word);
    if (*p < '0' || *p > '9')
        return -1;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return -1;
        v = v * 10 + digit;
    }
    if (*p != '\0')
        return -1;
    *value = v;
    return 0;
}

void delimit_command(const char *word)
{
    if (word == nullptr)
        return;
    if (strcmp(word, ";") == 0)
        delimiter_mode = 1;
    else if (text_equal_nocase(word, "cr"))
        delimiter_mode = 0;
    else
        qx_message("Delimiter should be ';' or 'cr'", nullptr, QX_MSG_ERROR);
}

void range_command(const char *range)
{
    if (range == nullptr)
        return;
    if (strlen(range) >= sizeof copy_request.cell_range) {
        qx_message("Range too long: %s", range, QX_MSG_ERROR);
        return;
    }
    strcpy(copy_request.cell_range, range);
}

void break_command()
{
    qx_message("--------------------------------------------------------------------", nullptr, 0);
}

} // namespace

int command_code(const char *word)
{
    if (word == nullptr)
        word = "";
    if (*word == '?')
        return CMD_HELP;
    int first = lower_c(static_cast<unsigned char>(*word));
    for (const command_word &entry : command_table) {
        if (entry.word[0] == first && text_equal_nocase(entry.word, word))
            return entry.code;
    }
    qx_message("I'm sorry I don't recognize the command: %s\n", word, QX_MSG_ERROR);
    return CMD_UNKNOWN;
}

void clear_transfer_spec(void)
{
    copy_request.input_row = nullptr;
    copy_request.output_row = nullptr;
    copy_request.input_file[0] = '\0';
    copy_request.output_file[0] = '\0';
}

int output_is_variant(void)
{
    return (copy_request.output_row != nullptr && (copy_request.output_row->flags & FMT_VARIANT) != 0)
               ? 1
               : 0;
}

int is_timer_reset_word(const char *word)
{
    return (text_equal_nocase(word, "start") || text_equal_nocase(word, "reset")) ? 1 : 0;
}

void time_command(const char *word)
{
    uint32_t now = tick_count_ms();
    if (is_timer_reset_word(word) || timer_start == 0) {
        timer_start = now;
        return;
    }
    uint32_t elapsed = now - timer_start;
    printf("%.2f seconds have elapsed\n", elapsed / 1000.0);
    fflush(stdout);
    timer_start = now;
}

void dir_command(const char *spec)
{
    if (spec == nullptr)
        spec = "*";
    spec = skip_blanks(spec);
    file_list *list = list_files(spec, nullptr, 1);
    if (list == nullptr) {
        qx_message("Sorry, no files found for spec: %s", spec, 0);
        return;
    }
    char line[DIR_LINE_SIZE];
    for (int i = 0; i < list->count; ++i) {
        if (format_dir_line(list, i, line, sizeof line) == 0)
            qx_message("%s", line, 0);
    }
    free_file_list(list);
}

void gen_command(char **words, int count)
{
    if (count < 1 || words[0][0] == '\0') {
        qx_message("Syntax: gen FILE [VARIABLES [CASES]]", nullptr, QX_MSG_ERROR);
        return;
    }
    const char *file = words[0];
    uint64_t variables = 1;
    uint64_t cases = 10;
    if (count >= 2 && (read_count(words[1], &variables) != 0 || variables > UINT32_MAX)) {
        qx_message("Invalid number of variables: %s", words[1], QX_MSG_ERROR);
        return;
    }
    if (count >= 3) {
        if (read_count(words[2], &cases) != 0) {
            qx_message("Invalid number of cases: %s", words[2], QX_MSG_ERROR);
            return;
        }
        cases &= UINT32_MAX; /* taken as a 32-bit count */
        if (cases == 0)
            cases = 10;
    }
    int row = find_format(file, FIND_BY_EXTENSION, 0);
    if (row < 0) {
        qx_message("Invalid extension: %s", file, QX_MSG_ERROR);
        return;
    }
    QX_SetTransferSettings(engine_env, 0, &program_transfer_settings, QXPH_NONE);
    generate_test_data(format_table[row].format_code, file, static_cast<uint32_t>(variables),
                       static_cast<uint32_t>(cases));
}

void tcomp_command(char **words, int count)
{
    if (count < 2) {
        qx_message("Two arguments were not supplied to the text compare function", nullptr, 0);
        return;
    }
    compare_text_files(words[0], words[1], log_file != nullptr ? log_file : stdout);
}

void types_file_command(char **words, int count)
{
    if (count < 1)
        return;
    const char *name = words[0];
    if (text_equal_nocase(name, "clear")) {
        types_file_name[0] = '\0';
        types_file_keep = 0;
        return;
    }
    if (strlen(name) >= sizeof types_file_name) {
        qx_message("Type file name too long: %s", name, QX_MSG_ERROR);
        return;
    }
    if (utf8_access(name, 0) != 0) {
        qx_message("Cannot Find Type File: %s", name, QX_MSG_ERROR);
        return;
    }
    strcpy(types_file_name, name);
    if (count >= 2) {
        if (text_equal_nocase(words[1], "keep"))
            types_file_keep = 1;
        else
            qx_message("Expecting 'keep' found: %s", words[1], QX_MSG_ERROR);
    }
}

void change_directory(const char *text, int show_only, int silent)
{
    char current[PATH_MAX];
    if (!show_only) {
        if (text == nullptr)
            text = "";
        while (*text == ' ' || *text == '\t')
            ++text;
        if (*text == '\0') {
            /* No folder: show where we are (cds too). */
            if (getcwd(current, sizeof current) != nullptr)
                qx_message("%s", current, 0);
            else
                qx_message("Cannot read the current directory", nullptr, QX_MSG_ERROR);
            return;
        }
        if (chdir(text) != 0) {
            if (!silent)
                qx_message("Cannot change directory to: %s", text, QX_MSG_ERROR);
            return;
        }
    }
    if (silent)
        return;
    if (getcwd(current, sizeof current) == nullptr) {
        qx_message("Cannot read the current directory", nullptr, QX_MSG_ERROR);
        return;
    }
    if (show_only)
        qx_message("The current directory is: %s", current, 0);
    else
        qx_message("Directory changed to: %s", current, 0);
}

int immediate_command(const char *statement)
{
    if (statement == nullptr)
        return 0;
    const char *start = statement;
    while (*start == ' ' || *start == '\t')
        ++start;

    if (*start == '!') {
        run_shell_command(start + 1);
        return 1;
    }

    /* The first word: up to a blank or the end (a tab does not end it), at most 32 characters;
     * a longer word is no immediate command. */
    size_t word_length = 0;
    while (start[word_length] != '\0' && !is_blank(start[word_length]))
        ++word_length;
    if (word_length == 0 || word_length > 32)
        return 0;
    char word[33];
    memcpy(word, start, word_length);
    word[word_length] = '\0';
    const char *rest = start + word_length; /* the text after the word, its blank included */

    if (strcmp(word, "-") == 0 || text_equal_nocase(word, "type") || text_equal_nocase(word, "echo")) {
        qx_message("%s", *rest != '\0' ? rest + 1 : "", 0);
        return 1;
    }
    if (text_equal_nocase(word, "let")) {
        let_command(start);
        return 1;
    }
    if (text_equal_nocase(word, "types")) {
        const char *after = skip_blanks(rest);
        if (!text_starts_nocase(after, "inline "))
            return 0; /* the types file statement */
        store_pending_text(&types_inline_text, after + 7);
        return 1;
    }
    if (text_equal_nocase(word, "where")) {
        /* A where with nothing after it leaves no condition at all. */
        if (*skip_blanks(rest) == '\0')
            release_pending_text(&where_text);
        else
            store_pending_text(&where_text, rest);
        return 1;
    }
    if (text_equal_nocase(word, "drop") || text_equal_nocase(word, "keep")) {
        store_pending_text(&drop_keep_text, start);
        return 1;
    }
    if (text_equal_nocase(word, "del") || text_equal_nocase(word, "rm")) {
        const char *name = skip_blanks(rest);
        if (utf8_remove(name) != 0)
            qx_message("Error deleting %s", name, QX_MSG_ERROR);
        return 1;
    }
    if (text_equal_nocase(word, "cd")) {
        change_directory(rest, 0, 0);
        return 1;
    }
    if (text_equal_nocase(word, "cds")) {
        change_directory(rest, 0, 1);
        return 1;
    }
    if (text_equal_nocase(word, "pwd")) {
        change_directory(rest, 1, 0);
        return 1;
    }
    if (text_equal_nocase(word, "dos") || text_equal_nocase(word, "shell")) {
        if (*rest != '\0')
            run_shell_command(rest + 1);
        return 1;
    }
    if (word_length == 2 && word[1] == ':' && lower_c(static_cast<unsigned char>(word[0])) >= 'a' &&
        lower_c(static_cast<unsigned char>(word[0])) <= 'z') {
        /* There are no drive letters on this system. */
        qx_message("Cannot change drive to %s", word, QX_MSG_ERROR);
        return 1;
    }
    return 0;
}

int run_command(int code, char **args, int count)
{
    if (args == nullptr)
        count = 0;
    const char *first = count >= 1 ? args[0] : nullptr;
    const char *second = count >= 2 ? args[1] : nullptr;

    if (refused_in_options_file(code))
        return 0;

    switch (code) {
    case CMD_COPY:
        if (parse_transfer_command(args, count, 0) == 0)
            run_transfer_command();
        clear_transfer_spec();
        break;
    case CMD_QUIT:
        return 1;
    case CMD_EX:
        ex_command(args, count);
        break;
    case CMD_RANGE:
        range_command(first);
        break;
    case CMD_COMP:
        if (parse_transfer_command(args, count, 0) == 0)
            compare_command(0);
        clear_transfer_spec();
        break;
    case CMD_LOG:
        log_command(args, count);
        break;
    case CMD_DBW:
        db_command(2, args, count);
        break;
    case CMD_DBR:
        db_command(1, args, count);
        break;
    case CMD_VARLAB:
        if (first != nullptr)
            varlab_command(first);
        break;
    case CMD_TABLES:
        if (first != nullptr)
            tables_command(first);
        break;
    case CMD_SOURCES:
        sources_command();
        break;
    case CMD_TIME:
        time_command(first);
        break;
    case CMD_BREAK:
        break_command();
        break;
    case CMD_HELP:
        help_command(first, second);
        break;
    case CMD_DIR:
        dir_command(first);
        break;
    case CMD_BCOMP:
        binary_compare(args, count);
        break;
    case CMD_VARS:
        vars_command(args, count);
        break;
    case CMD_SET:
        set_command(first, second);
        break;
    case CMD_TYPES:
        types_file_command(args, count);
        break;
    case CMD_GEN:
        gen_command(args, count);
        break;
    case CMD_DOCFILE:
        QX_SetOption(engine_env, QXO_DOC_FILE, 0, first);
        break;
    case CMD_TCOMP:
        tcomp_command(args, count);
        break;
    case CMD_TCOMPW:
        /* A compare too: its rows must not reach the next statement's parse. */
        if (parse_transfer_command(args, count, 1) == 0)
            compare_command(1);
        clear_transfer_spec();
        break;
    case CMD_COMBINE:
        if (parse_transfer_command(args, count, 0) == 0 && copy_request.input_row != nullptr &&
            copy_request.output_row != nullptr) {
            combine_command(copy_request.input_file, copy_request.output_file,
                            copy_request.reference_file, copy_request.input_row->format_code,
                            copy_request.output_row->format_code,
                            copy_request.add_filename_column, drop_keep_text);
        }
        clear_transfer_spec();
        break;
    case CMD_SET_OPT:
        reset_options();
        break;
    case CMD_DELIMIT:
        delimit_command(first);
        break;
    default:
        break;
    }
    return 0;
}
