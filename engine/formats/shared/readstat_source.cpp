// The readstat adapter: a metadata pass on the caller's thread, the data pass on a producer thread.
#include "engine/formats/shared/readstat_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/day_values.h"
#include "engine/core/record_pipeline.h"
#include "engine/core/transcoder.h"
#include "engine/core/worker_count.h"

namespace qxe::rstat {

Status readstat_status(int error, const std::string &path, const std::string &detail) {
    std::string what = readstat_error_message(static_cast<readstat_error_t>(error));
    if (error == READSTAT_ERROR_READ && detail.find("(errno = 0)") != std::string::npos)
        what = "the file is cut short: it ends before the data it describes";
    else if (!detail.empty())
        what += " (" + detail + ")";
    const Error code = error == READSTAT_ERROR_OPEN   ? Error::kNoAccess
                       : error == READSTAT_ERROR_READ ? Error::kRead
                                                      : Error::kBadInput;
    return read_failure(code, path, what);
}

double to_engine_value(ColumnKind kind, double v) {
    switch (kind) {
        case ColumnKind::Days1960: return day_value_from_linear(v + kDay1960);
        case ColumnKind::Millis1960: return day_value_from_linear(v / kMillisPerDay + kDay1960);
        case ColumnKind::Seconds1960: return day_value_from_linear(v / kSecondsPerDay + kDay1960);
        case ColumnKind::Seconds1582: return day_value_from_linear(v / kSecondsPerDay + kDay1582);
        case ColumnKind::TimeSeconds: return v / kSecondsPerDay;
        case ColumnKind::TimeMillis: return v / kMillisPerDay;
        default: return v;
    }
}

double from_engine_value(ColumnKind kind, double v) {
    // Dates are whole days; the rest is rounded to the millisecond (files that count seconds hold
    // them as doubles, so the fraction is kept; a day value carries no finer time reliably). The
    // files count along one line: a day value before 30 December 1899 is turned onto it first.
    const auto to_millis = [](double x) { return std::round(x * 1000.0) / 1000.0; };
    switch (kind) {
        case ColumnKind::Days1960: return day_of(v) - kDay1960;
        case ColumnKind::Millis1960: return std::round((linear_from_day_value(v) - kDay1960) * kMillisPerDay);
        case ColumnKind::Seconds1960: return to_millis((linear_from_day_value(v) - kDay1960) * kSecondsPerDay);
        case ColumnKind::Seconds1582: return to_millis((linear_from_day_value(v) - kDay1582) * kSecondsPerDay);
        case ColumnKind::TimeSeconds: return to_millis(v * kSecondsPerDay);
        case ColumnKind::TimeMillis: return std::round(v * kMillisPerDay);
        default: return v;
    }
}

void prune_empty_label_sets(Dictionary &dict) {
    std::vector<int> index(dict.label_sets.size(), -1);
    std::vector<LabelSet> kept;
    for (size_t i = 0; i < dict.label_sets.size(); ++i) {
        if (dict.label_sets[i].labels.empty()) continue;
        index[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(dict.label_sets[i]));
    }
    dict.label_sets = std::move(kept);
    for (Variable &v : dict.vars) {
        if (v.label_set < 0) continue;
        v.label_set = static_cast<size_t>(v.label_set) < index.size() ? index[static_cast<size_t>(v.label_set)] : -1;
        if (v.label_set < 0) v.source_type &= ~kVValueLabel;
    }
}

namespace {

// The file readstat reads, or the parts of it that readstat is to see as one file, read with
// pread through a buffer: readstat asks for a record at a time, and a system call per record
// costs more than the parsing.
struct SegmentReader {
    static constexpr size_t kBufferBytes = 1u << 17;

    std::vector<Segment> segments;
    const std::vector<Patch> *patches = nullptr;  // sorted by offset
    bool whole = false;  // the whole file: its parts are set at open, and seeks may pass its end
    int fd = -1;
    int64_t size = 0;  // of the parts together
    int64_t pos = 0;   // in the parts together
    std::vector<char> buffer;
    int64_t buffer_start = 0;  // in the parts together
    size_t buffer_length = 0;

