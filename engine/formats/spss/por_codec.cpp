// The portable file's characters, numbers and strings.
#include "engine/formats/spss/por_codec.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace qxe::por {
namespace {

// The printable ASCII characters at portable codes 64 to 155.
const char kAsciiCodes[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .<(+|&[]!$*);^-/|,%_>?`:#@'=\"";
static_assert(sizeof(kAsciiCodes) - 1 == 156 - 64);

// Codes 156 to 188: symbols, superscript digits, box corners and the rest of ASCII.
const uint32_t kSymbolCodes[] = {0x2264, 0x25A1, 0x00B1, 0x25A0, 0x00B0, 0x2020, '~',    0x2013, 0x2514,
                                 0x250C, 0x2265, 0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076,
                                 0x2077, 0x2078, 0x2079, 0x2518, 0x2510, 0x2260, 0x2014, 0x207D, 0x207E,
                                 0x2E38, '{',    '}',    '\\',   0x00A2, 0x2022};

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRST";

void append_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

using Wide = unsigned __int128;

// The base-30 digits of a whole number.
std::string base30(Wide n) {
    if (n == 0) return "0";
    char buf[32];
    int at = sizeof buf;
    while (n > 0) {
        buf[--at] = kDigits[n % 30];
        n /= 30;
    }
    return std::string(buf + at, sizeof buf - at);
}

// 30^k for |k| <= 400, as std::pow gives it (readers scale with std::pow).
double power30(int k) {
    static const std::vector<double> table = [] {
        std::vector<double> t(801);
        for (int i = -400; i <= 400; ++i) t[static_cast<size_t>(i + 400)] = std::pow(30.0, static_cast<double>(i));
        return t;
    }();
    return k >= -400 && k <= 400 ? table[static_cast<size_t>(k + 400)] : std::pow(30.0, static_cast<double>(k));
}

// 30^k in long double, for finding the digits.
long double power30l(int k) {
    static const std::vector<long double> table = [] {
        std::vector<long double> t(801);
        for (int i = -400; i <= 400; ++i)
            t[static_cast<size_t>(i + 400)] = std::pow(30.0L, static_cast<long double>(i));
        return t;
    }();
    return k >= -400 && k <= 400 ? table[static_cast<size_t>(k + 400)] : std::pow(30.0L, static_cast<long double>(k));
}

// num * 30^k. Where 30^k is no normal double (k < -208 or k > 208) the product is taken in long
// double: a subnormal power would lose the digits of the smallest numbers (1e-300 read back as
// 1.0000000000006e-300). Elsewhere it is the plain product other readers compute.
double scale30(double num, long k) {
    if (k == 0) return num;
    const double p = k >= -400 && k <= 400 ? power30(static_cast<int>(k)) : 0.0;
    if (std::isnormal(p)) return num * p;
    const int clamped = static_cast<int>(std::clamp<long>(k, -100000, 100000));
    return static_cast<double>(static_cast<long double>(num) * power30l(clamped));
}

// What a reader makes of the digits of n followed by `zeros` zeros with a point `places` from the
// right (`places` < 0: an exponent of -places): the digits summed in binary floating point, then
// scaled by 30^-places.
double read_back(Wide n, int zeros, int places) {
    char digits[32];
    int count = 0;
    for (; n > UINT64_MAX; n /= 30) digits[count++] = static_cast<char>(n % 30);
    for (uint64_t small = static_cast<uint64_t>(n); small > 0; small /= 30)
        digits[count++] = static_cast<char>(small % 30);
    // digits[] holds the least significant first.
    double num = 0.0;
    while (count > 0) num = num * 30.0 + static_cast<double>(digits[--count]);
    for (int i = 0; i < zeros; ++i) num *= 30.0;
    return scale30(num, -places);
}

// `digits` with a point `places` digits from the right, or an exponent of -places when places < 0.
std::string place_point(std::string digits, int places) {
    if (places < 0) return digits + "+" + base30(static_cast<uint64_t>(-places));
    if (places == 0) return digits;
    const size_t point = static_cast<size_t>(places);
    if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(places), 1, '.');
    if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);  // ".F" rather than "0.F"
    return digits;
}

}  // namespace

uint32_t code_character(int code) {
    if (code >= 64 && code < 156) return static_cast<unsigned char>(kAsciiCodes[code - 64]);
    if (code == 143) return 0x00A6;
    if (code >= 156 && code < 156 + static_cast<int>(sizeof kSymbolCodes / sizeof kSymbolCodes[0]))
        return kSymbolCodes[code - 156];
    return 0;
}

std::string format_number(double value) {
    if (!std::isfinite(value)) return "*.";
    const std::string sign = value < 0 ? "-" : "";
    const double x = std::fabs(value);
    if (x == 0.0) return "0";
    constexpr double kExact = 9007199254740992.0;  // 2^53: whole numbers below it sum exactly
    if (x < kExact && x == std::floor(x)) return sign + base30(static_cast<uint64_t>(x));

    // Digits n and a point `places` from the right with n * 30^-places == x as a reader computes
    // it. The first places whose nearest n reads back exactly gives the shortest form.
    const int magnitude = static_cast<int>(std::floor(std::log(x) / std::log(30.0)));  // x ~ 30^magnitude
    Wide best_n = 0;
    int best_places = 0;
    double best_error = HUGE_VAL;
    // Whole numbers from 2^53 on take an exponent (places < 0); the rest a point (places > 0). Each
    // scale rounds differently, so several are tried, each with the digits next to the nearest.
    const int first = x >= kExact ? -magnitude : std::max(1, -magnitude);
    for (int places = first; places < first + 40; ++places) {
        const long double scaled = static_cast<long double>(x) * power30l(places);
        if (scaled >= 1.0e38L) break;  // beyond 128-bit digits
        Wide candidates[7];
        int count = 0;
        if (scaled < 1.8e19L) {
            const uint64_t centre = static_cast<uint64_t>(std::roundl(scaled));
            for (int d : {0, -1, 1, -2, 2, -3, 3})
                if (d >= 0 || centre > static_cast<uint64_t>(-d))
                    candidates[count++] = centre + static_cast<uint64_t>(static_cast<int64_t>(d));
        } else {
            // Past 2^64 every double is a whole number: try the doubles next to the target.
            const double centre = static_cast<double>(scaled);
            double up = centre, down = centre;
            candidates[count++] = static_cast<Wide>(centre);
            for (int d = 0; d < 3; ++d) {
                up = std::nextafter(up, HUGE_VAL);
                down = std::nextafter(down, 0.0);
                candidates[count++] = static_cast<Wide>(up);
                candidates[count++] = static_cast<Wide>(down);
            }
        }
        for (int i = 0; i < count; ++i) {
            const Wide n = candidates[i];
            if (n == 0) continue;
            const double error = std::fabs(read_back(n, 0, places) - x);
            if (error < best_error) {
                best_error = error;
                best_n = n;
                best_places = places;
                if (error == 0.0) return sign + place_point(base30(n), places);
            }
        }
    }
    return sign + place_point(base30(best_n), best_places);
}

bool parse_number(const std::string &text, double &value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double num = 0.0;
    int places = 0, digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        const char *at = c != '\0' ? std::strchr(kDigits, c) : nullptr;
        if (at == nullptr) break;
        num = num * 30.0 + static_cast<double>(at - kDigits);
        ++digits;
        if (point) ++places;
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        const bool down = text[i] == '-';
        ++i;
        int exp_digits = 0;
        for (; i < text.size(); ++i) {
            const char *at = text[i] != '\0' ? std::strchr(kDigits, text[i]) : nullptr;
            if (at == nullptr) break;
            if (exponent < 100000) exponent = exponent * 30 + (at - kDigits);
            ++exp_digits;
        }
        if (exp_digits == 0) return false;
        if (down) exponent = -exponent;
    }
    if (i != text.size()) return false;
    const long scale = exponent - places;
    value = scale30(num, scale);
    if (negative) value = -value;
    return std::isfinite(value);
}

// ---- reading

int PorInput::raw_byte() {
    const int c = std::getc(file_);
    if (c != EOF) ++consumed_;
    return c == EOF ? -1 : c;
}

bool PorInput::read_header(std::string &error) {
    // The vanity header and the table are read as bytes; the table's own lines may be short.
    unsigned char table[256];
    have_table_ = false;
    for (int i = 0; i < 200 + 256; ++i) {
        const int c = next();
        if (c < 0) {
            error = "it is not an SPSS portable file (it ends inside the header)";
            return false;
        }
        const int byte = c >= 256 ? c - 256 : c;
        if (i >= 200) table[i - 200] = static_cast<unsigned char>(byte);
    }
    for (int &t : trans_) t = -1;
    // Codes 0-63 are control characters nobody uses; of two codes written with one byte, the
    // first is meant (writers put '0' where they have no character, and look-alikes such as
    // superscript digits after the digits themselves).
    for (int code = 64; code < 256; ++code) {
        if (trans_[table[code]] < 0) trans_[table[code]] = code;
    }
    trans_[table[64]] = 64;
    have_table_ = true;
    static const char kSignature[] = "SPSSPORT";
    for (int i = 0; i < 8; ++i) {
        const int c = next();
        if (c < 0 || c >= 256 || code_character(c) != static_cast<unsigned char>(kSignature[i])) {
            error = "it is not an SPSS portable file (no SPSSPORT signature)";
            return false;
        }
    }
    return true;
}

int PorInput::next() {
    if (peeked_ != -2) {
        const int c = peeked_;
        peeked_ = -2;
        return c;
    }
    for (;;) {
        if (pad_ > 0) {
            --pad_;
            return have_table_ ? kCodeSpace : 256 + ' ';
        }
        const int c = raw_byte();
        if (c < 0) return -1;
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int n = std::getc(file_);
                if (n == '\n') ++consumed_;
                else if (n != EOF) std::ungetc(n, file_);
            }
            // A short line stands for 80 characters: trailing spaces may have been trimmed.
            pad_ = column_ < 80 ? 80 - column_ : 0;
            column_ = 0;
            continue;
        }
        ++column_;
        if (!have_table_) return 256 + c;
        const int code = trans_[static_cast<unsigned char>(c)];
        return code >= 0 ? code : 256 + c;
    }
}

int PorInput::peek() {
    if (peeked_ == -2) peeked_ = next();
    return peeked_;
}

int PorInput::peek_field() {
    while (peek() == kCodeSpace) next();
    return peek();
}

bool PorInput::read_number(double &value, bool &missing) {
    missing = false;
    int c = next();
    while (c == kCodeSpace) c = next();
    if (c == kCodeStar) {
        missing = true;
        return next() == kCodeDot;
    }
    std::string text;
    for (int guard = 0; c >= 0 && c != kCodeSlash; ++guard) {
        if (guard > 400 || c >= 256) return false;
        const uint32_t ch = code_character(c);
        if (ch == 0 || ch > 127) return false;
        text.push_back(static_cast<char>(ch));
        c = next();
    }
    if (c != kCodeSlash) return false;
    return parse_number(text, value);
}

bool PorInput::read_int(long &value, long lo, long hi) {
    double v = 0.0;
    bool missing = false;
    if (!read_number(v, missing) || missing || v != std::floor(v) || v < static_cast<double>(lo) ||
        v > static_cast<double>(hi))
        return false;
    value = static_cast<long>(v);
    return true;
}

bool PorInput::read_chars(std::string &out, size_t length) {
    out.clear();
    for (size_t i = 0; i < length; ++i) {
        const int c = next();
        if (c < 0) return false;
        if (c >= 256) {
            out.push_back(static_cast<char>(c - 256));
        } else {
            const uint32_t ch = code_character(c);
            append_utf8(out, ch != 0 ? ch : 0xFFFD);
        }
    }
    return true;
}

bool PorInput::read_string(std::string &out, size_t limit) {
    long length = 0;
    if (!read_int(length, 0, static_cast<long>(limit))) return false;
    return read_chars(out, static_cast<size_t>(length));
}

// ---- writing

void PorOutput::raw(const char *data, size_t n) {
    while (n > 0) {
        const size_t room = static_cast<size_t>(80 - column_);
        const size_t take = n < room ? n : room;
        if (std::fwrite(data, 1, take, file_) != take) failed_ = true;
        data += take;
        n -= take;
        column_ += static_cast<int>(take);
        if (column_ == 80) {
            if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
            column_ = 0;
        }
    }
}

void PorOutput::header() {
    std::string vanity;
    for (int i = 0; i < 5; ++i) vanity += "ASCII SPSS PORT FILE                    ";
    raw(vanity.data(), vanity.size());
    char table[256];
    std::memset(table, '0', sizeof table);
    for (int code = 64; code < 256; ++code) {
        const uint32_t c = code == 143 ? '|' : code_character(code);
        if (c > 0 && c < 128) table[code] = static_cast<char>(c);
    }
    raw(table, sizeof table);
    raw("SPSSPORT", 8);
}

void PorOutput::number(double value) {
    const std::string text = format_number(value);
    raw(text.data(), text.size());
    if (text != "*.") raw("/", 1);
}

void PorOutput::string(const std::string &bytes) {
    integer(static_cast<long>(bytes.size()));
    raw(bytes.data(), bytes.size());
}

void PorOutput::finish() {
    tag('Z');
    while (column_ != 0) tag('Z');
    std::fflush(file_);
}

}  // namespace qxe::por
