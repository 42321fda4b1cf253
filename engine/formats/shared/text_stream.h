// What text writers write with: a buffered output stream, and the check of the columns a writer
// is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record_batch.h"

namespace qxe {

// True when `columns` names `count` columns and each is one of the batch's (a writer's check of
// what it is handed).
bool batch_columns_fit(const RecordBatch &batch, const std::vector<int> &columns, size_t count);

// Collects output in a large buffer and writes it to a stream in big blocks. After the first
// write error every call is a no-op and failed() is true; error() names the file.
class TextOutput {
public:
    explicit TextOutput(size_t capacity = 256 * 1024);
    void attach(std::FILE *stream, std::string name);

    void write(const char *data, size_t n);
    void write(std::string_view s) { write(s.data(), s.size()); }
    void put(char c) {
        if (buf_.size() >= capacity_) drain();
        buf_.push_back(c);
    }
    void fill(char c, size_t n);

    // Writes out the buffer and flushes the stream; false (error() set) on a write error.
    bool flush();
    bool failed() const { return failed_; }
    const std::string &error() const { return error_; }
    uint64_t bytes_written() const { return written_ + buf_.size(); }

private:
    void drain();

    std::FILE *stream_ = nullptr;
    std::string name_;
    std::string buf_;
    size_t capacity_;
    uint64_t written_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace qxe
