/*
 * Keeps the open environments by handle and runs the input side of each: messages, callbacks,
 * opening, dictionary, batched reading, positions and closing. The order is open_input,
 * read_dictionary, then read_record, which starts or rewinds the reading by itself. fetch_batch
 * fills in_batch_ from the driver's reader; next_passing_row walks it with next_row_ and leaves
 * the record that passes the filter in cur_row_. consumed_ counts what the reader delivered, not
 * what the caller saw, so positions subtract the rows not yet looked at. Reading callers tell the
 * end of the data from a failure by whether message_ is empty.
 */
#include "engine/core/damaged_text.h"
#include "engine/core/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe {

namespace {

constexpr size_t kInputBatchRows = 4096;

// Refuses a path that stat cannot examine, a folder, and a file without read permission; in spite
// of the name, a pipe or device passes. err is set only on failure, and open_input chooses its
// message from it.
bool is_regular_readable(const std::string &path, int &err) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        err = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        err = EACCES;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry

EnvironmentRegistry &EnvironmentRegistry::instance() {
    static EnvironmentRegistry registry;
    return registry;
}

int EnvironmentRegistry::open() {
    // Handles rise from 1 and are not reused after a close, so an old handle finds nothing instead
    // of a newer environment. The limit stops next_ before it can overflow an int: the last handle
    // given out is 0x7FFFFFFE.
    if (next_ >= 0x7FFFFFFF) return QXR_FAILED;
    int h = next_++;
    envs_.emplace(h, std::make_unique<Environment>(h));
    return h;
}

bool EnvironmentRegistry::close(int handle) {
    auto it = envs_.find(handle);
    if (it == envs_.end()) return false;
    // The result of closing the files is dropped: true only says that the handle was known. The
    // destructor calls close_files again, which then finds neither a writer nor files.
    it->second->close_files();
    envs_.erase(it);
    return true;
}

Environment *EnvironmentRegistry::find(int handle) {
    auto it = envs_.find(handle);
    return it == envs_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Messages and callbacks

Environment::Environment(int handle)
    : handle_(handle), codes_(make_code_settings()), option_source_(make_option_source(*codes_)) {}

// Destroying an environment with an open output still flushes, finishes and commits it, unless
// that output had already failed.
Environment::~Environment() { close_files(); }

// An empty text falls back to the sentence for e, as read_record and optimise_do take an empty
// message_ for the end of the data; a failure has to leave some text.
int Environment::fail(Error e, std::string text) {
    message_ = text.empty() ? std::string(error_message(e)) : std::move(text);
    return qx_result(e);
}

void Environment::send(int kind, const char *text, int flags, bool bypass_filter) {
    if (information == nullptr || text == nullptr) return;
    // Only the kinds the program registered for; the class filter is read live, as the program
    // changes it in place.
    if ((info_mask & kind) == 0) return;
    // Without filter fields no class is held back. With them one shared bit is enough: a mask of 6
    // lets flags of 2 through and stops flags of 1.
    if (!bypass_filter && info_filter_fields != nullptr &&
        (static_cast<unsigned>(info_filter_fields[QXIF_CLASS_MASK]) & static_cast<unsigned>(flags)) == 0)
        return;
    information(kind, text, flags, info_context);
}

void Environment::post(const char *text, int flags, bool bypass_filter) { send(QXN_USER, text, flags, bypass_filter); }
// The joined text is a temporary that is gone once post returns, so the callback must copy what it
// wants to keep.
void Environment::warn(const std::string &text) { post(("Warning:\t" + text).c_str(), QXN_WARNING); }
void Environment::info(const std::string &text) { post(text.c_str(), QXN_INFO); }
void Environment::diagnose(const std::string &text) { send(QXN_DIAGNOSTIC, text.c_str(), QXN_INTERNAL); }

int Environment::ask(int kind, const std::string &name, int what, int default_answer) {
    // Only these two kinds can reach the program. For another kind bit stays 0 and the default
    // answer is returned.
    int bit = kind == QXQ_OUTPUT_EXISTS || kind == QXQ_FORMATS_MISSING ? kind : 0;
    if (question == nullptr || bit == 0 || (question_mask & bit) == 0) return default_answer;
    return question(kind, name.c_str(), what, question_context) ? 1 : 0;
}

DriverContext Environment::make_context() {
    // A mixture of snapshot and live state: settings are read at this moment, while counters,
    // options, files and database parameters are pointers into the environment and the callbacks
    // capture this. A context must not outlive the environment, and its files pointer ends with
    // reset_output; it is null when no output files exist.
    DriverContext ctx;
    ctx.options = option_source_.get();
    ctx.counters = &counters;
    ctx.files = files_.get();
    ctx.input_charset = input_charset_name(options());
    ctx.output_charset = output_charset_name(options());
    ctx.text_precision = text_precision > 0 ? text_precision : 15;
    ctx.write_schema = write_schema != 0;
    ctx.out_byte_order = out_byte_order;
    ctx.old_version = old_version;
    ctx.warn = [this](const std::string &t) { warn(t); };
    ctx.info = [this](const std::string &t) { info(t); };
    // The verbose class: the bit of the information classes above the information itself.
    ctx.verbose = [this](const std::string &t) { post(t.c_str(), QXN_CLASS_INFO & ~QXN_INFO); };
    ctx.input_path = in_path_;
    ctx.output_path = out_path_;
    const std::optional<std::string> &member = db_params[QXS_OUTPUT - 1][QXP_TABLE];
    if (member && *member != "*") ctx.output_member = *member;
    ctx.go_on_after_format_errors = info_filter_fields != nullptr && info_filter_fields[QXIF_CONTINUE_FORMAT_ERRORS] != 0;
    ctx.data_frame_name = data_frame_name;
    // A question that is not asked: an existing file is overwritten; a missing formats file is
    // passed over as the information filter says.
    ctx.db_read = &db_params[0];
    ctx.db_write = &db_params[1];
    ctx.ask = [this](int kind, const std::string &name, int what) {
        const bool go_on = info_filter_fields != nullptr && info_filter_fields[QXIF_CONTINUE_NO_CATALOG] != 0;
        const int fallback = kind == QXQ_OUTPUT_EXISTS || (kind == QXQ_FORMATS_MISSING && go_on) ? 1 : 0;
        return ask(kind, name, what, fallback);
    };
    return ctx;
}

// A negative setting counts as 0, no substitutions.
int Environment::substitutions_allowed() const { return std::max(0, options().value(kOptSubstLimit)); }

Variable *Environment::var(int index) {
    // The pointer returned leads into the dictionary now in use, the user's or the input's, and
    // goes stale when that dictionary is replaced.
    Dictionary &d = dict();
    if (index < 0 || static_cast<size_t>(index) >= d.vars.size()) return nullptr;
    return &d.vars[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Input

int Environment::open_input(int format_code, const char *path) {
    clear_message();
    // Whatever is open is closed before the arguments are checked, so an open that fails below
    // still ends the previous input and output.
    close_files();
    const FormatEntry *format = find_format(format_code);
    if (format == nullptr) return fail(Error::kBadArgument, "Unknown input format code " + std::to_string(format_code));
    const std::string fmt_name = format->name;
    if (format->open_reader == nullptr) return fail(Error::kNotSupported, fmt_name + " is not supported");
    std::string p = path != nullptr ? path : "";
    int err = 0;
    if (format->no_file) {
        // A database: the connection comes from the read side's parameters; the name is not used.
    } else if (p.empty()) {
        return fail(Error::kBadArgument, "No input file name was given");
    } else if (!is_regular_readable(p, err)) {
        if (err == ENOENT) return fail(Error::kNotFound, "Input file " + p + " does not exist");
        if (err == EISDIR) return fail(Error::kNotFound, "Input " + p + " is a folder, not a file");
        // Other errors end here too, such as EACCES from stat when a parent folder may not be
        // searched.
        return fail(Error::kNoAccess, "Cannot obtain read access to input file " + p);
    }
    // Reset before make_context hands the driver a pointer to the counters, so that what is
    // counted during opening belongs to the new input.
    counters = EncodingCounters{};
    counters.substitutions_left = substitutions_allowed();
    DriverContext ctx = make_context();
    Status st;
    std::unique_ptr<Reader> r = format->open_reader(p, ctx, st);
    if (!r) {
        // A null reader with an OK status gives no reason, so a general error takes its place;
        // otherwise the driver's own message is kept.
        if (st) st = Status::error(Error::kFailed, "Cannot open " + p + " as " + fmt_name);
        return fail(st.code, st.message);
    }
    reader_ = std::move(r);
    in_code_ = format_code;
    in_path_ = p;
    // close_files leaves dict_ and dict_read_ alone. Clearing them here makes start_reading and
    // read_record refuse until read_dictionary has run on the new input.
    dict_.clear();
    dict_read_ = false;
    diagnose("Input " + p + " opened as " + fmt_name);
    return 0;
}

// Throws away the output state without writing anything, so close_files has to flush, finish and
// commit before calling it.
void Environment::reset_output() {
    drop_output_jobs();  // before the writer the workers encode with goes
    writer_.reset();
    files_.reset();
    out_dict_.clear();
    out_source_cols_.clear();
    out_missing_.clear();
    out_batch_ = RecordBatch{};
    out_code_ = -1;
    out_path_.clear();
    output_failed_ = false;
    pipelined_ = false;
    open_only_ = false;
    transfer_started_ = false;
}

int Environment::close_files() {
    int result = 0;
    if (writer_) {
        // The order matters: batched records are flushed, the writer finishes, then the files are
        // committed. Once output_failed_ is set, finish and commit are skipped and the files are
        // rolled back. A writer is taken to imply files_, which is used below without a null test.
        if (!output_failed_) {
            int r = flush_output(true);
            if (r != 0) result = r;
        }
        DriverContext ctx = make_context();
        if (!output_failed_) {
            Status st = writer_->finish(ctx);
            if (!st) {
                output_failed_ = true;
                result = fail(Error::kWrite, st.message);
            }
        }
        std::string err;
        if (output_failed_) {
            files_->rollback();
            // The failure may date from an earlier call, such as a read error during a transfer,
            // so the close still has to report it; an earlier message is kept as the reason.
            if (result == 0) result = QXR_WRITE_ERROR;
            if (message_.empty())
                message_ = out_path_.empty() ? "The output was not written" : "The output " + out_path_ + " was not written";
        } else if (!files_->commit(err)) {
            result = fail(Error::kWrite, err);
        }
        // Has to come before reset_output, which clears out_path_.
        diagnose(result == 0 ? "Output " + out_path_ + " written: " + std::to_string(records_written_) + " records"
                             : "Output " + out_path_ + " not written: " + message_);
    } else if (files_) {
        files_->rollback();
    }
    reset_output();
    reader_.reset();
    in_code_ = -1;
    in_path_.clear();
    in_batch_ = RecordBatch{};
    // SIZE_MAX stands for no current record, since 0 is a valid row.
    cur_row_ = SIZE_MAX;
    next_row_ = 0;
    input_ended_ = false;
    consumed_ = passed_ = 0;
    saved_position_ = -1;
    reading_started_ = false;
    restart_pending_ = false;
    opt_active_ = false;
    if (user_mode_ && result == 0) {
        // The user dictionary serves one output.
    }
    return result;
}

int Environment::read_dictionary() {
    clear_message();
    if (!reader_) return fail(Error::kNotReady, "No input file is open");
    DriverContext ctx = make_context();
    // Filled as a local first: if the driver fails, the previous dict_ and the filter compiled
    // against it stay as they were.
    Dictionary d;
    Status st = reader_->read_dictionary(d, ctx);
    if (!st) return fail(st.code, st.message);
    for (auto &v : d.vars) {
        // Either name stands in for a missing other one. Both are needed: change_type looks
        // variables up by input_name, while quick_type_change reports refusals by name.
        if (v.name.empty()) v.name = v.input_name;
        if (v.input_name.empty()) v.input_name = v.name;
        v.selected = true;
    }
    if (int repaired = repair_dictionary_texts(d); repaired > 0)
        warn(std::to_string(repaired) + (repaired == 1 ? " name or label" : " names or labels") +
             " held bytes that are not valid characters; each such byte was replaced by '" +
             std::string(1, kDamagedByteSubstitute) + "'");
    // Moved into place before the diagnostic, because case_count() reads dict_.
    dict_ = std::move(d);
    dict_read_ = true;
    diagnose("Dictionary of " + (dict_.name.empty() ? in_path_ : dict_.name) + ": " + std::to_string(dict_.vars.size()) +
             " variables, " + (case_count() >= 0 ? std::to_string(case_count()) : std::string("an unknown number of")) +
             " records, character set " + (dict_.encoding.empty() ? std::string("not declared") : dict_.encoding));
    // From here dict() means the input's dictionary again. The filter is dropped because it was
    // compiled against a dictionary that is no longer in use.
    user_mode_ = false;
    filter_.reset();
    in_batch_ = RecordBatch{};
    cur_row_ = SIZE_MAX;
    reading_started_ = false;
    restart_pending_ = false;
    return static_cast<int>(dict_.vars.size());
}

int Environment::start_reading() {
    if (!reader_ || !dict_read_) return fail(Error::kNotReady, "No input dictionary has been read");
    // The first reading takes the reader as it stands; only a repeated one has to rewind it.
    if (reading_started_) {
        // The records are read again: their encoding problems are counted afresh, not twice.
        counters.input_data = 0;
        DriverContext ctx = make_context();
        Status st = reader_->rewind(ctx);
        if (!st) return fail(Error::kRead, st.message);
    }
    reading_started_ = true;
    restart_pending_ = false;
    // A new reading ends an optimiser pass that was stopped part-way; it changes no type.
    if (!opt_user_records_) opt_active_ = false;
    in_batch_.reset(dict_.vars.size(), batch_rows_for(dict_.vars.size(), kInputBatchRows));
    cur_row_ = SIZE_MAX;
    next_row_ = 0;
    input_ended_ = false;
    consumed_ = passed_ = 0;
    if (filter_) filter_->restart();
    return 0;
}

int Environment::fetch_batch() {
    in_batch_.clear();
    next_row_ = 0;
    cur_row_ = SIZE_MAX;
    // Once the end has been seen the reader is not asked again; further calls return 0 until
    // start_reading clears the flag.
    if (input_ended_) return 0;
    DriverContext ctx = make_context();
    Status st;
    int64_t n = reader_->read(in_batch_, ctx, st);
    if (n < 0)
        return fail(Error::kRead, st.message.empty() ? file_failure(FileAccess::kRead, in_path_, {}, {}) : st.message);
    if (n == 0) input_ended_ = true;
    // The whole batch is counted at once, so consumed_ runs ahead of the caller by
    // in_batch_.rows() - next_row_.
    consumed_ += n;
    return static_cast<int>(n);
}

bool Environment::next_passing_row() {
    // Returns false at the end of the data or on an error (message set, output_failed_ for a
    // transfer); the caller tells the two apart by message_.
    for (;;) {
        while (next_row_ < in_batch_.rows()) {
            // next_row_ moves on before the filter is asked, so a rejected row counts as gone past
            // but not in passed_.
            size_t r = next_row_++;
            if (!filter_ || filter_->pass(in_batch_, r)) {
                cur_row_ = r;
                ++passed_;
                return true;
            }
        }
        int n = fetch_batch();
        if (n <= 0) return false;
    }
}

int Environment::init_read_only() {
    clear_message();
    return start_reading();
}

int Environment::read_record() {
    clear_message();
    if (!reader_ || !dict_read_) return fail(Error::kRead, "No input is open for reading");
    // The first read, and the first one after a finished optimiser pass, begin at the first
    // record; others go on from the cursor.
    if ((!reading_started_ || restart_pending_) && start_reading() != 0) return QXR_READ_ERROR;
    if (next_passing_row()) return 0;
    cur_row_ = SIZE_MAX;
    // message_ was cleared on entry, so any text in it now comes from a failure in this call.
    if (message_.empty()) return QXR_END;
    if (writer_) output_failed_ = true;  // a transfer that met a read error commits nothing
    return QXR_READ_ERROR;
}

int Environment::save_position() {
    // An optimiser pass, finished or stopped, owns the reading it does: the caller's position is
    // then the start of the data, as before the pass.
    bool at_start = !reading_started_ || restart_pending_ || opt_active_;
    // With 200 records consumed and next_row_ at 30 in a batch of 100, this gives 200 - 70 = 130:
    // the records gone past, and so the zero-based index of the next one.
    saved_position_ = at_start ? 0 : consumed_ - static_cast<int64_t>(in_batch_.rows() - next_row_);
    return 0;
}

int Environment::restore_position() {
    clear_message();
    if (!reader_ || !dict_read_) return fail(Error::kNotReady, "No input is open");
    if (saved_position_ < 0) return fail(Error::kNotReady, "No read position was saved");
    int64_t target = saved_position_;
    reading_started_ = true;  // force a rewind
    if (start_reading() != 0) return QXR_FAILED;
    // Skip whole records up to the saved position (the filter applies afresh).
    while (consumed_ < target) {
        int n = fetch_batch();
        if (n < 0) return QXR_FAILED;
        // Data that end before the target are not an error here; the next read_record reports the
        // end.
        if (n == 0) break;
        // For a target of 130 and batches of 100, the first batch is skipped whole; the second
        // brings consumed_ to 200, so next_row_ becomes 100 - 70 = 30. No record is current
        // afterwards, and passed_ counts from 0 again.
        if (consumed_ > target) next_row_ = in_batch_.rows() - static_cast<size_t>(consumed_ - target);
        else next_row_ = in_batch_.rows();
    }
    return 0;
}

int64_t Environment::case_count() const {
    if (!reader_) return -1;
    return dict_.case_count >= 0 ? dict_.case_count : reader_->case_count();
}

int64_t Environment::records_gone_past() const {
    // What the reader has read ahead into the batch is not yet the caller's.
    if (!reading_started_) return 0;
    return consumed_ - static_cast<int64_t>(in_batch_.rows() - next_row_);
}

int Environment::percent_done() const {
    const int64_t n = case_count();
    if (n < 0) return QXR_NO_CASE_COUNT;
    // An empty input counts as complete, which also keeps 0 out of the division below.
    if (n == 0) return 100;
    // The clamp holds the result at 100 when more records arrive than were declared. The division
    // rounds down: 99 of 250 gives 39.
    const int64_t done = std::clamp<int64_t>(records_gone_past(), 0, n);
    return static_cast<int>(done * 100 / n);
}

}  // namespace qxe
