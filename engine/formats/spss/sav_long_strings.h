// The values of very long strings (wider than 255 bytes, stored as several segments) checked
// before readstat reads a system file's data.
//
// When readstat takes a file's strings as UTF-8 it drops their NUL bytes, and then one byte at
// the end of every segment but the last; a segment that leaves nothing to drop makes its count of
// bytes wrap below zero, and it reads far before its buffer (readstat 1.1.8). The check walks the
// dictionary and the data (plain, compressed by bytes, or by zlib) and refuses such a value.
#pragma once

#include <string>

#include "engine/core/status.h"

namespace qxe::spss {

// `readstat_encoding` is the character set the reader hands readstat ("" when it hands none, and
// readstat takes the file's code page). Ok when the file has no very long string, when readstat
// will not take its strings as UTF-8, or when every value of them can be read; a failure names
// the variable and the record. A file this check cannot walk is left to readstat to refuse.
Status check_long_string_values(const std::string &path, const std::string &readstat_encoding);

}  // namespace qxe::spss
