// The walk mirrors freexl's own: the header's sector size and first directory sector, then the
// entries of that sector (4 of 128 bytes in a 512-byte sector, 32 in a 4,096-byte one) until an
// entry named "Workbook" or "Book".
#include "engine/formats/spreadsheet/xls_directory_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kEntryBytes = 128, kNameField = 64;

// The entry's name when it is plain ASCII in UTF-16 (the names looked for are), else "".
std::string ascii_name(const unsigned char *entry, size_t bytes) {
    std::string name;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint32_t c = get16(entry + i);
        if (c == 0) break;
        if (c >= 0x80) return {};
        name += static_cast<char>(c);
    }
    return name;
}

}  // namespace

Status check_xls_directory(const std::string &path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return Status::ok();  // freexl says why it cannot be opened
    unsigned char header[512];
    if (std::fread(header, 1, sizeof header, f.get()) != sizeof header ||
        std::memcmp(header, kSignature, sizeof kSignature) != 0)
        return Status::ok();
    const uint32_t shift = get16(header + 30);
    if (shift != 9 && shift != 12)
        return read_failure(Error::kBadInput, path, "its container is damaged (a sector size of 2^" +
                                                         std::to_string(shift) + " bytes)");
    const size_t sector = size_t{1} << shift;
    const uint64_t directory = get32(header + 48);
    std::vector<unsigned char> block(sector);
    if (std::fseek(f.get(), static_cast<long>((directory + 1) * sector), SEEK_SET) != 0 ||
        std::fread(block.data(), 1, sector, f.get()) != sector)
        return Status::ok();  // freexl refuses a directory it cannot read
    for (size_t i = 0; i < sector / kEntryBytes; ++i) {
        const unsigned char *entry = block.data() + i * kEntryBytes;
        const uint32_t bytes = get16(entry + kNameField);
        if (bytes == 0 || bytes > kNameField || bytes % 2 != 0)
            return read_failure(Error::kBadInput, path, "its directory is damaged (entry " + std::to_string(i + 1) +
                                                             " gives its name " + std::to_string(bytes) + " bytes)");
        const std::string name = ascii_name(entry, bytes);
        if (name == "Workbook" || name == "Book") break;
    }
    return Status::ok();
}

}  // namespace qxe::sheet
