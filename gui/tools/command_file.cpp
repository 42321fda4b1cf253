/* command_file.cpp - the text of a transfer's command file: header, log statement, option
 * statements, keep or drop list, target types, where statement and the copy statement. */
#include "gui/tools/command_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/workflow/format_catalogue.h"

namespace {

/* The common check; semicolon false for values of statements that end at their line end. */
std::string word_problem(const std::string &text, const char *what, bool semicolon)
{
    // Stays null while the text is acceptable. The tests run as one chain, so only the first
    // problem in this order is named: a text with both a double quote and a ';' is reported for
    // the quote.
    const char *why = nullptr;
    if (text.find('"') != std::string::npos)
        why = "a double quote";
    else if (text.find('\'') != std::string::npos)
        why = "a single quote";
    else if (semicolon && text.find(';') != std::string::npos)
        why = "a ';'";
    else if (text.find("//") != std::string::npos)
        why = "\"//\"";
    else
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20) {
                // The cast to unsigned char above matters: bytes of UTF-8 characters from 0x80 up
                // would be negative in a signed char and be refused as control characters. A tab
                // counts as a control character here.
                why = c == '\n' || c == '\r' ? "a line break" : "a control character";
                break;
            }
    if (why == nullptr)
        return std::string();
    return std::string("The ") + what + " \"" + text + "\" holds " + why +
           ", which the command processor cannot read back. The command file was not written.";
}


// Most statements outside the set lines carry this ending, often in front as well, while set lines
// end in a bare "\n".
const char CRLF[] = "\r\n";

std::string trim_right(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                              text.back() == '\n'))
        text.pop_back();
    return text;
}

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string lower_ascii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

/* "%-18s": the name padded with blanks to 18 characters. */
std::string padded(const std::string &name)
{
    std::string out = name;
    // The test keeps the unsigned subtraction from wrapping. A 7-character name gains 11 blanks;
    // one of 20 stays whole, and the callers add a blank of their own, so name and value never run
    // together.
    if (out.size() < 18)
        out.append(18 - out.size(), ' ');
    return out;
}

// Can be null for an index the engine does not know, so the callers test it before use.
const option_record *record(int index)
{
    return QX_GetOptionDesc(index);
}

// An unknown option reads as 0, which the callers cannot tell from a stored 0.
int value_of(int index)
{
    const option_record *r = record(index);
    return r != nullptr ? r->value : 0;
}

// The current setting wins over the default text, and with neither the result is empty. The record
// itself must not be null.
std::string setting_of(const option_record *r)
{
    if (r->setting != nullptr)
        return r->setting;
    return r->default_text != nullptr ? r->default_text : "";
}

/* The option indexes whose value the generator supplies itself. */
bool is_keyword_option(int index)
{
    // Every index given to set_keyword has to be listed here; for an unlisted one the supplied
    // text is ignored and the record's own setting is written. An index used with set_from_record
    // must stay out, or its line would carry the number 0.
    static const int keyword_options[] = {0, 3, 4, 6, 15, 17, 24, 25, 26, 27, 32, 33, 38, 57, 58, 97};
    for (int k : keyword_options)
        if (k == index)
            return true;
    return false;
}

/* One set line; nothing for a hidden or unknown option. */
void write_set_statement(std::vector<std::string> &out, int index, int value,
                         const std::string &value_text)
{
    const option_record *r = record(index);
    if (r == nullptr || (r->flags & OPT_HIDDEN) != 0)
        return;
    const std::string name = r->name != nullptr ? r->name : "";
    if (is_keyword_option(index)) {
        // Both callers pass 0 as the number, so an empty text ends up as "0" on the line. Where
        // that is not wanted, the caller substitutes a word such as "none" first.
        if (!value_text.empty())
            out.push_back("set " + padded(name) + " " + value_text + "\n");
        else
            out.push_back("set " + padded(name) + " " + std::to_string(value) + "\n");
        return;
    }
    const std::string setting = setting_of(r);
    // Text options are quoted and keep their case. Options 100 and 107 go out exactly as stored,
    // trailing blanks included. The rest are trimmed and lowered, so "Yes  " becomes yes.
    if ((r->group & OPT_GROUP_MASK) == 1)
        out.push_back("set " + padded(name) + " \"" + trim_right(setting) + "\"\n");
    else if (index == 100 || index == 107)
        out.push_back("set " + padded(name) + " " + setting + "\n");
    else
        out.push_back("set " + padded(name) + " " + lower_ascii(trim_right(setting)) + "\n");
}

