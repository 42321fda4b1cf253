/* option_tables.cpp - reading and writing the option records. Texts in the records are UTF-8;
 * the bound text is the toolkit string the controls and the store exchange. Yes/no options are
 * stored as "Y"/"N", integers as their decimal text, strings and characters as their text,
 * keywords as their index. */
#include "gui/workflow/option_tables.h"

#include <cstdlib>
#include <cstring>

#include <wx/fileconf.h>
#include <wx/string.h>

#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"

// Moves option values between the configuration store, the texts the controls edit and the records
// of two tables, the engine's and this program's own. read_options takes each record through
// read_option_value, which derives the number and the setting text from the stored or default
// text. write_options goes the other way through write_table_record and write_option_value.
// Reading has to come first, because integer and character records are rewritten from the bound
// text that reading fills. The records own heap copies of these texts, which the two free
// functions release at the end.
#define YN OPT_YES_NO
#define INT OPT_INTEGER
#define STR OPT_STRING
#define KW OPT_KEYWORD
#define CHR OPT_CHARACTER
#define NO_WRITE OPT_GROUP_NO_WRITE
#define ROW(name, kind, def, group) {name, def, nullptr, kind, 0, group, nullptr, nullptr, nullptr}
// The keyword list is a string literal behind a const_cast, so it must never be written to or
// freed; OPT_OWNED_TEXT stays off for such rows.
#define KWROW(name, list, def) {name, def, nullptr, KW, 0, 0, const_cast<char *>(list), nullptr, nullptr}

// Rows are addressed by position, as in gui_option_table[GOR_LOG_LEVEL], so a row added or moved
// here has to keep step with the index constants. The name is also part of the store key, for
// example "Gen_Pref/log-level"; renaming a row makes its stored value unreachable.
option_record gui_option_table[GUI_OPTION_COUNT] = {
    ROW("opt-double", YN, "Y", 0),
    ROW("opt-overwrite", YN, "Y", 0),
    ROW("ar-delim-other", CHR, "", 0),
    ROW("aw-delim-other", CHR, "", 0),
    ROW("use-extend-miss_asr", YN, "N", 0),
    ROW("use-extend-miss_asw", YN, "N", 0),
    ROW("use-def-catalog-name", YN, "Y", NO_WRITE),
    ROW("stata-out-ver", INT, "1", 0),
    KWROW("excel-var-name-row",
          "AutoSense,First Non-Blank Row,No Names in Worksheet,Specify Row Explicitly", "AutoSense"),
    ROW("shorten-names-and-labels", YN, "N", 0),
    ROW("generated-prog", YN, "N", NO_WRITE),
    ROW("prog-name", STR, "%opath%/%oname%.qxcmd", 0),
    ROW("prog-file-ow", YN, "Y", 0),
    ROW("prog-outfile-ow", YN, "Y", 0),
    ROW("prog-quit", YN, "Y", 0),
    ROW("auto-log", YN, "N", 0),
    ROW("alog-name", STR, "%opath%/%oname%.qxlog", 0),
    ROW("alog-overwrite", INT, "2", 0),
    ROW("lang-used", INT, "0", NO_WRITE),
    ROW("val-brows-enable", YN, "Y", 0),
    ROW("val-brows-orient", YN, "N", 0),
    ROW("sel-input-fmt", STR, "1-2-3", 0),
    ROW("sel-output-fmt", STR, "1-2-3", 0),
    ROW("file-history_len", INT, "10", 0),
    ROW("odbc-write-fmt", STR, "", 0),
    ROW("odbc-read-fmt", INT, "0", 0),
    ROW("in-table", STR, nullptr, NO_WRITE),
    ROW("in-file", STR, nullptr, NO_WRITE),
    ROW("show-long-string-viewer", YN, "Y", 0),
    ROW("hide-long-string-viewer-automatically", YN, "Y", 0),
    ROW("long-string-viewer-width", INT, "100", 0),
    ROW("long-string-viewer-len-limit", INT, "32767", 0),
    ROW("autosize_column-labels", YN, "N", 0),
    ROW("show-var-info-viewer", YN, "Y", 0),
    ROW("hide-var-info-viewer-automatically", YN, "Y", 0),
    ROW("add-timestamp-to-log-messages", YN, "Y", 0),
    ROW("log-level", INT, "0", 0),
    ROW("clear-log-automatically", YN, "Y", 0),
    ROW("in-enc-gr-name", INT, "0", NO_WRITE),
    ROW("in-enc-lang-name", INT, "0", NO_WRITE),
    ROW("out-enc-gr-name", INT, "0", NO_WRITE),
    ROW("out-enc-lang-name", INT, "0", NO_WRITE),
    ROW("use-def-in-enc", YN, "Y", NO_WRITE),
    ROW("use-def-out-enc", YN, "Y", NO_WRITE),
    ROW("read-sas-formats-from", INT, "0", NO_WRITE),
    ROW("check-for-updates", INT, "2", NO_WRITE),
    ROW("check-for-updates-result", STR, "N", NO_WRITE),
    ROW("warn-if-encoding-errors-occured", YN, "N", 0),
    KWROW("process-spaces-in-tablename", "translate,leave,warn", "translate"),
    KWROW("process-invalid-chars-in-filename", "translate,leave,warn", "translate"),
    KWROW("convert-output-file-names", "preserve,smart,lowercase,uppercase", "smart"),
    ROW("show-odbc-full-table-name", YN, "N", 0),
    KWROW("chkb-wks-data-range", "AutoSense,Specify Named Range,Specify Explicit Range", "AutoSense"),
    ROW("show-enc_names-on-transfer-tab", YN, "Y", 0),
    ROW("spss-out-ver", INT, "0", 0),
    ROW("infile-last-used", YN, "Y", 0),
    ROW("infile-user-def-path", STR, "", 0),
    ROW("outfile-settings", INT, "0", 0),
    ROW("outfile-user-def-path", STR, "", 0),
};

