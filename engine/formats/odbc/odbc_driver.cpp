// The ODBC family's face to the table of formats: ODBC data sources (QXF_ODBC) and the database
// servers, which are reached through the same driver with the connection the user gives.
#include "engine/formats/format_factories.h"
#include "engine/formats/odbc/odbc_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_odbc_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)path;  // a data source is named by the read side's database parameters
    return odbc::open_reader(ctx, st);
}

std::unique_ptr<Writer> make_odbc_writer() { return odbc::make_writer(); }

}  // namespace qxe::formats
