// Delimited text writer (QXF_DELIMITED). Rows are formatted as UTF-8 into one large buffer,
// converted to the output character set when it is flushed (always at a row boundary) and
// written in large blocks to the file that the core commits or rolls back. Batches may also be
// formatted on worker threads (encode) and written in order afterwards (emit): the bytes, the
// points where the buffer is flushed and the messages are the same either way.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/text_numbers.h"
#include "engine/core/transcoder.h"
#include "engine/formats/shared/text_options.h"
#include "engine/formats/shared/text_stream.h"
#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

namespace {

constexpr size_t kFlushAt = size_t{1} << 20;
constexpr int kDateTargets[3] = {kTDate, kTTime, kTDateTime};

// The engine's policy for characters the output set lacks; the replacement is converted into
// the set like the text around it.
class OutputProblems final : public ConversionProblems {
public:
    OutputProblems(EncodingPolicy &policy, std::string what)
        : ConversionProblems(policy.replacement, true), policy_(policy), what_(std::move(what)) {}
    bool take(const char *, std::string &error) override { return policy_.take(error, what_); }

private:
    EncodingPolicy &policy_;
    std::string what_;
};

// What formatting rows counts for the warnings given when the output is finished.
struct Tally {
    int64_t ms_hidden = 0;      // times whose milliseconds the pattern does not show
    int64_t bad_dates = 0;      // dates outside the calendar, written as numbers
    int64_t plain_missing = 0;  // special missing values written as plain missing values
    void add(const Tally &t) {
        ms_hidden += t.ms_hidden;
        bad_dates += t.bad_dates;
        plain_missing += t.plain_missing;
    }
};

// A value no field of the output can hold, found while formatting a row.
struct Unwritable {
    size_t column = 0;
    std::string value;
};

// The rows of one batch as UTF-8 text.
struct TextBatch final : EncodedBatch {
    Status status;                 // a batch that does not fit the output
    std::string bytes;
    std::vector<size_t> row_ends;  // where each row's text ends in `bytes`
    Tally tally;
    bool stopped = false;          // the row after the last one formatted holds `bad`
    Unwritable bad;
};

class DelimitedWriter final : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;
    // Only where encoding cannot fail on a value (a quote character is set) and the bytes need no
    // conversion (whose substitutions may stop the transfer): a failure then stops the transfer
    // at the record and call where writing record by record stops it.
    bool can_encode() const override { return quote_ != 0 && !convert_; }
    std::unique_ptr<EncodedBatch> encode(const RecordBatch &batch, const std::vector<int> &columns,
                                         std::unique_ptr<EncodedBatch> spare) const override;
    Status emit(EncodedBatch &encoded, DriverContext &ctx) override;

private:
    enum How : uint8_t { kText, kNumber, kInteger, kDate, kTime, kDateTime };
    struct Column {
        How how = kNumber;
        bool string_cell = false;  // the batch holds bytes for this variable
        bool as_string = false;    // a number written into a string variable: quoted like text
    };

    std::FILE *file_ = nullptr;
    std::string path_;
    std::vector<Column> cols_;
    std::vector<std::string> names_;  // output names, for messages
    char delimiter_ = ',';
    char quote_ = '"';
    std::string eol_ = "\n";
    std::string missing_[30];      // text of each missing code
    std::string patterns_[3];      // date, time, date-time; empty = ISO
    bool pattern_ms_[3] = {false, false, false};
    TextDates dates_;
    bool numbers_clash_ = false;   // the delimiter can occur in a number's text
    int precision_ = 15;
    Transcoder tc_;
    std::string charset_;
    bool convert_ = false;
    std::string out_, converted_;
    int64_t records_ = 0;  // records written, for messages
    Tally tally_;
    bool extended_missing_ = false;  // .a-.z and ._ are written as such

    void report_dropped(const Dictionary &dict, DriverContext &ctx) const;

