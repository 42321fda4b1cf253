// The check of very long string values before readstat's data pass (sav_long_strings.h).
#include "engine/formats/spss/sav_long_strings.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace qxe::spss {
namespace {

// Walks a system file's dictionary to learn how a record divides into 8-byte units, then reads the
// data once, counting the non-NUL bytes of very long strings. read_layout() fills a Layout;
// check_long_string_values() turns its entries into a map of units and sets a Units decoder over
// the plain or the inflating source. They share one File and its position, so the dictionary is
// read to its end before the data. Only a value that fails the count gives an error; a file that
// cannot be opened or walked, or data that stops early, gives Ok.
constexpr int32_t kUtf8CodePage = 65001;

// Owns the stream. Only the constructor, the destructor and is_open() allow for a null f_, so
// is_open() must be asked before any other call.
class File {
public:
    explicit File(const std::string &path) : f_(std::fopen(path.c_str(), "rb")) {
        if (f_ != nullptr) std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    }
    ~File() {
        if (f_ != nullptr) std::fclose(f_);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    bool is_open() const { return f_ != nullptr; }
    size_t read(void *to, size_t n) { return std::fread(to, 1, n, f_); }
    // A seek past the end of a file succeeds, so a record that is cut short shows only when the
    // next read fails.
    bool skip(int64_t n) { return n >= 0 && std::fseek(f_, static_cast<long>(n), SEEK_CUR) == 0; }
    bool seek(int64_t at) { return at >= 0 && std::fseek(f_, static_cast<long>(at), SEEK_SET) == 0; }
    int64_t tell() const { return std::ftell(f_); }

private:
    std::FILE *f_;
};

// Bytes of the data section, uncompressed or inflated.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `to` with n bytes; false at the end of the data (or on a fault).
    virtual bool read(unsigned char *to, size_t n) = 0;
};

class PlainBytes : public ByteSource {
public:
    explicit PlainBytes(File &f) : f_(f) {}
    bool read(unsigned char *to, size_t n) override { return f_.read(to, n) == n; }

private:
    File &f_;
};

// The blocks of a zlib-compressed file, one zlib stream each, from the first block to the trailer.
class InflatedBytes : public ByteSource {
public:
    InflatedBytes(File &f, int64_t end) : f_(f), end_(end) {
        // ok_ falls at the first fault, but inited_ stays true, because the destructor must still
        // release zlib's state after a fault.
        ok_ = inited_ = inflateInit(&z_) == Z_OK;
    }
    ~InflatedBytes() override {
        if (inited_) inflateEnd(&z_);
    }
    bool read(unsigned char *to, size_t n) override {
        size_t got = 0;
        while (got < n) {
            if (out_pos_ < out_.size()) {
                const size_t take = std::min(n - got, out_.size() - out_pos_);
                std::memcpy(to + got, out_.data() + out_pos_, take);
                out_pos_ += take;
                got += take;
                continue;
            }
            if (!refill()) return false;
        }
        return true;
    }

private:
    // Replaces the used-up output and returns true only with at least one new byte in out_. It
    // loops because inflate() may take input, such as a stream's header, and produce nothing.
    bool refill() {
        if (!ok_) return false;
        out_.resize(1 << 16);
        out_pos_ = 0;
        while (true) {
            if (z_.avail_in == 0) {
                const int64_t at = f_.tell();
                if (at < 0 || at >= end_) return false;
                // The read stops at end_, so that the trailer's bytes never reach inflate() as if
                // they were another stream.
                const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(in_.size()), end_ - at));
                const size_t got = f_.read(in_.data(), want);
                if (got == 0) return false;
                z_.next_in = in_.data();
                z_.avail_in = static_cast<uInt>(got);
            }
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            const int rc = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = out_.size() - z_.avail_out;
            if (rc == Z_STREAM_END) {
                // inflateReset() leaves next_in and avail_in alone, so input already read past the
                // end of this stream begins the next one.
                if (inflateReset(&z_) != Z_OK) ok_ = false;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ok_ = false;
            }
            if (produced > 0) {
                out_.resize(produced);
                return true;
            }
            if (!ok_) return false;
            // With input at hand and the whole output free, Z_BUF_ERROR means that no progress is
            // possible and another turn would loop for ever. With no input left, it only asks for
            // more.
            if (rc == Z_BUF_ERROR && z_.avail_in != 0) return false;
        }
    }

    File &f_;
    int64_t end_;
    z_stream z_{};
    bool inited_ = false;
    bool ok_ = false;  // no fault met yet
    std::vector<unsigned char> in_ = std::vector<unsigned char>(1 << 16);
    std::vector<unsigned char> out_;
    size_t out_pos_ = 0;
};

