// SPSS portable files (engine format 13): the driver's factories and the shared helpers.
#include "engine/formats/spss/por_driver.h"

#include <cstring>

#include "engine/formats/spss/spss_formats.h"

namespace qxe::por {

bool looks_like_por(const unsigned char *head, size_t n) {
    // Five 40-byte vanity blocks, the second of which starts with the format's name; the first
    // line may have been broken early by a transfer that trimmed trailing spaces.
    static const char kName[] = "SPSS PORT FILE";
    const size_t limit = n < 300 ? n : 300;
    for (size_t i = 0; i + sizeof(kName) - 1 <= limit; ++i)
        if (std::memcmp(head + i, kName, sizeof(kName) - 1) == 0) return true;
    return false;
}

namespace {

struct FormatName {
    int type;
    const char *word;
};

const FormatName kFormats[] = {
    {1, "A"},         {2, "AHEX"},      {3, "COMMA"},  {4, "DOLLAR"}, {5, "F"},      {6, "IB"},
    {7, "PIBHEX"},    {8, "P"},         {9, "PIB"},    {10, "PK"},    {11, "RB"},    {12, "RBHEX"},
    {15, "Z"},        {16, "N"},        {17, "E"},     {20, "DATE"},  {21, "TIME"},  {22, "DATETIME"},
    {23, "ADATE"},    {24, "JDATE"},    {25, "DTIME"}, {26, "WKDAY"}, {27, "MONTH"}, {28, "MOYR"},
    {29, "QYR"},      {30, "WKYR"},     {31, "PCT"},   {32, "DOT"},   {33, "CCA"},   {34, "CCB"},
    {35, "CCC"},      {36, "CCD"},      {37, "CCE"},   {38, "EDATE"}, {39, "SDATE"}, {40, "MTIME"},
    {41, "YMDHMS"},   {85, "MTIME"},    {86, "YMDHMS"},  // PSPP writes 40 and 41, other writers 85 and 86
};

}  // namespace

std::string format_word(int type) {
    for (const FormatName &f : kFormats)
        if (f.type == type) return f.word;
    return {};
}

int format_type(const std::string &word) {
    for (const FormatName &f : kFormats)
        if (word == f.word) return f.type;
    return 0;
}

std::string por_name(const std::string &name) {
    // The portable character set has no letters beyond ASCII: each other character becomes '_'.
    // So does '#', which PSPP takes for '$' in a portable file.
    std::string ascii;
    for (size_t i = 0; i < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) < 0x80) {
            ascii.push_back(name[i] == '#' ? '_' : name[i]);
            continue;
        }
        while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
        ascii.push_back('_');
    }
    return spss::spss_name(ascii, 8, true);
}

FormatDriver por_driver() {
    return FormatDriver{
        kPorFormat,
        "SPSS Portable File",
        [](const std::string &path, DriverContext &ctx, Status &st) { return open_por_reader(path, ctx, st); },
        [] { return make_por_writer(); },
        [](const unsigned char *head, size_t n) { return looks_like_por(head, n); },
    };
}

const DriverRegistration kRegistration(por_driver());

}  // namespace qxe::por