    bool needs_quote(std::string_view s) const {
        for (char c : s)
            if (c == delimiter_ || c == '\r' || c == '\n' || (quote_ != 0 && c == quote_)) return true;
        return false;
    }
    void put_quoted(std::string &out, std::string_view s, char q) const {
        out += q;
        for (;;) {
            const void *hit = std::memchr(s.data(), q, s.size());
            if (hit == nullptr) break;
            size_t n = static_cast<size_t>(static_cast<const char *>(hit) - s.data()) + 1;
            out.append(s.data(), n);
            out += q;
            s.remove_prefix(n);
        }
        out.append(s.data(), s.size());
        out += q;
    }
    // A string: always quoted when there is a quote character. Without one, a value holding the
    // delimiter or a line end would break its record: false.
    bool put_text(std::string &out, std::string_view s) const {
        if (quote_ != 0) {
            put_quoted(out, s, quote_);
            return true;
        }
        if (needs_quote(s)) return false;
        out.append(s.data(), s.size());
        return true;
    }
    // A number, date or missing text: quoted only when it holds the delimiter.
    bool put_plain(std::string &out, std::string_view s, bool check) const {
        if (check && needs_quote(s)) {
            if (quote_ == 0) return false;
            put_quoted(out, s, quote_);
        } else {
            out.append(s.data(), s.size());
        }
        return true;
    }
    Status unwritable(const std::string &name, std::string_view value) const {
        std::string shown(value.substr(0, 40));
        return write_failure(Error::kWrite, path_, FilePosition::record(records_ + 1),
                             "variable " + name + ": the value \"" + shown + (value.size() > 40 ? "...\"" : "\"") +
                                 " holds the delimiter or a line end, and no quote character is set (quote-char-wr)");
    }
    int format_date(double v, How how, char *buf, size_t size, Tally &tally) const;
    // Appends row r of batch and its line end to out; false with the value when one cannot be written.
    bool encode_row(const RecordBatch &batch, size_t r, const std::vector<int> &columns, std::string &out,
                    Tally &tally, Unwritable &bad) const;
    Status check_batch(const RecordBatch &batch, const std::vector<int> &columns) const;
    Status flush(DriverContext &ctx, bool names);
};

