// What the workbook writers of our own (.ods, .xls, Excel 2.1, 1-2-3, Quattro Pro) share: a grid
// of cells filled row by row. GridWriter takes the engine's batches and hands each format its
// sheets, rows and cells in order: the names row and the labels row first (when asked for),
// numbers, dates as day values with their style, texts; missing values are left out. It checks
// the format's limits: a data set longer than a sheet continues on a further sheet where the
// format has more than one ("name (2)" ...), otherwise the output fails; too many variables or
// too long a text fail the output with a message naming what does not fit. Never a silent cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

// An 8-bit character set: each byte's character (0xFFFD where it has none).
struct CodePage {
    const char *name;  // "1252", "437", in messages
    char32_t chars[256];
};
const CodePage &windows_western();  // 1252
const CodePage &dos_us();           // 437
const CodePage &dos_western();      // 850

struct GridLimits {
    const char *sheet_words;      // "an Open Document sheet", in messages
    int64_t rows = 0;             // rows of a sheet
    int64_t columns = 0;          // columns of a sheet
    size_t text_chars = 0;        // characters of a cell's text; 0 without a limit
    bool more_sheets = true;      // false: one sheet a file
    size_t page_name_chars = 31;  // characters of a sheet's name
};

class GridWriter : public Writer {
public:
    explicit GridWriter(GridLimits limits) : limits_(limits) {}

    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) final;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) final;
    Status finish(DriverContext &ctx) final;

protected:
    // The format's part. Rows come in order, cells of a row in column order; a row without cells
    // may be left out. `day` is days since 30 December 1899 (for a time, the fraction of a day).
    virtual Status start_file(const std::vector<Variable> &vars) = 0;
    virtual Status start_sheet(const std::string &name) = 0;
    virtual Status start_row(int64_t row) { (void)row; return Status::ok(); }
    virtual Status put_number(int64_t row, uint32_t col, double value) = 0;
    virtual Status put_date(int64_t row, uint32_t col, double day, DateStyle style, bool fractions) = 0;
    virtual Status put_text(int64_t row, uint32_t col, std::string_view utf8) = 0;
    virtual Status end_row(int64_t row) { (void)row; return Status::ok(); }
    virtual Status end_sheet() = 0;
    // Completes the file on `out()`.
    virtual Status finish_file() = 0;

    std::FILE *out() const { return out_; }
    const std::string &path() const { return path_; }
    int64_t record() const { return record_; }
    Status failure(Error e, const std::string &what) const;
    Status write_bytes(const void *data, size_t n) const;
    // Copies a spool of records from its start to `out()`; a spool that cannot be read back to
    // its end fails the output.
    Status copy_spool(std::FILE *spool) const;

    // Texts of an 8-bit workbook are in a code page: the Windows Western one (1252) or the DOS
    // one (437). A character it lacks fails the output: it would arrive as something else.
    Status to_code_page(std::string_view utf8, const CodePage &page, std::string &out, const Variable &var) const;
    const std::vector<Variable> &vars() const { return vars_; }

private:
    Status header_rows();
    Status new_sheet();
    Status text_cell(uint32_t col, std::string_view s, const Variable &v);

    GridLimits limits_;
    std::string path_, base_name_;
    std::FILE *out_ = nullptr;
    std::vector<Variable> vars_;
    bool names_row_ = true, labels_row_ = false, has_value_labels_ = false;
    int sheets_ = 0;
    int64_t row_ = 0, record_ = 0, extended_missing_ = 0;
};

// The name of the file without its folder and extension.
std::string file_stem(const std::string &path);

// One byte's character in the code page.
inline char32_t code_page_char(const CodePage &page, unsigned char byte) { return page.chars[byte]; }
// Appends `c` to `out` in UTF-8.
void append_utf8(char32_t c, std::string &out);

}  // namespace qxe::sheet