    static int open(const char *path, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        r->fd = ::open(path, O_RDONLY | O_CLOEXEC);
        r->pos = 0;
        r->buffer_length = 0;
        if (r->whole && r->fd >= 0) {
            struct stat st {};
            if (::fstat(r->fd, &st) != 0) {
                ::close(r->fd);
                r->fd = -1;
                return -1;
            }
            r->size = static_cast<int64_t>(st.st_size);
            r->segments.assign(1, Segment{0, r->size});
        }
        return r->fd;
    }
    static int close(void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        const int rc = r->fd >= 0 ? ::close(r->fd) : 0;
        r->fd = -1;
        r->buffer_length = 0;
        return rc;
    }
    static readstat_off_t seek(readstat_off_t offset, readstat_io_flags_t whence, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        int64_t base = 0;
        if (whence == READSTAT_SEEK_CUR) base = r->pos;
        else if (whence == READSTAT_SEEK_END) base = r->size;
        const int64_t target = base + static_cast<int64_t>(offset);
        if (target < 0 || (target > r->size && !r->whole)) return -1;
        r->pos = target;
        return static_cast<readstat_off_t>(target);
    }
    // Up to `nbyte` bytes of the parts together from `at`, without the buffer, patched; -1 on an
    // error before any byte.
    ssize_t read_at(int64_t at, char *out, size_t nbyte) const {
        const ssize_t got = read_parts(at, out, nbyte);
        if (got > 0 && patches != nullptr && !patches->empty()) apply_patches(at, out, static_cast<size_t>(got));
        return got;
    }
    void apply_patches(int64_t at, char *out, size_t n) const {
        const int64_t end = at + static_cast<int64_t>(n);
        // The first patch that may reach into [at, end): patches are shorter than 16 bytes.
        auto it = std::lower_bound(patches->begin(), patches->end(), at - 16,
                                   [](const Patch &p, int64_t offset) { return p.offset < offset; });
        for (; it != patches->end() && it->offset < end; ++it) {
            for (size_t k = 0; k < it->length; ++k) {
                const int64_t byte = it->offset + static_cast<int64_t>(k);
                if (byte >= at && byte < end) out[byte - at] = static_cast<char>(it->bytes[k]);
            }
        }
    }
    ssize_t read_parts(int64_t at, char *out, size_t nbyte) const {
        size_t done = 0;
        int64_t start = 0;  // of the current part in the parts together
        for (const Segment &s : segments) {
            if (done == nbyte) break;
            const int64_t end = start + s.length;
            if (at < end) {
                const int64_t within = at - start;
                const size_t want = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(nbyte - done)));
                const ssize_t got = ::pread(fd, out + done, want, s.offset + within);
                if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
                done += static_cast<size_t>(got);
                at += got;
                if (static_cast<size_t>(got) < want) break;  // the file is shorter than its parts say
            }
            start = end;
        }
        return static_cast<ssize_t>(done);
    }
    static ssize_t read(void *buf, size_t nbyte, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        auto *out = static_cast<char *>(buf);
        size_t done = 0;
        while (done < nbyte) {
            const int64_t buffer_end = r->buffer_start + static_cast<int64_t>(r->buffer_length);
            if (r->pos >= r->buffer_start && r->pos < buffer_end) {
                const size_t k = static_cast<size_t>(std::min<int64_t>(buffer_end - r->pos, static_cast<int64_t>(nbyte - done)));
                std::memcpy(out + done, r->buffer.data() + (r->pos - r->buffer_start), k);
                done += k;
                r->pos += static_cast<int64_t>(k);
                continue;
            }
            if (nbyte - done >= kBufferBytes) {  // a large read goes straight to its destination
                const ssize_t got = r->read_at(r->pos, out + done, nbyte - done);
                if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
                done += static_cast<size_t>(got);
                r->pos += got;
                break;
            }
            if (r->buffer.size() < kBufferBytes) r->buffer.resize(kBufferBytes);
            // A parser that walks the file backwards (the SAS reader looks for the last page
            // that way) gets the block that ends where the previous one began, not a block per
            // read.
            const int64_t back = static_cast<int64_t>(kBufferBytes);
            const bool backwards = r->buffer_length > 0 && r->pos < r->buffer_start && r->pos >= r->buffer_start - back;
            const int64_t from = backwards ? std::max<int64_t>(0, r->buffer_start - back) : r->pos;
            r->buffer_length = 0;
            const ssize_t got = r->read_at(from, r->buffer.data(), kBufferBytes);
            if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            if (got == 0 || from + got <= r->pos) break;
            r->buffer_start = from;
            r->buffer_length = static_cast<size_t>(got);
        }
        // A read that meets the end of the file is no system failure: the library words the
        // errno left by some earlier call into its message, which the status replaces.
        if (done < nbyte) errno = 0;
        return static_cast<ssize_t>(done);
    }
    static readstat_error_t update(long, readstat_progress_handler progress, void *user_ctx, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        if (progress == nullptr || r->size <= 0) return READSTAT_OK;
        return progress(static_cast<double>(r->pos) / static_cast<double>(r->size), user_ctx) == READSTAT_HANDLER_OK
                   ? READSTAT_OK
                   : READSTAT_ERROR_USER_ABORT;
    }
};

// Sets the parser to read the file, or only the given parts of it, through `io`, which shows
// readstat the patches in place of the bytes they cover.
void use_segments(readstat_parser_t *parser, const std::vector<Segment> &segments, const std::vector<Patch> &patches,
                  SegmentReader &io) {
    io.segments = segments;
    io.patches = &patches;
    io.whole = segments.empty();
    io.size = 0;
    for (const Segment &s : segments) io.size += s.length;
    readstat_set_open_handler(parser, &SegmentReader::open);
    readstat_set_close_handler(parser, &SegmentReader::close);
    readstat_set_seek_handler(parser, &SegmentReader::seek);
    readstat_set_read_handler(parser, &SegmentReader::read);
    readstat_set_update_handler(parser, &SegmentReader::update);
    readstat_set_io_ctx(parser, &io);
}

// The engine's missing code for a readstat missing value: system missing, .a to .z, or ._.
uint8_t missing_code(readstat_value_t value) {
    if (readstat_value_is_tagged_missing(value)) {
        const char tag = readstat_value_tag(value);
        if (tag >= 'a' && tag <= 'z') return static_cast<uint8_t>(kMissingA + (tag - 'a'));
        if (tag >= 'A' && tag <= 'Z') return static_cast<uint8_t>(kMissingA + (tag - 'A'));
        if (tag == '_') return kMissingUnderscore;  // SAS ._
        return kSysMissing;
    }
    return readstat_value_is_system_missing(value) ? kSysMissing : kPresent;
}

