// Delimited text writer (engine format 18). Rows are formatted as UTF-8 into one large buffer,
// converted to the output character set when it is flushed (always at a row boundary) and
// written in large blocks to the file that the core commits or rolls back.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/date_pattern.h"
#include "core/transcoder.h"
#include "formats/delimited/delimited_driver.h"

namespace qxe::delimited {

namespace {

// Tested only after a complete row, so the buffer can pass this size by up to one row. open
// reserves 64 KiB extra for that.
constexpr size_t kFlushAt = size_t{1} << 20;

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// open checks the options and builds one Column for each selected variable, write appends rows to
// out_, and flush converts and writes that buffer. finish must follow the last write, since up to
// a megabyte of rows may still be waiting in out_.
class DelimitedWriter final : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;

private:
    enum How : uint8_t { kText, kNumber, kInteger, kDate, kTime, kDateTime };
    // how selects the formatting and as_string the quoting, independently of each other: a date
    // going into a string variable is formatted as a date and then quoted like text.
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
    bool numbers_clash_ = false;   // the delimiter can occur in a number's text
    int precision_ = 15;
    OutputConverter conv_;
    bool convert_ = false;
    std::string out_, converted_;
    int64_t records_ = 0;  // records written, for messages
    int64_t ms_hidden_ = 0, bad_dates_ = 0;

    // A quote character of 0 means that there is none. It is tested separately, or a zero byte in
    // a value would count as a quote.
    bool needs_quote(std::string_view s) const {
        for (char c : s)
            if (c == delimiter_ || c == '\r' || c == '\n' || (quote_ != 0 && c == quote_)) return true;
        return false;
    }
    // Doubles each quote inside the value. For a"b the first pass copies a" and adds a second
    // quote, then the rest follows, giving "a""b".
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
    // records_ counts finished rows, so the row being written is one further.
    Status unwritable(const std::string &name, std::string_view value) const {
        std::string shown(value.substr(0, 40));
        return Status::error(kErrWrite, "Record " + std::to_string(records_ + 1) + ", variable " + name + ": the value \"" +
                                            shown + (value.size() > 40 ? "...\"" : "\"") +
                                            " holds the delimiter or a line end, and no quote character is set "
                                            "(quote-char-wr)");
    }
    int format_date(double v, How how, char *buf, int size);
    Status flush(DriverContext &ctx, bool names);
};

Status DelimitedWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    path_ = path;
    int dv = option_value(ctx, kOptWriteDelimiter, 0);
    static const char kWords[] = {',', '\t', ' ', ';', '|'};
    // 0 to 4 pick from the list and higher values are character codes, so 1 and 9 both mean a tab.
    // The zero character can never be the delimiter.
    if (dv >= 0 && dv <= 4) delimiter_ = kWords[dv];
    else if (dv > 4 && dv < 0x80) delimiter_ = static_cast<char>(dv);
    else return Status::error(kErrGeneral, "The delimiter for writing text must be an ASCII character");
    int qc = option_value(ctx, kOptWriteQuoteChar, '"');
    if (qc < 0 || qc >= 0x80) return Status::error(kErrGeneral, "The quote character for writing text must be an ASCII character");
    quote_ = static_cast<char>(qc);
    if (delimiter_ == '\r' || delimiter_ == '\n' || (quote_ != 0 && delimiter_ == quote_) || quote_ == '\r' ||
        quote_ == '\n')
        return Status::error(kErrGeneral, "The delimiter and the quote character must differ and not be line ends");
    eol_ = option_value(ctx, kOptLineEndings, 2) == 2 ? "\n" : "\r\n";
    // Lets write skip the scan of each number in the usual case. With a comma no number can clash;
    // with '.' as the delimiter, 3.5 has to be checked and quoted.
    numbers_clash_ = std::strchr("0123456789+-.eEinf", delimiter_) != nullptr;
    precision_ = ctx.text_precision;

    std::string miss = option_text(ctx, kOptWriteMissingValue, "");
    bool extended = equals_nocase(miss, "extended");
    for (int code = 0; code < 30; ++code) {
        std::string t = miss;
        if (extended) {
            t = ".";
            if (code >= kMissingA && code <= kMissingZ) t += static_cast<char>('a' + code - kMissingA);
            if (code == kMissingUnderscore) t += '_';
        }
        // out_ serves as scratch space here, so this loop must run before the header goes in. The
        // stored text is already quoted where needed, and write appends it as it is.
        out_.clear();
        if (!put_plain(t, true))  // a missing text holding the delimiter is quoted
            return Status::error(kErrGeneral, "The missing-value text \"" + t + "\" holds the delimiter, and no "
                                              "quote character is set (quote-char-wr)");
        missing_[code] = out_;
    }
    out_.clear();

