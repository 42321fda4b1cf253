// The input of the R reader: the file recognised, its stream taken as it is or inflated through
// zlib into an unlinked scratch file, and the buffered cursors that read it.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/formats/rdata/rdata_internal.h"
#include "engine/formats/rdata/rdata_stream.h"

namespace qxe::rdata {

bool looks_like_rdata(const unsigned char *head, size_t n) {
    if (n >= 5 && (std::memcmp(head, "RDX2\n", 5) == 0 || std::memcmp(head, "RDX3\n", 5) == 0)) return true;
    if (n >= 2 && head[1] == '\n' && (head[0] == 'X' || head[0] == 'A' || head[0] == 'B')) return true;
    return n >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

// ---- The stream file ----

StreamFile::~StreamFile() {
    if (file_ != nullptr) std::fclose(file_);
}

namespace {

constexpr size_t kInflateChunk = 1 << 18;

// Inflates `path` into `out`; an error names the file.
Status inflate_into(const std::string &path, std::FILE *out) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    gzbuffer(in, 1 << 16);
    std::vector<char> buf(kInflateChunk);
    Status st = Status::ok();
    for (;;) {
        const int n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            int code = 0;
            const char *what = gzerror(in, &code);
            st = read_failure(Error::kBadInput, path, std::string("Unable to read from file (") +
                                                          (what != nullptr ? what : "damaged compressed data") + ")");
            break;
        }
        if (n == 0) {
            // zlib ends quietly at a cut in the compressed data, and says so only here.
            int code = Z_OK;
            gzerror(in, &code);
            if (code != Z_OK)
                st = read_failure(Error::kBadInput, path, "Unable to read from file (the compressed data ends early)");
            break;
        }
        if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            st = Status::error(Error::kWrite, "Cannot write the temporary file for " + path);
            break;
        }
    }
    gzclose(in);
    if (st && std::fflush(out) != 0) st = Status::error(Error::kWrite, "Cannot write the temporary file for " + path);
    return st;
}

}  // namespace

Status StreamFile::open(const std::string &path) {
    path_ = path;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    unsigned char head[6] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    if (n >= 3 && std::memcmp(head, "BZh", 3) == 0) {
        std::fclose(f);
        return read_failure(Error::kNotSupported, path, "R files compressed with bzip2 are not supported (save with compress = TRUE, gzip)");
    }
    if (n >= 6 && std::memcmp(head, "\xFD" "7zXZ", 5) == 0) {
        std::fclose(f);
        return read_failure(Error::kNotSupported, path, "R files compressed with xz are not supported (save with compress = TRUE, gzip)");
    }
    if (n >= 2 && head[0] == 0x1F && head[1] == 0x8B) {
        std::fclose(f);
        file_ = std::tmpfile();
        if (file_ == nullptr) return Status::error(Error::kWrite, "Cannot create a temporary file for " + path);
        Status st = inflate_into(path, file_);
        if (!st) return st;
    } else {
        file_ = f;
    }
    fd_ = fileno(file_);
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (end < 0) return read_failure(Error::kRead, path, std::strerror(errno));
    size_ = static_cast<int64_t>(end);
    return Status::ok();
}

bool StreamFile::read_at(int64_t at, void *p, size_t n) const {
    auto *out = static_cast<char *>(p);
    while (n > 0) {
        const ssize_t got = pread(fd_, out, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// ---- Cursors ----

Cursor::Cursor(const StreamFile &file, int64_t at, size_t buffer) : file_(&file), size_(buffer), pos_(at), buf_start_(at) {}

void Cursor::seek(int64_t at) { pos_ = at; }

bool Cursor::fill() {
    const int64_t left = file_->size() - pos_;
    if (left <= 0) return false;
    if (buf_.empty()) buf_.resize(size_);  // on first use: cursors of computed values never need it
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(size_)));
    if (!file_->read_at(pos_, buf_.data(), want)) return false;
    buf_start_ = pos_;
    buf_len_ = want;
    return true;
}

bool Cursor::bytes(void *p, size_t n) {
    auto *out = static_cast<char *>(p);
    while (n > 0) {
        if (pos_ < buf_start_ || pos_ >= buf_start_ + static_cast<int64_t>(buf_len_)) {
            // Large reads go straight to their place.
            if (n >= size_) {
                if (!has(static_cast<int64_t>(n)) || !file_->read_at(pos_, out, n)) return false;
                pos_ += static_cast<int64_t>(n);
                return true;
            }
            if (!fill()) return false;
        }
        const size_t at = static_cast<size_t>(pos_ - buf_start_);
        const size_t take = std::min(n, buf_len_ - at);
        std::memcpy(out, buf_.data() + at, take);
        out += take;
        pos_ += static_cast<int64_t>(take);
        n -= take;
    }
    return true;
}

bool Cursor::skip(int64_t n) {
    if (!has(n)) return false;
    pos_ += n;
    return true;
}

bool Cursor::int32(int32_t &v) {
    unsigned char b[4];
    if (!bytes(b, 4)) return false;
    v = static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]});
    return true;
}

bool Cursor::real(double &v) {
    unsigned char b[8];
    if (!bytes(b, 8)) return false;
    uint64_t bits = 0;
    for (unsigned char c : b) bits = (bits << 8) | c;
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

}  // namespace qxe::rdata
