// The Epi Info family's private declarations: the reader and writer of Epi Info data files
// (.rec). epi_driver.cpp hands them to the table of formats.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::epi {

std::unique_ptr<Reader> open_rec_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_rec_writer();

// Field types of the header lines.
inline constexpr int kTypeNumber = 0;
inline constexpr int kTypeText = 1;
inline constexpr int kTypeDateMdy = 2;   // mm/dd/yyyy
inline constexpr int kTypeUpperText = 3;
inline constexpr int kTypeYesNo = 5;
inline constexpr int kTypeFloat = 6;
inline constexpr int kTypeDateDmy = 11;  // dd/mm/yyyy
inline constexpr int kTypeToday = 10, kTypeTodayDmy = 16, kTypeSoundex = 17, kTypeIdNumber = 12;

inline constexpr int kLineData = 78;       // data characters on one line of a record
inline constexpr size_t kMaxNameLength = 10;
inline constexpr int kMaxTextWidth = 80;   // a text field
inline constexpr int kMaxNumberWidth = 14; // a numeric field
inline constexpr int kPromptColumn = 46;   // 1-based column where a header line's prompt starts

// The character set of a side: the one given, else the DOS Latin set Epi Info uses.
inline std::string rec_charset(const std::string &given) {
    return given.empty() || given == "system" ? "CP850" : given;
}

}  // namespace qxe::epi
