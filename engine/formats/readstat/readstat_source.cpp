// The readstat adapter: a metadata pass on the caller's thread, the data pass on a producer thread.
#include "formats/readstat/readstat_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace qxe::rstat {

// The message joins the path, readstat's own text for the code and, in brackets, what the parser
// reported, if anything. Failing to open or read the file gives kErrNoAccess and every other code
// kErrBadInput, so callers can tell an unreachable file from a damaged one.
Status readstat_status(int error, const std::string &path, const std::string &detail) {
    std::string msg = "Cannot read " + path + ": ";
    msg += readstat_error_message(static_cast<readstat_error_t>(error));
    if (!detail.empty()) msg += " (" + detail + ")";
    const int code = error == READSTAT_ERROR_OPEN || error == READSTAT_ERROR_READ ? kErrNoAccess : kErrBadInput;
    return Status::error(code, msg);
}

// The engine counts in days, with the time of day as the fraction. 21600 seconds as TimeSeconds
// give 0.25, and 43200000 as Millis1960 give kDay1960 + 0.5. Kinds without a case, such as Number,
// pass through unchanged.
double to_engine_value(ColumnKind kind, double v) {
    switch (kind) {
        case ColumnKind::Days1960: return v + kDay1960;
        case ColumnKind::Millis1960: return v / kMillisPerDay + kDay1960;
        case ColumnKind::Seconds1960: return v / kSecondsPerDay + kDay1960;
        case ColumnKind::Seconds1582: return v / kSecondsPerDay + kDay1582;
        case ColumnKind::TimeSeconds: return v / kSecondsPerDay;
        case ColumnKind::TimeMillis: return v / kMillisPerDay;
        default: return v;
    }
}

// The inverse of to_engine_value. A fraction of a day seldom has an exact binary form, so the
// product can miss the whole unit by a hair; rounding brings it back, as when 0.25 becomes 21600
// seconds.
double from_engine_value(ColumnKind kind, double v) {
    // Dates are whole days; the rest is rounded to the unit the file counts in.
    switch (kind) {
        // Floor rather than truncation keeps a moment before the epoch on its own day: kDay1960 -
        // 0.25 gives -1, not 0.
        case ColumnKind::Days1960: return std::floor(v) - kDay1960;
        case ColumnKind::Millis1960: return std::round((v - kDay1960) * kMillisPerDay);
        case ColumnKind::Seconds1960: return std::round((v - kDay1960) * kSecondsPerDay);
        case ColumnKind::Seconds1582: return std::round((v - kDay1582) * kSecondsPerDay);
        case ColumnKind::TimeSeconds: return std::round(v * kSecondsPerDay);
        case ColumnKind::TimeMillis: return std::round(v * kMillisPerDay);
        default: return v;
    }
}

// Variables refer to label sets by position, so dropping a set means renumbering the others. With
// three sets of which the second is empty, index becomes 0, -1, 1: a variable that had set 2 gets
// 1, and one that had set 1 gets -1. Empty sets arise when a variable names a set for which no
// label follows.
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
        // A position past the end of the table is treated like a dropped set.
        v.label_set = static_cast<size_t>(v.label_set) < index.size() ? index[static_cast<size_t>(v.label_set)] : -1;
        // The flag has to go together with the set, or the variable would claim labels it no
        // longer has.
        if (v.label_set < 0) v.source_type &= ~kVValueLabel;
    }
}

namespace {

// The parts of a file that readstat is to see as one file, read with pread.
struct SegmentReader {
    std::vector<Segment> segments;
    // -1 while nothing is open; close relies on it.
    int fd = -1;
    int64_t size = 0;  // of the parts together
    int64_t pos = 0;   // in the parts together

