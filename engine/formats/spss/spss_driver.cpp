// The SPSS family's face to the table of formats: system files (QXF_SPSS) and portable files
// (QXF_SPSS_PORTABLE), their factories and how each is recognised.
#include <cstring>

#include "engine/formats/format_factories.h"
#include "engine/formats/spss/spss_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_sav_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return spss::open_spss_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_sav_writer() { return spss::make_spss_writer(); }

bool sniff_sav(const unsigned char *head, size_t n) {
    return n >= 4 && (std::memcmp(head, "$FL2", 4) == 0 || std::memcmp(head, "$FL3", 4) == 0);
}

std::unique_ptr<Reader> open_por_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return por::open_por_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_por_writer() { return por::make_por_writer(); }

bool sniff_por(const unsigned char *head, size_t n) {
    // Five 40-byte vanity blocks, the second of which starts with the format's name; the first
    // line may have been broken early by a transfer that trimmed trailing spaces.
    static const char kName[] = "SPSS PORT FILE";
    const size_t limit = n < 300 ? n : 300;
    for (size_t i = 0; i + sizeof(kName) - 1 <= limit; ++i)
        if (std::memcmp(head + i, kName, sizeof(kName) - 1) == 0) return true;
    return false;
}

}  // namespace qxe::formats
