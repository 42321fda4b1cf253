// The check of a level 5 MAT-file's layout before matio reads it: every element, at the top and
// inside arrays (compressed ones inflated on the way), must be whole, hold what its tag says and
// fit in the element around it. matio trusts the counts it reads: a cell or structure array that
// declares millions of elements has it allocate and read each, a short character array has the
// reader run past its data, a cut file reads as zeros.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {
namespace {

// Data types of the tags and array classes of the format.
enum : uint32_t {
    kInt8 = 1, kUint8 = 2, kInt16 = 3, kUint16 = 4, kInt32 = 5, kUint32 = 6, kSingle = 7, kDouble = 9,
    kInt64 = 12, kUint64 = 13, kMatrix = 14, kCompressed = 15, kUtf8 = 16, kUtf16 = 17, kUtf32 = 18,
};
enum : uint32_t { kCellClass = 1, kStructClass = 2, kObjectClass = 3, kCharClass = 4, kSparseClass = 5, kLastNumericClass = 15 };

constexpr int kMaxDepth = 32;

uint64_t type_size(uint32_t type) {
    switch (type) {
        case kInt8: case kUint8: case kUtf8: return 1;
        case kInt16: case kUint16: case kUtf16: return 2;
        case kInt32: case kUint32: case kSingle: case kUtf32: return 4;
        case kDouble: case kInt64: case kUint64: return 8;
        default: return 0;
    }
}

// The bytes of one element's contents, read in order: from the file, or inflated.
class Source {
public:
    virtual ~Source() = default;
    virtual bool read(unsigned char *to, uint64_t n) = 0;
    virtual bool skip(uint64_t n) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(std::FILE *f) : f_(f) {}
    bool read(unsigned char *to, uint64_t n) override { return std::fread(to, 1, n, f_) == n; }
    bool skip(uint64_t n) override {
        // A seek drops what the stream has buffered: short skips (padding, a cell's name) are read.
        if (n <= 256) {
            unsigned char sink[256];
            return n == 0 || std::fread(sink, 1, n, f_) == n;
        }
        return std::fseek(f_, static_cast<long>(n), SEEK_CUR) == 0;
    }

private:
    std::FILE *f_;
};

// A compressed element: `in_bytes` bytes of the file inflated.
class InflateSource : public Source {
public:
    InflateSource(std::FILE *f, uint64_t in_bytes) : f_(f), left_(in_bytes) { ok_ = inflateInit(&z_) == Z_OK; }
    ~InflateSource() override {
        if (ok_) inflateEnd(&z_);
    }
    bool read(unsigned char *to, uint64_t n) override {
        while (n > 0) {
            if (!ok_ || ended_) return false;
            z_.next_out = to;
            z_.avail_out = static_cast<uInt>(std::min<uint64_t>(n, 1u << 30));
            const uInt asked = z_.avail_out;
            if (z_.avail_in == 0) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, in_.size()));
                if (want == 0) return false;
                if (std::fread(in_.data(), 1, want, f_) != want) return false;
                left_ -= want;
                z_.next_in = in_.data();
                z_.avail_in = static_cast<uInt>(want);
            }
            const int rc = inflate(&z_, Z_NO_FLUSH);
            const uInt made = asked - z_.avail_out;
            to += made;
            n -= made;
            if (rc == Z_STREAM_END) ended_ = true;
            else if (rc != Z_OK && !(rc == Z_BUF_ERROR && made > 0)) return false;
        }
        return true;
    }
    bool skip(uint64_t n) override {
        unsigned char sink[16384];
        while (n > 0) {
            const uint64_t step = std::min<uint64_t>(n, sizeof sink);
            if (!read(sink, step)) return false;
            n -= step;
        }
        return true;
    }

private:
    std::FILE *f_;
    uint64_t left_;
    z_stream z_{};
    bool ok_ = false;
    bool ended_ = false;
    std::vector<unsigned char> in_ = std::vector<unsigned char>(16384);
};

class Checker {
public:
    Checker(bool swap) : swap_(swap) {}
    std::string why;  // of the first fault found

    uint32_t word(const unsigned char *p) const {
        return swap_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                     : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }

