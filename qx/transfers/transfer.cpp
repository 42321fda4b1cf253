/* transfer.cpp - one transfer through the engine, and the routines the batch and combine share.
 *
 * Every engine call goes to the program's environment. Texts from the data (file, member and
 * sheet names, engine messages) only ever fill "%s" places of our own texts: they are never
 * used as formats.
 */
#include "qx/transfers/transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "platform/clock.h"
#include "qx/transfers/copy_request.h"
#include "common/encoding_summary.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/commands/option_commands.h"
#include "qx/transfers/type_changes.h"
#include "qx/transfers/path_parts.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/engine_message.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"

int file_wildcard = 0;
int member_wildcard = 0;

namespace {

/* Room for a member name asked of the engine; the engine refuses a longer name rather than
 * cutting it. */
constexpr size_t MEMBER_NAME_SIZE = 4096;

/* The spinner's position, kept from one transfer to the next. */
int spinner_position = 0;

int input_code(void)
{
    return copy_request.input_row->format_code;
}

int output_code(void)
{
    return copy_request.output_row->format_code;
}

bool has_flag(const format_entry *row, uint32_t flag)
{
    return row != nullptr && (row->flags & flag) != 0;
}

/* Formats whose files are made of named parts (members, tables, sheets). */
bool is_member_format(const format_entry *row)
{
    int code = row->format_code;
    return code == QXF_SAS_XPORT || code == QXF_SAS_CPORT || code == QXF_RDATA ||
           code == QXF_GENSTAT || has_flag(row, FMT_WORKSHEET) || has_flag(row, FMT_TABLE);
}

/* While a batch runs, texts whose lifetime mode is 0 stay for its later transfers. A pattern of
 * members or sheets is as much a batch as a pattern of files. */
bool batch_running(void)
{
    return file_wildcard != 0 || member_wildcard != 0;
}

/* Releases a where or drop/keep text after a transfer, as its transfer_settings mode says:
 * 2 keeps it until replaced, 0 keeps it while a batch runs, any other mode releases it. */
void release_after_transfer(char **slot, int mode)
{
    if (mode == 2 || (mode == 0 && batch_running()))
        return;
    release_pending_text(slot);
}

/* Output goes to standard output (-w, or the output named "stdout"): progress marks there
 * would end up inside the data. */
bool output_on_stdout(void)
{
    return copy_request.stdout_mode != 0 || strcmp(copy_request.output_file, "stdout") == 0;
}

/* The report of the engine's encoding problems of the transfer; shown when there were any. */
void show_encoding_summary(int env)
{
    const option_record *record = QX_GetOptionDesc(QXOR_SUBST_LIMIT);
    int allowed = record != nullptr ? record->value : 0;
    char text[ENCODING_SUMMARY_MAX];
    text[0] = '\0';
    /* Text that did not arrive as it was is a loss: said at every quiet level below 2. */
    if (format_encoding_error_summary(env, text, 4, allowed) > 0)
        qx_message(text, nullptr, QX_MSG_SHOW);
}

/* The optimiser: a pass over the input that sets the smallest target types. 0, or -1 after an
 * error message. An interrupt ends the pass early; the break flag then stays set, so that the
 * record loop stops at once as well. */
int run_optimizer(int env)
{
    int saved = 0;
    QX_GetDatasetInfo(env, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0);
    QX_OptimizeInitEx(env, output_code(), copy_request.optimizer_flags);
    qx_message("Optimizing...", nullptr, 0);
    int r;
    for (;;) {
        r = QX_OptimizeDo(env, 32);
        if (r < 32 || break_flag)
            break;
        show_spinner(1);
    }
    if (r < 0) {
        const char *text = engine_message(env);
        if (text[0] != '\0')
            qx_message("Optimization error: %s", text, QX_MSG_ERROR);
        else
            qx_message("Optimization error. ", nullptr, QX_MSG_ERROR);
        return -1;
    }
    QX_SetOption(env, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr);
    return 0;
}

bool optimizer_wanted(int env)
{
    if (copy_request.optimize == 1)
        return true;
    if (copy_request.optimize_given == 0 && program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] != 0 &&
        has_flag(copy_request.output_row, FMT_AUTO_OPTIMIZE) && preserve_widths_value() == 0)
        return true;
    int count = 0;
    return QX_GetDatasetInfo(env, QXI_NEEDS_OPTIMIZE, &count, nullptr, 0) == 0 && count > 0;
}