void set_from_record(std::vector<std::string> &out, int index)
{
    write_set_statement(out, index, 0, std::string());
}

void set_keyword(std::vector<std::string> &out, int index, const std::string &text)
{
    write_set_statement(out, index, 0, text);
}

bool code_in(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// A missing index gives an empty string. Using find leaves the caller's map unchanged, which
// operator[] would not.
std::string bound_text(const option_statement_inputs &in, int index)
{
    auto found = in.bound_texts.find(index);
    return found != in.bound_texts.end() ? found->second : std::string();
}

/* Rows of the catalogue by index, range-checked. */
const gui_format_entry &format_row(int row)
{
    // A bad row, such as -1, selects the entry just behind the regular ones. The table therefore
    // needs GUI_FORMAT_ROWS + 1 entries, and the returned reference is usable for any argument.
    if (row < 0 || row >= GUI_FORMAT_ROWS)
        row = GUI_FORMAT_ROWS;
    return gui_format_table[row];
}

// Adds quotes only around text with a blank; an empty text stays empty rather than becoming a pair
// of quotes. Quotes inside the text are not escaped, which is why first_problem refuses them
// beforehand.
std::string quoted_word(const std::string &text)
{
    const std::string q = quote_if_blank(text, 0);
    return q + text + q;
}

/* A connect string without any password item (PWD=...; or PASSWORD=...;). */
std::string without_password(const std::string &connect, bool *had_password)
{
    std::string out;
    size_t start = 0;
    *had_password = false;
    // Walks the items between semicolons. "DSN=a;PWD=b;UID=c" gives "DSN=a;UID=c". The "<="
    // permits one last pass over an empty item after a final ';', and then start = end + 1 passes
    // the size and ends the loop.
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        std::string item = connect.substr(start, end - start);
        // Lowering and trimming the key makes " Pwd =" match as well. Without a '=' the key is the
        // whole item, and the test below then keeps it even if it reads pwd.
        std::string key = lower_ascii(item.substr(0, item.find('=')));
        while (!key.empty() && key.front() == ' ')
            key.erase(0, 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        if (item.find('=') != std::string::npos && (key == "pwd" || key == "password")) {
            *had_password = true;
        } else if (!item.empty()) {
            out += item;
            // The separator is copied only where the source had one, so a string without a final
            // ';' does not gain one after its last item.
            if (end < connect.size())
                out += ';';
        }
        start = end + 1;
    }
    return out;
}

void write_database_side(std::vector<std::string> &out, const char *word,
                         const database_side &side, const std::string &table)
{
    const std::string w = word;
    if (!side.connect_string.empty()) {
        bool had_password = false;
        const std::string connect = without_password(side.connect_string, &had_password);
        // This comment fragment has no line end of its own. It relies on the leading CRLF of the
        // connstr statement, which has to follow directly, or the next text would become part of
        // the comment.
        if (had_password)
            out.push_back(std::string(CRLF) +
                          "// The password is not written here: add PWD=<password>; to the "
                          "connect string below before running this file");
        out.push_back(std::string(CRLF) + w + " connstr " + quoted_word(connect) + CRLF);
    }
    if (!table.empty())
        out.push_back(std::string(CRLF) + w + " table " + quoted_word(table) + CRLF);
    if (!side.encoding.empty()) {
        out.push_back(std::string(CRLF) + w + " ENCODING " + quoted_word(side.encoding) + CRLF);
        const std::string q = quote_if_blank(side.encoding, 0);
        out.push_back(std::string(CRLF) + w + " CHAR-MODE " + q + "multibyte" + q + CRLF);
    }
    // A mode of blanks counts as none. When an encoding is set too, this line comes after the
    // multibyte line written above, so the file then holds two CHAR-MODE statements.
    const std::string mode = trim_right(side.char_mode);
    if (!mode.empty())
        out.push_back(std::string(CRLF) + w + " CHAR-MODE " + quoted_word(mode) + CRLF);
}

std::string format_tag(int row, int is_output)
{
    const gui_format_entry &entry = format_row(row);
    const std::string keyword = entry.keyword != nullptr ? entry.keyword : "";
    // On the reading side only the listed formats are tagged; for the others the tag is empty and
    // the copy statement has just the blank in its place. The writing side always starts from the
    // keyword and replaces it in two cases.
    if (!is_output)
        return code_in(entry.engine_code, {24, 17, 61, 35, 60, 57, 59}) ? keyword : std::string();
    if (entry.engine_code == 14 && (entry.flags & FMT_VARIANT) != 0)
        return "stata/se";
    if (entry.engine_code == 56)
        return "matlab7";
    return keyword;
}

const char *type_word(int code)
{
    // The position is the type code, so the order is fixed: 7 is time and 8 is datetime. Codes
    // outside 0 to 8 give null, and write_types_inline then skips the variable.
    static const char *const exact[] = {"string", "byte", "int",  "long",    "float",
                                        "double", "date", "time", "datetime"};
    return code >= 0 && code <= 8 ? exact[code] : nullptr;
}

/* Every name, path and value that goes into the text, checked before anything is written. */
std::string first_problem(const transfer_description &d)
{
    // Reused by each check: the text is assigned inside the condition and returned at once when
    // not empty, so the user sees one problem at a time.
    std::string p;
    // A database side writes no file path, as write_copy_statement blanks the specification there,
    // so its path is not checked.
    const bool in_db = format_row(d.input_row).engine_code == QXF_ODBC;
    const bool out_db = format_row(d.output_row).engine_code == QXF_ODBC;
    /* Files stand in statements that end at their line end: a ';' in a path is read back. */
    if (!in_db && !(p = word_problem(d.input_spec, "input file", false)).empty())
        return p;
    if (!out_db && !(p = word_problem(d.output_spec, "output file", false)).empty())
        return p;
    if (!(p = command_word_problem(d.input_table, "input table")).empty())
        return p;
    if (!(p = command_word_problem(d.output_table, "output table")).empty())
        return p;
    if (d.write_log && !(p = word_problem(d.log_file, "log file", false)).empty())
        return p;
    // Unselected variables are checked too, because a drop list writes exactly their names. Output
    // names go into the keep or drop list, input names into the types list.
    for (const transfer_variable &v : d.variables) {
        if (!(p = command_word_problem(v.output_name, "variable name")).empty())
            return p;
        if (!(p = command_word_problem(v.input_name, "variable name")).empty())
            return p;
    }
    for (const database_side *side : {&d.input_database, &d.output_database}) {
        if (!(p = word_problem(side->connect_string, "connect string", false)).empty())
            return p;
        if (!(p = command_word_problem(side->encoding, "encoding")).empty())
            return p;
        if (!(p = command_word_problem(side->char_mode, "character mode")).empty())
            return p;
    }
    // Quotes and semicolons are legitimate in a condition and pass. Line breaks need no refusal
    // either, since where_line turns them into blanks.
    if (d.where.find("//") != std::string::npos)
        return "The where text \"" + d.where +
               "\" holds \"//\", which the command processor reads as the start of a comment. "
               "The command file was not written.";
    const option_statement_inputs &o = d.options;
    // The narrow test decides whether to refuse, and command_word_problem only words the message.
    // It cannot come back empty here, since a double quote or control character is a problem for
    // it as well.
    for (const auto &[what, text] :
         std::initializer_list<std::pair<const char *, const std::string *>>{
             {"reading delimiter", &o.ar_delim_other},
             {"writing delimiter", &o.aw_delim_other},
             {"formats path", &o.sas_formats_path},
             {"formats member", &o.sas_library_member},
             {"missing-value text", &o.ar_missing},
             {"missing-value text", &o.aw_missing}}) {
        /* A delimiter may be ';' itself: these values end their line, never a statement. */
        for (char c : *text)
            if (static_cast<unsigned char>(c) < 0x20 || c == '"')
                return command_word_problem(*text, what);
    }
    // Looser than the loop above: a double quote is accepted in these values, and only control
    // characters are refused.
    for (const auto &[index, text] : o.bound_texts)
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20)
                return command_word_problem(text, "option value");
    return std::string();
}