    // A tag inside an element with `left` bytes still to come: its type, the bytes of its data,
    // and the bytes it takes in all (tag, data and padding); the small form keeps its data in
    // `small` (4 bytes).
    struct Tag {
        uint32_t type = 0;
        uint64_t bytes = 0;
        uint64_t span = 0;
        bool is_small = false;
        unsigned char small[4] = {};
    };
    bool tag(Source &src, uint64_t left, Tag &t, const char *what) {
        unsigned char b[8];
        if (left < 8 || !src.read(b, 8)) return fail(std::string("the ") + what + " is cut short");
        const uint32_t first = word(b);
        if ((first >> 16) != 0) {
            t.is_small = true;
            t.type = first & 0xFFFF;
            t.bytes = first >> 16;
            t.span = 8;
            std::memcpy(t.small, b + 4, 4);
            if (t.bytes > 4) return fail(std::string("the ") + what + " has a damaged tag");
            return true;
        }
        t.is_small = false;
        t.type = first;
        t.bytes = word(b + 4);
        t.span = 8 + (t.bytes + 7) / 8 * 8;
        if (t.span - 8 > left - 8 && !(t.type == kMatrix && t.bytes <= left - 8))
            return fail(std::string("the ") + what + " of " + std::to_string(t.bytes) + " bytes ends beyond the element that holds it");
        return true;
    }
    // The data of a tag that is not small, with its padding.
    bool skip_data(Source &src, const Tag &t) { return t.is_small || src.skip(t.span - 8) || fail("an element is cut short"); }

    // An array element (miMATRIX) of `bytes` bytes, its tag read.
    bool matrix(Source &src, uint64_t bytes, int depth) {
        if (bytes == 0) return true;  // an empty cell or field
        if (depth > kMaxDepth) return fail("arrays are nested too deeply");
        uint64_t left = bytes;
        Tag t;
        // Array flags: the class in the low byte, complex in bit 11.
        if (!tag(src, left, t, "array flags") || t.type != kUint32 || t.bytes != 8 || t.is_small)
            return fail("an array has damaged flags");
        unsigned char flags[8];
        if (!src.read(flags, 8)) return fail("an array is cut short");
        left -= 16;
        const uint32_t cls = word(flags) & 0xFF;
        const bool complex = (word(flags) & 0x800) != 0;
        // Dimensions: at least two.
        if (!tag(src, left, t, "dimensions") || t.type != kInt32 || t.bytes < 8 || t.bytes % 4 != 0)
            return fail("an array has damaged dimensions");
        uint64_t elements = 1;
        bool overflow = false;
        const uint64_t rank = t.bytes / 4;
        for (uint64_t i = 0; i < rank; ++i) {
            unsigned char d[4];
            if (t.is_small) std::memcpy(d, t.small + 4 * i, 4);
            else if (!src.read(d, 4)) return fail("an array is cut short");
            const int32_t dim = static_cast<int32_t>(word(d));
            if (dim < 0) return fail("an array has a negative dimension");
            if (__builtin_mul_overflow(elements, static_cast<uint64_t>(dim), &elements)) overflow = true;
        }
        if (overflow) return fail("an array declares more elements than any file holds");
        if (!t.is_small && t.span - 8 > t.bytes && !src.skip(t.span - 8 - t.bytes)) return fail("an array is cut short");
        left -= t.span;
        // The name.
        if (!tag(src, left, t, "array name") || (t.type != kInt8 && t.type != kUint8 && t.type != kUtf8) ||
            !skip_data(src, t))
            return fail("an array has a damaged name");
        left -= t.span;

        if (cls == kCellClass) return elements_of(src, left, elements, depth);
        if (cls == kStructClass || cls == kObjectClass) {
            if (cls == kObjectClass) {
                if (!tag(src, left, t, "class name") || !skip_data(src, t)) return fail("an object has a damaged class name");
                left -= t.span;
            }
            if (!tag(src, left, t, "field name length") || t.type != kInt32 || t.bytes != 4 || !t.is_small)
                return fail("a structure has a damaged field name length");
            const uint32_t name_length = word(t.small);
            left -= t.span;
            if (!tag(src, left, t, "field names") || (t.type != kInt8 && t.type != kUint8)) return fail("a structure has damaged field names");
            if (name_length == 0 ? t.bytes != 0 : t.bytes % name_length != 0) return fail("a structure has damaged field names");
            const uint64_t fields = name_length == 0 ? 0 : t.bytes / name_length;
            if (!skip_data(src, t)) return false;
            left -= t.span;
            uint64_t count = 0;
            if (__builtin_mul_overflow(elements, fields, &count)) return fail("a structure declares more fields than any file holds");
            return elements_of(src, left, count, depth);
        }
        if (cls == kSparseClass) {
            // Row indices, column starts, the values (and their imaginary parts).
            for (int part = 0; part < (complex ? 4 : 3) && left > 0; ++part) {
                if (!tag(src, left, t, "sparse array") || !skip_data(src, t)) return fail("a sparse array is damaged");
                left -= t.span;
            }
            return src.skip(left) || fail("an array is cut short");
        }
        if (cls == kCharClass || (cls >= 6 && cls <= kLastNumericClass)) {
            for (int part = 0; part < (complex ? 2 : 1); ++part) {
                if (!tag(src, left, t, "array data")) return false;
                const uint64_t size = type_size(t.type);
                if (size == 0) return fail("an array holds data of an unknown type");
                // Every element declared must be there (UTF-8 characters take a byte or more).
                if (t.bytes / size < elements) return fail("an array holds fewer values than its dimensions declare");
                if (!skip_data(src, t)) return false;
                left -= t.span;
            }
            return src.skip(left) || fail("an array is cut short");
        }
        // Function handles and other classes matio does not read as data: their bytes, whole.
        return src.skip(left) || fail("an array is cut short");
    }

