// What the gretl reader and writer share: names, the quoted texts of string tables, XML text.
#include <cctype>

#include "engine/formats/gretl/gretl_internal.h"

namespace qxe::gretl {

// Converts text between the engine's form and what a gretl file can hold, on the way in and on the
// way out. quote_valstring and split_valstrings are a pair: one wraps a text in quotes, the other
// takes a list of such texts apart. Quoting comes first and xml_escape last, since the quotes
// themselves must be escaped. No state is kept between calls.
std::string gretl_name(const std::string &name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        // A multibyte UTF-8 character gives one '_', from its lead byte; its continuation bytes
        // are dropped. So "été" becomes "_t_", then "v_t_" below.
        if (ch < 0x80 && (std::isalnum(ch) != 0 || ch == '_')) out += static_cast<char>(ch);
        else if ((ch & 0xC0) != 0x80) out += '_';
    }
    if (out.empty() || std::isalpha(static_cast<unsigned char>(out[0])) == 0) out = "v" + out;
    // Only ASCII is left here, so the cut cannot split a character.
    if (out.size() > kMaxNameLength) out.resize(kMaxNameLength);
    return out;
}

bool split_valstrings(std::string_view list, std::vector<std::string> &out) {
    size_t i = 0;
    for (;;) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i])) != 0) ++i;
        if (i == list.size()) return true;
        if (list[i] != '"') return false;
        std::string text;
        for (++i;; ++i) {
            // No closing quote: the call fails, but texts already appended stay in `out`.
            if (i >= list.size()) return false;
            if (list[i] == '\\' && i + 1 < list.size() && list[i + 1] == '"') {
                text += '"';
                ++i;
            } else if (list[i] == '"') {
                ++i;
                break;
            } else {
                text += list[i];
            }
        }
        out.push_back(std::move(text));
    }
}

std::string quote_valstring(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string xml_escape(std::string_view text, int &bad) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
                    out += ' ';
                    ++bad;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

}  // namespace qxe::gretl
