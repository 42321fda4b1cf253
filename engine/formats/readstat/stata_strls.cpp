// A check of the long-string (strL) section of Stata 13 and later files before readstat reads
// them: readstat hands a strL's bytes on as a C string, so every one must end in a NUL inside
// its own block or a damaged file would lead it past the end of the block.
//
// Release 119 numbers a strL cell's variable in 3 bytes and its observation in 5, where 118 has
// 2 and 6; readstat up to 1.1.8 reads both with the layout of 118, finds no block for any cell
// and hands on empty strings. Where the library does (a probe finds out, once), the key of each
// block is given to readstat as it reads the cells that point to it.
#include <readstat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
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

void encode(uint64_t v, unsigned char *p, size_t n, bool msf) {
    for (size_t i = 0; i < n; ++i) p[msf ? n - 1 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

bool machine_is_msf() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// A file held in memory, read by readstat through its I/O handlers.
struct MemoryFile {
    std::string bytes;
    int64_t pos = 0;

    static int open(const char *, void *io) { return static_cast<MemoryFile *>(io)->pos = 0, 0; }
    static int close(void *) { return 0; }
    static readstat_off_t seek(readstat_off_t offset, readstat_io_flags_t whence, void *io) {
        auto *f = static_cast<MemoryFile *>(io);
        const int64_t base = whence == READSTAT_SEEK_CUR ? f->pos : whence == READSTAT_SEEK_END ? static_cast<int64_t>(f->bytes.size()) : 0;
        const int64_t target = base + static_cast<int64_t>(offset);
        if (target < 0 || target > static_cast<int64_t>(f->bytes.size())) return -1;
        return static_cast<readstat_off_t>(f->pos = target);
    }
    static ssize_t read(void *buf, size_t nbyte, void *io) {
        auto *f = static_cast<MemoryFile *>(io);
        const size_t n = std::min(nbyte, f->bytes.size() - static_cast<size_t>(f->pos));
        std::memcpy(buf, f->bytes.data() + f->pos, n);
        f->pos += static_cast<int64_t>(n);
        return static_cast<ssize_t>(n);
    }
    static readstat_error_t update(long, readstat_progress_handler, void *, void *) { return READSTAT_OK; }
    static ssize_t append(const void *data, size_t len, void *ctx) {
        static_cast<MemoryFile *>(ctx)->bytes.append(static_cast<const char *>(data), len);
        return static_cast<ssize_t>(len);
    }
};

// The probe: readstat writes a release 119 file of one long string (with the cell in the layout
// of 118, as its writer does), the cell is given the layout of 119, and readstat reads it back.
bool probe_119_cells_read_as_118() {
    static const char kText[] = "probe";
    MemoryFile file;
    readstat_writer_t *w = readstat_writer_init();
    if (w == nullptr) return false;
    readstat_set_data_writer(w, &MemoryFile::append);
    readstat_writer_set_file_format_version(w, 119);
    readstat_variable_t *var = readstat_add_variable(w, "s", READSTAT_TYPE_STRING_REF, 0);
    readstat_string_ref_t *ref = readstat_add_string_ref(w, kText);
    bool written = var != nullptr && ref != nullptr && readstat_begin_writing_dta(w, &file, 1) == READSTAT_OK &&
                   readstat_begin_row(w) == READSTAT_OK && readstat_insert_string_ref(w, var, ref) == READSTAT_OK &&
                   readstat_end_row(w) == READSTAT_OK && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    const size_t data = file.bytes.find("<data>");
    if (!written || data == std::string::npos || data + 6 + 8 > file.bytes.size()) return false;
    const bool msf = machine_is_msf();
    unsigned char as118[8], as119[8];
    encode(1, as118, 2, msf);
    encode(1, as118 + 2, 6, msf);
    encode(1, as119, 3, msf);
    encode(1, as119 + 3, 5, msf);
    char *cell = file.bytes.data() + data + 6;
    if (std::memcmp(cell, as118, 8) != 0) return false;  // the writer knows 119: so does the reader
    std::memcpy(cell, as119, 8);

    std::string got;
    readstat_parser_t *parser = readstat_parser_init();
    if (parser == nullptr) return false;
    readstat_set_open_handler(parser, &MemoryFile::open);
    readstat_set_close_handler(parser, &MemoryFile::close);
    readstat_set_seek_handler(parser, &MemoryFile::seek);
    readstat_set_read_handler(parser, &MemoryFile::read);
    readstat_set_update_handler(parser, &MemoryFile::update);
    readstat_set_io_ctx(parser, &file);
    readstat_set_variable_handler(parser, [](int, readstat_variable_t *, const char *, void *) -> int { return READSTAT_HANDLER_OK; });
    readstat_set_value_handler(parser, [](int, readstat_variable_t *, readstat_value_t value, void *ctx) -> int {
        const char *s = readstat_string_value(value);
        *static_cast<std::string *>(ctx) = s != nullptr ? s : "";
        return READSTAT_HANDLER_OK;
    });
    const readstat_error_t rc = readstat_parse_dta(parser, "probe.dta", &got);
    readstat_parser_free(parser);
    return rc == READSTAT_OK && got.empty();
}

}  // namespace

bool readstat_reads_119_cells_as_118() {
    static std::once_flag once;
    static bool answer = false;
    std::call_once(once, [] { answer = probe_119_cells_read_as_118(); });
    return answer;
}

Status check_stata_strls(const std::string &path, std::vector<rstat::Patch> *rekey) {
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
    const bool give_keys = rekey != nullptr && release >= 119 && readstat_reads_119_cells_as_118();
    for (;;) {
        unsigned char gso[3 + 4 + 8 + 1 + 4];
        const size_t head_len = 3 + 4 + o_len + 1 + 4;
        if (std::fread(gso, 1, 3, file.f) != 3) return damaged;
        if (std::memcmp(gso, "GSO", 3) != 0) break;  // "</strls>" or whatever readstat decides about
        if (std::fread(gso + 3, 1, head_len - 3, file.f) != head_len - 3) return damaged;
        const uint64_t len = decode(gso + 3 + 4 + o_len + 1, 4, msf);
        if (give_keys) {
            // The key readstat makes of a cell that holds (v, o) in the layout of 119.
            const uint64_t v = decode(gso + 3, 4, msf), o = decode(gso + 7, 8, msf);
            const uint64_t v118 = msf ? v >> 8 : v & 0xFFFF;
            const uint64_t o118 = msf ? ((v & 0xFF) << 40) | o : (v >> 16) | (o << 8);
            rstat::Patch p;
            p.offset = static_cast<int64_t>(at + 3);
            p.length = 12;
            encode(v118, p.bytes, 4, msf);
            encode(o118, p.bytes + 4, 8, msf);
            rekey->push_back(p);
        }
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
