#include "engine/formats/shared/text_stream.h"

#include <cerrno>
#include <cstring>

namespace qxe {

bool batch_columns_fit(const RecordBatch &batch, const std::vector<int> &columns, size_t count) {
    if (columns.size() != count) return false;
    for (int c : columns)
        if (c < 0 || static_cast<size_t>(c) >= batch.width()) return false;
    return true;
}

TextOutput::TextOutput(size_t capacity) : capacity_(capacity < 4096 ? 4096 : capacity) { buf_.reserve(capacity_); }

void TextOutput::attach(std::FILE *stream, std::string name) {
    stream_ = stream;
    name_ = std::move(name);
}

void TextOutput::drain() {
    if (buf_.empty()) return;
    if (!failed_) {
        errno = 0;
        if (stream_ == nullptr || std::fwrite(buf_.data(), 1, buf_.size(), stream_) != buf_.size()) {
            failed_ = true;
            error_ = "Error writing " + name_ + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        } else {
            written_ += buf_.size();
        }
    }
    buf_.clear();
}

void TextOutput::write(const char *data, size_t n) {
    if (failed_ || n == 0) return;
    if (buf_.size() + n > capacity_) {
        drain();
        if (n >= capacity_) {
            if (stream_ == nullptr || std::fwrite(data, 1, n, stream_) != n) {
                failed_ = true;
                error_ = "Error writing " + name_ + ": " + std::strerror(errno);
            } else {
                written_ += n;
            }
            return;
        }
    }
    buf_.append(data, n);
}

void TextOutput::fill(char c, size_t n) {
    while (n > 0 && !failed_) {
        if (buf_.size() >= capacity_) drain();
        size_t k = capacity_ - buf_.size();
        if (k > n) k = n;
        buf_.append(k, c);
        n -= k;
    }
}

bool TextOutput::flush() {
    drain();
    if (!failed_ && stream_ != nullptr && std::fflush(stream_) != 0) {
        failed_ = true;
        error_ = "Error writing " + name_ + ": " + std::strerror(errno);
    }
    return !failed_;
}

}  // namespace qxe
