// The gretl family's face to the table of formats: gretl data files (.gdt, plain or gzipped XML)
// read and written by QXF_GRETL.
#include "engine/formats/format_factories.h"
#include "engine/formats/gretl/gretl_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_gdt_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return gretl::open_gdt_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_gdt_writer() { return gretl::make_gdt_writer(); }

}  // namespace qxe::formats
