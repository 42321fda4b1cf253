// Reading and writing QX schema text; the grammar is in qx_schema.h and the text README.
#include "engine/formats/text/qx_schema.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/core/transcoder.h"

namespace qxe {

namespace {

// The quoted flag keeps literal text apart from syntax: word_is and parse_int refuse a quoted
// token, so "end" in quotes is not the end statement.
struct Token {
    std::string text;
    bool quoted = false;
};

std::string at_line(int line) { return "line " + std::to_string(line) + ": "; }

// Folds ASCII letters only and ignores the locale, so keywords match the same way on each system.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word must be passed in lower case, because just the letters of the token are folded.
bool word_is(const Token &t, const char *word) {
    if (t.quoted) return false;
    size_t n = std::strlen(word);
    if (t.text.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(t.text[i]) != word[i]) return false;
    return true;
}

// Shows a token in a message, cut to a readable length.
std::string shown(const std::string &s) {
    // Cuts by bytes: a text of 50 bytes shows its first 40 and "...". Control characters, which
    // escapes can bring in, become blanks so that a message stays on one line.
    std::string r = s.size() > 40 ? s.substr(0, 40) + "..." : s;
    for (char &c : r)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + r + "\"";
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// escape := "\\" ( "\\" | "\"" | "n" | "r" | "t" | "x" HEX HEX )
// Reads the escape at line[i] (its backslash) into t; i moves past it.
bool escape(std::string_view line, size_t &i, int lineno, Token &t, SchemaError &error) {
    const size_t n = line.size();
    // The caller must have made sure that a byte follows the backslash; quoted_text does so before
    // it calls.
    char e = line[i + 1];
    i += 2;
    switch (e) {
    case '\\': t.text += '\\'; return true;
    case '"': t.text += '"'; return true;
    case 'n': t.text += '\n'; return true;
    case 'r': t.text += '\r'; return true;
    case 't': t.text += '\t'; return true;
    case 'x': {
        // A digit beyond the end of the line counts as -1, so a cut-off "\x4" gives the same error
        // as a wrong digit.
        int h = i < n ? hex_digit(line[i]) : -1, l = i + 1 < n ? hex_digit(line[i + 1]) : -1;
        if (h < 0 || l < 0) {
            error = {lineno, "\\x must be followed by two hexadecimal digits"};
            return false;
        }
        // "\x41" gives 4 * 16 + 1 = 65, the letter A. The result may be any byte, even NUL or one
        // that is not UTF-8, since the UTF-8 check looks at the line before escapes are decoded.
        t.text += static_cast<char>(h * 16 + l);
        i += 2;
        return true;
    }
    default:
        error = {lineno, "unknown escape \\" + std::string(1, e) +
                         " in a quoted text (use \\\" \\\\ \\n \\r \\t or \\xHH)"};
        return false;
    }
}

// quoted := "\"" { CHAR | escape } "\"" BLANK-OR-END
// Reads the quoted text that starts at line[i] into t; i moves past it.
bool quoted_text(std::string_view line, size_t &i, int lineno, Token &t, SchemaError &error) {
    const size_t n = line.size();
    // Set even when the text turns out empty, so "" is a real token with an empty value.
    t.quoted = true;
    ++i;
    bool closed = false;
    while (i < n) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            ++i;
            break;
        }
        if (c == '\\') {
            // A backslash as the last byte has nothing to escape; leaving the loop reports the
            // text as not closed and keeps escape from reading past the line.
            if (i + 1 >= n) break;
            if (!escape(line, i, lineno, t, error)) return false;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            error = {lineno, "a control character in a quoted text must be written as an escape"};
            return false;
        }
        t.text += c;
        ++i;
    }
    if (!closed) {
        error = {lineno, "a quoted text is not closed"};
        return false;
    }
    // Without this, "a"b would silently split into two tokens.
    if (i < n && line[i] != ' ' && line[i] != '\t') {
        error = {lineno, "a quoted text must be followed by a blank"};
        return false;
    }
    return true;
}

// word := { CHAR other than blank, '"' and control characters }
// Reads the word that starts at line[i] into t; i moves past it.
bool word(std::string_view line, size_t &i, int lineno, Token &t, SchemaError &error) {
    // b remembers the start, and the word is copied unchanged at the end: a backslash has no
    // special meaning here, and a '#' after the first character belongs to the word, as in a#b.
    const size_t n = line.size(), b = i;
    while (i < n && line[i] != ' ' && line[i] != '\t') {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '"') {
            error = {lineno, "a quote inside a word; quote the whole text"};
            return false;
        }
        if (c < 0x20 || c == 0x7f) {
            error = {lineno, "a control character outside a quoted text"};
            return false;
        }
        ++i;
    }
    t.text.assign(line.data() + b, i - b);
    return true;
}

