// The SAS family's face to the table of formats: data sets (read as QXF_SAS6 and QXF_SAS7,
// written as QXF_SAS7 in versions 7-8 and as QXF_SAS9) and transport libraries (QXF_SAS_XPORT).
#include "engine/formats/format_factories.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/xport_library.h"
#include "engine/qxcodes.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_sas6_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return sas::open_sas_reader(path, QXF_SAS6, ctx, st);
}

std::unique_ptr<Reader> open_sas7_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return sas::open_sas_reader(path, QXF_SAS7, ctx, st);
}

std::unique_ptr<Writer> make_sas8_writer() { return sas::make_sas_writer(8); }

std::unique_ptr<Writer> make_sas9_writer() { return sas::make_sas_writer(9); }

bool sniff_sas7bdat(const unsigned char *head, size_t n) { return sas::looks_like_sas7bdat(head, n); }

std::unique_ptr<Reader> open_xport_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return xport::open_xport_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_xport_writer() { return xport::make_xport_writer(); }

bool sniff_xport(const unsigned char *head, size_t n) { return xport::looks_like_xport(head, n); }

}  // namespace qxe::formats
