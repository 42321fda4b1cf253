/* copy_switches.cpp - the switch letters of the copy statement, one row of the table each. */
#include "qx/transfers/copy_switches.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/commands/option_commands.h"
#include "qx/language/command_files.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/program/qx_globals.h"
#include "qx/program/shut_down.h"
#include "qx/transfers/copy_request.h"
#include "engine/qxengn32.h"
#include "common/text_nocase.h"

int options_file_errors = 0;

namespace {

const char switch_too_long[] = "Switch text is too long (at most 259 characters): %s";

static_assert(sizeof copy_request.input_table == 260, "switch texts hold 259 characters");

bool store_switch_text(char *field, const char *text, const char *word)
{
    return store_request_text(field, COPY_TEXT_SIZE, text, switch_too_long, word);
}

/* An unsigned decimal number that fits in 32 signed bits. */
bool read_count(const char *text, int32_t *value)
{
    if (*text == '\0')
        return false;
    long long total = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        total = total * 10 + (*p - '0');
        if (total > INT32_MAX)
            return false;
    }
    *value = static_cast<int32_t>(total);
    return true;
}

/* A finite floating-point number written out in full. */
bool read_real(const char *text, double *value)
{
    if (*text == '\0')
        return false;
    errno = 0;
    char *end = nullptr;
    double v = strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

/* -c: program kinds of program plus data outputs, and settings of the generated programs.
 * Kinds are bits: naming one twice keeps it once. */
void extra_code_switch(const char *word)
{
    if (*word == '\0')
        return;
    if (text_equal_nocase(word, "sas"))
        copy_request.program_code_mask |= 1;
    else if (text_equal_nocase(word, "spss"))
        copy_request.program_code_mask |= 2;
    else if (text_equal_nocase(word, "stata"))
        copy_request.program_code_mask |= 4;
    else if (text_equal_nocase(word, "all"))
        copy_request.program_code_mask = 7;
    else if (text_equal_nocase(word, "path"))
        QX_SetOption(engine_env, QXO_PROGRAM_NO_PATHS, 0, nullptr);
    else if (text_equal_nocase(word, "nopath"))
        QX_SetOption(engine_env, QXO_PROGRAM_NO_PATHS, 1, nullptr);
    else if (text_equal_nocase(word, "comment"))
        QX_SetOption(engine_env, QXO_PROGRAM_COMMENTS, 1, nullptr);
    else
        qx_message("Invalid extra code switch: %s", word, QX_MSG_ERROR);
}

/* -x and -ex: the options file's statements (set, where, keep, range, ...) prepare this
 * statement's transfer. A file that cannot be opened ends qx, after its report. */
void options_file_switch(const char *name)
{
    const int errors_before = error_count;
    const int result = run_options_file(name);
    options_file_errors += error_count - errors_before;
    if (result != 0) {
        exit_code = -1;
        shut_down();
    }
}

/* -l: the log is replaced by this file, as "log using FILE" does. */
void log_switch(const char *name)
{
    std::string using_word = "using";
    std::string file = name;
    char *words[2] = {using_word.data(), file.data()};
    log_command(words, 2);
}

/* One switch word being read: the whole word (for messages), the letter being read and the
 * letter after it, which a letter's reader moves on when it takes qualifier letters. */
struct switch_reader {
    const char *word;
    const char *letter;
    const char *next;
    bool *echo;

    /* The switch's text, for the letters that take the rest of the word. */
    const char *rest() const { return letter + 1; }
};

using switch_letter_reader = switch_step(switch_reader &);

/* A text switch: the rest of the word (after skip characters) goes to field. */
switch_step text_switch(const switch_reader &r, char *field, size_t skip)
{
    return store_switch_text(field, r.rest() + skip, r.word) ? WORD_READ : SWITCH_REFUSED;
}

/* A number switch whose number was read (or not): a bad number is reported, and the
 * statement goes on. */
switch_step number_switch(const switch_reader &r, bool read)
{
    if (!read)
        qx_message("Invalid number in switch: %s", r.word, QX_MSG_ERROR);
    return WORD_READ;
}

/* Q: quiet level 2 and overwrite; the rest of the word is ignored. */
switch_step quiet_overwrite_switch(switch_reader &)
{
    quiet_level = 2;
    copy_request.quiet_given = 1;
    overwrite_without_asking = 1;
    return WORD_READ;
}

/* o[f|d|c|-[x]]: optimise target types, with the optimiser's qualifier; "o-" none, "o-x" none
 * and open the output only. */
switch_step optimize_switch(switch_reader &r)
{
    copy_request.optimize = 1;
    copy_request.optimize_given = 1;
    const int qualifier = ascii_lower(static_cast<unsigned char>(r.letter[1]));
    if (qualifier == '\0')
        return WORD_READ;
    if (qualifier == 'f')
        copy_request.optimizer_flags &= ~QXZ_USE_DOUBLES;
    else if (qualifier == 'd')
        copy_request.optimizer_flags |= QXZ_USE_DOUBLES;
    else if (qualifier == 'c')
        copy_request.optimizer_flags |= QXZ_DROP_CONSTANTS;
    if (qualifier != '-') {
        r.next = r.letter + 2;
        return NEXT_LETTER;
    }
    copy_request.optimize = 0;
    if (ascii_lower(static_cast<unsigned char>(r.letter[2])) != 'x')
        return WORD_READ;
    copy_request.open_output_only = 1;
    r.next = r.letter + 3;
    return NEXT_LETTER;
}

switch_step overwrite_switch(switch_reader &)
{
    overwrite_without_asking = 1;
    return NEXT_LETTER;
}

/* v: quiet level 0; vTEXT: the text for the output version record. */
switch_step version_switch(switch_reader &r)
{
    if (*r.rest() == '\0')
        quiet_level = 0;
    else
        set_out_version_text(r.rest());
    return WORD_READ;
}

/* e: echo the following words; exFILE: the options file, as x. */
switch_step echo_switch(switch_reader &r)
{
    if (ascii_lower(static_cast<unsigned char>(r.letter[1])) == 'x') {
        options_file_switch(r.letter + 2);
        return WORD_READ;
    }
    *r.echo = true;
    return NEXT_LETTER;
}

switch_step options_file_letter(switch_reader &r)
{
    options_file_switch(r.rest());
    return WORD_READ;
}

switch_step quiet_switch(switch_reader &)
{
    quiet_level = 1;
    copy_request.quiet_given = 1;
    return NEXT_LETTER;
}

/* s: every message, and a pause at the end of a one-transfer run. */
switch_step pause_switch(switch_reader &)
{
    quiet_level = 0;
    copy_request.pause_at_end = 1;
    return NEXT_LETTER;
}

/* p: a drop/keep text lives for one transfer. */
switch_step drop_keep_once_switch(switch_reader &)
{
    program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME] = 1;
    return NEXT_LETTER;
}

