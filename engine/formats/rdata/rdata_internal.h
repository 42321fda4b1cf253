// The R family's private declarations: the reader of R workspaces (.RData, several objects) and
// serialized single objects (.rds), and the writer of workspaces, both through the librdata
// library. rdata_driver.cpp hands them to the table of formats. librdata reads the
// uncompressed serialization; rdata_input.cpp feeds it gzip-compressed files through zlib and
// keeps the columns of the chosen object in a private temporary file (column_store).
#pragma once

#include <rdata/rdata.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::rdata {

std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_rdata_writer();

// Day values: R counts dates in days and date-times in seconds from 1 January 1970, which is
// day 25569 of the engine.
inline constexpr double kEpochDay = 25569.0;

// ---- rdata_input.cpp ----

// True for the first bytes of a workspace or a serialized object: "RDX2"/"RDX3" (a workspace),
// "X\n"/"A\n"/"B\n" (an object), or gzip's signature (R compresses both by default).
bool looks_like_rdata(const unsigned char *head, size_t n);

// Sets the parser's I/O to read `path` through zlib, which passes an uncompressed file through
// unchanged. The context lives as long as the parse. Fails for the bzip2 and xz compression
// that R can also write, with a message that says so.
struct GzInput;
void close_gz_input(GzInput *input);
struct GzInputCloser {
    void operator()(GzInput *g) const { close_gz_input(g); }
};
using GzInputPtr = std::unique_ptr<GzInput, GzInputCloser>;
Status open_gz_input(const std::string &path, rdata_parser_t *parser, GzInputPtr &input);

// The values of the columns of one object, column after column in an unlinked temporary file,
// read back a record at a time through one cursor per column.
class ColumnStore {
public:
    ColumnStore() = default;
    ~ColumnStore();
    ColumnStore(const ColumnStore &) = delete;
    ColumnStore &operator=(const ColumnStore &) = delete;

    bool open();
    // Starts a column; numbers and texts follow with put_number / put_text.
    void begin_column(bool is_text);
    bool put_number(double v, bool missing);
    bool put_text(const char *s);  // NULL: missing
    size_t columns() const { return cols_.size(); }
    int64_t length(size_t col) const { return cols_[col].count; }

    // Back to the first record of every column.
    void rewind();
    // The next value of column `col`: false at an I/O failure.
    bool next_number(size_t col, double &v, bool &missing);
    bool next_text(size_t col, std::string &s, bool &missing);

private:
    struct Col {
        bool is_text = false;
        int64_t start = 0, count = 0, bytes = 0;
        int64_t pos = 0;               // next byte to read, from start
        std::vector<char> buf;         // read-ahead
        size_t buf_pos = 0, buf_len = 0;
    };
    bool write(const void *p, size_t n);
    bool read(Col &c, void *p, size_t n);
    std::FILE *file_ = nullptr;
    int64_t size_ = 0;
    std::vector<Col> cols_;
};

}  // namespace qxe::rdata
