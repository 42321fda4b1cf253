// The SYSTAT family's face to the table of formats: rectangular data files (.syd, .sys) read and
// written by QXF_SYSTAT.
#include "engine/formats/format_factories.h"
#include "engine/formats/systat/systat_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_syd_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return systat::open_syd_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_syd_writer() { return systat::make_syd_writer(); }

}  // namespace qxe::formats