// line := { word | quoted } [ "#" comment ]
// Splits one line into words and quoted texts; a '#' that starts a word starts a comment.
bool tokenize(std::string_view line, int lineno, std::vector<Token> &out, SchemaError &error) {
    // The caller reuses one vector for its lines, so the words of the line before must go first.
    out.clear();
    size_t i = 0, n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        // This is tested just where a token would start, which is why a '#' inside a word or a
        // quoted text does not begin a comment.
        if (i >= n || line[i] == '#') return true;
        Token t;
        if (!(line[i] == '"' ? quoted_text(line, i, lineno, t, error) : word(line, i, lineno, t, error))) return false;
        out.push_back(std::move(t));
    }
}

// Takes unsigned decimal digits only, so "+5", "-1" and "1.0" fail. A number too large for 64 bits
// is refused by from_chars. When the value is merely outside min to max, v has already been
// overwritten, so callers must not use it after false.
bool parse_int(const Token &t, int64_t min, int64_t max, int64_t &v) {
    if (t.quoted || t.text.empty()) return false;
    const char *b = t.text.data(), *e = b + t.text.size();
    for (const char *p = b; p < e; ++p)
        if (*p < '0' || *p > '9') return false;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && v >= min && v <= max;
}

// Counts bytes, not characters: a letter that takes two bytes in UTF-8 is refused, while a quoted
// "\xA7" is one byte and passes.
bool one_char(const Token &t, char &c) {
    if (t.text.size() != 1) return false;
    c = t.text[0];
    return true;
}

// The order must match kDirectiveWords, since the value found by searching the words is used as
// the directive. kDirectiveCount must stay last: it sizes the word table and the seen array.
enum Directive { kData, kLayout, kRecordLength, kLineEnding, kEncoding, kMissing, kDecimalPoint, kDelimiter,
                 kQuote, kHeaderRows, kCases, kLabel, kDirectiveCount };
const char *const kDirectiveWords[kDirectiveCount] = {"data",  "layout",    "record-length", "line-ending",
                                                      "encoding", "missing", "decimal-point", "delimiter",
                                                      "quote", "header-rows", "cases",        "label"};

// The words must agree with schema_type_word, or a schema written by format_schema could not be
// read back.
bool type_of_word(const Token &t, SchemaType &type) {
    static const struct {
        const char *word;
        SchemaType type;
    } kTypes[] = {{"number", SchemaType::kNumber},
                  {"string", SchemaType::kString},
                  {"date", SchemaType::kDate},
                  {"time", SchemaType::kTime},
                  {"datetime", SchemaType::kDateTime}};
    for (const auto &k : kTypes)
        if (word_is(t, k.word)) {
            type = k.type;
            return true;
        }
    return false;
}

