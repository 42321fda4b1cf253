// ODBC connection strings: splitting them into attributes, finding a key, leaving the password
// out, and writing an attribute.
#include "engine/core/connection_string.h"

#include <cctype>

namespace qxe {

std::vector<ConnectionAttribute> connection_attributes(std::string_view conn) {
    std::vector<ConnectionAttribute> out;
    size_t i = 0;
    while (i < conn.size()) {
        const size_t start = i;
        while (i < conn.size() && conn[i] != '=' && conn[i] != ';') ++i;
        std::string key;
        for (size_t k = start; k < i; ++k) {
            const unsigned char c = static_cast<unsigned char>(conn[k]);
            if (c != ' ' && c != '\t') key += static_cast<char>(std::tolower(c));
        }
        if (i < conn.size() && conn[i] == '=') {
            ++i;
            size_t j = i;
            while (j < conn.size() && (conn[j] == ' ' || conn[j] == '\t')) ++j;
            if (j < conn.size() && conn[j] == '{') {
                i = j + 1;
                while (i < conn.size()) {
                    if (conn[i] == '}') {
                        if (i + 1 < conn.size() && conn[i + 1] == '}') {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    ++i;
                }
            }
            while (i < conn.size() && conn[i] != ';') ++i;
        }
        if (i > start) out.push_back({std::move(key), conn.substr(start, i - start)});
        if (i < conn.size()) ++i;  // the ';'
    }
    return out;
}

bool has_connection_key(std::string_view conn, std::string_view key) {
    for (const ConnectionAttribute &a : connection_attributes(conn))
        if (a.key == key) return true;
    return false;
}

std::string without_password(std::string_view conn) {
    std::string out;
    for (const ConnectionAttribute &a : connection_attributes(conn)) {
        if (a.key == "pwd" || a.key == "password") continue;
        if (!out.empty()) out += ';';
        out += a.text;
    }
    return out;
}

std::string connection_attribute(std::string_view key, std::string_view value) {
    std::string out(key);
    out += '=';
    if (value.find_first_of(";{}=") == std::string_view::npos && (value.empty() || value.front() != ' ')) {
        out += value;
        return out;
    }
    out += '{';
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

}  // namespace qxe