    // `count` array elements filling (at most) `left` bytes.
    bool elements_of(Source &src, uint64_t left, uint64_t count, int depth) {
        if (count > left / 8) return fail("an array declares more elements than it holds");
        for (uint64_t i = 0; i < count; ++i) {
            Tag t;
            if (!tag(src, left, t, "array element")) return false;
            if (t.type != kMatrix || t.is_small) return fail("an array holds an element that is not an array");
            if (!matrix(src, t.bytes, depth + 1)) return false;
            if (t.span - 8 > t.bytes && !src.skip(t.span - 8 - t.bytes)) return fail("an array is cut short");
            left -= std::min(left, t.span);
        }
        return src.skip(left) || fail("an array is cut short");
    }

    bool fail(const std::string &what) {
        if (why.empty()) why = what;
        return false;
    }

private:
    bool swap_;
};

}  // namespace

Status check_mat5_layout(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    unsigned char head[128];
    const bool have_head = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    // matio goes by the version and byte order at 124-127 alone, whatever the text says: 0x0100
    // is level 5, 0x0200 the HDF5-based 7.3 (which HDF5 reads); anything else it would read as a
    // level 4 file, which is not read here.
    const bool big = have_head && head[126] == 'M' && head[127] == 'I';
    const bool little = have_head && head[126] == 'I' && head[127] == 'M';
    const unsigned version = !have_head ? 0 : big ? (head[124] << 8 | head[125]) : (head[125] << 8 | head[124]);
    if ((big || little) && version == 0x0200) return Status::ok();
    if (!(big || little) || version != 0x0100)
        return read_failure(Error::kBadInput, path, "not a MAT-file of a version this program reads (level 5 or 7.3)");
    Checker check(big);  // "MI": written in the other byte order
    long at = 128;
    while (at < size) {
        unsigned char tag[8];
        if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(tag, 1, sizeof tag, f) != sizeof tag)
            return read_failure(Error::kBadInput, path, FilePosition::offset(at), "the file is cut short");
        const uint32_t type = check.word(tag), bytes = check.word(tag + 4);
        if ((type >> 16) != 0) {  // a small element: type and count in 4 bytes, data in the next 4
            at += 8;
            continue;
        }
        if (at + 8 + static_cast<long>(bytes) > size)
            return read_failure(Error::kBadInput, path, FilePosition::offset(at),
                                "the file is cut short (an element of " + std::to_string(bytes) + " bytes ends beyond it)");
        bool ok = true;
        if (type == kMatrix) {
            FileSource src(f);
            ok = check.matrix(src, bytes, 0);
        } else if (type == kCompressed) {
            // One element, inflated; the stream must hold all of it.
            InflateSource src(f, bytes);
            Checker::Tag t;
            ok = check.tag(src, UINT64_MAX, t, "compressed element");
            if (ok && t.type == kMatrix && !t.is_small) ok = check.matrix(src, t.bytes, 0);
            else if (ok && !t.is_small) ok = src.skip(t.span - 8) || check.fail("a compressed element is damaged");
        }
        if (!ok)
            return read_failure(Error::kBadInput, path, FilePosition::offset(at), "the file is damaged: " + check.why);
        long next = at + 8 + static_cast<long>(bytes);
        if (type != kCompressed) next = (next + 7) / 8 * 8;
        at = next;
    }
    return Status::ok();
}