// options := { "pattern" TEXT | "label" TEXT }      (each at most once)
// Reads the options of a variable line from toks[i] on.
bool parse_variable_options(const std::vector<Token> &toks, size_t i, int lineno, SchemaVariable &v,
                            SchemaError &error) {
    // Flags are needed because an empty label is allowed: after label "" a second label must still
    // count as a repeat.
    bool has_pattern = false, has_label = false;
    while (i < toks.size()) {
        const Token &key = toks[i];
        bool is_pattern = word_is(key, "pattern"), is_label = word_is(key, "label");
        if (!is_pattern && !is_label) {
            error = {lineno, "unexpected " + shown(key.text) + " in the line of " + shown(v.name) +
                             " (expected pattern or label)"};
            return false;
        }
        if (i + 1 >= toks.size()) {
            error = {lineno, key.text + " needs a text"};
            return false;
        }
        if ((is_pattern && has_pattern) || (is_label && has_label)) {
            error = {lineno, key.text + " is given twice for " + shown(v.name)};
            return false;
        }
        if (is_pattern) {
            // Relies on v.type being set already, so the caller reads the type before the options.
            if (v.type != SchemaType::kDate && v.type != SchemaType::kTime && v.type != SchemaType::kDateTime) {
                error = {lineno, "only date, time and datetime variables have a pattern (" + shown(v.name) + ")"};
                return false;
            }
            if (toks[i + 1].text.empty()) {
                error = {lineno, "the pattern of " + shown(v.name) + " is empty"};
                return false;
            }
            v.pattern = toks[i + 1].text;
            has_pattern = true;
        } else {
            v.label = toks[i + 1].text;
            has_label = true;
        }
        // Skips the key and its text together, so a text that happens to be a keyword is not read
        // as an option: in "label pattern" the label is the word pattern.
        i += 2;
    }
    return true;
}

// variable := "variable" NAME START WIDTH TYPE [DECIMALS] options
bool parse_variable(const std::vector<Token> &toks, int lineno, SchemaVariable &v, SchemaError &error) {
    // Five tokens with the keyword itself; this makes toks[1] to toks[4] valid below.
    if (toks.size() < 5) {
        error = {lineno, "a variable line needs a name, a start, a width and a type"};
        return false;
    }
    // Kept because names and fields are compared after the last line has been read, and those
    // errors must still point to this line.
    v.line = lineno;
    v.name = toks[1].text;
    if (v.name.empty()) {
        error = {lineno, "a variable needs a name"};
        return false;
    }
    // The tokenizer refuses most raw control characters, but an escape can still produce one: the
    // name "a\nb" arrives here with a line feed in it.
    for (char c : v.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            error = {lineno, "the variable name " + shown(v.name) + " holds a control character"};
            return false;
        }
    // The start is a column counted from 1 in the fixed layout and a field number in the delimited
    // one. The layout may be given on a later line, so checks that depend on it wait for
    // validate_fields.
    if (!parse_int(toks[2], 1, Schema::kMaxRecordLength, v.start)) {
        error = {lineno, "the start of " + shown(v.name) + " must be a whole number from 1 to " +
                         std::to_string(Schema::kMaxRecordLength) + ", not " + shown(toks[2].text)};
        return false;
    }
    if (!parse_int(toks[3], 1, Schema::kMaxWidth, v.width)) {
        error = {lineno, "the width of " + shown(v.name) + " must be a whole number from 1 to " +
                         std::to_string(Schema::kMaxWidth) + ", not " + shown(toks[3].text)};
        return false;
    }
    if (!type_of_word(toks[4], v.type)) {
        error = {lineno, "unknown type " + shown(toks[4].text) + " of " + shown(v.name) +
                         " (expected number, string, date, time or datetime)"};
        return false;
    }
    size_t i = 5;
    int64_t dec = 0;
    // The decimals may be left out, so a token that begins with a digit is taken as decimals and
    // another one as the first option. "2x" is therefore reported as wrong decimals and not as an
    // unknown option.
    if (i < toks.size() && !toks[i].quoted && !toks[i].text.empty() && toks[i].text[0] >= '0' &&
        toks[i].text[0] <= '9') {
        if (!parse_int(toks[i], 0, Schema::kMaxDecimals, dec)) {
            error = {lineno, "the decimals of " + shown(v.name) + " must be a whole number from 0 to " +
                             std::to_string(Schema::kMaxDecimals) + ", not " + shown(toks[i].text)};
            return false;
        }
        ++i;
    }
    v.decimals = static_cast<int>(dec);
    // Zero is allowed for each type, and format_schema relies on that: it writes the decimals on
    // every variable line, "date 0" included.
    if (v.decimals > 0 && v.type != SchemaType::kNumber) {
        error = {lineno, "only number variables have decimals (" + shown(v.name) + ")"};
        return false;
    }
    return parse_variable_options(toks, i, lineno, v, error);
}