/* w: the output goes to standard output; ws (only a lower-case s): a batch skips the files
 * that fail. */
switch_step stdout_switch(switch_reader &r)
{
    if (r.letter[1] == 's') {
        copy_request.skip_failed_files = 1;
        r.next = r.letter + 2;
    } else {
        strcpy(copy_request.output_file, "stdout");
        copy_request.stdout_mode = 1;
    }
    return NEXT_LETTER;
}

switch_step range_switch(switch_reader &r)
{
    return text_switch(r, copy_request.cell_range, 0);
}

/* fFILE: the reference file of combine; f+FILE also adds the Filename column. */
switch_step reference_switch(switch_reader &r)
{
    if (*r.rest() != '+')
        return text_switch(r, copy_request.reference_file, 0);
    if (text_switch(r, copy_request.reference_file, 1) != WORD_READ)
        return SWITCH_REFUSED;
    copy_request.add_filename_column = 1;
    return WORD_READ;
}

switch_step extra_code_letter(switch_reader &r)
{
    extra_code_switch(r.rest());
    return WORD_READ;
}

/* tNAME both tables, t<NAME the input table, t>NAME the output table. */
switch_step table_switch(switch_reader &r)
{
    if (*r.rest() == '<')
        return text_switch(r, copy_request.input_table, 1);
    if (*r.rest() == '>')
        return text_switch(r, copy_request.output_table, 1);
    if (text_switch(r, copy_request.input_table, 0) != WORD_READ)
        return SWITCH_REFUSED;
    strcpy(copy_request.output_table, copy_request.input_table);
    return WORD_READ;
}

