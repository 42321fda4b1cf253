// SPSS system files (engine format 22): the driver's factories.
#include "engine/formats/spss/spss_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/formats/shared/output_text.h"

namespace qxe::spss {

int spss_code_page(const std::string &charset) {
    const std::string key = rstat::charset_key(charset);
    if (key.empty() || key == "SYSTEM" || key == "UTF8") return 65001;
    // Windows code page numbers, as system files give them (and readers map them back).
    static const struct {
        const char *name;
        int code;
    } kCodes[] = {
        {"ASCII", 20127},       {"USASCII", 20127},     {"ISO88591", 28591},   {"LATIN1", 28591},
        {"ISO88592", 28592},    {"LATIN2", 28592},      {"ISO88593", 28593},   {"ISO88594", 28594},
        {"ISO88595", 28595},    {"ISO88596", 28596},    {"ISO88597", 28597},   {"ISO88598", 28598},
        {"ISO88599", 28599},    {"LATIN5", 28599},      {"ISO885913", 28603},  {"ISO885915", 28605},
        {"LATIN9", 28605},      {"KOI8R", 20866},       {"KOI8U", 21866},      {"MACINTOSH", 10000},
        {"MACROMAN", 10000},    {"SHIFTJIS", 932},      {"SJIS", 932},         {"CP932", 932},
        {"GBK", 936},           {"CP936", 936},         {"CP949", 949},        {"UHC", 949},
        {"BIG5", 950},          {"CP950", 950},         {"EUCJP", 51932},      {"EUCKR", 51949},
        {"GB18030", 54936},
    };
    for (const auto &c : kCodes)
        if (key == c.name) return c.code;
    // CPnnn and WINDOWS-125n name their code page.
    for (const char *prefix : {"CP", "WINDOWS", "IBM"}) {
        const size_t n = std::strlen(prefix);
        if (key.size() <= n || key.compare(0, n, prefix) != 0) continue;
        int code = 0;
        for (size_t i = n; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9' || code > 100000) return 0;
            code = code * 10 + (key[i] - '0');
        }
        static const int kPages[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869, 874,
                                     1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
        return std::find(std::begin(kPages), std::end(kPages), code) != std::end(kPages) ? code : 0;
    }
    return 0;
}

bool looks_like_sav(const unsigned char *head, size_t n) {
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
