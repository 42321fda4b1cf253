// The elements of a level 5 MAT-file: tags, array heads, and their bytes read from the file or
// inflated (see mat5_elements.h).
#include "engine/formats/matlab/mat5_elements.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab::mat5 {
namespace {

// Checker::matrix and elements_of call each other for nested arrays, so this bounds the stack they
// use. An outermost array has depth 0, so depths 0 to 32 pass and 33 is refused.
constexpr int kMaxDepth = 32;

// The shift is done in int and the cast drops what lies above 16 bits: 0x1234 gives 0x123412, then
// 0x3412.
uint16_t swap16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }

}  // namespace

uint64_t type_size(uint32_t type) {
    switch (type) {
        case kInt8: case kUint8: case kUtf8: return 1;
        case kInt16: case kUint16: case kUtf16: return 2;
        case kInt32: case kUint32: case kSingle: case kUtf32: return 4;
        case kDouble: case kInt64: case kUint64: return 8;
        // Covers kMatrix and kCompressed as well as unknown numbers. Callers must test for 0
        // before they divide by the result.
        default: return 0;
    }
}

bool FileSource::read(unsigned char *to, uint64_t n) { return std::fread(to, 1, n, f_) == n; }

bool FileSource::skip(uint64_t n) {
    // A seek drops what the stream has buffered: short skips (padding, a cell's name) are read.
    if (n <= 256) {
        unsigned char sink[256];
        return n == 0 || std::fread(sink, 1, n, f_) == n;
    }
    // A seek may go past the end of the file and still succeed, so a cut file shows at the next
    // read and not here.
    return std::fseek(f_, static_cast<long>(n), SEEK_CUR) == 0;
}

// The stream must already stand at the first compressed byte, as its position is taken once, here.
// If ftell fails, inflateInit is not called and ok_ stays false, which makes later reads of one
// byte or more fail.
InflateSource::InflateSource(std::FILE *f, uint64_t in_bytes) : fd_(fileno(f)), at_(std::ftell(f)), left_(in_bytes) {
    ok_ = at_ >= 0 && inflateInit(&z_) == Z_OK;
}

InflateSource::~InflateSource() {
    if (ok_) inflateEnd(&z_);
}

bool InflateSource::read(unsigned char *to, uint64_t n) {
    while (n > 0) {
        if (!ok_ || ended_) return false;
        z_.next_out = to;
        // avail_out is a 32-bit count while n has 64 bits, so a very large read goes in turns of
        // at most 1 GiB.
        z_.avail_out = static_cast<uInt>(std::min<uint64_t>(n, 1u << 30));
        const uInt asked = z_.avail_out;
        // Input left over from an earlier call is still in in_, so the buffer is refilled once
        // zlib has used all of it. Refilling sooner would overwrite bytes not yet inflated.
        if (z_.avail_in == 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, in_.size()));
            if (want == 0) return false;
            for (size_t got = 0; got < want;) {
                // pread may return less than asked, hence the loop. It leaves the file offset
                // alone, so at_ has to be moved on by hand afterwards.
                const ssize_t n_read = ::pread(fd_, in_.data() + got, want - got, static_cast<off_t>(at_) + static_cast<off_t>(got));
                if (n_read <= 0) return false;
                got += static_cast<size_t>(n_read);
            }
            at_ += static_cast<long>(want);
            left_ -= want;
            z_.next_in = in_.data();
            z_.avail_in = static_cast<uInt>(want);
        }
        const int rc = inflate(&z_, Z_NO_FLUSH);
        const uInt made = asked - z_.avail_out;
        to += made;
        n -= made;
        // The stream's last bytes may come with this code, so it is no failure in itself: if n is
        // now 0 the read succeeds, otherwise the next turn sees ended_ and returns false.
        if (rc == Z_STREAM_END) ended_ = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && made > 0)) return false;
    }
    return true;
}
// Deflated data has no positions to seek to, so skipping means inflating and dropping the bytes,
// and costs as much as reading them.
bool InflateSource::skip(uint64_t n) {
    unsigned char sink[16384];
    while (n > 0) {
        const uint64_t step = std::min<uint64_t>(n, sizeof sink);
        if (!read(sink, step)) return false;
        n -= step;
    }
    return true;
}

bool Checker::tag(Source &src, uint64_t left, Tag &t, const char *what) {
    unsigned char b[8];
    if (left < 8 || !src.read(b, 8)) return fail(std::string("the ") + what + " is cut short");
    const uint32_t first = word(b);
    // In the long form the first word is the type alone, so its upper half is 0. In the small form
    // that half is the byte count: 0x00040005 is type 5 (kInt32) with 4 bytes of data, held in the
    // second word.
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
    // Data is padded to a multiple of 8: 10 bytes take 16, for a span of 24. The sum is made in 64
    // bits, so a count near 4 GiB does not wrap.
    t.span = 8 + (t.bytes + 7) / 8 * 8;
    // left is at least 8 here, so left - 8 cannot wrap. A kMatrix may lack room for its padding as
    // long as its data fits: with 28 bytes left, one of 20 bytes passes although its span is 32.
    if (t.span - 8 > left - 8 && !(t.type == kMatrix && t.bytes <= left - 8))
        return fail(std::string("the ") + what + " of " + std::to_string(t.bytes) + " bytes ends beyond the element that holds it");
    return true;
}
// A small tag's data was read along with the tag, so nothing remains to be skipped.
bool Checker::skip_data(Source &src, const Tag &t) { return t.is_small || src.skip(t.span - 8) || fail("an element is cut short"); }