const char *safe(const char *s) { return s != nullptr ? s : ""; }

// The file's encoding given to readstat when the source converts the texts itself. readstat
// converts every text (also from UTF-8 to UTF-8, failing on bytes that are not UTF-8), so it is
// told ISO-8859-1, which maps each byte to one character, and file_bytes takes the bytes back.
const std::string kPassBytes = "ISO-8859-1";

// The bytes of a text as the file holds them, from readstat's reading of them as ISO-8859-1.
std::string file_bytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
            out.push_back(static_cast<char>(((c & 0x03u) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu)));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool has_high_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) { return (ch & 0x80) != 0; });
}

struct LayoutPass {
    SourceLayout *layout = nullptr;
    size_t label_name_limit = 256;  // bytes of a variable's label-set name at most
    ReadstatSource::LabelNameLimit limit_of_version = nullptr;
    std::map<std::string, int> sets;  // label-set name -> index
    std::string error;

    int set_index(const std::string &name) {
        auto it = sets.find(name);
        if (it != sets.end()) return it->second;
        const int index = static_cast<int>(layout->dict.label_sets.size());
        layout->dict.label_sets.push_back(LabelSet{name, false, {}});
        sets.emplace(name, index);
        return index;
    }
};

int on_metadata(readstat_metadata_t *md, void *ctx) {
    auto *pass = static_cast<LayoutPass *>(ctx);
    Dictionary &d = pass->layout->dict;
    d.case_count = readstat_get_row_count(md);
    d.label = safe(readstat_get_file_label(md));
    d.encoding = safe(readstat_get_file_encoding(md));
    if (pass->limit_of_version != nullptr)
        pass->label_name_limit = pass->limit_of_version(readstat_get_file_format_version(md));
    const int nvars = readstat_get_var_count(md);
    if (nvars > 0 && nvars < 1000000) d.vars.reserve(static_cast<size_t>(nvars));
    return READSTAT_HANDLER_OK;
}

// A readstat value as a number of the engine, or a string; false for a missing value.
bool value_of(readstat_value_t value, double &number, std::string &text) {
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        text = safe(readstat_string_value(value));
        return true;
    }
    if (missing_code(value) != kPresent) return false;
    number = readstat_double_value(value);
    return std::isfinite(number);
}

// An end of a declared missing range; an open end (LOWEST, HIGHEST) is an infinity.
bool range_end(readstat_value_t value, double &number, std::string &text) {
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING || missing_code(value) != kPresent)
        return value_of(value, number, text);
    number = readstat_double_value(value);
    return !std::isnan(number);
}

// The user-missing values the file declares: discrete values (lo equal to hi) and one range.
void read_user_missing(readstat_variable_t *var, Variable &v) {
    const int n = readstat_variable_get_missing_ranges_count(var);
    for (int i = 0; i < n; ++i) {
        double lo = 0, hi = 0;
        std::string slo, shi;
        if (!range_end(readstat_variable_get_missing_range_lo(var, i), lo, slo) ||
            !range_end(readstat_variable_get_missing_range_hi(var, i), hi, shi))
            continue;
        UserMissing &um = v.user_missing;
        if (is_string_type(v.target_type)) {
            if (um.n_values < 3) um.strings[um.n_values++] = slo;
        } else if (lo == hi) {
            if (um.n_values < 3) um.values[um.n_values++] = lo;
        } else if (!um.has_range) {
            um.has_range = true;
            um.low = lo;
            um.high = hi;
        }
    }
}

int on_variable(int, readstat_variable_t *var, const char *val_labels, void *ctx) {
    auto *pass = static_cast<LayoutPass *>(ctx);
    Variable v;
    v.input_name = safe(readstat_variable_get_name(var));
    v.name = v.input_name;
    v.label = safe(readstat_variable_get_label(var));
    v.format = safe(readstat_variable_get_format(var));
    ColumnKind kind = ColumnKind::Number;
    const readstat_type_t type = readstat_variable_get_type(var);
    if (type == READSTAT_TYPE_STRING || type == READSTAT_TYPE_STRING_REF) {
        kind = ColumnKind::String;
        v.source_type = kVString;
        v.target_type = kTString;
        const size_t w = readstat_variable_get_storage_width(var);
        if (type == READSTAT_TYPE_STRING_REF || w == 0 || w > 32767) {
            v.width = 2045;  // a long-string reference: the declared width says nothing of the longest value
            v.width_from_data = true;
        } else {
            v.width = static_cast<int>(w);
        }
    } else {
        v.source_type = kVNumber;
        switch (type) {
            case READSTAT_TYPE_INT8: v.target_type = kTByte; break;
            case READSTAT_TYPE_INT16: v.target_type = kTInt; break;
            case READSTAT_TYPE_INT32: v.target_type = kTLong; break;
            case READSTAT_TYPE_FLOAT: v.target_type = kTFloat; break;
            default: v.target_type = kTDouble; break;
        }
        const int dw = readstat_variable_get_display_width(var);
        if (dw > 0 && dw < 256) v.width = dw;
    }
    read_user_missing(var, v);
    // The label-set name is a field of the file that a damaged file may leave unterminated.
    const size_t set_name_len = val_labels != nullptr ? strnlen(val_labels, pass->label_name_limit) : 0;
    if (set_name_len > 0) {
        v.label_set = pass->set_index(std::string(val_labels, set_name_len));
        v.source_type |= kVValueLabel;
    }
    pass->layout->dict.vars.push_back(std::move(v));
    pass->layout->kinds.push_back(kind);
    return READSTAT_HANDLER_OK;
}