Status DelimitedWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    path_ = path;
    int dv = option_value(ctx, kOptWriteDelimiter, 0);
    static const char kWords[] = {',', '\t', ' ', ';', '|'};
    if (dv >= 0 && dv <= 4) delimiter_ = kWords[dv];
    else if (dv > 4 && dv < 0x80) delimiter_ = static_cast<char>(dv);
    else return Status::error(Error::kBadSetting, "The delimiter for writing text must be an ASCII character");
    int qc = option_value(ctx, kOptWriteQuoteChar, '"');
    if (qc < 0 || qc >= 0x80) return Status::error(Error::kBadSetting, "The quote character for writing text must be an ASCII character");
    quote_ = static_cast<char>(qc);
    if (delimiter_ == '\r' || delimiter_ == '\n' || (quote_ != 0 && delimiter_ == quote_) || quote_ == '\r' ||
        quote_ == '\n')
        return Status::error(Error::kBadSetting, "The delimiter and the quote character must differ and not be line ends");
    eol_ = line_ending_of(ctx.options);
    numbers_clash_ = std::strchr("0123456789+-.eEinf", delimiter_) != nullptr;
    precision_ = ctx.text_precision;

    MissingText miss = MissingText::from_option(option_text(ctx, kOptWriteMissingValue, ""));
    extended_missing_ = miss.mode == MissingText::kExtended;
    for (int code = 0; code < 30; ++code) {
        char room[3];
        std::string t(miss.text_for(static_cast<uint8_t>(code), room));
        out_.clear();
        if (!put_plain(out_, t, true))  // a missing text holding the delimiter is quoted
            return Status::error(Error::kBadSetting, "The missing-value text \"" + t + "\" holds the delimiter, and no "
                                              "quote character is set (quote-char-wr)");
        missing_[code] = out_;
    }
    out_.clear();

    const int records[3] = {kOptWriteDateFormat, kOptWriteTimeFormat, kOptWriteDatetimeFormat};
    for (int i = 0; i < 3; ++i) {
        patterns_[i] = option_text(ctx, records[i], "");  // "": ISO 8601
        unsigned shown = TextDates::pattern_detail(kDateTargets[i], patterns_[i].c_str());
        pattern_ms_[i] = (shown & TextDates::kShowsMillis) != 0;
    }

    cols_.clear();
    names_.clear();
    for (const Variable &v : dict.vars) {
        if (!v.selected) continue;
        Column c;
        c.string_cell = (v.source_type & kVString) != 0;
        if (c.string_cell) {
            c.how = kText;
        } else {
            switch (v.target_type) {
            case kTString:
                c.as_string = true;
                c.how = (v.source_type & kVDate) ? kDate
                        : (v.source_type & kVTime) ? kTime
                        : (v.source_type & kVDateTime) ? kDateTime : kNumber;
                break;
            case kTByte: case kTInt: case kTLong: c.how = kInteger; break;
            case kTDate: c.how = kDate; break;
            case kTTime: c.how = kTime; break;
            case kTDateTime: c.how = kDateTime; break;
            default: c.how = kNumber; break;
            }
        }
        cols_.push_back(c);
        names_.push_back(v.name);
    }
    report_dropped(dict, ctx);

    // UTF-8 output is written as it stands, without a check.
    OutputCharset cs;
    std::string error;
    if (!open_output_charset(ctx, tc_, cs, error, option_value(ctx, kOptTransliterate, 0) != 0))
        return Status::error(Error::kBadSetting, "Unsupported output character set " + cs.name);
    charset_ = cs.name;
    convert_ = cs.convert && charset_ != "UTF-8";
    if (ctx.files == nullptr) return Status::error(Error::kInternal, "No output files for the text writer");
    file_ = ctx.files->create(path, error);
    if (file_ == nullptr) return Status::error(Error::kWrite, error);

    out_.reserve(kFlushAt + (size_t{64} << 10));
    if (cs.bom) out_ += "\xEF\xBB\xBF";  // converted with the text into the set's own mark
    if (option_value(ctx, kOptWriteVarNames, 1) != 0) {
        bool first = true;
        for (const Variable &v : dict.vars) {
            if (!v.selected) continue;
            if (!first) out_ += delimiter_;
            first = false;
            if (!put_text(out_, v.name)) return unwritable(v.name, v.name);
        }
        out_ += eol_;
    }
    return flush(ctx, true);
}

int DelimitedWriter::format_date(double v, How how, char *buf, size_t size, Tally &tally) const {
    const int kind = how == kDate ? 0 : how == kTime ? 1 : 2;
    date_parts parts{};
    int n = dates_.format(v, kDateTargets[kind], patterns_[kind].c_str(), buf, size, &parts);
    if (n >= 0 && kind != 0 && !pattern_ms_[kind] && parts.millisecond != 0) ++tally.ms_hidden;
    return n;
}

Status DelimitedWriter::check_batch(const RecordBatch &batch, const std::vector<int> &columns) const {
    if (file_ == nullptr) return Status::error(Error::kInternal, "The text output is not open");
    if (columns.size() != cols_.size())
        return Status::error(Error::kInternal, "The batch columns do not match the output variables");
    if (!batch_columns_fit(batch, columns, cols_.size()))
        return Status::error(Error::kInternal, "A batch column is out of range");
    return Status::ok();
}

