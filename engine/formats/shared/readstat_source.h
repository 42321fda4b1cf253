// Reading statistical files through the readstat library.
//
// readstat parses push-style: it calls handlers for the file's metadata, variables, value labels
// and every value. ReadstatSource turns that into the engine's pull interface: the dictionary is
// gathered by a first pass that reads no data, and the data pass runs on a producer thread that
// hands finished batches to the consumer through a small bounded queue. Destroying the source or
// rewinding it stops the producer at its next value (the handler asks readstat to abort).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <readstat.h>

#include "engine/core/day_values.h"
#include "engine/core/transcoder.h"
#include "engine/core/driver.h"

namespace qxe::rstat {

// How the values of one column reach the batch. The file's numbers are turned into the engine's
// day values (days since 30 December 1899, the time of day as the fraction) by their kind.
enum class ColumnKind {
    Number,
    String,
    Days1960,     // days since 1 January 1960 (Stata and SAS dates)
    Millis1960,   // milliseconds since 1 January 1960 (Stata datetimes)
    Seconds1960,  // seconds since 1 January 1960 (SAS datetimes)
    Seconds1582,  // seconds since 14 October 1582 (SPSS dates and datetimes)
    TimeSeconds,  // seconds since midnight (SAS and SPSS times)
    TimeMillis,   // milliseconds since midnight (Stata times of day)
};

// The engine's day value of 1 January 1960, the origin of the SAS and Stata dates.
inline constexpr double kDay1960 = 21916.0;
// The engine's day value of 14 October 1582, the origin of the SPSS dates.
inline constexpr double kDay1582 = -115859.0;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMillisPerDay = 86400000.0;

// A file's number of the given kind as an engine value (and back: from_engine_value).
double to_engine_value(ColumnKind kind, double v);
double from_engine_value(ColumnKind kind, double v);

// A part of the file that readstat is to see; the parts, one after another, are the file it parses.
struct Segment {
    int64_t offset = 0;
    int64_t length = 0;
};

// Bytes readstat is to see in place of the file's: `length` bytes at `offset` in the parts together.
struct Patch {
    int64_t offset = 0;
    uint8_t length = 0;
    unsigned char bytes[12] = {};
};

// A data section of records of one fixed length that the source reads itself, in place of
// readstat's data pass: blocks of records are read and decoded on the engine's workers and handed
// over in order. `decode` turns `n` whole records into rows appended to `batch` as readstat's
// values would have filled them; it runs on any worker and must not touch shared state.
struct FixedRecords {
    int64_t offset = 0;  // of the first record in the file
    size_t length = 0;   // of a record
    int64_t count = 0;   // records
    std::function<void(const unsigned char *records, size_t n, RecordBatch &batch)> decode;
};

// One readstat parse function (readstat_parse_dta and its siblings).
using ParseFunction = readstat_error_t (*)(readstat_parser_t *parser, const char *path, void *user_ctx);

// What the first pass found: the dictionary and the kind of every column.
struct SourceLayout {
    Dictionary dict;
    std::vector<ColumnKind> kinds;
};

class ReadstatSource {
public:
    static constexpr size_t kBatchRows = 4096;
    static constexpr size_t kQueueBatches = 3;
    static constexpr size_t kBatchBytes = 8u << 20;  // a batch is handed over early when its strings grow large

    ReadstatSource(std::string path, ParseFunction parse);
    ~ReadstatSource();
    ReadstatSource(const ReadstatSource &) = delete;
    ReadstatSource &operator=(const ReadstatSource &) = delete;

    // The character set of the file's text (an iconv name) when the file does not declare one.
    void set_file_encoding(std::string encoding) { encoding_ = std::move(encoding); }

    // The longest label-set name a variable can name, by the file-format version readstat reports
    // (a damaged file may leave the field unterminated); without it, 256 bytes, which suits every
    // format whose names end in a NUL within their field.
    using LabelNameLimit = size_t (*)(int file_format_version);
    void set_label_name_limit(LabelNameLimit limit) { label_name_limit_ = limit; }
    // Parse only these parts of the file, as if they were the whole file (a member of a library).
    void set_segments(std::vector<Segment> segments) { segments_ = std::move(segments); }
    // Bytes readstat sees in place of the file's, in order of offset, not overlapping.
    void set_patches(std::vector<Patch> patches) { patches_ = std::move(patches); }
    // Text columns whose values the data pass takes from `cell_text` (column, record from 0)
    // rather than from readstat; it runs on the producer thread, and false (with a message)
    // fails the read.
    using CellText = std::function<bool(size_t column, int64_t row, std::string &out, std::string &error)>;
    void set_cell_text(const std::vector<size_t> &columns, CellText cell_text) {
        cell_text_columns_.clear();
        for (size_t c : columns) {
            if (c >= cell_text_columns_.size()) cell_text_columns_.resize(c + 1, false);
            cell_text_columns_[c] = true;
        }
        cell_text_ = std::move(cell_text);
    }
    // Text values must reach the engine as UTF-8, yet a file may hold other bytes where it declares
    // UTF-8. Each byte outside a well-formed sequence becomes policy.replacement within the
    // policy's allowance and is counted in *counter (may be NULL); when the policy stops, the read
    // fails. `check` false passes the bytes unchanged. Until this is called, bad bytes become '?'.
    void set_text_policy(bool check, SubstitutionPolicy policy, int *counter) {
        check_text_ = check;
        text_policy_ = policy;
        text_counter_ = counter;
    }
    // The file's texts are in a legacy character set (one it declares, or the input's when it
    // declares none) that may in fact hold UTF-8, as some writers put it there: readstat hands the
    // bytes over unconverted, and every text that is valid UTF-8 is taken as UTF-8, any other is
    // converted from `charset` (every text, when one of the dictionary's is text of the set and not
    // UTF-8: the file was written in the set). A byte the set lacks is substituted under the text policy and
    // counted (dictionary texts in the counters by kind, values in the policy's counter); when the
    // policy stops, the message names the variable (and the record). Fails when iconv does not know
    // the set; "" turns the mode off.
    Status set_legacy_text(const std::string &charset, EncodingCounters *counters);
    // True once after texts were first found in UTF-8 in a legacy file (for an information message).
    bool take_utf8_notice() {
        const bool notice = utf8_seen_ && !utf8_noticed_;
        utf8_noticed_ = utf8_noticed_ || utf8_seen_;
        return notice;
    }