    const char *defaults[3] = {"", "", ""};
    const int records[3] = {kOptWriteDateFormat, kOptWriteTimeFormat, kOptWriteDatetimeFormat};
    for (int i = 0; i < 3; ++i) {
        patterns_[i] = option_text(ctx, records[i], defaults[i]);
        const std::string &p = patterns_[i];
        // Looks for a milliseconds field, written %N or with a zero and a digit, as in %03N. After
        // %% the second sign is skipped, so the N in "%%N" is taken as plain text.
        for (size_t k = 0; k + 1 < p.size(); ++k) {
            if (p[k] != '%') continue;
            size_t d = k + 1;
            if (p[d] == '0') ++d;
            if (d < p.size() && std::isdigit(static_cast<unsigned char>(p[d])) && d > k + 1) ++d;
            if (d < p.size() && p[d] == 'N') pattern_ms_[i] = true;
            if (p[k + 1] == '%') ++k;
        }
    }

    cols_.clear();
    names_.clear();
    for (const Variable &v : dict.vars) {
        if (!v.selected) continue;
        Column c;
        // The source type decides whether cells hold bytes or numbers, the target type how numbers
        // are written. A numeric source with a string target keeps its date or time format from
        // the source.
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

    std::string charset = Transcoder::canonical_name(ctx.output_charset);
    convert_ = option_value(ctx, kOptSkipEncoding, 0) == 0 && !is_utf8_name(charset);
    std::string error;
    if (convert_ && !conv_.open(charset, option_value(ctx, kOptTransliterate, 0) != 0, error))
        return Status::error(kErrGeneral, error);
    // The file is created only after the options and the character set have been accepted, so a
    // bad setting leaves no output behind.
    if (ctx.files == nullptr) return Status::error(kErrInternal, "No output files for the text writer");
    file_ = ctx.files->create(path, error);
    if (file_ == nullptr) return Status::error(kErrWrite, error);

    out_.reserve(kFlushAt + (size_t{64} << 10));
    if (option_value(ctx, kOptWriteBom, 0) != 0) {
        std::string u;
        for (char c : charset) if (std::isalnum(static_cast<unsigned char>(c))) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The mark is added as UTF-8, like everything in out_, because flush does the conversion.
        // Names are compared without punctuation, so "utf-16le" matches; a plain "UTF-16" is not
        // in the list and gets no mark.
        if (u == "UTF8" || u == "UTF16LE" || u == "UTF16BE" || u == "UTF32LE" || u == "UTF32BE") out_ += "\xEF\xBB\xBF";
    }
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
    // The names are flushed on their own so that their encoding problems are counted under
    // output_names and not with the data.
    return flush(ctx, true);
}

// Returns the length of the text in buf, or -1 when the value has no calendar form or the buffer
// is too small for ISO text. The ISO branch adds no terminating zero, so callers must use the
// length.
int DelimitedWriter::format_date(double v, How how, char *buf, int size) {
    const int kind = how == kDate ? 0 : how == kTime ? 1 : 2;
    const std::string &pattern = patterns_[kind];
    date_parts parts{};
    // With a pattern, the parts serve only to notice milliseconds that it would hide. Dates, and
    // patterns that show milliseconds, go straight to format_date_value.
    bool need_parts = pattern.empty() || (kind != 0 && !pattern_ms_[kind]);
    if (need_parts && day_value_to_parts(&v, &parts) != 0) return -1;
    if (!pattern.empty()) {
        if (kind != 0 && !pattern_ms_[kind] && parts.millisecond != 0) ++ms_hidden_;
        return format_date_value(&v, pattern.c_str(), english_name_list(), kind, buf, size - 1);
    }
    // ISO 8601: 2020-03-05, 14:07:09, 2020-03-05 14:07:09, with milliseconds when there are any.
    if (size < 32) return -1;
    // Fills from the right and pads with zeros: 7 in two places gives "07".
    auto digits = [](char *p, int v, int n) {
        for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
        return p + n;
    };
    char *p = buf;
    if (kind != 1) {
        p = digits(p, parts.year, 4);
        *p++ = '-';
        p = digits(p, parts.month + 1, 2);
        *p++ = '-';
        p = digits(p, parts.mday, 2);
    }
    if (kind != 0) {
        if (kind == 2) *p++ = ' ';
        p = digits(p, parts.hour, 2);
        *p++ = ':';
        p = digits(p, parts.minute, 2);
        *p++ = ':';
        p = digits(p, parts.second, 2);
        if (parts.millisecond != 0) {
            *p++ = '.';
            p = digits(p, parts.millisecond, 3);
        }
    }
    return static_cast<int>(p - buf);
}

Status DelimitedWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    if (file_ == nullptr) return Status::error(kErrInternal, "The text output is not open");
    if (columns.size() != cols_.size())
        return Status::error(kErrInternal, "The batch columns do not match the output variables");
    // Checked once for the batch, so that the loop below can index cells directly.
    for (int c : columns)
        if (c < 0 || static_cast<size_t>(c) >= batch.width())
            return Status::error(kErrInternal, "A batch column is out of range");
    char buf[128];
    const size_t ncols = cols_.size();
    for (size_t r = 0; r < batch.rows(); ++r) {
        for (size_t i = 0; i < ncols; ++i) {
            if (i > 0) out_ += delimiter_;
            const Column &col = cols_[i];
            const Cell &cell = batch.cell(r, static_cast<size_t>(columns[i]));
            if (col.string_cell) {
                // A missing string leaves the field empty without quotes, while an empty string
                // that is present becomes "" when there is a quote character. The missing-value
                // text is not used for strings.
                if (cell.missing == kPresent && !put_text(batch.string(cell)))
                    return unwritable(names_[i], batch.string(cell));
                continue;
            }
            double v = cell.number;
            if (cell.missing != kPresent || std::isnan(v)) {
                // open fills all 30 slots, so a NaN marked as present finds a text too, and codes
                // from 30 up fall back to the system missing one. A number bound for a string
                // variable stays empty instead.
                if (!col.as_string) out_ += missing_[cell.missing < 30 ? cell.missing : int{kSysMissing}];
                continue;
            }
            if (col.how == kNumber || col.how == kInteger) {
                if (col.how == kInteger && std::isfinite(v)) v = std::round(v);
                char *e = format_number(buf, v, precision_);
                std::string_view s(buf, static_cast<size_t>(e - buf));
                if (!(col.as_string ? put_text(s) : put_plain(s, numbers_clash_))) return unwritable(names_[i], s);
                continue;
            }
            int n = std::isfinite(v) ? format_date(v, col.how, buf, sizeof buf) : -1;
            if (n < 0) {
                ++bad_dates_;  // outside the calendar: the number itself, so that nothing is lost
                n = static_cast<int>(format_number(buf, v, precision_) - buf);
            }
            std::string_view s(buf, static_cast<size_t>(n));
            // Always checked, because a date pattern may itself contain the delimiter, as "%d,%m"
            // does with a comma.
            if (!(col.as_string ? put_text(s) : put_plain(s, true))) return unwritable(names_[i], s);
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
        // Names and data have separate counters; without counters the policy gets a null pointer.
        EncodingPolicy policy = encoding_policy(ctx, k == nullptr ? nullptr : names ? &k->output_names : &k->output_data);
        converted_.clear();
        std::string error;
        if (!conv_.convert(out_, converted_, policy, error)) return Status::error(kErrWrite, error);
        data = converted_;
    }
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        return Status::error(kErrWrite, "Write error on " + path_ + ": " + std::strerror(errno));
    // Cleared only after the write, since data may still point into out_ until then.
    out_.clear();
    return Status::ok();
}

Status DelimitedWriter::finish(DriverContext &ctx) {
    if (file_ == nullptr) return Status::error(kErrInternal, "The text output is not open");
    Status st = flush(ctx, false);
    if (!st) return st;
    // Errors on buffered bytes may show up only at this point, so the output counts as written
    // only once the flush succeeds. The file is not closed here.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        return Status::error(kErrWrite, "Write error on " + path_ + ": " + std::strerror(errno));
    if (ctx.warn) {
        if (ms_hidden_ > 0)
            ctx.warn(std::to_string(ms_hidden_) + " time values had fractions of a second that the writing pattern "
                                                  "does not show (add %N to it to keep them)");
        if (bad_dates_ > 0)
            ctx.warn(std::to_string(bad_dates_) + " date values lay outside the calendar and were written as numbers");
    }
    return Status::ok();
}

}  // namespace

std::unique_ptr<Writer> make_delimited_writer() { return std::make_unique<DelimitedWriter>(); }

}  // namespace qxe::delimited
