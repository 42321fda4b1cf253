// Helpers shared by the text-based format drivers (fixed-format text and its schema, HTML, and
// whatever else writes or reads values as text): numbers as text, dates by the user's patterns,
// missing-value texts, line endings, character-set policy and a buffered output stream.
//
// Everything here works on caller-supplied buffers so that the per-cell paths of readers and
// writers allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/transcoder.h"
#include "common/date_pattern.h"
#include "engine/core/driver.h"

namespace qxe {

// ---- Numbers -----------------------------------------------------------------------------------

// Room for any number written by the functions below (a double with up to 30 decimals).
constexpr size_t kNumberTextSize = 352;

// Writes v with at most `digits` significant digits (0 or above 17: the shortest text that reads
// back exactly) and no trailing zeros; integral values below 2^53 print as integers (-0 as "-0"),
// infinities as "inf" and "-inf", NaN as "nan". Every writer of numbers as text uses this rule.
// Returns the length, 0 when the text does not fit `size` (kNumberTextSize always does).
size_t format_number_digits(double v, int digits, char *out, size_t size);

// Writes v rounded to exactly `decimals` decimals (0-30) in plain notation ("-12.50"); -0 and
// values that round to zero print without a sign. Returns the length, 0 when v is not finite or
// the text does not fit `size`.
size_t format_number_decimals(double v, int decimals, char *out, size_t size);

// True when rounding v to `decimals` decimals changes it by more than the representation error
// of a double (writers warn once per variable when this happens).
bool rounding_loses_digits(double v, int decimals);

// ---- Dates -------------------------------------------------------------------------------------

// The names block with the English month and weekday names, AM and PM, and the pivot 1930.
const date_names &english_date_names();

// Reads `text` by `pattern` into parts (parse_date_text on a terminated copy). False when the
// text does not match, is empty, holds a NUL or is longer than 511 bytes.
bool parse_date_parts(const date_names &names, const char *pattern, std::string_view text, date_parts &parts);

// The day value of parts as read: the date's day number (when the parts hold a date) plus the
// exact time of day (when they hold a time), the nearest double to what the text says. Unlike
// date_parts_to_value no guard against truncation is added, so that a value written and read
// back is the value written. False when the date is not valid or the time lies outside a day.
bool day_value_of_parts(const date_parts &parts, double &out);

// Dates, times and date-times as text by %-patterns: the reading patterns of records 8-10, the
// writing patterns of records 12-14, English month and weekday names and the two-digit-year
// pivot of record 24. An empty writing pattern (the option set to none) writes ISO 8601:
// 2020-03-05, 14:07:09 and 2020-03-05 14:07:09, with ".mmm" when there are milliseconds.
// Load once per open; the object is then read-only.
class TextDates {
public:
    TextDates();
    void load(const OptionSource *options);

    // The pattern a target type is written / read with (kTDate, kTTime, kTDateTime).
    const std::string &write_pattern(int target_type) const;
    const std::string &read_pattern(int target_type) const;
    // The reading pattern of the ISO 8601 texts of a target type.
    static const char *iso_read_pattern(int target_type);

    // Writes day value v by `pattern` (NULL: the writing pattern of target_type; "": ISO 8601).
    // Returns the length, or -1 when v is no valid day value or the text does not fit `size`.
    // The parts of v go to *parts when it is not NULL.
    int format(double v, int target_type, const char *pattern, char *out, size_t size,
               date_parts *parts = nullptr) const;

    // Reads `text` by `pattern` (NULL: the reading pattern of target_type) into a day value: the
    // date's day number (when the text gives a date) plus the exact time of day (when it gives a
    // time). False when the text does not match.
    bool parse(std::string_view text, int target_type, const char *pattern, double &out) const;

    // The widest text `pattern` can produce (month and weekday names included), for fields that
    // must hold any value of the variable.
    int max_width(int target_type, const char *pattern) const;

    // What a writing pattern shows of a value of target_type (kShows* bits), and whether writing
    // v with a pattern that shows only `shown` drops part of it (the time of a date-time written
    // with a date pattern, seconds or milliseconds the pattern leaves out). Writers warn once per
    // variable when it does.
    enum : unsigned { kShowsDate = 1, kShowsHours = 2, kShowsMinutes = 4, kShowsSeconds = 8, kShowsMillis = 16,
                      kShowsAll = 31 };
    static unsigned pattern_detail(int target_type, const char *pattern);
    static bool loses_detail(double v, unsigned shown);

