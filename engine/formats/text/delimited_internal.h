// Delimited text (engine format 18): the pieces shared by the reader and the writer.
//
// The reader works in three layers: TextInput turns the file's bytes into UTF-8 (iconv for
// other character sets, validation for UTF-8 itself), RecordSource cuts that stream into
// records of fields in a bounded buffer (RFC 4180 quoting, any line end), and the reader turns
// fields into typed cells. Value parsing (numbers, missing texts, dates) is shared by the type
// guessing of the dictionary pass and by the data pass, so that a value classified one way
// while the dictionary is built is read the same way later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/day_number.h"
#include "engine/core/transcoder.h"
#include "engine/core/driver.h"
#include "engine/formats/shared/text_common.h"
#include "engine/options/option_ids.h"

namespace qxe::delimited {

// Limits that keep memory bounded whatever the input holds.
constexpr size_t kMaxFieldBytes = size_t{16} << 20;   // one field
constexpr size_t kMaxRecordBytes = size_t{64} << 20;  // one record (all its fields)
constexpr size_t kReadChunk = size_t{1} << 20;         // bytes asked of the file per read
constexpr size_t kMaxFields = 1000000;                 // fields of one record

// ---- Option access -----------------------------------------------------------------------

int option_value(const DriverContext &ctx, int record, int fallback);
// A string record; "" for none, NULL or "none" (any case).
std::string option_text(const DriverContext &ctx, int record, const char *fallback);

// ---- Character-set problems ----------------------------------------------------------------

// What to do with a byte that cannot be converted: the engine's policy and allowance, and the
// counter that records the problem.
struct EncodingPolicy {
    bool substitute = false;
    char replacement = '?';
    int *allowance = nullptr;  // substitutions left; NULL = none allowed
    int *counter = nullptr;    // problems found (may be NULL)

    // Counts one problem; true when it may be replaced, false (with a message) when it stops.
    bool take(std::string &error, const std::string &what);
};

EncodingPolicy encoding_policy(const DriverContext &ctx, int *counter);

// ---- Reading bytes -------------------------------------------------------------------------

// The input file as a stream of UTF-8 bytes.
class TextInput {
public:
    TextInput() = default;
    ~TextInput();
    TextInput(const TextInput &) = delete;
    TextInput &operator=(const TextInput &) = delete;

    // Opens path; `charset` is the input side's set ("" = the file's own or UTF-8), `use_bom`
    // lets a byte-order mark decide, `raw` copies bytes unchecked.
    Status open(const std::string &path, const std::string &charset, bool use_bom, bool raw);
    Status rewind();
    void close();

    // Reads up to cap bytes of UTF-8 into dst; 0 at the end of the file, kReadFailed on an error. A
    // byte that cannot be converted becomes `replacement`; its offset in dst is appended to
    // `problems` while fewer than `max_problems` are there, and counted in `overflow` after.
    long read(char *dst, size_t cap, char replacement, std::vector<size_t> &problems, size_t max_problems,
              size_t &overflow, Status &st);

    // The text is UTF-8 already and must be checked by the caller (no conversion runs).
    bool needs_validation() const { return validate_; }
    // Invalid UTF-8 is an error rather than a counted substitution.
    bool strict_utf8() const { return strict_; }
    uint64_t bytes_consumed() const { return consumed_; }
    uint64_t file_size() const { return size_; }
    const std::string &charset() const { return charset_; }
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string charset_;   // canonical name of what the file is read as
    uint64_t size_ = 0;
    uint64_t consumed_ = 0;
    size_t bom_ = 0;        // bytes of byte-order mark skipped at the start
    bool validate_ = false;
    bool strict_ = true;
    bool eof_ = false;
    Transcoder tc_;         // from the input set to UTF-8; identity when nothing is converted
    std::vector<char> raw_;
    size_t raw_begin_ = 0, raw_end_ = 0;