    // A check of the file that runs once on the producer thread before readstat's first data
    // pass (one that readstat would survive only by reading out of bounds); its failure is the
    // read's failure.
    using DataCheck = std::function<Status()>;
    void set_data_check(DataCheck check) {
        data_check_ = std::move(check);
        data_checked_ = false;
    }

    // Reads the data section itself (see FixedRecords) rather than through readstat; the
    // metadata pass still runs through readstat and must have succeeded. An empty `decode` turns
    // this off.
    void set_fixed_records(FixedRecords records) { fixed_ = std::move(records); }

    // Whether the metadata pass reads the value labels (on by default); off, the file's label
    // section is not parsed at all.
    void set_value_labels(bool on) { value_labels_ = on; }

    // The metadata pass: variables, labels, formats, value labels and the case count.
    Status read_layout(SourceLayout &layout);
    // Starts (or restarts) the data pass for the given column kinds.
    Status start(const std::vector<ColumnKind> &kinds);
    // Stops the data pass, if any; waits for the producer thread.
    void stop();
    // Appends rows to batch; 0 at the end, kReadFailed on an error (message in `error`).
    int64_t read(RecordBatch &batch, Status &error);
    double progress() const;
    // Columns whose text readstat hands over as the file holds it rather than in UTF-8 (the long
    // strings of Stata release 117): the data pass converts them from `charset`. A value that is
    // not text of that set is passed on unchanged. Fails when iconv does not know the set. Stops
    // the data pass; start() runs it with these columns.
    Status set_raw_text(const std::vector<size_t> &columns, const std::string &charset);

    // Used by the readstat handlers of the data pass.
    struct Producer;

private:
    void run();
    void run_fixed();
    bool hand_over(std::unique_ptr<RecordBatch> &batch, bool plain = false);
    size_t batch_rows() const;
    bool valid_text(std::string_view s, std::string &out, size_t column, Status &error);
    bool legacy_text(std::string_view s, std::string &out, size_t column, Status &error);
    Status legacy_dictionary(Dictionary &dict);
    std::string column_name(size_t column) const;
    bool texts_valid(const RecordBatch &src);

    std::string path_;
    ParseFunction parse_;
    std::string encoding_;
    LabelNameLimit label_name_limit_ = nullptr;
    bool value_labels_ = true;
    bool check_text_ = true;
    SubstitutionPolicy text_policy_;
    int *text_counter_ = nullptr;
    int64_t delivered_ = 0;  // records handed to the consumer since the data pass started
    Status failed_;          // a text the policy refused; the read stays failed until restarted
    std::vector<Segment> segments_;
    std::vector<Patch> patches_;
    std::vector<bool> cell_text_columns_;
    CellText cell_text_;
    DataCheck data_check_;
    FixedRecords fixed_;
    bool data_checked_ = false;  // the check passed (set on the producer thread)
    std::vector<ColumnKind> kinds_;
    std::string legacy_charset_;  // set_legacy_text: the file's set; "" when off
    Transcoder legacy_;           // legacy_charset_ to UTF-8
    EncodingCounters *legacy_counters_ = nullptr;
    bool legacy_only_ = false;    // the dictionary shows text of the legacy set: no text is taken as UTF-8
    bool utf8_seen_ = false, utf8_noticed_ = false;
    std::vector<std::string> names_;  // of the columns, for messages
    std::vector<bool> raw_text_;  // by column: converted from raw_charset_ (set_raw_text)
    std::string raw_charset_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<RecordBatch>> queue_;
    std::vector<std::unique_ptr<RecordBatch>> spare_;  // batches the consumer gave back (fixed records)
    static constexpr size_t kSpareBatches = 2;
    static constexpr int kFixedWorkers = 3;  // the most workers that read fixed records
    std::deque<bool> queue_plain_;  // by queued batch: no text beyond ASCII (nothing to check)
    bool stop_ = false;
    bool done_ = false;
    bool started_ = false;
    Status result_;
    double progress_ = 0.0;
    std::thread thread_;

    std::unique_ptr<RecordBatch> current_;  // batch being handed out to the consumer
    bool current_plain_ = false;
    size_t current_row_ = 0;
};

// Drops the label sets that hold no labels and the variables' links to them.
void prune_empty_label_sets(Dictionary &dict);

// Status for a readstat error code, with the file named.
Status readstat_status(int error, const std::string &path, const std::string &detail);

}  // namespace qxe::rstat
