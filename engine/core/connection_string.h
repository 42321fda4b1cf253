// ODBC connection strings: "KEY=value;KEY={value; with braces}" attributes. Keys are compared
// without regard to case or blanks; a value in braces may hold ';' and "}}" (a literal '}').
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct ConnectionAttribute {
    std::string key;        // lower case, blanks removed
    std::string_view text;  // the whole attribute as written, "KEY=value"
};

std::vector<ConnectionAttribute> connection_attributes(std::string_view conn);

// True when the string has an attribute of that key (given in lower case).
bool has_connection_key(std::string_view conn, std::string_view key);

// The string without its password attributes (PWD, PASSWORD), attributes joined by ';'.
std::string without_password(std::string_view conn);

// One attribute; a value that holds separators or braces, or starts with a blank, goes in braces.
std::string connection_attribute(std::string_view key, std::string_view value);

}  // namespace qxe
