/* data_compare.cpp - comp and tcompw.
 *
 * Each compare opens two environments of its own and closes both on every way out, so the
 * program's environment and its open files stay as they were. Texts the engine hands out
 * (values, variable names, messages) are copied before they are shortened or kept, and they
 * only ever fill "%s" places of our own texts.
 */
#include "qx/commands/data_compare.h"
#include "qx/transfers/path_parts.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/transfers/batch_transfer.h"
#include "qx/transfers/copy_request.h"
#include "qx/commands/dir_listing.h"
#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/engine_message.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"
#include "qx/commands/text_compare.h"
#include "qx/transfers/transfer.h"

namespace {

/* Day values closer than this (about 8.6 seconds) are the same. */
constexpr double DAY_TOLERANCE = 0.0001;

/* Strings longer than STRING_SHOWN are cut to STRING_CUT characters in the length report and
 * shown with at most STRING_SHOWN characters in the mismatch report. */
constexpr size_t STRING_SHOWN = 255;
constexpr size_t STRING_CUT = 254;

/* Set while compare_wildcards runs: the drop/keep statement then serves every compare of the
 * run and is discarded at its end. */
bool wildcard_compare = false;

/* printf into a string of any length: message lines are never cut. */
__attribute__((format(printf, 1, 2))) std::string format_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int size = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size) + 1);
        vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

void say(const std::string &text)
{
    qx_message(text.c_str(), nullptr, 0);
}

std::string variable_name(int env, int var)
{
    const char *name = QX_GetVarName(env, var);
    return name != nullptr ? name : "";
}

bool is_day_kind(int type)
{
    return type == QXV_DATE || type == QXV_TIME || type == QXV_DATETIME;
}

/* What a value is, from the engine's type flags: a string, one of the day kinds, or a number.
 * Other flags (a value label, say) leave the kind alone. */
int value_kind(int type)
{
    if (type & QXV_STRING)
        return QXV_STRING;
    if (type & QXV_DATETIME)
        return QXV_DATETIME;
    if (type & QXV_DATE)
        return QXV_DATE;
    if (type & QXV_TIME)
        return QXV_TIME;
    return QXV_NUMBER;
}

/* A verdict that the files differ or could not be compared: shown like every compare line,
 * and counted, so that a command file or a command-line run ends with a non-zero code. */
void say_error(const std::string &text)
{
    qx_message(text.c_str(), nullptr, QX_MSG_ERROR);
}

/* The same for the lines that go straight to the error stream. */
void stderr_error(const std::string &text)
{
    fputs(text.c_str(), stderr);
    ++error_count;
}

bool is_access(const format_entry *row)
{
    return row->format_code == QXF_ACCESS || row->format_code == QXF_ACCESS2007;
}

bool has_wildcard(const char *text, const char *characters)
{
    return strpbrk(text, characters) != nullptr;
}

/* The state of one compare. */
struct compare_state {
    int first = -1;
    int second = -1;
    std::string first_file;
    std::string second_file;
    long case_number = 0;
    int errors = 0;
    int reports = 0; /* numeric-difference reports */
    bool mismatch_reported = false;
};

/* "[.A]" for an extended missing code, "" for system missing. */
std::string code_mark(int code)
{
    return code > QXM_SYSTEM ? std::string("[") + missing_code_text(code) + "]" : std::string();
}

void compare_strings(compare_state &s, int i, bool missing1, bool missing2, const char *value1, const char *value2)
{
    if (missing1 && missing2)
        return;
    /* Copies: the engine's texts are never shortened in place. */
    const std::string original1 = value1;
    const std::string original2 = value2;
    std::string shown1 = original1;
    std::string shown2 = original2;
    if (original1.size() != original2.size()) {
        say(format_text("ERROR : compare: str1 length: %d, str2 length: %d\n", static_cast<int>(original1.size()),
                        static_cast<int>(original2.size())));
        if (shown1.size() > STRING_SHOWN)
            shown1.resize(STRING_CUT);
        if (shown2.size() > STRING_SHOWN)
            shown2.resize(STRING_CUT);
        say("\nstr[1]:" + shown1 + "\nstr[2]:" + shown2 + "\n");
    }
    if (!strings_differ(original1, original2))
        return;
    say(format_text("Case %ld: String Mismatch - \nvar[%d::%d] -- '%.255s'[255] \nvar[%d::%d] -- '%.255s'[255]\n",
                    s.case_number, i, static_cast<int>(shown1.size()), shown1.c_str(), i,
                    static_cast<int>(shown2.size()), shown2.c_str()));
    ++s.errors;
}