switch_step log_letter(switch_reader &r)
{
    log_switch(r.rest());
    return WORD_READ;
}

/* a: the compare's second file has one more variable; aN: list at most N differences. */
switch_step compare_list_switch(switch_reader &r)
{
    if (*r.rest() == '\0') {
        copy_request.compare_offset = 1;
        return WORD_READ;
    }
    return number_switch(r, read_count(r.rest(), &copy_request.compare_list_limit));
}

switch_step compare_tolerance_switch(switch_reader &r)
{
    return number_switch(r, read_real(r.rest(), &copy_request.compare_tolerance));
}

/* zN: the compare stops after N errors; N is cut to a whole number. */
switch_step compare_error_switch(switch_reader &r)
{
    double limit;
    const bool read = read_real(r.rest(), &limit) && limit > INT32_MIN - 1.0 && limit < INT32_MAX + 1.0;
    if (read)
        copy_request.compare_error_limit = static_cast<int32_t>(limit);
    return number_switch(r, read);
}

switch_step no_timing_switch(switch_reader &)
{
    no_timing = 1;
    return WORD_READ;
}

/* The switch letters. Letters are read in any case, except 'Q', which is upper case alone and
 * so stands before 'q'. */
const struct switch_row {
    char letter;
    switch_letter_reader *read;
} switch_table[] = {
    {'Q', quiet_overwrite_switch},   {'o', optimize_switch},      {'y', overwrite_switch},
    {'v', version_switch},           {'e', echo_switch},          {'x', options_file_letter},
    {'q', quiet_switch},             {'s', pause_switch},         {'p', drop_keep_once_switch},
    {'w', stdout_switch},            {'r', range_switch},         {'f', reference_switch},
    {'c', extra_code_letter},        {'t', table_switch},         {'l', log_letter},
    {'a', compare_list_switch},      {'b', compare_tolerance_switch}, {'z', compare_error_switch},
    {'m', no_timing_switch},
};

const switch_row *find_switch(unsigned char letter)
{
    for (const switch_row &row : switch_table) {
        if (row.letter == letter || row.letter == ascii_lower(letter))
            return &row;
    }
    return nullptr;
}

/* The letters of one switch word, from its second character. */
switch_step read_switch_word(const char *word, bool *echo)
{
    switch_reader reader{word, word + 1, nullptr, echo};
    while (*reader.letter != '\0') {
        const unsigned char letter = static_cast<unsigned char>(*reader.letter);
        const switch_row *row = find_switch(letter);
        if (row == nullptr) {
            /* Straight to the console: not logged, not counted. */
            fprintf(stderr, "Invalid Switch %c\n", ascii_lower(letter));
            return SWITCH_INVALID;
        }
        reader.next = reader.letter + 1;
        const switch_step step = row->read(reader);
        if (step != NEXT_LETTER)
            return step;
        reader.letter = reader.next;
    }
    return WORD_READ;
}

} // namespace

switch_step read_switch_words(char **words, int first, int count)
{
    bool echo = false;
    switch_step result = WORD_READ;
    for (int i = first; i < count; ++i) {
        const char *word = words[i];
        if (word == nullptr)
            continue;
        if (echo) {
            fputs(word, stdout);
            fputc('\n', stdout);
        }
        if (word[0] != '-' && word[0] != '/')
            continue;
        const switch_step step = read_switch_word(word, &echo);
        if (step == SWITCH_REFUSED)
            return step;
        if (step == SWITCH_INVALID) {
            result = step;
            break;
        }
    }
    if (echo)
        fflush(stdout);
    return result;
}
