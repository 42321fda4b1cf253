// MAT-file writer (level 5 for "Matlab - 5 matrix", 7.3 for "Matlab - 7 dataset", through matio).
// Every output variable becomes a column vector named after it: numbers as doubles with NaN for
// missing values, dates, times and datetimes as Matlab serial day numbers (or, for 7.3 outputs
// with record 67 on, as texts), strings as a cell vector of character arrays. A MAT-file stores
// one array after another, so the records are spooled as they arrive and the arrays are written
// at finish, as many columns per pass over the spool as fit a fixed amount of memory.
//
// What a MAT-file cannot hold is reported with a warning and a count: variable and data set
// labels, value labels, user-missing declarations and the extended missing codes (written as NaN).
#include <matio.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/output_files.h"
#include "engine/core/text_dates.h"
#include "engine/formats/matlab/matlab_internal.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"

namespace qxe::matlab {
namespace {

// The file matio builds, under a temporary name beside the output (see NamedScratchFile), removed
// when the object goes; its bytes are copied into the output once it is complete.
struct BuiltFile {
    NamedScratchFile file;
    const std::string &name() const { return file.path(); }
    Status open(const std::string &output) {
        std::string error;
        if (!file.open(output, error)) return Status::error(Error::kWrite, error);
        return Status::ok();
    }
    Status copy_into(std::FILE *out, const std::string &output) const {
        const int fd = file.fd();
        if (::lseek(fd, 0, SEEK_SET) != 0) return write_failure(Error::kWrite, output, std::strerror(errno));
        char buf[1 << 16];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            if (std::fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
                return write_failure(Error::kWrite, output, std::strerror(errno));
        if (n < 0) return write_failure(Error::kWrite, output, std::strerror(errno));
        return Status::ok();
    }
};

// Memory the columns of one pass over the spool may take.
constexpr size_t kPassBytes = size_t{128} << 20;

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    bool date_kind = false;
    bool as_text = false;  // a date kind written as text
    uint64_t cell_bytes = 0;                 // level 5 strings: bytes of the cells' elements
    std::vector<double> numbers;             // during its pass
    std::vector<std::u16string> texts;       // during its pass
};

class MatWriter : public rstat::SpoolingWriter<MatWriter> {
    friend class rstat::SpoolingWriter<MatWriter>;

public:
    explicit MatWriter(int version) : version_(version) {}
    static constexpr const char *kOutputName = "Matlab";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        install_matio_log();
        dates_.load(ctx.options);
        const bool dates_as_text =
            version_ == 73 && ctx.options != nullptr && ctx.options->value(kOptMatlabDtStrings) != 0;
        std::set<std::string> used;
        int labels = 0, value_labels = 0, missing_decls = 0;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.name = unique_name(matlab_name(v.name), used, kMaxNameLength);
            if (c.name != v.name && ctx.warn) ctx.warn("Variable " + v.name + " was renamed " + c.name + " for Matlab");
            c.date_kind = is_date_kind(v.target_type);
            c.as_text = c.date_kind && dates_as_text;  // spooled as a number, written as text
            labels += v.label.empty() ? 0 : 1;
            value_labels += dict_.labels_of(v) != nullptr && !dict_.labels_of(v)->labels.empty() ? 1 : 0;
            missing_decls += v.user_missing.empty() ? 0 : 1;
            columns_.push_back(std::move(c));
        }
        if (ctx.warn) {
            if (!dict_.label.empty()) ctx.warn("A MAT-file holds no data set label: the label was left out");
            if (labels > 0) ctx.warn(std::to_string(labels) + " variable label(s) left out: a MAT-file holds none");
            if (value_labels > 0)
                ctx.warn(std::to_string(value_labels) + " variable(s) lost their value labels: a MAT-file holds none");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) +
                         " user-missing declaration(s) left out (the values stay): a MAT-file holds none");
        }
        return open_spool(path, ctx, out_);
    }

    Status spool_string(Column &col, std::string_view s) {
        col.max_len = std::max(col.max_len, s.size());
        if (version_ == 5) col.cell_bytes += cell_element_bytes(s);
        return put_string(s);
    }

    // Bytes of a level 5 cell holding the text as UTF-16: the tag, array flags, dimensions, an
    // empty name and the data's tag (56), then the characters padded to 8 bytes.
    static uint64_t cell_element_bytes(std::string_view s) {
        uint64_t units = 0;
        for (const char ch : s) {
            const auto b = static_cast<unsigned char>(ch);
            units += (b & 0xC0) != 0x80 ? 1 : 0;  // a character starts
            units += b >= 0xF0 ? 1 : 0;           // and takes two units
        }
        return 56 + (2 * units + 7) / 8 * 8;
    }

    // A level 5 file sizes each array in 32 bits: an array of 4 GB or more cannot be written.
    Status check_level5_sizes() const {
        constexpr uint64_t kLimit = 0xFFFFFFFFULL, kHeader = 256;  // an array's header with its name
        for (const Column &c : columns_) {
            const uint64_t bytes =
                kHeader + (c.is_string ? c.cell_bytes : static_cast<uint64_t>(rows_) * sizeof(double));
            if (bytes > kLimit)
                return write_failure(Error::kUnsuitable, path_,
                                     "variable " + c.name + " would take " + std::to_string(bytes) +
                                         " bytes; an array of a level 5 MAT-file holds at most 4 GB "
                                         "(Matlab - 7 dataset holds more)");
        }
        return Status::ok();
    }

    Status spool_number(Column &, uint8_t m, double v) {
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        return put_number(m, v);
    }

    // Memory one column takes in a pass.
    size_t column_bytes(const Column &c) const {
        const size_t rows = static_cast<size_t>(rows_);
        if (c.as_text) return rows * (sizeof(std::u16string) + 160 + 2 * 24);
        return c.is_string ? rows * (sizeof(std::u16string) + 160 + 2 * c.max_len) : rows * sizeof(double);
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        if (rows_ > std::numeric_limits<int>::max())
            return write_failure(Error::kNotSupported, path_, "too many records for a MAT-file");
        if (version_ == 5 && !(st = check_level5_sizes())) return st;
        // matio opens the file by name, and the HDF5 library under a 7.3 file cannot work in a
        // file that has none (the output's temporary may be unnamed): the file is built in a
        // scratch file with a name and copied into the output.
        BuiltFile built;
        st = built.open(path_);
        if (!st) return st;
        mat_t *mat = Mat_CreateVer(built.name().c_str(), nullptr, version_ == 73 ? MAT_FT_MAT73 : MAT_FT_MAT5);
        if (mat == nullptr) return write_failure(Error::kWrite, path_, matio_message("cannot create the MAT-file"));
        for (size_t first = 0; first < columns_.size() && st;) {
            size_t last = first, bytes = column_bytes(columns_[first]);
            while (last + 1 < columns_.size() && bytes + column_bytes(columns_[last + 1]) <= kPassBytes)
                bytes += column_bytes(columns_[++last]);
            st = write_pass(mat, first, last);
            first = last + 1;
        }
        if (Mat_Close(mat) != 0 && st) st = write_failure(Error::kWrite, path_, matio_message("cannot complete the file"));
        if (st) st = built.copy_into(out_, path_);
        if (st && extended_ > 0 && ctx.warn)
            ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written as NaN: a MAT-file has no such codes");
        if (st && infinities_ > 0 && ctx.warn)
            ctx.warn(std::to_string(infinities_) + " infinite value(s) written as NaN");
        if (st && cut_blanks_ > 0 && ctx.warn)
            ctx.warn(std::to_string(cut_blanks_) +
                     " text(s) ending in blanks: a 7.3 file pads its texts with blanks, which readers drop");
        if (st && bad_text_ > 0 && ctx.counters != nullptr) ctx.counters->output_data += bad_text_;
        return st;
    }

    // Reads columns first..last of every record from the spool and writes them.
    Status write_pass(mat_t *mat, size_t first, size_t last) {
        const size_t rows = static_cast<size_t>(rows_);
        for (size_t i = first; i <= last; ++i) {
            if (columns_[i].is_string || columns_[i].as_text) columns_[i].texts.reserve(rows);
            else columns_[i].numbers.reserve(rows);
        }
        const bool read = spool_.read_columns(
            rows, columns_.size(), first, last, [&](size_t i) { return columns_[i].is_string; },
            [&](size_t i, const std::string &text) { columns_[i].texts.push_back(utf8_to_utf16(text, bad_text_)); },
            [&](size_t i, uint8_t m, double v) {
                Column &c = columns_[i];
                if (c.as_text) {
                    char buf[64];
                    const int n = m == kPresent ? dates_.format(v, c.var->target_type, "", buf, sizeof buf) : 0;
                    c.texts.push_back(utf8_to_utf16(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), bad_text_));
                    return;
                }
                if (m != kPresent) v = std::numeric_limits<double>::quiet_NaN();
                else if (c.date_kind) v += kDatenumOffset;
                c.numbers.push_back(v);
            });
        if (!read) return spool_error();
        Status st;
        for (size_t i = first; i <= last && st; ++i) st = write_column(mat, columns_[i]);
        for (size_t i = first; i <= last; ++i) {
            std::vector<double>().swap(columns_[i].numbers);
            std::vector<std::u16string>().swap(columns_[i].texts);
        }
        return st;
    }

    Status write_column(mat_t *mat, Column &c) {
        size_t dims[2] = {static_cast<size_t>(rows_), 1};
        matvar_t *var = nullptr;
        if (!c.is_string && !c.as_text) {
            var = Mat_VarCreate(c.name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, c.numbers.data(),
                                MAT_F_DONT_COPY_DATA);
        } else if (version_ == 73) {
            // A 7.3 file keeps each cell of a cell array as an object of its own, which makes
            // long columns of texts slow to write and read: texts go into a character matrix,
            // one a row, padded with blanks.
            size_t width = 0;
            for (const std::u16string &t : c.texts) width = std::max(width, t.size());
            std::vector<char16_t> chars(c.texts.size() * width, u' ');
            for (size_t r = 0; r < c.texts.size(); ++r) {
                const std::u16string &t = c.texts[r];
                if (!t.empty() && t.back() == u' ') ++cut_blanks_;
                for (size_t j = 0; j < t.size(); ++j) chars[r + j * c.texts.size()] = t[j];
            }
            size_t char_dims[2] = {c.texts.size(), width};
            var = Mat_VarCreate(c.name.c_str(), MAT_C_CHAR, MAT_T_UINT16, 2, char_dims, chars.data(), 0);
        } else {
            var = Mat_VarCreate(c.name.c_str(), MAT_C_CELL, MAT_T_CELL, 2, dims, nullptr, 0);
            for (size_t r = 0; var != nullptr && r < c.texts.size(); ++r) {
                const std::u16string &t = c.texts[r];
                size_t cell_dims[2] = {t.empty() ? size_t{0} : size_t{1}, t.size()};
                matvar_t *cell = Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UINT16, 2, cell_dims,
                                               const_cast<char16_t *>(t.data()), 0);
                if (cell == nullptr) {
                    Mat_VarFree(var);
                    var = nullptr;
                    break;
                }
                Mat_VarSetCell(var, static_cast<int>(r), cell);
            }
        }
        if (var == nullptr) return Status::error(Error::kOutOfMemory);
        const int rc = Mat_VarWrite(mat, var, MAT_COMPRESSION_NONE);
        Mat_VarFree(var);
        if (rc != 0) return write_failure(Error::kWrite, path_, matio_message("variable " + c.name));
        return Status::ok();
    }

    static std::string matio_message(const std::string &what);

    std::vector<Column> columns_;
    int version_;
    std::FILE *out_ = nullptr;
    TextDates dates_;
    int64_t extended_ = 0;
    int bad_text_ = 0;
    int64_t cut_blanks_ = 0;
};

}  // namespace

std::string MatWriter::matio_message(const std::string &what) {
    const std::string log = matio_last_message();
    return log.empty() ? what : what + ": " + log;
}

std::unique_ptr<Writer> make_mat_writer(int version) { return std::make_unique<MatWriter>(version); }

}  // namespace qxe::matlab
