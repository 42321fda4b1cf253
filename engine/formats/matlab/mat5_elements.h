// The elements of a level 5 MAT-file as our own code reads them: tags (the long form and the
// small one that keeps up to 4 bytes of data in the tag), an array's flags, dimensions and name,
// and the bytes of an element read in order from the file or inflated from a compressed element.
// The layout check, the listing of a file's arrays and the readers of their numbers and texts
// share them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab::mat5 {

// Data types of the tags and array classes of the format.
enum : uint32_t {
    kInt8 = 1, kUint8 = 2, kInt16 = 3, kUint16 = 4, kInt32 = 5, kUint32 = 6, kSingle = 7, kDouble = 9,
    kInt64 = 12, kUint64 = 13, kMatrix = 14, kCompressed = 15, kUtf8 = 16, kUtf16 = 17, kUtf32 = 18,
};
enum : uint32_t {
    kCellClass = 1, kStructClass = 2, kObjectClass = 3, kCharClass = 4, kSparseClass = 5, kDoubleClass = 6,
    kSingleClass = 7, kLastNumericClass = 15,
};
// Array flags beside the class.
enum : uint32_t { kLogicalFlag = 0x200, kComplexFlag = 0x800 };

// Bytes of one value of a data type; 0 for a type that holds no values.
uint64_t type_size(uint32_t type);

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
    bool read(unsigned char *to, uint64_t n) override;
    bool skip(uint64_t n) override;

private:
    std::FILE *f_;
};

// A compressed element: `in_bytes` bytes of the file from its current position, inflated. It
// reads the file by position, so that any number of them share one open file.
class InflateSource : public Source {
public:
    InflateSource(std::FILE *f, uint64_t in_bytes);
    ~InflateSource() override;
    InflateSource(const InflateSource &) = delete;
    InflateSource &operator=(const InflateSource &) = delete;
    bool read(unsigned char *to, uint64_t n) override;
    bool skip(uint64_t n) override;

private:
    int fd_;
    long at_;  // the next byte of the file to read
    uint64_t left_;
    z_stream z_{};
    bool ok_ = false;
    bool ended_ = false;
    std::vector<unsigned char> in_ = std::vector<unsigned char>(16384);
};

// Reads tags in the file's byte order and keeps the first fault it meets.
class Checker {
public:
    explicit Checker(bool swap) : swap_(swap) {}
    std::string why;  // of the first fault found

    bool swapped() const { return swap_; }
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
    bool tag(Source &src, uint64_t left, Tag &t, const char *what);
    // The data of a tag that is not small, with its padding.
    bool skip_data(Source &src, const Tag &t);

    // An array element (miMATRIX) of `bytes` bytes, its tag read: every element inside it whole.
    bool matrix(Source &src, uint64_t bytes, int depth);
    // `count` array elements filling (at most) `left` bytes.
    bool elements_of(Source &src, uint64_t left, uint64_t count, int depth);

    bool fail(const std::string &what) {
        if (why.empty()) why = what;
        return false;
    }

private:
    bool swap_;
};

// An array's flags, dimensions and name.
struct ArrayHead {
    uint32_t cls = 0;
    uint32_t flags = 0;  // the whole flags word (class in the low byte)
    uint64_t rank = 0;
    uint64_t rows = 0, cols = 0;  // cols: the product of every dimension after the first
    std::string name;
};

// Reads the head of an array whose tag has been read, `left` the bytes of its contents; on return
// `left` is what follows the name.
bool read_head(Source &src, Checker &check, uint64_t &left, ArrayHead &h);

// Characters of `type` (UTF-16 units, UTF-8 or single bytes read as Latin 1) to UTF-8; `units`
// is scratch space.
std::string chars_to_utf8(uint32_t type, const unsigned char *data, size_t n, bool swap, int &bad,
                          std::vector<uint16_t> &units);

// Where an array's element is in the file: its tag at `at`, `bytes` of contents after it.
struct ElementPlace {
    long at = 0;
    uint32_t bytes = 0;
    bool compressed = false;
};

// The top-level elements of a level 5 file one after another (small elements and elements that
// are no array are passed over).
class TopLevel {
public:
    TopLevel(std::FILE *f, bool swap);
    // The next array's place and head; false at the end of the file or when an array's head is
    // damaged (`check().why` then says why).
    bool next(ElementPlace &place, ArrayHead &head);
    Checker &check() { return check_; }

private:
    std::FILE *f_;
    Checker check_;
    long size_ = 0;
    long at_ = 128;
};

// Opens the array at `place` and reads its head: `src` is the source its contents are then read
// from (the file, or the inflated element), `left` the bytes that follow the name.
bool open_array(std::FILE *f, const ElementPlace &place, Checker &check, std::unique_ptr<Source> &src,
                uint64_t &left, ArrayHead &head);

// Copies `n` bytes of `src` into `to` (a scratch file); false when either fails.
bool spill(Source &src, uint64_t n, std::FILE *to);

// The texts of the array at `place` (a cell vector or a character matrix), read a slice of rows
// at a time.
std::unique_ptr<TextColumn> open_mat5_texts(const std::string &path, const ElementPlace &place, bool swap, Status &st);

}  // namespace qxe::matlab::mat5
