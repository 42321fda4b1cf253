// Reads a text data file as lines or fixed-size blocks through one reusable buffer, so that memory
// stays bounded whatever the size of the file; a line longer than the limit is an error, never a
// reason to grow without end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

class LineSource {
public:
    static constexpr size_t kDefaultMaxLine = 64u << 20;

    LineSource() = default;
    ~LineSource() { close(); }
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;

    bool open(const std::string &path, std::string &error, size_t max_line = kDefaultMaxLine);
    void close();

    // The line terminators next_line reports.
    enum Terminator { kEof = 0, kLf = 1, kCrLf = 2 };

    // The next line without its terminator (LF, or CR LF). Returns 1 with the line (valid until the
    // next call), 0 at the end of the file, kReadFailed on a read error or an overlong line (message
    // set).
    int next_line(std::string_view &line, Terminator &term, std::string &error);
    // The next n bytes. Returns 1, 0 at the end of the file, kReadFailed on an error; a short last
    // block comes back with 1 and fewer than n bytes.
    int next_block(size_t n, std::string_view &block, std::string &error);

    bool seek(uint64_t offset, std::string &error);
    uint64_t offset() const { return base_ + begin_; }  // file offset of the next unread byte
    uint64_t size() const { return size_; }

private:
    // Makes room and reads more bytes; false at the end of the file or on an error.
    bool fill(std::string &error);

    std::FILE *f_ = nullptr;
    std::string path_;
    std::vector<char> buf_;
    size_t begin_ = 0, end_ = 0, scanned_ = 0;
    uint64_t base_ = 0;  // file offset of buf_[0]
    uint64_t size_ = 0;
    size_t max_line_ = kDefaultMaxLine;
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace qxe