// The 8-byte units of the records: as they stand, or decoded from the compression by bytes.
class Units {
public:
    Units(ByteSource &src, bool bytecode, double bias, uint64_t sysmis)
        : src_(src), bytecode_(bytecode), bias_(bias), sysmis_(sysmis) {}
    // The number of non-NUL bytes of the next unit; false at the end of the data.
    bool next(int &non_nul) {
        unsigned char unit[8];
        if (!bytecode_) {
            if (!src_.read(unit, 8)) return false;
            non_nul = count(unit);
            return true;
        }
        while (true) {
            // Codes come in groups of eight, and the literal units that code 253 calls for follow
            // their group in the same order. The whole group must be read before its first
            // literal.
            if (code_pos_ == 8) {
                if (!src_.read(codes_, 8)) return false;
                code_pos_ = 0;
            }
            const unsigned char code = codes_[code_pos_++];
            switch (code) {
                case 0: continue;
                case 252: code_pos_ = 8; return false;
                case 253:
                    if (!src_.read(unit, 8)) return false;
                    non_nul = count(unit);
                    return true;
                case 254: non_nul = 8; return true;
                case 255: std::memcpy(unit, &sysmis_, 8); non_nul = count(unit); return true;
                default: {
                    // The code is a small number plus the bias. With a bias of 100, code 100 gives
                    // 0.0, whose eight bytes are all NUL (count 0), and code 101 gives 1.0, which
                    // has two non-NUL bytes.
                    const double v = code - bias_;
                    std::memcpy(unit, &v, 8);
                    non_nul = count(unit);
                    return true;
                }
            }
        }
    }

private:
    // The count is the same in either byte order, so the units of a byte-swapped file are counted
    // without being reversed.
    static int count(const unsigned char *unit) {
        int n = 0;
        for (int i = 0; i < 8; ++i) n += unit[i] != 0;
        return n;
    }
    ByteSource &src_;
    bool bytecode_;
    double bias_;
    uint64_t sysmis_;
    unsigned char codes_[8] = {};
    int code_pos_ = 8;
};

// A variable record as readstat keeps it: a name and a width in 8-byte units.
struct Entry {
    std::string name;       // the short name
    std::string long_name;  // from the record of long names, else the short name
    bool is_string = false;
    // Grows by one for each continuation record: a 20-byte string has one record and two
    // continuations, so its width is 3.
    int32_t width = 1;
    int64_t string_length = 0;  // from the very long string record
};

struct Layout {
    std::vector<Entry> entries;
    int32_t code_page = 0;
    int32_t compression = 0;
    int32_t cases = -1;
    double bias = 100.0;
    uint64_t sysmis = 0xFFEFFFFFFFFFFFFFull;
    bool swap = false;
    int64_t data_start = 0;
};

