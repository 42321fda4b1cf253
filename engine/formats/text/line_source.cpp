// Buffered line and block reading of text data files; see line_source.h.
#include "engine/formats/text/line_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/core/status.h"

namespace qxe {

namespace {
// The first buffer size, 1 MiB; fill doubles it when a line or block does not fit.
constexpr size_t kChunk = 1u << 20;
}

bool LineSource::open(const std::string &path, std::string &error, size_t max_line) {
    close();
    path_ = path;
    max_line_ = max_line < 16 ? 16 : max_line;
    // Binary mode keeps CR LF as stored, so terminators can be told apart and offset() counts real
    // file bytes.
    f_ = std::fopen(path.c_str(), "rb");
    if (f_ == nullptr) {
        error = file_failure(FileAccess::kRead, path, {}, std::strerror(errno));
        return false;
    }
    struct stat st;
    // Stays 0 when the size cannot be found or the source reports none.
    size_ = ::fstat(fileno(f_), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    buf_.assign(kChunk < max_line_ + 2 ? kChunk : max_line_ + 2, '\0');
    begin_ = end_ = scanned_ = 0;
    base_ = 0;
    eof_ = failed_ = false;
    return true;
}

void LineSource::close() {
    if (f_ != nullptr) std::fclose(f_);
    f_ = nullptr;
}

bool LineSource::fill(std::string &error) {
    if (eof_ || failed_ || f_ == nullptr) return false;
    // Moving the bytes invalidates views handed out earlier, which is why a line lasts only until
    // the next call. base_ grows by what begin_ loses, so offset() does not change.
    if (begin_ > 0) {  // keep the unread bytes at the front
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        base_ += begin_;
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size()) {
        // A line longer than the buffer: grow, within the limit (+2 for its CR LF).
        if (buf_.size() >= max_line_ + 2) {
            failed_ = true;
            error = file_failure(FileAccess::kRead, path_, FilePosition::offset(static_cast<int64_t>(base_)),
                                 "a line is longer than " + std::to_string(max_line_) + " bytes");
            return false;
        }
        // With the default limit the buffer goes from 1 MiB by doubling to 64 MiB, and the last
        // step is capped at 64 MiB plus 2 bytes.
        size_t grown = buf_.size() * 2;
        if (grown > max_line_ + 2) grown = max_line_ + 2;
        buf_.resize(grown);
    }
    size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
    // A short read is not taken as the end; just a read of zero bytes is, and ferror then tells an
    // error from the end of the file.
    if (got == 0) {
        if (std::ferror(f_)) {
            failed_ = true;
            error = file_failure(FileAccess::kRead, path_, FilePosition::offset(static_cast<int64_t>(base_ + end_)),
                                 std::strerror(errno));
            return false;
        }
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

int LineSource::next_line(std::string_view &line, Terminator &term, std::string &error) {
    if (failed_) {
        if (error.empty()) error = file_failure(FileAccess::kRead, path_, {}, {});
        return kReadFailed;
    }
    while (true) {
        if (scanned_ < begin_) scanned_ = begin_;
        const char *nl = scanned_ < end_ ? static_cast<const char *>(
                                               std::memchr(buf_.data() + scanned_, '\n', end_ - scanned_))
                                         : nullptr;
        if (nl != nullptr) {
            size_t stop = static_cast<size_t>(nl - buf_.data());
            size_t len = stop - begin_;
            term = kLf;
            if (len > 0 && buf_[stop - 1] == '\r') {
                --len;
                term = kCrLf;
            }
            // The buffer has two spare bytes, so a line slightly over the limit can still fit:
            // with a limit of 16, a line of 17 bytes and its LF fill the 18 bytes and are refused
            // here.
            if (len > max_line_) {
                failed_ = true;
                error = file_failure(FileAccess::kRead, path_, FilePosition::offset(static_cast<int64_t>(offset())),
                                     "a line is longer than " + std::to_string(max_line_) + " bytes");
                return kReadFailed;
            }
            line = std::string_view(buf_.data() + begin_, len);
            begin_ = scanned_ = stop + 1;
            return 1;
        }
        // These bytes hold no LF, so after fill the search goes on with the new bytes; a long line
        // is not searched again from its start.
        scanned_ = end_;
        if (!fill(error)) {
            if (failed_) return kReadFailed;
            if (begin_ == end_) return 0;
            // The last line has no terminator.
            size_t len = end_ - begin_;
            term = kEof;
            // A lone CR at the end of the file is dropped too, though the terminator is still
            // reported as kEof.
            if (len > 0 && buf_[end_ - 1] == '\r') --len;
            line = std::string_view(buf_.data() + begin_, len);
            begin_ = scanned_ = end_;
            return 1;
        }
    }
}

int LineSource::next_block(size_t n, std::string_view &block, std::string &error) {
    if (failed_) {
        if (error.empty()) error = file_failure(FileAccess::kRead, path_, {}, {});
        return kReadFailed;
    }
    // The buffer is not grown for a block beyond the line limit. failed_ stays unset, so the
    // source can still be read after this refusal.
    if (n == 0 || n > max_line_) {
        error = file_failure(FileAccess::kRead, path_, {}, "records of " + std::to_string(n) + " bytes cannot be read");
        return kReadFailed;
    }
    while (end_ - begin_ < n) {
        if (!fill(error)) {
            if (failed_) return kReadFailed;
            break;
        }
    }
    if (begin_ == end_) return 0;
    size_t len = end_ - begin_ < n ? end_ - begin_ : n;
    block = std::string_view(buf_.data() + begin_, len);
    begin_ += len;
    // Keeps the search position level with the read position, so that next_line can follow
    // next_block.
    scanned_ = begin_;
    return 1;
}

bool LineSource::seek(uint64_t offset, std::string &error) {
    if (f_ == nullptr) {
        error = "No file is open";
        return false;
    }
    if (fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        error = "Cannot position " + path_ + ": " + std::strerror(errno);
        failed_ = true;
        return false;
    }
    // A successful seek also revives a source that had reached its end or failed: the stream
    // flags, the buffer and both state flags are reset, and the next fill reads from the new
    // offset.
    std::clearerr(f_);
    base_ = offset;
    begin_ = end_ = scanned_ = 0;
    eof_ = failed_ = false;
    return true;
}

}  // namespace qxe
