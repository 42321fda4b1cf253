// Character tests and UTF-8 routines.
#include "common/char_utf8.h"

#include <cstddef>

namespace {

// Classifies bytes and walks UTF-8 text by counting the leading one bits of each lead byte. The
// index search and the length check step through the text by utf8_seq_length and refuse malformed
// sequences, while utf8_byte_span is lenient and stops only at the terminating zero.
// utf8_decode_char tests the bit patterns itself, so utf8_valid_length can hold the two readings
// of a lead byte against each other.
inline bool is_continuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }

// Number of leading one bits of a byte (0..8).
inline int leading_ones(unsigned char b) {
    // 0xE2 is 11100010 in binary and gives 3.
    int n = 0;
    while (n < 8 && (b & (0x80u >> n)) != 0) ++n;
    return n;
}

// Every caller has already tested len for null.
inline int decode_failed(int *len) {
    *len = 0;
    return -1;
}

}  // namespace

extern "C" {

int is_ascii_digit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

int is_ascii_alnum(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0;
}

int is_printable_ascii(int c) { return c >= 32 && c <= 126 ? 1 : 0; }

int utf8_seq_length(const unsigned char *p) {
    if (p == nullptr) return -1;
    const int ones = leading_ones(*p);
    if (ones == 0) return 1;
    if (ones == 1 || ones == 8) return -1;  // continuation byte, 0xFF
    // Lengths 5 to 7 pass here; utf8_decode_char is what refuses them.
    return ones;
}

int utf8_byte_span(const char *s, int n) {
    if (s == nullptr || n < 1) return 0;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    std::size_t pos = 0;
    for (int i = 0; i < n && u[pos] != 0; ++i) {
        // A stray continuation byte has one leading one bit and so counts as a character of one
        // byte.
        const int ones = leading_ones(u[pos]);
        ++pos;
        for (int k = 1; k < ones && u[pos] != 0; ++k) ++pos;
    }
    return static_cast<int>(pos);
}

int utf8_char_index(const char *s, const char *ch) {
    if (s == nullptr || ch == nullptr) return -1;
    const int clen = utf8_byte_span(ch, 1);
    if (clen == 0) return s[0] != 0 ? 0 : -1;

    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *c = reinterpret_cast<const unsigned char *>(ch);
    std::size_t pos = 0;
    // Steps by whole characters, so a match cannot begin inside one: in "aéb" the "b" stands at
    // byte 3 and gives index 2.
    for (int index = 0; u[pos] != 0; ++index) {
        const int len = utf8_seq_length(u + pos);
        if (len < 0) return -1;
        // The terminating zero is no continuation byte, so this stops there at the latest.
        for (int k = 1; k < len; ++k)
            if (!is_continuation(u[pos + k])) return -1;
        // ch holds no zero within clen bytes, so a mismatch at s's terminator ends the compare.
        int k = 0;
        while (k < clen && u[pos + k] == c[k]) ++k;
        if (k == clen) return index;
        pos += static_cast<std::size_t>(len);
    }
    return -1;
}

int is_ascii_text(const char *s) {
    if (s == nullptr) return 0;
    for (const unsigned char *u = reinterpret_cast<const unsigned char *>(s); *u != 0; ++u)
        if (*u >= 0x80u) return 0;
    return 1;
}

int utf8_decode_char(const unsigned char *p, int *len) {
    if (len == nullptr) return -1;
    if (p == nullptr || *len < 1) return decode_failed(len);
    const int avail = *len;
    const unsigned b0 = p[0];
    if (b0 <= 0x7Fu) {
        *len = 1;
        return static_cast<int>(b0);
    }
    // Each byte is read only after the one before it proved to be no terminating zero.
    if (avail < 2 || !is_continuation(p[1])) return decode_failed(len);
    // True for 110xxxxx but also for a continuation byte in first place, so callers that care must
    // check the lead byte first, as utf8_valid_length does.
    if ((b0 & 0xE0u) != 0xE0u) {
        *len = 2;
        return static_cast<int>(((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu));
    }
    if (avail < 3 || !is_continuation(p[2])) return decode_failed(len);
    if ((b0 & 0xF0u) != 0xF0u) {
        *len = 3;
        // E2 82 AC gives 2 << 12, 2 << 6 and 0x2C, together 0x20AC.
        return static_cast<int>(((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
    }
    if (avail < 4 || (b0 & 0xF8u) != 0xF0u || !is_continuation(p[3])) return decode_failed(len);
    *len = 4;
    return static_cast<int>(((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                            ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu));
}

int utf8_valid_length(const char *s) {
    if (s == nullptr) return -1;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    std::size_t pos = 0;
    while (u[pos] != 0) {
        int len = utf8_seq_length(u + pos);
        if (len < 0) return -1;
        // The decoder overwrites len, so the announced length is kept for the comparison. Passing
        // it as the available count also keeps the decoder inside this one sequence.
        const int announced = len;
        if (utf8_decode_char(u + pos, &len) < 0 || len != announced) return -1;
        pos += static_cast<std::size_t>(len);
    }
    return static_cast<int>(pos);
}

}  // extern "C"