namespace {

constexpr const char *old_time_pattern = "%H:%M[:%S[.%N]][%p][[[]%3c[)]]";
constexpr const char *new_time_pattern = "%H:%M[:%S[.%N]][%p][[(]%3c[)]]";

// Null while there is no application object or it has no configuration. Reads then fall back to
// their defaults and writes are dropped.
wxFileConfig *store()
{
    return p_app != nullptr ? p_app->m_p_config : nullptr;
}

// A null text, such as the default of "in-table", becomes an empty string.
wxString from_utf8(const char *text)
{
    return text != nullptr ? wxString::FromUTF8(text) : wxString();
}

void replace_setting(option_record *record, const wxString &text)
{
    std::free(record->setting);
    record->setting = strdup(text.utf8_str());
}

// The old setting is freed before the new text is copied, so text must not point into
// record->setting. A null text leaves the record without a setting.
void replace_setting(option_record *record, const char *text)
{
    std::free(record->setting);
    record->setting = text != nullptr ? strdup(text) : nullptr;
}

/* The record's text field becomes its own copy of text. The text it replaces is either the
 * program's earlier copy or the engine's heap copy, which the engine hands over to whoever
 * replaces it. */
void replace_own_text(option_record *record, const wxString &text)
{
    std::free(record->text);
    record->text = strdup(text.utf8_str());
    record->flags |= OPT_OWNED_TEXT;
}

// Parses decimal digits up to the first other character: "12abc" gives 12, and an empty or
// non-numeric text gives 0.
long leading_number(const wxString &text)
{
    return std::strtol(text.utf8_str(), nullptr, 10);
}

/* Reads key with the default; an empty key gives the default. */
wxString read_text(const wxString &key, const wxString &default_text)
{
    if (key.empty() || store() == nullptr)
        return default_text;
    return store()->Read(key, default_text);
}

long read_number(const wxString &key, long default_value)
{
    if (key.empty() || store() == nullptr)
        return default_value;
    return store()->ReadLong(key, default_value);
}

void write_text(const wxString &key, const wxString &text)
{
    if (store() != nullptr)
        store()->Write(key, text);
}

void write_number(const wxString &key, long value)
{
    if (store() != nullptr)
        store()->Write(key, value);
}

// The engine may place the keyword in the local buffer, so the text is copied into a wxString
// before the function returns.
wxString keyword_text(const option_record *record, int index)
{
    char buffer[256];
    const char *text = QX_GetKeywordText(record->text, index, buffer, sizeof buffer);
    return from_utf8(text);
}

// The word "none" counts as no character in any letter case, which matches the "NONE" kept as the
// setting of such a record.
bool is_empty_character(const wxString &text)
{
    return text.empty() || text.IsSameAs(wxS("none"), false);
}

void read_keyword(const wxString &key, option_record *record)
{
    // The default is a keyword text while the store holds an index, so the default is first looked
    // up in the list. Reordering a keyword list therefore changes the meaning of indexes already
    // stored.
    const int fallback = QX_FindKeyword(record->text, record->default_text);
    record->value = static_cast<int32_t>(read_number(key, fallback));
    const wxString setting = keyword_text(record, record->value);
    replace_setting(record, setting.empty() ? nullptr : static_cast<const char *>(setting.utf8_str()));
}

} // namespace

wxString &gui_bound_text(option_record &record)
{
    // The string is created on first use and belongs to the record. The reference stays valid
    // until free_option_values deletes the string, so nothing may remain bound to it after that.
    if (record.gui_binding == nullptr)
        record.gui_binding = new wxString;
    return *static_cast<wxString *>(record.gui_binding);
}