void compare_day_values(compare_state &s, int i, int r1, int r2, int t1, int t2, const void *p1, const void *p2)
{
    bool missing1 = r1 >= QXM_SYSTEM;
    bool missing2 = r2 >= QXM_SYSTEM;
    if (missing1 && missing2) {
        if (r1 != r2) {
            say(format_text("Case %ld: Missing values differ[%s][%s] - var %d\n", s.case_number,
                            missing_code_text(r1), missing_code_text(r2), i));
            ++s.errors;
        }
        return;
    }
    if (missing1) {
        say(format_text("Case %ld: Left missing%s right not - var %d\n", s.case_number, code_mark(r1).c_str(), i));
        ++s.errors;
        return;
    }
    if (missing2) {
        say(format_text("Case %ld: Right missing%s left not - var %d\n", s.case_number, code_mark(r2).c_str(), i));
        ++s.errors;
        return;
    }
    if (t2 == QXV_STRING)
        return;
    double shown1 = 0, shown2 = 0;
    double d1 = *static_cast<const double *>(p1);
    double d2 = *static_cast<const double *>(p2);
    if (day_values_differ(d1, d2, &shown1, &shown2) && s.reports < copy_request.compare_list_limit && t1 == t2) {
        say(format_text("Case %ld: Number not equal var: %d left: %g right: %g diff: %g\n", s.case_number, i, shown1,
                        shown2, shown2 - shown1));
        ++s.errors;
        ++s.reports;
    }
}

void compare_numbers(compare_state &s, int i, int v1, int v2, int r1, int r2, int t2, const void *p1, const void *p2)
{
    bool missing1 = r1 >= QXM_SYSTEM;
    bool missing2 = r2 >= QXM_SYSTEM;
    if (missing1 && missing2) {
        if (r1 != r2) {
            say(format_text("Case %ld: Missing values differ[%s][%s] - var[%d][%s]\n", s.case_number,
                            missing_code_text(r1), missing_code_text(r2), i + 1, variable_name(s.first, v1).c_str()));
            ++s.errors;
        }
        return;
    }
    /* A string on the other side holds no number to show or compare (its kind was reported as
     * a type mismatch already). */
    if (t2 == QXV_STRING)
        return;
    double d1 = *static_cast<const double *>(p1);
    double d2 = *static_cast<const double *>(p2);
    if (missing1) {
        say(format_text("Case %ld: Left missing%s right not[%g] - var[%d][%s]\n", s.case_number,
                        code_mark(r1).c_str(), d2, i + 1, variable_name(s.second, v2).c_str()));
        ++s.errors;
        return;
    }
    if (missing2) {
        say(format_text("Case %ld: Right missing%s left not[%g] - var[%d][%s]\n", s.case_number,
                        code_mark(r2).c_str(), d1, i + 1, variable_name(s.first, v1).c_str()));
        ++s.errors;
        return;
    }
    if (is_day_kind(t2))
        return;
    int code1 = QX_GetTType(s.first, v1) + 1;
    int code2 = QX_GetTType(s.second, v2) + 1;
    int code = code1 < code2 ? code1 : code2;
    double n1 = compare_number_value(d1, code);
    double n2 = compare_number_value(d2, code);
    if (numbers_differ(n1, n2, copy_request.compare_tolerance) && s.reports < copy_request.compare_list_limit) {
        say(format_text("Case %ld: Number not equal var[%d:%s]  left: %g right: %g diff: %g\n", s.case_number, i + 1,
                        variable_name(s.first, v1).c_str(), n1, n2, n2 - n1));
        ++s.errors;
        ++s.reports;
    }
}

