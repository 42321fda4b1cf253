// What the Matlab reader and writer share: recognising a MAT-file, valid names and the
// UTF-16 of Matlab's character arrays.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/char_utf8.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {

// A level 5 head needs all 128 bytes, since the byte-order mark fills the last two; "IM" and "MI"
// both pass, so either byte order is recognised. A 7.3 head is accepted on its 19 characters of
// text alone.
bool looks_like_mat(const unsigned char *head, size_t n) {
    static const char kText5[] = "MATLAB 5.0 MAT-file";
    static const char kText73[] = "MATLAB 7.3 MAT-file";
    if (n >= 128 && std::memcmp(head, kText5, sizeof kText5 - 1) == 0)
        return (head[126] == 'I' && head[127] == 'M') || (head[126] == 'M' && head[127] == 'I');
    return n >= sizeof kText73 - 1 && std::memcmp(head, kText73, sizeof kText73 - 1) == 0;
}

// The result is a valid name but not a unique one: "a b" and "a_b" both give "a_b", so the writer
// passes it through unique_name as well.
std::string matlab_name(const std::string &name) {
    std::string out;
    for (unsigned char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        out += ok ? static_cast<char>(ch) : '_';
    }
    // A UTF-8 character of several bytes became several '_': one is enough.
    std::string squeezed;
    for (size_t i = 0; i < out.size(); ++i) {
        // out still matches name byte for byte here, so name[i] is the byte behind out[i]. Only
        // UTF-8 continuation bytes are dropped: "größe" becomes "gr__e", one underscore per
        // character, and two adjacent spaces stay two underscores.
        if (out[i] == '_' && i > 0 && out[i - 1] == '_' && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        squeezed += out[i];
    }
    // The prefix goes on before the cut below, so it counts towards the length limit. "2020"
    // becomes "x2020", "_a" becomes "x_a" and an empty name "x".
    if (squeezed.empty() || !((squeezed[0] >= 'a' && squeezed[0] <= 'z') || (squeezed[0] >= 'A' && squeezed[0] <= 'Z')))
        squeezed = "x" + squeezed;
    if (squeezed.size() > kMaxNameLength) squeezed.resize(kMaxNameLength);
    return squeezed;
}

namespace {

// Expects a code point that is no surrogate; utf16_to_utf8 replaces lone ones first. U+20AC gives
// E2 82 AC.
void put_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Adds the number of unpaired surrogates to bad without resetting it, so a caller can total over
// many texts.
std::string utf16_to_utf8(const uint16_t *units, size_t n, int &bad) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = units[i];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // A high surrogate in the last unit fails the i + 1 < n test and is replaced below, so
        // nothing past the array is read.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
            ++bad;
        }
        put_utf8(out, cp);
    }
    return out;
}

// Must step through the text exactly as utf8_to_utf16 does. The writer sizes its arrays from this
// count while spooling and fills them from the conversion later, so a difference would put level 5
// arrays out of place.
size_t utf16_length(std::string_view text) {
    size_t units = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {  // the common case
            ++p;
            ++units;
            continue;
        }
        int len = static_cast<int>(end - p < 4 ? end - p : 4);
        // A continuation byte cannot start a character, so it is rejected before decoding.
        const int cp = (*p & 0xC0) == 0x80 ? -1 : utf8_decode_char(p, &len);
        if (cp < 0 || len <= 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++units;
            ++p;
            continue;
        }
        p += len;
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

namespace {
// Zero stands for the default in text_slice_rows.
std::atomic<size_t> g_slice_rows{0};
}  // namespace

void set_text_slice_rows(size_t rows) { g_slice_rows = rows; }

size_t text_slice_rows() {
    const size_t rows = g_slice_rows;
    return rows != 0 ? rows : 16384;
}

std::u16string utf8_to_utf16(const std::string &text, int &bad) {
    std::u16string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.c_str());
    const auto *end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out += static_cast<char16_t>(*p++);
            continue;
        }
        int len = static_cast<int>(end - p < 4 ? end - p : 4);
        const int cp = (*p & 0xC0) == 0x80 ? -1 : utf8_decode_char(p, &len);
        if (cp < 0 || len <= 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            // One bad byte is replaced and skipped at a time, so two stray continuation bytes give
            // two U+FFFD and add 2 to bad.
            ++bad;
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which splits into D83D and DE00.
            const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace qxe::matlab