int on_value_label(const char *set_name, readstat_value_t value, const char *label, void *ctx) {
    auto *pass = static_cast<LayoutPass *>(ctx);
    LabelSet &set = pass->layout->dict.label_sets[static_cast<size_t>(pass->set_index(safe(set_name)))];
    ValueLabel vl;
    vl.label = safe(label);
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        vl.is_string = true;
        set.is_string = true;
        vl.string_value = safe(readstat_string_value(value));
    } else {
        vl.missing = missing_code(value);
        if (vl.missing == kPresent) vl.number = readstat_double_value(value);
    }
    set.labels.push_back(std::move(vl));
    return READSTAT_HANDLER_OK;
}

void keep_error(std::string *text, const char *message) {
    if (text->empty() && message != nullptr) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    }
}

void on_layout_error(const char *message, void *ctx) { keep_error(&static_cast<LayoutPass *>(ctx)->error, message); }

}  // namespace

struct ReadstatSource::Producer {
    ReadstatSource *self = nullptr;
    std::unique_ptr<RecordBatch> batch;
    int last_obs = -1;
    std::string error_text;
    std::string cell_error;  // what the cell-text function refused
    std::string cell;        // the text it gave last
    Transcoder raw;         // the raw-text columns' set to UTF-8
    std::string converted;  // the last raw text converted

    // The text to store for column c: `s`, or its conversion when the column holds raw text.
    std::string_view text_of(size_t c, std::string_view s) {
        if (c >= self->raw_text_.size() || !self->raw_text_[c] || raw.identity()) return s;
        if (std::all_of(s.begin(), s.end(), [](char ch) { return (ch & 0x80) == 0; })) return s;
        converted.clear();
        SubstitutionPolicy strict;
        strict.substitute = false;  // bytes the set lacks stay as they are, for the consumer's check
        std::string error;
        return raw.convert(s, converted, strict, nullptr, error) ? std::string_view(converted) : s;
    }

    // Hands the batch being filled to the consumer; false when asked to stop.
    bool hand_over() {
        if (!self->hand_over(batch)) return false;
        batch = std::make_unique<RecordBatch>(self->kinds_.size(), self->batch_rows());
        return true;
    }

    static int on_value(int obs, readstat_variable_t *var, readstat_value_t value, void *ctx) {
        auto *p = static_cast<Producer *>(ctx);
        const int col = readstat_variable_get_index(var);
        if (col < 0 || static_cast<size_t>(col) >= p->self->kinds_.size()) return READSTAT_HANDLER_OK;
        if (obs != p->last_obs) {
            if (p->batch->full() || p->batch->arena_bytes() >= kBatchBytes) {
                if (!p->hand_over()) return READSTAT_HANDLER_ABORT;
            } else if ((obs & 1023) == 0) {
                std::lock_guard<std::mutex> lock(p->self->mu_);
                if (p->self->stop_) return READSTAT_HANDLER_ABORT;
            }
            p->batch->add_row();
            p->last_obs = obs;
        }
        RecordBatch &b = *p->batch;
        const size_t row = b.rows() - 1;
        const size_t c = static_cast<size_t>(col);
        switch (p->self->kinds_[c]) {
            case ColumnKind::String: {
                if (c < p->self->cell_text_columns_.size() && p->self->cell_text_columns_[c]) {
                    if (!p->self->cell_text_(c, obs, p->cell, p->cell_error)) return READSTAT_HANDLER_ABORT;
                    b.set_string(row, c, p->text_of(c, p->cell));
                } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
                    const char *s = readstat_string_value(value);
                    const std::string_view text = s != nullptr ? std::string_view(s) : std::string_view();
                    if (!p->self->legacy_charset_.empty() && has_high_byte(text)) {
                        p->converted = file_bytes(text);
                        b.set_string(row, c, p->converted);
                    } else {
                        b.set_string(row, c, p->text_of(c, text));
                    }
                }
                break;
            }
            default: {
                if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_NUMERIC) break;
                const uint8_t m = missing_code(value);
                if (m != kPresent) {
                    b.set_missing(row, c, m);
                    break;
                }
                const double v = to_engine_value(p->self->kinds_[c], readstat_double_value(value));
                if (std::isfinite(v)) b.set_number(row, c, v);
                break;
            }
        }
        return READSTAT_HANDLER_OK;
    }

    static int on_variable(int, readstat_variable_t *, const char *, void *) { return READSTAT_HANDLER_OK; }

    static void on_error(const char *message, void *ctx) { keep_error(&static_cast<Producer *>(ctx)->error_text, message); }

    static int on_progress(double progress, void *ctx) {
        auto *p = static_cast<Producer *>(ctx);
        std::lock_guard<std::mutex> lock(p->self->mu_);
        p->self->progress_ = progress;
        return p->self->stop_ ? READSTAT_HANDLER_ABORT : READSTAT_HANDLER_OK;
    }
};

