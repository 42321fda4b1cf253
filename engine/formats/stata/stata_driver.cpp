// The Stata family's face to the table of formats: Stata data files (QXF_STATA).
#include "engine/formats/format_factories.h"
#include "engine/formats/stata/stata_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_dta_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return stata::open_stata_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_dta_writer() { return stata::make_stata_writer(); }

bool sniff_dta(const unsigned char *head, size_t n) { return stata::looks_like_stata(head, n); }

}  // namespace qxe::formats
