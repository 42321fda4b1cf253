// The SYSTAT family's private declarations: the reader and writer of SYSTAT rectangular data
// files (.syd, .sys) and the constants of their layout. systat_driver.cpp hands them to the
// table of formats.
//
// The file is a sequential unformatted file of the old DOS Fortran: a first byte 0x4B, then
// records, each cut into packets of at most 128 bytes framed by a length byte before and after
// (129 for a full packet that the next one continues), and a last byte 0x82. Numbers are
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::systat {

std::unique_ptr<Reader> open_syd_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_syd_writer();

inline constexpr unsigned char kFileStart = 0x4B;
inline constexpr unsigned char kFileEnd = 0x82;
inline constexpr unsigned char kContinued = 0x81;  // a full packet; the record goes on
inline constexpr size_t kPacketBytes = 128;

inline constexpr size_t kNameBytes = 12;     // a variable's name record: 8 characters, '$' in the 9th for text
inline constexpr size_t kNameLength = 8;
inline constexpr size_t kTextBytes = 12;     // every text value
inline constexpr size_t kCommentBytes = 72;  // a comment line; the line that starts with '$' ends them
inline constexpr double kMissingValue = -1.0e36;
inline constexpr int kRectangular = 1;       // the file type of a data file (others hold matrices)
inline constexpr int kSingle = 1, kDouble = 2;  // the number types
inline constexpr int kMaxVariables = 8192;
inline constexpr int kLeadingHeader = 30;  // the count in the first header record of the files SYSTAT writes

// Bytes a record of `n` bytes takes in the file, with the length bytes of its packets.
inline int64_t packed_size(size_t n) {
    const size_t full = n == 0 ? 0 : (n - 1) / kPacketBytes;
    return static_cast<int64_t>(full * (kPacketBytes + 2) + (n - full * kPacketBytes) + 2);
}

// The character set of a side: the one given, else the Windows Latin set.
inline std::string syd_charset(const std::string &given) {
    return given.empty() || given == "system" ? "CP1252" : given;
}

}  // namespace qxe::systat
