// The SAS family's private declarations: the reader and writer of SAS data sets (.sas7bdat,
// through the readstat library) and of transport libraries (.xpt, xport_library.h has their
// layout), and what the data sets' header holds. sas_driver.cpp hands the readers and writers to
// the table of formats; formats and their widths are in sas_formats.h and sas_format_widths.h,
// value labels from catalogues in sas_catalogue.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::sas {

// Reads data sets of version 7 and later by their content; `format_code` (QXF_SAS6 or QXF_SAS7)
// says what the user asked for, which decides the message for a file that is none.
std::unique_ptr<Reader> open_sas_reader(const std::string &path, int format_code, DriverContext &ctx, Status &st);
// A writer of SAS data sets of the given version (8 or 9).
std::unique_ptr<Writer> make_sas_writer(int version);

// ---- The header of a data set (sas7bdat_header.cpp) ----

// True for the first bytes of a SAS data set of version 7 or later.
bool looks_like_sas7bdat(const unsigned char *head, size_t n);
// The byte of a SAS file's header that holds its character-set code (0: not declared).
inline constexpr size_t kSasEncodingOffset = 70;
// The SAS character-set code of an iconv character-set name, 0 when SAS has none for it.
int sas_encoding_code(const std::string &charset);

}  // namespace qxe::sas

namespace qxe::xport {

// Transport libraries: read member by member, written one member per file.
std::unique_ptr<Reader> open_xport_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_xport_writer();

}  // namespace qxe::xport
