// The scanner of where expressions: turns the text into tokens, one at a time, each with the
// byte offset where it starts. Bad input (an unterminated string, a malformed number or date)
// becomes an Error token that carries its message; the scanner never stops on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qxe::where {

// ORDER TOKEN: keep in step with token_names in where_lexer.cpp.
enum class Tok : uint8_t {
    End,
    Number,      // number: value
    String,      // "text": text (quotes undone)
    Name,        // bare name: text
    QuotedName,  // 'name': text
    Missing,     // . .A-.Z ._: missing_code
    Date,        // d"..." t"..." dt"...": value
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Not,
    In,
    Error,  // text: the message
};

struct Token {
    Tok kind = Tok::End;
    size_t offset = 0;  // byte offset of the first character
    size_t length = 0;  // bytes of source text
    double value = 0.0;
    uint8_t missing_code = 0;
    std::string text;
};

// A short description of a token for messages: "')'", "'age'", "end of text".
std::string describe(const Token &t, std::string_view source);

// The 1-based character (UTF-8 code point) position of byte `offset` of `text`.
size_t char_position(std::string_view text, size_t offset);

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}
    Token next();

private:
    Token scan_number(size_t start);
    Token scan_dot(size_t start);
    Token scan_string(size_t start);
    Token scan_quoted_name(size_t start);
    Token scan_word(size_t start);
    Token scan_date(size_t start, size_t quote, int kind);
    Token error(size_t start, std::string message);

    std::string_view s_;
    size_t pos_ = 0;
};

// Day value of a date literal body: "YYYY-MM-DD" (kind 0), "HH:MM[:SS[.fff]]" (kind 1),
// "YYYY-MM-DD HH:MM[:SS[.fff]]" with a blank or 'T' between (kind 2). False when malformed.
bool parse_date_literal(std::string_view body, int kind, double &value);

}  // namespace qxe::where
