/* copy_statement.cpp - parse_transfer_command: file words, format tags and switches. */
#include "qx/transfers/copy_statement.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/language/command_files.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/format_table.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/commands/option_commands.h"
#include "qx/program/qx_globals.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "qx/program/shut_down.h"
#include "common/text_nocase.h"

namespace {

enum parse_state { INPUT_EXPECTED, OUTPUT_EXPECTED, COMPLETE };

/* Non-zero while a statement is parsed. An options file runs in the middle of a parse; the
 * dispatcher refuses the statements that parse in it, and this refuses any other road to a
 * second parse, which would reset the statement under way. */
int parse_active = 0;

/* Copies text into a field of size bytes; a text that does not fit is refused with message
 * (naming shown) and the field keeps what it held. */
bool store_text(char *field, size_t size, const char *text, const char *message, const char *shown)
{
    size_t length = strlen(text);
    if (length >= size) {
        qx_message(message, shown, QX_MSG_ERROR);
        return false;
    }
    memcpy(field, text, length + 1);
    return true;
}

const char file_too_long[] = "File name is too long (at most 287 characters): %s";
const char switch_too_long[] = "Switch text is too long (at most 259 characters): %s";

static_assert(sizeof copy_request.input_file == 288, "file names hold 287 characters");
static_assert(sizeof copy_request.input_table == 260, "switch texts hold 259 characters");

bool store_switch_text(char *field, const char *text, const char *word)
{
    return store_text(field, COPY_TEXT_SIZE, text, switch_too_long, word);
}

/* What every statement starts from. The quiet level, quiet_given, pause_at_end,
 * skip_failed_files, stdout_mode and transfer_settings QXTS_DROP_KEEP_LIFETIME are left as earlier switches
 * set them; the rows and file names are cleared by the statement's handler afterwards. */
void reset_statement_fields()
{
    copy_request.input_table[0] = '\0';
    copy_request.output_table[0] = '\0';
    copy_request.cell_range[0] = '\0';
    copy_request.reference_file[0] = '\0';
    copy_request.add_filename_column = 0;
    copy_request.optimize = 0;
    copy_request.optimize_given = 0;
    copy_request.open_output_only = 0;
    copy_request.program_code_mask = 0;
    overwrite_without_asking = 0;
    copy_request.compare_offset = 0;
    copy_request.compare_tolerance = 0.0;
    no_timing = 0;
    copy_request.optimizer_flags = QXZ_USE_DOUBLES;
    copy_request.compare_list_limit = 10000;
    copy_request.compare_error_limit = 10;
}

/* The fixed-format-all-schemas output writes its data beside the schema: the name loses
 * everything from the first '.' of its file part (a leading '.' not counted) and gets ".dat".
 * Only the file part is searched, so dots in folder names ("../out.fix", "a.b/out.fix") are
 * left alone; a file part whose only '.' leads (".fix") keeps its whole name. */
bool make_fixed_all_data_name(char *name)
{
    char *file = strrchr(name, '/');
    file = file != nullptr ? file + 1 : name;
    char *cut = file[0] != '\0' ? strchr(file + 1, '.') : nullptr;
    size_t keep = cut != nullptr ? static_cast<size_t>(cut - name) : strlen(name);
    static const char data_extension[] = ".dat";
    if (keep + sizeof data_extension > COPY_FILE_NAME_SIZE)
        return false;
    memcpy(name + keep, data_extension, sizeof data_extension);
    return true;
}

/* How far the head of the statement got. output_side_done is set when a tag for a format
 * without files (or any output tag in stdout mode) filled the output side before the input
 * file was read: the statement is then complete as soon as the input file is there. */
struct head_state {
    parse_state state = INPUT_EXPECTED;
    bool output_side_done = false;
};

/* A word without '.': a format tag, for the input side while none is chosen, else the
 * output. An unknown tag is reported by the lookup and passed over. */
void read_tag_word(const char *word, uint32_t mask, head_state &head)
{
    int row = find_format(word, FIND_BY_TAG, mask);
    if (row < 0)
        return;
    const format_entry *entry = &format_table[row];
    const bool no_file = (entry->flags & FMT_NO_FILE) != 0;
    if (copy_request.input_row == nullptr) {
        copy_request.input_row = entry;
        if (no_file && head.state == INPUT_EXPECTED)
            head.state = head.output_side_done ? COMPLETE : OUTPUT_EXPECTED;
        return;
    }
    copy_request.output_row = entry;
    if (no_file || copy_request.stdout_mode) {
        if (head.state == INPUT_EXPECTED)
            head.output_side_done = true;
        else
            head.state = COMPLETE;
    }
}

/* A word with '.': the file of the side expected, whose format comes from its extension
 * unless a tag chose it. false after a refusal (reported). */
bool read_file_word(const char *word, uint32_t mask, head_state &head)
{
    const bool input_side = head.state == INPUT_EXPECTED;
    const format_entry **side_row = input_side ? &copy_request.input_row : &copy_request.output_row;
    char *side_file = input_side ? copy_request.input_file : copy_request.output_file;
    if (*side_row == nullptr) {
        int row = find_format(word, FIND_BY_EXTENSION, mask);
        if (row >= 0)
            *side_row = &format_table[row];
    }
    if (!store_text(side_file, COPY_FILE_NAME_SIZE, word, file_too_long, word))
        return false;
    if (input_side) {
        head.state = head.output_side_done ? COMPLETE : OUTPUT_EXPECTED;
        return true;
    }
    head.state = COMPLETE;
    if (copy_request.output_row != nullptr && copy_request.output_row->format_code == QXF_SCHEMA_FIXED_ALL &&
        !make_fixed_all_data_name(copy_request.output_file)) {
        qx_message(file_too_long, word, QX_MSG_ERROR);
        copy_request.output_file[0] = '\0';
        return false;
    }
    return true;
}

/* The file words and tags at the head of the statement:
 *   [INPUT-TAG] INPUT-FILE [OUTPUT-TAG] OUTPUT-FILE | ... stdout
 * Returns the index of the first word after them; *state tells how far the statement got;
 * *failed is set after a refusal. */
int read_file_words(char **words, int count, int mode, parse_state *state, bool *failed)
{
    head_state head;
    int i = 0;
    while (i < count && head.state != COMPLETE) {
        const char *word = words[i++];
        if (word == nullptr)
            continue;
        const uint32_t mask = mode == PARSE_ANY_SIDE ? 0u
                              : head.state == INPUT_EXPECTED ? FIND_INPUT_MASK
                                                             : FIND_OUTPUT_MASK;
        if (head.state == OUTPUT_EXPECTED && text_equal_nocase(word, "stdout")) {
            if (copy_request.output_row != nullptr) {
                strcpy(copy_request.output_file, "stdout");
                head.state = COMPLETE;
            }
        } else if (strchr(word, '.') == nullptr) {
            read_tag_word(word, mask, head);
        } else if (!read_file_word(word, mask, head)) {
            *failed = true;
            break;
        }
    }
    *state = head.state;
    return i;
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
    if (run_options_file(name) != 0) {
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

/* What a letter's reader did: the word goes on at reader.next, or it is read to its end, or
 * the letter is unknown (the statement's switches end there), or a text was refused (the
 * statement fails). */
enum switch_step { NEXT_LETTER, WORD_READ, SWITCH_INVALID, SWITCH_REFUSED };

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

/* The words after the file words: each that begins with '-' or '/' holds switches; after an
 * 'e' every word is echoed to standard output. WORD_READ when every word was read,
 * SWITCH_INVALID when an unknown letter ended the reading, SWITCH_REFUSED when a switch text
 * was refused. */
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

/* Marks a parse under way for as long as it lives. */
struct parse_guard {
    parse_guard() { parse_active = 1; }
    ~parse_guard() { parse_active = 0; }
    parse_guard(const parse_guard &) = delete;
    parse_guard &operator=(const parse_guard &) = delete;
};

int transfer_command_error()
{
    qx_message("Error in transfer command", nullptr, QX_MSG_ERROR);
    return -1;
}

/* An Access output names its table before the transfer; not when an unknown switch stopped the
 * reading of the statement. */
void name_access_output_table()
{
    const format_entry *row = copy_request.output_row;
    if (row != nullptr && (row->format_code == QXF_ACCESS || row->format_code == QXF_ACCESS2007) &&
        copy_request.output_table[0] != '\0')
        QX_DBSetParm(engine_env, QXS_OUTPUT, QXP_TABLE, copy_request.output_table);
}

/* Both formats are named and the statement is complete; in PARSE_TRANSFER mode, each can be
 * used on its side. 0, or -1 after an error message. */
int check_statement(parse_state state, int mode)
{
    const format_entry *input_row = copy_request.input_row;
    const format_entry *output_row = copy_request.output_row;
    if (input_row == nullptr || output_row == nullptr || state != COMPLETE)
        return transfer_command_error();
    if (mode != PARSE_TRANSFER)
        return 0;
    if (input_row->flags & FMT_OUTPUT_ONLY) {
        qx_message("%s files cannot be used for input", input_row->description, QX_MSG_ERROR);
        return -1;
    }
    if (output_row->flags & FMT_INPUT_ONLY) {
        qx_message("%s files cannot be used for output", output_row->description, QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

} // namespace

int parse_transfer_command(char **words, int count, int mode)
{
    if (parse_active) {
        qx_message("Transfer, compare and combine commands are illegal in an options file", nullptr,
                   QX_MSG_ERROR);
        return -1;
    }
    parse_guard guard;
    reset_statement_fields();
    if (words == nullptr || count < 0)
        count = 0;

    parse_state state = INPUT_EXPECTED;
    bool failed = false;
    const int first_switch = read_file_words(words, count, mode, &state, &failed);
    if (failed)
        return transfer_command_error();
    const switch_step switches = read_switch_words(words, first_switch, count);
    if (switches == SWITCH_REFUSED)
        return transfer_command_error();
    if (switches == WORD_READ)
        name_access_output_table();
    return check_statement(state, mode);
}
