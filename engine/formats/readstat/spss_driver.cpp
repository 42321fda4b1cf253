// SPSS system files (engine format 22): the driver's factories.
#include "formats/readstat/spss_driver.h"

#include <cstring>

namespace qxe::spss {

// Describes the SPSS format as a driver record of reader and writer factories and a signature
// check, passed to a registration object during static initialization.
bool looks_like_sav(const unsigned char *head, size_t n) {
    // Testing n first keeps memcmp from reading beyond a short head.
    return n >= 4 && (std::memcmp(head, "$FL2", 4) == 0 || std::memcmp(head, "$FL3", 4) == 0);
}

FormatDriver spss_driver() {
    return FormatDriver{
        kSpssFormat,
        "SPSS",
        [](const std::string &path, DriverContext &ctx, Status &st) { return open_spss_reader(path, ctx, st); },
        [] { return make_spss_writer(); },
        [](const unsigned char *head, size_t n) { return looks_like_sav(head, n); },
    };
}

const DriverRegistration kRegistration(spss_driver());

}  // namespace qxe::spss