    // The descriptor is returned as it came, so a failed open reaches readstat as -1. The parts
    // and their total size must be in place beforehand, because nothing here sets them.
    static int open(const char *path, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        r->fd = ::open(path, O_RDONLY | O_CLOEXEC);
        r->pos = 0;
        return r->fd;
    }
    static int close(void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        const int rc = r->fd >= 0 ? ::close(r->fd) : 0;
        // Resetting the descriptor makes a second close do nothing and return 0, instead of
        // closing a number that may by then belong to another file.
        r->fd = -1;
        return rc;
    }
    // Positions refer to the parts laid end to end, not to the file. Anything from 0 up to and
    // including size is accepted; a target outside returns -1 and leaves pos where it was.
    static readstat_off_t seek(readstat_off_t offset, readstat_io_flags_t whence, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        int64_t base = 0;
        if (whence == READSTAT_SEEK_CUR) base = r->pos;
        else if (whence == READSTAT_SEEK_END) base = r->size;
        const int64_t target = base + static_cast<int64_t>(offset);
        if (target < 0 || target > r->size) return -1;
        r->pos = target;
        return static_cast<readstat_off_t>(target);
    }
    // One request may run across several parts. With 100 bytes at offset 1000 followed by 50 at
    // offset 5000, reading 30 bytes at position 90 takes 10 from offset 1090, then 20 from offset
    // 5000, and leaves pos at 110. At the end of the parts the result is 0, like the end of an
    // ordinary file.
    static ssize_t read(void *buf, size_t nbyte, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        auto *out = static_cast<char *>(buf);
        size_t done = 0;
        int64_t start = 0;  // of the current part in the parts together
        for (const Segment &s : r->segments) {
            if (done == nbyte) break;
            const int64_t end = start + s.length;
            // Parts that end at or before pos are passed over. Since pos advances with each pread,
            // the part after a fully read one starts at its first byte.
            if (r->pos < end) {
                const int64_t within = r->pos - start;
                const size_t want = static_cast<size_t>(std::min<int64_t>(end - r->pos, static_cast<int64_t>(nbyte - done)));
                const ssize_t got = ::pread(r->fd, out + done, want, s.offset + within);
                // Bytes already copied are reported before the error, since pos has moved past
                // them; a call that fails at once returns -1.
                if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
                done += static_cast<size_t>(got);
                r->pos += got;
                if (static_cast<size_t>(got) < want) break;  // the file is shorter than its parts say
            }
            start = end;
        }
        return static_cast<ssize_t>(done);
    }
    // Progress is measured over the parts, not the whole file. A handler that refuses to go on is
    // turned into READSTAT_ERROR_USER_ABORT, which lets a stop request end the parse from here. In
    // the metadata pass no progress handler is set.
    static readstat_error_t update(long, readstat_progress_handler progress, void *user_ctx, void *io) {
        auto *r = static_cast<SegmentReader *>(io);
        if (progress == nullptr || r->size <= 0) return READSTAT_OK;
        return progress(static_cast<double>(r->pos) / static_cast<double>(r->size), user_ctx) == READSTAT_HANDLER_OK
                   ? READSTAT_OK
                   : READSTAT_ERROR_USER_ABORT;
    }
};

// Sets the parser to read only the given parts of the file through `io`; nothing when there are none.
void use_segments(readstat_parser_t *parser, const std::vector<Segment> &segments, SegmentReader &io) {
    // Without parts the parser keeps its built-in file access and `io` stays unused.
    if (segments.empty()) return;
    io.segments = segments;
    io.size = 0;
    for (const Segment &s : segments) io.size += s.length;
    readstat_set_open_handler(parser, &SegmentReader::open);
    readstat_set_close_handler(parser, &SegmentReader::close);
    readstat_set_seek_handler(parser, &SegmentReader::seek);
    readstat_set_read_handler(parser, &SegmentReader::read);
    readstat_set_update_handler(parser, &SegmentReader::update);
    // The parser keeps only the pointer, so `io` must stay alive until parsing is over; both
    // callers hold it in the function that runs the parse.
    readstat_set_io_ctx(parser, &io);
}

// The engine's missing code for a readstat missing value: system missing, .a to .z, or SAS ._.
uint8_t missing_code(readstat_value_t value) {
    // Tags count in either case: 'c' and 'C' both give kMissingA + 2. A tag that is neither a
    // letter nor an underscore falls back to system missing.
    if (readstat_value_is_tagged_missing(value)) {
        const char tag = readstat_value_tag(value);
        if (tag >= 'a' && tag <= 'z') return static_cast<uint8_t>(kMissingA + (tag - 'a'));
        if (tag >= 'A' && tag <= 'Z') return static_cast<uint8_t>(kMissingA + (tag - 'A'));
        if (tag == '_') return kMissingUnderscore;  // SAS ._
        return kSysMissing;
    }
    return readstat_value_is_system_missing(value) ? kSysMissing : kPresent;
}

// Building a std::string from a null pointer is undefined, so texts from readstat pass through
// here and a null becomes an empty string.
const char *safe(const char *s) { return s != nullptr ? s : ""; }

// The context of the metadata handlers during read_layout: they fill the layout through it and
// leave the first error text in it.
struct LayoutPass {
    SourceLayout *layout = nullptr;
    size_t label_name_limit = 256;  // bytes of a variable's label-set name at most
    std::map<std::string, int> sets;  // label-set name -> index
    std::string error;