uint32_t swapped(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// The dictionary of the file, as far as the data section; false when it cannot be walked.
bool read_layout(File &f, Layout &out) {
    unsigned char header[176];
    if (f.read(header, sizeof header) != sizeof header || std::memcmp(header, "$FL", 3) != 0) return false;
    int32_t layout_code = 0;
    std::memcpy(&layout_code, header + 64, 4);
    // The layout code is 2 or 3 in the file's own byte order; a 2 in the opposite order reads here
    // as 0x02000000. field() depends on this flag, so it is set before any other number is taken
    // from the header.
    out.swap = !(layout_code == 2 || layout_code == 3);
    auto field = [&](const unsigned char *p) {
        uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return static_cast<int32_t>(out.swap ? swapped(v) : v);
    };
    out.compression = field(header + 72);
    out.cases = field(header + 80);
    std::memcpy(&out.bias, header + 84, 8);
    if (out.swap) {
        unsigned char b[8];
        std::memcpy(b, header + 84, 8);
        for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
        std::memcpy(&out.bias, b, 8);
    }
    auto int32 = [&](int32_t &v) {
        unsigned char b[4];
        if (f.read(b, 4) != 4) return false;
        v = field(b);
        return true;
    };
    // Names and lengths are collected first and matched to the entries at record 999, so subtypes
    // 13 and 14 may come in either order.
    std::vector<std::pair<std::string, int64_t>> long_strings;
    std::map<std::string, std::string> long_names;
    // The KEY=VALUE pairs of an extension record, split at tabs (and NULs).
    auto pairs = [](const std::string &text, auto &&take) {
        size_t at = 0;
        while (at < text.size()) {
            // The explicit length 2 keeps the NUL among the separators. Where a NUL and a tab
            // stand together, the empty piece between them has no '=' and is dropped.
            size_t end = text.find_first_of(std::string("\t\0", 2), at);
            if (end == std::string::npos) end = text.size();
            const std::string pair = text.substr(at, end - at);
            const size_t eq = pair.find('=');
            if (eq != std::string::npos) take(pair.substr(0, eq), pair.substr(eq + 1));
            at = end + 1;
        }
    };
    for (;;) {
        int32_t type = 0;
        if (!int32(type)) return false;
        switch (type) {
            case 2: {
                int32_t fields[5];
                for (int32_t &v : fields)
                    if (!int32(v)) return false;
                char name[8];
                if (f.read(name, 8) != 8) return false;
                if (fields[0] < 0) {
                    if (out.entries.empty()) return false;
                    // A negative width marks the continuation of the string before it, which adds
                    // a unit to that entry and makes none of its own.
                    ++out.entries.back().width;
                } else {
                    Entry e;
                    size_t n = 8;
                    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
                    e.name.assign(name, n);
                    e.is_string = fields[0] > 0;
                    out.entries.push_back(std::move(e));
                }
                if (fields[1] != 0) {
                    int32_t len = 0;
                    if (!int32(len) || len < 0 || !f.skip((int64_t(len) + 3) / 4 * 4)) return false;
                }
                // A negative count declares a range, but its size is still the number of 8-byte
                // values: -3 means 24 bytes to skip. Widening before the negation keeps the lowest
                // int32_t from overflowing.
                const int64_t missing = fields[2] < 0 ? -int64_t(fields[2]) : fields[2];
                if (missing > 3 || !f.skip(missing * 8)) return false;
                break;
            }
            case 3: {
                int32_t count = 0;
                if (!int32(count) || count < 0) return false;
                for (int32_t i = 0; i < count; ++i) {
                    unsigned char b[9];
                    // The nine bytes are the value and the label's length. The length byte and the
                    // text together fill whole 8-byte units: a length of 5 leaves 7 bytes to skip,
                    // a length of 8 leaves 15.
                    if (f.read(b, 9) != 9 || !f.skip((int64_t(b[8]) + 8) / 8 * 8 - 1)) return false;
                }
                break;
            }
            case 4: {
                int32_t count = 0;
                if (!int32(count) || count < 0 || !f.skip(int64_t(count) * 4)) return false;
                break;
            }
            case 6: {
                int32_t count = 0;
                if (!int32(count) || count < 0 || !f.skip(int64_t(count) * 80)) return false;
                break;
            }
            case 7: {
                int32_t subtype = 0, size = 0, count = 0;
                if (!int32(subtype) || !int32(size) || !int32(count) || size < 0 || count < 0) return false;
                const int64_t len = int64_t(size) * count;
                if ((subtype == 3 && len == 32) || (subtype == 4 && len == 24)) {
                    unsigned char b[32];
                    if (f.read(b, static_cast<size_t>(len)) != static_cast<size_t>(len)) return false;
                    if (subtype == 3) {
                        out.code_page = field(b + 28);
                    } else {
                        if (out.swap)
                            for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
                        std::memcpy(&out.sysmis, b, 8);
                    }
                } else if ((subtype == 13 || subtype == 14) && size == 1 && len < (int64_t(1) << 24)) {
                    std::string text(static_cast<size_t>(len), '\0');
                    if (f.read(text.data(), text.size()) != text.size()) return false;
                    if (subtype == 13) {
                        pairs(text, [&](const std::string &key, const std::string &value) { long_names[key] = value; });
                    } else {
                        pairs(text, [&](const std::string &key, const std::string &value) {
                            int64_t length = 0;
                            for (char c : value) {
                                if (c < '0' || c > '9') return;
                                // Further digits are ignored once the length reaches 2^40, so a
                                // long run of them cannot overflow int64_t.
                                if (length < (int64_t(1) << 40)) length = length * 10 + (c - '0');
                            }
                            if (!value.empty()) long_strings.emplace_back(key, length);
                        });
                    }
                } else if (!f.skip(len)) {
                    return false;
                }
                break;
            }
            case 999: {
                int32_t filler = 0;
                if (!int32(filler)) return false;
                out.data_start = f.tell();
                for (Entry &e : out.entries) {
                    const auto it = long_names.find(e.name);
                    e.long_name = it != long_names.end() ? it->second : e.name;
                }
                // The first entry that matches by either name takes the length; when two pairs
                // match the same entry, the later pair stands.
                for (const auto &[name, length] : long_strings)
                    for (Entry &e : out.entries)
                        if (e.name == name || e.long_name == name) {
                            e.string_length = length;
                            break;
                        }
                return out.data_start > 0;
            }
            default: return false;
        }
    }
}

}  // namespace

