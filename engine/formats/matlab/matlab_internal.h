// The Matlab family's private declarations: the reader of MAT-files (level 5 and the HDF5-based
// 7.3) and their writer, both through the matio library. matlab_driver.cpp hands them to the table
// of formats; what the two share (names, day numbers, the header) is in matlab_common.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::matlab {

std::unique_ptr<Reader> open_mat_reader(const std::string &path, DriverContext &ctx, Status &st);
// version 5 writes a level 5 MAT-file, 73 a version 7.3 (HDF5) file.
std::unique_ptr<Writer> make_mat_writer(int version);

// Routes matio's messages into the engine (once per process): failures report them.
void install_matio_log();
// The last message matio gave since the previous call ("" when none).
std::string matio_last_message();

// ---- What the reader and the writer share (matlab_common.cpp) ----

// A level 5 file: a 116-byte text starting "MATLAB 5.0 MAT-file", then the version 0x0100 and
// the endian indicator "IM" or "MI" at byte 126. A 7.3 file is an HDF5 file with the same text
// in its 512-byte user block.
bool looks_like_mat(const unsigned char *head, size_t n);

// A level 5 file's elements each whole and within the element that holds them, compressed ones
// inflated on the way (mat5_layout.cpp): matio trusts the counts it reads. Ok for any other file.
Status check_mat5_layout(const std::string &path);

// Matlab's serial day numbers count from the year 0: day 1 is 1 January of year 0, so the
// engine's day 0 (30 December 1899) is 693960.
inline constexpr double kDatenumOffset = 693960.0;

// Matlab names: a letter, then letters, digits and '_', at most 63 bytes. Returns `name`
// unchanged when it already is one.
std::string matlab_name(const std::string &name);
inline constexpr size_t kMaxNameLength = 63;

// UTF-16 code units of Matlab's character arrays to UTF-8 and back. Unpaired surrogates become
// U+FFFD; `bad` counts them.
std::string utf16_to_utf8(const uint16_t *units, size_t n, int &bad);
std::u16string utf8_to_utf16(const std::string &text, int &bad);

}  // namespace qxe::matlab