    // Creates the set at its first mention, whether that comes from a variable or from a value
    // label, so the two may arrive in either order and still meet under one name. The index stays
    // valid during the pass because sets are only appended.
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
    const int nvars = readstat_get_var_count(md);
    // The count comes from the file and serves only as a hint for the reservation. An absurd one
    // is ignored, so it cannot demand a huge allocation; the vector grows as variables arrive.
    if (nvars > 0 && nvars < 1000000) d.vars.reserve(static_cast<size_t>(nvars));
    return READSTAT_HANDLER_OK;
}

// A readstat value as a number of the engine, or a string; false for a missing value.
bool value_of(readstat_value_t value, double &number, std::string &text) {
    // A string counts as a value even when empty. For numbers the result is also false for NaN and
    // the infinities, so callers receive finite numbers only.
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        text = safe(readstat_string_value(value));
        return true;
    }
    if (missing_code(value) != kPresent) return false;
    number = readstat_double_value(value);
    return std::isfinite(number);
}

// The user-missing values the file declares: discrete values (lo equal to hi) and one range.
void read_user_missing(readstat_variable_t *var, Variable &v) {
    const int n = readstat_variable_get_missing_ranges_count(var);
    for (int i = 0; i < n; ++i) {
        double lo = 0, hi = 0;
        std::string slo, shi;
        if (!value_of(readstat_variable_get_missing_range_lo(var, i), lo, slo) ||
            !value_of(readstat_variable_get_missing_range_hi(var, i), hi, shi))
            continue;
        UserMissing &um = v.user_missing;
        // Strings have no ranges here: the lower end is stored as a discrete value. The test needs
        // target_type, so on_variable sets the type before it calls this function.
        if (is_string_type(v.target_type)) {
            if (um.n_values < 3) um.strings[um.n_values++] = slo;
        } else if (lo == hi) {
            // At most three discrete values are kept and later ones are ignored. A pair 7, 7 lands
            // here, while 90, 99 becomes the range.
            if (um.n_values < 3) um.values[um.n_values++] = lo;
        } else if (!um.has_range) {
            // The first range wins; further ones are passed over.
            um.has_range = true;
            um.low = lo;
            um.high = hi;
        }
    }
}

