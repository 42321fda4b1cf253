// A compound document (the container of .xls files) holding one stream, written in one pass
// once the stream's length is known: the header, the stream's sectors, then the allocation
// tables and the directory. A stream shorter than 4,096 bytes lives in the container's mini
// stream, as the layout requires.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace qxe::sheet {

// Writes the container to `out`: `stream_name` (e.g. "Workbook") of `length` bytes, whose bytes
// `copy` writes to `out` when asked (returning false on a failure). False, with `error`, when
// the stream is too large for the container's 32-bit sizes or writing fails.
bool write_compound_file(std::FILE *out, const std::u16string &stream_name, uint64_t length,
                         const std::function<bool()> &copy, std::string &error);

}  // namespace qxe::sheet
