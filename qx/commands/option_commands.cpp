/* option_commands.cpp - set, set_opt, the option listings and the group help. */
#include "qx/commands/option_commands.h"
#include "qx/program/program_version.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "qx/language/messages.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"
#include "common/utf8_file.h"
#include "common/text_nocase.h"
#include "qx/language/command_handlers.h"

const char *const option_groups[9] = {
    "general", "date", "SAS", "ASCII", "worksheet", "ODBC", "XML", "format-specific", "encoding",
};

namespace {

/* Size of the buffer the engine writes a yes/no complaint into. */
constexpr size_t COMPLAINT_SIZE = 256;

/* Version text of the dump header. */
constexpr const char *DUMP_VERSION = QX_PROGRAM_VERSION;

void show_complaint(const char *complaint)
{
    if (complaint[0] != '\0')
        qx_message(complaint, nullptr, 0);
}

/* A decimal long integer as the C library's atol reads it (leading white space, a sign, digits
 * up to the first other character, none giving 0), held within the 32-bit value field. */
int32_t read_integer(const char *text)
{
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = (*text++ == '-');
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        if (v > static_cast<long long>(INT32_MAX) + 1)
            v = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return static_cast<int32_t>(v);
}

/* The code of a text's first character as a signed byte. */
int32_t first_char_code(const char *text)
{
    return static_cast<signed char>(text[0]);
}

/* The kind of a record: the first of the kind bits that is set, in the order qx tests them. */
uint32_t option_kind(uint32_t flags)
{
    static const uint32_t order[] = {OPT_YES_NO, OPT_STRING, OPT_KEYWORD_OR_CHAR,
                                     OPT_KEYWORD, OPT_INTEGER, OPT_CHARACTER};
    for (uint32_t kind : order) {
        if (flags & kind)
            return kind;
    }
    return 0;
}

/* The versions an output format can be asked for: Stata 4 to 14 (a later number writes what
 * 14 writes) and SPSS 12 to 18; 5 or 8 (and their words y and n) for SAS transport files; 97
 * or 2000 for Access. Empty leaves each format its default. */
constexpr const char *OUT_VERSION_WORDS =
    "a number from 4 to 18 (Stata 4-14, SPSS 12-18), 5 or 8 (SAS transport), 97 or 2000 (Access)";

bool is_output_version(const char *value)
{
    if (value[0] == '\0')
        return true;
    static const char *const words[] = {"y", "yes", "n", "no", "97", "2000"};
    for (const char *word : words) {
        if (text_equal_nocase(value, word))
            return true;
    }
    char *end = nullptr;
    long number = strtol(value, &end, 10);
    return end != value && *end == '\0' && value[0] >= '0' && value[0] <= '9' && number >= 4 && number <= 18;
}

/* "a, b or c" from a keyword list "a,b,c". */
std::string keyword_words(const char *list)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = list != nullptr ? list : ""; ; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

/* A value the record does not take: the refusal, then the words it takes. */
void refuse_value(const char *value, const char *name, const char *valid)
{
    qx_message("Invalid parameter in SET command: %s ", value, 0);
    std::string hint = std::string(name != nullptr ? name : "") + " takes " + valid;
    qx_message("%s", hint.c_str(), 0);
}

/* Sets one record from value by its kind. Returns -1 when the value is a keyword the record
 * does not know: the search then ends and the record keeps its setting. */
int set_by_kind(int index, option_record *record, const char *value)
{
    char complaint[COMPLAINT_SIZE] = "";
    switch (option_kind(record->flags)) {
    case OPT_YES_NO:
        record->value = QX_ParseYesNo(value, complaint, sizeof complaint);
        show_complaint(complaint);
        if (index == QXOR_AUTO_OPTIMIZE)
            program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] = record->value;
        break;
    case OPT_STRING:
        if (index == QXOR_OUT_VERSION && !is_output_version(value)) {
            refuse_value(value, record->name, OUT_VERSION_WORDS);
            return -1;
        }
        QX_AssignString(&record->text, value, 1);
        record->flags |= OPT_OWNED_TEXT;
        break;
    case OPT_KEYWORD_OR_CHAR: {
        int found = QX_FindKeyword(record->text, value);
        record->value = found >= 0 ? found : first_char_code(value);
        break;
    }
    case OPT_KEYWORD: {
        int found = QX_FindKeyword(record->text, value);
        if (found < 0) {
            refuse_value(value, record->name, keyword_words(record->text).c_str());
            return -1;
        }
        record->value = found;
        break;
    }
    case OPT_INTEGER:
        record->value = read_integer(value);
        break;
    case OPT_CHARACTER:
        record->value = text_equal_nocase(value, "none") ? 0 : first_char_code(value);
        break;
    default:
        qx_message("Internal Error - unsupported option type", nullptr, 0);
        break;
    }
    return 0;
}

bool record_matches(int index, const option_record *record, const char *name)
{
    if (index == QXOR_DROP_KEEP && text_equal_nocase(name, "drop-keep"))
        return true;
    return record->name != nullptr && text_equal_nocase(record->name, name);
}

