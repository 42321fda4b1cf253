// A finished .xlsx package read back before it is handed on.
//
// libxlsxwriter writes each part of the package to a temporary file of its own when the workbook
// is closed, and zips it from there, without looking at what its writes to that file returned: on
// a full disk or past a file-size limit a part is cut short, and the (smaller, compressed) package
// still closes without an error. Each XML part must therefore end with its root element.
#pragma once

#include <cstdint>
#include <string>

namespace qxe::sheet {

// True when every part of the zip package at `path` is whole; otherwise false, with the part and
// what is wrong with it in `problem`, and the size the part was cut to in `cut_size`.
bool xlsx_parts_whole(const std::string &path, std::string &problem, uint64_t &cut_size);

}  // namespace qxe::sheet