// The directives of the schema agree with its layout: `seen` holds the line of each directive.
bool validate_layout(const Schema &s, const int *seen, SchemaError &error) {
    // An entry of seen is 0 when the directive was not given, as line numbers start at 1. These
    // checks run after the whole text is read because directives may come in any order.
    if (s.layout != SchemaLayout::kFixed) {
        if (seen[kRecordLength] != 0) {
            error = {seen[kRecordLength], "record-length is only for the fixed layout"};
            return false;
        }
        if (s.line_ending == SchemaLineEnding::kNone) {
            error = {seen[kLineEnding], "a delimited file needs line endings"};
            return false;
        }
        // A quote of 0 means that no quote character is used, so it cannot clash with the
        // delimiter.
        if (s.quote != 0 && s.quote == s.delimiter) {
            error = {seen[kQuote], "the quote character and the delimiter must differ"};
            return false;
        }
        if (s.decimal_point != 0 && s.decimal_point == s.delimiter) {
            error = {seen[kDecimalPoint], "the decimal point and the delimiter must differ"};
            return false;
        }
        return true;
    }
    // In the fixed layout columns separate the fields, so a delimiter or a quote is refused even
    // if its value would do no harm.
    for (int d : {kDelimiter, kQuote}) {
        if (seen[d] != 0) {
            error = {seen[d], std::string(kDirectiveWords[d]) + " is only for the delimited layout"};
            return false;
        }
    }
    // With neither line endings nor a length, nothing in the data would tell where one record
    // stops and the next starts.
    if (s.line_ending == SchemaLineEnding::kNone && s.record_length == 0) {
        error = {seen[kLineEnding], "records without line endings need a record-length"};
        return false;
    }
    return true;
}

// Names must be unique as written; letter case counts, as in the formats that allow both.
bool validate_names(const Schema &s, SchemaError &error) {
    // Sorts indices and leaves s.vars alone, because the order of the variables matters to the
    // user of the schema. Equal names end up side by side, which avoids comparing each pair.
    std::vector<size_t> order(s.vars.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return s.vars[a].name != s.vars[b].name ? s.vars[a].name < s.vars[b].name : a < b;
    });
    for (size_t k = 1; k < order.size(); ++k) {
        if (s.vars[order[k]].name == s.vars[order[k - 1]].name) {
            const SchemaVariable &v = s.vars[order[k]];
            error = {v.line, "the variable name " + shown(v.name) + " is used already on line " +
                             std::to_string(s.vars[order[k - 1]].line)};
            return false;
        }
    }
    return true;
}

// Fixed fields end within the record and hold their decimals; delimited fields are each
// described once.
bool validate_fields(const Schema &s, SchemaError &error) {
    if (s.layout != SchemaLayout::kFixed) {
        // Pairs of field number and line, sorted so that repeats are neighbours. Gaps are
        // accepted: a schema may describe fields 1 and 4 and leave out the rest.
        std::vector<std::pair<int64_t, int>> fields;
        for (const SchemaVariable &v : s.vars) fields.emplace_back(v.start, v.line);
        std::sort(fields.begin(), fields.end());
        for (size_t k = 1; k < fields.size(); ++k)
            if (fields[k].first == fields[k - 1].first) {
                const int line = std::max(fields[k].second, fields[k - 1].second);
                error = {line, "field " + std::to_string(fields[k].first) + " is described twice (also on line " +
                                   std::to_string(std::min(fields[k].second, fields[k - 1].second)) + ")"};
                return false;
            }
        return true;
    }
    for (const SchemaVariable &v : s.vars) {
        // The start counts from 1 and the end is inclusive: a start of 11 with a width of 5 ends
        // in column 15. Only the end is checked, so fields may overlap or leave columns unused.
        int64_t end = v.start + v.width - 1;
        if (end > Schema::kMaxRecordLength) {
            error = {v.line, shown(v.name) + " ends beyond the longest record this program reads"};
            return false;
        }
        // A record length of 0 means that none was given, and then just the general limit applies.
        if (s.record_length != 0 && end > s.record_length) {
            error = {v.line, shown(v.name) + " ends in column " + std::to_string(end) +
                             ", beyond the record length " + std::to_string(s.record_length)};
            return false;
        }
        // At least one place must remain besides the decimals: a width of 5 takes up to 4 of them.
        if (v.type == SchemaType::kNumber && v.decimals > 0 && v.decimals >= v.width) {
            error = {v.line, shown(v.name) + " cannot hold " + std::to_string(v.decimals) +
                             " decimals in a width of " + std::to_string(v.width)};
            return false;
        }
    }
    return true;
}

