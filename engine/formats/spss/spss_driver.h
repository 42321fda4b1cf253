// SPSS system files (.sav, and .zsav with its data compressed by zlib; engine format 22), read
// and written through the readstat library.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::spss {

inline constexpr int kSpssFormat = 22;

// The driver record for the registry.
FormatDriver spss_driver();

std::unique_ptr<Reader> open_spss_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_spss_writer();
// True for the first bytes of a system file ("$FL2", or "$FL3" for a .zsav).
bool looks_like_sav(const unsigned char *head, size_t n);
// The code page a system file declares for a character set (65001 for UTF-8, and for "system"
// or no name); 0 for a set that has no code page.
int spss_code_page(const std::string &charset);

}  // namespace qxe::spss