void write_keep_drop(const transfer_description &d, std::vector<std::string> &out)
{
    const int n = static_cast<int>(d.variables.size());
    int selected = 0;
    for (const transfer_variable &v : d.variables)
        selected += v.selected ? 1 : 0;
    // With all variables selected no statement is needed. An empty variable list ends here too, as
    // 0 equals 0.
    if (selected == n)
        return;
    // Picks the shorter list. With 5 variables and 2 selected, 3 > 2 holds and a keep list of 2
    // names is written; with 3 selected, 2 > 2 fails and a drop list of 2 names follows. A tie, 2
    // of 4, uses drop.
    const bool keep = n - selected > n / 2;
    // While ';' is the delimiter the list can run over many lines, one name each. The closing
    // "#delimit cr" has to follow, because the later where and copy statements end at their line
    // end.
    out.push_back(std::string(CRLF) + "#delimit ;" + CRLF);
    out.push_back(std::string(keep ? "keep" : "drop") + CRLF);
    for (const transfer_variable &v : d.variables)
        if ((v.selected != 0) == keep)
            out.push_back(quoted_word(v.output_name) + CRLF);
    out.push_back(std::string(";") + CRLF + "#delimit cr" + CRLF);
}

// Changed types of unselected variables are left out. If none qualifies, the block is still
// written, with an empty list.
void write_types_inline(const transfer_description &d, std::vector<std::string> &out)
{
    out.push_back(std::string(CRLF) + "#delimit ;" + CRLF);
    out.push_back(std::string("types inline") + CRLF);
    for (const transfer_variable &v : d.variables) {
        if (!v.type_changed || !v.selected)
            continue;
        const char *word = type_word(v.target_type);
        if (word == nullptr)
            continue; /* no type the language can name: the engine's own choice stands */
        out.push_back("   " + quoted_word(v.input_name) + " " + word + CRLF);
    }
    out.push_back(std::string(";") + CRLF + "#delimit cr" + CRLF);
}

