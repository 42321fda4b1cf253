// The output side of an environment: opening the output, moving records, the user dictionary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/damaged_text.h"
#include "engine/core/transcoder.h"
#include "engine/core/environment.h"
#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/core/value_convert.h"
#include "engine/core/worker_count.h"
#include "engine/qxcodes.h"

namespace qxe {

namespace {

constexpr size_t kOutputBatchRows = 4096;
constexpr size_t kBatchArenaLimit = 8u << 20;

// The batches being encoded or waiting to be written hold about this much memory at most, however
// many workers there are and however wide the records: two in flight at least, two a worker at most.
constexpr size_t kOutputJobsBudget = 16u << 20;

size_t output_jobs_in_flight(int workers, const RecordBatch &batch) {
    // A batch's cells, and about as much again for its texts and the bytes they encode to.
    const size_t footprint = std::max<size_t>(1, 2 * batch.capacity() * batch.width() * sizeof(Cell));
    return std::clamp<size_t>(kOutputJobsBudget / footprint, 2, static_cast<size_t>(2 * workers));
}

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int Environment::open_output(int format_code, const char *path) {
    clear_message();
    if (writer_) return fail(Error::kNotReady, "An output is already open");
    const FormatEntry *format = find_format(format_code);
    if (format == nullptr) return fail(Error::kBadArgument, "Unknown output format code " + std::to_string(format_code));
    if (format->make_writer == nullptr) return fail(Error::kNotSupported, std::string(format->name) + " is not supported");
    if (!user_mode_ && (!reader_ || !dict_read_)) return fail(Error::kNotReady, "No input dictionary has been read");

    std::string p = path != nullptr ? path : "";
    // A database output is reached through the write side's parameters, and its driver asks
    // about an existing table itself.
    if (p.empty() && !format->no_file) return fail(Error::kBadArgument, "No output file name was given");
    if (p != "stdout" && !format->no_file) {
        struct stat st;
        std::string folder = folder_of(p);
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return fail(Error::kNotFound, "The output folder " + folder + " does not exist");
        if (::stat(p.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return fail(Error::kBadArgument, "Cannot write " + p + ": it is a folder");
            // Standard output is named "stdout"; a device or a pipe named as output would be
            // replaced by a plain file.
            if (!S_ISREG(st.st_mode))
                return fail(Error::kBadArgument, "Cannot write " + p + ": it is not a regular file");
            // A read-only file stays as it is (for everybody's read-only also against the superuser).
            if (::access(p.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)
                return fail(Error::kWrite, file_failure(FileAccess::kWrite, p, {}, std::strerror(EACCES)));
            // An existing file: ask; without a question callback the answer is yes.
            if (ask(QXQ_OUTPUT_EXISTS, p, QXQ_WHAT_FILE, 1) == 0)
                return fail(Error::kDeclined, "The file " + p + " exists and was not overwritten");
        }
        if (!in_path_.empty() && !user_mode_) {
            struct stat a, b;
            if (::stat(in_path_.c_str(), &a) == 0 && ::stat(p.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino)
                return fail(Error::kBadArgument, "The output file " + p + " is the input file");
        }
    }

    // The output variables: the selected variables of the dictionary, in order.
    const Dictionary &src = dict();
    out_dict_ = Dictionary{};
    out_dict_.name = src.name;
    out_dict_.label = src.label;
    out_dict_.label_sets = src.label_sets;
    out_source_cols_.clear();
    for (size_t i = 0; i < src.vars.size(); ++i) {
        if (!src.vars[i].selected) continue;
        out_dict_.vars.push_back(src.vars[i]);
        out_source_cols_.push_back(static_cast<int>(i));
        // A change of kind is made when the rows are copied (copy_row_to_output): the writer then
        // gets cells of the new kind, and the output variable says so.
        Variable &v = out_dict_.vars.back();
        bool in_string = (v.source_type & kVString) != 0;
        if (in_string && !is_string_type(v.target_type))
            v.source_type = v.target_type == kTDate ? kVDate
                            : v.target_type == kTTime ? kVTime
                            : v.target_type == kTDateTime ? kVDateTime : kVNumber;
        else if (!in_string && is_string_type(v.target_type))
            v.source_type = kVString;
    }
    if (out_dict_.vars.empty()) return fail(Error::kNotReady, "No variables are selected for the output");
    // A file the format cannot hold is refused before anything is written.
    if (format->max_variables > 0 && out_dict_.vars.size() > static_cast<size_t>(format->max_variables))
        return fail(Error::kBadArgument, std::string(format->name) + " holds at most " +
                                             std::to_string(format->max_variables) + " variables; the output would have " +
                                             std::to_string(out_dict_.vars.size()) + " (select fewer with keep or drop)");
    identity_cols_.resize(out_dict_.vars.size());
    for (size_t i = 0; i < identity_cols_.size(); ++i) identity_cols_[i] = static_cast<int>(i);

    // An output that cannot declare user-missing values gets them as records 7, 55 and 88 say;
    // each variable that declared some is reported once the output is open.
    out_missing_.clear();
    std::vector<std::string> missing_reports;
    if (!format->declares_user_missing)
        out_missing_ = plan_user_missing(out_dict_, MissingPolicy::from_options(&options()), missing_reports);

    files_ = std::make_unique<TransactionalOutputFiles>();
    if (!in_path_.empty()) files_->protect(in_path_);
    counters.output_general = counters.output_names = counters.output_labels = 0;
    counters.output_value_labels = counters.output_label_values = counters.output_data = 0;
    DriverContext ctx = make_context();
    writer_ = format->make_writer();
    Status st = writer_->open(p, out_dict_, ctx);
    if (!st) {
        writer_.reset();
        files_->rollback();
        files_.reset();
        return fail(st.code, st.message);
    }
    for (const std::string &report : missing_reports) warn(report);
    out_code_ = format_code;
    out_path_ = p;
    records_written_ = 0;
    diagnose("Output " + p + " opened as " + format->name + " with " + std::to_string(out_dict_.vars.size()) +
             " variables");
    out_batch_.reset(out_dict_.vars.size(), batch_rows_for(out_dict_.vars.size(), kOutputBatchRows));
    output_failed_ = false;
    pipelined_ = worker_count() > 1 && writer_->can_encode();
    damaged_values_ = 0;
    open_only_ = codes_value(codes(), QXO_OPEN_OUTPUT_ONLY) == 1;
    // The transfer starts from the first record, whatever was read before.
    if (!user_mode_) {
        if (start_reading() != 0) {
            output_failed_ = true;
            return QXR_READ_ERROR;
        }
    }
    transfer_started_ = true;
    return 0;
}

int Environment::copy_row_to_output(const RecordBatch &src, size_t row) {
    size_t r = out_batch_.add_row();
    const Dictionary &d = dict();
    for (size_t j = 0; j < out_source_cols_.size(); ++j) {
        size_t c = static_cast<size_t>(out_source_cols_[j]);
        const Variable &in_var = d.vars[c];
        const Variable &out_var = out_dict_.vars[j];
        const Cell &cell = src.cell(row, c);
        if (cell.missing == kPresent && j < out_missing_.size() && out_missing_[j].active()) {
            const ColumnMissing &cm = out_missing_[j];
            const bool in_string = (in_var.source_type & kVString) != 0;
            uint8_t code = kPresent;
            if (in_string == cm.is_string) code = in_string ? cm.code_for(src.string(cell)) : cm.code_for(cell.number);
            if (code != kPresent) {
                out_batch_.set_missing(r, j, code);
                continue;
            }
        }
        if (cell.missing != kPresent) {
            out_batch_.set_missing(r, j, cell.missing);
            continue;
        }
        bool in_string = (in_var.source_type & kVString) != 0;
        bool out_string = is_string_type(out_var.target_type);
        if (in_string == out_string) {
            if (out_string) {
                std::string_view text = src.string(cell);
                if (find_invalid_utf8(text) == std::string_view::npos) {
                    out_batch_.set_string(r, j, text);
                } else {
                    // Damaged bytes would make an output that its own reader refuses.
                    std::string repaired(text);
                    repair_utf8(repaired);
                    out_batch_.set_string(r, j, repaired);
                    if (damaged_values_++ == 0)
                        warn("Variable " + out_var.name + " holds bytes that are not valid characters; each such "
                             "byte is replaced by '" + std::string(1, kDamagedByteSubstitute) + "'");
                }
            } else {
                out_batch_.set_number(r, j, cell.number);
            }
            continue;
        }
        std::string error;
        if (!convert_kind(src, cell, in_var, out_var, out_batch_, r, j, options(), error)) {
            out_batch_.pop_row();
            output_failed_ = true;
            return fail(Error::kWrite, error);
        }
    }
    return 0;
}

int Environment::flush_output(bool final) {
    if (!writer_) return 0;
    // Several workers: full batches are encoded on them while the next ones are read, and
    // written in order as they come back. The last batch of a small output is written at once.
    if (pipelined_ && !(final && pending_.empty())) {
        if (out_batch_.rows() > 0) {
            int r = submit_output();
            if (r != 0) return r;
        }
        return emit_ready(final);
    }
    if (out_batch_.rows() == 0) return 0;
    DriverContext ctx = make_context();
    Status st = writer_->write(out_batch_, identity_cols_, ctx);
    records_written_ += static_cast<int64_t>(out_batch_.rows());
    out_batch_.clear();
    if (!st) {
        output_failed_ = true;
        return fail(Error::kWrite, st.message.empty() ? file_failure(FileAccess::kWrite, out_path_, {}, {})
                                                      : st.message);
    }
    return 0;
}

int Environment::submit_output() {
    if (!pipeline_) {
        const int workers = worker_count();
        pipeline_ = std::make_unique<RecordPipeline>(workers, output_jobs_in_flight(workers, out_batch_));
    }
    // At most the pipeline's limit of batches in flight: the oldest is written first.
    if (pipeline_->full()) {
        int r = emit_oldest();
        if (r != 0) return r;
    }
    std::unique_ptr<PendingOutput> job;
    if (!spare_.empty()) {
        job = std::move(spare_.back());
        spare_.pop_back();
    } else {
        job = std::make_unique<PendingOutput>();
        job->batch.reset(out_batch_.width(), out_batch_.capacity());
    }
    std::swap(job->batch, out_batch_);
    records_written_ += static_cast<int64_t>(job->batch.rows());
    PendingOutput *p = job.get();
    const Writer *w = writer_.get();
    const std::vector<int> *columns = &identity_cols_;
    pending_.push_back(std::move(job));
    pipeline_->submit([p, w, columns] { p->encoded = w->encode(p->batch, *columns, std::move(p->encoded)); });
    return 0;
}

int Environment::emit_oldest() {
    std::unique_ptr<PendingOutput> job = std::move(pending_.front());
    pending_.pop_front();
    std::string error;
    Status st;
    if (!pipeline_->take_oldest(error)) {
        st = Status::error(Error::kInternal, "Encoding records for the output failed: " + error);
    } else if (!job->encoded) {
        st = Status::error(Error::kInternal, "The output did not encode its records");
    } else {
        DriverContext ctx = make_context();
        st = writer_->emit(*job->encoded, ctx);
    }
    job->batch.clear();  // the encoded batch stays with the job, for its memory
    spare_.push_back(std::move(job));
    if (!st) {
        output_failed_ = true;
        drop_output_jobs();
        return fail(Error::kWrite, st.message.empty() ? file_failure(FileAccess::kWrite, out_path_, {}, {}) : st.message);
    }
    return 0;
}

int Environment::emit_ready(bool all) {
    while (!pending_.empty() && (all || pipeline_->oldest_done())) {
        int r = emit_oldest();
        if (r != 0) return r;
    }
    return 0;
}

void Environment::drop_output_jobs() {
    if (pipeline_) pipeline_->stop();
    pipeline_.reset();
    pending_.clear();
    spare_.clear();
}

int Environment::transfer(int n) {
    clear_message();
    // The transfer has no general failure: a transfer that cannot run is an internal error.
    if (!writer_) return fail(Error::kInternal, "No output is open");
    if (output_failed_) return fail(Error::kInternal, "The transfer has already failed");
    if (open_only_) return 0;
    if (n < 1) return 0;
    int moved = 0;
    while (moved < n) {
        if (!next_passing_row()) {
            if (!message_.empty()) {
                output_failed_ = true;
                return QXR_READ_ERROR;
            }
            break;
        }
        if (copy_row_to_output(in_batch_, cur_row_) != 0) return QXR_WRITE_ERROR;
        ++moved;
        if ((out_batch_.full() || out_batch_.arena_bytes() > kBatchArenaLimit) && flush_output(false) != 0)
            return QXR_WRITE_ERROR;
    }
    return moved;
}

int Environment::write_current_record() {
    clear_message();
    if (!writer_) return fail(Error::kNotReady, "No output is open");
    if (output_failed_) return fail(Error::kFailed, "The transfer has already failed");
    if (user_mode_) {
        if (copy_row_to_output(user_record_, 0) != 0) return QXR_FAILED;
        user_record_.clear();  // the next record starts out missing
        user_record_.add_row();
    } else {
        if (cur_row_ == SIZE_MAX) return fail(Error::kNotReady, "No record has been read");
        if (copy_row_to_output(in_batch_, cur_row_) != 0) return QXR_FAILED;
    }
    if ((out_batch_.full() || out_batch_.arena_bytes() > kBatchArenaLimit) && flush_output(false) != 0)
        return QXR_FAILED;
    return 0;
}

// --- user dictionary ---------------------------------------------------------------------------

int Environment::init_user_dict(int nvars) {
    clear_message();
    if (nvars < 1 || nvars > 1000000)
        return fail(Error::kBadArgument, "Invalid number of variables: " + std::to_string(nvars));
    if (writer_) return fail(Error::kNotReady, "An output is open");
    user_dict_ = Dictionary{};
    user_dict_.vars.resize(static_cast<size_t>(nvars));
    for (int i = 0; i < nvars; ++i) {
        Variable &v = user_dict_.vars[static_cast<size_t>(i)];
        v.name = v.input_name = "V" + std::to_string(i + 1);
    }
    user_mode_ = true;
    user_record_.reset(static_cast<size_t>(nvars), 1);
    user_record_.add_row();
    return 0;
}

int Environment::add_user_var(int index, const char *name, int vtype, int width, int ndec) {
    clear_message();
    if (!user_mode_) return fail(Error::kNotReady, "No user dictionary was started");
    if (index < 0 || static_cast<size_t>(index) >= user_dict_.vars.size())
        return fail(Error::kBadArgument, "User variable index out of range: " + std::to_string(index));
    if (name == nullptr || *name == '\0') return fail(Error::kBadArgument, "A user variable needs a name");
    Variable &v = user_dict_.vars[static_cast<size_t>(index)];
    v.name = v.input_name = name;
    v.source_type = vtype;
    v.width = width > 0 ? width : 8;
    v.decimals = ndec > 0 ? ndec : 0;
    v.selected = true;
    if (vtype & kVString) v.target_type = kTString;
    else if (vtype & kVDate) v.target_type = kTDate;
    else if (vtype & kVTime) v.target_type = kTTime;
    else if (vtype & kVDateTime) v.target_type = kTDateTime;
    else v.target_type = kTDouble;
    return 0;
}

int Environment::set_user_value(int var_index, const void *value) {
    clear_message();
    if (!user_mode_) return fail(Error::kNotReady, "No user dictionary was started");
    if (var_index < 0 || static_cast<size_t>(var_index) >= user_dict_.vars.size())
        return fail(Error::kBadArgument, "User variable index out of range: " + std::to_string(var_index));
    if (value == nullptr) return fail(Error::kBadArgument, "No value was given");
    const Variable &v = user_dict_.vars[static_cast<size_t>(var_index)];
    if (v.source_type & kVString) {
        const char *text = static_cast<const char *>(value);
        size_t n = std::strlen(text);
        // An optimiser pass on user records measures the widths (combine's pass 0 reads every
        // file before the widths are known): it takes any length.
        bool measuring = opt_active_ && opt_user_records_;
        if (v.width > 0 && n > static_cast<size_t>(v.width) && !measuring)
            return fail(Error::kBadArgument,
                        "The text for variable " + v.name + " is longer than its width " + std::to_string(v.width));
        user_record_.set_string(0, static_cast<size_t>(var_index), std::string_view(text, n));
    }
    else {
        double d;
        std::memcpy(&d, value, sizeof d);
        user_record_.set_number(0, static_cast<size_t>(var_index), d);
    }
    return 0;
}

int Environment::set_user_missing(int var_index, int code) {
    clear_message();
    if (!user_mode_) return fail(Error::kNotReady, "No user dictionary was started");
    if (var_index < 0 || static_cast<size_t>(var_index) >= user_dict_.vars.size())
        return fail(Error::kBadArgument, "User variable index out of range: " + std::to_string(var_index));
    if (!is_valid_missing_code(code) || code == kPresent)
        return fail(Error::kBadArgument, "Invalid missing code " + std::to_string(code));
    user_record_.set_missing(0, static_cast<size_t>(var_index), static_cast<uint8_t>(code));
    return 0;
}

}  // namespace qxe