// The checks run in this order and stop at the first failure, so error describes one problem. A
// schema without variables has no line of its own to blame and is reported at its end line.
bool validate(const Schema &s, const int *seen, int last_line, SchemaError &error) {
    if (s.vars.empty()) {
        error = {last_line, "the schema describes no variables"};
        return false;
    }
    return validate_layout(s, seen, error) && validate_names(s, error) && validate_fields(s, error);
}

// Length of the well-formed UTF-8 sequence at s[i], 0 when the bytes there are not one.
size_t utf8_sequence_at(const std::string &s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the expected length. 0x80 to 0xC1 and 0xF5 to 0xFF cannot begin a
    // well-formed sequence and give 0; the continuation bytes are left to find_invalid_utf8.
    size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    return find_invalid_utf8(std::string_view(s).substr(i, len)) == std::string_view::npos ? len : 0;
}

// Must accept nothing that tokenize would read differently. A '#' is a problem only in first
// place, so a#b stays plain while #a has to be quoted.
bool plain_token(const std::string &s) {
    if (s.empty() || s[0] == '#') return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\\') return false;
    }
    return find_invalid_utf8(s) == std::string_view::npos;
}

// The text as a token: plain when it can be, else quoted with escapes for the quote, the
// backslash, control characters and bytes that are not UTF-8 (a schema is UTF-8 throughout).
std::string quoted(const std::string &s, bool always = false) {
    // With always set, quotes are written even where a plain word would do. That keeps free text
    // from being read as a keyword, and callers use it for labels, patterns and single characters.
    if (!always && plain_token(s)) return s;
    static const char kHex[] = "0123456789ABCDEF";
    std::string r = "\"";
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default: {
            // A length of 0 sends this one byte out as \xHH, and the next byte is then examined
            // afresh. A stray 0xFF becomes \xFF, while a good sequence after it is copied whole.
            size_t len = u < 0x20 || u == 0x7f ? 0 : utf8_sequence_at(s, i);
            if (len == 0) {
                r += "\\x";
                r += kHex[u >> 4];
                r += kHex[u & 15];
            } else {
                r.append(s, i, len);
                i += len;
                // This continues the for loop, skipping the ++i below because i has already moved
                // past the sequence.
                continue;
            }
        }
        }
        ++i;
    }
    return r + "\"";
}

}  // namespace

// A given record length wins; otherwise the field that ends last decides. Fields at 1 with width 8
// and at 11 with width 5 give 15, and a schema without variables gives 0. The sum treats start as
// a column, so the result has meaning for the fixed layout.
int64_t Schema::effective_record_length() const {
    if (record_length > 0) return record_length;
    int64_t end = 0;
    for (const SchemaVariable &v : vars) end = std::max(end, v.start + v.width - 1);
    return end;
}

const char *schema_type_word(SchemaType t) {
    switch (t) {
    case SchemaType::kString: return "string";
    case SchemaType::kDate: return "date";
    case SchemaType::kTime: return "time";
    case SchemaType::kDateTime: return "datetime";
    // Covers kNumber, which has no case of its own.
    default: return "number";
    }
}

namespace {

// The state of one parse: the schema being filled, the current line and its words, and the line
// of each directive seen so far. Each statement function reads the words of one line.
struct SchemaParser {
    // Both references belong to the caller of parse_schema, so the parser must not outlive them.
    Schema &out;
    SchemaError &error;
    // The line on which each directive was given, 0 for not yet. It serves to refuse repeats and,
    // after the parse, to place the errors of validate_layout.
    int seen[kDirectiveCount] = {0};
    bool header = false;
    // 0 until the end statement is read; then its line number.
    int end_line = 0;
    int lineno = 0;
    // The words of the current line, replaced by each call of line.
    std::vector<Token> toks;

    SchemaParser(Schema &s, SchemaError &e) : out(s), error(e) {}

    // Always returns false, so a statement can record its error and leave in one step.
    bool fail(int line, const std::string &what) {
        error = {line, what};
        return false;
    }