/* The where text as one line. */
std::string where_line(const std::string &where)
{
    std::string out = where;
    // Each character is replaced singly, so a CRLF pair leaves two blanks and the length stays the
    // same.
    for (char &c : out)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return out;
}

void write_copy_statement(const transfer_description &d, std::vector<std::string> &out)
{
    const int in_code = format_row(d.input_row).engine_code;
    const int out_code = format_row(d.output_row).engine_code;
    std::string in_table = d.input_table;
    std::string out_table = d.output_table;
    // A database table is named in its own DBR or DBW statement. Clearing the local copy
    // afterwards keeps the "-T<" or "-T>" switch from naming it again on the copy line.
    if (in_code == QXF_ODBC) {
        write_database_side(out, "DBR", d.input_database, in_table);
        in_table.clear();
    }
    if (out_code == QXF_ODBC) {
        write_database_side(out, "DBW", d.output_database, out_table);
        out_table.clear();
    }
    std::string copy = std::string(CRLF) + "copy ";
    const std::string in_spec = in_code == QXF_ODBC ? std::string() : d.input_spec;
    const std::string out_spec = out_code == QXF_ODBC ? std::string() : d.output_spec;
    copy += format_tag(d.input_row, 0) + " " + quoted_word(in_spec) + " ";
    copy += format_tag(d.output_row, 1) + " " + quoted_word(out_spec) + " ";
    if (!in_table.empty()) {
        const std::string q = quote_if_blank(in_table, 0);
        // The quote opens before the switch, so a table called my table gives "-T<my table" as one
        // quoted word.
        copy += q + "-T<" + in_table + q + " ";
    }
    if (!out_table.empty()) {
        const std::string q = quote_if_blank(out_table, 0);
        copy += q + "-T>" + out_table + q + " ";
    }
    // The tests are for zero: " -y" and " -OF" are added when the respective option is off.
    if (d.opt_overwrite == 0)
        copy += " -y";
    if (d.opt_double == 0)
        copy += " -OF";
    copy += CRLF;
    out.push_back(copy);
    if (d.prog_quit)
        out.push_back(std::string(CRLF) + "quit" + CRLF);
}

} // namespace

// Joins without separators, as the fragments bring their own line ends. A fragment is not always
// one whole line.
std::string generated_program::text() const
{
    std::string all;
    for (const std::string &f : fragments)
        all += f;
    return all;
}

