#include "engine/formats/stata/stata_strl_output.h"

#include <cstring>

namespace qxe::stata {
namespace {

constexpr size_t kMapEntries = 14;
// Entries of the map after the strL section: value labels, the closing tag, the end of file.
constexpr size_t kFirstEntryAfterStrls = 11;

}  // namespace

bool StrlOutput::put(uint32_t v, uint64_t o, std::string_view text) {
    // "GSO", v, o, type 130 (text ending in a NUL), length with the NUL, text, NUL; in the
    // machine's byte order, as readstat declares it in the header.
    unsigned char head[3 + 4 + 8 + 1 + 4];
    size_t n = 0;
    std::memcpy(head, "GSO", 3);
    n += 3;
    std::memcpy(head + n, &v, 4);
    n += 4;
    if (release_ >= 118) {
        std::memcpy(head + n, &o, 8);
        n += 8;
    } else {
        const uint32_t o32 = static_cast<uint32_t>(o);
        std::memcpy(head + n, &o32, 4);
        n += 4;
    }
    head[n++] = 130;
    const uint32_t len = static_cast<uint32_t>(text.size() + 1);
    std::memcpy(head + n, &len, 4);
    n += 4;
    if (std::fwrite(head, 1, n, out_) != n) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) return false;
    if (std::fputc(0, out_) == EOF) return false;
    written_ += n + text.size() + 1;
    return true;
}

ssize_t StrlOutput::write(const void *data, size_t len, void *ctx) {
    return static_cast<StrlOutput *>(ctx)->pass(data, len);
}

ssize_t StrlOutput::pass(const void *data, size_t len) {
    const auto fail = static_cast<ssize_t>(-1);
    // The map is written as its tag, then its fourteen offsets in one piece. A data set label
    // that reads "<map>" comes before it, followed by its closing tag.
    if (map_ == Map::Tag && len == kMapEntries * 8) {
        uint64_t map[kMapEntries];
        std::memcpy(map, data, sizeof map);
        for (size_t i = kFirstEntryAfterStrls; i < kMapEntries; ++i) map[i] += expected_;
        map_ = Map::Done;
        return std::fwrite(map, 1, sizeof map, out_) == sizeof map ? static_cast<ssize_t>(len) : fail;
    }
    if (map_ != Map::Done) map_ = len == 5 && std::memcmp(data, "<map>", 5) == 0 ? Map::Tag : Map::Before;

    if (std::fwrite(data, 1, len, out_) != len) return fail;
    if (in_tail_ && !emitted_ && len == 7 && std::memcmp(data, "<strls>", 7) == 0) {
        emitted_ = true;
        if (emit_ && !emit_()) return fail;
    }
    return static_cast<ssize_t>(len);
}

}  // namespace qxe::stata