// Each call appends one entry to dict.vars and one to kinds, so a variable has the same index in
// both. Numeric columns are all entered as Number; the date and time kinds are not assigned here.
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
        // Display widths outside 1 to 255 are ignored and the variable keeps its default width.
        const int dw = readstat_variable_get_display_width(var);
        if (dw > 0 && dw < 256) v.width = dw;
    }
    read_user_missing(var, v);
    // The label-set name is a field of the file that a damaged file may leave unterminated.
    const size_t set_name_len = val_labels != nullptr ? strnlen(val_labels, pass->label_name_limit) : 0;
    if (set_name_len > 0) {
        v.label_set = pass->set_index(std::string(val_labels, set_name_len));
        // The flag is set as soon as a set is named, even if no label ever arrives for it;
        // prune_empty_label_sets clears it in that case.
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
        // A single string label marks the whole set as one of strings.
        set.is_string = true;
        vl.string_value = safe(readstat_string_value(value));
    } else {
        // A label may belong to a missing code such as .a. The code then identifies it and the
        // number is left unset.
        vl.missing = missing_code(value);
        if (vl.missing == kPresent) vl.number = readstat_double_value(value);
    }
    set.labels.push_back(std::move(vl));
    return READSTAT_HANDLER_OK;
}

// Only the first message is kept, as later ones tend to be consequences of it. Trailing line ends
// and blanks are cut because the text is later placed in brackets.
void keep_error(std::string *text, const char *message) {
    if (text->empty() && message != nullptr) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    }
}

void on_layout_error(const char *message, void *ctx) { keep_error(&static_cast<LayoutPass *>(ctx)->error, message); }

}  // namespace

// The context of the data pass, living on the stack of run. The batch being filled belongs to the
// producer thread alone until it is queued, so filling it takes no lock; mu_ is needed only for
// what the consumer also touches.
struct ReadstatSource::Producer {
    ReadstatSource *self = nullptr;
    std::unique_ptr<RecordBatch> batch;
    // -1 matches no row number, so the very first value opens a row.
    int last_obs = -1;
    std::string error_text;

    // Hands the batch being filled to the consumer; false when asked to stop.
    bool hand_over() {
        std::unique_lock<std::mutex> lock(self->mu_);
        // Waiting while the queue holds kQueueBatches keeps a fast parser from reading the whole
        // file into memory ahead of a slow consumer. A stop request ends the wait too, or stop
        // would hang in its join.
        self->cv_.wait(lock, [&] { return self->stop_ || self->queue_.size() < kQueueBatches; });
        if (self->stop_) return false;
        // An empty batch is not queued, so a file without rows yields none.
        if (batch && batch->rows() > 0) self->queue_.push_back(std::move(batch));
        self->cv_.notify_all();
        batch = std::make_unique<RecordBatch>(self->kinds_.size(), self->batch_rows());
        return true;
    }

    // readstat delivers one value per call, and a change of obs marks the start of a new row. The
    // batch limits are checked only at that point, so a row is never split between two batches.
    static int on_value(int obs, readstat_variable_t *var, readstat_value_t value, void *ctx) {
        auto *p = static_cast<Producer *>(ctx);
        const int col = readstat_variable_get_index(var);
        // Columns beyond those given to start are skipped.
        if (col < 0 || static_cast<size_t>(col) >= p->self->kinds_.size()) return READSTAT_HANDLER_OK;
        if (obs != p->last_obs) {
            if (p->batch->full() || p->batch->arena_bytes() >= kBatchBytes) {
                if (!p->hand_over()) return READSTAT_HANDLER_ABORT;
            } else if ((obs & 1023) == 0) {
                // While a batch is filling, the stop flag is looked at only for rows 0, 1024, 2048
                // and so on, so that most rows take no lock. When a batch is handed over,
                // hand_over makes the test itself.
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
                // A value of another class than its column leaves the cell as add_row created it;
                // the numeric branch does the same.
                if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
                    const char *s = readstat_string_value(value);
                    b.set_string(row, c, s != nullptr ? std::string_view(s) : std::string_view());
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
                // The test follows the conversion, so a NaN or infinity from the file is not
                // stored as a present number.
                if (std::isfinite(v)) b.set_number(row, c, v);
                break;
            }
        }
        return READSTAT_HANDLER_OK;
    }

