// What the dBASE reader and writer share: the code-page bytes, calendar dates, field names and
// the name of the memo file beside a table.
#include <cctype>
#include <cmath>

#include "engine/formats/dbase/dbase_internal.h"
#include "engine/formats/shared/output_text.h"
#include "engine/options/option_ids.h"

namespace qxe::dbase {

namespace {

// Keeps in one place the rules that the dBASE reader and writer must agree on: size limits, output
// flavour, code-page bytes, field names and memo paths. The functions share no changing state,
// only the constant code-page table, so they can be called in any order. Both code-page lookups
// scan that table from the top and stop at the first match, which makes the order of its rows
// matter.
struct CodePage {
    uint8_t ldid;
    const char *charset;  // iconv's name
};

// The language-driver bytes of the published table; the first byte listed for a set is the one
// written.
constexpr CodePage kCodePages[] = {
    {0x03, "WINDOWS-1252"}, {0x01, "CP437"},        {0x02, "CP850"},        {0x64, "CP852"},
    {0x65, "CP866"},        {0x66, "CP865"},        {0x67, "CP861"},        {0x6A, "CP737"},
    {0x6B, "CP857"},        {0x6C, "CP863"},        {0x78, "CP950"},        {0x79, "CP949"},
    {0x7A, "CP936"},        {0x7B, "CP932"},        {0x7C, "CP874"},        {0x7D, "WINDOWS-1255"},
    {0x7E, "WINDOWS-1256"}, {0xC8, "WINDOWS-1250"}, {0xC9, "WINDOWS-1251"}, {0xCA, "WINDOWS-1254"},
    {0xCB, "WINDOWS-1253"}, {0xCC, "WINDOWS-1257"}, {0x24, "CP860"},        {0x96, "MACCYRILLIC"},
    {0x97, "MACCENTRALEUROPE"}, {0x98, "MACGREEK"},
    // Bytes of the same sets that other writers use.
    {0x57, "WINDOWS-1252"}, {0x58, "WINDOWS-1252"}, {0x59, "WINDOWS-1252"}, {0x08, "CP865"},
    {0x09, "CP437"},        {0x0A, "CP850"},        {0x0B, "CP437"},        {0x0D, "CP437"},
    {0x0E, "CP850"},        {0x0F, "CP437"},        {0x10, "CP850"},        {0x11, "CP437"},
    {0x12, "CP850"},        {0x13, "CP932"},        {0x14, "CP850"},        {0x15, "CP437"},
    {0x16, "CP850"},        {0x17, "CP865"},        {0x18, "CP437"},        {0x19, "CP437"},
    {0x1A, "CP850"},        {0x1B, "CP437"},        {0x1C, "CP863"},        {0x1D, "CP850"},
    {0x1F, "CP852"},        {0x22, "CP852"},        {0x23, "CP852"},        {0x25, "CP850"},
    {0x26, "CP866"},        {0x37, "CP850"},        {0x40, "CP852"},        {0x4D, "CP936"},
    {0x4E, "CP949"},        {0x4F, "CP950"},        {0x50, "CP874"},        {0x86, "CP737"},
    {0x87, "CP852"},        {0x88, "CP857"},
};

}  // namespace

Limits limits_of(Flavour f) {
    switch (f) {
        case Flavour::kDbase3: return {128, 4000, 19, 15};
        case Flavour::kDbase4: return {255, 4000, 20, 18};
        case Flavour::kFoxPro: return {255, 65500, 20, 18};
    }
    // Reached only by a value outside the enumeration, which then gets the narrowest limits.
    return {128, 4000, 19, 15};
}

Flavour output_flavour(bool foxpro, const DriverContext &ctx) {
    if (foxpro) return Flavour::kFoxPro;
    // The switch is tested first, so the option cannot turn dBASE IV back on.
    if (ctx.old_version != 0) return Flavour::kDbase3;
    const std::string v = ctx.options != nullptr ? ctx.options->text(kOptOutVersion) : std::string();
    // Only the first letter counts, so "yes" also selects dBASE III; the empty test must come
    // before v[0].
    return !v.empty() && (v[0] == 'y' || v[0] == 'Y') ? Flavour::kDbase3 : Flavour::kDbase4;
}

std::string ldid_charset(uint8_t ldid) {
    for (const CodePage &c : kCodePages)
        if (c.ldid == ldid) return c.charset;
    return {};
}

uint8_t charset_ldid(std::string_view charset) {
    std::string key = rstat::charset_key(charset);
    // Windows sets are listed under their long names: "CP1252" loses its "CP" and becomes
    // "WINDOWS1252".
    if (key.rfind("CP125", 0) == 0) key = "WINDOWS" + key.substr(2);
    if (key == "ISO88591" || key == "LATIN1") key = "WINDOWS1252";  // its printable characters are 1252's
    if (key == "IBM437") key = "CP437";
    if (key == "IBM850") key = "CP850";
    // The table's names pass through charset_key too, so that both sides are compared in the same
    // form.
    for (const CodePage &c : kCodePages)
        if (rstat::charset_key(c.charset) == key) return c.ldid;
    return 0;
}

// "Größe" in UTF-8 becomes "Gr_e": the lead byte of each accented letter asks for a '_', its
// continuation byte is ignored, and a '_' is not repeated. Different names can end up equal, so
// the result is not a unique key.
std::string field_name(const std::string &name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        if (std::isalnum(ch) != 0 && ch < 0x80) out += static_cast<char>(ch);
        else if ((ch & 0xC0) != 0x80 && (out.empty() || out.back() != '_')) out += '_';  // one '_' a character
    }
    // The prefix goes on before the cut: "2020 sales" becomes "X2020_sales", then "X2020_sale". An
    // empty name gives "X".
    if (out.empty() || std::isalpha(static_cast<unsigned char>(out[0])) == 0) out = "X" + out;
    if (out.size() > kMaxNameLength) out.resize(kMaxNameLength);
    return out;
}

std::string memo_path(const std::string &table, std::string_view ext) {
    const size_t slash = table.find_last_of('/');
    const size_t dot = table.find_last_of('.');
    // A dot in a directory name is no extension: "/data.v2/table" keeps its whole path as the
    // stem.
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_ext ? table.substr(0, dot) : table;
    bool upper = false;
    if (has_ext)
        for (size_t i = dot + 1; i < table.size(); ++i) upper |= std::isupper(static_cast<unsigned char>(table[i])) != 0;
    std::string e(ext);
    if (upper)
        for (char &ch : e) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return stem + e;
}

}  // namespace qxe::dbase