// An index without a record gives 0, which a caller can't tell from a real value of 0.
int engine_option_value(int index)
{
    const option_record *record = QX_GetOptionDesc(index);
    return record != nullptr ? record->value : 0;
}

// Fills one record according to its kind; an empty key means the default is taken without looking
// in the store.
void read_option_value(const wxString &key, option_record *record, int index)
{
    record->flags |= OPT_USER_SET | OPT_FROM_STORE;
    // Records of this group ignore both store and default: they start with an empty bound text and
    // value 0, and their setting is left as it was.
    if (record->group & OPT_GROUP_NO_READ) {
        gui_bound_text(*record).clear();
        record->value = 0;
        return;
    }
    const wxString default_text = from_utf8(record->default_text);
    if (record->flags & OPT_STRING) {
        wxString &bound = gui_bound_text(*record);
        bound = read_text(key, default_text);
        // Both tables are read with indexes that start at 0, so the record is compared too, or a
        // program row with the same index would match. Only a stored text exactly equal to the old
        // pattern is replaced; a pattern the user edited stays.
        if (index == QXOR_TIME_FORMAT_RD && record == QX_GetOptionDesc(QXOR_TIME_FORMAT_RD) && !key.empty() &&
            bound == wxString::FromUTF8(old_time_pattern))
            bound = wxString::FromUTF8(new_time_pattern);
        // Removes one pair of enclosing quotes: a five-character "a b" with its quotes becomes the
        // three characters between them. The length check matters for a lone quote, which both
        // starts and ends the text and would make length() - 2 wrap around.
        if (bound.length() >= 2 && bound.StartsWith(wxS("\"")) && bound.EndsWith(wxS("\"")))
            bound = bound.Mid(1, bound.length() - 2);
        // An empty string leaves text empty but makes the setting "NONE".
        replace_own_text(record, bound);
        replace_setting(record, bound.empty() ? wxString(wxS("NONE")) : bound);
    } else if (record->flags & OPT_YES_NO) {
        // With defaults only, the value and setting come straight from the default and the bound
        // text isn't touched. Writing goes by the value for this kind, so it doesn't depend on
        // that text.
        if (!key.empty()) {
            wxString &bound = gui_bound_text(*record);
            bound = read_text(key, default_text);
            record->value = QX_ParseYesNo(bound.utf8_str(), nullptr, 0);
            replace_setting(record, bound);
        } else {
            record->value = QX_ParseYesNo(record->default_text, nullptr, 0);
            replace_setting(record, record->default_text);
        }
    } else if (record->flags & OPT_INTEGER) {
        wxString &bound = gui_bound_text(*record);
        bound = read_text(key, default_text);
        record->value = static_cast<int32_t>(leading_number(bound));
        replace_setting(record, bound);
    } else if (record->flags & OPT_KEYWORD) {
        read_keyword(key, record);
    } else if (record->flags & OPT_KEYWORD_OR_CHAR) {
        gui_bound_text(*record).clear();
        read_keyword(key, record);
    } else if (record->flags & OPT_CHARACTER) {
        wxString &bound = gui_bound_text(*record);
        bound = read_text(key, default_text);
        if (is_empty_character(bound)) {
            bound.clear();
            record->value = 0;
            replace_setting(record, "NONE");
        } else {
            // The value is the code of the first character, so ";" gives 59, while the setting
            // keeps the whole text.
            record->value = static_cast<int32_t>(bound[0].GetValue());
            replace_setting(record, bound);
        }
    }
}