    static int on_variable(int, readstat_variable_t *, const char *, void *) { return READSTAT_HANDLER_OK; }

    static void on_error(const char *message, void *ctx) { keep_error(&static_cast<Producer *>(ctx)->error_text, message); }

    // Besides passing the progress on, this is another point at which a stop request aborts the
    // parse, even when no values are arriving.
    static int on_progress(double progress, void *ctx) {
        auto *p = static_cast<Producer *>(ctx);
        std::lock_guard<std::mutex> lock(p->self->mu_);
        p->self->progress_ = progress;
        return p->self->stop_ ? READSTAT_HANDLER_ABORT : READSTAT_HANDLER_OK;
    }
};

ReadstatSource::ReadstatSource(std::string path, ParseFunction parse) : path_(std::move(path)), parse_(parse) {}

// The thread works on this object's members, and destroying a std::thread that is still joinable
// ends the program, so it is joined first.
ReadstatSource::~ReadstatSource() { stop(); }

// Runs a whole parse with handlers for metadata only and no value handler. After a failure, the
// layout holds whatever was gathered before the error.
Status ReadstatSource::read_layout(SourceLayout &layout) {
    layout = SourceLayout{};
    LayoutPass pass;
    pass.layout = &layout;
    pass.label_name_limit = label_name_limit_;
    readstat_parser_t *parser = readstat_parser_init();
    if (parser == nullptr) return Status::error(kErrInternal, "Out of memory");
    SegmentReader io;
    use_segments(parser, segments_, io);
    readstat_set_metadata_handler(parser, on_metadata);
    readstat_set_variable_handler(parser, on_variable);
    readstat_set_value_label_handler(parser, on_value_label);
    readstat_set_error_handler(parser, on_layout_error);
    if (!encoding_.empty()) readstat_set_file_character_encoding(parser, encoding_.c_str());
    const readstat_error_t rc = parse_(parser, path_.c_str(), &pass);
    readstat_parser_free(parser);
    if (rc != READSTAT_OK) return readstat_status(rc, path_, pass.error);
    return Status::ok();
}

// Takes one kind per column, in the order of the layout. May be called again to read from the
// beginning: stop joins an earlier thread first, which is why the fields below can be reset
// without the lock.
Status ReadstatSource::start(const std::vector<ColumnKind> &kinds) {
    stop();
    kinds_ = kinds;
    stop_ = false;
    done_ = false;
    result_ = Status::ok();
    progress_ = 0.0;
    queue_.clear();
    current_.reset();
    current_row_ = 0;
    started_ = true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::exception &) {
        // std::thread throws when the system refuses a thread. Clearing started_ makes a later
        // read report an error instead of waiting for a producer that does not exist.
        started_ = false;
        return Status::error(kErrInternal, "Cannot start the reading thread");
    }
    return Status::ok();
}