Status check_long_string_values(const std::string &path, const std::string &readstat_encoding) {
    File f(path);
    if (!f.is_open()) return Status::ok();
    Layout layout;
    if (!read_layout(f, layout)) return Status::ok();
    const bool utf8 = readstat_encoding.empty() ? layout.code_page == kUtf8CodePage : readstat_encoding == "UTF-8";
    if (!utf8) return Status::ok();

    // By unit of a record: the variable whose value it holds (-1: none of interest), whether it
    // begins the value, and whether it ends a segment other than the value's last.
    struct Unit {
        int32_t var = -1;
        bool first = false;
        bool segment_end = false;
    };
    std::vector<Unit> units;
    std::vector<std::string> names;
    const size_t n = layout.entries.size();
    for (size_t i = 0; i < n;) {
        const Entry &e = layout.entries[i];
        // Each segment but the last carries 252 bytes of the value, so 600 bytes make (600 + 251)
        // / 252 = 3 segments. Each segment is an entry of its own, and the inner loop moves i past
        // them all.
        const int64_t segments = e.string_length > 0 ? (e.string_length + 251) / 252 : 1;
        const bool watched = e.is_string && segments > 1;
        if (watched) names.push_back(e.long_name);
        for (int64_t s = 0; s < segments && i < n; ++s, ++i) {
            const Entry &seg = layout.entries[i];
            for (int32_t w = 0; w < seg.width; ++w) {
                Unit u;
                if (watched) {
                    u.var = static_cast<int32_t>(names.size() - 1);
                    u.first = s == 0 && w == 0;
                    // With segments of 32, 32 and 12 units, units 31 and 63 of the value are
                    // flagged and the last one, 75, is not.
                    u.segment_end = w == seg.width - 1 && s + 1 < segments;
                }
                units.push_back(u);
            }
        }
    }
    // Without a watched variable the data need not be read. An empty map would also keep the
    // record loop from ever ending when the number of cases is unknown.
    if (names.empty() || units.empty()) return Status::ok();

    if (!f.seek(layout.data_start)) return Status::ok();
    PlainBytes plain(f);
    std::unique_ptr<InflatedBytes> inflated;
    ByteSource *bytes = &plain;
    if (layout.compression == 2) {
        // These 24 bytes stand before the zlib blocks. z[1] is the offset at which the blocks end,
        // and the read leaves the file at the first block.
        int64_t z[3];
        if (f.read(z, sizeof z) != sizeof z) return Status::ok();
        if (layout.swap) return Status::ok();  // readstat reads such files little-endian only
        inflated = std::make_unique<InflatedBytes>(f, z[1]);
        bytes = inflated.get();
    } else if (layout.compression != 0 && layout.compression != 1) {
        return Status::ok();
    }
    // Inflated data is still in the compression by bytes, so both 1 and 2 need decoding. Units
    // keeps a reference to its source, which must outlive it.
    Units data(*bytes, layout.compression != 0, layout.bias, layout.sysmis);
    for (int64_t record = 1; layout.cases < 0 || record <= layout.cases; ++record) {
        int64_t used = 0;
        for (const Unit &u : units) {
            int non_nul = 0;
            // Units of no interest are read too, since only their order ties the data to the map.
            if (!data.next(non_nul)) return Status::ok();
            if (u.var < 0) continue;
            if (u.first) used = 0;
            used += non_nul;
            if (!u.segment_end) continue;
            // The count carries over from one segment to the next, less the byte dropped at each
            // segment's end. If the first segment holds 1 non-NUL byte, used falls to 0, and a
            // second segment of NULs fails here. Had the first held 5, used would be 4 and the
            // same second segment would pass.
            if (used == 0)
                return read_failure(Error::kBadInput, path, FilePosition::record(record),
                                    "the value of the long string variable " + names[static_cast<size_t>(u.var)] +
                                        " is damaged (a part of it holds only NUL bytes)");
            --used;
        }
    }
    return Status::ok();
}

}  // namespace qxe::spss
