// The text family's private declarations: delimited text, fixed-format text and delimited text
// described by a QX schema (qx_schema.h), and HTML tables. text_driver.cpp hands the readers and
// writers to the table of formats.
//
// The delimited reader works in three layers: TextInput turns the file's bytes into UTF-8 (iconv
// for other character sets, validation for UTF-8 itself), RecordSource cuts that stream into
// records of fields in a bounded buffer (RFC 4180 quoting, any line end), and the reader turns
// fields into typed cells. Value parsing (numbers, missing texts, dates) is shared by the type
// guessing of the dictionary pass and by the data pass, so that a value classified one way
// while the dictionary is built is read the same way later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/day_number.h"
#include "engine/core/driver.h"
#include "engine/core/text_dates.h"
#include "engine/core/transcoder.h"
#include "engine/formats/shared/missing_text.h"
#include "engine/options/option_ids.h"

namespace qxe::delimited {

// Limits that keep memory bounded whatever the input holds.
constexpr size_t kMaxFieldBytes = size_t{16} << 20;   // one field
constexpr size_t kMaxRecordBytes = size_t{64} << 20;  // one record (all its fields)
constexpr size_t kReadChunk = size_t{1} << 20;         // bytes asked of the file per read
constexpr size_t kMaxFields = 1000000;                 // fields of one record
constexpr size_t kBatchArenaLimit = size_t{32} << 20;  // string bytes of one batch of records

// ---- Option access -------------------------------------------------------------------------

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
    // Positions an input that needs no conversion at a byte of the file.
    Status seek(uint64_t offset);
    // Where the line that holds byte `at` - 1 ends: the byte after its line end (CR LF, LF or CR),
    // or the file's size when no line end follows. Reads with pread; the position stays.
    uint64_t line_start_after(uint64_t at) const;

    // Reads up to cap bytes of UTF-8 into dst; 0 at the end of the file, kReadFailed on an error. A
    // byte that cannot be converted becomes `replacement`; its offset in dst is appended to
    // `problems` while fewer than `max_problems` are there, and counted in `overflow` after.
    long read(char *dst, size_t cap, char replacement, std::vector<size_t> &problems, size_t max_problems,
              size_t &overflow, Status &st);

    // The text is UTF-8 already and must be checked by the caller (no conversion runs).
    bool needs_validation() const { return validate_; }
    // Invalid UTF-8 is an error rather than a counted substitution.
    bool strict_utf8() const { return strict_; }
    // Bytes reach the records as they are in the file (UTF-8 checked, or raw).
    bool unconverted() const { return fd_ >= 0 && tc_.identity(); }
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
    // `buffer`: the bytes held at first; the buffer grows for a longer record.
    explicit RecordSource(TextInput &input, size_t buffer = 2 * kReadChunk);

    void set_config(const ScanConfig &cfg);
    const ScanConfig &config() const { return cfg_; }
    void set_policy(const EncodingPolicy &policy) { policy_ = policy; }
    // The most bytes asked of the input at a time (a worker reading a short stretch).
    void set_read_cap(size_t bytes) { read_cap_ = bytes; }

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
    // The line and the file offset of what the next record reads (for an unconverted input).
    int64_t line() const { return line_; }
    void set_line(int64_t line) { line_ = line; }
    uint64_t offset() const { return in_.bytes_consumed() - (end_ - pos_); }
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
    size_t read_cap_ = SIZE_MAX;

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

// ---- The delimited reader and writer -------------------------------------------------------

enum class ColumnKind : uint8_t { kNumber, kString, kDate, kTime, kDateTime };

class DelimitedReader final : public Reader {
public:
    explicit DelimitedReader(std::string path);
    ~DelimitedReader() override;

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;
    double progress() const override;
    // Known once the dictionary pass has examined the whole file.
    int64_t case_count() const override { return case_count_; }

private:
    struct Guess;
    struct DictionaryPass;
    struct GuessChunk;
    struct RowChunk;