ReadstatSource::ReadstatSource(std::string path, ParseFunction parse) : path_(std::move(path)), parse_(parse) {}

ReadstatSource::~ReadstatSource() { stop(); }

Status ReadstatSource::set_raw_text(const std::vector<size_t> &columns, const std::string &charset) {
    stop();  // the producer reads these settings
    raw_text_.clear();
    raw_charset_.clear();
    if (columns.empty()) return Status::ok();
    Transcoder probe;
    std::string error;
    if (!probe.open(charset, "", error)) return read_failure(Error::kBadSetting, path_, error);
    for (size_t c : columns) {
        if (c >= raw_text_.size()) raw_text_.resize(c + 1, false);
        raw_text_[c] = true;
    }
    raw_charset_ = charset;
    return Status::ok();
}

Status ReadstatSource::set_legacy_text(const std::string &charset, EncodingCounters *counters) {
    stop();  // the data pass reads these settings
    legacy_.close();
    legacy_charset_.clear();
    legacy_only_ = false;
    legacy_counters_ = counters;
    utf8_seen_ = utf8_noticed_ = false;
    if (charset.empty()) return Status::ok();
    std::string error;
    if (!legacy_.open(charset, "", error)) return read_failure(Error::kBadSetting, path_, error);
    legacy_charset_ = legacy_.from();
    return Status::ok();
}

std::string ReadstatSource::column_name(size_t column) const {
    return column < names_.size() && !names_[column].empty() ? names_[column] : std::to_string(column + 1);
}

// Every text of the dictionary as UTF-8: kept when it is UTF-8, else converted from the legacy set.
Status ReadstatSource::legacy_dictionary(Dictionary &dict) {
    Status st = Status::ok();
    int none = 0;
    auto counter = [&](int EncodingCounters::*field) -> int & {
        return legacy_counters_ != nullptr ? legacy_counters_->*field : none;
    };
    // The bytes as the file holds them; a text beyond ASCII that is not UTF-8 shows that the file
    // was written in its legacy set: then every text is read in that set, also one that happens
    // to form UTF-8 (such as "Ã©").
    std::vector<std::string *> texts;
    texts.push_back(&dict.label);
    for (Variable &v : dict.vars) {
        texts.push_back(&v.input_name);
        texts.push_back(&v.label);
        for (std::string &t : v.user_missing.strings) texts.push_back(&t);
    }
    for (LabelSet &set : dict.label_sets) {
        texts.push_back(&set.name);
        for (ValueLabel &vl : set.labels) {
            texts.push_back(&vl.label);
            if (vl.is_string) texts.push_back(&vl.string_value);
        }
    }
    legacy_only_ = false;
    for (std::string *t : texts) {
        if (!has_high_byte(*t)) continue;
        *t = file_bytes(*t);
        legacy_only_ = legacy_only_ || find_invalid_utf8(*t) != std::string_view::npos;
    }
    auto fix = [&](std::string &text, int &count, const std::string &what) {
        if (!st || !has_high_byte(text)) return;
        if (!legacy_only_ && find_invalid_utf8(text) == std::string_view::npos) {
            utf8_seen_ = true;
            return;
        }
        std::string out, error;
        int problems = 0;
        const bool ok = legacy_.convert(text, out, text_policy_, &problems, error);
        count += problems;
        if (ok) {
            text = std::move(out);
            return;
        }
        st = read_failure(Error::kBadInput, path_,
                          what + " is not text in " + legacy_charset_ +
                              (text_policy_.substitute ? " and the substitution limit is spent"
                                                       : " (the encoding option says stop)"));
    };
    fix(dict.label, counter(&EncodingCounters::input_labels), "the data set label");
    for (size_t i = 0; i < dict.vars.size(); ++i) {
        Variable &v = dict.vars[i];
        fix(v.input_name, counter(&EncodingCounters::input_names), "the name of variable " + std::to_string(i + 1));
        v.name = v.input_name;
        if (i < names_.size()) names_[i] = v.input_name;
        fix(v.label, counter(&EncodingCounters::input_labels), "the label of variable " + v.input_name);
        for (std::string &t : v.user_missing.strings)
            fix(t, counter(&EncodingCounters::input_label_values), "a missing value of variable " + v.input_name);
    }
    for (LabelSet &set : dict.label_sets) {
        fix(set.name, counter(&EncodingCounters::input_value_labels), "the name of a value-label set");
        for (ValueLabel &vl : set.labels) {
            fix(vl.label, counter(&EncodingCounters::input_value_labels), "a label of value-label set " + set.name);
            if (vl.is_string)
                fix(vl.string_value, counter(&EncodingCounters::input_label_values),
                    "a value of value-label set " + set.name);
        }
    }
    return st;
}

