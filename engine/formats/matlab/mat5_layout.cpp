// The check of a level 5 MAT-file's layout before it is read: every element, at the top and
// inside arrays (compressed ones inflated on the way), must be whole, hold what its tag says and
// fit in the element around it. The readers after it go by the counts they read: a cell or
// structure array that declares millions of elements, a short character array, a cut file are
// refused here with a message.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/formats/matlab/mat5_elements.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::matlab {

using namespace mat5;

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
    // The version and byte order at 124-127 decide, whatever the text says: 0x0100 is level 5,
    // 0x0200 the HDF5-based 7.3 (which HDF5 reads); a level 4 file (no such header) is not read.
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

}  // namespace qxe::matlab