// Walks the parts in their fixed order, with left counting down what remains of the array's
// contents. On success the source stands at the end of those contents, where elements_of goes on
// with the padding.
bool Checker::matrix(Source &src, uint64_t bytes, int depth) {
    if (bytes == 0) return true;  // an empty cell or field
    if (depth > kMaxDepth) return fail("arrays are nested too deeply");
    uint64_t left = bytes;
    Tag t;
    // Array flags: the class in the low byte, complex in bit 11.
    if (!tag(src, left, t, "array flags") || t.type != kUint32 || t.bytes != 8 || t.is_small)
        return fail("an array has damaged flags");
    unsigned char flags[8];
    if (!src.read(flags, 8)) return fail("an array is cut short");
    // 8 bytes of tag and 8 of flags.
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
        // An overflow is noted and the loop reads on, so a negative dimension further along is the
        // fault reported. The wrapped product is not used, as the function fails right after the
        // loop.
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
        // A name length of 0 is accepted when there are no names at all, and is kept out of the
        // division.
        if (name_length == 0 ? t.bytes != 0 : t.bytes % name_length != 0) return fail("a structure has damaged field names");
        // Names lie in slots of equal length: 96 bytes with a length of 32 make 3 fields. A 2 by 5
        // structure then holds 10 * 3 = 30 arrays, which elements_of walks.
        const uint64_t fields = name_length == 0 ? 0 : t.bytes / name_length;
        if (!skip_data(src, t)) return false;
        left -= t.span;
        uint64_t count = 0;
        if (__builtin_mul_overflow(elements, fields, &count)) return fail("a structure declares more fields than any file holds");
        return elements_of(src, left, count, depth);
    }
    // The loop also stops when left reaches 0, so a sparse array whose later parts are absent
    // passes.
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
            // The size comes from the data's own tag and not from the array's class, since numbers
            // may be stored in a smaller type than their class.
            const uint64_t size = type_size(t.type);
            if (size == 0) return fail("an array holds data of an unknown type");
            // Every element declared must be there (UTF-8 characters take a byte or more).
            if (t.bytes / size < elements) return fail("an array holds fewer values than its dimensions declare");
            if (!skip_data(src, t)) return false;
            left -= t.span;
        }
        return src.skip(left) || fail("an array is cut short");
    }
    // Function handles and other classes that hold no data to read: their bytes, whole.
    return src.skip(left) || fail("an array is cut short");
}

bool Checker::elements_of(Source &src, uint64_t left, uint64_t count, int depth) {
    // An element takes at least the 8 bytes of its tag, so 800 bytes hold at most 100. This stops
    // a huge declared count before the loop starts.
    if (count > left / 8) return fail("an array declares more elements than it holds");
    for (uint64_t i = 0; i < count; ++i) {
        Tag t;
        if (!tag(src, left, t, "array element")) return false;
        if (t.type != kMatrix || t.is_small) return fail("an array holds an element that is not an array");
        if (!matrix(src, t.bytes, depth + 1)) return false;
        if (t.span - 8 > t.bytes && !src.skip(t.span - 8 - t.bytes)) return fail("an array is cut short");
        // tag accepts an array whose padding runs past left, so the span can be the larger of the
        // two. Taking the smaller keeps left from wrapping below 0.
        left -= std::min(left, t.span);
    }
    return src.skip(left) || fail("an array is cut short");
}

