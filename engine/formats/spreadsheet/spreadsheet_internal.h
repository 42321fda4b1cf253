// The spreadsheet family's private declarations.
//
// Every workbook reader is a SheetSource: it lists the workbook's pages and streams the cells of
// one page, row by row, as typed cells (numbers, dates by their display format, texts, booleans,
// errors). One SheetReader turns any source into the engine's reader: it applies the worksheet
// options (range, names row, labels row, blank rows, concatenated pages, the missing-value
// text), decides each column's type over all its rows in a first pass, and hands the records
// out in a second. Memory stays bounded: a source holds a row or a block of rows at a time (the
// shared-strings table of an .xlsx excepted, which is capped).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::sheet {

// ---- Cells and rows ------------------------------------------------------------------------

enum class CellKind : uint8_t { kEmpty, kNumber, kText, kBool, kError };

// What the display format of a number makes it: a plain number, or a date, time or date-time.
enum class DateStyle : uint8_t { kNone, kDate, kTime, kDateTime };

struct SheetCell {
    uint32_t col = 0;             // 0-based column
    CellKind kind = CellKind::kEmpty;
    DateStyle style = DateStyle::kNone;
    double number = 0.0;          // numbers and booleans; dates as day values (30 Dec 1899 = 0)
    uint32_t offset = 0, length = 0;  // text bytes in the row's arena
};

struct SheetRow {
    int64_t index = 0;            // 0-based row of the page
    std::vector<SheetCell> cells; // in column order
    std::string arena;

    void clear() {
        cells.clear();
        arena.clear();
    }
    std::string_view text(const SheetCell &c) const { return std::string_view(arena.data() + c.offset, c.length); }
    SheetCell &add(uint32_t col, CellKind kind) {
        cells.push_back(SheetCell{col, kind, DateStyle::kNone, 0.0, 0, 0});
        return cells.back();
    }
    void set_text(SheetCell &c, std::string_view s) {
        c.offset = static_cast<uint32_t>(arena.size());
        c.length = static_cast<uint32_t>(s.size());
        arena.append(s);
    }
};

// A rectangle of cells, 0-based and inclusive; kOpen for a side without an end.
struct CellArea {
    static constexpr int64_t kOpen = INT64_MAX;
    int page = -1;                // the page it lies on, -1 for the chosen page
    int64_t first_row = 0, last_row = kOpen;
    int64_t first_col = 0, last_col = kOpen;
    bool whole() const { return first_row == 0 && first_col == 0 && last_row == kOpen && last_col == kOpen; }
};

// ---- Sources -------------------------------------------------------------------------------

class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual int page_count() const = 0;
    virtual std::string page_name(int index) const = 0;
    // The page the workbook was showing when it was saved.
    virtual int start_page() const { return 0; }
    // The area of a name the workbook defines (a named range); false when it defines none such.
    virtual bool defined_name(const std::string &name, CellArea &area) const {
        (void)name, (void)area;
        return false;
    }
    // Starts reading page `index` from its first row.
    virtual Status open_page(int index) = 0;
    // The next row of the open page that holds a cell; rows without cells may be left out (their
    // index shows the gap). 1 a row, 0 the end of the page, kReadFailed with `st` on an error.
    virtual int next_row(SheetRow &row, Status &st) = 0;
    // How much of the page has been read, 0..1, negative when unknown.
    virtual double progress() const { return -1.0; }
};

std::unique_ptr<SheetSource> open_xlsx_source(const std::string &path, Status &st);
std::unique_ptr<SheetSource> open_xls_source(const std::string &path, Status &st);
std::unique_ptr<SheetSource> open_ods_source(const std::string &path, Status &st);

std::unique_ptr<SheetSource> open_biff_source(const std::string &path, Status &st);   // Excel 2.1, 3 and 4
std::unique_ptr<SheetSource> open_lotus_source(const std::string &path, Status &st);  // .wk1, .wr1, .wq1

std::unique_ptr<Writer> make_xlsx_writer();
std::unique_ptr<Writer> make_ods_writer();
std::unique_ptr<Writer> make_xls_writer();    // Excel 97-2003 (BIFF8)
std::unique_ptr<Writer> make_biff2_writer();  // Excel 2.1
std::unique_ptr<Writer> make_wk1_writer();    // 1-2-3 release 2
std::unique_ptr<Writer> make_wq1_writer();    // Quattro Pro for DOS

// The engine reader over any source. `format_name` names the format in messages.
std::unique_ptr<Reader> make_sheet_reader(std::string path, std::unique_ptr<SheetSource> source);

// ---- Cell addresses, ranges and page names --------------------------------------------------

// "A" -> 0, "Z" -> 25, "AA" -> 26 ...; -1 when not letters or beyond "XFD" (the 16,384th column).
int64_t column_of_letters(std::string_view letters);
std::string letters_of_column(int64_t col);

// Reads a range as users and workbooks write it: "A1:D20", "$A$1:$D$20", "B3" (from that cell
// on), "A:C" (whole columns), "3:10" (whole rows), with an optional page before '!' (in single
// quotes when it has blanks: 'My data'!A1:C9), or Open Document's "$Sheet1.$A$1:.$D$20". The page
// name, when given, goes to `page_name`. False when the text is none of these.
bool parse_cell_range(std::string_view text, CellArea &area, std::string &page_name);

// A page name an .xlsx or .ods may hold: at most 31 characters, none of []:*?/\, not empty, not
// beginning or ending with an apostrophe; each fault mended with '_'.
std::string valid_page_name(std::string_view wanted);

// ---- Dates ---------------------------------------------------------------------------------

// Serial numbers of a workbook (1900 system, with its phantom 29 February 1900, or the 1904
// system) and the engine's day values (days since 30 December 1899).
double day_value_of_serial(double serial, bool date1904);
double serial_of_day_value(double day);

// What a number format's code makes of a number, by its date and time letters outside quotes,
// escapes and brackets ("yyyy-mm-dd" a date, "h:mm" a time, "[h]:mm:ss" a time, "0.00" none).
DateStyle date_style_of_format_code(std::string_view code);
// The built-in number formats of the workbook formats (ids 14-22, 45-47 and the East Asian ones).
DateStyle date_style_of_builtin_format(int id);

// ---- Numbers in attributes ----

// A whole number as a workbook's XML spells it, clamped to +-2^40 (row and column counts, indexes);
// 0 for a text that is none.
inline int64_t whole_number(const char *s) {
    constexpr long long kLimit = 1LL << 40;
    const long long v = std::strtoll(s, nullptr, 10);
    return v > kLimit ? kLimit : v < -kLimit ? -kLimit : v;
}
inline int whole_int(const char *s) {
    const int64_t v = whole_number(s);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// ---- Limits --------------------------------------------------------------------------------

constexpr size_t kMaxSharedStringBytes = size_t{512} << 20;  // text of an .xlsx's shared strings
constexpr size_t kMaxSharedStrings = size_t{64} << 20;        // entries of that table
constexpr size_t kMaxCellBytes = size_t{16} << 20;            // one cell's text
constexpr size_t kMaxMetadataBytes = size_t{64} << 20;        // workbook, styles, relations parts
constexpr int kMaxXmlDepth = 256;

}  // namespace qxe::sheet
