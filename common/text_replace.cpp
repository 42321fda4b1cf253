// Substring replacement, %XX escaping and formatting into a caller's buffer.
#include "common/text_replace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {

// Results are built front to back in the caller's buffer and end with a zero. str_replace_all
// alternates strstr searches with copies, but hands back in itself when nothing matches, so
// callers must use the returned pointer rather than out. percent_escape_text asks
// is_percent_escape_char about each byte, and format_into_buffer passes its arguments on to
// vsprintf.
char *str_replace_all(char *in, char *out, const char *what, const char *with, unsigned *len) {
    if (in == nullptr) return nullptr;
    if (what == nullptr || what[0] == 0) return in;
    const char *hit = std::strstr(in, what);
    if (hit == nullptr) return in;
    if (out == nullptr) return nullptr;
    if (with == nullptr) with = "";

    const std::size_t what_len = std::strlen(what);
    const std::size_t with_len = std::strlen(with);
    const char *tail = in;  // start of the part not yet copied
    char *dst = out;
    unsigned written = 0;
    while (hit != nullptr) {
        const std::size_t piece = static_cast<std::size_t>(hit - tail);
        // in and out must not overlap, since in is still searched after out has been written.
        std::memcpy(dst, tail, piece);
        dst += piece;
        std::memcpy(dst, with, with_len);
        dst += with_len;
        written += static_cast<unsigned>(piece + with_len);
        tail = hit + what_len;
        hit = std::strstr(tail, what);
    }
    std::strcpy(dst, tail);
    // With "a-b-c", *len 5 and "-" replaced by "++", written is 6 and the tail starts at 4, giving
    // 6 + (5 - 4) = 7.
    if (len != nullptr) *len = written + (*len - static_cast<unsigned>(tail - in));
    return out;
}

int is_percent_escape_char(int c) {
    switch (c) {
    case '&': case '-': case '.': case '=': case '_': case '~': return 1;
    default: return 0;
    }
}

char *percent_escape_text(char *out, const char *in) {
    static const char hex[] = "0123456789ABCDEF";
    if (out == nullptr) return nullptr;
    char *dst = out;
    if (in != nullptr) {
        // Unsigned bytes keep the index *p >> 4 within 0 to 15; '=' (0x3D) becomes "%3D".
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(in); *p != 0; ++p) {
            if (is_percent_escape_char(*p)) {
                *dst++ = '%';
                *dst++ = hex[*p >> 4];
                *dst++ = hex[*p & 0x0F];
            } else {
                *dst++ = static_cast<char>(*p);
            }
        }
    }
    *dst = 0;
    return out;
}

char *format_into_buffer(char *out, const char *format, ...) {
    if (out == nullptr) return nullptr;
    if (format == nullptr) {
        out[0] = 0;
        return out;
    }
    va_list args;
    va_start(args, format);
    std::vsprintf(out, format, args);
    va_end(args);
    return out;
}

}  // extern "C"