/* Variable v1 of the first file (the i-th compared) against variable v2 of the second. */
void compare_pair(compare_state &s, int i, int v1, int v2)
{
    const void *p1 = nullptr;
    const void *p2 = nullptr;
    int t1 = 0;
    int t2 = 0;
    int r1 = QX_GetVarData(s.first, v1, &p1, &t1);
    int r2 = QX_GetVarData(s.second, v2, &p2, &t2);
    if (r1 < 0 || r2 < 0 || p1 == nullptr || p2 == nullptr)
        return;
    t1 = value_kind(t1);
    t2 = value_kind(t2);
    if (t1 != t2 && !s.mismatch_reported) {
        say(format_text("Type mismatch variable[%d][0x%X][%s]: %s", i, static_cast<unsigned>(t1),
                        s.first_file.c_str(), variable_name(s.first, v1).c_str()));
        say(format_text("Type mismatch variable[%d][0x%X][%s]: %s", i, static_cast<unsigned>(t2),
                        s.second_file.c_str(), variable_name(s.second, v2).c_str()));
        say(" ");
        s.mismatch_reported = true;
        ++s.errors;
        return;
    }
    if (t1 == QXV_STRING) {
        if (t2 == QXV_STRING)
            compare_strings(s, i, r1 >= QXM_SYSTEM, r2 >= QXM_SYSTEM, static_cast<const char *>(p1),
                            static_cast<const char *>(p2));
        return;
    }
    if (is_day_kind(t1)) {
        compare_day_values(s, i, r1, r2, t1, t2, p1, p2);
        return;
    }
    compare_numbers(s, i, v1, v2, r1, r2, t2, p1, p2);
}

/* Chooses the sheet, table or member name of a file that open_compare_input opened. 0, or -1
 * after an error message. */
