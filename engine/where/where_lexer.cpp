// The scanner of where expressions: one switch on the current character.
#include "engine/where/where_lexer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "common/day_number.h"
#include "common/text_nocase.h"

namespace qxe::where {

namespace {

// Plain ASCII ranges, independent of the locale: a byte of 0x80 or above is neither a letter nor a
// digit, so names containing one must be quoted.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_'; }
// Line ends count as blanks, so an expression may run over several lines.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Reads exactly `min`..`max` digits at `p` into `out`.
bool read_digits(std::string_view s, size_t &p, size_t min, size_t max, int &out) {
    // Stops after max digits and leaves the rest to the caller: with max 4, "12345" gives 1234 and
    // p rests on the 5. Both p and out change even when the result is false.
    size_t n = 0;
    int v = 0;
    while (p < s.size() && n < max && is_digit(static_cast<unsigned char>(s[p]))) {
        v = v * 10 + (s[p] - '0');
        ++p;
        ++n;
    }
    out = v;
    return n >= min;
}

// Leaves p just after the day and does not look at what follows; parse_date_literal decides
// whether more text is allowed. The year needs four digits, while month and day may have one or
// two.
bool parse_date_part(std::string_view s, size_t &p, double &days) {
    int y, m, d;
    if (!read_digits(s, p, 4, 4, y) || p >= s.size() || s[p] != '-') return false;
    ++p;
    if (!read_digits(s, p, 1, 2, m) || p >= s.size() || s[p] != '-') return false;
    ++p;
    if (!read_digits(s, p, 1, 2, d)) return false;
    // Years 1 to 9999 of the proleptic Gregorian calendar; the day is checked against its month.
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    date_parts parts{};
    parts.year = y;
    // The conversion counts months from 0.
    parts.month = m - 1;
    parts.mday = d;
    const int day_number = date_parts_to_day_number(&parts);
    // The tests above set no upper limit on d, so a day such as 31 April can be refused only
    // through the result of the conversion.
    if (day_number < DAY_NUMBER_MIN) return false;
    days = static_cast<double>(day_number - DAY_VALUE_OFFSET);
    return true;
}

// HH:MM[:SS[.fff]] as a fraction of a day (seconds / 86400).
bool parse_time_part(std::string_view s, size_t &p, double &fraction) {
    // The seconds start at 0 because they may be left out: 18:00 gives 64800 / 86400 = 0.75.
    int h, mi, sec = 0;
    if (!read_digits(s, p, 1, 2, h) || p >= s.size() || s[p] != ':') return false;
    ++p;
    if (!read_digits(s, p, 2, 2, mi)) return false;
    double frac_seconds = 0.0;
    if (p < s.size() && s[p] == ':') {
        ++p;
        if (!read_digits(s, p, 2, 2, sec)) return false;
        if (p < s.size() && s[p] == '.') {
            double scale = 0.1;
            size_t n = 0;
            for (++p; p < s.size() && is_digit(static_cast<unsigned char>(s[p])); ++p, ++n) {
                // Digits after the ninth are still consumed, so that the literal can end properly,
                // but they add nothing to the value.
                if (n < 9) frac_seconds += (s[p] - '0') * scale;
                scale /= 10;
            }
            // A point must have at least one digit after it, so "12:00:00." is refused.
            if (n == 0) return false;
        }
    }
    // Neither 24:00 nor a second of 60 is accepted, which keeps the fraction below 1 so that a
    // time cannot spill into the next day.
    if (h > 23 || mi > 59 || sec > 59) return false;
    fraction = (h * 3600.0 + mi * 60.0 + sec + frac_seconds) / 86400.0;
    return true;
}

}  // namespace

// The kind is 0 for a date, 1 for a time and 2 for both. The part that is absent stays 0, so a
// time alone is a fraction of a day and a date alone a whole number. On failure value is left as
// it was.
bool parse_date_literal(std::string_view body, int kind, double &value) {
    size_t p = 0;
    double days = 0.0, fraction = 0.0;
    if (kind == 0 || kind == 2) {
        if (!parse_date_part(body, p, days)) return false;
    }
    if (kind == 2) {
        // Exactly one separator, a blank or a T in either case, stands between date and time.
        if (p >= body.size() || (body[p] != ' ' && body[p] != 'T' && body[p] != 't')) return false;
        ++p;
    }
    if (kind == 1 || kind == 2) {
        if (!parse_time_part(body, p, fraction)) return false;
    }
    // The whole body must be used up, so blanks at the end or any other extra text make the
    // literal invalid.
    if (p != body.size()) return false;
    value = days + fraction;
    return true;
}

// ORDER TOKEN
static const char *const token_names[] = {
    "end of text", "number", "string", "name", "quoted name", "missing value", "date literal",
    "'('", "')'", "','", "'+'", "'-'", "'*'", "'/'", "'='", "'<>'", "'<'", "'<='", "'>'", "'>='",
    "'and'", "'or'", "'not'", "'in'", "error",
};

// Gives the words for a token in a message: its own source text in quotes where there is some,
// otherwise its name from the table. The table is indexed by the token kind, so its order must
// match that of Tok.
std::string describe(const Token &t, std::string_view source) {
    if (t.kind == Tok::End) return token_names[0];
    constexpr size_t kShown = 32;
    if (t.offset >= source.size()) return token_names[static_cast<int>(t.kind)];
    std::string_view span = source.substr(t.offset, t.length);
    std::string out = "'";
    out.append(span.substr(0, kShown));
    // The dots show that text was cut: a token of 40 bytes appears as its first 32 followed by
    // "...".
    if (span.size() > kShown) out += "...";
    out += "'";
    return out;
}

// Turns a byte offset into a character position counted from 1. UTF-8 continuation bytes, which
// have the form 10xxxxxx, are not counted: after one two-byte letter, offset 2 is position 2. An
// offset past the end is treated as the end.
size_t char_position(std::string_view text, size_t offset) {
    size_t pos = 1;
    if (offset > text.size()) offset = text.size();
    for (size_t i = 0; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++pos;
    return pos;
}

// Builds an error token from start up to the current position, so callers move pos_ first to
// choose how much the error covers.
Token Lexer::error(size_t start, std::string message) {
    Token t;
    t.kind = Tok::Error;
    t.offset = start;
    // At least one byte, so an error always has something to point at.
    t.length = pos_ > start ? pos_ - start : 1;
    t.text = std::move(message);
    return t;
}

// Returns the next token and leaves pos_ just after it. Errors come back as tokens too and also
// move pos_ forward, so repeated calls always reach the end; from there each further call returns
// End again.
Token Lexer::next() {
    while (pos_ < s_.size() && is_blank(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    Token t;
    t.offset = pos_;
    if (pos_ >= s_.size()) return t;  // End
    const size_t start = pos_;
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // Gives 0 past the end, which matches none of the characters tested for, so the operators need
    // no length check of their own.
    auto peek = [&](size_t k) -> unsigned char { return pos_ + k < s_.size() ? s_[pos_ + k] : 0; };
    auto op = [&](Tok kind, size_t len) {
        t.kind = kind;
        t.length = len;
        pos_ += len;
        return t;
    };
    switch (c) {
    case '(': return op(Tok::LParen, 1);
    case ')': return op(Tok::RParen, 1);
    case ',': return op(Tok::Comma, 1);
    case '+': return op(Tok::Plus, 1);
    case '-': return op(Tok::Minus, 1);
    case '*': return op(Tok::Star, 1);
    case '/': return op(Tok::Slash, 1);
    case '&': return op(Tok::And, 1);
    case '|': return op(Tok::Or, 1);
    case '=':  // = or ==
        return peek(1) == '=' ? op(Tok::Eq, 2) : op(Tok::Eq, 1);
    case '!':  // != or ! (not)
        return peek(1) == '=' ? op(Tok::Ne, 2) : op(Tok::Not, 1);
    // A lone ^ leaves the switch and is reported as an unexpected character.
    case '^':  // ^= only
        if (peek(1) == '=') return op(Tok::Ne, 2);
        break;
    case '<':  // <, <=, <>
        if (peek(1) == '=') return op(Tok::Le, 2);
        if (peek(1) == '>') return op(Tok::Ne, 2);
        return op(Tok::Lt, 1);
    case '>':  // >, >=
        return peek(1) == '=' ? op(Tok::Ge, 2) : op(Tok::Gt, 1);
    case '.':  // a number (.5) or a missing value (. .A ._)
        // The digit is tested first; otherwise .5 would be read as a missing value followed by the
        // number 5.
        if (is_digit(peek(1))) return scan_number(start);
        return scan_dot(start);
    case '"': return scan_string(start);
    case '\'': return scan_quoted_name(start);
    default:
        if (is_digit(c)) return scan_number(start);
        if (is_letter(c)) return scan_word(start);
        break;
    }
    // Steps over the bad byte so that the error covers it and the next call does not meet it
    // again.
    ++pos_;
    char buf[64];
    // Only visible ASCII characters are printed as they are; control bytes and parts of multi-byte
    // characters are shown in hex.
    if (c >= 0x21 && c < 0x7F)
        std::snprintf(buf, sizeof buf, "Unexpected character '%c'", c);
    else if (c >= 0x80)
        std::snprintf(buf, sizeof buf, "Unexpected byte 0x%02X (quote names that are not plain)", c);
    else
        std::snprintf(buf, sizeof buf, "Unexpected byte 0x%02X", c);
    return error(start, buf);
}

// number := digits ['.' digits*] [exponent] | '.' digits [exponent];  exponent := (e|E) [+-] digits
Token Lexer::scan_number(size_t start) {
    // Skips a run of digits and returns its length, which matters only for the exponent, where at
    // least one digit is required.
    auto digits = [&] {
        size_t n = 0;
        while (pos_ < s_.size() && is_digit(static_cast<unsigned char>(s_[pos_]))) ++pos_, ++n;
        return n;
    };
    // May find nothing when the number starts with a point; next() has then already seen a digit
    // after it. Digits after the point are optional, so "5." is a number.
    digits();
    if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        digits();
    }
    // An e straight after the digits always begins an exponent, so "1e" and "1e+" are errors, not
    // the number 1 followed by a name.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        if (digits() == 0) return error(start, "Invalid number");
    }
    // Text stuck to a number, as in "12abc" or "1.2.3", is taken in as a whole, giving one error
    // in place of a number and some stray tokens.
    if (pos_ < s_.size() && (is_name_char(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) {
        while (pos_ < s_.size() && (is_name_char(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
        return error(start, "Invalid number");
    }
    Token t;
    t.kind = Tok::Number;
    t.offset = start;
    t.length = pos_ - start;
    const char *first = s_.data() + start;
    const char *last = s_.data() + pos_;
    // from_chars ignores the locale, so the decimal separator is a point everywhere.
    auto [ptr, ec] = std::from_chars(first, last, t.value, std::chars_format::general);
    // A number too large for a double, such as 1e999, is reported and never becomes infinity.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(t.value)))
        return error(start, "Number out of range");
    if (ec != std::errc() || ptr != last) return error(start, "Invalid number");
    return t;
}

// missing := '.' | '.' letter | '._'  (the letter in either case, not followed by a name character)
Token Lexer::scan_dot(size_t start) {
    ++pos_;
    Token t;
    t.kind = Tok::Missing;
    t.offset = start;
    // The code for a plain "."; a letter or an underscore after the point replaces it below.
    t.missing_code = 1;
    if (pos_ < s_.size() && (is_letter(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) {
        const char c = s_[pos_++];
        // Only one character may follow the point, so ".ab" is a single error that covers the
        // whole word.
        if (pos_ < s_.size() && is_name_char(static_cast<unsigned char>(s_[pos_]))) {
            while (pos_ < s_.size() && is_name_char(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            return error(start, "Invalid missing value");
        }
        // Letters take the codes from 2 upwards in either case: .A is 2, .B is 3 and .Z is 27. The
        // underscore has 29.
        t.missing_code = c == '_' ? 29 : static_cast<uint8_t>(ascii_lower(c) - 'a' + 2);
    }
    t.length = pos_ - start;
    return t;
}

// string := '"' { any byte but '"' | '""' } '"'
Token Lexer::scan_string(size_t start) {
    Token t;
    t.kind = Tok::String;
    t.offset = start;
    ++pos_;
    for (;;) {
        if (pos_ >= s_.size()) {
            // The error then covers one byte, and scanning goes on right after the quote, not at
            // the end of the text.
            pos_ = start + 1;  // report at the opening quote
            return error(start, "Unterminated string");
        }
        const char c = s_[pos_++];
        if (c == '"') {
            // Two quotes in a row stand for one inside the string: "a""b" yields the text a"b. A
            // quote followed by anything else ends it.
            if (pos_ < s_.size() && s_[pos_] == '"') {
                t.text += '"';
                ++pos_;
                continue;
            }
            break;
        }
        t.text += c;
    }
    // The length counts source bytes, with the outer quotes and both halves of each doubled quote,
    // so it is greater than the size of the text.
    t.length = pos_ - start;
    return t;
}

// quoted name := "'" { any byte but "'" } "'"  (no escapes)
Token Lexer::scan_quoted_name(size_t start) {
    // The first quote after the opening one ends the name, so a name cannot itself contain a
    // single quote.
    const size_t close = s_.find('\'', start + 1);
    if (close == std::string_view::npos) {
        pos_ = start + 1;
        return error(start, "Unterminated quoted name");
    }
    pos_ = close + 1;
    // Checked after pos_ has passed the closing quote, so the error covers both quotes and neither
    // is scanned again.
    if (close == start + 1) return error(start, "Empty quoted name");
    Token t;
    t.kind = Tok::QuotedName;
    t.offset = start;
    t.length = pos_ - start;
    t.text.assign(s_.substr(start + 1, close - start - 1));
    return t;
}

// word := letter { letter | digit | '_' }: a keyword, a name, or the prefix of a date literal
Token Lexer::scan_word(size_t start) {
    while (pos_ < s_.size() && is_name_char(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    const std::string_view w = s_.substr(start, pos_ - start);
    // The quote must follow the prefix directly. With a blank between them, d is an ordinary name
    // and the quoted part a separate string.
    if (pos_ < s_.size() && s_[pos_] == '"') {
        if (equal_nocase(w, "d")) return scan_date(start, pos_, 0);
        if (equal_nocase(w, "t")) return scan_date(start, pos_, 1);
        if (equal_nocase(w, "dt")) return scan_date(start, pos_, 2);
    }
    Token t;
    t.offset = start;
    t.length = w.size();
    // Keywords are matched in any case and only as whole words, so "android" remains a name. A
    // column named like a keyword can be written in single quotes, which do not pass through this
    // table.
    static const struct {
        const char *word;
        Tok kind;
    } keywords[] = {
        {"and", Tok::And}, {"or", Tok::Or}, {"not", Tok::Not}, {"in", Tok::In}, {"eq", Tok::Eq}, {"ne", Tok::Ne},
        {"lt", Tok::Lt},   {"le", Tok::Le}, {"gt", Tok::Gt},   {"ge", Tok::Ge},
    };
    for (const auto &k : keywords) {
        if (equal_nocase(w, k.word)) {
            t.kind = k.kind;
            return t;
        }
    }
    t.kind = Tok::Name;
    // The name keeps the case in which it was written.
    t.text.assign(w);
    return t;
}

Token Lexer::scan_date(size_t start, size_t quote, int kind) {
    const size_t close = s_.find('"', quote + 1);
    if (close == std::string_view::npos) {
        // Here the error covers the prefix as well as the quote, and scanning resumes after the
        // quote.
        pos_ = quote + 1;
        return error(start, "Unterminated date literal");
    }
    // Moved before the body is parsed, so that an invalid literal is reported and skipped as a
    // whole.
    pos_ = close + 1;
    Token t;
    t.kind = Tok::Date;
    t.offset = start;
    t.length = pos_ - start;
    // The body is what lies strictly between the quotes: with the quotes at 1 and 12, it is the 10
    // bytes from 2 to 11.
    if (!parse_date_literal(s_.substr(quote + 1, close - quote - 1), kind, t.value))
        return error(start, "Invalid date literal");
    return t;
}

}  // namespace qxe::where