bool DelimitedWriter::encode_row(const RecordBatch &batch, size_t r, const std::vector<int> &columns,
                                 std::string &out, Tally &tally, Unwritable &bad) const {
    char buf[1024];  // a number, or a date by a pattern of the user's
    const size_t ncols = cols_.size();
    const size_t row_start = out.size();
    auto refuse = [&bad](size_t i, std::string_view value) {
        bad.column = i;
        bad.value.assign(value);
        return false;
    };
    for (size_t i = 0; i < ncols; ++i) {
        if (i > 0) out += delimiter_;
        const Column &col = cols_[i];
        const Cell &cell = batch.cell(r, static_cast<size_t>(columns[i]));
        if (col.string_cell) {
            if (cell.missing == kPresent && !put_text(out, batch.string(cell))) return refuse(i, batch.string(cell));
            continue;
        }
        double v = cell.number;
        if (cell.missing != kPresent || std::isnan(v)) {
            if (cell.missing > kSysMissing && !extended_missing_) ++tally.plain_missing;
            if (!col.as_string) out += missing_[cell.missing < 30 ? cell.missing : int{kSysMissing}];
            continue;
        }
        if (col.how == kNumber || col.how == kInteger) {
            if (col.how == kInteger && std::isfinite(v)) v = std::round(v);
            std::string_view s(buf, format_number_exact(v, precision_, buf, sizeof buf));
            if (!(col.as_string ? put_text(out, s) : put_plain(out, s, numbers_clash_))) return refuse(i, s);
            continue;
        }
        int n = std::isfinite(v) ? format_date(v, col.how, buf, sizeof buf, tally) : -1;
        if (n < 0) {
            ++tally.bad_dates;  // outside the calendar: the number itself, so that nothing is lost
            n = static_cast<int>(format_number_exact(v, precision_, buf, sizeof buf));
        }
        std::string_view s(buf, static_cast<size_t>(n));
        if (!(col.as_string ? put_text(out, s) : put_plain(out, s, true))) return refuse(i, s);
    }
    // A record of one empty field would be an empty line, which readers skip as no record:
    // the field is written as an empty quoted text, or without quotes as a plain missing value.
    if (out.size() == row_start) {
        if (quote_ != 0) out.append(2, quote_);
        else if (!cols_[0].string_cell) out += '.';
    }
    out += eol_;
    return true;
}

Status DelimitedWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    Status st = check_batch(batch, columns);
    if (!st) return st;
    Unwritable bad;
    for (size_t r = 0; r < batch.rows(); ++r) {
        if (!encode_row(batch, r, columns, out_, tally_, bad)) return unwritable(names_[bad.column], bad.value);
        ++records_;
        if (out_.size() >= kFlushAt) {
            st = flush(ctx, false);
            if (!st) return st;
        }
    }
    return Status::ok();
}

std::unique_ptr<EncodedBatch> DelimitedWriter::encode(const RecordBatch &batch, const std::vector<int> &columns,
                                                      std::unique_ptr<EncodedBatch> spare) const {
    std::unique_ptr<TextBatch> text(dynamic_cast<TextBatch *>(spare.get()));
    if (text) {
        (void)spare.release();
        text->status = Status::ok();
        text->bytes.clear();
        text->row_ends.clear();
        text->tally = Tally{};
        text->stopped = false;
        text->bad = Unwritable{};
    } else {
        text = std::make_unique<TextBatch>();
    }
    text->status = check_batch(batch, columns);
    if (!text->status) return text;
    text->row_ends.reserve(batch.rows());
    for (size_t r = 0; r < batch.rows(); ++r) {
        if (!encode_row(batch, r, columns, text->bytes, text->tally, text->bad)) {
            text->stopped = true;
            break;
        }
        text->row_ends.push_back(text->bytes.size());
    }
    return text;
}

