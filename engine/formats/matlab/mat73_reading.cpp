// The arrays of a 7.3 MAT-file (an HDF5 file) listed and read through HDF5, a slice of rows at a
// time. A Matlab array of m rows and n columns is an HDF5 dataset of n x m (the same bytes, column
// after column), with its class in the attribute "MATLAB_class" and "MATLAB_empty" on an empty
// array (whose data are then its dimensions); characters are UTF-16 units. A cell array is a
// dataset of references to the cells, kept in the group "#refs#"; a structure is a group.
#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/matlab/mat73_hdf5.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {
namespace {

using namespace h5;

// The dimensions of a dataset in HDF5's order: Matlab's first dimension is HDF5's last (`b`), the
// others multiply into `a`.
bool dims_of(hid_t set, hsize_t &a, hsize_t &b, int &rank) {
    H5Id space(H5Dget_space(set), H5Sclose);
    if (!space.ok()) return false;
    rank = H5Sget_simple_extent_ndims(space.get());
    hsize_t d[H5S_MAX_RANK] = {};
    if (rank < 0 || H5Sget_simple_extent_dims(space.get(), d, nullptr) < 0) return false;
    a = 1;
    b = rank >= 1 ? d[rank - 1] : 1;
    for (int i = 0; i + 1 < rank; ++i) a *= d[i];
    return true;
}

// Selects elements first .. first + n - 1 of a dataset of a x b in its order (row after row of
// HDF5's), all in one row, or all in the one column of an a x 1 dataset.
bool select(hid_t space, hsize_t b, hsize_t first, hsize_t n) {
    if (b == 1) {
        const hsize_t start[2] = {first, 0}, count[2] = {n, 1};
        return H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
    }
    const hsize_t start[2] = {first / b, first % b}, count[2] = {1, n};
    return first % b + n <= b && H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
}

Status hdf5_failure(const std::string &path, const std::string &name) {
    return read_failure(Error::kRead, path, "variable " + name + ": the HDF5 library could not read it");
}

class Mat73Numbers : public NumberSource {
public:
    Mat73Numbers(std::string path, std::string name, hid_t set, hsize_t a, hsize_t b)
        : path_(std::move(path)), name_(std::move(name)), set_(set, H5Dclose), a_(a), b_(b) {}

    Status read(uint64_t first, size_t n, double *out) override {
        if (n == 0) return Status::ok();
        if (first + n > a_ * b_) return read_failure(Error::kBadInput, path_, "variable " + name_ + ": fewer values than asked for");
        H5Id space(H5Dget_space(set_.get()), H5Sclose);
        const hsize_t count[1] = {n};
        H5Id mem(H5Screate_simple(1, count, nullptr), H5Sclose);
        if (!space.ok() || !mem.ok() || !select(space.get(), b_, first, n) ||
            H5Dread(set_.get(), H5T_NATIVE_DOUBLE, mem.get(), space.get(), H5P_DEFAULT, out) < 0)
            return hdf5_failure(path_, name_);
        return Status::ok();
    }
private:
    std::string path_, name_;
    H5Id set_;
    hsize_t a_, b_;
};

// A column with no rows (an empty array).
class NoTexts : public TextColumn {
public:
    Status restart() override { return Status::ok(); }
    Status next(size_t, std::vector<std::string> &out, int &) override {
        out.clear();
        return Status::ok();
    }
};

class Mat73Texts : public TextColumn {
public:
    Mat73Texts(hid_t set, hsize_t rows, hsize_t width) : set_(set, H5Dclose), rows_(rows), width_(width) {}

    Status restart() override {
        done_ = 0;
        return Status::ok();
    }