/* Type changes of one pass (code QXC_TYPES_BEFORE_OPTIMIZE or QXC_TYPES_AFTER_OPTIMIZE).
 * 0, or -1 when the transfer must fail. */
int apply_type_pass(int env, int pass_code, bool after)
{
    if (types_file_name[0] != '\0') {
        QX_EngineControl(env, pass_code, 0, 1);
        if (apply_types_file(types_file_name) != 0)
            return -1;
        if (after && !types_file_keep && !batch_running())
            types_file_name[0] = '\0';
        return 0;
    }
    if (types_inline_text != nullptr) {
        QX_EngineControl(env, pass_code, 0, 1);
        if (apply_types_inline() != 0) {
            qx_message("Transfer Cancelled", nullptr, 0);
            return -1;
        }
    }
    return 0;
}

/* The where text, installed for the transfer. 0, or -1 after an error message. */
int apply_where(int env)
{
    if (where_text == nullptr)
        return 0;
    if (QX_ParseWhere(env, where_text, 1) != 0) {
        qx_message("Bad where statement: %s", engine_message(env), QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

/* The drop/keep text applied to the selection of the n variables read. 0, or -1 after an error
 * message; a text the engine rejects is dropped. */
int apply_drop_keep(int env, int n)
{
    if (drop_keep_text == nullptr)
        return 0;
    int r = QX_DoVarSelect(env, drop_keep_text, 0, 1);
    if (r == 0 && strchr(drop_keep_text, '_') == nullptr) {
        release_pending_text(&drop_keep_text);
        qx_message("Bad drop/keep: %s", engine_message(env), QX_MSG_ERROR);
        return -1;
    }
    if (n + r == 0) {
        release_pending_text(&drop_keep_text);
        qx_message("Error: All variables were dropped", nullptr, QX_MSG_ERROR);
        return -1;
    }
    const char *report = engine_message(env);
    if (report[0] != '\0')
        qx_message(report, nullptr, 0);
    return 0;
}

/* The where and drop/keep texts belong to the transfer that follows them, whatever its
 * outcome: a missing input or a rejected where must not leave them to a later, unrelated
 * copy. Only their lifetime modes (kept until replaced, kept through a batch) hold them. */
void release_selections(void)
{
    release_after_transfer(&where_text, program_transfer_settings.field[QXTS_WHERE_LIFETIME]);
    release_after_transfer(&drop_keep_text, program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME]);
}

/* The end of a failed transfer: the encoding summary (unless it was shown), the files closed
 * without commit of a failed output, the per-transfer dictionary options reset. */
int fail_transfer(int env, bool summary_shown)
{
    if (!summary_shown)
        show_encoding_summary(env);
    QX_CloseFiles(env);
    QX_SetDictOption(env, QXD_RESET, 0, nullptr, 0);
    show_spinner(0);
    return -1;
}

} // namespace

int is_all_digits(const char *text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return 0;
    }
    return 1;
}

const char *part_word(const format_entry *row, int plural)
{
    int code = row != nullptr ? row->format_code : -1;
    if (code == QXF_SAS_CPORT || code == QXF_SAS_XPORT)
        return plural ? "members" : "Member";
    if (code == QXF_RDATA || has_flag(row, FMT_TABLE))
        return plural ? "tables" : "Table";
    if (code == QXF_GENSTAT)
        return plural ? "Spreadsheets" : "Spreadsheet";
    return plural ? "sheets" : "Sheet";
}

void show_spinner(int step)
{
    static const char marks[4] = {'|', '/', '-', '\\'};
    /* Marks and backspaces are for a person at a terminal; in a pipe or a file they would
     * pile up by the thousand. */
    if (quiet_level > 0 || host_mode || output_on_stdout() || !isatty(fileno(stdout)))
        return;
    char mark = ' ';
    if (step == 1) {
        mark = marks[spinner_position];
        spinner_position = (spinner_position + 1) % 4;
    }
    fputc(mark, stdout);
    fputc('\b', stdout);
    fflush(stdout);
}