// A value that is not UTF-8 in a legacy file: converted from the file's set, bytes it lacks
// substituted as the policy allows.
bool ReadstatSource::legacy_text(std::string_view s, std::string &out, size_t column, Status &error) {
    out.clear();
    std::string why;
    int problems = 0;
    const bool ok = legacy_.convert(s, out, text_policy_, &problems, why);
    if (text_counter_ != nullptr) *text_counter_ += problems;
    if (ok) return true;
    error = read_failure(Error::kBadInput, path_, FilePosition::record(delivered_ + 1),
                         "the text of variable " + column_name(column) + " is not text in " + legacy_charset_ +
                             (text_policy_.substitute ? " and the substitution limit is spent"
                                                      : " (the encoding option says stop)"));
    return false;
}

Status ReadstatSource::read_layout(SourceLayout &layout) {
    layout = SourceLayout{};
    LayoutPass pass;
    pass.layout = &layout;
    pass.limit_of_version = label_name_limit_;
    readstat_parser_t *parser = readstat_parser_init();
    if (parser == nullptr) return Status::error(Error::kOutOfMemory);
    SegmentReader io;
    use_segments(parser, segments_, patches_, io);
    readstat_set_metadata_handler(parser, on_metadata);
    readstat_set_variable_handler(parser, on_variable);
    if (value_labels_) readstat_set_value_label_handler(parser, on_value_label);
    readstat_set_error_handler(parser, on_layout_error);
    // A legacy set is converted here, text by text: readstat passes the bytes on as they are.
    const std::string &encoding = legacy_charset_.empty() ? encoding_ : kPassBytes;
    if (!encoding.empty()) readstat_set_file_character_encoding(parser, encoding.c_str());
    const readstat_error_t rc = parse_(parser, path_.c_str(), &pass);
    readstat_parser_free(parser);
    if (rc != READSTAT_OK) return readstat_status(rc, path_, pass.error);
    names_.clear();
    for (const Variable &v : layout.dict.vars) names_.push_back(v.input_name);
    if (!legacy_charset_.empty()) return legacy_dictionary(layout.dict);
    return Status::ok();
}

Status ReadstatSource::start(const std::vector<ColumnKind> &kinds) {
    stop();
    kinds_ = kinds;
    stop_ = false;
    done_ = false;
    result_ = Status::ok();
    progress_ = 0.0;
    queue_.clear();
    queue_plain_.clear();
    spare_.clear();
    current_.reset();
    current_row_ = 0;
    delivered_ = 0;
    failed_ = Status::ok();
    started_ = true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::exception &) {
        started_ = false;
        return Status::error(Error::kInternal, "Cannot start the reading thread");
    }
    return Status::ok();
}

void ReadstatSource::stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    queue_.clear();
    queue_plain_.clear();
    current_.reset();
}

// Queues a finished batch for the consumer (waiting for room); false when asked to stop.
bool ReadstatSource::hand_over(std::unique_ptr<RecordBatch> &batch, bool plain) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return stop_ || queue_.size() < kQueueBatches; });
    if (stop_) return false;
    if (batch && batch->rows() > 0) {
        queue_.push_back(std::move(batch));
        queue_plain_.push_back(plain);
    }
    cv_.notify_all();
    return true;
}

