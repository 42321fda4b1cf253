// What the 7.3 MAT-file code shares of HDF5: its identifiers closed on scope exit, its error
// printing turned off, the string attributes Matlab keeps an array's class in.
#pragma once

#include <hdf5.h>

#include <cstring>
#include <string>

namespace qxe::matlab::h5 {

// HDF5 prints its errors on the standard error stream unless told not to: every failure here is
// reported as the transfer's error instead.
inline void quiet_hdf5() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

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

inline std::string string_attribute(hid_t object, const char *name) {
    if (H5Aexists(object, name) <= 0) return "";
    H5Id attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return "";
    H5Id type(H5Aget_type(attr.get()), H5Tclose);
    if (!type.ok() || H5Tget_class(type.get()) != H5T_STRING || H5Tis_variable_str(type.get()) > 0) return "";
    // One byte more than the file's: a text padded with nulls (or none) keeps its last character
    // when HDF5 makes room for the terminating null.
    const size_t size = H5Tget_size(type.get()) + 1;
    std::string value(size, '\0');
    H5Id mem(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(mem.get(), size);
    if (H5Aread(attr.get(), mem.get(), value.data()) < 0) return "";
    value.resize(std::strlen(value.c_str()));
    return value;
}

}  // namespace qxe::matlab::h5
