#include "engine/formats/spreadsheet/xls_table_copy.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/formats/spreadsheet/compound_file.h"
#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

constexpr size_t kMaxRecord = 8224;

// The table of the copy: SST and CONTINUE records, each text whole within one record.
std::string numbered_table(uint32_t count) {
    std::string table, body;
    put32(body, count), put32(body, count);
    bool first = true;
    auto flush = [&]() {
        put_record(table, first ? 0x00FC : 0x003C, body);
        first = false;
        body.clear();
    };
    for (uint32_t i = 0; i < count; ++i) {
        const std::string digits = std::to_string(i);
        if (body.size() + 3 + digits.size() > kMaxRecord) flush();
        put16(body, static_cast<uint32_t>(digits.size())), put8(body, 0);
        body += digits;
    }
    flush();
    return table;
}

struct Patch {
    uint64_t at;  // in the original stream
    unsigned char bytes[4];
};

}  // namespace

Status write_table_copy(WorkbookBytes &bytes, uint32_t size, const WorkbookTexts &texts, const std::string &path,
                        std::string &copy_path) {
    copy_path.clear();
    const std::string table = numbered_table(texts.texts.counted());
    const uint64_t old_length = texts.end - texts.begin;
    const uint64_t length = uint64_t{size} - old_length + table.size();
    std::vector<Patch> patches;
    for (const uint64_t record : texts.sheet_records) {
        Patch p{record + 4, {}};
        if (!bytes.read(p.at, p.bytes, 4)) return read_failure(Error::kRead, path, "its workbook stream cannot be read");
        uint64_t offset = get32(p.bytes);
        if (offset >= texts.end) offset = offset - old_length + table.size();
        if (offset > 0xFFFFFFFFULL)
            return read_failure(Error::kNotSupported, path, "its workbook is too large to be read with its shared texts");
        std::string b;
        put32(b, static_cast<uint32_t>(offset));
        for (int k = 0; k < 4; ++k) p.bytes[k] = static_cast<unsigned char>(b[static_cast<size_t>(k)]);
        patches.push_back(p);
    }

    const char *tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/.qxxls-XXXXXX";
    const int fd = ::mkstemp(name.data());
    std::FILE *out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
        if (fd >= 0) {
            ::close(fd);
            std::remove(name.c_str());
        }
        return read_failure(Error::kRead, path, "no temporary file can be made for a copy of it");
    }

    std::vector<unsigned char> buf(size_t{1} << 16);
    bool read_ok = true;
    // The original stream's bytes [from, to), with the sheet records' new offsets.
    auto copy_range = [&](uint64_t from, uint64_t to) {
        for (uint64_t at = from; at < to;) {
            const size_t n = static_cast<size_t>(to - at < buf.size() ? to - at : buf.size());
            if (!bytes.read(at, buf.data(), n)) return read_ok = false;
            for (const Patch &p : patches)
                for (uint64_t k = 0; k < 4; ++k)
                    if (p.at + k >= at && p.at + k < at + n) buf[static_cast<size_t>(p.at + k - at)] = p.bytes[k];
            if (std::fwrite(buf.data(), 1, n, out) != n) return false;
            at += n;
        }
        return true;
    };
    std::string error;
    const bool ok = write_compound_file(out, u"Workbook", length, [&]() {
        return copy_range(0, texts.begin) && std::fwrite(table.data(), 1, table.size(), out) == table.size() &&
               copy_range(texts.end, size);
    }, error);
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed) {
        std::remove(name.c_str());
        if (!read_ok) return read_failure(Error::kRead, path, "its workbook stream cannot be read");
        return read_failure(Error::kRead, path, "a copy of it for its shared texts could not be written (" +
                                                    (error.empty() ? std::string("the disk refused the data") : error) + ")");
    }
    copy_path = name;
    return Status::ok();
}

int64_t table_copy_index(const char *text) {
    if (text == nullptr || *text == '\0') return -1;
    int64_t v = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || v > 0xFFFFFFFFLL) return -1;
        v = v * 10 + (*p - '0');
    }
    return v;
}

}  // namespace qxe::sheet
