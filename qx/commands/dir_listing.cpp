/* dir_listing.cpp - wildcard file lists for dir, batches, compares and combine. */
#include "qx/commands/dir_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <string>

#include "common/text_nocase.h"

namespace {

bool is_continuation_byte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

/* '*' matches any run of characters, '?' exactly one (a whole UTF-8 sequence); every other
 * character matches itself, with its case. */
bool wildcard_match(const char *pattern, const char *name)
{
    const char *star = nullptr; /* the last '*' seen, for backtracking */
    const char *star_name = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            star_name = name;
        } else if (*pattern == '?') {
            ++pattern;
            ++name;
            while (is_continuation_byte(static_cast<unsigned char>(*name)))
                ++name;
        } else if (*pattern != '\0' && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            /* Let the last '*' take one more character and try again. */
            pattern = star + 1;
            ++star_name;
            while (is_continuation_byte(static_cast<unsigned char>(*star_name)))
                ++star_name;
            name = star_name;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

file_entry *make_entry(const char *name, const struct stat &info)
{
    size_t length = strlen(name);
    file_entry *entry = static_cast<file_entry *>(malloc(sizeof(file_entry) + length + 1));
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    entry->size = static_cast<float>(static_cast<uint32_t>(info.st_size) / 1000.0);
    struct tm local = {};
    time_t written = info.st_mtime;
    if (localtime_r(&written, &local) != nullptr) {
        entry->month = static_cast<uint16_t>(local.tm_mon + 1);
        entry->day = static_cast<uint16_t>(local.tm_mday);
        entry->year = static_cast<uint16_t>(local.tm_year + 1900);
        entry->hour = static_cast<uint16_t>(local.tm_hour);
        entry->minute = static_cast<uint16_t>(local.tm_min);
    } else {
        entry->month = entry->day = entry->year = entry->hour = entry->minute = 0;
    }
    entry->name = reinterpret_cast<char *>(entry + 1);
    memcpy(entry->name, name, length + 1);
    return entry;
}

void free_chain(file_entry *entry)
{
    while (entry != nullptr) {
        file_entry *next = entry->next;
        free(entry);
        entry = next;
    }
}

/* The folder part of a pattern (taken literally; "." when there is none) and its name part,
 * which may hold wildcards. false when the name part is empty. */
bool split_pattern(const std::string &full, std::string &folder, std::string &name_pattern)
{
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name_pattern = full;
    } else {
        folder = (slash == 0) ? "/" : full.substr(0, slash);
        name_pattern = full.substr(slash + 1);
    }
    return !name_pattern.empty();
}

/* Chains the files of dir whose names match name_pattern to list, in reading order. Returns
 * whether any name matched, left-out names (hidden, too long, folders) included. */
bool read_matching_entries(DIR *dir, const std::string &folder, const std::string &name_pattern,
                           file_list *list)
{
    bool found_any = false;
    std::string path;
    while (list->count < INT32_MAX) {
        struct dirent *item = readdir(dir);
        if (item == nullptr)
            break;
        if (!wildcard_match(name_pattern.c_str(), item->d_name))
            continue;
        found_any = true;
        if (item->d_name[0] == '.' || strlen(item->d_name) > LIST_NAME_MAX)
            continue;
        path = folder;
        if (path.back() != '/')
            path += '/';
        path += item->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        file_entry *entry = make_entry(item->d_name, info);
        if (entry == nullptr)
            break; /* out of memory: keep what was read */
        if (list->last != nullptr)
            list->last->next = entry;
        else
            list->first = entry;
        list->last = entry;
        ++list->count;
    }
    return found_any;
}

/* The entries array of the chain, sorted when asked for. false when memory runs out. */
bool index_entries(file_list *list, int sorted)
{
    if (list->count == 0)
        return true;
    list->entries = static_cast<file_entry **>(malloc(sizeof(file_entry *) * list->count));
    if (list->entries == nullptr)
        return false;
    int i = 0;
    for (file_entry *entry = list->first; entry != nullptr; entry = entry->next)
        list->entries[i++] = entry;
    if (sorted)
        qsort(list->entries, list->count, sizeof(file_entry *), compare_file_entries);
    return true;
}

} // namespace

file_list *list_files(const char *pattern, const char *suffix, int sorted)
{
    if (pattern == nullptr)
        return nullptr;
    std::string full = pattern;
    if (suffix != nullptr)
        full += suffix;
    if (full.size() > LIST_PATTERN_MAX)
        return nullptr;
    std::string folder;
    std::string name_pattern;
    if (!split_pattern(full, folder, name_pattern))
        return nullptr;

    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return nullptr;
    file_list *list = static_cast<file_list *>(calloc(1, sizeof(file_list)));
    if (list == nullptr) {
        closedir(dir);
        return nullptr;
    }
    const bool found_any = read_matching_entries(dir, folder, name_pattern, list);
    closedir(dir);
    if (!found_any || !index_entries(list, sorted)) {
        free_file_list(list);
        return nullptr;
    }
    return list;
}

int compare_file_entries(const void *a, const void *b)
{
    const unsigned char *x =
        reinterpret_cast<const unsigned char *>((*static_cast<file_entry *const *>(a))->name);
    const unsigned char *y =
        reinterpret_cast<const unsigned char *>((*static_cast<file_entry *const *>(b))->name);
    for (size_t i = 0;; ++i) {
        int cx = ascii_lower(x[i]);
        int cy = ascii_lower(y[i]);
        if (cx != cy)
            return cx - cy;
        if (cx == 0)
            break;
    }
    return strcmp(reinterpret_cast<const char *>(x), reinterpret_cast<const char *>(y));
}

const char *file_entry_name(const file_entry *entry)
{
    return entry != nullptr ? entry->name : nullptr;
}

int format_dir_line(const file_list *list, int index, char *line, size_t size)
{
    if (line == nullptr || size == 0)
        return -1;
    line[0] = '\0';
    if (list == nullptr || index < 0 || index >= list->count)
        return -1;
    const file_entry *entry = list->entries[index];
    char size_text[32];
    snprintf(size_text, sizeof size_text, "%7.1fk", static_cast<double>(entry->size));
    int written = snprintf(line, size, "%8s   %2d/%02d/%02d %2d:%02d  %s", size_text, entry->month,
                           entry->day, entry->year % 100, entry->hour, entry->minute, entry->name);
    if (written < 0 || static_cast<size_t>(written) >= size) {
        line[0] = '\0';
        return -1;
    }
    return 0;
}

void free_file_list(file_list *list)
{
    if (list == nullptr)
        return;
    free_chain(list->first);
    free(list->entries);
    free(list);
}