    // A stretch of the file read by a worker: the records that begin at or after `start` and before
    // `stop` (file offsets), ending at `end`, over `lines` physical lines. Its line numbers count
    // from 1 at `start`. `redo`: the worker met what only the reading in order may judge (an error,
    // a character problem), and the stretch is read again in order.
    struct ChunkScan {
        uint64_t start = 0, stop = 0, end = 0;
        int64_t lines = 0;
        bool redo = false;
    };
    // The file from `begin` cut at every `step` bytes (each cut moved to the next line start).
    struct ChunkPlan {
        uint64_t begin = 0, step = 0;
        int64_t count = 0;
    };
    using RecordVisit = std::function<bool(const RecordSource &, const std::vector<FieldRef> &)>;
    // Records of a pass that ended short of the variables or with empty fields beyond them, and
    // the line of the first of each (line numbers of the reading that counted them).
    struct RecordEnds {
        int64_t short_rows = 0, extra_rows = 0;
        int64_t first_short_line = 0, first_extra_line = 0;
        // Adds the counts of a later stretch whose line 1 is `line` of this reading.
        void add(const RecordEnds &later, int64_t line);
    };

    std::string path_;
    TextInput input_;
    RecordSource source_;
    std::vector<FieldRef> fields_;

    // Settings read when the dictionary is read; the data pass keeps them.
    int names_mode_ = 0;
    bool labels_row_ = false;
    int max_lines_ = 0;
    int skip_lines_ = 0;
    NumberFormat numfmt_;
    MissingText missing_;
    DateReader dates_;
    ScanConfig scan_;

    // The dictionary.
    bool ready_ = false;
    std::vector<ColumnKind> kinds_;
    std::vector<uint32_t> widths_;
    std::vector<std::string> var_names_;
    int header_records_ = 0;
    bool whole_file_ = false;
    int64_t examined_ = 0;
    int64_t case_count_ = -1;
    int probe_problems_ = 0, probe_allowance_ = 0, free_allowance_ = 0;

    // Counts of the current pass, reported once at its end.
    RecordEnds ends_;
    int64_t blank_lines_ = 0;
    bool finished_ = false;
    Status failed_;  // a read error stays until the next rewind

    // How the input was opened, so that workers open it alike.
    std::string open_charset_;
    bool open_bom_ = false, open_raw_ = false;

    // The data pass in chunks (delimited_chunks.cpp): workers cut and read stretches of records,
    // taken in file order; a stretch whose start is not where the previous one ended (a quoted
    // line break across the cut), or that a worker could not judge, is read again here in order.
    struct RowChunks;
    std::unique_ptr<RowChunks> rows_;

    void load_settings(const DriverContext &ctx);
    Status scan_config(const DriverContext &ctx, ScanConfig &cfg);
    Status start(DriverContext &ctx, bool dictionary_pass);
    void report_pass(DriverContext &ctx);
    Status misfit(size_t col, std::string_view text) const;
    int64_t read_records(RecordBatch &batch, DriverContext &ctx, Status &error);
    bool fields_in_record(size_t &nf, Status &error);
    static bool fields_of_record(const std::vector<FieldRef> &fields, size_t ncols, int64_t line, RecordEnds &ends,
                                 size_t &nf);
    bool store_record(RecordBatch &batch, size_t nf, Status &error);
    int put_record(RecordBatch &batch, const std::vector<FieldRef> &fields, size_t nf, std::string_view &bad) const;

    bool chunks_possible() const;
    ChunkPlan plan_chunks(uint64_t begin, uint64_t step) const;
    bool walk_chunk(const ChunkPlan &plan, int64_t k, ChunkScan &out, const RecordVisit &visit) const;
    Status examine_in_chunks(DictionaryPass &pass);
    void start_row_chunks();
    void stop_row_chunks();
    int64_t read_chunked(RecordBatch &batch, DriverContext &ctx, Status &error);
    uint64_t chunked_offset() const;
};

std::unique_ptr<Reader> open_delimited_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_delimited_writer();

}  // namespace qxe::delimited

namespace qxe {

// ---- Text described by a QX schema ---------------------------------------------------------

// Opens `path` for any of the schema text codes: a schema file (recognised by its content) and
// the data file it names, or a data file with its schema beside it (the same name with .qxs, or
// .qxsd).
std::unique_ptr<Reader> open_schema_text_reader(const std::string &path, DriverContext &ctx, Status &st);

// A writer for one of the schema text codes (QXF_FIXED, QXF_SCHEMA_FIXED, QXF_SCHEMA_DATA,
// QXF_SCHEMA_DELIMITED): the code decides which file is the main one and which layout is written.
std::unique_ptr<Writer> make_schema_text_writer(int code);

// Where the schema of the data file `data_path` lies: the first of the candidates that exists,
// or "" (then `looked` lists the candidates).
std::string find_schema_beside(const std::string &data_path, std::string &looked);

// ---- HTML ----------------------------------------------------------------------------------

// One HTML5 document with one table; written only.
std::unique_ptr<Writer> make_html_writer();

}  // namespace qxe