// Returns the quote mark itself, or an empty string, for the caller to put on both sides. Only a
// blank or a force of exactly 1 triggers it; a tab does not.
std::string quote_if_blank(const std::string &text, int force)
{
    return (force == 1 || text.find(' ') != std::string::npos) ? "\"" : "";
}


std::string command_word_problem(const std::string &text, const char *what)
{
    return word_problem(text, what, true);
}

// Appends the set lines that matter for the chosen pair of formats, in a fixed order: common
// options, then reading, then writing. It does not check the texts it writes;
// generate_command_file has run first_problem before calling it.
void write_option_statements(const transfer_description &d, std::vector<std::string> &out)
{
    const option_statement_inputs &in = d.options;
    const gui_format_entry &in_row = format_row(d.input_row);
    const gui_format_entry &out_row = format_row(d.output_row);
    const int in_code = in_row.engine_code;
    const int out_code = out_row.engine_code;

    for (int i : {31, 48, 70})
        set_from_record(out, i);
    // Options 68, 69 and 79 are written only while option 70 is 0 or unknown.
    if (value_of(70) == 0)
        for (int i : {68, 69, 79})
            set_from_record(out, i);
    for (int i : {81, 82, 84, 93, 94, 95})
        set_from_record(out, i);
    // At most one of options 91 and 90 is written; the output codes in the second list get
    // neither.
    if (code_in(out_code, {14, 17, 29, 41, 51, 56, 64}))
        set_from_record(out, 91);
    else if (!code_in(out_code, {2, 3, 5, 9, 12, 13, 16, 20, 32}))
        set_from_record(out, 90);
    if (d.where.size() > 6)
        set_from_record(out, 2);
    if (in_row.flags & FMT_VALUE_LABEL_SETS)
        set_from_record(out, 63);
    if (out_row.flags & FMT_TEXT_OUTPUT) {
        // Values 0 and 1 both give win, 2 gives unix, and any other value writes no line.
        const int v = value_of(38);
        if (v == 0 || v == 1)
            set_keyword(out, 38, "win");
        else if (v == 2)
            set_keyword(out, 38, "unix");
    }
    if (out_row.flags & FMT_ALWAYS_OPTIMISED)
        set_from_record(out, 66);
    set_from_record(out, 106);
    if (code_in(in_code, {22, 36, 13}))
        for (int i : {88, 7, 55})
            set_from_record(out, i);
    if (in_code == 35)
        set_from_record(out, 62);
    if (in_code == 51 || in_code == 17)
        set_from_record(out, 59);
    if (gm_is_sas_format(in_code)) {
        if (in.read_sas_formats_from != 0) {
            set_keyword(out, 4, in.sas_formats_path);
            // Items 4 and 5 pass the member through option 58, item 2 through option 57, and other
            // items write neither.
            if (in.sas_formats_item == 4 || in.sas_formats_item == 5)
                set_keyword(out, 58, in.sas_library_member);
            else if (in.sas_formats_item == 2)
                set_keyword(out, 57, in.sas_library_member);
            set_from_record(out, 49);
            set_from_record(out, 50);
            set_keyword(out, 3, "y");
        } else {
            set_keyword(out, 3, "n");
        }
    }
    if (in_code == 18 || in_code == 55) {
        static const char *const delimiters[] = {"autosense", "comma", "tab", "space", "semicolon",
                                                 "vertbar"};
        // The value is the index into the words: 1 is comma, 5 is vertbar. Anything outside 0 to 5
        // uses the delimiter typed by the user.
        const int v15 = value_of(15);
        set_keyword(out, 15, v15 >= 0 && v15 <= 5 ? delimiters[v15] : in.ar_delim_other);
        if (v15 == 3)
            set_from_record(out, 47);
        set_from_record(out, 18);
        set_from_record(out, 16);
        if (value_of(16) < 2)
            set_from_record(out, 98);
        set_from_record(out, 21);
        set_keyword(out, 97, bound_text(in, 97));
    }
    if (in_code == 18) {
        for (int i : {8, 9, 10, 11})
            set_from_record(out, i);
        set_keyword(out, 24, bound_text(in, 24));
        // An empty text would be written as the number 0, hence the word "none".
        set_keyword(out, 17, in.ar_missing.empty() ? std::string("none") : in.ar_missing);
        set_from_record(out, 22);
        set_from_record(out, 23);
    }
    if (in_code == 67)
        set_from_record(out, 11);
    if (in_row.flags & FMT_WORKSHEET) {
        set_keyword(out, 33, bound_text(in, 33));
        if (in.excel_var_name_row < 2)
            set_from_record(out, 105);
        static const char *const rows[] = {"autosense", "first-row", "none"};
        set_keyword(out, 32, in.excel_var_name_row >= 0 && in.excel_var_name_row <= 2
                                 ? rows[in.excel_var_name_row]
                                 : bound_text(in, 32));
        for (int i : {30, 64, 65})
            set_from_record(out, i);
    }
    if (in_code == 61)
        set_from_record(out, 89);
    if (in_row.flags & FMT_DATABASE)
        set_from_record(out, 96);
    if (code_in(out_code, {18, 46, 53, 55})) {
        for (int i : {12, 13, 14})
            set_from_record(out, i);
        set_keyword(out, 27, in.aw_missing.empty() ? std::string("none") : in.aw_missing);
    }
    if (out_code == 18 || out_code == 55) {
        static const char *const delimiters[] = {"comma", "tab", "space", "semicolon", "vertbar"};
        // The writing list has no autosense, so its indexes are one lower than in the reading
        // list: comma is 0 here but 1 for option 15.
        const int v25 = value_of(25);
        set_keyword(out, 25, v25 >= 0 && v25 <= 4 ? delimiters[v25] : in.aw_delim_other);
        const std::string quote = bound_text(in, 26);
        set_keyword(out, 26, quote.empty() ? std::string("none") : quote);
        set_from_record(out, 28);
    }
    if (code_in(out_code, {20, 38, 62})) {
        set_from_record(out, 5);
        if (value_of(5) > 0)
            set_keyword(out, 6, bound_text(in, 6));
    }
    if (out_code == 56)
        set_from_record(out, 67);
    if (out_row.flags & FMT_DATABASE)
        for (int i : {83, 87, 86, 42})
            set_from_record(out, i);

    // What this flag writes depends on the format: Y for code 6 but N for code 9, and 2000 instead
    // of 97 for code 23.
    const bool variant = (out_row.flags & FMT_VARIANT) != 0;
    switch (out_code) {
    case 6:
        set_keyword(out, 0, variant ? "Y" : "N");
        break;
    case 7: case 48: case 54:
        set_from_record(out, 80);
        set_from_record(out, 109);
        break;
    case 9:
        set_keyword(out, 0, variant ? "N" : "Y");
        break;
    case 14: {
        // Index 1 is deliberately null and writes no version line, as does an index outside 0 to
        // 8. Index 0 gives 13 and also brings option 110; index 2 gives 11.
        static const char *const versions[] = {"13", nullptr, "11", "10", "9", "8", "7", "6", "4"};
        const int v = in.stata_out_ver;
        if (v >= 0 && v <= 8 && versions[v] != nullptr) {
            set_keyword(out, 0, versions[v]);
            if (v == 0)
                set_from_record(out, 110);
        }
        break;
    }
    case 17: case 22: {
        static const char *const versions[] = {"18", "17", "16", "15", "14", "13", "12"};
        if (in.spss_out_ver >= 0 && in.spss_out_ver <= 6)
            set_keyword(out, 0, versions[in.spss_out_ver]);
        break;
    }
    case 20: case 38: case 62:
        set_from_record(out, 56);
        break;
    case 23:
        set_keyword(out, 0, variant ? "2000" : "97");
        break;
    case 35: case 60:
        set_from_record(out, 61);
        set_keyword(out, 0, variant ? "Y" : "N");
        break;
    case 39: case 40: case 41:
        set_keyword(out, 0, in.shorten_names_and_labels ? "Y" : "N");
        set_from_record(out, 34);
        break;
    case 46: case 55:
        set_from_record(out, 34);
        break;
    case 51:
        set_from_record(out, 85);
        break;
    case 63: {
        set_from_record(out, 103);
        // 0 writes option 102, 1 writes 100 and 102, and any other value writes 99 and 101.
        const int v = value_of(103);
        if (v == 0) {
            set_from_record(out, 102);
        } else if (v == 1) {
            set_from_record(out, 100);
            set_from_record(out, 102);
        } else {
            set_from_record(out, 99);
            set_from_record(out, 101);
        }
        break;
    }
    case 66:
        set_from_record(out, 104);
        break;
    case 67:
        set_from_record(out, 108);
        if (value_of(108) == 2)
            set_from_record(out, 107);
        break;
    default:
        break;
    }
}

