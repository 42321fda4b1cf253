/* copy_statement.cpp - parse_transfer_command: the file words and format tags at the head of
 * the statement, its switches (copy_switches.h) and the checks of a complete statement. */
#include "qx/transfers/copy_statement.h"

#include <cstdint>
#include <cstring>

#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/program/qx_globals.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_switches.h"
#include "qx/transfers/format_table.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "common/text_nocase.h"

namespace {

enum parse_state { INPUT_EXPECTED, OUTPUT_EXPECTED, COMPLETE };

/* Non-zero while a statement is parsed. An options file runs in the middle of a parse; the
 * dispatcher refuses the statements that parse in it, and this refuses any other road to a
 * second parse, which would reset the statement under way. */
int parse_active = 0;

const char file_too_long[] = "File name is too long (at most 287 characters): %s";

static_assert(sizeof copy_request.input_file == 288, "file names hold 287 characters");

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
    if (!store_request_text(side_file, COPY_FILE_NAME_SIZE, word, file_too_long, word))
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

    /* A statement with any error in it runs nothing: an unknown tag or extension, a bad
     * switch text or number, an unknown switch letter. Every word is still read, so that all
     * of its errors are reported at once. */
    const int errors_before = error_count;
    options_file_errors = 0;
    parse_state state = INPUT_EXPECTED;
    bool failed = false;
    const int first_switch = read_file_words(words, count, mode, &state, &failed);
    if (failed)
        return transfer_command_error();
    const switch_step switches = read_switch_words(words, first_switch, count);
    if (switches == SWITCH_REFUSED || switches == SWITCH_INVALID ||
        error_count - options_file_errors != errors_before)
        return transfer_command_error();
    name_access_output_table();
    return check_statement(state, mode);
}