namespace {

// An array's flags, dimensions and name, its tag read and `left` the bytes of its contents; on
// return `left` is what follows the name.
struct ArrayHead {
    uint32_t cls = 0;
    uint64_t rank = 0;
    uint64_t rows = 0, cols = 0;  // cols: the product of every dimension after the first
    std::string name;
};

bool read_head(Source &src, Checker &check, uint64_t &left, ArrayHead &h) {
    Checker::Tag t;
    if (!check.tag(src, left, t, "array flags") || t.type != kUint32 || t.bytes != 8 || t.is_small)
        return check.fail("an array has damaged flags");
    unsigned char flags[8];
    if (!src.read(flags, 8)) return check.fail("an array is cut short");
    left -= 16;
    h.cls = check.word(flags) & 0xFF;
    if (!check.tag(src, left, t, "dimensions") || t.type != kInt32 || t.bytes < 8 || t.bytes % 4 != 0 || t.is_small)
        return check.fail("an array has damaged dimensions");
    h.rank = t.bytes / 4;
    h.cols = 1;
    for (uint64_t i = 0; i < h.rank; ++i) {
        unsigned char d[4];
        if (!src.read(d, 4)) return check.fail("an array is cut short");
        const uint64_t dim = static_cast<uint32_t>(check.word(d)) & 0x7FFFFFFF;
        if (i == 0) h.rows = dim;
        else if (__builtin_mul_overflow(h.cols, dim, &h.cols)) return check.fail("an array declares too many elements");
    }
    if (t.span - 8 > t.bytes && !src.skip(t.span - 8 - t.bytes)) return check.fail("an array is cut short");
    left -= t.span;
    if (!check.tag(src, left, t, "array name") || (t.type != kInt8 && t.type != kUint8 && t.type != kUtf8))
        return check.fail("an array has a damaged name");
    if (t.is_small) {
        h.name.assign(reinterpret_cast<const char *>(t.small), static_cast<size_t>(t.bytes));
    } else {
        h.name.resize(static_cast<size_t>(t.bytes));
        if (!src.read(reinterpret_cast<unsigned char *>(h.name.data()), t.bytes) || !src.skip(t.span - 8 - t.bytes))
            return check.fail("an array is cut short");
    }
    left -= t.span;
    return true;
}

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }

// Characters of `type` (UTF-16 units, UTF-8 or single bytes read as Latin 1) to UTF-8.
std::string chars_to_utf8(uint32_t type, const unsigned char *data, size_t n, bool swap, int &bad,
                          std::vector<uint16_t> &units) {
    if (type == kUtf8) return std::string(reinterpret_cast<const char *>(data), n);
    if (type == kUint16 || type == kUtf16 || type == kInt16) {
        units.resize(n / 2);
        std::memcpy(units.data(), data, units.size() * 2);
        if (swap)
            for (uint16_t &u : units) u = swap16(u);
    } else {
        units.assign(data, data + n);
    }
    return utf16_to_utf8(units.data(), units.size(), bad);
}

// The texts of one level 5 array, read in order from the file: the cells of a cell vector from
// the element's bytes (inflated when compressed), the rows of a character matrix a slice at a
// time from the columns it keeps them in.
class Mat5Texts : public TextColumn {
public:
    Mat5Texts(std::string path, long at, uint32_t bytes, bool compressed, bool swap)
        : path_(std::move(path)), at_(at), bytes_(bytes), compressed_(compressed), swap_(swap), check_(swap) {}
    ~Mat5Texts() override {
        src_.reset();
        if (f_ != nullptr) std::fclose(f_);
    }
    bool whole_only = false;  // a compressed character matrix

