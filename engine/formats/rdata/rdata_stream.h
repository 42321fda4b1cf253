// The reading side of the R family: R's serialization (XDR binary, versions 2 and 3) read by our
// own code. The stream is taken from its file as it is, or inflated once into an unlinked scratch
// file (rdata_input.cpp); one walk over it (rdata_walk.cpp) finds the objects, their attributes
// and where the elements of each vector lie, skipping the elements themselves; records are then
// read through one buffered cursor per column (rdata_columns.cpp), so memory holds a batch and a
// small buffer per column whatever the number of rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/driver.h"
#include "engine/core/status.h"

namespace qxe::rdata {

// R's object types as the stream numbers them; those from 238 up exist only in the stream.
enum Sexp : int {
    kNilSxp = 0,
    kSymSxp = 1,
    kListSxp = 2,
    kCloSxp = 3,
    kEnvSxp = 4,
    kPromSxp = 5,
    kLangSxp = 6,
    kSpecialSxp = 7,
    kBuiltinSxp = 8,
    kCharSxp = 9,
    kLglSxp = 10,
    kIntSxp = 13,
    kRealSxp = 14,
    kCplxSxp = 15,
    kStrSxp = 16,
    kDotSxp = 17,
    kVecSxp = 19,
    kExprSxp = 20,
    kBcodeSxp = 21,
    kExtptrSxp = 22,
    kWeakrefSxp = 23,
    kRawSxp = 24,
    kS4Sxp = 25,
    kAltrepSxp = 238,
    kAttrListSxp = 239,
    kAttrLangSxp = 240,
    kBaseEnvSxp = 241,
    kEmptyEnvSxp = 242,
    kBcRepRef = 243,
    kBcRepDef = 244,
    kGenericRefSxp = 245,
    kClassRefSxp = 246,
    kPersistSxp = 247,
    kPackageSxp = 248,
    kNamespaceSxp = 249,
    kBaseNamespaceSxp = 250,
    kMissingArgSxp = 251,
    kUnboundValueSxp = 252,
    kGlobalEnvSxp = 253,
    kNilValueSxp = 254,
    kRefSxp = 255,
};

// The encoding marks of a text (CHARSXP) among the flags' levels, and the mark of an S4 object.
inline constexpr int kBytesMark = 1 << 1;
inline constexpr int kLatin1Mark = 1 << 2;
inline constexpr int kUtf8Mark = 1 << 3;
inline constexpr int kS4Mark = 1 << 4;
inline constexpr int kAsciiMark = 1 << 6;

// ---- rdata_input.cpp ----

// The uncompressed stream of one file: the file itself, or its inflated copy in an unlinked
// scratch file. Read at offsets, so that any number of cursors can share it.
class StreamFile {
public:
    StreamFile() = default;
    ~StreamFile();
    StreamFile(const StreamFile &) = delete;
    StreamFile &operator=(const StreamFile &) = delete;

    // Opens `path`: a gzip file is inflated first; bzip2, xz and R's text and native-binary forms
    // are refused with a message that says so.
    Status open(const std::string &path);

