// SAS transport (XPORT) libraries (engine format 12): read member by member and written one
// member per file, through the readstat library.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::xport {

inline constexpr int kXportFormat = 12;

// The driver record for the registry.
FormatDriver xport_driver();

std::unique_ptr<Reader> open_xport_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_xport_writer();

// The character set of a transport file's text: the side's own set when one is named, else
// Windows Latin 1 (what SAS sessions on Windows, the usual makers of these files, write). ""
// and "system" name none: a transport file comes from elsewhere, not from this machine's locale.
std::string xport_charset(const std::string &side_charset);

// The transport version an output asks for through its version text: 5 (the default; also
// "5", "6" and "y" for the older layout) or 8 ("8", "9" and "n"); 0 for a text it does not know.
int xport_version(const std::string &version_text);

// The data set name of a member written to `path`: the file's stem as an upper-case SAS name of
// at most 8 (version 5) or 32 (version 8) bytes.
std::string xport_dataset_name(const std::string &path, int version);

}  // namespace qxe::xport