    // The reading pattern that reads the texts of a writing pattern, "" when there is none
    // (directives that cannot be read back, such as %j or %w). Whether it reads them back
    // exactly, round_trips tells: it writes and reads a set of dates far apart (two-digit years
    // fail it).
    static std::string reading_pattern_for(const std::string &write_pattern);
    bool round_trips(int target_type, const std::string &write_pattern, const std::string &read_pattern) const;

    const date_names &names() const { return names_; }

private:
    std::string read_[3], write_[3];
    date_names names_{};
};

// ---- Missing values ----------------------------------------------------------------------------

// The text that marks a missing number in text data (records 17 and 27): "none" (or empty) =
// only empty fields are missing; "extended" = ".", ".a" to ".z" and "._"; any other text = that
// text, compared without regard to case when reading.
struct MissingText {
    enum Mode { kNone, kExtended, kText };
    Mode mode = kNone;
    std::string text;

    static MissingText from_option(const std::string &value);
    // The option word or text this stands for ("none", "extended" or the text).
    std::string option_text() const;

    // Reading: the missing code a trimmed, non-empty field stands for, or kPresent.
    uint8_t code_of(std::string_view field) const;
    // Writing: the text for a missing code (""/"."/".a"/the text). `buf` holds at least 3 bytes.
    std::string_view text_for(uint8_t code, char *buf) const;
};

// ---- Option helpers ----------------------------------------------------------------------------

// Equality of two texts without regard to the case of ASCII letters.
bool equal_nocase(std::string_view a, std::string_view b);

// True when `columns` names `count` columns and each is one of the batch's (a writer's check of
// what it is handed).
bool batch_columns_fit(const RecordBatch &batch, const std::vector<int> &columns, size_t count);

// "\r\n" or "\n" by record 38 (crlf and win: CR LF; unix: LF).
const char *line_ending_of(const OptionSource *options);

// The substitution policy of records 93/94 with the transfer's allowance.
SubstitutionPolicy substitution_policy(const DriverContext &ctx);

// The character set a text writer writes in: the output side's set and records 70 and 82.
struct OutputCharset {
    std::string name;     // canonical iconv name
    bool convert = true;  // text is converted into the set (record 70 off)
    bool bom = false;     // record 82 asks for a byte-order mark and the set is a Unicode set
                          // (UTF-8, UTF-16 or UTF-32 of a stated byte order) that has one
};

// Reads the output character set of a text writer into `cs` and, when text is converted, opens
// `tc` from UTF-8 into it (with look-alikes for missing characters when `transliterate`). False
// with a message when iconv does not know the set.
bool open_output_charset(const DriverContext &ctx, Transcoder &tc, OutputCharset &cs, std::string &error,
                         bool transliterate = false);

// True when the character set writes every printable ASCII character, tab, CR and LF as the same
// single bytes (UTF-8, ISO-8859-x, Windows code pages; not UTF-16 or EBCDIC). Byte columns and
// byte delimiters only make sense in such a set.
bool ascii_compatible_charset(const std::string &charset);

// Replaces the extension of the file name in `path` (the text after its last '.') by `ext`
// (with its dot); appends it when the name has no extension.
std::string replace_extension(const std::string &path, const std::string &ext);
// The folder part of a path with its trailing '/', "" when there is none.
std::string folder_of_path(const std::string &path);
// The file-name part of a path.
std::string file_name_of_path(const std::string &path);

// ---- Buffered output ---------------------------------------------------------------------------

// Collects output in a large buffer and writes it to a stream in big blocks. After the first
// write error every call is a no-op and failed() is true; error() names the file.
class TextOutput {
public:
    explicit TextOutput(size_t capacity = 256 * 1024);
    void attach(std::FILE *stream, std::string name);

    void write(const char *data, size_t n);
    void write(std::string_view s) { write(s.data(), s.size()); }
    void put(char c) {
        if (buf_.size() >= capacity_) drain();
        buf_.push_back(c);
    }
    void fill(char c, size_t n);

    // Writes out the buffer and flushes the stream; false (error() set) on a write error.
    bool flush();
    bool failed() const { return failed_; }
    const std::string &error() const { return error_; }
    uint64_t bytes_written() const { return written_ + buf_.size(); }

private:
    void drain();

    std::FILE *stream_ = nullptr;
    std::string name_;
    std::string buf_;
    size_t capacity_;
    uint64_t written_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace qxe
