// A check of the long-string (strL) section of Stata 13 and later files before readstat reads
// them: readstat hands a strL's bytes on as a C string, so every one must end in a NUL inside
// its own block or a damaged file would lead it past the end of the block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "formats/readstat/stata_driver.h"

namespace qxe::stata {
namespace {

struct File {
    std::FILE *f = nullptr;
    ~File() {
        if (f != nullptr) std::fclose(f);
    }
};

uint64_t decode(const unsigned char *p, size_t n, bool msf) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[msf ? n - 1 - i : i]) << (8 * i);
    return v;
}

}  // namespace

Status check_stata_strls(const std::string &path) {
    const Status damaged = Status::error(kErrBadInput, "Cannot read " + path + ": the long strings of the file are damaged");
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (file.f == nullptr) return Status::error(kErrNoAccess, "Cannot open " + path);
    unsigned char head[512];
    const size_t n = std::fread(head, 1, sizeof head, file.f);
    static const char kTag[] = "<stata_dta><header><release>";
    if (n < sizeof kTag - 1 + 3 || std::memcmp(head, kTag, sizeof kTag - 1) != 0) return Status::ok();
    const int release = (head[28] - '0') * 100 + (head[29] - '0') * 10 + (head[30] - '0');
    if (release < 117) return Status::ok();
    const std::string text(reinterpret_cast<const char *>(head), n);
    const size_t order = text.find("<byteorder>");
    if (order == std::string::npos || order + 14 > n) return Status::ok();  // readstat reports the header
    const bool msf = text.compare(order + 11, 3, "MSF") == 0;

    // The map: fourteen 8-byte offsets; the tenth-from-zero entry is the strL section.
    std::fseek(file.f, 0, SEEK_END);
    const long size = std::ftell(file.f);
    if (size < 0) return damaged;
    std::string tag_text;
    size_t map_at = std::string::npos;
    {
        // The map follows the header within its first few kilobytes.
        std::unique_ptr<unsigned char[]> buf(new unsigned char[4096]);
        std::fseek(file.f, 0, SEEK_SET);
        const size_t m = std::fread(buf.get(), 1, 4096, file.f);
        tag_text.assign(reinterpret_cast<const char *>(buf.get()), m);
        // After the header: the data set label, inside it, may itself read "<map>".
        const size_t header_end = tag_text.find("</header>");
        if (header_end == std::string::npos) return Status::ok();  // readstat reports the header
        map_at = tag_text.find("<map>", header_end);
        if (map_at == std::string::npos || map_at + 5 + 14 * 8 > m) return Status::ok();
    }
    const auto *map = reinterpret_cast<const unsigned char *>(tag_text.data() + map_at + 5);
    const uint64_t strls = decode(map + 10 * 8, 8, msf);
    const uint64_t labels = decode(map + 11 * 8, 8, msf);
    if (labels > static_cast<uint64_t>(size))
        return Status::error(kErrBadInput, "Cannot read " + path + ": the file is cut short or damaged (its map points past its end)");
    if (strls > labels) return damaged;

    if (std::fseek(file.f, static_cast<long>(strls), SEEK_SET) != 0) return damaged;
    unsigned char tag[7];
    if (std::fread(tag, 1, 7, file.f) != 7 || std::memcmp(tag, "<strls>", 7) != 0) return damaged;
    uint64_t at = strls + 7;
    const size_t o_len = release == 117 ? 4 : 8;
    for (;;) {
        unsigned char gso[3 + 4 + 8 + 1 + 4];
        const size_t head_len = 3 + 4 + o_len + 1 + 4;
        if (std::fread(gso, 1, 3, file.f) != 3) return damaged;
        if (std::memcmp(gso, "GSO", 3) != 0) break;  // "</strls>" or whatever readstat decides about
        if (std::fread(gso + 3, 1, head_len - 3, file.f) != head_len - 3) return damaged;
        const uint64_t len = decode(gso + 3 + 4 + o_len + 1, 4, msf);
        at += head_len;
        if (len == 0 || at + len > labels) return damaged;
        if (std::fseek(file.f, static_cast<long>(at + len - 1), SEEK_SET) != 0) return damaged;
        const int last = std::fgetc(file.f);
        if (last != 0) return damaged;
        at += len;
    }
    return Status::ok();
}

}  // namespace qxe::stata
