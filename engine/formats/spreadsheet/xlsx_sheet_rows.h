// The XML of an Excel 2007 worksheet's rows made into cells, for the reader of a whole part and
// for the workers that read stretches of one alike.
//
// What a cell is comes from its type attribute: "s" an index into the shared strings, "str" and
// "inlineStr" a text, "b" a boolean, "e" an error, "d" an ISO 8601 date, none or any other a
// number, which is a date when its style's number format is one. Rows and cells may leave out
// their addresses (they then follow the one before) and may skip empty ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/zip_xml.h"

namespace qxe::sheet {

// "_xHHHH_" stands for the character HHHH in the texts of a workbook (control characters and
// the like); "_x005F_" escapes a literal underscore that would otherwise start one.
void decode_escapes(std::string &s);

// The workbook's shared strings, all in one block of text.
struct SharedTexts {
    std::string pool;
    std::vector<uint64_t> ends;  // end offset of each string
    size_t size() const { return ends.size(); }
    std::string_view at(size_t i) const {
        const uint64_t b = i == 0 ? 0 : ends[i - 1];
        return std::string_view(pool.data() + b, ends[i] - b);
    }
};

// What the cells of a sheet are read with.
struct SheetContext {
    const SharedTexts *strings = nullptr;
    const std::vector<DateStyle> *styles = nullptr;
    bool date1904 = false;
    std::string path;  // the workbook, for messages
};

// Rows of cells in one piece of memory.
struct RowBlock {
    struct Row {
        int64_t index = 0;    // 0-based row of the page
        int64_t address = 0;  // the row's own address less one, when it gives one
        bool addressed = false;
        size_t first_cell = 0, end_cell = 0;
        size_t first_byte = 0, end_byte = 0;  // its texts in `arena`
    };
    std::vector<Row> rows;
    std::vector<SheetCell> cells;
    std::string arena;  // each cell's text offset counts from its row's first byte

    void clear() {
        rows.clear();
        cells.clear();
        arena.clear();
    }
    void copy_row(size_t i, SheetRow &out) const;
};

// Numbers rows read apart from the ones before them, in order: a row without an address, or with
// one before the next free row, takes the next free row. `next` is the next free row.
void number_rows(RowBlock &block, int64_t &next);

// The expat handler of a sheet's rows; rows go into a RowBlock.
class SheetRowsHandler final : public XmlHandler {
public:
    // `in_order`: the part is read from its start, so each row is numbered as it comes (and a
    // fault names its row) and rows without cells are left out. Otherwise every row is kept with
    // its own address, for number_rows().
    void reset(const SheetContext *context, RowBlock *out, bool in_order);
    // The next free row when in order.
    int64_t next_row_index = 0;

    // Rows of the block that are complete (the last may still be open).
    size_t finished_rows() const { return out_->rows.size() - (in_row_ ? 1 : 0); }
    // Drops the complete rows from the block, keeping an open one.
    void drop_finished_rows();
    // No row, cell or value is open: a stretch of rows may begin here.
    bool between_rows() const { return !in_row_ && !in_cell_ && !in_value_ && !in_inline_ && !in_phonetic_; }

    void start(const char *name, const char **attrs) override;
    void end(const char *name) override;
    void text(const char *s, int len) override;

private:
    enum class Type : uint8_t { kNumber, kShared, kText, kBool, kError, kDate };

    void start_row(const char **attrs);
    void start_cell(const char **attrs);
    void end_row();
    void finish_cell();
    SheetCell &add(CellKind kind);
    void set_text(SheetCell &c, std::string_view s);
    Status cell_fault(const std::string &what) const;

    const SheetContext *ctx_ = nullptr;
    RowBlock *out_ = nullptr;
    bool in_order_ = true;
    size_t kept_cells_ = 0, kept_bytes_ = 0;  // the block's cells and bytes that belong to complete rows
    int64_t row_index_ = 0;                   // the open (or last) row's, when in order
    bool in_row_ = false, in_cell_ = false, in_value_ = false, in_inline_ = false, in_phonetic_ = false;
    int64_t next_col_ = 0, cell_col_ = 0;
    Type type_ = Type::kNumber;
    int cell_style_ = 0;
    bool have_value_ = false;
    std::string value_;
};

}  // namespace qxe::sheet