    Status next(size_t n, std::vector<std::string> &out, int &bad) override {
        out.clear();
        const hsize_t take = std::min<hsize_t>(n, rows_ - done_);
        if (take == 0) return Status::ok();
        units_.resize(static_cast<size_t>(take * width_));
        H5Id space(H5Dget_space(set_.get()), H5Sclose);
        const hsize_t start[2] = {0, done_}, count[2] = {width_, take};
        H5Id mem(H5Screate_simple(2, count, nullptr), H5Sclose);
        if (!space.ok() || !mem.ok() ||
            H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
            H5Dread(set_.get(), H5T_NATIVE_UINT16, mem.get(), space.get(), H5P_DEFAULT, units_.data()) < 0)
            return Status::error(Error::kRead, "The HDF5 library could not read a character array of the MAT-file");
        out.resize(static_cast<size_t>(take));
        std::vector<uint16_t> row(static_cast<size_t>(width_));
        for (size_t i = 0; i < take; ++i) {
            size_t len = 0;
            for (size_t j = 0; j < width_; ++j) {
                row[j] = units_[j * take + i];
                if (row[j] != u' ') len = j + 1;  // the blanks that pad the row go
            }
            out[i] = utf16_to_utf8(row.data(), len, bad);
        }
        done_ += take;
        return Status::ok();
    }

private:
    H5Id set_;
    hsize_t rows_, width_;
    hsize_t done_ = 0;
    std::vector<uint16_t> units_;
};

// The texts of a cell vector: a slice of references at a time, each cell read through its own.
// Every cell must be a character row (or empty); its blanks are kept.
class Mat73Cells : public TextColumn {
public:
    Mat73Cells(std::string path, std::string name, hid_t set, hsize_t a, hsize_t b)
        : path_(std::move(path)), name_(std::move(name)), set_(set, H5Dclose), a_(a), b_(b) {}

    Status restart() override {
        done_ = 0;
        return Status::ok();
    }

    Status next(size_t n, std::vector<std::string> &out, int &bad) override {
        out.clear();
        const hsize_t take = std::min<hsize_t>(n, a_ * b_ - done_);
        if (take == 0) return Status::ok();
        refs_.resize(static_cast<size_t>(take));
        H5Id space(H5Dget_space(set_.get()), H5Sclose);
        const hsize_t count[1] = {take};
        H5Id mem(H5Screate_simple(1, count, nullptr), H5Sclose);
        if (!space.ok() || !mem.ok() || !select(space.get(), b_, done_, take) ||
            H5Dread(set_.get(), H5T_STD_REF_OBJ, mem.get(), space.get(), H5P_DEFAULT, refs_.data()) < 0)
            return hdf5_failure(path_, name_);
        for (hobj_ref_t &ref : refs_) {
            H5Id cell(H5Rdereference2(set_.get(), H5P_DEFAULT, H5R_OBJECT, &ref), H5Oclose);
            if (!cell.ok()) return hdf5_failure(path_, name_);
            if (H5Iget_type(cell.get()) != H5I_DATASET || string_attribute(cell.get(), "MATLAB_class") != "char")
                return Status::error(Error::kUnsuitable);
            if (H5Aexists(cell.get(), "MATLAB_empty") > 0) {
                out.emplace_back();
                continue;
            }
            hsize_t width = 0, rows = 0;
            int rank = 0;
            if (!dims_of(cell.get(), width, rows, rank)) return hdf5_failure(path_, name_);
            if (rank != 2 || (rows != 1 && width * rows != 0)) return Status::error(Error::kUnsuitable);
            units_.resize(static_cast<size_t>(width * rows));
            if (!units_.empty() && H5Dread(cell.get(), H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, units_.data()) < 0)
                return hdf5_failure(path_, name_);
            out.push_back(utf16_to_utf8(units_.data(), units_.size(), bad));
        }
        done_ += take;
        return Status::ok();
    }

private:
    std::string path_, name_;
    H5Id set_;
    hsize_t a_, b_;
    hsize_t done_ = 0;
    std::vector<hobj_ref_t> refs_;
    std::vector<uint16_t> units_;
};

herr_t add_name(hid_t, const char *name, const H5L_info_t *, void *data) {
    static_cast<std::vector<std::string> *>(data)->emplace_back(name);
    return 0;
}

bool is_numeric_class(const std::string &c) {
    static const char *const kClasses[] = {"double", "single", "int8", "uint8", "int16", "uint16",
                                           "int32", "uint32", "int64", "uint64"};
    return std::find_if(std::begin(kClasses), std::end(kClasses), [&](const char *k) { return c == k; }) != std::end(kClasses);
}

class Mat73Listing : public MatArrays {
public:
    Mat73Listing(std::string path, hid_t file) : path_(std::move(path)), file_(file, H5Fclose) {}

