// The arrays the writer puts in a 7.3 MAT-file (an HDF5 file) through HDF5 directly, a slice of
// rows at a time: column vectors and character matrices (matio writes an array only whole). A
// Matlab array of m rows and n columns is an HDF5 dataset of n x m (the same bytes, column after
// column), with its class in the attribute "MATLAB_class"; characters are UTF-16 units
// ("MATLAB_int_decode" 2).
#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/matlab/mat73_hdf5.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {

using namespace h5;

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
