// SPSS portable files (engine format 13): read and written by the engine itself (por_codec.h).
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::por {

inline constexpr int kPorFormat = 13;

// The driver record for the registry.
FormatDriver por_driver();

std::unique_ptr<Reader> open_por_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_por_writer();
// True for the first bytes of a portable file (its vanity header names the format).
bool looks_like_por(const unsigned char *head, size_t n);

// A name a portable file holds: an SPSS name (spss_name) of at most 8 bytes, upper case, with
// '_' for each character beyond ASCII and for '#' (which PSPP reads as '$'). Returns `name`
// unchanged when it already is one.
std::string por_name(const std::string &name);

// SPSS print format type codes and their words ("F", "DATE", ...): the word of a code ("" when
// unknown) and the code of a word (0 when unknown).
std::string format_word(int type);
int format_type(const std::string &word);

}  // namespace qxe::por