    bool line(std::string_view text);
    bool header_line();
    bool statement();
    bool directive();
    bool directive_value(int d, const Token &val);
    bool character_value(int d, const Token &val);
};

// Reads one line of the schema (its terminator removed).
bool SchemaParser::line(std::string_view text) {
    // Blank and comment lines count too, so the numbers in messages match what an editor shows.
    ++lineno;
    // Handles files with CR LF endings. Left in place, the CR would be refused by the tokenizer as
    // a control character.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() > Schema::kMaxLineLength)
        return fail(lineno, "the line is longer than " + std::to_string(Schema::kMaxLineLength) + " bytes");
    if (find_invalid_utf8(text) != std::string_view::npos) return fail(lineno, "the text is not valid UTF-8");
    if (!tokenize(text, lineno, toks, error)) return false;
    if (toks.empty()) return true;
    // Comes after the test for an empty line, so blank lines and comments may still follow the end
    // statement.
    if (end_line != 0) return fail(lineno, "text after the end line (line " + std::to_string(end_line) + ")");
    // The first line that holds words must be the header; until it is accepted, nothing else is
    // read as a statement.
    return header ? statement() : header_line();
}

// header := "qx-schema" 1
bool SchemaParser::header_line() {
    int64_t version = 0;
    if (!word_is(toks[0], "qx-schema"))
        return fail(lineno, "this is not a QX schema: it must begin with \"qx-schema 1\"");
    // The wide range separates two errors: "qx-schema x" has no version number at all, while
    // "qx-schema 2" is well formed and gets the message about versions below, as this code reads
    // version 1.
    if (toks.size() != 2 || !parse_int(toks[1], 1, 1000000, version))
        return fail(lineno, "qx-schema must be followed by a version number");
    if (version != Schema::kVersion)
        return fail(lineno, "schema version " + std::to_string(version) +
                                " is not one this program reads (it reads version " +
                                std::to_string(Schema::kVersion) + ")");
    header = true;
    return true;
}

// statement := "end" | variable | directive
bool SchemaParser::statement() {
    const Token &key = toks[0];
    if (word_is(key, "end")) {
        if (toks.size() != 1) return fail(lineno, "end takes no value");
        end_line = lineno;
        return true;
    }
    if (word_is(key, "variable")) {
        if (out.vars.size() >= Schema::kMaxVariables)
            return fail(lineno, "more than " + std::to_string(Schema::kMaxVariables) + " variables");
        // Filled as a local and added once the line is accepted, so out.vars does not receive a
        // half-read variable.
        SchemaVariable v;
        if (!parse_variable(toks, lineno, v, error)) return false;
        out.vars.push_back(std::move(v));
        return true;
    }
    return directive();
}

// directive := WORD VALUE          (each directive word at most once)
bool SchemaParser::directive() {
    const Token &key = toks[0];
    // A linear search over a dozen words. A quoted word matches none of them and is reported as
    // unknown.
    int d = 0;
    while (d < kDirectiveCount && !word_is(key, kDirectiveWords[d])) ++d;
    if (d == kDirectiveCount) return fail(lineno, "unknown word " + shown(key.text) + " at the start of a line");
    if (seen[d] != 0)
        return fail(lineno, std::string(kDirectiveWords[d]) + " is given twice (first on line " +
                                std::to_string(seen[d]) + ")");
    // The index d comes from the word table, so it is a valid place in seen. Noting the line here
    // lets validate_layout name it later.
    seen[d] = lineno;
    if (toks.size() != 2) return fail(lineno, std::string(kDirectiveWords[d]) + " takes one value");
    return directive_value(d, toks[1]);
}

// VALUE := "data" TEXT | "layout" (fixed | delimited) | "record-length" N
//        | "line-ending" (lf | crlf | none) | "encoding" TEXT | "missing" (none | extended | TEXT)
//        | "header-rows" N | "cases" N | "label" TEXT | character_value
bool SchemaParser::directive_value(int d, const Token &val) {
    auto bad = [&](const std::string &expected) {
        return fail(lineno, std::string(kDirectiveWords[d]) + " must be " + expected + ", not " + shown(val.text));
    };
    switch (d) {
    case kData:
        if (val.text.empty()) return bad("a file name");
        out.data_file = val.text;
        break;
    case kLayout:
        if (word_is(val, "fixed")) out.layout = SchemaLayout::kFixed;
        else if (word_is(val, "delimited")) out.layout = SchemaLayout::kDelimited;
        else return bad("fixed or delimited");
        break;
    case kRecordLength:
        if (!parse_int(val, 1, Schema::kMaxRecordLength, out.record_length))
            return bad("a whole number from 1 to " + std::to_string(Schema::kMaxRecordLength));
        break;
    case kLineEnding:
        if (word_is(val, "lf")) out.line_ending = SchemaLineEnding::kLf;
        else if (word_is(val, "crlf")) out.line_ending = SchemaLineEnding::kCrLf;
        else if (word_is(val, "none")) out.line_ending = SchemaLineEnding::kNone;
        else return bad("lf, crlf or none");
        break;
    case kEncoding:
        if (val.text.empty()) return bad("a character-set name");
        out.encoding = val.text;
        break;
    case kMissing:
        // A separate flag is needed because missing "" is accepted: the text is then empty, yet
        // the directive was given.
        out.has_missing = true;
        out.missing = val.text;
        break;
    case kHeaderRows:
        if (!parse_int(val, 0, 1000000, out.header_rows)) return bad("a whole number from 0 to 1000000");
        break;
    case kCases:
        // Zero cases is a valid count. format_schema leaves the line out when the value is
        // negative, so that is how a schema says that the count is unknown.
        if (!parse_int(val, 0, INT64_MAX, out.cases)) return bad("a whole number");
        break;
    case kLabel:
        out.label = val.text;
        break;
    default:
        // Takes the remaining three directives: decimal-point, delimiter and quote. A new
        // directive needs a case above or it ends up there.
        return character_value(d, val);
    }
    return true;
}

// character_value := "decimal-point" CHAR | "delimiter" (CHAR | tab) | "quote" (CHAR | none)
bool SchemaParser::character_value(int d, const Token &val) {
    auto bad = [&](const std::string &expected) {
        return fail(lineno, std::string(kDirectiveWords[d]) + " must be " + expected + ", not " + shown(val.text));
    };
    switch (d) {
    case kDecimalPoint:
        // one_char stores the character before the other tests look at it; when it fails, the rest
        // is skipped. Digits are refused because a decimal point of 5 could not be told from the
        // number around it.
        if (!one_char(val, out.decimal_point) || out.decimal_point == ' ' || out.decimal_point == '\n' ||
            out.decimal_point == '\r' || (out.decimal_point >= '0' && out.decimal_point <= '9'))
            return bad("one character other than a digit or a blank");
        break;
    case kDelimiter:
        // The bare word tab and the quoted escape "\t" give the same result. A blank in quotes is
        // accepted as a delimiter, but a line break is not, as it ends the record.
        if (word_is(val, "tab")) out.delimiter = '\t';
        else if (!one_char(val, out.delimiter) || out.delimiter == '\n' || out.delimiter == '\r')
            return bad("one character or tab");
        break;
    case kQuote:
        // Stores 0 for none, the value that validate_layout and format_schema test for.
        if (word_is(val, "none")) out.quote = 0;
        else if (!one_char(val, out.quote) || out.quote == '\n' || out.quote == '\r' || out.quote == ' ')
            return bad("one character or none");
        break;
    default:
        break;
    }
    return true;
}

}  // namespace

