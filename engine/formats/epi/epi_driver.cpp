// The Epi Info family's face to the table of formats: Epi Info data files (.rec) read and
// written by QXF_EPI_INFO.
#include "engine/formats/epi/epi_internal.h"
#include "engine/formats/format_factories.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_rec_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return epi::open_rec_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_rec_writer() { return epi::make_rec_writer(); }

}  // namespace qxe::formats