/* The value text a listing shows for a record. A record without one shows its placeholder
 * (QXOR_FORMATS_CATALOG, QXOR_FORMATS_DATASET) or nothing. */
const char *listed_value(int index, const option_record *record, int mode)
{
    const char *value = record->default_text;
    if (mode != LIST_OPTIONS_LIST && record->setting != nullptr)
        value = record->setting;
    if (value == nullptr) {
        if (index == QXOR_FORMATS_CATALOG)
            value = "FORMATS";
        else if (index == QXOR_FORMATS_DATASET)
            value = "SAS_FMTS";
        else
            value = "";
    }
    return value;
}

void upper_in_place(char *text)
{
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - ('a' - 'A'));
    }
}

void write_listing_line(FILE *file, const option_record *record, const char *value)
{
    const char *name = record->name != nullptr ? record->name : "";
    const char *description = record->description != nullptr ? record->description : "";
    if (strchr(value, ' ') == nullptr)
        fprintf(file, "set %-18s %-18s        // %s\n", name, value, description);
    else
        fprintf(file, "set %-18s \"%-18s\" // %s\n", name, value, description);
}

void write_dump_line(FILE *file, int index, option_record *record)
{
    const char *name = record->name != nullptr ? record->name : "";
    std::vector<char> copy;
    const char *value;
    if (record->setting != nullptr) {
        /* The stored setting itself becomes upper case, as later show listings then print. */
        upper_in_place(record->setting);
        value = record->setting;
    } else {
        const char *listed = listed_value(index, record, LIST_OPTIONS_DUMP);
        copy.assign(listed, listed + strlen(listed) + 1);
        upper_in_place(copy.data());
        value = copy.data();
    }
    if (strchr(value, ' ') == nullptr)
        fprintf(file, "set %-18s %-18s\n", name, value);
    else
        fprintf(file, "set %-18s \"%-18s\"\n", name, value);
}

} // namespace

std::string option_valid_words(int index)
{
    const option_record *record = QX_GetOptionDesc(index);
    if (record == nullptr)
        return std::string();
    switch (option_kind(record->flags)) {
    case OPT_YES_NO:
        return "yes or no";
    case OPT_STRING:
        return index == QXOR_OUT_VERSION ? OUT_VERSION_WORDS : "a text";
    case OPT_KEYWORD_OR_CHAR:
        return keyword_words(record->text) + ", or a single character";
    case OPT_KEYWORD:
        return keyword_words(record->text);
    case OPT_INTEGER:
        return "a whole number";
    case OPT_CHARACTER:
        return "a single character, or none";
    default:
        return std::string();
    }
}

void set_command(const char *name, const char *value)
{
    if (name == nullptr) {
        qx_message("Invalid 'set' command - first parameter missing", nullptr, 0);
        return;
    }
    if (value == nullptr) {
        qx_message("Invalid 'set' command - second parameter missing", nullptr, 0);
        return;
    }
    if (text_equal_nocase(name, "dump-opt")) {
        list_options(value, LIST_OPTIONS_DUMP);
        return;
    }
    if (text_equal_nocase(name, "list")) {
        list_options(value, LIST_OPTIONS_LIST);
        return;
    }
    if (text_equal_nocase(name, "show")) {
        list_options(value, LIST_OPTIONS_SHOW);
        return;
    }
    if (text_equal_nocase(name, "auto-optimize")) {
        char complaint[COMPLAINT_SIZE] = "";
        program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] = QX_ParseYesNo(value, complaint, sizeof complaint);
        show_complaint(complaint);
    }

    bool matched = false;
    for (int i = 0; i < QX_OPTION_COUNT; ++i) {
        option_record *record = QX_GetOptionDesc(i);
        if (record == nullptr || !record_matches(i, record, name))
            continue;
        matched = true;
        if (set_by_kind(i, record, value) != 0)
            return;
        QX_AssignString(&record->setting, value, 1);
        record->flags |= OPT_USER_SET;
    }
    if (!matched)
        qx_message("Invalid SET command: set %s ", name, 0);
}