Status DelimitedWriter::emit(EncodedBatch &encoded, DriverContext &ctx) {
    auto *text = dynamic_cast<TextBatch *>(&encoded);
    if (text == nullptr) return Status::error(Error::kInternal, "The text output was given a batch of another output");
    if (!text->status) return text->status;
    if (file_ == nullptr) return Status::error(Error::kInternal, "The text output is not open");
    const std::string &bytes = text->bytes;
    const size_t rows = text->row_ends.size();
    const size_t end = rows > 0 ? text->row_ends.back() : 0;
    if (!convert_ && out_.empty()) {
        // UTF-8 goes to the file as it stands: where the buffer would have been cut changes nothing.
        if (end > 0 && std::fwrite(bytes.data(), 1, end, file_) != end)
            return write_failure(Error::kWrite, path_, std::strerror(errno));
        records_ += static_cast<int64_t>(rows);
    } else {
        // Flushed after the same rows as write() flushes: a conversion meets the same pieces.
        size_t start = 0;
        for (size_t r = 0; r < rows; ++r) {
            ++records_;
            const size_t row_end = text->row_ends[r];
            if (out_.size() + (row_end - start) >= kFlushAt) {
                out_.append(bytes, start, row_end - start);
                start = row_end;
                Status st = flush(ctx, false);
                if (!st) return st;
            }
        }
        out_.append(bytes, start, end - start);
    }
    tally_.add(text->tally);
    if (text->stopped) return unwritable(names_[text->bad.column], text->bad.value);
    return Status::ok();
}

Status DelimitedWriter::flush(DriverContext &ctx, bool names) {
    if (out_.empty()) return Status::ok();
    std::string_view data = out_;
    if (convert_) {
        EncodingCounters *k = ctx.counters;
        EncodingPolicy policy = encoding_policy(ctx, k == nullptr ? nullptr : names ? &k->output_names : &k->output_data);
        OutputProblems problems(policy, "Writing in " + charset_);
        converted_.clear();
        std::string error;
        if (!tc_.convert_stream(out_, converted_, problems, error)) return write_failure(Error::kWrite, path_, error);
        data = converted_;
    }
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        return write_failure(Error::kWrite, path_, std::strerror(errno));
    out_.clear();
    return Status::ok();
}

Status DelimitedWriter::finish(DriverContext &ctx) {
    if (file_ == nullptr) return Status::error(Error::kInternal, "The text output is not open");
    Status st = flush(ctx, false);
    if (!st) return st;
    if (std::fflush(file_) != 0 || std::ferror(file_))
        return write_failure(Error::kWrite, path_, std::strerror(errno));
    if (ctx.warn) {
        if (tally_.ms_hidden > 0)
            ctx.warn(std::to_string(tally_.ms_hidden) + " time values had fractions of a second that the writing pattern "
                                                  "does not show (add %N to it to keep them)");
        if (tally_.bad_dates > 0)
            ctx.warn(std::to_string(tally_.bad_dates) + " date values lay outside the calendar and were written as numbers");
        if (tally_.plain_missing > 0)
            ctx.warn(std::to_string(tally_.plain_missing) + " special missing values (.a-.z, ._) were written as plain "
                                                      "missing values (missing-value-wr extended keeps them)");
    }
    return Status::ok();
}

// Text holds names and values only: what else the dictionary says is lost, and said once.
void DelimitedWriter::report_dropped(const Dictionary &dict, DriverContext &ctx) const {
    if (!ctx.warn) return;
    int labels = 0, labelled = 0, declared = 0;
    for (const Variable &v : dict.vars) {
        if (!v.selected) continue;
        labels += !v.label.empty();
        const LabelSet *ls = dict.labels_of(v);
        labelled += ls != nullptr && !ls->labels.empty();
        declared += !v.user_missing.empty();
    }
    std::vector<std::string> parts;
    if (!dict.label.empty()) parts.push_back("the data set label");
    if (labels > 0) parts.push_back("the labels of " + std::to_string(labels) + " variables");
    if (labelled > 0) parts.push_back("the value labels of " + std::to_string(labelled) + " variables");
    if (declared > 0) parts.push_back("the user-missing values of " + std::to_string(declared) + " variables");
    if (parts.empty()) return;
    std::string text = "Delimited text cannot hold ";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    ctx.warn(text + "; they were not written (the values are)");
}

}  // namespace

std::unique_ptr<Writer> make_delimited_writer() { return std::make_unique<DelimitedWriter>(); }

}  // namespace qxe::delimited
