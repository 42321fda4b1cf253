// SAS transport (engine format 12): the driver's factories and the shared helpers.
#include "engine/formats/sas/xport_driver.h"

#include <filesystem>

#include "engine/core/transcoder.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/formats/sas/xport_library.h"

namespace qxe::xport {

std::string xport_charset(const std::string &side_charset) {
    std::string name;
    for (char ch : side_charset)
        if (ch != ' ') name += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (name.empty() || name == "system") return "WINDOWS-1252";
    return Transcoder::canonical_name(side_charset);
}

int xport_version(const std::string &version_text) {
    std::string t;
    for (char ch : version_text)
        if (ch != ' ') t += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (t.empty() || t == "5" || t == "6" || t == "y" || t == "yes") return 5;
    if (t == "8" || t == "9" || t == "n" || t == "no") return 8;
    return 0;
}

std::string xport_dataset_name(const std::string &path, int version) {
    std::string name = sas::sas_name(std::filesystem::path(path).stem().string(), version == 8 ? 32 : 8);
    for (char &ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return name;
}

FormatDriver xport_driver() {
    return FormatDriver{
        kXportFormat,
        "SAS Transport",
        [](const std::string &path, DriverContext &ctx, Status &st) { return open_xport_reader(path, ctx, st); },
        [] { return make_xport_writer(); },
        [](const unsigned char *head, size_t n) { return looks_like_xport(head, n); },
    };
}

const DriverRegistration kRegistration(xport_driver());

}  // namespace qxe::xport
