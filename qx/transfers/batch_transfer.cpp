/* batch_transfer.cpp - one transfer per matching file, or per matching part of each file. */
#include "qx/transfers/batch_transfer.h"
#include "qx/transfers/path_parts.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qx/transfers/copy_request.h"
#include "qx/commands/dir_listing.h"
#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"
#include "qx/transfers/transfer.h"

namespace {

/* Room for a sheet or member name asked of the engine, which refuses a longer name rather than
 * cutting it. */
constexpr size_t PART_NAME_SIZE = 4096;

char upper_ascii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}




/* name as it can be shown in a message: control characters as '?'. */
std::string printable(const std::string &name)
{
    std::string out = name;
    for (char &c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return out;
}

/* A base name that no earlier output of the batch took: base itself, or base with "_2", "_3"
 * and so on, after a warning. Names made safe for a file (A/B and A_B both become A_B) and
 * members that share a name would otherwise write one output over another. */
std::string unused_output_base(const std::string &base, std::set<std::string> &taken)
{
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n)
        name = base + "_" + std::to_string(n);
    if (name != base) {
        std::string text = "Warning: the output name " + base + " was taken by an earlier output of this batch; this one is written as " + name;
        qx_message("%s", text.c_str(), 0);
    }
    taken.insert(name);
    return name;
}

/* The output name of one transfer of the batch: folder + safe base + extension, into
 * copy_request.output_file; the safe base goes to safe_base. Bases already taken by the
 * batch's earlier outputs are made distinct. false after an error message. */
bool build_output_name(const std::string &folder, const std::string &base, const std::string &extension,
                       bool to_stdout, std::string &safe_base, std::set<std::string> &taken)
{
    char safe[SAFE_NAME_MAX + 1];
    int made = make_safe_output_name(base.c_str(), safe, sizeof safe);
    if (made < 0) {
        qx_message("Cannot make a safe output file name of: %s", printable(base).c_str(), QX_MSG_ERROR);
        return false;
    }
    safe_base = safe;
    if (made == 1)
        qx_message("Output name made safe as a file name: %s", safe, 0);
    if (to_stdout)
        return true; /* every transfer of the batch writes to standard output */
    safe_base = unused_output_base(safe_base, taken);
    std::string path = folder + safe_base;
    if (!extension.empty())
        path += "." + extension;
    if (!set_request_text(copy_request.output_file, sizeof copy_request.output_file, path)) {
        qx_message("Output file name too long: %s", printable(path).c_str(), QX_MSG_ERROR);
        return false;
    }
    return true;
}

/* Database outputs take their table name from the batch, one table per input. */
void name_output_table(const std::string &name)
{
    int code = copy_request.output_row != nullptr ? copy_request.output_row->format_code : -1;
    if (code == QXF_ACCESS || code == QXF_ODBC)
        QX_DBSetParm(engine_env, QXS_OUTPUT, QXP_TABLE, name.c_str());
}

} // namespace

int make_safe_output_name(const char *name, char *out, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (name == nullptr || name[0] == '\0' || out == nullptr)
        return -1;
    size_t length = strlen(name);
    if (length > SAFE_NAME_MAX || length + 1 > size)
        return -1;
    int changed = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool dot_run = c == '.' && ((i + 1 < length && name[i + 1] == '.') || (i > 0 && name[i - 1] == '.'));
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || dot_run) {
            out[i] = '_';
            changed = 1;
        } else {
            out[i] = static_cast<char>(c);
        }
    }
    out[length] = '\0';
    if (out[0] == '.') {
        out[0] = '_';
        changed = 1;
    }
    return changed;
}

void normalize_part_pattern(char *pattern)
{
    if (pattern == nullptr)
        return;
    char *to = pattern;
    for (const char *from = pattern; *from != '\0';) {
        if (*from != '*' && *from != '?') {
            *to++ = upper_ascii(*from++);
            continue;
        }
        int questions = 0;
        bool star = false;
        for (; *from == '*' || *from == '?'; ++from) {
            if (*from == '?')
                ++questions;
            else
                star = true;
        }
        for (int i = 0; i < questions; ++i)
            *to++ = '?';
        if (star)
            *to++ = '*';
    }
    *to = '\0';
}

