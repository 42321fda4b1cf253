// The text layer of SPSS portable files: 80-column lines, a 256-character table that says which
// byte of the file stands for which character, numbers in base 30 ended by '/', and strings as a
// length followed by the characters.
//
// Characters are known by their position in the portable table (the "portable code"): digits at
// 64-73, upper-case letters at 74-99, lower case at 100-125, space at 126 and punctuation after.
// A file may use any bytes for them; its table maps them. Bytes a file's table does not name (the
// UTF-8 bytes of accented letters that some writers put in) are kept as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qxe::por {

// Portable codes of the characters the syntax uses.
enum : int {
    kCode0 = 64,      // '0'; digits 0-9 then A-T are the base-30 digits 0-29
    kCodeA = 74,      // 'A'
    kCodeZ = 99,      // 'Z', the end of the data
    kCodeSpace = 126,
    kCodeDot = 127,
    kCodePlus = 130,
    kCodeStar = 137,
    kCodeMinus = 141,
    kCodeSlash = 142,
};

// The character (a Unicode code point) of a portable code; 0 for the codes that stand for none.
uint32_t code_character(int code);

// A number as a portable file holds it, without its '/': base-30 digits with a point and, for
// large numbers, an exponent. Chosen so that a reader which sums the digits in binary floating
// point and scales by a power of 30, as the common readers do, gets `value` back exactly; for the
// rare value that no short form gives back exactly, the nearest one (an error of one unit in the
// last place; more for subnormal numbers). Below about 1e-290 the power of 30 is no normal double
// and those readers lose digits; parse_number scales such numbers in long double and gets them
// back exactly.
std::string format_number(double value);
// Parses what format_number writes (and what other writers write), as those readers do, except
// for scales beyond the normal doubles (see above). False when `text` is no number.
bool parse_number(const std::string &text, double &value);

// Reads the logical characters of a portable file: lines are 80 characters, shorter lines are
// padded with spaces, and the line ends are not part of the content.
class PorInput {
public:
    explicit PorInput(std::FILE *file) : file_(file) {}

    // Reads the 200-byte vanity header, the character table and the "SPSSPORT" signature. False
    // (with `error`) when the file is not a portable file.
    bool read_header(std::string &error);

    // The next character as a portable code (0-255), a byte the table does not name as
    // 256 + byte, or -1 at the end of the file.
    int next();
    // The next character without consuming it.
    int peek();
    // The first character of the next field: spaces before it (which may only pad a line) are
    // skipped.
    int peek_field();

    // A number field; `missing` is set for the system-missing "*.". False on a malformed field.
    bool read_number(double &value, bool &missing);
    // An integer field within [lo, hi].
    bool read_int(long &value, long lo, long hi);
    // A string field of at most `limit` characters: the portable characters as UTF-8, bytes the
    // table does not name as they are (the caller decides their character set).
    bool read_string(std::string &out, size_t limit);
    // The text of `length` characters, likewise.
    bool read_chars(std::string &out, size_t length);

    // Offset in the file of the next byte to read, for progress and messages.
    long offset() const { return consumed_; }

private:
    int raw_byte();

    std::FILE *file_;
    int trans_[256];       // file byte -> portable code, -1 for none
    bool have_table_ = false;
    int column_ = 0;
    int pad_ = 0;          // spaces still to deliver for a short line
    int peeked_ = -2;
    long consumed_ = 0;
};

// Writes the logical characters of a portable file in lines of 80 characters ended by CR LF.
class PorOutput {
public:
    explicit PorOutput(std::FILE *file) : file_(file) {}

    // The vanity header, the standard character table and the signature.
    void header();
    void tag(char ch) { raw(&ch, 1); }
    void number(double value);
    void integer(long value) { number(static_cast<double>(value)); }
    void missing() { raw("*.", 2); }
    // A length and the bytes; the bytes are written as they are (ASCII stands for itself in the
    // standard table).
    void string(const std::string &bytes);
    // Pads the last line with 'Z' and ends it.
    void finish();
    bool failed() const { return failed_ || std::ferror(file_) != 0; }

private:
    void raw(const char *data, size_t n);

    std::FILE *file_;
    int column_ = 0;
    bool failed_ = false;
};

}  // namespace qxe::por