    long read_some(char *dst, size_t cap, Status &st);
    long fill_raw(Status &st);
};

// ---- Records -------------------------------------------------------------------------------

struct FieldRef {
    const char *data = nullptr;
    uint32_t size = 0;
    bool quoted = false;
    std::string_view view() const { return std::string_view(data, size); }
};

struct ScanConfig {
    char delimiter = ',';
    char quote = '"';      // 0 = none
    int combine = 0;       // 0 off, 1 runs of spaces, 2 runs of spaces and tabs (delimiter ' ')
};

// Cuts the UTF-8 stream of a TextInput into records.
class RecordSource {
public:
    explicit RecordSource(TextInput &input);

    void set_config(const ScanConfig &cfg);
    const ScanConfig &config() const { return cfg_; }
    void set_policy(const EncodingPolicy &policy) { policy_ = policy; }

    // Forgets buffered text; the next read starts where the input stands.
    void reset();
    // Skips n physical lines (quotes are not looked at). False on an error.
    bool skip_lines(int n, Status &st);
    // Fills the buffer with at least `want` bytes when the file has them; for autosense.
    bool fill_sample(size_t want, Status &st);
    std::string_view buffered() const { return std::string_view(buf_.data() + pos_, end_ - pos_); }
    bool at_eof() const { return eof_; }

    // Reads the next record: 1 with its fields, 0 at the end of the text, kReadFailed on an error.
    int next(std::vector<FieldRef> &fields, Status &st);

    // Where the last record began (1-based physical line) and whether it was a blank line.
    int64_t record_line() const { return record_line_; }
    bool blank() const { return blank_; }

private:
    TextInput &in_;
    ScanConfig cfg_;
    EncodingPolicy policy_;
    uint8_t stop_[256] = {};    // bytes that end an unquoted stretch
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    size_t checked_ = 0;        // bytes of the buffer checked as UTF-8
    size_t bad_ = SIZE_MAX;     // offset of the first invalid UTF-8 byte in the buffer
    // Replaced bytes not yet charged to the policy: their buffer offsets, in order. A problem is
    // charged when the record holding it is delivered, so bytes read ahead cost nothing yet.
    std::vector<size_t> problems_;
    std::string bad_reason_;    // why the byte at bad_ could not be replaced (non-strict input)
    size_t problem_head_ = 0;
    bool eof_ = false;
    int64_t line_ = 1;
    int64_t record_line_ = 0;
    bool blank_ = false;
    std::vector<size_t> needs_fix_;  // quoted fields of the record still to unescape

    bool refill(Status &st);
    bool forget_skipped_bad();
    size_t problem_room() const;
    bool charge_problems(size_t upto, Status &st);
    void check_utf8();
    enum class Scan { kRecord, kMore, kError };
    Scan scan(std::vector<FieldRef> &fields, size_t &used, int64_t &lines, Status &st);
};

// Counts fields per record of a sample for each delimiter candidate and picks the most
// consistent one. `exclude` is left out (the decimal comma). Returns the delimiter (',' when
// none separates anything).
char sense_delimiter(std::string_view sample, bool complete, char quote, int combine, char exclude);

// ---- Values --------------------------------------------------------------------------------

struct NumberFormat {
    char decimal_point = '.';
    char thousands = 0;  // 0 = none
};

// Reads a number (blanks around it allowed). False when the text is not a number this reader
// accepts: see the README for the rules (integers beyond 2^53 and leading zeros stay text).
bool parse_number(std::string_view text, const NumberFormat &fmt, double &value, int *decimals = nullptr);

enum DateKind : int { kNoDate = 0, kDateOnly = 1, kTimeOnly = 2, kDateAndTime = 3 };

// The date, time and date-time reading patterns with the names block they use.
class DateReader {
public:
    void configure(const DriverContext &ctx);
    // Kind of the (trimmed) text and its day value; kNoDate when it is not one.
    DateKind classify(std::string_view text, double &value) const;

private:
    std::string patterns_[4];  // date, time, date-time, scan
    date_names names_{};
};

std::string_view trim_blanks(std::string_view s);

// Unique, non-empty names: empty ones become V<column>, repeats (without regard to case) get
// _2, _3 ... Returns one message per change.
std::vector<std::string> make_unique_names(std::vector<std::string> &names);

}  // namespace qxe::delimited
