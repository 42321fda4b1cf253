// The one-sheet binary worksheets: an index of cells over the records of the file.
#include "engine/formats/spreadsheet/record_sheet.h"

#include <algorithm>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {
constexpr uint64_t kMaxFile = 0xFFFFFFFFULL;
constexpr int64_t kMaxCells = int64_t{1} << 24;  // 128 MB of index
}

RecordSheet::RecordSheet(std::string path, std::string format_words, int64_t grid_rows, int64_t grid_cols)
    : path_(std::move(path)), format_words_(std::move(format_words)), grid_rows_(grid_rows), grid_cols_(grid_cols) {}

RecordSheet::~RecordSheet() {
    if (file_ != nullptr) std::fclose(file_);
}

Status RecordSheet::open_file() {
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) return read_failure(Error::kNoAccess, path_, "it cannot be opened");
    if (std::fseek(file_, 0, SEEK_END) == 0) file_size_ = static_cast<uint64_t>(std::ftell(file_));
    std::rewind(file_);
    if (file_size_ > kMaxFile)
        return read_failure(Error::kBadInput, path_, "it is larger than " + format_words_ + " can be");
    return Status::ok();
}

int RecordSheet::page_count() const { return pages_ > 0 ? pages_ : 1; }

std::string RecordSheet::page_name(int index) const {
    (void)index;
    return file_stem(path_);
}

Status RecordSheet::damaged(uint64_t at, const std::string &what) const {
    return read_failure(Error::kBadInput, path_, FilePosition::offset(static_cast<int64_t>(at)),
                        "it is not a valid " + format_words_ + " file: " + what);
}

Status RecordSheet::read_record_at(uint64_t offset, Record &r) {
    unsigned char head[4];
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(head, 1, 4, file_) != 4)
        return damaged(offset, "a record is cut short");
    r.type = get16(head);
    const size_t len = get16(head + 2);
    r.offset = offset;
    r.body.resize(len);
    if (len > 0 && std::fread(r.body.data(), 1, len, file_) != len) return damaged(offset, "a record is cut short");
    return Status::ok();
}

Status RecordSheet::walk() {
    Record r;
    uint64_t at = 0;
    for (;;) {
        if (at == file_size_) return damaged(at, "the file ends before its end record");
        Status st = read_record_at(at, r);
        if (!st) return st;
        at += 4 + r.body.size();
        if (!on_record(r, st)) return st;
        if (!st) return st;
    }
}

void RecordSheet::add_cell(int64_t row, int64_t col, uint64_t record_offset, int page) {
    if (page >= 0 && page < 256 && page + 1 > pages_) pages_ = page + 1;
    if (row < 0 || col < 0 || row >= grid_rows_ || col >= grid_cols_ || page < 0 || page > 255) {
        if (index_status_) index_status_ = damaged(record_offset, "a cell lies outside the sheet's " +
                                                                      std::to_string(grid_rows_) + " rows and " +
                                                                      std::to_string(grid_cols_) + " columns");
        return;
    }
    if (static_cast<int64_t>(cells_.size()) >= std::min<int64_t>(grid_rows_ * grid_cols_ * page_count(), kMaxCells)) {
        if (index_status_)
            index_status_ = damaged(record_offset, static_cast<int64_t>(cells_.size()) >= kMaxCells
                                                       ? "it has more than 16,777,216 cells, more than this program reads"
                                                       : "it has more cells than its sheets can hold");
        return;
    }
    cells_.push_back(static_cast<uint64_t>(page) << 56 | static_cast<uint64_t>(row) << 40 | static_cast<uint64_t>(col) << 32 |
                     record_offset);
}

Status RecordSheet::open_page(int index) {
    Status st = build_index();
    if (!st) return st;
    const uint64_t page = static_cast<uint64_t>(index < 0 ? 0 : index);
    auto key_below = [](uint64_t cell, uint64_t key) { return cell < key; };
    next_ = static_cast<size_t>(std::lower_bound(cells_.begin(), cells_.end(), page << 56, key_below) - cells_.begin());
    end_ = page >= 255 ? cells_.size()
                       : static_cast<size_t>(std::lower_bound(cells_.begin(), cells_.end(), (page + 1) << 56, key_below) -
                                             cells_.begin());
    first_ = next_;
    return Status::ok();
}

Status RecordSheet::build_index() {
    if (indexed_) return index_status_;
    indexed_ = true;
    cells_.clear();
    Status st = walk();
    if (st && !index_status_) st = index_status_;
    if (!st) {
        index_status_ = st;
        cells_.clear();
        return st;
    }
    // By place; of two records of one cell the later stands.
    std::stable_sort(cells_.begin(), cells_.end(), [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); });
    size_t kept = 0;
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (i + 1 < cells_.size() && (cells_[i] >> 32) == (cells_[i + 1] >> 32)) continue;
        cells_[kept++] = cells_[i];
    }
    cells_.resize(kept);
    cells_.shrink_to_fit();
    return Status::ok();
}

int RecordSheet::next_row(SheetRow &row, Status &st) {
    row.clear();
    if (next_ >= end_) return 0;
    const uint64_t this_row = cells_[next_] >> 40;
    row.index = static_cast<int64_t>(this_row & 0xFFFF);
    Record r;
    for (; next_ < end_ && (cells_[next_] >> 40) == this_row; ++next_) {
        st = read_record_at(cells_[next_] & 0xFFFFFFFFULL, r);
        if (!st) return kReadFailed;
        const size_t before = row.cells.size();
        decode(r, row);
        for (size_t k = before; k < row.cells.size(); ++k) row.cells[k].col = static_cast<uint32_t>((cells_[next_] >> 32) & 0xFF);
    }
    return 1;
}

double RecordSheet::progress() const {
    return end_ == first_ ? 1.0 : static_cast<double>(next_ - first_) / static_cast<double>(end_ - first_);
}

}  // namespace qxe::sheet
