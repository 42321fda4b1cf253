// What the R reader needs around librdata: compressed input through zlib, and the store of the
// chosen object's columns.
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "engine/formats/rdata/rdata_internal.h"

namespace qxe::rdata {

bool looks_like_rdata(const unsigned char *head, size_t n) {
    if (n >= 5 && (std::memcmp(head, "RDX2\n", 5) == 0 || std::memcmp(head, "RDX3\n", 5) == 0)) return true;
    if (n >= 2 && head[1] == '\n' && (head[0] == 'X' || head[0] == 'A' || head[0] == 'B')) return true;
    return n >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

// ---- Compressed input ----

struct GzInput {
    gzFile file = nullptr;
    std::string path;
    rdata_off_t size = 0;  // of the file on disk: librdata only reports progress with it
};

void close_gz_input(GzInput *input) {
    if (input == nullptr) return;
    if (input->file != nullptr) gzclose(input->file);
    delete input;
}

namespace {

int gz_open(const char *path, void *io_ctx) {
    auto *g = static_cast<GzInput *>(io_ctx);
    if (g->file != nullptr) gzclose(g->file);
    g->file = gzopen(path, "rb");
    if (g->file == nullptr) return -1;
    gzbuffer(g->file, 1 << 16);
    return 0;
}

int gz_close(void *io_ctx) {
    auto *g = static_cast<GzInput *>(io_ctx);
    const int rc = g->file != nullptr ? gzclose(g->file) : 0;
    g->file = nullptr;
    return rc == Z_OK ? 0 : -1;
}

// librdata asks for the end of the file only to learn its size.
rdata_off_t gz_seek(rdata_off_t offset, rdata_io_flags_t whence, void *io_ctx) {
    auto *g = static_cast<GzInput *>(io_ctx);
    if (g->file == nullptr) return -1;
    if (whence == RDATA_SEEK_END) return g->size;
    const int w = whence == RDATA_SEEK_SET ? SEEK_SET : SEEK_CUR;
    return gzseek(g->file, offset, w);
}

ssize_t gz_read(void *buf, size_t nbyte, void *io_ctx) {
    auto *g = static_cast<GzInput *>(io_ctx);
    if (g->file == nullptr) return -1;
    size_t done = 0;
    while (done < nbyte) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(nbyte - done, 1u << 30));
        const int n = gzread(g->file, static_cast<char *>(buf) + done, chunk);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

rdata_error_t gz_update(long file_size, rdata_progress_handler progress_handler, void *user_ctx, void *io_ctx) {
    (void)file_size, (void)progress_handler, (void)user_ctx, (void)io_ctx;
    return RDATA_OK;
}

}  // namespace

Status open_gz_input(const std::string &path, rdata_parser_t *parser, GzInputPtr &input) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    unsigned char head[6] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (n >= 3 && std::memcmp(head, "BZh", 3) == 0)
        return read_failure(Error::kNotSupported, path, "R files compressed with bzip2 are not supported (save with compress = TRUE, gzip)");
    if (n >= 6 && std::memcmp(head, "\xFD" "7zXZ", 5) == 0)
        return read_failure(Error::kNotSupported, path, "R files compressed with xz are not supported (save with compress = TRUE, gzip)");
    input.reset(new GzInput);
    input->path = path;
    input->size = size;
    rdata_set_open_handler(parser, gz_open);
    rdata_set_close_handler(parser, gz_close);
    rdata_set_seek_handler(parser, gz_seek);
    rdata_set_read_handler(parser, gz_read);
    rdata_set_update_handler(parser, gz_update);
    rdata_set_io_ctx(parser, input.get());
    return Status::ok();
}

// ---- The column store ----

namespace {
constexpr size_t kReadAhead = 16 * 1024;
constexpr uint32_t kMissingText = 0xFFFFFFFFu;
}  // namespace

ColumnStore::~ColumnStore() {
    if (file_ != nullptr) std::fclose(file_);
}

bool ColumnStore::open() {
    file_ = std::tmpfile();
    return file_ != nullptr;
}

void ColumnStore::begin_column(bool is_text) {
    Col c;
    c.is_text = is_text;
    c.start = size_;
    cols_.push_back(std::move(c));
}

bool ColumnStore::write(const void *p, size_t n) {
    if (std::fwrite(p, 1, n, file_) != n) return false;
    size_ += static_cast<int64_t>(n);
    cols_.back().bytes += static_cast<int64_t>(n);
    return true;
}

bool ColumnStore::put_number(double v, bool missing) {
    const unsigned char m = missing ? 1 : 0;
    ++cols_.back().count;
    return write(&m, 1) && write(&v, sizeof v);
}

bool ColumnStore::put_text(const char *s) {
    ++cols_.back().count;
    const uint32_t len = s == nullptr ? kMissingText : static_cast<uint32_t>(std::strlen(s));
    return write(&len, sizeof len) && (s == nullptr || write(s, len));
}

void ColumnStore::rewind() {
    if (file_ != nullptr) std::fflush(file_);
    for (Col &c : cols_) {
        c.pos = 0;
        c.buf_pos = c.buf_len = 0;
    }
}

bool ColumnStore::read(Col &c, void *p, size_t n) {
    auto *out = static_cast<char *>(p);
    while (n > 0) {
        if (c.buf_pos == c.buf_len) {
            const int64_t left = c.bytes - c.pos;
            if (left <= 0) return false;
            c.buf.resize(kReadAhead);
            const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kReadAhead)));
            const ssize_t got = pread(fileno(file_), c.buf.data(), want, c.start + c.pos);
            if (got <= 0) return false;
            c.pos += got;
            c.buf_pos = 0;
            c.buf_len = static_cast<size_t>(got);
        }
        const size_t take = std::min(n, c.buf_len - c.buf_pos);
        if (out != nullptr) std::memcpy(out, c.buf.data() + c.buf_pos, take);
        if (out != nullptr) out += take;
        c.buf_pos += take;
        n -= take;
    }
    return true;
}

bool ColumnStore::next_number(size_t col, double &v, bool &missing) {
    unsigned char m = 0;
    if (!read(cols_[col], &m, 1) || !read(cols_[col], &v, sizeof v)) return false;
    missing = m != 0;
    return true;
}

bool ColumnStore::next_text(size_t col, std::string &s, bool &missing) {
    uint32_t len = 0;
    if (!read(cols_[col], &len, sizeof len)) return false;
    missing = len == kMissingText;
    s.resize(missing ? 0 : len);
    return missing || read(cols_[col], s.data(), len);
}

}  // namespace qxe::rdata
