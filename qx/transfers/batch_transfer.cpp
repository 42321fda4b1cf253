/* batch_transfer.cpp - one transfer per matching file, or per matching part of each file. */
#include "qx/transfers/batch_transfer.h"
#include "qx/transfers/path_parts.h"

#include <cstring>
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

/* Copies text into a copy_request field of size bytes; false (nothing copied) when it does not
 * fit. */
bool set_field(char *field, size_t size, const std::string &text)
{
    if (text.size() + 1 > size)
        return false;
    memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

/* The output name of one transfer of the batch: folder + safe base + extension, into
 * copy_request.output_file; the safe base goes to safe_base. false after an error message. */
bool build_output_name(const std::string &folder, const std::string &base, const std::string &extension,
                       bool to_stdout, std::string &safe_base)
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
    std::string path = folder + safe_base;
    if (!extension.empty())
        path += "." + extension;
    if (!set_field(copy_request.output_file, sizeof copy_request.output_file, path)) {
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

int run_batch_transfer(void)
{
    char pattern[COPY_TEXT_SIZE] = "";
    if (member_wildcard)
        memcpy(pattern, copy_request.input_table, sizeof pattern);
    if (!copy_request.quiet_given)
        quiet_level = 0;

    file_list *list = list_wildcard_inputs();
    if (list == nullptr)
        return -1;

    const std::string in_folder = folder_of(copy_request.input_file);
    const std::string out_folder = folder_of(copy_request.output_file);
    const std::string out_extension = extension_of(copy_request.output_file);
    const bool to_stdout = strcmp(copy_request.output_file, "stdout") == 0;
    const bool worksheet = copy_request.input_row != nullptr && (copy_request.input_row->flags & FMT_WORKSHEET) != 0;

    int failures = 0;
    bool stop = false;
    int result = 0;
    /* A failed transfer counts once; under -ws the batch goes on after a blank error line. */
    auto failed = [&]() {
        ++failures;
        if (copy_request.skip_failed_files)
            qx_message("\n", nullptr, QX_MSG_ERROR);
        else
            stop = true;
    };

    for (int i = 0; i < list->count && !stop; ++i) {
        const char *entry = file_entry_name(list->entries[i]);
        /* The file is opened by its name as it is on disk. */
        if (!set_field(copy_request.input_file, sizeof copy_request.input_file, in_folder + entry)) {
            qx_message("Input file name too long: %s", printable(in_folder + entry).c_str(), QX_MSG_ERROR);
            failed();
            continue;
        }
        const std::string base = base_name_of(entry);

        if (!member_wildcard) {
            std::string safe_base;
            if (!build_output_name(out_folder, base, out_extension, to_stdout, safe_base)) {
                failed();
                continue;
            }
            name_output_table(safe_base);
            if (run_transfer() != 0)
                failed();
            continue;
        }

        std::vector<input_part> parts;
        int n = list_input_parts(parts);
        if (n == 0)
            continue;
        if (n < 0) {
            result = -1;
            break;
        }
        normalize_part_pattern(pattern);
        for (int j = 0; j < n && !stop; ++j) {
            const input_part &part = parts[static_cast<size_t>(j)];
            if (!match_part_name(part.name.c_str(), pattern))
                continue;
            std::string out_base = list->count > 1 ? base + "_" + part.name : part.name;
            std::string safe_base;
            if (!build_output_name(out_folder, out_base, out_extension, to_stdout, safe_base)) {
                failed();
                continue;
            }
            std::string table = worksheet ? std::to_string(part.index + 1) : part.name;
            if (!set_field(copy_request.input_table, sizeof copy_request.input_table, table)) {
                qx_message("Input table name too long: %s", printable(table).c_str(), QX_MSG_ERROR);
                failed();
                continue;
            }
            name_output_table(safe_base);
            if (run_transfer() != 0)
                failed();
        }
    }

    if (!types_file_keep)
        types_file_name[0] = '\0';
    release_pending_text(&drop_keep_text);
    free_file_list(list);
    if (result != 0)
        return result;

    if (failures > 0) {
        if (copy_request.skip_failed_files) {
            std::string text = "\n**** " + std::to_string(failures) + " file" +
                               (failures > 1 ? "s were" : " was") +
                               " transferred with errors. ****\nPlease check the output messages or log.\n";
            qx_message(text.c_str(), nullptr, QX_MSG_ERROR);
        } else {
            qx_message("\n**** Batch transfer was canceled.Please check the output messages or log. ****\n"
                       "If you wish to skip files with errors re-run with the \"-ws\" switch.",
                       nullptr, QX_MSG_ERROR);
        }
    }
    return 0;
}
