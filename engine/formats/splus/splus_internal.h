// The S-PLUS family's private declarations: the reader and writer of S-PLUS binary objects (the
// files an S-PLUS data directory keeps, one object a file) and the constants of their layout.
// splus_driver.cpp hands them to the table of formats.
//
// An object file starts with the eight bytes "\0S data\1", then the object: its mode code and
// length as 32-bit integers in the byte order of the machine that wrote it, then its body. A
// vector's body is its values; a text vector's body the byte count of its texts, then the
// texts, each ended by a zero byte. A list's body (and a structure's: the object with its
// attributes, ".Data" the object itself) is the names, then the modes, the lengths and the
// places in the file of its parts, then the parts' bodies where those places say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::splus {

// Reads a binary object, or a text dump (sdump_reader.cpp) when the file is one.
std::unique_ptr<Reader> open_sobject_reader(const std::string &path, DriverContext &ctx, Status &st);
// S-PLUS text dumps: the first data frame of the dump.
std::unique_ptr<Reader> open_sdump_reader(const std::string &path, DriverContext &ctx, Status &st);
// A dump starts with an object's name, mode and length, a line each; a binary object with kMagic.
bool looks_like_sdump(const unsigned char *head, size_t n);
std::unique_ptr<Writer> make_sobject_writer();

inline constexpr char kMagic[8] = {'\0', 'S', ' ', 'd', 'a', 't', 'a', '\1'};

// Mode codes.
inline constexpr int32_t kLogical = 1, kInteger = 2, kSingle = 3, kDouble = 4, kCharacter = 5, kList = 6,
                         kComplex = 7, kStructure = 21;
inline constexpr int32_t kIntegerNa = INT32_MIN;

// Whether factors are read as their levels' texts (the R factors option or its per-environment code).
bool factors_as_text(const DriverContext &ctx);

// Makes v a factor of `levels`: with as_text a text as wide as the longest level (its byte count
// returned), else the level numbers 1..n labelled by the levels (a label set added to dict, each
// label through `label`); 0 returned then.
size_t describe_factor(Variable &v, const std::vector<std::string> &levels, bool as_text, Dictionary &dict,
                       const std::function<std::string(std::string_view)> &label);

// The character set of a side: the one given, else the Windows Latin set.
inline std::string s_charset(const std::string &given) {
    return given.empty() || given == "system" ? "CP1252" : given;
}

}  // namespace qxe::splus