// schema := header { directive | variable } "end"          (blank and # lines anywhere)
bool parse_schema(std::string_view text, Schema &out, SchemaError &error) {
    // Clears what the caller had in out. After a failure it holds whatever was read up to that
    // point, so it should be used only when the result is true.
    out = Schema{};
    SchemaParser p(out, error);
    size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first word and hide
    // the header.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        pos = 3;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line may lack its line feed. A text that ends with one gives no extra empty
        // line, because pos then equals the size and the loop stops.
        size_t stop = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, stop - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!p.line(line)) return false;
    }
    if (!p.header) return p.fail(p.lineno > 0 ? p.lineno : 1, "this is not a QX schema: it is empty");
    // The end statement is required because a file cut off between two lines would otherwise pass
    // as a shorter schema.
    if (p.end_line == 0) return p.fail(p.lineno, "the schema has no end line; it may have been cut short");
    return validate(out, p.seen, p.end_line, error);
}

bool parse_schema(std::string_view text, Schema &out, std::string &error) {
    SchemaError failure;
    if (parse_schema(text, out, failure)) return true;
    error = at_line(failure.line) + failure.what;
    return false;
}

// Writes directives under the rules that validate_layout checks: a record length just for the
// fixed layout, a delimiter and a quote just for the delimited one. It does not validate s itself,
// so a schema with bad values gives text that parse_schema refuses.
std::string format_schema(const Schema &s) {
    std::string r;
    r += "qx-schema 1\n";
    if (!s.data_file.empty()) r += "data " + quoted(s.data_file, true) + "\n";
    bool fixed = s.layout == SchemaLayout::kFixed;
    r += fixed ? "layout fixed\n" : "layout delimited\n";
    if (fixed && s.record_length > 0) r += "record-length " + std::to_string(s.record_length) + "\n";
    r += "line-ending ";
    r += s.line_ending == SchemaLineEnding::kCrLf ? "crlf\n" : s.line_ending == SchemaLineEnding::kNone ? "none\n"
                                                                                                      : "lf\n";
    if (!s.encoding.empty()) r += "encoding " + quoted(s.encoding) + "\n";
    if (s.has_missing) {
        // The two keywords are written bare and other text in quotes, so an empty text still comes
        // out as a value: missing "".
        bool word = s.missing == "none" || s.missing == "extended";
        r += "missing " + (word ? s.missing : quoted(s.missing, true)) + "\n";
    }
    // 0 means that no decimal point was set, and the line is left out.
    if (s.decimal_point != 0) r += "decimal-point " + quoted(std::string(1, s.decimal_point), true) + "\n";
    if (!fixed) {
        // A tab is written as a word, which is easier to see in the file than an escape.
        r += "delimiter " + (s.delimiter == '\t' ? std::string("tab") : quoted(std::string(1, s.delimiter), true)) +
             "\n";
        r += "quote " + (s.quote == 0 ? std::string("none") : quoted(std::string(1, s.quote), true)) + "\n";
    }
    if (s.header_rows > 0) r += "header-rows " + std::to_string(s.header_rows) + "\n";
    if (s.cases >= 0) r += "cases " + std::to_string(s.cases) + "\n";
    if (!s.label.empty()) r += "label " + quoted(s.label, true) + "\n";
    // Help for a person reading the file; the tokenizer skips it as a comment.
    r += fixed ? "# variable name start width type decimals\n" : "# variable name field width type decimals\n";
    for (const SchemaVariable &v : s.vars) {
        // The name is quoted only if it has to be, while pattern and label always are. The order
        // is fixed by parse_variable, which reads the first fields by position.
        r += "variable " + quoted(v.name) + " " + std::to_string(v.start) + " " + std::to_string(v.width) + " " +
             schema_type_word(v.type) + " " + std::to_string(v.decimals);
        if (!v.pattern.empty()) r += " pattern " + quoted(v.pattern, true);
        if (!v.label.empty()) r += " label " + quoted(v.label, true);
        r += "\n";
    }
    r += "end\n";
    return r;
}

// A quick test on the first bytes of a file, without parsing. Like the parser it allows a byte
// order mark, blank lines and comments before the header, but it does not look at the version.
bool looks_like_schema(const unsigned char *head, size_t n) {
    size_t i = 0;
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) i = 3;
    while (i < n) {
        unsigned char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '#') {
            while (i < n && head[i] != '\n') ++i;
        } else {
            break;
        }
    }
    static const char kWord[] = "qx-schema";
    size_t k = 0;
    // If the bytes run out before the word is complete, the answer is no, so head must reach past
    // any leading comments.
    for (; kWord[k] != '\0'; ++k)
        if (i + k >= n || lower(static_cast<char>(head[i + k])) != kWord[k]) return false;
    // The word must end here: "qx-schema 1" passes and "qx-schemas" does not. Ending exactly at n
    // counts as a match, since head may be just the start of the file.
    return i + k == n || head[i + k] == ' ' || head[i + k] == '\t' || head[i + k] == '\r' || head[i + k] == '\n';
}

}  // namespace qxe
