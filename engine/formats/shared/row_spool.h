// A private temporary file that holds a writer's records until the output can be written: the
// formats written through readstat declare their record count (and some their string widths)
// before the records. Strings are kept as length and bytes, numbers as missing code and value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::rstat {

class RowSpool {
public:
    RowSpool() = default;
    ~RowSpool();
    RowSpool(const RowSpool &) = delete;
    RowSpool &operator=(const RowSpool &) = delete;

    // Creates the spool, unlinked at once, beside `output_path`, else in TMPDIR or /tmp.
    Status open(const std::string &output_path);
    bool is_open() const { return file_ != nullptr; }

    bool put_string(std::string_view s) {
        const uint32_t len = static_cast<uint32_t>(s.size());
        return put_bytes(&len, sizeof len) && put_bytes(s.data(), len);
    }
    bool put_number(uint8_t missing, double value) {
        return put_bytes(&missing, 1) && put_bytes(&value, sizeof value);
    }

    // Back to the first value, for reading.
    bool rewind();
    bool get_string(std::string &s) {
        uint32_t len = 0;
        if (!get_bytes(&len, sizeof len)) return false;
        s.resize(len);
        return get_bytes(s.data(), len);
    }
    bool get_number(uint8_t &missing, double &value) {
        return get_bytes(&missing, 1) && get_bytes(&value, sizeof value);
    }
    bool skip_string();
    bool skip_number();

    // Reads `rows` records of `columns` values from the first value and hands over those of
    // columns first..last, passing the others: on_text(column, text) for a column where
    // is_text(column), else on_number(column, missing, value). Writers that build their files
    // column by column read the spool so, a range of columns at a time. False on a spool error.
    template <class IsText, class OnText, class OnNumber>
    bool read_columns(size_t rows, size_t columns, size_t first, size_t last, IsText is_text, OnText on_text,
                      OnNumber on_number) {
        if (!rewind()) return false;
        std::string text;
        for (size_t r = 0; r < rows; ++r) {
            for (size_t i = 0; i < columns; ++i) {
                const bool wanted = i >= first && i <= last;
                if (is_text(i)) {
                    if (!wanted) {
                        if (!skip_string()) return false;
                    } else {
                        if (!get_string(text)) return false;
                        on_text(i, text);
                    }
                } else if (!wanted) {
                    if (!skip_number()) return false;
                } else {
                    uint8_t m = 0;
                    double v = 0.0;
                    if (!get_number(m, v)) return false;
                    on_number(i, m, v);
                }
            }
        }
        return true;
    }

    // The error for a failed spool operation of the output `path`.
    static Status failure(const std::string &path);

private:
    // Values pass through a block of memory; the file is read and written a block at a time.
    // The common case, bytes that fit the block, is inline; the rest moves blocks to or from the file.
    bool put_bytes(const void *data, size_t n) {
        if (n > block_.size() - pos_) return put_bytes_across(data, n);
        if (n != 0) std::memcpy(block_.data() + pos_, data, n);
        pos_ += n;
        return true;
    }
    bool get_bytes(void *data, size_t n) {
        if (pos_ > end_ || n > end_ - pos_) return get_bytes_across(data, n);
        if (data != nullptr && n != 0) std::memcpy(data, block_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool put_bytes_across(const void *data, size_t n);
    bool get_bytes_across(void *data, size_t n);
    bool flush_block();

    std::FILE *file_ = nullptr;
    std::vector<char> block_;
    size_t pos_ = 0;       // next byte of the block to fill or to hand out
    size_t end_ = 0;       // bytes of the block that hold data read from the file
    bool reading_ = false;
};

// Opens the spool and creates the output file `path` through ctx.files: what every spooling
// writer does at open.
Status open_spooled_output(const std::string &path, DriverContext &ctx, RowSpool &spool, std::FILE *&out);

}  // namespace qxe::rstat
