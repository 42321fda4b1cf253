// The arrays of a 7.3 MAT-file (an HDF5 file) that go through HDF5 directly, a slice of rows at a
// time: character matrices read, and the column vectors and character matrices the writer makes.
// matio reads and writes an array only whole. A Matlab array of m rows and n columns is an HDF5
// dataset of n x m (the same bytes, column after column), with its class in the attribute
// "MATLAB_class"; characters are UTF-16 units ("MATLAB_int_decode" 2).
#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {
namespace {

// HDF5 prints its errors on the standard error stream unless told not to: every failure here is
// reported as the transfer's error instead.
void quiet_hdf5() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

class H5Id {
public:
    using Close = herr_t (*)(hid_t);
    H5Id(hid_t id, Close close) : id_(id), close_(close) {}
    ~H5Id() {
        if (id_ >= 0) close_(id_);
    }
    H5Id(const H5Id &) = delete;
    H5Id &operator=(const H5Id &) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }
    hid_t release() {
        const hid_t id = id_;
        id_ = -1;
        return id;
    }

private:
    hid_t id_;
    Close close_;
};

std::string string_attribute(hid_t object, const char *name) {
    if (H5Aexists(object, name) <= 0) return "";
    H5Id attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return "";
    H5Id type(H5Aget_type(attr.get()), H5Tclose);
    if (!type.ok() || H5Tget_class(type.get()) != H5T_STRING || H5Tis_variable_str(type.get()) > 0) return "";
    const size_t size = H5Tget_size(type.get());
    std::string value(size, '\0');
    H5Id mem(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(mem.get(), size);
    if (H5Aread(attr.get(), mem.get(), value.data()) < 0) return "";
    value.resize(std::strlen(value.c_str()));
    return value;
}

class Mat73Texts : public TextColumn {
public:
    Mat73Texts(hid_t file, hid_t set, hsize_t rows, hsize_t width)
        : file_(file, H5Fclose), set_(set, H5Dclose), rows_(rows), width_(width) {}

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
    H5Id file_, set_;
    hsize_t rows_, width_;
    hsize_t done_ = 0;
    std::vector<uint16_t> units_;
};

}  // namespace

std::unique_ptr<TextColumn> open_mat73_texts(const std::string &path, const std::string &name, Status &st) {
    st = Status::ok();
    quiet_hdf5();
    H5Id file_owner(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file_owner.ok()) return nullptr;
    const hid_t file = file_owner.get();
    if (H5Lexists(file, name.c_str(), H5P_DEFAULT) <= 0) return nullptr;
    H5Id set_owner(H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!set_owner.ok()) return nullptr;
    const hid_t set = set_owner.get();
    if (string_attribute(set, "MATLAB_class") != "char" || H5Aexists(set, "MATLAB_empty") > 0) return nullptr;
    H5Id type(H5Dget_type(set), H5Tclose);
    H5Id space(H5Dget_space(set), H5Sclose);
    if (!type.ok() || H5Tget_class(type.get()) != H5T_INTEGER || !space.ok() || H5Sget_simple_extent_ndims(space.get()) != 2)
        return nullptr;
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space.get(), dims, nullptr);
    // dims: the width, then the rows.
    const hid_t owned_set = set_owner.release();  // the column owns them now
    return std::make_unique<Mat73Texts>(file_owner.release(), owned_set, dims[1], dims[0]);
}

Mat73Arrays::~Mat73Arrays() {
    for (int64_t set : sets_)
        if (set >= 0) H5Dclose(set);
    if (file_ >= 0) H5Fclose(file_);
}

Status Mat73Arrays::open(const std::string &path) {
    quiet_hdf5();
    path_ = path;
    file_ = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (file_ < 0) return Status::error(Error::kWrite, "The HDF5 library could not open the MAT-file it is writing");
    return Status::ok();
}

namespace {

bool set_attribute(hid_t set, const char *name, hid_t type, const void *value) {
    H5Id space(H5Screate(H5S_SCALAR), H5Sclose);
    H5Id attr(H5Acreate2(set, name, type, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attr.ok() && H5Awrite(attr.get(), type, value) >= 0;
}

}  // namespace

bool Mat73Arrays::add(const std::string &name, size_t rows, size_t width, bool text) {
    const hsize_t dims[2] = {text ? width : 1, rows};
    H5Id space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    if (!space.ok()) return false;
    const hid_t set = H5Dcreate2(file_, name.c_str(), text ? H5T_NATIVE_UINT16 : H5T_NATIVE_DOUBLE, space.get(),
                                 H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (set < 0) return false;
    sets_.push_back(set);
    widths_.push_back(text ? width : 0);
    const char *cls = text ? "char" : "double";
    H5Id str(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(str.get(), std::strlen(cls));
    if (!set_attribute(set, "MATLAB_class", str.get(), cls)) return false;
    const int decode = 2;
    return !text || set_attribute(set, "MATLAB_int_decode", H5T_NATIVE_INT, &decode);
}

bool Mat73Arrays::add_numbers(const std::string &name, size_t rows) { return add(name, rows, 0, false); }
bool Mat73Arrays::add_texts(const std::string &name, size_t rows, size_t width) { return add(name, rows, width, true); }

bool Mat73Arrays::put(size_t i, size_t first, size_t count, const void *data) {
    if (count == 0) return true;
    const bool text = widths_[i] != 0;
    const hid_t set = sets_[i];
    H5Id space(H5Dget_space(set), H5Sclose);
    const hsize_t start[2] = {0, first}, n[2] = {text ? widths_[i] : 1, count};
    H5Id mem(H5Screate_simple(2, n, nullptr), H5Sclose);
    return space.ok() && mem.ok() && H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, n, nullptr) >= 0 &&
           H5Dwrite(set, text ? H5T_NATIVE_UINT16 : H5T_NATIVE_DOUBLE, mem.get(), space.get(), H5P_DEFAULT, data) >= 0;
}

Status Mat73Arrays::close() {
    bool ok = true;
    for (int64_t &set : sets_) {
        if (set >= 0 && H5Dclose(set) < 0) ok = false;
        set = -1;
    }
    if (file_ >= 0 && H5Fclose(file_) < 0) ok = false;
    file_ = -1;
    return ok ? Status::ok() : Status::error(Error::kWrite, "The HDF5 library could not complete the MAT-file");
}

}  // namespace qxe::matlab
