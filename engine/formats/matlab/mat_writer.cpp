// MAT-file writer (level 5 for "Matlab - 5 matrix", 7.3 for "Matlab - 7 dataset", through matio).
// Every output variable becomes a column vector named after it: numbers as doubles with NaN for
// missing values, dates, times and datetimes as Matlab serial day numbers (or, for 7.3 outputs
// with record 67 on, as texts), strings as a cell vector of character arrays (level 5) or a
// character matrix (7.3). A MAT-file stores one array after another, so the records are spooled
// as they arrive and the arrays are written at finish. Every array's size is known then, so each
// column goes a slice of rows at a time to its place in the file: a level 5 file is laid out here
// (matio builds an array only whole in memory, and a cell array as an object per text), a 7.3
// file's arrays are written through HDF5 into the file matio makes.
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
#include <ctime>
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

// Memory the slices of the columns written in one pass over the spool may take.
constexpr size_t kPassBytes = size_t{32} << 20;

constexpr uint64_t pad8(uint64_t n) { return (n + 7) / 8 * 8; }

// Data types and array classes of a level 5 file.
enum : uint32_t { kMiInt8 = 1, kMiUint16 = 4, kMiInt32 = 5, kMiUint32 = 6, kMiDouble = 9, kMiMatrix = 14 };
enum : uint32_t { kCellClass = 1, kCharClass = 4, kDoubleClass = 6 };

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    bool date_kind = false;
    bool as_text = false;      // a date kind written as text
    uint64_t cell_bytes = 0;   // level 5 strings: bytes of the cells' elements
    size_t max_units = 0;      // 7.3 texts: UTF-16 units of the longest
    // During a pass: the slice not yet in the file.
    std::vector<unsigned char> bytes;  // level 5
    std::vector<double> numbers;       // 7.3
    std::vector<uint16_t> units;       // 7.3, row r's unit j at j * slice + r
    size_t slice_rows = 0;             // 7.3: rows a slice holds
    size_t filled = 0;                 // 7.3: rows in the slice
    uint64_t at = 0;                   // level 5: where the slice goes; 7.3: its first row
    int array = -1;                    // 7.3: the array's index, -1 when matio writes it (empty)
};

// Bytes appended to a level 5 element, in the machine's (little-endian) order.
void put32(std::vector<unsigned char> &b, uint32_t v) {
    unsigned char w[4];
    std::memcpy(w, &v, 4);
    b.insert(b.end(), w, w + 4);
}
void put_tag(std::vector<unsigned char> &b, uint32_t type, uint32_t bytes) {
    put32(b, type);
    put32(b, bytes);
}
void put_padding(std::vector<unsigned char> &b, uint64_t n) { b.insert(b.end(), static_cast<size_t>(pad8(n) - n), 0); }

// An array's flags, dimensions (rows x 1 or, for an empty text, 0 x 0) and name.
void put_array_head(std::vector<unsigned char> &b, uint32_t cls, uint32_t rows, uint32_t cols, const std::string &name) {
    put_tag(b, kMiUint32, 8);
    put32(b, cls);
    put32(b, 0);
    put_tag(b, kMiInt32, 8);
    put32(b, rows);
    put32(b, cols);
    if (!name.empty() && name.size() <= 4) {  // the small form: type and length in one word
        put32(b, static_cast<uint32_t>(name.size()) << 16 | kMiInt8);
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), 4 - name.size(), 0);
    } else {
        put_tag(b, kMiInt8, static_cast<uint32_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        put_padding(b, name.size());
    }
}
uint64_t name_span(const std::string &name) { return !name.empty() && name.size() <= 4 ? 8 : 8 + pad8(name.size()); }