generated_program generate_command_file(const transfer_description &d)
{
    generated_program program;
    // On a refusal the fragments stay empty, so the caller has to look at refusal before it writes
    // anything.
    program.refusal = first_problem(d);
    if (!program.refusal.empty())
        return program;
    std::vector<std::string> &out = program.fragments;

    out.push_back("// This Dravonel command file was automatically generated on " + d.date_text +
                  " (v" + d.engine_version + ", " + d.system_description + ")\n");
    out.push_back("//ENCODING UTF-8\n");
    if (d.write_log) {
        // Modes other than 0 and 2 give no word, and the line then ends in a blank before its line
        // end.
        const char *mode = d.log_mode == 0 ? "prompt" : d.log_mode == 2 ? "append" : "";
        out.push_back("log using " + quoted_word(d.log_file) + " " + mode + CRLF);
    }
    write_option_statements(d, out);
    write_keep_drop(d, out);
    if (d.types_changed)
        write_types_inline(d, out);
    // The same limit decides on option 2 in write_option_statements, so both appear together: 6
    // characters write neither, 7 write both. The line has no ending of its own and needs the
    // leading CRLF of the statement that follows.
    if (d.where.size() > 6)
        out.push_back(where_line(d.where));
    write_copy_statement(d, out);
    return program;
}

