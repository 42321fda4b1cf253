// The first bytes of a SAS data set: the magic number that marks version 7 and later, and the
// character-set code the header declares.
#include <cstring>

#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/shared/output_text.h"

namespace qxe::sas {

// Recognizes a SAS data set from its first bytes and translates character-set names into the
// numeric code its header carries. The two functions share no state: open_sas_reader and
// formats_kind ask the first about bytes they have read, and the writer's setup asks the second
// for the code it puts in the output header.
bool looks_like_sas7bdat(const unsigned char *head, size_t n) {
    static const unsigned char kMagic[32] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0xc2, 0xea, 0x81, 0x60, 0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92,
                                             0x08, 0x00, 0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};
    // The length is tested first, so memcmp does not run past a short read. A file under 32 bytes
    // is therefore not a data set, whatever it holds.
    return n >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

int sas_encoding_code(const std::string &charset) {
    // The codes SAS writes in a data set's header for the character sets it names.
    static const struct {
        // Compared exactly with the key, so a new entry must be spelled the way charset_key spells
        // its result. Aliases repeat a code: LATIN1 and ISO88591 both give 29.
        const char *name;
        int code;
    } kCodes[] = {
        {"UTF8", 20},         {"USASCII", 28},      {"ASCII", 28},        {"ISO88591", 29},    {"LATIN1", 29},
        {"ISO88592", 30},     {"LATIN2", 30},       {"ISO88593", 31},     {"ISO88594", 32},    {"ISO88595", 33},
        {"ISO88596", 34},     {"ISO88597", 35},     {"ISO88598", 36},     {"ISO88599", 37},    {"ISO885910", 38},
        {"ISO885911", 39},    {"ISO885915", 40},    {"LATIN9", 40},       {"CP437", 41},       {"CP850", 42},
        {"CP852", 43},        {"CP857", 44},        {"CP858", 45},        {"CP862", 46},       {"CP864", 47},
        {"CP865", 48},        {"CP866", 49},        {"CP869", 50},        {"CP874", 51},       {"WINDOWS1250", 60},
        {"CP1250", 60},       {"WINDOWS1251", 61},  {"CP1251", 61},       {"WINDOWS1252", 62}, {"CP1252", 62},
        {"WINDOWS1253", 63},  {"CP1253", 63},       {"WINDOWS1254", 64},  {"CP1254", 64},      {"WINDOWS1255", 65},
        {"CP1255", 65},       {"WINDOWS1256", 66},  {"CP1256", 66},       {"WINDOWS1257", 67}, {"CP1257", 67},
        {"WINDOWS1258", 68},  {"CP1258", 68},       {"MACROMAN", 69},     {"CP950", 118},      {"EUCTW", 119},
        {"BIG5", 123},        {"GB18030", 125},     {"WINDOWS936", 126},  {"CP936", 126},      {"EUCJP", 134},
        {"SHIFTJIS", 138},    {"SJIS", 138},        {"CP932", 138},       {"EUCKR", 140},      {"CP949", 141},
        {"ISO885914", 227},   {"ISO885913", 242},
    };
    const std::string key = rstat::charset_key(charset);
    for (const auto &c : kCodes)
        if (key == c.name) return c.code;
    // Zero means no entry matched; the writer's setup turns it into a "not supported" error.
    return 0;
}

}  // namespace qxe::sas
