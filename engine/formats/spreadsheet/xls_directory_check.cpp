// The walk mirrors freexl's own: the header's sector size and first directory sector, then the
// entries of that sector (4 of 128 bytes in a 512-byte sector, 32 in a 4,096-byte one) until an
// entry named "Workbook" or "Book"; then the records of that stream, read as freexl reads
// them: from the start of the mini stream when the workbook is no longer than the header's
// cut-off, else through its own chain of sectors.
#include "engine/formats/spreadsheet/xls_directory_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/formats/spreadsheet/le_bytes.h"
#include "engine/formats/spreadsheet/xls_record_check.h"
#include "engine/formats/spreadsheet/xls_table_copy.h"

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

// The sectors of the container, and the place in the file of each byte of the workbook stream.
class Container {
public:
    Container(std::FILE *f, const unsigned char *header, size_t sector) : f_(f), sector_(sector) {
        // The allocation table's sectors: 109 listed in the header, the rest in a chain of lists.
        const uint32_t count = get32(header + 44);
        for (uint32_t i = 0; i < 109 && fat_sectors_.size() < count; ++i) fat_sectors_.push_back(get32(header + 76 + 4 * i));
        std::vector<unsigned char> list(sector);
        for (uint32_t next = get32(header + 68), lists = 0; fat_sectors_.size() < count && next < kLast && lists < count;
             ++lists) {
            if (!read_sector(next, list.data())) break;
            for (size_t i = 0; i + 1 < sector / 4 && fat_sectors_.size() < count; ++i)
                fat_sectors_.push_back(get32(list.data() + 4 * i));
            next = get32(list.data() + sector - 4);
        }
    }

    // The chain of sectors from `first`, through the allocation table, for a stream of `bytes`;
    // false when it is broken (an entry past the table, a sector past the file's end, a mark other
    // than the end of a chain), loops, or ends before the stream does.
    bool chain(uint32_t first, uint32_t bytes, std::vector<uint32_t> &out) {
        out.clear();
        for (uint32_t s = first; s != kEndOfChain;) {
            if (out.size() > sectors_in_file()) return false;  // a loop
            if (s >= sectors_in_file()) return false;
            out.push_back(s);
            if (!fat_entry(s, s)) return false;
        }
        return out.size() * uint64_t{sector_} >= bytes;
    }

    size_t sectors_in_file() {
        if (file_sectors_ == 0 && std::fseek(f_, 0, SEEK_END) == 0) file_sectors_ = static_cast<size_t>(std::ftell(f_)) / sector_ + 1;
        return file_sectors_;
    }

    // `n` bytes from `at` of the workbook stream; false past its sectors or on a read error.
    bool read(uint64_t at, unsigned char *out, size_t n) {
        while (n > 0) {
            if (at / sector_ >= stream.size()) return false;
            const uint64_t place = (uint64_t{stream[at / sector_]} + 1) * sector_;
            if (place / sector_ != cached_) {
                cache_.resize(sector_);
                if (std::fseek(f_, static_cast<long>(place), SEEK_SET) != 0 ||
                    std::fread(cache_.data(), 1, sector_, f_) != sector_)
                    return false;
                cached_ = place / sector_;
            }
            const size_t from = static_cast<size_t>(at % sector_), k = std::min(n, sector_ - from);
            std::memcpy(out, cache_.data() + from, k);
            out += k, at += k, n -= k;
        }
        return true;
    }

    std::vector<uint32_t> stream;  // the sectors the workbook is read from

private:
    static constexpr uint32_t kLast = 0xFFFFFFFA;  // markers of free, end and table sectors
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
    bool read_sector(uint32_t s, unsigned char *out) {
        return std::fseek(f_, static_cast<long>((uint64_t{s} + 1) * sector_), SEEK_SET) == 0 &&
               std::fread(out, 1, sector_, f_) == sector_;
    }
    bool fat_entry(uint32_t s, uint32_t &next) {
        const size_t per = sector_ / 4;
        if (s / per >= fat_sectors_.size()) return false;
        unsigned char b[4];
        if (std::fseek(f_, static_cast<long>((uint64_t{fat_sectors_[s / per]} + 1) * sector_ + s % per * 4), SEEK_SET) != 0 ||
            std::fread(b, 1, 4, f_) != 4)
            return false;
        next = get32(b);
        return true;
    }

