// The R family's face to the table of formats: R workspaces and serialized objects (QXF_RDATA).
#include "engine/formats/format_factories.h"
#include "engine/formats/rdata/rdata_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return rdata::open_rdata_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_rdata_writer() { return rdata::make_rdata_writer(); }

bool sniff_rdata(const unsigned char *head, size_t n) { return rdata::looks_like_rdata(head, n); }

}  // namespace qxe::formats