void prepare_input(int env)
{
    const format_entry *in = copy_request.input_row;
    const format_entry *out = copy_request.output_row;
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    if (in->format_code == QXF_ACCESS || in->format_code == QXF_ACCESS2007)
        QX_DBSetParm(env, QXS_INPUT, QXP_TABLE, copy_request.input_table);
    program_transfer_settings.field[QXTS_OUTPUT_VARIANT] = has_flag(out, FMT_VARIANT) ? 1 : 0;
    QX_SetTransferSettings(env, out->format_code, &program_transfer_settings, QXPH_INPUT);
    if (in->format_code == QXF_JMP || in->format_code == QXF_JMP6)
        QX_SetOption(env, QXO_JMP_OLD_INPUT, has_flag(in, FMT_TABLE) ? 0 : 1, nullptr);
    QX_SetOption(env, QXO_ENCODING_RESET, 1, nullptr);
    QX_SetOption(env, QXO_INPUT_SETUP, 1, nullptr);
}

namespace {

/* The notice "Transferring from ...": the input's format, file and part; when no part was
 * named, the engine's first, with a note that it was taken. */
void announce_input(int env, const format_entry *row, const char *table)
{
    const char *description = row->description != nullptr ? row->description : "";
    std::string notice;
    if (table[0] != '\0' && is_member_format(row)) {
        notice = fill_text("%s: %s, %s: %s", {description, copy_request.input_file, part_word(row, 0), table});
    } else if (table[0] != '\0') {
        notice = fill_text("%s: %s", {description, copy_request.input_file});
    } else {
        char name[MEMBER_NAME_SIZE];
        if (QX_GetMemberName(env, 0, name, sizeof name) == 0) {
            if (name[0] != '\0') {
                std::string note = fill_text("Input %s was not specified, using %s.", {part_word(row, 0), name});
                qx_message("%s", note.c_str(), 0);
            }
            notice = fill_text("%s: %s, %s: %s", {description, copy_request.input_file, part_word(row, 0), name});
        } else {
            notice = fill_text("%s: %s", {description, copy_request.input_file});
        }
    }
    qx_message("Transferring from %s", notice.c_str(), 0);
}

/* A worksheet's page, by its number (from 1) or its name. 0, or -1 after an error message. */
int choose_worksheet_page(int env, const char *table)
{
    if (is_all_digits(table)) {
        errno = 0;
        long number = strtol(table, nullptr, 10);
        /* A number the page index cannot hold names no page. */
        int index = (errno != 0 || number > INT32_MAX) ? -1 : static_cast<int>(number) - 1;
        if (QX_SetWksPage(env, index) != 0) {
            qx_message("Worksheet Page Number is out of range", nullptr, QX_MSG_ERROR);
            return -1;
        }
    } else if (QX_SetOption(env, QXO_SHEET_NAME, 0, table) != 0) {
        qx_message("Worksheet Page Name: %s is invalid", table, QX_MSG_ERROR);
        return -1;
    }
    QX_SetOption(env, QXO_PAGE_CHOSEN, 1, nullptr);
    return 0;
}

/* The message that refuses a member name of the row's format, NULL for formats without
 * members chosen by QX_SetMember. */
const char *invalid_member_message(const format_entry *row)
{
    switch (row->format_code) {
    case QXF_SAS_XPORT: return "SAS Transport member name: %s is invalid";
    case QXF_SAS_CPORT: return "SAS CPORT member name: %s is invalid";
    case QXF_RDATA: return "RData member name: %s is invalid";
    case QXF_TRIPLE_S: return "Triple-S mode name: %s is invalid";
    case QXF_GENSTAT: return "GenStat spreadsheet name: %s is invalid";
    default: return nullptr;
    }
}

} // namespace