int select_part(int env, const format_entry *row, const char *name)
{
    if (name[0] == '\0')
        return 0;
    if (row->flags & FMT_WORKSHEET) {
        if (is_all_digits(name)) {
            errno = 0;
            long page = strtol(name, nullptr, 10);
            if (errno != 0 || page < 1 || page > INT_MAX || QX_SetWksPage(env, static_cast<int>(page - 1)) != 0) {
                qx_message("Worksheet Page Number is out of range", nullptr, QX_MSG_ERROR);
                return -1;
            }
        } else if (QX_SetOption(env, QXO_SHEET_NAME, 0, name) != 0) {
            qx_message("Worksheet Page Name: %s is invalid", name, QX_MSG_ERROR);
            return -1;
        }
        QX_SetOption(env, QXO_PAGE_CHOSEN, 1, nullptr);
    }
    const char *member_message = nullptr;
    switch (row->format_code) {
    case QXF_ACCESS:
        QX_DBSetParm(env, QXS_INPUT, QXP_TABLE, name);
        break;
    case QXF_SAS_XPORT:
        member_message = "SAS Transport member name: %s is invalid";
        break;
    case QXF_SAS_CPORT:
        member_message = "SAS CPORT member name: %s is invalid";
        break;
    case QXF_RDATA:
        member_message = "RData member name: %s is invalid";
        break;
    default:
        break;
    }
    if (member_message != nullptr && QX_SetMember(env, name) != 0) {
        qx_message(member_message, name, QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

/* The variables of the first file that the compare walks: the selected ones, in order, so
 * that a drop or keep statement takes variables out wherever they stand. */
std::vector<int> selected_variables(int env, int count)
{
    std::vector<int> vars;
    for (int v = 0; v < count; ++v)
        if (QX_GetVarSelect(env, v) == 1)
            vars.push_back(v);
    return vars;
}

/* Applies the pending drop/keep statement to the first file. */
void apply_drop_keep(int env)
{
    if (drop_keep_text == nullptr)
        return;
    int result = QX_DoVarSelect(env, drop_keep_text, 0, 1);
    if (result == 0 && strchr(drop_keep_text, '_') == nullptr)
        qx_message("Bad left drop/keep: %s", engine_message(env), QX_MSG_ERROR);
    if (!wildcard_compare)
        release_pending_text(&drop_keep_text);
}

/* The two environments of a compare, with the settings both files are read with. */
void open_compare_environments(compare_state &s, const format_entry *in, const format_entry *out)
{
    const copy_request_record &r = copy_request;
    s.first_file = r.input_file;
    s.second_file = r.output_file;
    s.first = QX_OpenEnvironment();
    s.second = QX_OpenEnvironment();
    for (int env : {s.first, s.second}) {
        QX_SetOption(env, QXO_CALLER_KIND, 2, nullptr);
        QX_SetWksReadMode(env, 2);
    }
    if (is_access(in))
        QX_DBSetParm(s.first, QXS_INPUT, QXP_TABLE, r.input_table);
    if (is_access(out))
        QX_DBSetParm(s.second, QXS_INPUT, QXP_TABLE, r.output_table);
    /* The encoding counters of the files read here: those of the compare's own environments.
     * The program's environment keeps the counts of its last transfer. */
    QX_SetOption(s.first, QXO_ENCODING_RESET, 1, nullptr);
    QX_SetOption(s.second, QXO_ENCODING_RESET, 1, nullptr);
}

/* "Comparing FORMAT: FILE[, Table/Worksheet: TABLE]\nto\n..." */
void show_compare_heading(const format_entry *in, const format_entry *out)
{
    const copy_request_record &r = copy_request;
    std::string heading = std::string("Comparing ") + in->description + ": " + r.input_file;
    if (r.input_table[0] != '\0')
        heading += std::string(", Table/Worksheet: ") + r.input_table;
    heading += std::string("\nto\n") + out->description + ": " + r.output_file;
    if (r.output_table[0] != '\0' && r.output_table[0] != '*')
        heading += std::string(", Table/Worksheet: ") + r.output_table + "\n";
    else
        heading += "\n";
    say(heading);
}

/* Both files opened and their parts chosen. false after the error messages. */
bool open_compared_files(const compare_state &s, const format_entry *in, const format_entry *out)
{
    const copy_request_record &r = copy_request;
    if (in->format_code == QXF_JMP || in->format_code == QXF_JMP6)
        QX_SetOption(s.first, QXO_JMP_OLD_INPUT, (in->flags & FMT_TABLE) ? 0 : 1, nullptr);
    if (open_compare_input(s.first, in, r.input_file) != 0) {
        qx_message("*********** Open Error on %s", r.input_file, QX_MSG_ERROR);
        return false;
    }
    QX_SetOldVersion(s.second, ((out->flags & FMT_TABLE) && out->format_code == QXF_JMP) ? 0 : 1);
    if (r.cell_range[0] != '\0')
        QX_SetWksRangeWithName(s.first, r.cell_range);
    if (open_compare_input(s.second, out, r.output_file) != 0) {
        qx_message("*********** Open Error on %s", r.output_file, QX_MSG_ERROR);
        return false;
    }
    if (select_part(s.first, in, r.input_table) != 0)
        return false;
    /* A pattern in the second file's table name only names the parts of the first file. */
    return has_wildcard(r.output_table, "*?") || select_part(s.second, out, r.output_table) == 0;
}

/* One file's dictionary read, all its variables selected, for reading only: the count of its
 * variables, or -1 after the error message. */
int read_compared_dictionary(int env, const char *file)
{
    int count = env < 0 ? -1 : QX_ReadDict(env);
    if (count < 0) {
        stderr_error(format_text("Dict Read Error in file %s - %s\n", file, engine_message(env)));
        return -1;
    }
    QX_SelectAllVars(env);
    QX_InitReadOnly(env);
    return count;
}

/* The records of both files, case by case, until both end (0 after the verdict) or one ends
 * early or there are too many errors (-1 after the message). */
int compare_records(compare_state &s, const std::vector<int> &vars1)
{
    const copy_request_record &r = copy_request;
    const int count1 = static_cast<int>(vars1.size());
    for (;;) {
        if (s.errors > r.compare_error_limit) {
            stderr_error(format_text("************  Quitting at %d errors\n", s.errors));
            return -1;
        }
        int read1 = QX_ReadRecord(s.first);
        int read2 = QX_ReadRecord(s.second);
        ++s.case_number;
        if (read1 < 0 && read2 < 0)
            return 0;
        if (read1 < 0 || read2 < 0) {
            std::string text = "Premature End of file on " + (read1 < 0 ? s.first_file : s.second_file);
            qx_message("************ %s", text.c_str(), QX_MSG_ERROR);
            return -1;
        }
        for (int i = 0; i < count1; ++i)
            compare_pair(s, i, vars1[static_cast<size_t>(i)], i + r.compare_offset);
    }
}

int compare_engine_files(void)
{
    const format_entry *in = copy_request.input_row;
    const format_entry *out = copy_request.output_row;
    if (in == nullptr || out == nullptr) {
        qx_message("Error in transfer command", nullptr, QX_MSG_ERROR);
        return -1;
    }
    compare_state s;
    open_compare_environments(s, in, out);
    show_compare_heading(in, out);
    auto failure = [&]() {
        close_compare_environments(s.first, s.second);
        return -1;
    };
    if (!open_compared_files(s, in, out))
        return failure();
    const int count1 = read_compared_dictionary(s.first, copy_request.input_file);
    if (count1 < 0)
        return failure();
    const int count2 = read_compared_dictionary(s.second, copy_request.output_file);
    if (count2 < 0)
        return failure();

    apply_drop_keep(s.first);
    const std::vector<int> vars1 = selected_variables(s.first, count1);
    const int compared = static_cast<int>(vars1.size());
    if (count2 != compared && count2 != compared + copy_request.compare_offset) {
        say_error(format_text("************ Difference in number of variables %d vs. %d\n", compared, count2));
        return failure();
    }
    if (compare_records(s, vars1) != 0)
        return failure();
    close_compare_environments(s.first, s.second);
    if (s.errors == 0)
        say("Files compare (QX Compare) ok\n");
    else
        say_error(format_text("************ %d errors in compare\n", s.errors));
    return 0;
}

/* The second file of one compare of a wildcard run: the output folder, base (made safe as the
 * batch transfer makes the names of the files it writes) and extension. false after an error
 * message. */
bool set_second_file(const std::string &folder, const std::string &base, const std::string &extension)
{
    char safe[SAFE_NAME_MAX + 1];
    if (make_safe_output_name(base.c_str(), safe, sizeof safe) < 0) {
        qx_message("Cannot make a safe file name of: %s", base.c_str(), QX_MSG_ERROR);
        return false;
    }
    std::string path = folder + safe + extension;
    if (!set_request_text(copy_request.output_file, sizeof copy_request.output_file, path)) {
        qx_message("File name too long: %s", path.c_str(), QX_MSG_ERROR);
        return false;
    }
    return true;
}

} // namespace

double compare_number_value(double value, int type_code)
{
    switch (type_code) {
    case QXT_BYTE + 1:
    case QXT_INT + 1:
    case QXT_LONG + 1:
        return std::trunc(value);
    default:
        return value;
    }
}

int numbers_differ(double first, double second, double tolerance)
{
    if (!(tolerance > 0))
        tolerance = 0; /* a negative tolerance would make equal numbers differ */
    if (std::isnan(first) || std::isnan(second))
        return std::isnan(first) != std::isnan(second) ? 1 : 0;
    return std::fabs(second - first) > tolerance ? 1 : 0;
}

int day_values_differ(double first, double second, double *shown_first, double *shown_second)
{
    *shown_first = first;
    *shown_second = second;
    if (std::isnan(first) || std::isnan(second))
        return std::isnan(first) != std::isnan(second) ? 1 : 0;
    if (!(std::fabs(second - first) > DAY_TOLERANCE))
        return 0;
    double whole1 = std::trunc(first);
    double whole2 = std::trunc(second);
    if (whole1 * whole2 == 0) {
        /* A time of day against a date or datetime: only the times of day count. */
        *shown_first = first - whole1;
        *shown_second = second - whole2;
        return std::fabs(*shown_second - *shown_first) > DAY_TOLERANCE ? 1 : 0;
    }
    return 1;
}

int strings_differ(const std::string &first, const std::string &second)
{
    return first == second ? 0 : 1;
}

const char *missing_code_text(int code)
{
    static const char *const extended[] = {".A", ".B", ".C", ".D", ".E", ".F", ".G", ".H", ".I",
                                           ".J", ".K", ".L", ".M", ".N", ".O", ".P", ".Q", ".R",
                                           ".S", ".T", ".U", ".V", ".W", ".X", ".Y", ".Z"};
    if (code == QXM_SYSTEM)
        return ".";
    if (code >= QXM_EXT_A && code <= QXM_EXT_Z)
        return extended[code - QXM_EXT_A];
    if (code == QXM_EXT_UNDERSCORE)
        return "._";
    return ".?";
}

int open_compare_input(int env, const format_entry *row, const char *file)
{
    QX_SetTransferSettings(env, row->format_code, &program_transfer_settings, QXPH_INPUT);
    if (QX_OpenInputFile(env, row->format_code, file) < 0) {
        fprintf(stderr, "Error Opening %s - %s\n", file, engine_message(env));
        fflush(stderr);
        return -1;
    }
    return 0;
}

void close_compare_environments(int first, int second)
{
    QX_CloseFiles(first);
    QX_CloseEnvironment(first);
    QX_CloseFiles(second);
    QX_CloseEnvironment(second);
}

int compare_data_files(int mode)
{
    if (mode == 1)
        return compare_text_files(copy_request.input_file, copy_request.output_file, log_file);
    return compare_engine_files();
}

namespace {

/* The compares of the parts of the current input file that match the pattern, each against
 * the file named after the part. Stops at the first failure. */
void compare_parts(const wildcard_run &run, const std::string &base, const std::string &out_extension, int mode)
{
    std::vector<input_part> parts;
    int n = list_input_parts(parts);
    for (int j = 0; j < n; ++j) {
        const input_part &part = parts[static_cast<size_t>(j)];
        if (!match_part_name(part.name.c_str(), run.pattern))
            continue;
        std::string table = part_table(run, part);
        if (!set_second_file(run.out_folder, part_output_base(run, base, part), out_extension))
            break;
        if (!set_request_text(copy_request.input_table, sizeof copy_request.input_table, table)) {
            qx_message("Table name too long: %s", table.c_str(), QX_MSG_ERROR);
            break;
        }
        if (compare_data_files(mode) != 0)
            break;
    }
}

} // namespace

int compare_wildcards(int mode)
{
    wildcard_run run;
    if (!start_wildcard_run(run))
        return -1;
    const std::string out_extension = dotted_extension_of(copy_request.output_file);

    wildcard_compare = true;
    for (int i = 0; i < run.list->count; ++i) {
        /* The file is opened by its name as it is on disk. */
        const char *entry = file_entry_name(run.list->entries[i]);
        const std::string path = run.in_folder + entry;
        if (!set_request_text(copy_request.input_file, sizeof copy_request.input_file, path)) {
            qx_message("File name too long: %s", path.c_str(), QX_MSG_ERROR);
            break;
        }
        const std::string base = base_name_of(entry);
        if (member_wildcard) {
            compare_parts(run, base, out_extension, mode);
        } else if (!set_second_file(run.out_folder, base, out_extension) || compare_data_files(mode) != 0) {
            break;
        }
    }
    wildcard_compare = false;
    end_wildcard_run(run);
    return 0;
}

int compare_command(int mode)
{
    file_wildcard = has_wildcard(copy_request.input_file, "*?[") ? 1 : 0;
    member_wildcard = copy_request.input_table[0] != '\0' && has_wildcard(copy_request.input_table, "*?") ? 1 : 0;
    if (file_wildcard || member_wildcard)
        return compare_wildcards(mode);
    return compare_data_files(mode);
}
