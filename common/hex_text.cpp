// Hexadecimal text of byte strings.
#include "common/hex_text.h"

// Splits a byte into two 4-bit halves that index the digit table, so 0x3F gives "3F"; the ending
// zero is written even when no byte is converted.
extern "C" char *bytes_to_hex(const unsigned char *bytes, char *out, int n) {
    static const char digits[] = "0123456789ABCDEF";
    if (out == nullptr) return nullptr;
    char *dst = out;
    if (bytes != nullptr) {
        for (int i = 0; i < n; ++i) {
            *dst++ = digits[bytes[i] >> 4];
            *dst++ = digits[bytes[i] & 0x0F];
        }
    }
    *dst = 0;
    return out;
}
