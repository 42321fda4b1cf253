// MAT-file reader (level 5 and 7.3). A data set is read from the file's variables: every real
// numeric or logical vector is a column, every column of a numeric matrix is one (named NAME_1,
// NAME_2 ...), and a character matrix (one text a row) or a cell vector of texts is a string
// column (trailing blanks of a character matrix pad its rows and are dropped). The longest column
// gives the number of records; shorter ones are padded with missing values. The arrays are listed
// and read by our own code (mat5_arrays.cpp, mat73_reading.cpp): numbers a batch at a time from
// their place in the file, texts a slice of rows at a time, so memory does not grow with the rows.
// A 7.3 file lists its variables by name (HDF5 keeps them so), a level 5 file in the order written.
// Anything else (structures, objects, sparse and complex arrays, arrays of more than two
// dimensions) is left out with a warning and a count.
#include <matio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/formats/matlab/matlab_internal.h"
#include "engine/formats/shared/readstat_reader.h"

namespace qxe::matlab {
namespace {

// matio (which makes 7.3 files for the writer) reports problems through one process-wide log
// function: the last message is kept for the error of the call that failed.
std::mutex g_log_mutex;
std::string g_last_log;

void log_to_string(int level, char *message) {
    (void)level;
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_last_log = message != nullptr ? message : "";
}

std::string take_log() {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    std::string s;
    s.swap(g_last_log);
    return s;
}

// One column of the data set: a numeric vector or one column of a matrix (read from the file a
// batch at a time), or texts read a slice at a time.
struct Column {
    std::shared_ptr<NumberSource> numbers;  // shared by the columns of a matrix
    uint64_t first = 0;                     // its first element in the array (column j: j * rows)
    bool is_string = false;
    int64_t length = 0;                     // elements
    std::unique_ptr<TextColumn> texts;
    std::vector<double> cache;              // numbers read ahead, from row cached_from
    int64_t cached_from = 0;
};

constexpr size_t kMaxMatrixColumns = 100000;

class MatReader : public Reader {
public:
    MatReader(std::string path, std::unique_ptr<MatArrays> arrays) : path_(std::move(path)), arrays_(std::move(arrays)) {
        std::error_code ec;
        file_size_ = static_cast<int64_t>(std::filesystem::file_size(path_, ec));
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        columns_.clear();
        int left_out = 0, bad_chars = 0;
        std::vector<std::string> left_names;
        std::vector<MatArray> arrays;
        Status st = arrays_->list(arrays);
        if (!st) return st;
        for (const MatArray &a : arrays) {
            st = add_columns(a, dict, bad_chars);
            if (st.code == Error::kUnsuitable) {
                ++left_out;
                if (left_names.size() < 5) left_names.push_back(a.name);
                continue;
            }
            if (!st) return st;
        }
        if (columns_.empty())
            return read_failure(Error::kBadInput, path_, "the file holds no numeric vector, matrix or text array to read as a data set");
        if (left_out > 0 && ctx.warn) {
            std::string names;
            for (const std::string &n : left_names) names += (names.empty() ? "" : ", ") + n;
            ctx.warn(std::to_string(left_out) + " Matlab variable(s) left out (not a real vector, matrix or text array): " +
                     names + (left_out > static_cast<int>(left_names.size()) ? ", ..." : ""));
        }
        if (bad_chars > 0 && ctx.counters != nullptr) ctx.counters->input_data += bad_chars;
        rows_ = 0;
        for (const Column &c : columns_) rows_ = std::max(rows_, c.length);
        int short_columns = 0;
        for (const Column &c : columns_) short_columns += c.length < rows_ ? 1 : 0;
        if (short_columns > 0 && ctx.warn)
            ctx.warn(std::to_string(short_columns) + " Matlab column(s) shorter than the longest (" + std::to_string(rows_) +
                     " values) were padded with missing values");
        dict.case_count = rows_;
        row_ = 0;
        return Status::ok();
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        row_ = 0;
        for (Column &c : columns_) {
            if (!c.texts) continue;
            Status st = c.texts->restart();
            if (!st) return st;
        }
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        (void)ctx;
        if (batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        const int64_t want = std::min<int64_t>(rows_ - row_, static_cast<int64_t>(batch.capacity() - batch.rows()));
        if (want <= 0) return 0;
        const size_t first = batch.rows();
        for (int64_t r = 0; r < want; ++r) batch.add_row();
        for (size_t c = 0; c < columns_.size(); ++c) {
            Status st = fill(columns_[c], batch, first, c, want);
            if (!st) {
                error = st;
                return kReadFailed;
            }
        }
        row_ += want;
        return want;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(row_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return rows_; }

private:
    // The columns of one array of the file; kUnsuitable for an array that is no column.
    Status add_columns(const MatArray &a, Dictionary &dict, int &bad_chars) {
        using Kind = MatArray::Kind;
        if (a.rank != 2 || a.kind == Kind::kOther) return Status::error(Error::kUnsuitable);
        const uint64_t m = a.rows, k = a.cols;
        if (a.kind == Kind::kNumbers || a.kind == Kind::kLogical) {
            if (m == 0 || k == 0) return Status::error(Error::kUnsuitable);
            // A damaged file can declare any size: no array holds more than zlib's best ratio
            // (about 1032 to 1) lets the file's bytes hold, nor more columns than a data set has.
            const double declared = static_cast<double>(m) * static_cast<double>(k);
            if (declared > 1100.0 * static_cast<double>(file_size_) || (m > 1 && k > kMaxMatrixColumns))
                return read_failure(Error::kBadInput, path_, "variable " + a.name + " declares more data than the file can hold");
            Status st;
            std::shared_ptr<NumberSource> numbers = arrays_->open_numbers(a, st);
            if (!st) return st;
            const bool vector = m == 1 || k == 1;
            const uint64_t ncols = vector ? 1 : k;
            for (uint64_t j = 0; j < ncols; ++j) {
                Column c;
                c.numbers = numbers;
                c.first = vector ? 0 : j * m;
                c.length = static_cast<int64_t>(vector ? m * k : m);
                Variable var;
                var.input_name = var.name = vector ? a.name : a.name + "_" + std::to_string(j + 1);
                var.source_type = kVNumber;
                const bool logical = a.kind == Kind::kLogical;
                var.target_type = logical ? kTByte : kTDouble;
                var.width = logical ? 1 : 8;
                dict.vars.push_back(var);
                columns_.push_back(std::move(c));
            }
            return Status::ok();
        }
        if (a.kind == Kind::kCells && m != 1 && k != 1 && m * k != 0) return Status::error(Error::kUnsuitable);
        // Each cell takes a tag of 8 bytes at least, each character a byte.
        if (static_cast<double>(m) * static_cast<double>(k) * (a.kind == Kind::kCells ? 8.0 : 1.0) >
            1100.0 * static_cast<double>(file_size_))
            return read_failure(Error::kBadInput, path_, "variable " + a.name + " declares more data than the file can hold");
        Column c;
        c.is_string = true;
        size_t longest = 1;
        Status st;
        c.texts = arrays_->open_texts(a, st);
        if (!st) return st;
        // The width of the column: its longest text, from a pass over them.
        std::vector<std::string> slice;
        for (;;) {
            if (!(st = c.texts->next(text_slice_rows(), slice, bad_chars))) return st;
            if (slice.empty()) break;
            c.length += static_cast<int64_t>(slice.size());
            for (const std::string &t : slice) longest = std::max(longest, t.size());
        }
        if (!(st = c.texts->restart())) return st;
        Variable var;
        var.input_name = var.name = a.name;
        var.source_type = kVString;
        var.target_type = kTString;
        var.width = static_cast<int>(std::min<size_t>(longest, 2147483647));
        dict.vars.push_back(var);
        columns_.push_back(std::move(c));
        return Status::ok();
    }

    Status fill(Column &c, RecordBatch &batch, size_t first, size_t col, int64_t want) {
        const int64_t have = std::clamp<int64_t>(c.length - row_, 0, want);
        if (c.is_string) {
            // Their characters were counted when the dictionary was read.
            int bad = 0;
            for (int64_t r = 0; r < have;) {
                Status st = c.texts->next(std::min<size_t>(static_cast<size_t>(have - r), text_slice_rows()), slice_, bad);
                if (!st) return st;
                if (slice_.empty())
                    return read_failure(Error::kRead, path_, FilePosition::record(row_ + r + 1), "the texts ended early");
                for (const std::string &t : slice_) batch.set_string(first + static_cast<size_t>(r++), col, t);
            }
            return Status::ok();
        }
        if (have == 0) return Status::ok();
        for (int64_t r = 0; r < have; ++r) {
            const int64_t row = row_ + r;
            if (row < c.cached_from || row >= c.cached_from + static_cast<int64_t>(c.cache.size())) {
                Status st = load(c, row);
                if (!st) return st;
            }
            const double v = c.cache[static_cast<size_t>(row - c.cached_from)];
            if (std::isnan(v)) batch.set_missing(first + static_cast<size_t>(r), col);
            else batch.set_number(first + static_cast<size_t>(r), col, v);
        }
        return Status::ok();
    }

    // The numbers of a column from `row` on, as many as a chunk holds.
    Status load(Column &c, int64_t row) {
        constexpr int64_t kChunk = 8192;
        const int64_t have = std::min(kChunk, c.length - row);
        c.cache.resize(static_cast<size_t>(have));
        Status st = c.numbers->read(c.first + static_cast<uint64_t>(row), c.cache.size(), c.cache.data());
        if (!st) return st;
        c.cached_from = row;
        return Status::ok();
    }

    std::string path_;
    int64_t file_size_ = 0;
    std::unique_ptr<MatArrays> arrays_;  // outlives the columns that read through it
    std::vector<Column> columns_;
    std::vector<std::string> slice_;
    int64_t rows_ = 0;
    int64_t row_ = 0;
};

}  // namespace

std::string matio_last_message() { return take_log(); }

void install_matio_log() {
    static std::once_flag once;
    std::call_once(once, [] { Mat_LogInitFunc("qx", log_to_string); });
}

std::unique_ptr<Reader> open_mat_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    // The layout check passes a 7.3 file (an HDF5 file) on and refuses any other version.
    st = check_mat5_layout(path);
    if (!st) return nullptr;
    unsigned char head[128] = {};
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        const size_t got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        (void)got;
    }
    const bool big = head[126] == 'M' && head[127] == 'I';
    const unsigned version = big ? (head[124] << 8 | head[125]) : (head[125] << 8 | head[124]);
    std::unique_ptr<MatArrays> arrays = version == 0x0200 ? open_mat73_arrays(path, st) : open_mat5_arrays(path, st);
    if (!arrays) return nullptr;
    return std::make_unique<MatReader>(path, std::move(arrays));
}

}  // namespace qxe::matlab