std::vector<std::string> option_dump_lines(const std::string &engine_version, const std::string &date)
{
    std::vector<std::string> out;
    out.push_back("//This Dravonel v" + engine_version + " file was generated " + date + "\r\n\r\n");
    // Lists options marked as set by the user, hidden ones included, unlike write_set_statement.
    // Values are put in capitals here instead of being lowered.
    for (int i = 0; i < QX_OPTION_COUNT; i++) {
        const option_record *r = record(i);
        if (r == nullptr || (r->flags & OPT_USER_SET) == 0)
            continue;
        std::string value = r->setting != nullptr ? trim_right(r->setting) : std::string();
        for (char &c : value)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        // Only options 58 and 57 get a fixed name when no setting is stored; for others the value
        // stays empty, and default_text is not consulted.
        if (r->setting == nullptr && i == 58)
            value = "SAS_FMTS";
        else if (r->setting == nullptr && i == 57)
            value = "FORMATS";
        const std::string name = r->name != nullptr ? r->name : "";
        if ((r->group & OPT_GROUP_MASK) == 1)
            out.push_back("set " + padded(name) + " \"" + value + "\"\n");
        else
            out.push_back("set " + padded(name) + " " + value + "\n");
    }
    return out;
}

// Returns 0 on success and -1 on failure. The reason pointer may be null, and the string is left
// untouched on success.
int write_command_file(const std::string &path, const std::vector<std::string> &fragments,
                       std::string *reason)
{
    // O_TRUNC empties an existing file at once, so a failure further down leaves a partial file
    // and the earlier content is gone. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (reason != nullptr)
            *reason = std::strerror(errno);
        return -1;
    }
    int result = 0;
    for (const std::string &f : fragments) {
        size_t done = 0;
        // A write may take fewer bytes than asked: if 60 of 100 are accepted, the next pass offers
        // the remaining 40. An interruption by a signal is simply retried.
        while (done < f.size()) {
            const ssize_t n = ::write(fd, f.data() + done, f.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A return of 0 does not set errno, so it is reported as a full disk; treating it
                // as a failure also prevents an endless loop.
                if (reason != nullptr)
                    *reason = std::strerror(n < 0 ? errno : ENOSPC);
                result = -1;
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (result != 0)
            break;
    }
    // The close has to stand first in the condition so that it runs even after a failed write. It
    // can report a delayed write error, which counts only when no earlier reason was recorded.
    if (::close(fd) != 0 && result == 0) {
        if (reason != nullptr)
            *reason = std::strerror(errno);
        result = -1;
    }
    return result;
}
