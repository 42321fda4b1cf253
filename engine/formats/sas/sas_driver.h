// SAS data sets (.sas7bdat), read (engine formats 20 and 38) and written (38: versions 7 and 8,
// 62: version 9) through the readstat library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::sas {

inline constexpr int kSasV6Format = 20;   // names version 6 files; reads version 7+ data sets by content
inline constexpr int kSasFormat = 38;     // versions 7 and 8
inline constexpr int kSas9Format = 62;    // version 9
// The byte of a SAS file's header that holds its character-set code (0: not declared).
inline constexpr size_t kSasEncodingOffset = 70;

// True for the first bytes of a SAS data set of version 7 or later.
bool looks_like_sas7bdat(const unsigned char *head, size_t n);

std::unique_ptr<Reader> open_sas_reader(const std::string &path, int format_code, DriverContext &ctx, Status &st);
// A writer of SAS data sets of the given version (8 or 9).
std::unique_ptr<Writer> make_sas_writer(int version);

// The SAS character-set code of an iconv character-set name, 0 when SAS has none for it.
int sas_encoding_code(const std::string &charset);

}  // namespace qxe::sas
