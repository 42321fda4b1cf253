// The binary worksheets of records (Excel 2.1, 3 and 4, 1-2-3 .wk1, .wr1 and .wk3, Quattro Pro
// .wq1): records of type and length, one a cell, in whatever order their program wrote them
// (1-2-3 writes a column at a time); a .wk3 names the sheet of each cell. Opening the page walks the records once and keeps, for each cell,
// its place and the place of its record (eight bytes a cell); the rows are then handed out in
// order, each cell's record read again where it lies. The formats' own grids bound that index:
// a file with more cell records than its grid has cells is refused as damaged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

class RecordSheet : public SheetSource {
public:
    RecordSheet(std::string path, std::string format_words, int64_t grid_rows, int64_t grid_cols);
    ~RecordSheet() override;

    Status open_file();
    int page_count() const override;
    std::string page_name(int index) const override;  // the file's name
    Status open_page(int index) override;
    int next_row(SheetRow &row, Status &st) override;
    double progress() const override;

protected:
    // One record of the file's walk.
    struct Record {
        uint32_t type = 0;
        uint64_t offset = 0;  // of its header
        std::string body;
    };
    // Walks the records from the start: calls on_record for each until it returns false or the
    // file ends. Records are read whole (at most 65,535 bytes).
    Status walk();
    // A record of the walk; adds cells with add_cell. False stops the walk (its end record).
    virtual bool on_record(const Record &r, Status &st) = 0;
    // Decodes the cell record `r` (read again from its place) into `row`.
    virtual void decode(const Record &r, SheetRow &row) = 0;

    void add_cell(int64_t row, int64_t col, uint64_t record_offset, int page = 0);
    Status damaged(uint64_t at, const std::string &what) const;
    const std::string &path() const { return path_; }

private:
    Status read_record_at(uint64_t offset, Record &r);
    Status build_index();

    std::string path_, format_words_;
    int64_t grid_rows_, grid_cols_;
    std::FILE *file_ = nullptr;
    uint64_t file_size_ = 0;
    std::vector<uint64_t> cells_;  // page << 56 | row << 40 | col << 32 | record offset
    size_t first_ = 0, next_ = 0, end_ = 0;  // the open page's cells
    int pages_ = 0;
    bool indexed_ = false;
    Status index_status_;
};

}  // namespace qxe::sheet
