// Compound document of one stream, in the 512-byte-sector layout (version 3).
#include "engine/formats/spreadsheet/compound_file.h"

#include <cstring>
#include <vector>

namespace qxe::sheet {

namespace {

// The top four values are chain markers rather than sector numbers; the length cap in
// write_compound_file keeps real sector numbers far below them.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint64_t kSector = 512, kMiniSector = 64, kMiniCutoff = 4096;
constexpr uint32_t kPerSector = 128;       // 32-bit entries in a sector
constexpr uint32_t kHeaderDifat = 109;

// Writes the low byte first whatever the host's byte order.
void put16(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Fills one 128-byte directory slot. Clearing it first leaves the name zero-terminated and the
// fields not set here zero.
void dir_entry(unsigned char *e, const std::u16string &name, int type, uint32_t child, uint32_t start, uint32_t size) {
    std::memset(e, 0, 128);
    for (size_t i = 0; i < name.size() && i < 31; ++i) put16(e + 2 * i, name[i]);
    // The name's length is in bytes and counts the closing zero: "Root Entry" has 10 units, so 22.
    // An unused slot has 0.
    put16(e + 64, static_cast<uint32_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
    e[66] = static_cast<unsigned char>(type);
    e[67] = 1;  // black
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put32(e + 120, size);
}

}  // namespace

// Writes strictly forward, without seeking, so every sector's place is worked out before the
// header goes out. The order is header, data, mini table if needed, directory, allocation table,
// then its overflow list. Sector 0 is the one right after the header.
bool write_compound_file(std::FILE *out, const std::u16string &stream_name, uint64_t length,
                         const std::function<bool()> &copy, std::string &error) {
    if (length > 0x7FFFFE00ULL) {
        error = "the workbook would be larger than the 2 GB its container holds";
        return false;
    }
    // A stream under 4096 bytes is kept in 64-byte mini sectors: 100 bytes take two, a region of
    // 128 bytes in one ordinary sector.
    const bool mini = length < kMiniCutoff;
    // Bytes of the stream's region: the stream itself, or the mini stream that holds it.
    const uint64_t region = mini ? (length + kMiniSector - 1) / kMiniSector * kMiniSector : length;
    const uint32_t data = static_cast<uint32_t>((region + kSector - 1) / kSector);
    const uint32_t mini_fat = mini ? 1 : 0;
    // The allocation table also covers its own sectors and those of its overflow list, so both
    // counts are repeated until they settle. For 10,000,000 bytes, data is 19532; the table goes
    // from 1 to 153 to 154 sectors, with 1 overflow sector.
    uint32_t fat = 1, difat = 0;
    for (;;) {
        const uint32_t total = data + mini_fat + 1 + fat + difat;
        const uint32_t need_fat = (total + kPerSector - 1) / kPerSector;
        const uint32_t need_difat = need_fat > kHeaderDifat ? (need_fat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
        if (need_fat == fat && need_difat == difat) break;
        fat = need_fat;
        difat = need_difat;
    }
    const uint32_t mini_fat_at = data, dir_at = data + mini_fat, fat_at = dir_at + 1, difat_at = fat_at + fat;

    unsigned char h[512];
    std::memset(h, 0, sizeof h);
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, magic, 8);
    put16(h + 24, 0x003E);
    put16(h + 26, 0x0003);
    put16(h + 28, 0xFFFE);
    put16(h + 30, 9);
    put16(h + 32, 6);
    put32(h + 44, fat);
    put32(h + 48, dir_at);
    put32(h + 56, static_cast<uint32_t>(kMiniCutoff));
    put32(h + 60, mini ? mini_fat_at : kEnd);
    put32(h + 64, mini_fat);
    put32(h + 68, difat > 0 ? difat_at : kEnd);
    put32(h + 72, difat);
    for (uint32_t i = 0; i < kHeaderDifat; ++i) put32(h + 76 + 4 * i, i < fat ? fat_at + i : kFree);
    auto failed = [&error]() {
        error = "the disk refused the data";
        return false;
    };
    if (std::fwrite(h, 1, sizeof h, out) != sizeof h) return failed();

    // copy must write exactly `length` bytes to `out` at the current position, because the padding
    // is computed from `length`. When it fails, `error` is left as copy set it.
    if (!copy()) return false;
    const uint64_t pad = static_cast<uint64_t>(data) * kSector - length;
    static const unsigned char zeros[kSector] = {};
    for (uint64_t left = pad; left > 0;) {
        const size_t n = left > kSector ? kSector : static_cast<size_t>(left);
        if (std::fwrite(zeros, 1, n, out) != n) return failed();
        left -= n;
    }

    unsigned char s[512];
    if (mini) {
        // Bytes of 0xFF make the unused entries kFree. One sector is enough: a mini stream has at
        // most 64 mini sectors, and there is room for 128 entries.
        std::memset(s, 0xFF, sizeof s);
        const uint32_t n = static_cast<uint32_t>(region / kMiniSector);
        for (uint32_t i = 0; i < n; ++i) put32(s + 4 * i, i + 1 < n ? i + 1 : kEnd);
        if (std::fwrite(s, 1, sizeof s, out) != sizeof s) return failed();
    }
    std::memset(s, 0, sizeof s);
    const std::u16string root = u"Root Entry";
    // The root entry's start and size locate the mini stream in ordinary sectors; its child, 1, is
    // the slot of the stream below.
    if (mini) dir_entry(s, root, 5, 1, data > 0 ? 0 : kEnd, static_cast<uint32_t>(region));
    else dir_entry(s, root, 5, 1, kEnd, 0);
    // Start 0 counts mini sectors for a small stream and ordinary sectors otherwise. An empty
    // stream has no chain, hence kEnd.
    dir_entry(s + 128, stream_name, 2, kNoStream, length == 0 ? kEnd : 0, static_cast<uint32_t>(length));
    // Two empty slots fill the sector, which holds four entries.
    for (int k = 2; k < 4; ++k) dir_entry(s + 128 * k, u"", 0, kNoStream, 0, 0);
    if (std::fwrite(s, 1, sizeof s, out) != sizeof s) return failed();

    // The allocation table, a sector at a time.
    std::vector<unsigned char> table(kSector);
    // Runs on across table sectors, so entry `next` always describes sector `next`. Three data
    // sectors give 1, 2, kEnd; entries past `total` stay kFree.
    uint32_t next = 0;
    const uint32_t total = data + mini_fat + 1 + fat + difat;
    for (uint32_t k = 0; k < fat; ++k) {
        for (uint32_t i = 0; i < kPerSector; ++i, ++next) {
            uint32_t v = kFree;
            if (next < data) v = next + 1 < data ? next + 1 : kEnd;
            else if (next < total) {
                if (next == mini_fat_at && mini) v = kEnd;
                else if (next == dir_at) v = kEnd;
                else if (next >= fat_at && next < difat_at) v = kFatSect;
                else if (next >= difat_at) v = kDifSect;
            }
            put32(table.data() + 4 * i, v);
        }
        if (std::fwrite(table.data(), 1, kSector, out) != kSector) return failed();
    }
    // Further places of the allocation table's sectors, when there are more than the header holds.
    uint32_t listed = kHeaderDifat;
    for (uint32_t k = 0; k < difat; ++k) {
        // Continues after the 109 places in the header. Each sector lists 127 places, and its last
        // entry links to the next such sector or ends the chain.
        for (uint32_t i = 0; i < kPerSector - 1; ++i, ++listed) put32(table.data() + 4 * i, listed < fat ? fat_at + listed : kFree);
        put32(table.data() + 4 * (kPerSector - 1), k + 1 < difat ? difat_at + k + 1 : kEnd);
        if (std::fwrite(table.data(), 1, kSector, out) != kSector) return failed();
    }
    return true;
}

}  // namespace qxe::sheet