// Mode 1 stores the value and refreshes the record; mode 0 only refreshes the record. Any other
// mode does nothing.
void write_option_value(const wxString &key, option_record *record, int, int mode)
{
    if (mode != 0 && mode != 1)
        return;
    // In mode 0 a record with this flag keeps its present value and setting.
    if (mode == 0 && (record->flags & OPT_FROM_CONTROLS))
        return;
    const bool write = mode == 1;
    if (record->flags & OPT_STRING) {
        // A string that was never bound has nothing to write back, so its stored text and setting
        // stay.
        if (record->gui_binding == nullptr)
            return;
        const wxString &bound = gui_bound_text(*record);
        if (write)
            write_text(key, bound);
        replace_setting(record, bound.empty() ? wxString(wxS("NONE")) : bound);
    } else if (record->flags & OPT_YES_NO) {
        const wxString text = record->value != 0 ? wxS("Y") : wxS("N");
        if (write)
            write_text(key, text);
        replace_setting(record, text);
    } else if (record->flags & OPT_INTEGER) {
        const wxString &bound = gui_bound_text(*record);
        if (write)
            write_text(key, bound);
        // The bound text is the source here and the number is derived from it again, so a change
        // made only to record->value is overwritten.
        record->value = static_cast<int32_t>(leading_number(bound));
        replace_setting(record, bound);
    } else if (record->flags & OPT_KEYWORD) {
        if (write)
            write_number(key, record->value);
        replace_setting(record, keyword_text(record, record->value));
    } else if (record->flags & OPT_CHARACTER) {
        wxString &bound = gui_bound_text(*record);
        if (is_empty_character(bound)) {
            bound.clear();
            record->value = 0;
            replace_setting(record, "NONE");
        } else {
            record->value = static_cast<int32_t>(bound[0].GetValue());
            replace_setting(record, bound);
        }
        // Written after the normalization above, so a typed "none" is stored as an empty text.
        if (write)
            write_text(key, bound);
    } else if (record->flags & OPT_KEYWORD_OR_CHAR) {
        if (write)
            write_number(key, record->value);
        const wxString setting = keyword_text(record, record->value);
        // No keyword text for the value means a null setting, as in read_keyword.
        if (setting.empty())
            replace_setting(record, static_cast<const char *>(nullptr));
        else
            replace_setting(record, setting);
    }
}

// A non-zero defaults_only passes empty keys, which resets the records to their defaults without
// touching the store.
void read_options(int defaults_only)
{
    for (int i = 0; i < QX_OPTION_COUNT; i++) {
        option_record *record = QX_GetOptionDesc(i);
        if (record == nullptr)
            continue;
        const wxString key = defaults_only ? wxString() : wxS("Options/") + from_utf8(record->name);
        read_option_value(key, record, i);
    }
    for (int i = 0; i < GUI_OPTION_COUNT; i++) {
        option_record *record = &gui_option_table[i];
        const wxString key = defaults_only ? wxString() : wxS("Gen_Pref/") + from_utf8(record->name);
        read_option_value(key, record, i);
    }
    // Has to follow the second loop, which reads the program's log level; it replaces whatever
    // message level the first loop gave the engine.
    if (option_record *level = QX_GetOptionDesc(QXOR_MESSAGE_LEVEL))
        level->value = gui_option_table[GOR_LOG_LEVEL].value;
}

namespace {
void write_table_record(option_record *record, const wxString &key, int index, int save)
{
    // Refreshes the record's own text before write_option_value, which may return early and
    // updates only the setting for strings.
    if ((record->flags & OPT_STRING) && record->gui_binding != nullptr)
        replace_own_text(record, gui_bound_text(*record));
    // A record that may not be stored is still refreshed, because its mode drops from 1 to 0.
    const bool may_write = !(record->group & OPT_GROUP_NO_WRITE);
    write_option_value(key, record, index, may_write && save == 1 ? 1 : 0);
}
}

void write_options(int save)
{
    for (int i = 0; i < QX_OPTION_COUNT; i++) {
        option_record *record = QX_GetOptionDesc(i);
        if (record != nullptr)
            write_table_record(record, wxS("Options/") + from_utf8(record->name), i, save);
    }
    for (int i = 0; i < GUI_OPTION_COUNT; i++) {
        option_record *record = &gui_option_table[i];
        // Unlike engine records of this group, these rows are skipped entirely, so their settings
        // aren't refreshed here either.
        if (record->group & OPT_GROUP_NO_WRITE)
            continue;
        write_table_record(record, wxS("Gen_Pref/") + from_utf8(record->name), i, save);
    }
    // wxFileConfig keeps changes in memory until it is flushed, so this puts them on disk.
    if (store() != nullptr)
        store()->Flush();
    log_internal(nullptr, L"Settings were flushed.");
}

void free_option_values(option_record *table, int count)
{
    for (int i = 0; i < count; i++) {
        option_record *record = &table[i];
        std::free(record->setting);
        record->setting = nullptr;
        // Only a copy made by replace_own_text is freed; a keyword list is a literal and has to be
        // left alone. Clearing the pointers and the flag makes a second call harmless.
        if (record->flags & OPT_OWNED_TEXT) {
            std::free(record->text);
            record->text = nullptr;
            record->flags &= ~OPT_OWNED_TEXT;
        }
        delete static_cast<wxString *>(record->gui_binding);
        record->gui_binding = nullptr;
    }
}

// Engine records are reached one at a time through QX_GetOptionDesc, so each is passed as a table
// of one. A count above QX_OPTION_COUNT is cut to that limit.
void free_engine_option_values(int count)
{
    for (int i = 0; i < count && i < QX_OPTION_COUNT; i++) {
        option_record *record = QX_GetOptionDesc(i);
        if (record != nullptr)
            free_option_values(record, 1);
    }
}
