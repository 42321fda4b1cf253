// The one in-memory layout in which records move between a reader, the core and a writer.
//
// A batch holds up to `capacity` rows of `width` cells, row-major. A numeric cell holds a double
// and a missing code; a string cell holds bytes (not zero-terminated) in the batch's arena.
// Dates, times and datetimes are day values: days since 30 December 1899, the time of day as
// a fraction (a time alone is the fraction, a date alone the whole number).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// Missing codes: 0 present, 1 system missing ".", 2..27 ".A" to ".Z", 29 "._".
enum : uint8_t {
    kPresent = 0,
    kSysMissing = 1,
    kMissingA = 2,
    kMissingZ = 27,
    kMissingUnderscore = 29,
};

inline bool is_valid_missing_code(int code) {
    return code == kPresent || code == kSysMissing || (code >= kMissingA && code <= kMissingZ) ||
           code == kMissingUnderscore;
}

struct Cell {
    double number = 0.0;   // numeric value (unused for strings)
    uint32_t offset = 0;   // string bytes: arena offset
    uint32_t length = 0;   // string bytes: length
    uint8_t missing = kPresent;
};

// The rows of a batch of records `width` cells wide: `rows`, fewer for wide records, so that a
// batch holds about a million cells (24 MB) at most, and `least` rows at least.
inline size_t batch_rows_for(size_t width, size_t rows, size_t least = 1) {
    constexpr size_t kBatchCells = size_t{1} << 20;
    return std::clamp<size_t>(kBatchCells / std::max<size_t>(1, width), std::min(least, rows), rows);
}

class RecordBatch {
public:
    RecordBatch() = default;
    RecordBatch(size_t width, size_t capacity) { reset(width, capacity); }

    void reset(size_t width, size_t capacity) {
        width_ = width;
        capacity_ = capacity;
        rows_ = 0;
        cells_.assign(width * capacity, Cell{});
        arena_.clear();
    }
    void clear() {
        rows_ = 0;
        arena_.clear();
    }

    size_t width() const { return width_; }
    size_t capacity() const { return capacity_; }
    size_t rows() const { return rows_; }
    bool full() const { return rows_ >= capacity_; }

    // Appends a row of missing cells and returns its index; the caller fills the cells.
    size_t add_row() {
        Cell *row = &cells_[rows_ * width_];
        for (size_t i = 0; i < width_; ++i) row[i] = Cell{0.0, 0, 0, kSysMissing};
        return rows_++;
    }
    // Drops the last row (a row that failed to parse or did not pass a filter).
    void pop_row() {
        if (rows_ > 0) --rows_;
    }

    Cell &cell(size_t row, size_t col) { return cells_[row * width_ + col]; }
    const Cell &cell(size_t row, size_t col) const { return cells_[row * width_ + col]; }

    void set_number(size_t row, size_t col, double v) {
        Cell &c = cell(row, col);
        c.number = v;
        c.missing = kPresent;
    }
    void set_missing(size_t row, size_t col, uint8_t code = kSysMissing) {
        Cell &c = cell(row, col);
        c.number = 0.0;
        c.length = 0;
        c.missing = code;
    }
    void set_string(size_t row, size_t col, std::string_view s) {
        Cell &c = cell(row, col);
        c.offset = static_cast<uint32_t>(arena_.size());
        c.length = static_cast<uint32_t>(s.size());
        c.missing = kPresent;
        arena_.append(s.data(), s.size());
    }
    std::string_view string(size_t row, size_t col) const {
        const Cell &c = cell(row, col);
        return std::string_view(arena_.data() + c.offset, c.length);
    }
    std::string_view string(const Cell &c) const { return std::string_view(arena_.data() + c.offset, c.length); }

    // Bytes held by string cells; readers stop filling a batch when this grows large.
    size_t arena_bytes() const { return arena_.size(); }

private:
    size_t width_ = 0;
    size_t capacity_ = 0;
    size_t rows_ = 0;
    std::vector<Cell> cells_;
    std::string arena_;
};

}  // namespace qxe
