// The Stata family's private declarations: the reader and writer of Stata data files (.dta,
// through the readstat library; the long strings of releases 117 on are the engine's own,
// stata_strls.h and stata_strl_output.h) and what the two share (stata_common.cpp).
// stata_driver.cpp hands the reader and writer to the table of formats.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::stata {

std::unique_ptr<Reader> open_stata_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_stata_writer();

// ---- What the reader and the writer share (stata_common.cpp) ----

// True for the first bytes of a Stata file of any release.
bool looks_like_stata(const unsigned char *head, size_t n);

// The release number of a Stata file (104 to 119) from its first bytes, 0 when not recognised.
int stata_file_release(const unsigned char *head, size_t n);

// The character set of the texts of a file before release 118, which does not name it: the one the
// user named, else ("" or "system") Windows Latin 1, the set those releases were written in.
std::string stata_legacy_charset(const std::string &user_name);

// The file-format release written for a Stata version (13 -> 117, 12 -> 115, ...).
int stata_release(int version);
// A name Stata accepts: letters, digits and '_', not starting with a digit, at most 32 bytes,
// not a reserved word. Returns `name` unchanged when it already is one.
std::string stata_name(const std::string &name);

}  // namespace qxe::stata
