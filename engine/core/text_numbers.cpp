#include "engine/core/text_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qxe {

size_t format_number_digits(double v, int digits, char *out, size_t size) {
    if (size == 0) return 0;
    std::to_chars_result r;
    if (std::isinf(v)) {
        const char *t = v < 0 ? "-inf" : "inf";
        size_t n = std::strlen(t);
        if (n > size) return 0;
        std::memcpy(out, t, n);
        return n;
    }
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) {
        if (v == 0.0 && std::signbit(v)) {
            if (size < 2) return 0;
            out[0] = '-';
            out[1] = '0';
            return 2;
        }
        r = std::to_chars(out, out + size, static_cast<long long>(v));
    } else if (digits <= 0 || digits > 17) {
        r = std::to_chars(out, out + size, v);
    } else {
        r = std::to_chars(out, out + size, v, std::chars_format::general, digits);
    }
    if (r.ec != std::errc()) return 0;
    return static_cast<size_t>(r.ptr - out);
}

size_t format_number_exact(double v, int digits, char *out, size_t size) {
    if (!std::isfinite(v) || (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) || digits < 1 || digits > 15)
        return format_number_digits(v, digits, out, size);
    if (std::fabs(v) < std::numeric_limits<double>::min()) {
        // Below the normal range a double holds fewer digits, and the shortest text may have fewer
        // than `digits` where those `digits` read back too: that text, then, as before.
        const size_t n = format_number_digits(v, digits, out, size);
        double back = 0.0;
        if (n > 0 && std::from_chars(out, out + n, back).ec == std::errc() && back == v) return n;
        digits = 1;
    }
    // The shortest digits that read back as v, and their decimal exponent.
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (r.ec != std::errc()) return 0;
    const char *p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char mantissa[20];
    int n = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') mantissa[n++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    while (n > 1 && mantissa[n - 1] == '0') --n;
    const int shown = std::max(n, digits);
    char text[48];
    char *t = text;
    if (negative) *t++ = '-';
    if (exponent < -4 || exponent >= shown) {
        *t++ = mantissa[0];
        if (n > 1) {
            *t++ = '.';
            std::memcpy(t, mantissa + 1, static_cast<size_t>(n - 1));
            t += n - 1;
        }
        *t++ = 'e';
        *t++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e < 10) *t++ = '0';
        t = std::to_chars(t, text + sizeof text, e).ptr;
    } else if (exponent >= 0) {
        // Whole digits (zeros where the mantissa ends first), then the fraction if any.
        for (int i = 0; i <= exponent; ++i) *t++ = i < n ? mantissa[i] : '0';
        if (n > exponent + 1) {
            *t++ = '.';
            std::memcpy(t, mantissa + exponent + 1, static_cast<size_t>(n - exponent - 1));
            t += n - exponent - 1;
        }
    } else {
        *t++ = '0';
        *t++ = '.';
        for (int i = -1; i > exponent; --i) *t++ = '0';
        std::memcpy(t, mantissa, static_cast<size_t>(n));
        t += n;
    }
    const size_t len = static_cast<size_t>(t - text);
    if (len > size) return 0;
    std::memcpy(out, text, len);
    return len;
}

size_t format_number_decimals(double v, int decimals, char *out, size_t size) {
    if (!std::isfinite(v) || size == 0 || decimals < 0 || decimals > 30) return 0;
    auto r = std::to_chars(out, out + size, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return 0;
    size_t n = static_cast<size_t>(r.ptr - out);
    if (n > 1 && out[0] == '-') {
        bool zero = true;
        for (size_t i = 1; i < n && zero; ++i)
            if (out[i] >= '1' && out[i] <= '9') zero = false;
        if (zero) {  // "-0.00": the sign of a value that rounds to zero says nothing
            std::memmove(out, out + 1, n - 1);
            --n;
        }
    }
    return n;
}

bool rounding_loses_digits(double v, int decimals) {
    if (!std::isfinite(v)) return false;
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                    1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                    1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30};
    if (decimals < 0) decimals = 0;
    if (decimals > 30) return false;
    double scaled = v * kPow10[decimals];
    if (std::fabs(scaled) >= 4503599627370496.0) return false;  // 2^52: no fraction left to lose
    double lost = std::fabs(scaled - std::nearbyint(scaled));
    return lost > 1e-9 + std::fabs(scaled) * 1e-14;
}

}  // namespace qxe
