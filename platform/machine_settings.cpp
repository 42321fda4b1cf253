/* machine_settings.cpp - the read-only INI file of machine-wide settings.
 *
 * Sections are registry key paths and lines are values. Key paths and value names are
 * compared without regard to ASCII letter case, as the registry compares them, and leading
 * and trailing backslashes of a key path do not count, so "[SOFTWARE\Orlenby\Dravonel12]"
 * answers for "SOFTWARE\Orlenby\Dravonel12\". Whole-line comments start with ';' or '#'.
 */
#include "platform/machine_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trim(const std::string &text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) begin++;
    while (end > begin && is_blank(text[end - 1])) end--;
    return text.substr(begin, end - begin);
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// A key path without its leading and trailing backslashes and blanks.
std::string normalise_key(const std::string &key)
{
    std::string k = trim(key);
    size_t begin = 0, end = k.size();
    while (begin < end && k[begin] == '\\') begin++;
    while (end > begin && k[end - 1] == '\\') end--;
    return k.substr(begin, end - begin);
}

} // namespace

const char *machine_settings_path(void)
{
    const char *path = getenv(MACHINE_SETTINGS_ENV);
    return (path != NULL && path[0] != '\0') ? path : MACHINE_SETTINGS_DEFAULT_PATH;
}

int read_hklm_value(const char *key_path, const char *value_name, char *buffer, size_t *size)
{
    if (key_path == NULL || value_name == NULL || buffer == NULL || size == NULL || *size == 0)
        return -1;
    buffer[0] = '\0';

    FILE *file = fopen(machine_settings_path(), "r");
    if (file == NULL) return -1;

    const std::string wanted_key = normalise_key(key_path);
    const std::string wanted_name = trim(value_name);
    bool in_section = false, found = false;
    std::string value;

    char *line = NULL;
    size_t capacity = 0;
    ssize_t length;
    bool first_line = true;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        std::string text(line, (size_t)length);
        if (first_line && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        first_line = false;
        text = trim(text);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            size_t close = text.rfind(']');
            // A broken section line ends the section before it, so that its values are not
            // taken for another key's.
            in_section = close != std::string::npos &&
                         equal_nocase(normalise_key(text.substr(1, close - 1)), wanted_key);
            continue;
        }
        if (!in_section) continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (!equal_nocase(trim(text.substr(0, equals)), wanted_name)) continue;
        value = trim(text.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = true; // a later line of the same name replaces an earlier one
    }
    bool read_failed = ferror(file) != 0;
    free(line);
    fclose(file);
    if (!found || read_failed) return -1;
    if (value.find('\0') != std::string::npos) return -1;

    if (value.size() + 1 > *size) {
        *size = value.size() + 1;
        return -1;
    }
    memcpy(buffer, value.c_str(), value.size() + 1);
    *size = value.size() + 1;
    return 0;
}