void ReadstatSource::stop() {
    {
        // The flag is set under the lock so that a producer about to sleep in hand_over cannot
        // miss the wake-up. The lock is released before the join, because the producer needs it to
        // finish.
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Cleared only after the join, when nothing can be queued any more.
    queue_.clear();
    current_.reset();
}

void ReadstatSource::run() {
    Producer p;
    p.self = this;
    p.batch = std::make_unique<RecordBatch>(kinds_.size(), batch_rows());
    readstat_parser_t *parser = readstat_parser_init();
    // Holds if no parser could be created, so that case is reported as out of memory.
    readstat_error_t rc = READSTAT_ERROR_MALLOC;
    SegmentReader io;
    if (parser != nullptr) {
        use_segments(parser, segments_, io);
        // readstat builds the variables its value handler receives only when a variable handler is set.
        readstat_set_variable_handler(parser, &Producer::on_variable);
        readstat_set_value_handler(parser, &Producer::on_value);
        readstat_set_progress_handler(parser, &Producer::on_progress);
        readstat_set_error_handler(parser, &Producer::on_error);
        if (!encoding_.empty()) readstat_set_file_character_encoding(parser, encoding_.c_str());
        rc = parse_(parser, path_.c_str(), &p);
        readstat_parser_free(parser);
    }
    bool stopped = false;
    // The last batch is usually only partly full and still held by the producer. It is queued only
    // after a complete parse; after an error its rows are dropped, while batches queued earlier
    // are still delivered. This must come before the lock below, since hand_over takes the same
    // mutex.
    if (rc == READSTAT_OK) stopped = !p.hand_over();
    std::lock_guard<std::mutex> lock(mu_);
    // A parse aborted by stop also returns an error code, but it is no failure of the file and
    // leaves result_ alone.
    if (!stopped && !stop_ && rc != READSTAT_OK) result_ = readstat_status(rc, path_, p.error_text);
    // Set after the last batch is queued, so an empty queue together with done_ means that nothing
    // more will come.
    done_ = true;
    progress_ = 1.0;
    cv_.notify_all();
}

// Appends rows to the batch and returns how many. -1 means failure with nothing added; 0, for a
// batch that had room, means the end. A smaller count than the room available does not mean the
// end, since a batch heavy with text is returned early.
int64_t ReadstatSource::read(RecordBatch &batch, Status &error) {
    if (!started_) {
        error = Status::error(kErrInternal, "The dictionary has not been read");
        return -1;
    }
    int64_t added = 0;
    while (!batch.full()) {
        if (!current_ || current_row_ >= current_->rows()) {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return !queue_.empty() || done_; });
            // The queue is looked at before the result, so rows read ahead of an error reach the
            // caller first.
            if (queue_.empty()) {
                if (!result_) {
                    error = result_;
                    // If this call has already added rows, they are returned with the error set;
                    // the next call then adds nothing and returns -1.
                    return added > 0 ? added : -1;
                }
                break;
            }
            // The batch leaves the queue, so its rows are copied without the lock while the
            // producer goes on.
            current_ = std::move(queue_.front());
            queue_.pop_front();
            current_row_ = 0;
            // Wakes a producer waiting for room in the queue.
            cv_.notify_all();
        }
        const RecordBatch &src = *current_;
        // With differing widths only the columns both batches have are copied.
        const size_t width = std::min(src.width(), batch.width());
        while (current_row_ < src.rows() && !batch.full()) {
            const size_t row = batch.add_row();
            for (size_t c = 0; c < width; ++c) {
                const Cell &cell = src.cell(current_row_, c);
                if (cell.missing != kPresent) batch.set_missing(row, c, cell.missing);
                else if (kinds_[c] == ColumnKind::String) batch.set_string(row, c, src.string(cell));
                else batch.set_number(row, c, cell.number);
            }
            ++current_row_;
            ++added;
        }
        // Checked between source batches, not between rows, so the text may exceed kBatchBytes by
        // up to what one source batch holds.
        if (batch.arena_bytes() >= kBatchBytes) break;
    }
    return added;
}

size_t ReadstatSource::batch_rows() const {
    // Wide files get shorter batches so that the queue's cells stay within a few tens of megabytes.
    const size_t width = std::max<size_t>(1, kinds_.size());
    // A width of kBatchCells / 100 gives 100 rows, if kBatchRows allows as many. A file wider than
    // kBatchCells would get 0 and is raised to 16; a narrow one is held to kBatchRows.
    return std::clamp<size_t>(kBatchCells / width, 16, kBatchRows);
}

// The lock is needed because the producer thread writes the value. It reaches 1.0 when the thread
// ends, after a failure as well.
double ReadstatSource::progress() const {
    std::lock_guard<std::mutex> lock(mu_);
    return progress_;
}

}  // namespace qxe::rstat
