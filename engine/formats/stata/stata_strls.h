// The long strings (strL) of a Stata file of release 117 or later, read from the file cell by
// cell. readstat would read every strL of the file into memory before the first record (and
// releases up to 1.1.8 find none for the cells of release 119, whose keys have another layout):
// the reader hides the section from readstat and hands each strL cell's text itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/driver.h"
#include "engine/formats/shared/readstat_source.h"

namespace qxe::stata {

class StrlReader {
public:
    StrlReader() = default;
    ~StrlReader();
    StrlReader(const StrlReader &) = delete;
    StrlReader &operator=(const StrlReader &) = delete;

    // Reads the layout of `path` and walks its strL section: every block must lie within the
    // section. A file of a release before 117 (or not a Stata file) leaves the reader inactive.
    Status open(const std::string &path);
    bool active() const { return fd_ >= 0; }

    // What readstat is to see in place of the file's bytes: a strL section without blocks.
    std::vector<rstat::Patch> hidden_section() const;
    // The strL columns, by index among the variables.
    const std::vector<size_t> &columns() const { return strl_columns_; }

    // The data section as the header and map give it (an active reader only): the first record,
    // the length of a record, and each variable's type code and place in a record.
    uint64_t data_offset() const { return data_at_; }
    uint64_t record_length() const { return record_length_; }
    const std::vector<uint16_t> &type_codes() const { return type_codes_; }
    const std::vector<uint64_t> &cell_offsets() const { return cell_offset_; }
    bool most_significant_first() const { return msf_; }
    int release() const { return release_; }

    // The text of the strL cell of variable `column` in record `row` (both from 0): "" for a cell
    // without a block. False with `error` for a cell whose block is not in the file.
    bool text(size_t column, int64_t row, std::string &out, std::string &error);

private:
    struct Key {
        uint64_t o = 0, v = 0;
        bool operator<(const Key &k) const { return o != k.o ? o < k.o : v < k.v; }
        bool operator==(const Key &k) const { return o == k.o && v == k.v; }
    };
    struct Entry {
        Key key;
        uint64_t at = 0;  // of the block's "GSO"
    };
    struct Block {
        Key key;
        uint64_t at = 0, text_at = 0, next = 0;
        uint32_t length = 0;
        unsigned char type = 0;
    };
    // Reads from the file through a buffer that serves a forward walk.
    struct Window {
        std::vector<unsigned char> bytes;
        uint64_t start = 0;
        size_t length = 0;
    };

    bool read_at(Window &w, uint64_t at, void *out, size_t n);
    bool block_at(uint64_t at, Block &b);
    bool find(const Key &key, Block &b);
    Status walk(bool keep_all);

    int fd_ = -1;
    std::string path_;
    int release_ = 0;
    bool msf_ = false;
    uint64_t size_ = 0;
    uint64_t data_at_ = 0;    // the first record
    uint64_t record_length_ = 0;
    uint64_t strls_at_ = 0;   // "<strls>"
    uint64_t strls_end_ = 0;  // the value labels' section after it
    std::vector<size_t> strl_columns_;
    std::vector<uint64_t> cell_offset_;  // by column: the cell's offset in its record
    std::vector<uint16_t> type_codes_;   // by column
    bool sorted_ = true;        // blocks in the order of their keys (observation, then variable)
    std::vector<Entry> index_;  // sorted: every 64th block; otherwise every block, ordered by key
    Block last_;                // the block found last
    bool have_last_ = false;
    Window data_window_, strl_window_;
};

}  // namespace qxe::stata
