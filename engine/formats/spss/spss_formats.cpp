// SPSS print formats, names and code pages.
#include "engine/formats/spss/spss_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/formats/shared/output_text.h"

namespace qxe::spss {
namespace {

enum class Shows { Number, Date, DateTime, Time, String, Other };

struct FormatType {
    const char *word;
    Shows shows;
    bool writable;  // a format this system writes back as it was read
};

const FormatType kTypes[] = {
    {"F", Shows::Number, true},       {"COMMA", Shows::Number, true},   {"DOT", Shows::Number, true},
    {"DOLLAR", Shows::Number, true},  {"PCT", Shows::Number, true},     {"E", Shows::Number, true},
    {"N", Shows::Number, true},       {"Z", Shows::Number, true},       {"CCA", Shows::Number, true},
    {"CCB", Shows::Number, true},     {"CCC", Shows::Number, true},     {"CCD", Shows::Number, true},
    {"CCE", Shows::Number, true},     {"WKDAY", Shows::Number, true},   {"MONTH", Shows::Number, true},
    {"P", Shows::Other, false},       {"PK", Shows::Other, false},      {"IB", Shows::Other, false},
    {"PIB", Shows::Other, false},     {"PIBHEX", Shows::Other, false},  {"RB", Shows::Other, false},
    {"RBHEX", Shows::Other, false},   {"DATE", Shows::Date, true},      {"ADATE", Shows::Date, true},
    {"EDATE", Shows::Date, true},     {"SDATE", Shows::Date, true},     {"JDATE", Shows::Date, true},
    {"QYR", Shows::Date, true},       {"MOYR", Shows::Date, true},      {"WKYR", Shows::Date, true},
    {"DATETIME", Shows::DateTime, true}, {"YMDHMS", Shows::DateTime, true}, {"TIME", Shows::Time, true},
    {"MTIME", Shows::Time, true},     {"DTIME", Shows::Time, true},     {"A", Shows::String, false},
    {"AHEX", Shows::String, false},
};

const FormatType *find_type(const std::string &word) {
    for (const FormatType &t : kTypes)
        if (word == t.word) return &t;
    return nullptr;
}

bool is_ascii_letter(unsigned char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool is_digit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

std::string upper_ascii(std::string s) {
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// The longest prefix of s of at most `limit` bytes that ends on a UTF-8 character boundary.
size_t utf8_prefix(const std::string &s, size_t limit) {
    if (s.size() <= limit) return s.size();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

bool is_reserved(const std::string &name) {
    static const char *const kReserved[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE",
                                            "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
    const std::string up = upper_ascii(name);
    for (const char *r : kReserved)
        if (up == r) return true;
    return false;
}

// A numeric print format that can be written as it is.
bool usable_number_format(const PrintFormat &f, Shows want) {
    const FormatType *t = find_type(f.type);
    if (t == nullptr || !t->writable || t->shows != want) return false;
    if (f.width < 1 || f.width > 40 || f.decimals < 0 || f.decimals > 16) return false;
    return f.decimals == 0 || f.decimals < f.width;
}

}  // namespace

bool parse_print_format(const std::string &text, PrintFormat &out) {
    size_t i = 0;
    std::string word;
    while (i < text.size() && is_ascii_letter(static_cast<unsigned char>(text[i]))) word.push_back(text[i++]);
    word = upper_ascii(word);
    if (find_type(word) == nullptr) return false;
    PrintFormat f;
    f.type = word;
    auto number = [&](int &n) {
        bool any = false;
        n = 0;
        while (i < text.size() && is_digit(static_cast<unsigned char>(text[i]))) {
            if (n < 100000) n = n * 10 + (text[i] - '0');
            ++i;
            any = true;
        }
        return any;
    };
    number(f.width);
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!number(f.decimals)) return false;
    }
    if (i != text.size()) return false;
    out = f;
    return true;
}

rstat::ColumnKind format_kind(const std::string &type) {
    const FormatType *t = find_type(upper_ascii(type));
    if (t == nullptr) return rstat::ColumnKind::Number;
    switch (t->shows) {
        case Shows::Date:
        case Shows::DateTime: return rstat::ColumnKind::Seconds1582;
        case Shows::Time: return rstat::ColumnKind::TimeSeconds;
        case Shows::String: return rstat::ColumnKind::String;
        default: return rstat::ColumnKind::Number;
    }
}

rstat::ColumnKind classify_variable(Variable &v) {
    if (is_string_type(v.target_type)) return rstat::ColumnKind::String;
    PrintFormat f;
    if (!parse_print_format(v.format, f)) return rstat::ColumnKind::Number;
    if (f.width > 0 && f.width <= 255) v.width = f.width;
    v.decimals = std::clamp(f.decimals, 0, 255);
    const FormatType *t = find_type(f.type);
    const int labelled = v.source_type & kVValueLabel;
    switch (t->shows) {
        case Shows::Date:
            v.source_type = labelled | kVDate;
            v.target_type = kTDate;
            return rstat::ColumnKind::Seconds1582;
        case Shows::DateTime:
            v.source_type = labelled | kVDateTime;
            v.target_type = kTDateTime;
            return rstat::ColumnKind::Seconds1582;
        case Shows::Time:
            v.source_type = labelled | kVTime;
            v.target_type = kTTime;
            return rstat::ColumnKind::TimeSeconds;
        default: return rstat::ColumnKind::Number;
    }
}

std::string print_format_for(const Variable &v, int string_width) {
    if (is_string_type(v.target_type)) return "A" + std::to_string(std::clamp(string_width, 1, 32767));
    PrintFormat own;
    const bool has_own = parse_print_format(v.format, own);
    switch (v.target_type) {
        case kTDate: return has_own && usable_number_format(own, Shows::Date) ? v.format : "DATE11";
        case kTDateTime: return has_own && usable_number_format(own, Shows::DateTime) ? v.format : "DATETIME20";
        case kTTime: return has_own && usable_number_format(own, Shows::Time) ? v.format : "TIME8";
        default: break;
    }
    if (has_own && usable_number_format(own, Shows::Number)) return v.format;
    const bool whole = v.target_type == kTByte || v.target_type == kTInt || v.target_type == kTLong;
    int width = std::clamp(v.width, 1, 40);
    int decimals = whole ? 0 : std::clamp(v.decimals, 0, 16);
    // A number that need not be whole shows two places, unless its decimals were measured from
    // the data (a text input's column of whole numbers shows none).
    if (!whole && decimals == 0 && !v.width_from_data) decimals = 2;
    if (decimals > 0) width = std::max(width, decimals + 2);
    if (width > 40) width = 40;
    if (decimals >= width) decimals = width - 1;
    return "F" + std::to_string(width) + "." + std::to_string(decimals);
}

rstat::ColumnKind output_kind(const Variable &v) {
    switch (v.target_type) {
        case kTString: return rstat::ColumnKind::String;
        case kTDate:
        case kTDateTime: return rstat::ColumnKind::Seconds1582;
        case kTTime: return rstat::ColumnKind::TimeSeconds;
        default: return rstat::ColumnKind::Number;
    }
}

std::string spss_name(const std::string &name, size_t limit, bool upper) {
    if (limit < 2) limit = 2;
    std::string out;
    out.reserve(name.size() + 1);
    for (unsigned char ch : name) {
        const bool ok = ch >= 0x80 || is_ascii_letter(ch) || is_digit(ch) || std::strchr("._$#@", ch) != nullptr;
        out.push_back(ok && ch != 0 ? static_cast<char>(ch) : '_');
    }
    if (upper) out = upper_ascii(out);
    // The first character: a letter or '@' ('#' and '$' start scratch and system variables).
    const unsigned char first = out.empty() ? 0 : static_cast<unsigned char>(out[0]);
    if (out.empty() || !(first >= 0x80 || is_ascii_letter(first) || first == '@') || is_reserved(out))
        out.insert(out.begin(), 'V');
    out.resize(utf8_prefix(out, limit));
    while (!out.empty() && out.back() == '.') out.back() = '_';
    // A UTF-8 sequence cut short by the input itself is left as it is: the file's names are bytes.
    return out;
}

std::string UniqueNames::take(const std::string &name) {
    std::string out = name;
    for (int k = 1; used_.count(upper_ascii(out)) != 0; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        out = name.substr(0, utf8_prefix(name, limit_ > suffix.size() ? limit_ - suffix.size() : 0)) + suffix;
    }
    used_.insert(upper_ascii(out));
    return out;
}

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

}  // namespace qxe::spss

namespace qxe::por {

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

}  // namespace qxe::por
