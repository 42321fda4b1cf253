// The widths and decimals of a SAS data set's formats, read from its metadata pages.
#include "engine/formats/sas/sas_format_widths.h"

#include <cstdint>
#include <cstdio>

namespace qxe::sas {

std::vector<std::pair<int, int>> read_format_widths(const std::string &path) {
    std::vector<std::pair<int, int>> out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    std::string buf(1024, '\0');
    if (std::fread(buf.data(), 1, buf.size(), f) != buf.size()) {
        std::fclose(f);
        return out;
    }
    const bool u64 = static_cast<unsigned char>(buf[32]) == 0x33;
    const size_t pad = static_cast<unsigned char>(buf[35]) == 0x33 ? 4 : 0;
    const bool big = buf[37] == 0x00;
    auto get = [&](const std::string &b, size_t at, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t byte = static_cast<unsigned char>(b[at + i]);
            v |= big ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
        }
        return v;
    };
    const uint64_t header_size = get(buf, 196 + pad, 4);
    const uint64_t page_size = get(buf, 200 + pad, 4);
    const uint64_t page_count = get(buf, 204 + pad, u64 ? 8 : 4);
    const size_t page_header = u64 ? 40 : 24, pointer_size = u64 ? 24 : 12, field = u64 ? 24 : 12;
    if (header_size < 1024 || page_size < 1024 || page_size > (1u << 24) || header_size > (1u << 24)) {
        std::fclose(f);
        return out;
    }
    std::string page(page_size, '\0');
    for (uint64_t p = 0; p < page_count; ++p) {
        if (std::fseek(f, static_cast<long>(header_size + p * page_size), SEEK_SET) != 0 ||
            std::fread(page.data(), 1, page.size(), f) != page.size())
            break;
        const uint64_t type = get(page, page_header - 8, 2);
        if (type == 0x0100) break;  // data: the metadata is behind
        if (type != 0x0000 && type != 0x0200 && type != 0x0400) continue;
        const uint64_t count = get(page, page_header - 6, 2);
        for (uint64_t i = 0; i < count; ++i) {
            const size_t at = page_header + static_cast<size_t>(i) * pointer_size;
            if (at + pointer_size > page.size()) break;
            const uint64_t offset = get(page, at, u64 ? 8 : 4);
            const uint64_t length = get(page, at + (u64 ? 8 : 4), u64 ? 8 : 4);
            if (length < field + 4 || offset > page.size() || length > page.size() - offset) continue;
            const uint64_t signature = get(page, static_cast<size_t>(offset), u64 ? 8 : 4);
            if (signature != (u64 ? 0xFFFFFFFFFFFFFBFEull : 0xFFFFFBFEull)) continue;
            out.emplace_back(static_cast<int>(get(page, static_cast<size_t>(offset) + field, 2)),
                             static_cast<int>(get(page, static_cast<size_t>(offset) + field + 2, 2)));
        }
    }
    std::fclose(f);
    return out;
}

}  // namespace qxe::sas