// Where the output's bytes go: its own descriptor when it can be written at any place, else a
// private named temporary copied into it at the end.
class Placement {
public:
    Status open(std::FILE *out, const std::string &path) {
        out_ = out;
        path_ = path;
        errno = 0;
        if (std::fflush(out) != 0) return write_failure(Error::kWrite, path, std::strerror(errno != 0 ? errno : EIO));
        fd_ = fileno(out);
        base_ = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
        if (fd_ >= 0 && base_ >= 0) return Status::ok();
        Status st = temp_.open(path);
        fd_ = temp_.file.fd();
        base_ = 0;
        return st;
    }
    Status write(uint64_t at, const unsigned char *data, size_t n) {
        while (n > 0) {
            const ssize_t done = ::pwrite(fd_, data, n, static_cast<off_t>(base_ + static_cast<off_t>(at)));
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return write_failure(Error::kWrite, path_, std::strerror(done < 0 ? errno : EIO));
            data += done;
            at += static_cast<uint64_t>(done);
            n -= static_cast<size_t>(done);
        }
        return Status::ok();
    }
    // The output's position after the file's `size` bytes.
    Status finish(uint64_t size) {
        if (temp_.file.fd() >= 0) return temp_.copy_into(out_, path_);
        if (fseeko(out_, base_ + static_cast<off_t>(size), SEEK_SET) != 0)
            return write_failure(Error::kWrite, path_, std::strerror(errno));
        return Status::ok();
    }

private:
    std::FILE *out_ = nullptr;
    std::string path_;
    int fd_ = -1;
    off_t base_ = 0;
    BuiltFile temp_;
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
        const size_t units = utf16_length(s);
        col.max_units = std::max(col.max_units, units);
        // A cell: its tag, array flags, dimensions, an empty name and the data's tag (56 bytes),
        // then the characters padded to 8 bytes.
        if (version_ == 5) col.cell_bytes += 56 + pad8(2 * units);
        return put_string(s);
    }

    // A level 5 file sizes each array in 32 bits: an array of 4 GB or more cannot be written.
    Status check_level5_sizes() const {
        constexpr uint64_t kLimit = 0xFFFFFFFFULL;
        for (const Column &c : columns_) {
            const uint64_t bytes = 8 + array_bytes(c);
            if (bytes > kLimit)
                return write_failure(Error::kUnsuitable, path_,
                                     "variable " + c.name + " would take " + std::to_string(bytes) +
                                         " bytes; an array of a level 5 MAT-file holds at most 4 GB "
                                         "(Matlab - 7 dataset holds more)");
        }
        return Status::ok();
    }

    // The bytes of a level 5 array's contents (after its tag).
    uint64_t array_bytes(const Column &c) const {
        const uint64_t head = 32 + name_span(c.name);
        return c.is_string ? head + c.cell_bytes : head + 8 + static_cast<uint64_t>(rows_) * 8;
    }

    Status spool_number(Column &c, uint8_t m, double v) {
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        if (c.as_text && m == kPresent) {
            char buf[64];
            const int n = dates_.format(v, c.var->target_type, "", buf, sizeof buf);
            c.max_units = std::max(c.max_units, n > 0 ? utf16_length(std::string_view(buf, static_cast<size_t>(n))) : 0);
        }
        return put_number(m, v);
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        if (rows_ > std::numeric_limits<int>::max())
            return write_failure(Error::kNotSupported, path_, "too many records for a MAT-file");
        if (version_ == 5) {
            if ((st = check_level5_sizes())) st = write_level5();
        } else {
            st = write_mat73();
        }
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

    // Columns from `first` on whose slices fit one pass, each slice `slice_bytes` at most.
    size_t pass_end(size_t first, size_t slice_bytes) const {
        const size_t fit = std::max<size_t>(1, kPassBytes / std::max<size_t>(slice_bytes, 1));
        return std::min(columns_.size(), first + fit) - 1;
    }

    // A level 5 file: the header, then each column's array, its place in the file known from the
    // sizes counted while spooling.
    Status write_level5() {
        Placement place;
        Status st = place.open(out_, path_);
        if (!st) return st;
        std::vector<unsigned char> head(128, ' ');
        const std::time_t now = std::time(nullptr);
        char when[64] = "";
        std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", std::gmtime(&now));
        const std::string text = std::string("MATLAB 5.0 MAT-file, Platform: x86_64-linux, Created on: ") + when;
        std::memcpy(head.data(), text.data(), std::min<size_t>(text.size(), 116));
        std::fill(head.begin() + 116, head.begin() + 124, 0);  // no subsystem data
        head[124] = 0x00;
        head[125] = 0x01;  // version 0x0100, little-endian
        head[126] = 'I';
        head[127] = 'M';
        if (!(st = place.write(0, head.data(), head.size()))) return st;
        uint64_t at = 128;
        for (Column &c : columns_) {
            c.at = at;
            at += 8 + array_bytes(c);
        }
        const uint64_t size = at;
        const size_t slice_bytes = std::clamp<size_t>(kPassBytes / std::max<size_t>(columns_.size(), 1), 16384, 1 << 20);
        const size_t slice_rows = text_slice_rows();
        for (size_t first = 0; first < columns_.size() && st;) {
            const size_t last = pass_end(first, slice_bytes);
            for (size_t i = first; i <= last; ++i) {
                Column &c = columns_[i];
                c.bytes.clear();
                c.bytes.reserve(std::min<size_t>(slice_bytes, 8 * slice_rows + 64) + 256);
                put_tag(c.bytes, kMiMatrix, static_cast<uint32_t>(array_bytes(c)));
                put_array_head(c.bytes, c.is_string ? kCellClass : kDoubleClass, static_cast<uint32_t>(rows_), 1, c.name);
                if (!c.is_string) put_tag(c.bytes, kMiDouble, static_cast<uint32_t>(rows_ * 8));
            }
            size_t in_slice = 0;
            std::u16string units;
            const auto flush_all = [&]() {
                for (size_t i = first; i <= last && st; ++i) st = flush5(place, columns_[i]);
                in_slice = 0;
            };
            const bool read = spool_.read_columns(
                static_cast<size_t>(rows_), columns_.size(), first, last, [&](size_t i) { return columns_[i].is_string; },
                [&](size_t i, const std::string &t) {
                    Column &c = columns_[i];
                    units = utf8_to_utf16(t, bad_text_);
                    const uint64_t data = 2 * units.size();
                    put_tag(c.bytes, kMiMatrix, static_cast<uint32_t>(48 + pad8(data)));
                    put_array_head(c.bytes, kCharClass, units.empty() ? 0 : 1, static_cast<uint32_t>(units.size()), "");
                    put_tag(c.bytes, kMiUint16, static_cast<uint32_t>(data));
                    const auto *p = reinterpret_cast<const unsigned char *>(units.data());
                    c.bytes.insert(c.bytes.end(), p, p + data);
                    put_padding(c.bytes, data);
                    if (c.bytes.size() >= slice_bytes && st) st = flush5(place, c);
                    if (i == last && ++in_slice >= slice_rows) flush_all();
                },
                [&](size_t i, uint8_t m, double v) {
                    Column &c = columns_[i];
                    if (m != kPresent) v = std::numeric_limits<double>::quiet_NaN();
                    else if (c.date_kind) v += kDatenumOffset;
                    unsigned char b[8];
                    std::memcpy(b, &v, 8);
                    c.bytes.insert(c.bytes.end(), b, b + 8);
                    if (c.bytes.size() >= slice_bytes && st) st = flush5(place, c);
                    if (i == last && ++in_slice >= slice_rows) flush_all();
                });
            if (!read) return spool_error();
            flush_all();
            for (size_t i = first; i <= last; ++i) std::vector<unsigned char>().swap(columns_[i].bytes);
            first = last + 1;
        }
        if (!st) return st;
        return place.finish(size);
    }

    Status flush5(Placement &place, Column &c) {
        if (c.bytes.empty()) return Status::ok();
        Status st = place.write(c.at, c.bytes.data(), c.bytes.size());
        c.at += c.bytes.size();
        c.bytes.clear();
        return st;
    }

    // A 7.3 file: matio makes it (with the arrays that are empty), HDF5 writes the others a slice
    // at a time, then it is copied into the output. matio and the HDF5 library under it open
    // the file by name, and the output's temporary may have none.
    Status write_mat73() {
        BuiltFile built;
        Status st = built.open(path_);
        if (!st) return st;
        mat_t *mat = Mat_CreateVer(built.name().c_str(), nullptr, MAT_FT_MAT73);
        if (mat == nullptr) return write_failure(Error::kWrite, path_, matio_message("cannot create the MAT-file"));
        int arrays = 0;
        for (Column &c : columns_) {
            const bool text = c.is_string || c.as_text;
            if (rows_ > 0 && (!text || c.max_units > 0)) {
                c.array = arrays++;
                continue;
            }
            size_t dims[2] = {static_cast<size_t>(rows_), text ? size_t{0} : size_t{1}};
            matvar_t *var = Mat_VarCreate(c.name.c_str(), text ? MAT_C_CHAR : MAT_C_DOUBLE, text ? MAT_T_UINT16 : MAT_T_DOUBLE,
                                          2, dims, nullptr, 0);
            if (var == nullptr) st = Status::error(Error::kOutOfMemory);
            else if (Mat_VarWrite(mat, var, MAT_COMPRESSION_NONE) != 0)
                st = write_failure(Error::kWrite, path_, matio_message("variable " + c.name));
            if (var != nullptr) Mat_VarFree(var);
            if (!st) break;
        }
        if (Mat_Close(mat) != 0 && st) st = write_failure(Error::kWrite, path_, matio_message("cannot complete the file"));
        if (!st) return st;
        if (arrays > 0) {
            Mat73Arrays out;
            if (!(st = out.open(built.name()))) return st;
            for (Column &c : columns_) {
                if (c.array < 0) continue;
                const bool text = c.is_string || c.as_text;
                const bool ok = text ? out.add_texts(c.name, static_cast<size_t>(rows_), c.max_units)
                                     : out.add_numbers(c.name, static_cast<size_t>(rows_));
                if (!ok) return write_failure(Error::kWrite, path_, "the HDF5 library could not make variable " + c.name);
            }
            if (!(st = write_mat73_arrays(out))) return st;
            if (!(st = out.close())) return write_failure(Error::kWrite, path_, st.message);
        }
        return built.copy_into(out_, path_);
    }

    Status write_mat73_arrays(Mat73Arrays &out) {
        const size_t slice_bytes = std::clamp<size_t>(kPassBytes / std::max<size_t>(columns_.size(), 1), 16384, 1 << 20);
        Status st;
        for (size_t first = 0; first < columns_.size() && st;) {
            const size_t last = pass_end(first, slice_bytes);
            for (size_t i = first; i <= last; ++i) {
                Column &c = columns_[i];
                if (c.array < 0) continue;
                const bool text = c.is_string || c.as_text;
                const size_t row_bytes = text ? 2 * c.max_units : 8;
                c.slice_rows = std::clamp<size_t>(slice_bytes / row_bytes, 1, text_slice_rows());
                c.filled = 0;
                c.at = 0;
                if (text) c.units.assign(c.slice_rows * c.max_units, u' ');
                else c.numbers.resize(c.slice_rows);
            }
            const auto put_text = [&](Column &c, const std::u16string &t) {
                if (!t.empty() && t.back() == u' ') ++cut_blanks_;
                for (size_t j = 0; j < t.size() && j < c.max_units; ++j) c.units[j * c.slice_rows + c.filled] = t[j];
                if (++c.filled == c.slice_rows && st) st = flush73(out, c);
            };
            const bool read = spool_.read_columns(
                static_cast<size_t>(rows_), columns_.size(), first, last, [&](size_t i) { return columns_[i].is_string; },
                [&](size_t i, const std::string &t) {
                    Column &c = columns_[i];
                    if (c.array >= 0) put_text(c, utf8_to_utf16(t, bad_text_));
                },
                [&](size_t i, uint8_t m, double v) {
                    Column &c = columns_[i];
                    if (c.array < 0) return;
                    if (c.as_text) {
                        char buf[64];
                        const int n = m == kPresent ? dates_.format(v, c.var->target_type, "", buf, sizeof buf) : 0;
                        put_text(c, utf8_to_utf16(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), bad_text_));
                        return;
                    }
                    if (m != kPresent) v = std::numeric_limits<double>::quiet_NaN();
                    else if (c.date_kind) v += kDatenumOffset;
                    c.numbers[c.filled] = v;
                    if (++c.filled == c.slice_rows && st) st = flush73(out, c);
                });
            if (!read) return spool_error();
            for (size_t i = first; i <= last && st; ++i)
                if (columns_[i].array >= 0) st = flush73(out, columns_[i]);
            for (size_t i = first; i <= last; ++i) {
                std::vector<double>().swap(columns_[i].numbers);
                std::vector<uint16_t>().swap(columns_[i].units);
            }
            first = last + 1;
        }
        return st;
    }

    // The slice's rows into the file; a part-filled slice (the last) is gathered first.
    Status flush73(Mat73Arrays &out, Column &c) {
        if (c.filled == 0) return Status::ok();
        const bool text = c.is_string || c.as_text;
        bool ok;
        if (!text) {
            ok = out.put(static_cast<size_t>(c.array), c.at, c.filled, c.numbers.data());
        } else {
            if (c.filled < c.slice_rows)
                for (size_t j = 1; j < c.max_units; ++j)
                    std::memmove(c.units.data() + j * c.filled, c.units.data() + j * c.slice_rows, c.filled * 2);
            ok = out.put(static_cast<size_t>(c.array), c.at, c.filled, c.units.data());
            std::fill(c.units.begin(), c.units.end(), u' ');
        }
        c.at += c.filled;
        c.filled = 0;
        return ok ? Status::ok() : write_failure(Error::kWrite, path_, "the HDF5 library could not write variable " + c.name);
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