int list_options(const char *file_name, int mode)
{
    FILE *file = utf8_fopen(file_name, "w");
    if (file == nullptr) {
        qx_message("Cannot open file %s", file_name, 0);
        return -1;
    }
    if (mode == LIST_OPTIONS_DUMP) {
        char date[128] = "";
        if (QX_FormatIDate(engine_env, -1000000.0, "%B %d, %Y at %h:%0M %p", date, sizeof date) < 0)
            date[0] = '\0';
        fprintf(file, "//This Dravonel v%s file was generated %s\n", DUMP_VERSION, date);
        for (int i = 0; i < QX_OPTION_COUNT; ++i) {
            option_record *record = QX_GetOptionDesc(i);
            if (record != nullptr)
                write_dump_line(file, i, record);
        }
    } else {
        bool show = (mode == LIST_OPTIONS_SHOW);
        fprintf(file, "// You %s set the following options with the 'set' command\n\n",
                show ? "have" : "can");
        fprintf(file, "//  %-18s %-18s           %s\n", "Option", show ? "Setting" : "Default",
                "Description");
        fprintf(file, "//  %-18s %-18s           %s\n\n", "=======", "=======", "===========");
        for (int i = 0; i < QX_OPTION_COUNT; ++i) {
            const option_record *record = QX_GetOptionDesc(i);
            if (record == nullptr)
                continue;
            if (show ? (record->flags & OPT_USER_SET) == 0 : (record->flags & OPT_HIDDEN) != 0)
                continue;
            write_listing_line(file, record, listed_value(i, record, mode));
        }
    }
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0)
        failed = true;
    if (failed) {
        qx_message("Cannot write file %s", file_name, 0);
        return -1;
    }
    return 0;
}

void list_option_group(int group, const char *group_name)
{
    qx_message("You can set the following %s options:", group_name, 0);
    for (int i = 0; i < QX_OPTION_COUNT; ++i) {
        const option_record *record = QX_GetOptionDesc(i);
        if (record == nullptr || (record->flags & OPT_HIDDEN) != 0 ||
            static_cast<int>(record->group & OPT_GROUP_MASK) != group)
            continue;
        /* name in 18 columns, " - ", the description, three blanks; sized to fit */
        const char *name = record->name != nullptr ? record->name : "";
        const char *description = record->description != nullptr ? record->description : "";
        std::vector<char> line(strlen(name) + strlen(description) + 32);
        snprintf(line.data(), line.size(), "%-18s - %s   ", name, description);
        qx_message("%s", line.data(), 0);
    }
}

void help_set(const char *word)
{
    if (word == nullptr)
        word = "";
    if (text_equal_nocase(word, "all")) {
        for (int group = 0; group < 9; ++group) {
            if (group > 0)
                qx_message("\n", nullptr, 0);
            list_option_group(group, option_groups[group]);
        }
        return;
    }
    for (int group = 0; group < 9; ++group) {
        if (text_equal_nocase(word, option_groups[group])) {
            list_option_group(group, option_groups[group]);
            return;
        }
    }
    qx_message("type 'help set general,date,sas,ascii,worksheet,odbc,xml,format-specific, "
               "encoding or all'",
               nullptr, 0);
}

void reset_options(void)
{
    for (int i = 0; i < QX_OPTION_COUNT; ++i) {
        option_record *record = QX_GetOptionDesc(i);
        if (record == nullptr)
            continue;
        if (record->flags & OPT_USER_SET) {
            free(record->setting);
            record->setting = nullptr;
            record->flags &= ~OPT_USER_SET;
            record->value = 0;
        }
        if ((record->flags & OPT_OWNED_TEXT) && record->text != nullptr) {
            free(record->text);
            record->text = nullptr;
            record->flags &= ~OPT_OWNED_TEXT;
        }
    }
}

void set_out_version_text(const char *text)
{
    const char *stored = text;
    if (text == nullptr || text[0] == '\0' || text[0] == '-')
        stored = "y";
    else if (text[0] == '+')
        stored = "n";
    option_record *record = QX_GetOptionDesc(QXOR_OUT_VERSION);
    if (record == nullptr)
        return;
    /* A version no format has fails the statement, as set refuses it. */
    if (!is_output_version(stored)) {
        std::string refusal = std::string("Invalid output version in switch: -v") + stored + " (" +
                              (record->name != nullptr ? record->name : "") + " takes " + OUT_VERSION_WORDS + ")";
        qx_message("%s", refusal.c_str(), QX_MSG_ERROR);
        return;
    }
    QX_AssignString(&record->text, stored, 1);
    record->flags |= OPT_OWNED_TEXT;
}

int preserve_widths_value(void)
{
    const option_record *record = QX_GetOptionDesc(QXOR_PRESERVE_WIDTHS);
    return record != nullptr ? record->value : 0;
}

void copy_heap_text(char **slot, const char *text)
{
    if (slot == nullptr)
        return;
    *slot = nullptr;
    if (text == nullptr)
        return;
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(size));
    if (copy != nullptr)
        memcpy(copy, text, size);
    *slot = copy;
}

void replace_heap_text(char **slot, const char *text)
{
    if (slot == nullptr)
        return;
    if (*slot != nullptr && text != nullptr && strcmp(*slot, text) == 0)
        return;
    free(*slot);
    copy_heap_text(slot, text);
}

int cmd_set(char **words, int count)
{
    set_command(word_at(words, count, 0), word_at(words, count, 1));
    return 0;
}

int cmd_set_opt(char **words, int count)
{
    (void)words;
    (void)count;
    reset_options();
    return 0;
}

/* docfile [FILE]: the engine's documentation file; without a file, none. */
int cmd_docfile(char **words, int count)
{
    QX_SetOption(engine_env, QXO_DOC_FILE, 0, word_at(words, count, 0));
    return 0;
}
