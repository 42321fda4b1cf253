// The S-PLUS family's face to the table of formats: binary objects (data frames) read and
// written by QXF_SPLUS, in either byte order, and text dumps read.
#include "engine/formats/format_factories.h"
#include <cstring>

#include "engine/formats/splus/splus_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_sobject_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return splus::open_sobject_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_sobject_writer() { return splus::make_sobject_writer(); }

bool sniff_sobject(const unsigned char *head, size_t n) {
    return (n >= sizeof splus::kMagic && std::memcmp(head, splus::kMagic, sizeof splus::kMagic) == 0) ||
           splus::looks_like_sdump(head, n);
}

}  // namespace qxe::formats