    Status restart() override {
        src_.reset();
        check_.why.clear();
        if (f_ == nullptr) {
            f_ = std::fopen(path_.c_str(), "rb");
            if (f_ == nullptr) return read_failure(Error::kNoAccess, path_, std::strerror(errno));
            std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
        }
        if (std::fseek(f_, at_ + 8, SEEK_SET) != 0) return damaged();
        uint64_t left = bytes_;
        if (compressed_) {
            src_ = std::make_unique<InflateSource>(f_, bytes_);
            Checker::Tag t;
            if (!check_.tag(*src_, UINT64_MAX, t, "compressed element") || t.type != kMatrix || t.is_small) return damaged();
            left = t.bytes;
        } else {
            src_ = std::make_unique<FileSource>(f_);
        }
        ArrayHead h;
        if (!read_head(*src_, check_, left, h)) return damaged();
        name_ = h.name;
        done_ = 0;
        if (h.cls == kCellClass) {
            cell_ = true;
            count_ = h.rank == 2 ? h.rows * h.cols : 0;
            left_ = left;
            return Status::ok();
        }
        if (h.cls != kCharClass || h.rank != 2) return Status::error(Error::kUnsuitable);
        cell_ = false;
        rows_ = h.rows;
        width_ = h.cols;
        count_ = rows_;
        if (rows_ * width_ == 0) return Status::ok();
        if (compressed_) {
            whole_only = true;
            return Status::ok();
        }
        Checker::Tag t;
        if (!check_.tag(*src_, left, t, "array data")) return damaged();
        type_ = t.type;
        unit_ = type_size(type_);
        if (unit_ == 0 || unit_ > 2) return Status::error(Error::kUnsuitable);
        data_bytes_ = t.bytes;
        if (t.is_small) small_.assign(t.small, t.small + t.bytes);
        else data_at_ = std::ftell(f_);
        if (data_bytes_ < rows_ * width_ * unit_) return damaged("an array holds fewer values than its dimensions declare");
        return Status::ok();
    }

    Status next(size_t n, std::vector<std::string> &out, int &bad) override {
        out.clear();
        return cell_ ? next_cells(n, out, bad) : next_rows(n, out, bad);
    }

private:
    Status next_cells(size_t n, std::vector<std::string> &out, int &bad) {
        while (out.size() < n && done_ < count_) {
            Checker::Tag t;
            if (!check_.tag(*src_, left_, t, "array element") || t.type != kMatrix || t.is_small) return damaged();
            left_ -= std::min(left_, t.span);
            ++done_;
            if (t.bytes == 0) {
                out.emplace_back();
                continue;
            }
            uint64_t left = t.bytes;
            ArrayHead h;
            if (!read_head(*src_, check_, left, h)) return damaged();
            const bool empty = h.rows * h.cols == 0;
            if (h.cls != kCharClass || h.rank != 2 || (!empty && h.rows != 1)) return Status::error(Error::kUnsuitable);
            if (empty) {
                out.emplace_back();
            } else {
                Checker::Tag d;
                if (!check_.tag(*src_, left, d, "array data")) return damaged();
                const uint64_t unit = type_size(d.type);
                if (unit == 0 || unit > 2 || d.bytes / unit < h.cols) return damaged("a text holds fewer characters than it declares");
                const unsigned char *data = d.small;
                if (!d.is_small) {
                    buf_.resize(static_cast<size_t>(d.bytes));
                    if (!src_->read(buf_.data(), d.bytes) || !src_->skip(d.span - 8 - d.bytes)) return damaged();
                    data = buf_.data();
                }
                left -= d.span;
                // UTF-8 characters take a byte or more each: all of the bytes are the text.
                const size_t used = d.type == kUtf8 ? static_cast<size_t>(d.bytes) : static_cast<size_t>(h.cols * unit);
                out.push_back(chars_to_utf8(d.type, data, used, swap_, bad, units_));
            }
            if (!src_->skip(left + (t.span - 8 - t.bytes))) return damaged();
        }
        return Status::ok();
    }