int select_input_part(int env, int quiet)
{
    const format_entry *row = copy_request.input_row;
    const char *table = copy_request.input_table;
    if (quiet != 1 && row->format_code != QXF_ODBC)
        announce_input(env, row, table);

    if (copy_request.cell_range[0] != '\0')
        QX_SetWksRangeWithName(env, copy_request.cell_range);

    if (table[0] == '\0')
        return 0;
    if (has_flag(row, FMT_WORKSHEET) && choose_worksheet_page(env, table) != 0)
        return -1;
    if (row->format_code == QXF_ACCESS)
        QX_DBSetParm(env, QXS_INPUT, QXP_TABLE, table);
    const char *invalid = invalid_member_message(row);
    const int at = copy_request.input_member_index;
    if (invalid != nullptr && (at >= 0 ? QX_SetMemberAt(env, at) : QX_SetMember(env, table)) != 0) {
        qx_message(invalid, table, QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

void prepare_output(int env)
{
    const format_entry *row = copy_request.output_row;
    bool variant = has_flag(row, FMT_VARIANT);
    int code = row->format_code;
    if (code == QXF_JMP || code == QXF_JMP6)
        QX_SetOldVersion(env, has_flag(row, FMT_TABLE) ? 0 : 1);
    switch (code) {
    case QXF_SAS6:
        QX_SetSasStyle(env, row->sas_style);
        break;
    case QXF_SPSS:
    case QXF_SPLUS:
        QX_SetOutBtOrd(env, variant ? 1 : 2);
        break;
    case QXF_GAUSS:
        QX_SetGauss96(env, variant ? 1 : 0);
        break;
    case QXF_DELIMITED:
        QX_TxtWritePrecision(env, 15);
        break;
    case QXF_FIXED:
        QX_TxtWriteSchema(env, 1);
        break;
    case QXF_STATA:
        QX_SetOption(env, QXO_OUT_VERSION,
                     program_transfer_settings.field[QXTS_STATA_VERSION] | (variant ? QXO_STATA_SE : 0), nullptr);
        break;
    default:
        break;
    }
    if (code == QXF_SCHEMA_FIXED_ALL) {
        copy_request.program_code_mask = 7;
        QX_SetOption(env, QXO_PROGRAM_NO_PATHS, 1, nullptr);
    }
    if (has_flag(row, FMT_PROGRAM_DATA) && copy_request.program_code_mask != 0)
        QX_SetOption(env, QXO_PROGRAM_KINDS, copy_request.program_code_mask, nullptr);
}

void announce_output(int env)
{
    const format_entry *row = copy_request.output_row;
    const char *description = row->description != nullptr ? row->description : "";
    const char *file = copy_request.output_file;
    const char *table = copy_request.output_table;
    std::string notice;
    if (row->format_code == QXF_ODBC) {
        notice = description;
    } else if (is_member_format(row) && table[0] != '\0' && table[0] != '*') {
        notice = fill_text("%s: %s, %s: %s", {description, file, part_word(row, 0), table});
    } else if (row->format_code == QXF_STATA || row->format_code == QXF_SPSS) {
        /* The version the writer writes: the one asked for (out-version), else its default. */
        int version = row->format_code;
        QX_GetDatasetInfo(env, QXI_OUTPUT_VERSION, &version, nullptr, 0);
        const char *format = "%s (version %s): %s";
        if (row->format_code == QXF_SPSS && version >= 16)
            format = "%s (Unicode, version %s): %s";
        std::string number = std::to_string(version);
        notice = fill_text(format, {description, number.c_str(), file});
    } else {
        notice = fill_text("%s: %s", {description, file});
    }
    qx_message("Transferring to %s", notice.c_str(), 0);
}

void set_rdata_frame_name(int env)
{
    if (copy_request.output_row->format_code != QXF_RDATA)
        return;
    std::string name = copy_request.output_table;
    if (name.empty() || name[0] == '*')
        name = base_name_of(copy_request.output_file);
    if (QX_SetDictOption(env, QXD_DATAFRAME_NAME, 0, name.data(), 0) != 0)
        qx_message("Name of dataframe in the output RData file was not set.", nullptr, QX_MSG_ERROR);
    copy_request.output_table[0] = '\0';
}

namespace {

/* The input opened by its format and its part chosen. false after the error messages. */
bool open_input(int env)
{
    prepare_input(env);
    if (QX_OpenInputFile(env, input_code(), copy_request.input_file) < 0) {
        qx_message("Error opening input file: %s", copy_request.input_file, QX_MSG_ERROR);
        const char *text = engine_message(env);
        if (text[0] != '\0')
            qx_message("%s", text, QX_MSG_ERROR);
        return false;
    }
    return select_input_part(env, 0) == 0;
}

/* The input's dictionary read and all its variables selected: their count, or 0 after the
 * error messages. */
int read_dictionary(int env)
{
    int n = QX_ReadDict(env);
    if (n < 1) {
        const char *text = engine_message(env);
        if (text[0] != '\0') {
            qx_message("Error reading dictionary information:", nullptr, QX_MSG_COUNT | QX_MSG_NO_NEWLINE);
            /* The text belongs to the error just counted: one failed read is one error. */
            qx_message("\t%s", text[0] == '\n' ? text + 1 : text, QX_MSG_SHOW);
        } else {
            qx_message("Error reading dictionary information:", "Transfer will be canceled.", QX_MSG_ERROR);
        }
        return 0;
    }
    std::string count_text = std::to_string(n);
    qx_message("Input file has %s variables", count_text.c_str(), 0);
    QX_SelectAllVars(env);
    return n;
}

/* Outputs of a program and its data are optimised unless the statement or the option to
 * preserve widths says no; they and dBASE outputs are always optimised outputs to the
 * optimiser. */
void choose_optimization(int env)
{
    if (has_flag(copy_request.output_row, FMT_PROGRAM_DATA)) {
        int no_optimize = 0;
        if ((copy_request.optimize_given == 1 && copy_request.optimize == 0) || preserve_widths_value() != 0) {
            copy_request.optimize = 0;
            no_optimize = 1;
        } else {
            copy_request.optimize = 1;
        }
        copy_request.optimizer_flags |= QXZ_ALWAYS_OPTIMIZED;
        QX_SetOption(env, QXO_PROGRAM_NO_OPTIMIZE, no_optimize, nullptr);
    }
    if (output_code() == QXF_DBASE)
        copy_request.optimizer_flags |= QXZ_ALWAYS_OPTIMIZED;
}

/* The type changes before the optimiser, the where condition and the drop/keep selection of
 * the n variables read. false after the error messages. */
bool apply_selections(int env, int n)
{
    return apply_type_pass(env, QXC_TYPES_BEFORE_OPTIMIZE, false) == 0 && apply_where(env) == 0 &&
           apply_drop_keep(env, n) == 0;
}

/* The output settings, the optimiser's pass when it is wanted, and the type changes after it.
 * false after the error messages. */
bool settle_target_types(int env)
{
    prepare_output(env);
    if (optimizer_wanted(env) && run_optimizer(env) != 0)
        return false;
    show_spinner(0);
    return apply_type_pass(env, QXC_TYPES_AFTER_OPTIMIZE, true) == 0;
}

/* The output announced and opened. false after the error messages; a refused overwrite is such
 * an error too. */
bool open_output(int env)
{
    announce_output(env);
    QX_SetOption(env, QXO_OPEN_OUTPUT_ONLY, copy_request.open_output_only, nullptr);
    int r = QX_OpenOutFile(env, output_code(), copy_request.output_file);
    if (overwrite_refused || r == QXR_DECLINED) {
        /* The output the user chose to keep is intact, but nothing was transferred: an
         * error of the run like any other transfer that did not happen. */
        qx_message("Transfer Cancelled", nullptr, QX_MSG_ERROR);
        return false;
    }
    if (r != 0) {
        const char *text = engine_message(env);
        if (text[0] != '\0')
            qx_message("%s", text, QX_MSG_ERROR);
        else
            qx_message("Error opening output file: %s", copy_request.output_file, QX_MSG_ERROR);
        return false;
    }
    return true;
}

/* Records read and written until the end of the input or an interrupt. The count written;
 * -1 after a write error (reported). A read error (reported) ends the loop and sets
 * *read_failed. */
int run_records(int env, bool *read_failed, bool *stopped)
{
    int count = 0;
    for (;;) {
        if (break_flag) {
            break_flag = 0;
            *stopped = true;
            break;
        }
        int r = QX_ReadRecord(env);
        if (r == QXR_END)
            break;
        if (r < QXR_END) {
            qx_message("Error Reading: %s", engine_message(env), QX_MSG_ERROR);
            *read_failed = true;
            break;
        }
        if (QX_WriteRecord(env) != 0) {
            const char *text = engine_message(env);
            if (text[0] != '\0')
                qx_message("Error Writing: %s", text, QX_MSG_ERROR);
            else
                qx_message("Error writing", nullptr, QX_MSG_ERROR);
            return -1;
        }
        ++count;
        if (count % 32 == 0)
            show_spinner(1);
    }
    return count;
}

/* The files closed and the output committed, then the encoding summary; the per-transfer
 * dictionary options reset. 0, or -1 after the error message. After a read error the engine
 * commits nothing of the partial output and says so in its close result. Otherwise a write
 * failure met while the output is completed (its last records flushed, the disk full) is an
 * error writing like one met in the record loop, and is said the same way. The summary follows
 * the close: writers that spool their records (Stata, SAS, SPSS) convert text while the output
 * is completed, and what they substitute then belongs in it. */
int close_transfer(int env, bool read_failed)
{
    show_spinner(0);
    const int closed = QX_CloseFiles(env);
    show_encoding_summary(env);
    if (closed != 0) {
        const char *text = engine_message(env);
        if (text[0] != '\0' && closed == QXR_WRITE_ERROR && !read_failed)
            qx_message("Error Writing: %s", text, QX_MSG_ERROR);
        else if (text[0] != '\0')
            qx_message("%s", text, QX_MSG_ERROR);
        else
            qx_message("Error closing output file: %s", copy_request.output_file, QX_MSG_ERROR);
        QX_SetDictOption(env, QXD_RESET, 0, nullptr, 0);
        return -1;
    }
    QX_SetDictOption(env, QXD_RESET, 0, nullptr, 0);
    return 0;
}

/* A transfer that the break key stopped keeps the records written so far: the output is
 * complete as a file but not as a copy of the input, which is said also at quiet level 1. */
void report_stopped_output(int count)
{
    std::string text = "The transfer was stopped: " + std::string(copy_request.output_file) + " holds the first " +
                       std::to_string(count) + (count == 1 ? " record" : " records") +
                       " and is incomplete";
    qx_message("%s", text.c_str(), QX_MSG_SHOW);
}

/* "N cases were transferred", with the seconds since start unless -m asked for no timing. */
void report_summary(int count, uint32_t start)
{
    char summary[128];
    uint32_t elapsed = tick_count_ms() - start;
    if (no_timing)
        snprintf(summary, sizeof summary, "%d cases were transferred", count);
    else
        snprintf(summary, sizeof summary, "%d cases were transferred(%.2f seconds)", count,
                 elapsed / 1000.0);
    qx_message("\n%s\n", summary, 0);
}

/* After the summary line of a transfer that gave warnings, one line that says so at every quiet
 * level below 2: something was not carried over as it was, and the warnings tell what. */
void report_warnings(int warnings)
{
    if (warnings <= 0)
        return;
    std::string count = warnings == 1 ? "1 warning" : std::to_string(warnings) + " warnings";
    if (quiet_level == 0)
        qx_message("The transfer gave %s (above): not everything was carried over as it was.", count.c_str(),
                   QX_MSG_SHOW);
    else
        qx_message("The transfer gave %s: not everything was carried over as it was (-v shows them).",
                   count.c_str(), QX_MSG_SHOW);
}

} // namespace

namespace {

int transfer_steps(void)
{
    const int env = engine_env;
    break_flag = 0;
    overwrite_refused = 0;
    const uint32_t start = tick_count_ms();
    const int warnings_before = warning_count;

    if (!open_input(env))
        return fail_transfer(env, false);
    const int n = read_dictionary(env);
    if (n < 1)
        return fail_transfer(env, false);
    choose_optimization(env);
    if (!apply_selections(env, n) || !settle_target_types(env) || !open_output(env))
        return fail_transfer(env, false);
    if (copy_request.open_output_only)
        return 0;

    set_rdata_frame_name(env);
    bool read_failed = false, stopped = false;
    const int count = run_records(env, &read_failed, &stopped);
    if (count < 0)
        return fail_transfer(env, false);
    /* A read error leaves a partial output: the transfer has failed whatever the close says. */
    if (close_transfer(env, read_failed) != 0 || read_failed)
        return -1;
    if (stopped)
        report_stopped_output(count);
    report_summary(count, start);
    report_warnings(warning_count - warnings_before);
    return 0;
}

} // namespace

int run_transfer(void)
{
    if (copy_request.input_row == nullptr || copy_request.output_row == nullptr) {
        qx_message("Error in transfer command", nullptr, QX_MSG_ERROR);
        release_selections();
        return -1;
    }
    const int result = transfer_steps();
    release_selections();
    return result;
}