int match_part_name(const char *name, const char *pattern)
{
    if (name == nullptr || pattern == nullptr)
        return 0;
    /* Iterative with one point to go back to (the last '*'), so that a pattern of many stars
     * costs at most the product of the two lengths. */
    const char *n = name;
    const char *p = pattern;
    const char *star_pattern = nullptr;
    const char *star_name = nullptr;
    while (*n != '\0') {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            star_pattern = p;
            star_name = n;
        } else if (*p != '\0' && (*p == '?' || *p == upper_ascii(*n))) {
            ++p;
            ++n;
        } else if (star_pattern != nullptr) {
            p = star_pattern;
            n = ++star_name;
        } else {
            return 0;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0' ? 1 : 0;
}

int list_input_parts(std::vector<input_part> &parts)
{
    parts.clear();
    const format_entry *row = copy_request.input_row;
    if (row == nullptr || (row->flags & (FMT_WORKSHEET | FMT_TABLE | FMT_MEMBERS)) == 0) {
        parts.push_back({std::string(), 0});
        return 0;
    }
    const int env = engine_env;
    QX_SetWksReadMode(env, 2);
    if (QX_OpenInputFile(env, row->format_code, copy_request.input_file) != 0) {
        qx_message("Error Opening: %s", copy_request.input_file, QX_MSG_ERROR);
        return -1;
    }
    char name[PART_NAME_SIZE];
    if (row->flags & FMT_WORKSHEET) {
        int n = QX_GetWksNPages(env);
        for (int i = 0; i < n; ++i) {
            if (QX_GetWksPageName(env, i, name, sizeof name) < 0)
                break;
            parts.push_back({name, i});
        }
    } else {
        int n = QX_ReadMembers(env);
        for (int i = 0; i < n; ++i) {
            if (QX_GetMemberName(env, i, name, sizeof name) != 0)
                break;
            parts.push_back({name, i});
        }
    }
    QX_CloseFiles(env);
    return static_cast<int>(parts.size());
}

file_list *list_wildcard_inputs(void)
{
    file_list *list = list_files(copy_request.input_file, nullptr, 1);
    if (list == nullptr || list->count == 0) {
        qx_message("Sorry, no files found for spec: %s", copy_request.input_file, QX_MSG_ERROR);
        free_file_list(list);
        return nullptr;
    }
    return list;
}

bool start_wildcard_run(wildcard_run &run)
{
    run.pattern[0] = '\0';
    if (member_wildcard) {
        memcpy(run.pattern, copy_request.input_table, sizeof run.pattern);
        normalize_part_pattern(run.pattern);
    }
    if (!copy_request.quiet_given)
        quiet_level = 0;
    run.list = list_wildcard_inputs();
    if (run.list == nullptr)
        return false;
    run.in_folder = folder_of(copy_request.input_file);
    run.out_folder = folder_of(copy_request.output_file);
    run.worksheet = copy_request.input_row != nullptr && (copy_request.input_row->flags & FMT_WORKSHEET) != 0;
    return true;
}

void end_wildcard_run(wildcard_run &run)
{
    if (!types_file_keep)
        types_file_name[0] = '\0';
    release_pending_text(&drop_keep_text);
    free_file_list(run.list);
    run.list = nullptr;
}

std::string part_output_base(const wildcard_run &run, const std::string &base, const input_part &part)
{
    return run.list->count > 1 ? base + "_" + part.name : part.name;
}

std::string part_table(const wildcard_run &run, const input_part &part)
{
    return run.worksheet ? std::to_string(part.index + 1) : part.name;
}

namespace {

/* The state of one batch: its run, where its outputs go, and its failures. */
struct batch {
    wildcard_run run;
    std::string out_extension;
    bool to_stdout = false;
    int failures = 0;          /* outputs not written */
    int written_with_errors = 0; /* outputs written while errors were reported */
    bool stop = false;
    std::set<std::string> taken_outputs; /* output base names written so far */

    /* A failed transfer counts once; under -ws the batch goes on after a blank error line. */
    void failed()
    {
        ++failures;
        if (copy_request.skip_failed_files)
            qx_message("\n", nullptr, QX_MSG_ERROR);
        else
            stop = true;
    }
};

/* One transfer of the batch: a failure wrote nothing; a transfer that ended well but
 * reported errors on its way wrote its output with errors. */
void run_counted(batch &b)
{
    const int errors_before = error_count;
    if (run_transfer() != 0)
        b.failed();
    else if (error_count > errors_before)
        ++b.written_with_errors;
}

/* One transfer of the batch, into the output named after out_base. */
void transfer_one(batch &b, const std::string &out_base)
{
    std::string safe_base;
    if (!build_output_name(b.run.out_folder, out_base, b.out_extension, b.to_stdout, safe_base, b.taken_outputs)) {
        b.failed();
        return;
    }
    name_output_table(safe_base);
    run_counted(b);
}

/* One transfer per part of the current input file that matches the pattern. -1 when the file
 * cannot be opened to list its parts (the batch ends), else 0. */
int transfer_parts(batch &b, const std::string &base)
{
    std::vector<input_part> parts;
    int n = list_input_parts(parts);
    if (n < 0)
        return -1;
    for (int j = 0; j < n && !b.stop; ++j) {
        const input_part &part = parts[static_cast<size_t>(j)];
        if (!match_part_name(part.name.c_str(), b.run.pattern))
            continue;
        std::string safe_base;
        if (!build_output_name(b.run.out_folder, part_output_base(b.run, base, part), b.out_extension,
                               b.to_stdout, safe_base, b.taken_outputs)) {
            b.failed();
            continue;
        }
        std::string table = part_table(b.run, part);
        if (!set_request_text(copy_request.input_table, sizeof copy_request.input_table, table)) {
            qx_message("Input table name too long: %s", printable(table).c_str(), QX_MSG_ERROR);
            b.failed();
            continue;
        }
        name_output_table(safe_base);
        /* By its position: members may share a name, and each is transferred once. */
        copy_request.input_member_index = b.run.worksheet ? -1 : part.index;
        run_counted(b);
        copy_request.input_member_index = -1;
    }
    return 0;
}

/* "N files were" or "1 file was", then what. */
std::string files_text(int count, const char *what)
{
    return "\n**** " + std::to_string(count) + " file" + (count > 1 ? "s were " : " was ") + what +
           ". ****\nPlease check the output messages or log.\n";
}

/* The closing report of a batch with failures: the files not written, the files written with
 * errors, or the cancellation of the rest. */
void report_failures(const batch &b)
{
    if (b.failures > 0 && !copy_request.skip_failed_files) {
        qx_message("\n**** Batch transfer was canceled. Please check the output messages or log. ****\n"
                   "If you wish to skip files with errors re-run with the \"-ws\" switch.",
                   nullptr, QX_MSG_ERROR);
        return;
    }
    if (b.failures > 0)
        qx_message(files_text(b.failures, "not transferred").c_str(), nullptr, QX_MSG_ERROR);
    if (b.written_with_errors > 0)
        qx_message(files_text(b.written_with_errors, "transferred with errors").c_str(), nullptr, QX_MSG_ERROR);
}

} // namespace

int run_batch_transfer(void)
{
    batch b;
    if (!start_wildcard_run(b.run))
        return -1;
    b.out_extension = extension_of(copy_request.output_file);
    b.to_stdout = strcmp(copy_request.output_file, "stdout") == 0;

    int result = 0;
    const file_list *list = b.run.list;
    for (int i = 0; i < list->count && !b.stop; ++i) {
        const char *entry = file_entry_name(list->entries[i]);
        /* The file is opened by its name as it is on disk. */
        const std::string path = b.run.in_folder + entry;
        if (!set_request_text(copy_request.input_file, sizeof copy_request.input_file, path)) {
            qx_message("Input file name too long: %s", printable(path).c_str(), QX_MSG_ERROR);
            b.failed();
            continue;
        }
        if (!member_wildcard) {
            transfer_one(b, base_name_of(entry));
        } else if (transfer_parts(b, base_name_of(entry)) != 0) {
            result = -1;
            break;
        }
    }
    end_wildcard_run(b.run);
    /* The where text served the batch; only a text kept until replaced outlives it. */
    if (program_transfer_settings.field[QXTS_WHERE_LIFETIME] != 2)
        release_pending_text(&where_text);
    if (result != 0)
        return result;
    report_failures(b);
    return 0;
}