// Reads the same parts as Checker::matrix but keeps their values. When it fails, h and left may be
// partly updated and should not be used.
bool read_head(Source &src, Checker &check, uint64_t &left, ArrayHead &h) {
    Checker::Tag t;
    if (!check.tag(src, left, t, "array flags") || t.type != kUint32 || t.bytes != 8 || t.is_small)
        return check.fail("an array has damaged flags");
    unsigned char flags[8];
    if (!src.read(flags, 8)) return check.fail("an array is cut short");
    left -= 16;
    h.flags = check.word(flags);
    h.cls = h.flags & 0xFF;
    if (!check.tag(src, left, t, "dimensions") || t.type != kInt32 || t.bytes < 8 || t.bytes % 4 != 0 || t.is_small)
        return check.fail("an array has damaged dimensions");
    h.rank = t.bytes / 4;
    // Dimensions after the first are folded into one: 4 by 3 by 2 gives rows 4 and cols 6, with
    // rank still 3.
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

// Characters of `type` (UTF-16 units, UTF-8 or single bytes read as Latin 1) to UTF-8.
std::string chars_to_utf8(uint32_t type, const unsigned char *data, size_t n, bool swap, int &bad,
                          std::vector<uint16_t> &units) {
    // These bytes are passed on as they are, without a check, and bad is left untouched.
    if (type == kUtf8) return std::string(reinterpret_cast<const char *>(data), n);
    if (type == kUtf32) {
        // Characters of 4 bytes: as UTF-16 units, a pair for those beyond the first 65,536.
        units.clear();
        for (size_t i = 0; i + 4 <= n; i += 4) {
            uint32_t c = 0;
            // Copied rather than read through a pointer, because data need not be aligned for
            // 4-byte values.
            std::memcpy(&c, data + i, 4);
            if (swap) c = __builtin_bswap32(c);
            if (c >= 0x10000 && c <= 0x10FFFF) {
                // For 0x1F600 this leaves 0xF600. Its upper bits, 0x3D, give 0xD83D and its lower
                // ten, 0x200, give 0xDE00.
                c -= 0x10000;
                units.push_back(static_cast<uint16_t>(0xD800 | c >> 10));
                units.push_back(static_cast<uint16_t>(0xDC00 | (c & 0x3FF)));
            } else {
                // Lone surrogates, and values beyond Unicode, become U+FFFD on the way to UTF-8.
                units.push_back(c > 0x10FFFF ? 0xD800 : static_cast<uint16_t>(c));
            }
        }
        return utf16_to_utf8(units.data(), units.size(), bad);
    }
    if (type == kUint16 || type == kUtf16 || type == kInt16) {
        units.resize(n / 2);
        std::memcpy(units.data(), data, units.size() * 2);
        if (swap)
            for (uint16_t &u : units) u = swap16(u);
    } else {
        // Each byte becomes a unit of the same value, which is what Latin 1 means: 0xE9 becomes
        // U+00E9.
        units.assign(data, data + n);
    }
    return utf16_to_utf8(units.data(), units.size(), bad);
}

TopLevel::TopLevel(std::FILE *f, bool swap) : f_(f), check_(swap) {
    std::fseek(f_, 0, SEEK_END);
    // If this fails, size_ is -1 and next finds no elements.
    size_ = std::ftell(f_);
}

bool TopLevel::next(ElementPlace &place, ArrayHead &head) {
    while (at_ + 8 <= size_) {
        unsigned char tag[8];
        if (std::fseek(f_, at_, SEEK_SET) != 0 || std::fread(tag, 1, sizeof tag, f_) != sizeof tag) return false;
        const uint32_t type = check_.word(tag), bytes = check_.word(tag + 4);
        const long at = at_;
        if ((type >> 16) != 0) {  // a small element: type and count in 4 bytes, data in the next 4
            at_ += 8;
            continue;
        }
        long next = at + 8 + static_cast<long>(bytes);
        // Compressed elements are not padded. From offset 128, one of 45 bytes is followed by the
        // next tag at 181; for other types that is 184.
        if (type != kCompressed) next = (next + 7) / 8 * 8;
        // Moved on before the array is opened, so a later call starts after this element whatever
        // becomes of it.
        at_ = next;
        if ((type != kMatrix && type != kCompressed) || bytes == 0) continue;
        place = ElementPlace{at, bytes, type == kCompressed};
        std::unique_ptr<Source> src;
        uint64_t left = 0;
        // False has two meanings here, told apart by check_.why: empty when the element is no
        // array, set when it is damaged.
        if (!open_array(f_, place, check_, src, left, head)) {
            // A compressed element that holds something other than an array is passed over.
            if (check_.why.empty()) continue;
            return false;
        }
        return true;
    }
    return false;
}

bool open_array(std::FILE *f, const ElementPlace &place, Checker &check, std::unique_ptr<Source> &src,
                uint64_t &left, ArrayHead &head) {
    // Steps over the 8-byte tag. This must come before the InflateSource is made, as that takes
    // its start from the stream's position.
    if (std::fseek(f, place.at + 8, SEEK_SET) != 0) return check.fail("the file is cut short");
    left = place.bytes;
    if (place.compressed) {
        src = std::make_unique<InflateSource>(f, place.bytes);
        Checker::Tag t;
        // The inflated size is not known beforehand, so no limit is set on the outer tag.
        if (!check.tag(*src, UINT64_MAX, t, "compressed element")) return false;
        if (t.type != kMatrix || t.is_small || t.bytes == 0) return false;  // no array: no fault
        // From here on left counts inflated bytes, not the compressed ones of place.bytes.
        left = t.bytes;
    } else {
        src = std::make_unique<FileSource>(f);
    }
    return read_head(*src, check, left, head);
}

bool spill(Source &src, uint64_t n, std::FILE *to) {
    // With n at 0 the buffer is empty, but then the loop does not run, so step is at least 1
    // whenever it is used.
    std::vector<unsigned char> buf(static_cast<size_t>(std::min<uint64_t>(n, 1u << 16)));
    while (n > 0) {
        const uint64_t step = std::min<uint64_t>(n, buf.size());
        if (!src.read(buf.data(), step) || std::fwrite(buf.data(), 1, step, to) != step) return false;
        n -= step;
    }
    // Mat5Texts reads the scratch file back with pread on its descriptor, which does not see bytes
    // still in the stream's buffer.
    return std::fflush(to) == 0;
}

}  // namespace qxe::matlab::mat5
