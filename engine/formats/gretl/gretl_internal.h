// The gretl family's private declarations: the reader of gretl data files (.gdt, plain or gzipped
// XML) and their writer. gretl_driver.cpp hands them to the table of formats.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::gretl {

std::unique_ptr<Reader> open_gdt_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_gdt_writer();

// A gretl name: a letter, then letters, digits and '_', at most 31 bytes.
inline constexpr size_t kMaxNameLength = 31;
std::string gretl_name(const std::string &name);

// The texts of a string table (<valstrings>): each in double quotes, separated by blanks, a quote
// inside a text written \". Appends to `out`; false when the list is malformed.
bool split_valstrings(std::string_view list, std::vector<std::string> &out);
// One text of a string table, quoted as split_valstrings reads it.
std::string quote_valstring(std::string_view text);

// Text for XML content and attributes: &, <, >, " escaped; control characters XML cannot hold
// become blanks and add one each to `bad`.
std::string xml_escape(std::string_view text, int &bad);

}  // namespace qxe::gretl
