// The widths and decimals of a SAS data set's formats. A column format subheader holds the
// format's name (which readstat passes on) and its width and decimals (which readstat leaves out).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxe::sas {

// The (width, decimals) of every column's format, in column order, from the column format
// subheaders of the metadata pages. Reads one page at a time and stops at the first data page;
// empty, or short, when the file is not as expected.
std::vector<std::pair<int, int>> read_format_widths(const std::string &path);

}  // namespace qxe::sas
