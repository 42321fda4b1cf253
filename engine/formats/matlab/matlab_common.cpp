// What the Matlab reader and writer share: recognising a MAT-file, valid names and the
// UTF-16 of Matlab's character arrays.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/char_utf8.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {

bool looks_like_mat(const unsigned char *head, size_t n) {
    static const char kText5[] = "MATLAB 5.0 MAT-file";
    static const char kText73[] = "MATLAB 7.3 MAT-file";
    if (n >= 128 && std::memcmp(head, kText5, sizeof kText5 - 1) == 0)
        return (head[126] == 'I' && head[127] == 'M') || (head[126] == 'M' && head[127] == 'I');
    return n >= sizeof kText73 - 1 && std::memcmp(head, kText73, sizeof kText73 - 1) == 0;
}

std::string matlab_name(const std::string &name) {
    std::string out;
    for (unsigned char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        out += ok ? static_cast<char>(ch) : '_';
    }
    // A UTF-8 character of several bytes became several '_': one is enough.
    std::string squeezed;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '_' && i > 0 && out[i - 1] == '_' && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        squeezed += out[i];
    }
    if (squeezed.empty() || !((squeezed[0] >= 'a' && squeezed[0] <= 'z') || (squeezed[0] >= 'A' && squeezed[0] <= 'Z')))
        squeezed = "x" + squeezed;
    if (squeezed.size() > kMaxNameLength) squeezed.resize(kMaxNameLength);
    return squeezed;
}

Status check_mat5_layout(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    unsigned char head[128];
    const bool have_head = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    if (!have_head || !looks_like_mat(head, sizeof head) || std::memcmp(head, "MATLAB 7.3", 10) == 0) {
        std::fclose(f);
        return Status::ok();  // not a level 5 file: matio judges it
    }
    const bool swap = head[126] == 'M';  // "MI": written in the other byte order
    auto word = [swap](const unsigned char *p) {
        return swap ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                    : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    };
    // Each top-level element: a type and a byte count, then the bytes (padded to 8 unless
    // compressed). The last one must end within the file.
    long at = 128;
    Status st;
    while (at < size) {
        unsigned char tag[8];
        if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(tag, 1, sizeof tag, f) != sizeof tag) {
            st = read_failure(Error::kBadInput, path, FilePosition::offset(at), "the file is cut short");
            break;
        }
        const uint32_t type = word(tag), bytes = word(tag + 4);
        if ((type >> 16) != 0) {  // a small element: type and count in 4 bytes, data in the next 4
            at += 8;
            continue;
        }
        long next = at + 8 + static_cast<long>(bytes);
        if (type != 15) next = (next + 7) / 8 * 8;
        if (static_cast<long>(at + 8 + static_cast<long>(bytes)) > size) {
            st = read_failure(Error::kBadInput, path, FilePosition::offset(at),
                              "the file is cut short (an element of " + std::to_string(bytes) + " bytes ends beyond it)");
            break;
        }
        at = next;
    }
    std::fclose(f);
    return st;
}

namespace {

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

std::string utf16_to_utf8(const uint16_t *units, size_t n, int &bad) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = units[i];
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

std::u16string utf8_to_utf16(const std::string &text, int &bad) {
    std::u16string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.c_str());
    const auto *end = p + text.size();
    while (p < end) {
        int len = static_cast<int>(end - p < 4 ? end - p : 4);
        const int cp = (*p & 0xC0) == 0x80 ? -1 : utf8_decode_char(p, &len);
        if (cp < 0 || len <= 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            ++bad;
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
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
