// Cell addresses, ranges and page names of workbooks.
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

namespace {

constexpr int64_t kMaxColumns = 16384;    // "XFD", the widest any workbook format goes
constexpr int64_t kMaxRows = 1LL << 40;   // far beyond any format; guards the arithmetic

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One side of a range: [$]letters[$]digits, [$]letters, or [$]digits. Missing parts stay -1.
bool parse_corner(std::string_view s, int64_t &col, int64_t &row) {
    col = row = -1;
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    size_t start = i;
    while (i < s.size() && is_letter(s[i])) ++i;
    if (i > start) {
        col = column_of_letters(s.substr(start, i - start));
        if (col < 0) return false;
    }
    if (i < s.size() && s[i] == '$') ++i;
    start = i;
    int64_t n = 0;
    while (i < s.size() && is_digit(s[i])) {
        n = n * 10 + (s[i] - '0');
        if (n > kMaxRows) return false;
        ++i;
    }
    if (i > start) {
        if (n < 1) return false;
        row = n - 1;
    }
    return i == s.size() && (col >= 0 || row >= 0);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits "page!cells" (or Open Document's "page.cells"); a quoted page may hold the separator
// and doubled quotes.
bool split_page(std::string_view text, std::string_view &cells, std::string &page, bool &dotted) {
    dotted = false;
    page.clear();
    if (!text.empty() && text[0] == '$' && text.find('.') != std::string_view::npos &&
        text.find('!') == std::string_view::npos) {
        text.remove_prefix(1);  // Open Document: $Sheet1.$A$1:.$C$5
        dotted = true;
    }
    if (!text.empty() && text[0] == '\'') {
        size_t i = 1;
        for (; i < text.size(); ++i) {
            if (text[i] != '\'') {
                page += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                page += '\'';
                ++i;
                continue;
            }
            break;
        }
        if (i >= text.size()) return false;
        text.remove_prefix(i + 1);
        if (text.empty() || (text[0] != '!' && text[0] != '.')) return false;
        cells = text.substr(1);
        return true;
    }
    const size_t bang = text.rfind('!');
    if (bang != std::string_view::npos) {
        page.assign(text.substr(0, bang));
        cells = text.substr(bang + 1);
        return !page.empty();
    }
    if (dotted) {
        const size_t dot = text.find('.');
        page.assign(text.substr(0, dot));
        cells = text.substr(dot + 1);
        return !page.empty();
    }
    cells = text;
    return true;
}

}  // namespace

int64_t column_of_letters(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return -1;
    int64_t n = 0;
    for (char c : letters) {
        if (!is_letter(c)) return -1;
        n = n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    return n <= kMaxColumns ? n - 1 : -1;
}

std::string letters_of_column(int64_t col) {
    std::string s;
    for (int64_t n = col + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

bool parse_cell_range(std::string_view text, CellArea &area, std::string &page_name) {
    area = CellArea{};
    std::string_view cells;
    bool dotted = false;
    text = trim(text);
    if (!split_page(text, cells, page_name, dotted)) return false;
    const size_t colon = cells.find(':');
    std::string_view a = cells.substr(0, colon), b;
    if (colon != std::string_view::npos) {
        b = cells.substr(colon + 1);
        if (dotted && !b.empty() && b[0] == '.') b.remove_prefix(1);  // ":.$C$5"
        else if (dotted && b.find('.') != std::string_view::npos) b = b.substr(b.find('.') + 1);
    }
    int64_t c1, r1, c2, r2;
    if (!parse_corner(a, c1, r1)) return false;
    if (colon == std::string_view::npos) {
        if (c1 < 0 || r1 < 0) return false;  // a lone cell: the data start there
        area.first_col = c1, area.first_row = r1;
        return true;
    }
    if (!parse_corner(b, c2, r2)) return false;
    // Both corners name the same parts: cells, whole columns or whole rows.
    if ((c1 < 0) != (c2 < 0) || (r1 < 0) != (r2 < 0)) return false;
    if (c1 >= 0) area.first_col = std::min(c1, c2), area.last_col = std::max(c1, c2);
    if (r1 >= 0) area.first_row = std::min(r1, r2), area.last_row = std::max(r1, r2);
    return true;
}

std::string valid_page_name(std::string_view wanted) {
    std::string s;
    size_t chars = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(wanted[i]);
        if ((c & 0xC0) != 0x80) ++chars;
        if (chars > 31) break;
        const bool bad = c < 0x20 || c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\';
        s += bad ? '_' : static_cast<char>(c);
    }
    // A multi-byte character cut at the end of the 31 is dropped whole.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) {
        size_t lead = s.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
        const unsigned char l = static_cast<unsigned char>(s[lead]);
        const size_t need = l >= 0xF0 ? 4 : l >= 0xE0 ? 3 : l >= 0xC0 ? 2 : 1;
        if (s.size() - lead >= need) break;
        s.resize(lead);
    }
    if (!s.empty() && s.front() == '\'') s.front() = '_';
    if (!s.empty() && s.back() == '\'') s.back() = '_';
    if (s.empty()) s = "Sheet1";
    return s;
}

}  // namespace qxe::sheet