// The data section read in blocks of records, each block read and decoded by a worker; the
// batches are taken back in order and queued as readstat's data pass would queue them.
void ReadstatSource::run_fixed() {
    struct Block {
        std::unique_ptr<RecordBatch> batch;
        bool short_read = false;
        bool plain = false;  // no text holds a byte beyond ASCII
        int64_t first = 0;   // the record of the block's first row
    };
    // The cells whose text comes from cell_text_ are filled here, in order, as the blocks come back.
    Producer texts;
    texts.self = this;
    std::string charset_error;
    if (!raw_charset_.empty()) texts.raw.open(raw_charset_, "", charset_error);  // known to open (set_raw_text)
    std::vector<size_t> text_columns;
    for (size_t c = 0; c < cell_text_columns_.size() && c < kinds_.size(); ++c)
        if (cell_text_columns_[c] && kinds_[c] == ColumnKind::String) text_columns.push_back(c);
    Status failure = Status::ok();
    bool stopped = false;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failure = read_failure(Error::kNoAccess, path_);
    const size_t rows_per_block = batch_rows();
    const size_t length = fixed_.length;
    const int64_t count = fixed_.count;
    // Decoding costs little beside what the consumer does with the records: a few workers keep
    // ahead of it, and few blocks in flight keep the memory small.
    const int workers = std::min(worker_count(), kFixedWorkers);
    {
        RecordPipeline pipeline(workers, static_cast<size_t>(workers) + 1);
        std::deque<std::shared_ptr<Block>> blocks;  // in flight, oldest first
        int64_t next = 0;
        while (fd >= 0 && failure && !stopped && (next < count || !blocks.empty())) {
            if (next < count && !pipeline.full()) {
                {
                    std::lock_guard<std::mutex> lock(mu_);
                    stopped = stop_;
                }
                if (stopped) break;
                auto block = std::make_shared<Block>();
                {
                    // A batch the consumer has done with, when there is one.
                    std::lock_guard<std::mutex> lock(mu_);
                    if (!spare_.empty()) {
                        block->batch = std::move(spare_.back());
                        spare_.pop_back();
                    }
                }
                const size_t n = static_cast<size_t>(std::min<int64_t>(count - next, static_cast<int64_t>(rows_per_block)));
                const off_t at = static_cast<off_t>(fixed_.offset + next * static_cast<int64_t>(length));
                block->first = next;
                next += static_cast<int64_t>(n);
                blocks.push_back(block);
                pipeline.submit([this, block, n, at, fd, length, rows_per_block] {
                    if (block->batch) block->batch->clear();
                    else block->batch = std::make_unique<RecordBatch>(kinds_.size(), rows_per_block);
                    // Each worker reads into a buffer of its own, kept from block to block.
                    thread_local std::vector<unsigned char> bytes;
                    bytes.resize(n * length);
                    size_t got = 0;
                    while (got < bytes.size()) {
                        const ssize_t r = ::pread(fd, bytes.data() + got, bytes.size() - got, at + static_cast<off_t>(got));
                        if (r < 0 && errno == EINTR) continue;
                        if (r <= 0) break;
                        got += static_cast<size_t>(r);
                    }
                    block->short_read = got < bytes.size();
                    fixed_.decode(bytes.data(), got / length, *block->batch);
                    const RecordBatch &b = *block->batch;
                    bool plain = true;
                    for (size_t c = 0; c < kinds_.size() && plain; ++c) {
                        if (kinds_[c] != ColumnKind::String) continue;
                        for (size_t r = 0; r < b.rows() && plain; ++r) plain = !has_high_byte(b.string(r, c));
                    }
                    block->plain = plain;
                });
                continue;
            }
            std::string error;
            const bool ok = pipeline.take_oldest(error);
            std::shared_ptr<Block> block = std::move(blocks.front());
            blocks.pop_front();
            if (!ok) {
                failure = Status::error(Error::kInternal, error);
                break;
            }
            RecordBatch &filled = *block->batch;
            for (size_t r = 0; r < filled.rows() && !text_columns.empty() && failure; ++r) {
                for (size_t c : text_columns) {
                    if (!cell_text_(c, block->first + static_cast<int64_t>(r), texts.cell, texts.cell_error)) {
                        failure = Status::error(Error::kBadInput, texts.cell_error);
                        break;
                    }
                    filled.set_string(r, c, texts.text_of(c, texts.cell));
                }
            }
            if (!failure) break;
            // A file cut short since its layout was read: the whole records before the cut go on.
            if (block->short_read) failure = readstat_status(READSTAT_ERROR_READ, path_, "(errno = 0)");
            // The texts taken from cell_text_ were not seen by the worker.
            std::unique_ptr<RecordBatch> batch = std::move(block->batch);
            if (!hand_over(batch, block->plain && text_columns.empty())) {
                stopped = true;
                break;
            }
            std::lock_guard<std::mutex> lock(mu_);
            progress_ = count > 0 ? static_cast<double>(next - static_cast<int64_t>(blocks.size() * rows_per_block)) /
                                        static_cast<double>(count)
                                  : 1.0;
        }
        pipeline.stop();
    }
    if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> lock(mu_);
    if (!stopped && !stop_ && !failure) result_ = failure;
    done_ = true;
    progress_ = 1.0;
    cv_.notify_all();
}

void ReadstatSource::run() {
    if (data_check_ && !data_checked_) {
        Status checked = data_check_();
        if (!checked) {
            std::lock_guard<std::mutex> lock(mu_);
            result_ = stop_ ? Status::ok() : checked;
            done_ = true;
            progress_ = 1.0;
            cv_.notify_all();
            return;
        }
        data_checked_ = true;
    }
    if (fixed_.decode) {
        run_fixed();
        return;
    }
    Producer p;
    p.self = this;
    p.batch = std::make_unique<RecordBatch>(kinds_.size(), batch_rows());
    std::string charset_error;
    if (!raw_charset_.empty()) p.raw.open(raw_charset_, "", charset_error);  // known to open (set_raw_text)
    readstat_parser_t *parser = readstat_parser_init();
    readstat_error_t rc = READSTAT_ERROR_MALLOC;
    SegmentReader io;
    if (parser != nullptr) {
        use_segments(parser, segments_, patches_, io);
        // readstat builds the variables its value handler receives only when a variable handler is set.
        readstat_set_variable_handler(parser, &Producer::on_variable);
        readstat_set_value_handler(parser, &Producer::on_value);
        readstat_set_progress_handler(parser, &Producer::on_progress);
        readstat_set_error_handler(parser, &Producer::on_error);
        const std::string &encoding = legacy_charset_.empty() ? encoding_ : kPassBytes;
        if (!encoding.empty()) readstat_set_file_character_encoding(parser, encoding.c_str());
        rc = parse_(parser, path_.c_str(), &p);
        readstat_parser_free(parser);
    }
    bool stopped = false;
    if (rc == READSTAT_OK) stopped = !p.hand_over();
    std::lock_guard<std::mutex> lock(mu_);
    if (!stopped && !stop_ && !p.cell_error.empty()) result_ = Status::error(Error::kBadInput, p.cell_error);
    else if (!stopped && !stop_ && rc != READSTAT_OK) result_ = readstat_status(rc, path_, p.error_text);
    done_ = true;
    progress_ = 1.0;
    cv_.notify_all();
}

