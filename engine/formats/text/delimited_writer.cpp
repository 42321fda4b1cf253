// Delimited text writer (QXF_DELIMITED). Rows are formatted as UTF-8 into one large buffer,
// converted to the output character set when it is flushed (always at a row boundary) and
// written in large blocks to the file that the core commits or rolls back.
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

class DelimitedWriter final : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;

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
    int64_t ms_hidden_ = 0, bad_dates_ = 0;
    bool extended_missing_ = false;  // .a-.z and ._ are written as such
    int64_t plain_missing_ = 0;      // special missing values written as plain missing

    void report_dropped(const Dictionary &dict, DriverContext &ctx) const;

    bool needs_quote(std::string_view s) const {
        for (char c : s)
            if (c == delimiter_ || c == '\r' || c == '\n' || (quote_ != 0 && c == quote_)) return true;
        return false;
    }
    void put_quoted(std::string_view s, char q) {
        out_ += q;
        for (;;) {
            const void *hit = std::memchr(s.data(), q, s.size());
            if (hit == nullptr) break;
            size_t n = static_cast<size_t>(static_cast<const char *>(hit) - s.data()) + 1;
            out_.append(s.data(), n);
            out_ += q;
            s.remove_prefix(n);
        }
        out_.append(s.data(), s.size());
        out_ += q;
    }
    // A string: always quoted when there is a quote character. Without one, a value holding the
    // delimiter or a line end would break its record: false.
    bool put_text(std::string_view s) {
        if (quote_ != 0) {
            put_quoted(s, quote_);
            return true;
        }
        if (needs_quote(s)) return false;
        out_.append(s.data(), s.size());
        return true;
    }
    // A number, date or missing text: quoted only when it holds the delimiter.
    bool put_plain(std::string_view s, bool check) {
        if (check && needs_quote(s)) {
            if (quote_ == 0) return false;
            put_quoted(s, quote_);
        } else {
            out_.append(s.data(), s.size());
        }
        return true;
    }
    Status unwritable(const std::string &name, std::string_view value) const {
        std::string shown(value.substr(0, 40));
        return write_failure(Error::kWrite, path_, FilePosition::record(records_ + 1),
                             "variable " + name + ": the value \"" + shown + (value.size() > 40 ? "...\"" : "\"") +
                                 " holds the delimiter or a line end, and no quote character is set (quote-char-wr)");
    }
    int format_date(double v, How how, char *buf, size_t size);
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
        if (!put_plain(t, true))  // a missing text holding the delimiter is quoted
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
            if (!put_text(v.name)) return unwritable(v.name, v.name);
        }
        out_ += eol_;
    }
    return flush(ctx, true);
}

int DelimitedWriter::format_date(double v, How how, char *buf, size_t size) {
    const int kind = how == kDate ? 0 : how == kTime ? 1 : 2;
    date_parts parts{};
    int n = dates_.format(v, kDateTargets[kind], patterns_[kind].c_str(), buf, size, &parts);
    if (n >= 0 && kind != 0 && !pattern_ms_[kind] && parts.millisecond != 0) ++ms_hidden_;
    return n;
}

Status DelimitedWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    if (file_ == nullptr) return Status::error(Error::kInternal, "The text output is not open");
    if (columns.size() != cols_.size())
        return Status::error(Error::kInternal, "The batch columns do not match the output variables");
    if (!batch_columns_fit(batch, columns, cols_.size()))
        return Status::error(Error::kInternal, "A batch column is out of range");
    char buf[1024];  // a number, or a date by a pattern of the user's
    const size_t ncols = cols_.size();
    for (size_t r = 0; r < batch.rows(); ++r) {
        const size_t row_start = out_.size();
        for (size_t i = 0; i < ncols; ++i) {
            if (i > 0) out_ += delimiter_;
            const Column &col = cols_[i];
            const Cell &cell = batch.cell(r, static_cast<size_t>(columns[i]));
            if (col.string_cell) {
                if (cell.missing == kPresent && !put_text(batch.string(cell)))
                    return unwritable(names_[i], batch.string(cell));
                continue;
            }
            double v = cell.number;
            if (cell.missing != kPresent || std::isnan(v)) {
                if (cell.missing > kSysMissing && !extended_missing_) ++plain_missing_;
                if (!col.as_string) out_ += missing_[cell.missing < 30 ? cell.missing : int{kSysMissing}];
                continue;
            }
            if (col.how == kNumber || col.how == kInteger) {
                if (col.how == kInteger && std::isfinite(v)) v = std::round(v);
                std::string_view s(buf, format_number_exact(v, precision_, buf, sizeof buf));
                if (!(col.as_string ? put_text(s) : put_plain(s, numbers_clash_))) return unwritable(names_[i], s);
                continue;
            }
            int n = std::isfinite(v) ? format_date(v, col.how, buf, sizeof buf) : -1;
            if (n < 0) {
                ++bad_dates_;  // outside the calendar: the number itself, so that nothing is lost
                n = static_cast<int>(format_number_exact(v, precision_, buf, sizeof buf));
            }
            std::string_view s(buf, static_cast<size_t>(n));
            if (!(col.as_string ? put_text(s) : put_plain(s, true))) return unwritable(names_[i], s);
        }
        // A record of one empty field would be an empty line, which readers skip as no record:
        // the field is written as an empty quoted text, or without quotes as a plain missing value.
        if (out_.size() == row_start) {
            if (quote_ != 0) out_.append(2, quote_);
            else if (!cols_[0].string_cell) out_ += '.';
        }
        out_ += eol_;
        ++records_;
        if (out_.size() >= kFlushAt) {
            Status st = flush(ctx, false);
            if (!st) return st;
        }
    }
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
        if (ms_hidden_ > 0)
            ctx.warn(std::to_string(ms_hidden_) + " time values had fractions of a second that the writing pattern "
                                                  "does not show (add %N to it to keep them)");
        if (bad_dates_ > 0)
            ctx.warn(std::to_string(bad_dates_) + " date values lay outside the calendar and were written as numbers");
        if (plain_missing_ > 0)
            ctx.warn(std::to_string(plain_missing_) + " special missing values (.a-.z, ._) were written as plain "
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
