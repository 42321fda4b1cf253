// The dBASE family's face to the table of formats: .dbf tables read by either code (QXF_DBASE,
// QXF_FOXPRO; the table's own version is read), written as dBASE III or IV (QXF_DBASE, by the
// version setting) or FoxPro (QXF_FOXPRO).
#include "engine/formats/dbase/dbase_internal.h"
#include "engine/formats/format_factories.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_dbf_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return dbase::open_dbf_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_dbase_writer() { return dbase::make_dbf_writer(false); }
std::unique_ptr<Writer> make_foxpro_writer() { return dbase::make_dbf_writer(true); }

}  // namespace qxe::formats