    Status list(std::vector<MatArray> &arrays) override {
        arrays.clear();
        std::vector<std::string> names;
        hsize_t at = 0;
        if (H5Literate(file_.get(), H5_INDEX_NAME, H5_ITER_INC, &at, add_name, &names) < 0)
            return read_failure(Error::kBadInput, path_, "the HDF5 library could not list the file's variables");
        for (const std::string &name : names) {
            if (name.empty() || name[0] == '#') continue;  // "#refs#" keeps the cells of cell arrays
            MatArray a;
            a.name = name;
            a.index = arrays.size();
            describe(a);
            arrays.push_back(std::move(a));
        }
        return Status::ok();
    }

    std::unique_ptr<NumberSource> open_numbers(const MatArray &array, Status &st) override {
        st = Status::ok();
        const hid_t set = H5Dopen2(file_.get(), array.name.c_str(), H5P_DEFAULT);
        if (set < 0) {
            st = hdf5_failure(path_, array.name);
            return nullptr;
        }
        hsize_t a = 0, b = 0;
        int rank = 0;
        if (!dims_of(set, a, b, rank)) {
            H5Dclose(set);
            st = hdf5_failure(path_, array.name);
            return nullptr;
        }
        return std::make_unique<Mat73Numbers>(path_, array.name, set, a, b);
    }

    std::unique_ptr<TextColumn> open_texts(const MatArray &array, Status &st) override {
        st = Status::ok();
        if (array.rows * array.cols == 0) return std::make_unique<NoTexts>();
        H5Id set(H5Dopen2(file_.get(), array.name.c_str(), H5P_DEFAULT), H5Dclose);
        hsize_t a = 0, b = 0;
        int rank = 0;
        if (!set.ok() || !dims_of(set.get(), a, b, rank)) {
            st = hdf5_failure(path_, array.name);
            return nullptr;
        }
        if (array.kind == MatArray::Kind::kCells) return std::make_unique<Mat73Cells>(path_, array.name, set.release(), a, b);
        // dims: the width, then the rows.
        return std::make_unique<Mat73Texts>(set.release(), b, a);
    }

private:
    // The kind and dimensions of the array `a.name`.
    void describe(MatArray &a) {
        H5O_info_t info{};
        if (H5Oget_info_by_name(file_.get(), a.name.c_str(), &info, H5P_DEFAULT) < 0 || info.type != H5O_TYPE_DATASET)
            return;  // a structure (or a sparse array) is a group
        H5Id set(H5Dopen2(file_.get(), a.name.c_str(), H5P_DEFAULT), H5Dclose);
        if (!set.ok()) return;
        const std::string cls = string_attribute(set.get(), "MATLAB_class");
        H5Id type(H5Dget_type(set.get()), H5Tclose);
        if (!type.ok()) return;
        const H5T_class_t tc = H5Tget_class(type.get());
        hsize_t dim_a = 0, dim_b = 0;
        int rank = 0;
        if (!dims_of(set.get(), dim_a, dim_b, rank)) return;
        a.rank = static_cast<uint64_t>(rank);
        a.rows = dim_b;
        a.cols = dim_a;
        if (H5Aexists(set.get(), "MATLAB_empty") > 0) {
            // Its data are its dimensions.
            a.rank = 2;
            a.rows = a.cols = 0;
        }
        if (a.rank != 2) return;
        if (is_numeric_class(cls) && (tc == H5T_INTEGER || tc == H5T_FLOAT)) a.kind = MatArray::Kind::kNumbers;
        else if (cls == "logical" && tc == H5T_INTEGER) a.kind = MatArray::Kind::kLogical;
        else if (cls == "char" && (tc == H5T_INTEGER || a.rows * a.cols == 0)) a.kind = MatArray::Kind::kChars;
        else if (cls == "cell" && (tc == H5T_REFERENCE || a.rows * a.cols == 0)) a.kind = MatArray::Kind::kCells;
    }

    std::string path_;
    H5Id file_;
};

}  // namespace

std::unique_ptr<MatArrays> open_mat73_arrays(const std::string &path, Status &st) {
    st = Status::ok();
    quiet_hdf5();
    // A cell array opens an object per text: each leaves the metadata cache when it is closed,
    // so that the cache does not grow with the rows.
    H5Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (access.ok()) H5Pset_evict_on_close(access.get(), 1);
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, access.ok() ? access.get() : H5P_DEFAULT);
    if (file < 0) {
        st = read_failure(Error::kBadInput, path, "the HDF5 library could not open the MAT-file");
        return nullptr;
    }
    return std::make_unique<Mat73Listing>(path, file);
}

}  // namespace qxe::matlab