    Status next_rows(size_t n, std::vector<std::string> &out, int &bad) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, count_ - done_));
        if (take == 0) return Status::ok();
        out.resize(take);
        if (width_ == 0) {
            done_ += take;
            return Status::ok();
        }
        // A single row of UTF-8 is all of its bytes.
        if (type_ == kUtf8 && rows_ == 1) {
            buf_.resize(static_cast<size_t>(data_bytes_));
            if (!fetch(0, buf_.size(), buf_.data())) return damaged("the file is cut short");
            std::string &row = out[0];
            row.assign(reinterpret_cast<const char *>(buf_.data()), buf_.size());
            while (!row.empty() && row.back() == ' ') row.pop_back();
            done_ = 1;
            return Status::ok();
        }
        const size_t w = static_cast<size_t>(width_), unit = static_cast<size_t>(unit_);
        buf_.resize(take * w * unit);
        for (size_t j = 0; j < w; ++j)
            if (!fetch((j * rows_ + done_) * unit, take * unit, buf_.data() + j * take * unit))
                return damaged("the file is cut short");
        std::vector<unsigned char> row(w * unit);
        for (size_t i = 0; i < take; ++i) {
            for (size_t j = 0; j < w; ++j) std::memcpy(row.data() + j * unit, buf_.data() + (j * take + i) * unit, unit);
            std::string text = chars_to_utf8(type_, row.data(), row.size(), swap_, bad, units_);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out[i] = std::move(text);
        }
        done_ += take;
        return Status::ok();
    }

    bool fetch(uint64_t offset, size_t n, unsigned char *to) {
        if (!small_.empty()) {
            if (offset + n > small_.size()) return false;
            std::memcpy(to, small_.data() + offset, n);
            return true;
        }
        while (n > 0) {
            const ssize_t got = ::pread(fileno(f_), to, n, static_cast<off_t>(data_at_ + offset));
            if (got <= 0) return false;
            to += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    Status damaged(const std::string &what = "") const {
        const std::string why = !what.empty() ? what : !check_.why.empty() ? check_.why : "an array is damaged";
        return read_failure(Error::kBadInput, path_, "variable " + name_ + ": the file is damaged: " + why);
    }

    std::string path_;
    long at_;
    uint64_t bytes_;
    bool compressed_;
    bool swap_;
    Checker check_;
    std::FILE *f_ = nullptr;
    std::unique_ptr<Source> src_;
    std::string name_;
    bool cell_ = false;
    uint64_t count_ = 0, done_ = 0, left_ = 0;
    // A character matrix.
    uint64_t rows_ = 0, width_ = 0, unit_ = 0, data_bytes_ = 0;
    uint32_t type_ = 0;
    long data_at_ = 0;
    std::vector<unsigned char> small_;
    std::vector<unsigned char> buf_;
    std::vector<uint16_t> units_;
};

}  // namespace

std::unique_ptr<TextColumn> open_mat5_texts(const std::string &path, const std::string &name, Status &st) {
    st = Status::ok();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        st = read_failure(Error::kNoAccess, path, std::strerror(errno));
        return nullptr;
    }
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    unsigned char head[128];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) {
        st = read_failure(Error::kBadInput, path, "the file is cut short");
        return nullptr;
    }
    const bool swap = head[126] == 'M' && head[127] == 'I';
    Checker check(swap);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    // The first array of that name, as matio finds it.
    for (long at = 128; at + 8 <= size;) {
        unsigned char tag[8];
        if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(tag, 1, sizeof tag, f) != sizeof tag) break;
        const uint32_t type = check.word(tag), bytes = check.word(tag + 4);
        if ((type >> 16) != 0) {
            at += 8;
            continue;
        }
        ArrayHead h;
        bool found = false;
        if (type == kMatrix) {
            FileSource src(f);
            uint64_t left = bytes;
            found = read_head(src, check, left, h) && h.name == name;
        } else if (type == kCompressed) {
            InflateSource src(f, bytes);
            Checker::Tag t;
            uint64_t left = 0;
            found = check.tag(src, UINT64_MAX, t, "compressed element") && t.type == kMatrix && !t.is_small &&
                    (left = t.bytes, read_head(src, check, left, h)) && h.name == name;
        }
        if (found) {
            auto texts = std::make_unique<Mat5Texts>(path, at, bytes, type == kCompressed, swap);
            st = texts->restart();
            if (!st || texts->whole_only) return nullptr;
            return texts;
        }
        long next = at + 8 + static_cast<long>(bytes);
        if (type != kCompressed) next = (next + 7) / 8 * 8;
        at = next;
    }
    return nullptr;
}

}  // namespace qxe::matlab