    const std::string &path() const { return path_; }
    int64_t size() const { return size_; }
    // Reads exactly n bytes at `at`; false when the file ends first or cannot be read.
    bool read_at(int64_t at, void *p, size_t n) const;

private:
    std::string path_;
    std::FILE *file_ = nullptr;
    int fd_ = -1;
    int64_t size_ = 0;
};

// A buffered forward cursor over a StreamFile, with the stream's big-endian numbers.
class Cursor {
public:
    Cursor(const StreamFile &file, int64_t at, size_t buffer);
    int64_t position() const { return pos_; }
    void seek(int64_t at);
    bool bytes(void *p, size_t n);
    bool skip(int64_t n);
    bool int32(int32_t &v);
    bool real(double &v);
    // At least n bytes left in the file.
    bool has(int64_t n) const { return n >= 0 && n <= file_->size() - pos_; }

private:
    bool fill();
    const StreamFile *file_;
    size_t size_;             // of the buffer
    std::vector<char> buf_;
    int64_t pos_ = 0;        // of the next byte
    int64_t buf_start_ = 0;  // file offset of buf_[0]
    size_t buf_len_ = 0;
};

// ---- rdata_walk.cpp ----

// Where and how the elements of an atomic vector are found: stored in the stream, or one of the
// compact forms R writes for sequences and for numbers turned into texts.
struct Values {
    enum class Form { kStored, kSequence, kDeferred };
    int type = kNilSxp;  // kLglSxp, kIntSxp, kRealSxp, kStrSxp; other types cannot be read
    int64_t length = 0;
    Form form = Form::kStored;
    int64_t offset = 0;            // kStored: the first element
    double first = 0, step = 1;    // kSequence: first + i * step
    std::shared_ptr<const Values> numbers;  // kDeferred: the numbers (integers or doubles) shown as text
    int scipen = 0;                         // kDeferred: R's penalty against scientific notation
    size_t longest = 0;            // kStored texts: bytes of the longest, as UTF-8
};

// The attributes the reader uses.
struct Attributes {
    std::vector<std::string> names, classes, levels;
    bool has_levels = false;
    std::string tzone;
    std::vector<double> dim;   // its extents, when it has a dim of a few
    bool has_dim = false;
    int64_t rows = -1;         // of a data frame, from its row.names
    bool has_class(const char *name) const;
};

// One object of the stream as far as the reader needs it.
struct Item {
    int type = kNilSxp;
    int levels = 0;              // the flags' levels (encoding marks, the S4 mark)
    Values values;               // an atomic vector's elements
    Attributes attrs;
    std::vector<Item> elements;  // a list's elements, where asked for
    std::vector<std::string> strings;  // a text vector's or a symbol's texts, where asked for
    std::vector<double> numbers;       // a short numeric vector's values, where asked for
    std::string tag;             // its name in a pairlist
    std::string why;             // what it is, when it cannot be read as data
};

// A top-level object: each object of a workspace, or the one object of a serialized file.
struct StreamObject {
    std::string name;
    Item item;
};

// Texts of the file in its own character set, handed on as UTF-8.
class TextDecoder {
public:
    TextDecoder() = default;
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;
    // The character set the file names for texts without a mark (version 3 streams).
    void set_native(const std::string &encoding);
    // True when a text of these levels needs converting (latin1, or unmarked in a native set
    // that is not UTF-8).
    bool converts(int levels) const;
    // Appends the text `p`, `n` bytes of a text of these levels, as UTF-8.
    void decode(int levels, const char *p, size_t n, std::string &out);

private:
    void *native_ = nullptr;  // iconv descriptor from the native set, when it is not UTF-8
};

// Walks the whole stream of `file`: the objects it holds with the attributes and places of
// their values. `decoder` is set to the native character set the stream names. A damaged or
// truncated stream is an error naming the file and the offset.
Status walk_stream(const StreamFile &file, const std::string &default_name, TextDecoder &decoder,
                   std::vector<StreamObject> &objects);

// ---- rdata_columns.cpp ----

// Reads the elements of one vector from a given element on: numbers of stored or compact
// vectors, texts stored or made from numbers. `offset`: where element `start` of stored texts
// lies (text_column_offsets); ignored for the other forms.
class ColumnCursor {
public:
    ColumnCursor(const StreamFile &file, const Values &values, int64_t start, int64_t offset, size_t buffer,
                 TextDecoder &decoder);
    // Back to the first element.
    void rewind();
    // The next element as a number (logicals, integers, doubles; NA and NaN missing).
    bool next_number(double &v, bool &missing);
    // The next element as text (NA missing).
    bool next_text(std::string &s, bool &missing);

private:
    // The next number, `na` only for R's NA (a double's NaN is a value here).
    bool next_value(double &v, bool &na);

    const Values &values_;
    int64_t start_;
    int64_t first_offset_;  // of element `start_` in the file
    int64_t index_ = 0;     // of the next element
    Cursor in_;
    TextDecoder *decoder_;
    std::unique_ptr<ColumnCursor> numbers_;  // of a deferred text vector
    std::string raw_;
};

// Where elements 0, rows, 2 * rows ... (`parts` of them) of the stored text vector `values`
// start: one walk over its texts. False when the file cannot be read.
bool text_column_offsets(const StreamFile &file, const Values &values, int64_t rows, int64_t parts,
                         std::vector<int64_t> &offsets);

// A number as R's as.character shows it (15 significant digits, fixed notation unless the
// scientific one is narrower by more than `scipen`).
std::string r_number_text(double v, int scipen);

// The bytes of the longest of `count` texts of a deferred text vector from element `start` on,
// read through once.
bool longest_deferred_text(const StreamFile &file, const Values &values, int64_t start, int64_t count,
                           TextDecoder &decoder, size_t &longest);

}  // namespace qxe::rdata