    std::FILE *f_;
    size_t sector_;
    size_t file_sectors_ = 0;
    std::vector<uint32_t> fat_sectors_;
    std::vector<unsigned char> cache_;
    uint64_t cached_ = UINT64_MAX;
};

// The workbook's bytes for the walk over its records.
class ContainerBytes final : public WorkbookBytes {
public:
    explicit ContainerBytes(Container &c) : c_(c) {}
    bool read(uint64_t at, unsigned char *out, size_t n) override { return c_.read(at, out, n); }

private:
    Container &c_;
};

}  // namespace

Status check_xls_directory(const std::string &path, XlsOwnTexts &own) {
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
    // freexl finds a sector at 32 bits: a directory past the file's end may wrap round to its
    // header, whose bytes it then takes for names.
    const uint64_t directory = get32(header + 48);
    std::vector<unsigned char> block(sector);
    if (std::fseek(f.get(), static_cast<long>((directory + 1) * sector), SEEK_SET) != 0 ||
        std::fread(block.data(), 1, sector, f.get()) != sector)
        return read_failure(Error::kBadInput, path, "its container is damaged (its directory lies past the end of the file)");
    const unsigned char *root = nullptr, *workbook = nullptr;
    for (size_t i = 0; i < sector / kEntryBytes; ++i) {
        const unsigned char *entry = block.data() + i * kEntryBytes;
        const uint32_t bytes = get16(entry + kNameField);
        if (bytes == 0 || bytes > kNameField || bytes % 2 != 0)
            return read_failure(Error::kBadInput, path, "its directory is damaged (entry " + std::to_string(i + 1) +
                                                             " gives its name " + std::to_string(bytes) + " bytes)");
        const std::string name = ascii_name(entry, bytes);
        if (name == "Root Entry") root = entry;
        if (name == "Workbook" || name == "Book") {
            workbook = entry;
            break;
        }
    }
    if (workbook == nullptr) return Status::ok();  // freexl finds no workbook
    Container c(f.get(), header, sector);
    const uint32_t size = get32(workbook + 120);
    // A workbook no longer than the cut-off lies in the mini stream, which freexl reads whole and
    // takes the workbook from its start, as one run of bytes.
    const bool mini = size <= get32(header + 56);
    if (mini && root == nullptr) return Status::ok();
    // freexl reads that chain into a block of its own and loses the block when the chain breaks
    // off: such a file is refused here, which is also the sounder answer.
    const unsigned char *holder = mini ? root : workbook;
    if (!c.chain(get32(holder + 116), get32(holder + 120), c.stream))
        return read_failure(Error::kBadInput, path,
                            "its container is damaged (the chain of sectors that holds its workbook is broken)");
    // In the mini stream freexl reads the workbook's size of bytes from a block of the mini
    // stream's size; in sectors of its own it follows the chain to its end, and loses its place
    // in its buffer past a second sector beyond the stream.
    if (mini ? size > get32(root + 120) : c.stream.size() > (uint64_t{size} + sector - 1) / sector)
        return read_failure(Error::kBadInput, path,
                            mini ? "its container is damaged (its workbook is larger than the mini stream that holds it)"
                                 : "its container is damaged (the chain of sectors that holds its workbook is longer than the workbook)");
    ContainerBytes bytes(c);
    WorkbookTexts texts;
    const Status st = check_workbook_records(bytes, size, mini, path, texts);
    if (!st || !texts.freexl_misreads) return st;
    const Status copied = write_table_copy(bytes, size, texts, path, own.copy_path);
    if (copied) own.texts = std::move(texts.texts);
    return copied;
}

}  // namespace qxe::sheet