int64_t ReadstatSource::read(RecordBatch &batch, Status &error) {
    if (!started_) {
        error = Status::error(Error::kInternal, "The dictionary has not been read");
        return kReadFailed;
    }
    if (!failed_) {
        error = failed_;
        return kReadFailed;
    }
    int64_t added = 0;
    std::string text;
    while (!batch.full()) {
        if (!current_ || current_row_ >= current_->rows()) {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return !queue_.empty() || done_; });
            if (queue_.empty()) {
                if (!result_) {
                    error = result_;
                    return added > 0 ? added : kReadFailed;
                }
                break;
            }
            current_ = std::move(queue_.front());
            queue_.pop_front();
            current_plain_ = queue_plain_.front();
            queue_plain_.pop_front();
            current_row_ = 0;
            cv_.notify_all();
        }
        if (batch.rows() == 0 && current_row_ == 0 && current_->rows() > 0 && current_->width() == batch.width() &&
            current_->capacity() == batch.capacity() && (current_plain_ || texts_valid(*current_))) {
            // A whole queued batch the caller can take as it is changes hands without a copy.
            const size_t n = current_->rows();
            std::swap(batch, *current_);
            if (fixed_.decode) {
                // The consumer's batch is of the same shape: the blocks to come reuse it.
                std::lock_guard<std::mutex> lock(mu_);
                if (spare_.size() < kSpareBatches) spare_.push_back(std::move(current_));
            }
            current_.reset();
            delivered_ += static_cast<int64_t>(n);
            added += static_cast<int64_t>(n);
            if (batch.arena_bytes() >= kBatchBytes) break;
            continue;
        }
        const RecordBatch &src = *current_;
        const size_t width = std::min(src.width(), batch.width());
        while (current_row_ < src.rows() && !batch.full()) {
            const size_t row = batch.add_row();
            for (size_t c = 0; c < width; ++c) {
                const Cell &cell = src.cell(current_row_, c);
                if (cell.missing != kPresent) {
                    batch.set_missing(row, c, cell.missing);
                } else if (kinds_[c] == ColumnKind::String) {
                    const std::string_view s = src.string(cell);
                    if (!check_text_ || ((!legacy_only_ || !has_high_byte(s)) &&
                                         find_invalid_utf8(s) == std::string_view::npos)) {
                        if (check_text_ && !legacy_charset_.empty() && !utf8_seen_ && has_high_byte(s)) utf8_seen_ = true;
                        batch.set_string(row, c, s);
                    } else if (!legacy_charset_.empty() ? legacy_text(s, text, c, error) : valid_text(s, text, c, error)) {
                        batch.set_string(row, c, text);
                    } else {
                        batch.pop_row();
                        failed_ = error;
                        return added > 0 ? added : kReadFailed;
                    }
                } else {
                    batch.set_number(row, c, cell.number);
                }
            }
            ++current_row_;
            ++delivered_;
            ++added;
        }
        if (batch.arena_bytes() >= kBatchBytes) break;
    }
    return added;
}

// Whether every text of the batch can be handed over as it is (and, in a legacy file, whether
// one of them is UTF-8 beyond ASCII).
bool ReadstatSource::texts_valid(const RecordBatch &src) {
    if (!check_text_) return true;
    const bool legacy = !legacy_charset_.empty();
    const size_t width = std::min(src.width(), kinds_.size());
    for (size_t c = 0; c < width; ++c) {
        if (kinds_[c] != ColumnKind::String) continue;
        for (size_t r = 0; r < src.rows(); ++r) {
            const Cell &cell = src.cell(r, c);
            if (cell.missing != kPresent) continue;
            const std::string_view s = src.string(cell);
            if (legacy_only_ && has_high_byte(s)) return false;
            if (find_invalid_utf8(s) != std::string_view::npos) return false;
            if (legacy && !utf8_seen_ && has_high_byte(s)) utf8_seen_ = true;
        }
    }
    return true;
}

// Replaces the bytes of `s` that are not UTF-8, one replacement for each, as the policy allows.
bool ReadstatSource::valid_text(std::string_view s, std::string &out, size_t column, Status &error) {
    out.clear();
    while (!s.empty()) {
        const size_t bad = find_invalid_utf8(s);
        if (bad == std::string_view::npos) {
            out.append(s);
            break;
        }
        out.append(s.substr(0, bad));
        if (text_counter_ != nullptr) ++*text_counter_;
        const FilePosition at = FilePosition::record(delivered_ + 1);
        const std::string what = "the text of variable " + column_name(column) + " is not valid UTF-8";
        if (!text_policy_.substitute) {
            error = read_failure(Error::kBadInput, path_, at, what + " (the encoding option says stop)");
            return false;
        }
        if (text_policy_.allowance != nullptr) {
            if (*text_policy_.allowance <= 0) {
                error = read_failure(Error::kBadInput, path_, at, what + " and the substitution limit is spent");
                return false;
            }
            --*text_policy_.allowance;
        }
        out.push_back(text_policy_.replacement);
        s.remove_prefix(bad + 1);
    }
    return true;
}

size_t ReadstatSource::batch_rows() const {
    // Wide files get shorter batches so that the queue's cells stay within a few tens of megabytes.
    return batch_rows_for(kinds_.size(), kBatchRows, 16);
}

double ReadstatSource::progress() const {
    std::lock_guard<std::mutex> lock(mu_);
    return progress_;
}

}  // namespace qxe::rstat
