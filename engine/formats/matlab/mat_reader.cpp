// MAT-file reader (level 5 and 7.3, through matio). A data set is read from the file's variables:
// every real numeric or logical vector is a column, every column of a numeric matrix is one
// (named NAME_1, NAME_2 ...), and a character matrix (one text a row) or a cell vector of texts
// is a string column (trailing blanks of a character matrix pad its rows and are dropped). The
// longest column gives the number of records; shorter ones are padded
// with missing values. Numbers are read a batch at a time from the file, texts a slice of rows at
// a time: a level 5 file's cells and character rows from its bytes, a 7.3 file's character matrix
// through HDF5 (matio reads a character or cell array only whole, which it still does for a
// compressed level 5 character matrix and a 7.3 cell array).
// A 7.3 file lists its variables by name (HDF5 keeps them so), a level 5 file in the order written.
// Anything else (structures, objects, sparse and complex arrays, arrays of more than two
// dimensions) is left out with a warning and a count.
#include <matio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/formats/matlab/matlab_internal.h"
#include "engine/formats/shared/readstat_reader.h"

namespace qxe::matlab {
namespace {

// matio reports problems through one process-wide log function: the last message is kept for the
// error of the call that failed.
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

struct MatFileCloser {
    void operator()(mat_t *m) const {
        if (m != nullptr) Mat_Close(m);
    }
};
struct MatVarFree {
    void operator()(matvar_t *v) const {
        if (v != nullptr) Mat_VarFree(v);
    }
};
using MatFile = std::unique_ptr<mat_t, MatFileCloser>;
using MatVar = std::unique_ptr<matvar_t, MatVarFree>;

bool is_numeric_class(matio_classes c) {
    return c == MAT_C_DOUBLE || c == MAT_C_SINGLE || (c >= MAT_C_INT8 && c <= MAT_C_UINT64);
}

size_t class_bytes(matio_classes c) {
    switch (c) {
        case MAT_C_DOUBLE: case MAT_C_INT64: case MAT_C_UINT64: return 8;
        case MAT_C_SINGLE: case MAT_C_INT32: case MAT_C_UINT32: return 4;
        case MAT_C_INT16: case MAT_C_UINT16: return 2;
        default: return 1;
    }
}

double element(matio_classes c, const unsigned char *p) {
    switch (c) {
        case MAT_C_DOUBLE: { double v; std::memcpy(&v, p, 8); return v; }
        case MAT_C_SINGLE: { float v; std::memcpy(&v, p, 4); return v; }
        case MAT_C_INT8: return static_cast<int8_t>(*p);
        case MAT_C_UINT8: return *p;
        case MAT_C_INT16: { int16_t v; std::memcpy(&v, p, 2); return v; }
        case MAT_C_UINT16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
        case MAT_C_INT32: { int32_t v; std::memcpy(&v, p, 4); return v; }
        case MAT_C_UINT32: { uint32_t v; std::memcpy(&v, p, 4); return v; }
        case MAT_C_INT64: { int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
        case MAT_C_UINT64: { uint64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
        default: return 0.0;
    }
}

// One column of the data set: a numeric vector or one column of a matrix (read from the file a
// batch at a time), or texts read whole.
struct Column {
    matvar_t *var = nullptr;   // the array's description (owned by the reader), numbers only
    bool is_string = false;
    bool along_columns = false;  // a 1 x n vector: its elements run along the second dimension
    int matrix_column = 0;       // of an m x k matrix
    int64_t length = 0;          // elements
    std::unique_ptr<TextColumn> texts;
    std::vector<double> cache;   // numbers read ahead, from row cached_from
    int64_t cached_from = 0;
};

// The texts of an array matio has read whole.
class WholeTexts : public TextColumn {
public:
    explicit WholeTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {}
    Status restart() override {
        next_ = 0;
        return Status::ok();
    }
    Status next(size_t n, std::vector<std::string> &out, int &bad) override {
        (void)bad;
        const size_t take = std::min(n, texts_.size() - next_);
        out.assign(texts_.begin() + static_cast<std::ptrdiff_t>(next_),
                   texts_.begin() + static_cast<std::ptrdiff_t>(next_ + take));
        next_ += take;
        return Status::ok();
    }

private:
    std::vector<std::string> texts_;
    size_t next_ = 0;
};

// The texts of a character array, one a row; `trim` drops the blanks that pad the rows of a
// matrix to its width. False when the array's characters are of no type matio describes.
bool char_rows(const matvar_t *v, std::vector<std::string> &rows, int &bad, bool trim) {
    const size_t m = v->dims[0], w = v->dims[1];
    rows.assign(m, std::string());
    if (m * w == 0) return true;
    if (v->data == nullptr) return false;
    // A damaged file can hold fewer characters than its dimensions declare.
    const size_t unit = v->data_type == MAT_T_UINT16 || v->data_type == MAT_T_UTF16 ? 2 : 1;
    size_t cells = 0, bytes_needed = 0;
    if (__builtin_mul_overflow(m, w, &cells) || __builtin_mul_overflow(cells, unit, &bytes_needed) ||
        v->nbytes < bytes_needed)
        return false;
    for (size_t i = 0; i < m; ++i) {
        std::string &row = rows[i];
        if (v->data_type == MAT_T_UINT16 || v->data_type == MAT_T_UTF16) {
            std::vector<uint16_t> units(w);
            const auto *data = static_cast<const uint16_t *>(v->data);
            for (size_t j = 0; j < w; ++j) units[j] = data[i + j * m];
            size_t n = w;
            while (trim && n > 0 && units[n - 1] == u' ') --n;
            row = utf16_to_utf8(units.data(), n, bad);
        } else if (v->data_type == MAT_T_UINT8 || v->data_type == MAT_T_INT8 || v->data_type == MAT_T_UTF8) {
            // matio keeps UTF-8 characters as the file's bytes; single bytes are Latin 1.
            const auto *data = static_cast<const unsigned char *>(v->data);
            std::string bytes;
            for (size_t j = 0; j < w; ++j) bytes += static_cast<char>(data[i + j * m]);
            while (trim && !bytes.empty() && bytes.back() == ' ') bytes.pop_back();
            if (v->data_type == MAT_T_UTF8) {
                // The dimensions count characters, the bytes are more when some take several:
                // a single row is all of them.
                if (m == 1 && v->nbytes > w) bytes.assign(static_cast<const char *>(v->data), v->nbytes);
                row = bytes;
            } else {
                std::vector<uint16_t> units(bytes.begin(), bytes.end());
                for (size_t k = 0; k < bytes.size(); ++k) units[k] = static_cast<unsigned char>(bytes[k]);
                row = utf16_to_utf8(units.data(), units.size(), bad);
            }
        } else {
            return false;
        }
    }
    return true;
}

constexpr size_t kMaxMatrixColumns = 100000;

class MatReader : public Reader {
public:
    MatReader(std::string path, MatFile file) : path_(std::move(path)), file_(std::move(file)) {
        std::error_code ec;
        file_size_ = static_cast<int64_t>(std::filesystem::file_size(path_, ec));
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        columns_.clear();
        vars_.clear();
        Mat_Rewind(file_.get());
        int left_out = 0, bad_chars = 0;
        std::vector<std::string> left_names;
        for (;;) {
            MatVar info(Mat_VarReadNextInfo(file_.get()));
            if (!info) break;
            const std::string name = info->name != nullptr ? info->name : "";
            Status st = add_columns(std::move(info), dict, bad_chars);
            if (st.code == Error::kUnsuitable) {
                ++left_out;
                if (left_names.size() < 5) left_names.push_back(name);
                continue;
            }
            if (!st) return st;
        }
        const std::string log = take_log();
        if (columns_.empty()) {
            return read_failure(Error::kBadInput, path_,
                                log.empty() ? "the file holds no numeric vector, matrix or text array to read as a data set"
                                            : log);
        }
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
    Status add_columns(MatVar info, Dictionary &dict, int &bad_chars) {
        matvar_t *v = info.get();
        const std::string name = v->name != nullptr ? v->name : "";
        if (v->rank != 2 || v->isComplex) return Status::error(Error::kUnsuitable);
        const size_t m = v->dims[0], k = v->dims[1];
        if (is_numeric_class(v->class_type)) {
            if (m == 0 || k == 0) return Status::error(Error::kUnsuitable);
            // A damaged file can declare any size: no array holds more than zlib's best ratio
            // (about 1032 to 1) lets the file's bytes hold, nor more columns than a data set has.
            const double declared = static_cast<double>(m) * static_cast<double>(k) * static_cast<double>(class_bytes(v->class_type));
            if (declared > 1100.0 * static_cast<double>(file_size_) || (m > 1 && k > kMaxMatrixColumns))
                return read_failure(Error::kBadInput, path_, "variable " + name + " declares more data than the file can hold");
            const bool vector = m == 1 || k == 1;
            const int ncols = vector ? 1 : static_cast<int>(k);
            for (int j = 0; j < ncols; ++j) {
                Column c;
                c.var = v;
                c.along_columns = vector && m == 1 && k > 1;
                c.matrix_column = vector ? 0 : j;
                c.length = static_cast<int64_t>(vector ? m * k : m);
                Variable var;
                var.input_name = var.name = vector ? name : name + "_" + std::to_string(j + 1);
                var.source_type = kVNumber;
                var.target_type = v->isLogical ? kTByte : kTDouble;
                var.width = v->isLogical ? 1 : 8;
                dict.vars.push_back(var);
                columns_.push_back(std::move(c));
            }
            vars_.push_back(std::move(info));
            return Status::ok();
        }
        if (v->class_type != MAT_C_CHAR && v->class_type != MAT_C_CELL) return Status::error(Error::kUnsuitable);
        if (v->class_type == MAT_C_CELL && m != 1 && k != 1 && m * k != 0) return Status::error(Error::kUnsuitable);
        // Each cell takes a tag of 8 bytes at least, each character a byte.
        if (static_cast<double>(m) * static_cast<double>(k) * (v->class_type == MAT_C_CELL ? 8.0 : 1.0) >
            1100.0 * static_cast<double>(file_size_))
            return read_failure(Error::kBadInput, path_, "variable " + name + " declares more data than the file can hold");
        Column c;
        c.is_string = true;
        size_t longest = 1;
        Status st;
        c.texts = Mat_GetVersion(file_.get()) == MAT_FT_MAT73 ? open_mat73_texts(path_, name, st)
                                                              : open_mat5_texts(path_, name, st);
        if (!st) return st;
        if (!c.texts) {
            std::vector<std::string> texts;
            if (!(st = read_whole(v, texts, bad_chars))) return st;
            c.length = static_cast<int64_t>(texts.size());
            for (const std::string &t : texts) longest = std::max(longest, t.size());
            c.texts = std::make_unique<WholeTexts>(std::move(texts));
        } else {
            // The width of the column: its longest text, from a pass over them.
            std::vector<std::string> slice;
            for (;;) {
                if (!(st = c.texts->next(text_slice_rows(), slice, bad_chars))) return st;
                if (slice.empty()) break;
                c.length += static_cast<int64_t>(slice.size());
                for (const std::string &t : slice) longest = std::max(longest, t.size());
            }
            if (!(st = c.texts->restart())) return st;
        }
        Variable var;
        var.input_name = var.name = name;
        var.source_type = kVString;
        var.target_type = kTString;
        var.width = static_cast<int>(std::min<size_t>(longest, 2147483647));
        dict.vars.push_back(var);
        columns_.push_back(std::move(c));
        return Status::ok();
    }

    // The texts of an array matio reads whole (a compressed level 5 character matrix, a 7.3 cell
    // array).
    Status read_whole(const matvar_t *v, std::vector<std::string> &texts, int &bad_chars) {
        const std::string name = v->name != nullptr ? v->name : "";
        MatVar whole(Mat_VarRead(file_.get(), name.c_str()));
        if (!whole) {
            const std::string log = take_log();
            return read_failure(Error::kBadInput, path_, "variable " + name + (log.empty() ? "" : ": " + log));
        }
        if (v->class_type == MAT_C_CHAR) {
            if (!char_rows(whole.get(), texts, bad_chars, true)) return Status::error(Error::kUnsuitable);
            return Status::ok();
        }
        const size_t n = v->dims[0] * v->dims[1];
        for (size_t i = 0; i < n; ++i) {
            const matvar_t *cell = Mat_VarGetCell(whole.get(), static_cast<int>(i));
            std::vector<std::string> rows;
            if (cell == nullptr || (cell->class_type == MAT_C_EMPTY) ||
                (cell->class_type == MAT_C_CHAR && cell->rank == 2 && cell->dims[0] * cell->dims[1] == 0)) {
                texts.emplace_back();
                continue;
            }
            if (cell->class_type != MAT_C_CHAR || cell->rank != 2 || cell->dims[0] != 1 ||
                !char_rows(cell, rows, bad_chars, false))
                return Status::error(Error::kUnsuitable);
            texts.push_back(rows.empty() ? std::string() : rows[0]);
        }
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

    // The numbers of a column from `row` on, as many as a chunk holds: few calls into matio,
    // which seeks in the file for each.
    Status load(Column &c, int64_t row) {
        constexpr int64_t kChunk = 8192;
        const int64_t have = std::min(kChunk, c.length - row);
        const matio_classes cls = c.var->class_type;
        buffer_.resize(static_cast<size_t>(have) * class_bytes(cls));
        // Elements in column-major order: matrix column j starts at element j * rows.
        const int64_t rows_of_var = c.along_columns ? c.length : static_cast<int64_t>(c.var->dims[0]);
        const int64_t start = c.matrix_column * rows_of_var + row;
        if (start > INT_MAX || have > INT_MAX)
            return read_failure(Error::kNotSupported, path_, "an array too large for this reader");
        if (Mat_VarReadDataLinear(file_.get(), c.var, buffer_.data(), static_cast<int>(start), 1, static_cast<int>(have)) != 0) {
            const std::string log = take_log();
            return read_failure(Error::kRead, path_, FilePosition::record(row + 1),
                                std::string("variable ") + (c.var->name != nullptr ? c.var->name : "") +
                                    (log.empty() ? "" : ": " + log));
        }
        const size_t size = class_bytes(cls);
        c.cache.resize(static_cast<size_t>(have));
        for (int64_t r = 0; r < have; ++r) c.cache[static_cast<size_t>(r)] = element(cls, buffer_.data() + static_cast<size_t>(r) * size);
        c.cached_from = row;
        return Status::ok();
    }

    std::string path_;
    int64_t file_size_ = 0;
    MatFile file_;
    std::vector<MatVar> vars_;  // the arrays whose numbers the columns read
    std::vector<Column> columns_;
    std::vector<unsigned char> buffer_;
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
    st = check_mat5_layout(path);
    if (!st) return nullptr;
    install_matio_log();
    take_log();
    MatFile file(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (!file) {
        const std::string log = take_log();
        st = read_failure(Error::kBadInput, path, log.empty() ? "not a MAT-file of a version this program reads" : log);
        return nullptr;
    }
    return std::make_unique<MatReader>(path, std::move(file));
}

}  // namespace qxe::matlab
