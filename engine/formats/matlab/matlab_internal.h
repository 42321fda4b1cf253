// The Matlab family's private declarations: the reader of MAT-files (level 5 and the HDF5-based
// 7.3; our own code over zlib and HDF5) and their writer (matio makes a 7.3 file, our own code
// lays out the arrays). matlab_driver.cpp hands them to the table
// of formats; what the two share (names, day numbers, the header) is in matlab_common.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::matlab {

std::unique_ptr<Reader> open_mat_reader(const std::string &path, DriverContext &ctx, Status &st);
// version 5 writes a level 5 MAT-file, 73 a version 7.3 (HDF5) file.
std::unique_ptr<Writer> make_mat_writer(int version);

// Routes matio's messages into the engine (once per process): failures report them.
void install_matio_log();
// The last message matio gave since the previous call ("" when none).
std::string matio_last_message();

// ---- What the reader and the writer share (matlab_common.cpp) ----

// A level 5 file: a 116-byte text starting "MATLAB 5.0 MAT-file", then the version 0x0100 and
// the endian indicator "IM" or "MI" at byte 126. A 7.3 file is an HDF5 file with the same text
// in its 512-byte user block.
bool looks_like_mat(const unsigned char *head, size_t n);

// A level 5 file's elements each whole and within the element that holds them, compressed ones
// inflated on the way (mat5_layout.cpp): the readers go by the counts they read. Ok for any other file.
Status check_mat5_layout(const std::string &path);

// Matlab's serial day numbers count from the year 0: day 1 is 1 January of year 0, so the
// engine's day 0 (30 December 1899) is 693960.
inline constexpr double kDatenumOffset = 693960.0;

// Matlab names: a letter, then letters, digits and '_', at most 63 bytes. Returns `name`
// unchanged when it already is one.
std::string matlab_name(const std::string &name);
inline constexpr size_t kMaxNameLength = 63;

// UTF-16 code units of Matlab's character arrays to UTF-8 and back. Unpaired surrogates become
// U+FFFD; `bad` counts them.
std::string utf16_to_utf8(const uint16_t *units, size_t n, int &bad);
std::u16string utf8_to_utf16(const std::string &text, int &bad);
// The UTF-16 code units utf8_to_utf16 makes of `text`.
size_t utf16_length(std::string_view text);

// ---- Texts a slice of rows at a time ----

// Rows of texts per slice as the reader and the writer move them (a test makes it small so that
// a few hundred rows span many slices); 0 puts back the default.
void set_text_slice_rows(size_t rows);
size_t text_slice_rows();

// The texts of one array of a MAT-file, one a row, read a slice at a time.
class TextColumn {
public:
    virtual ~TextColumn() = default;
    // Back to the first row.
    virtual Status restart() = 0;
    // The next `n` texts (fewer at the end) in place of `out`'s; `bad` counts the characters
    // that could not be read as UTF-16 or Latin 1 and became U+FFFD. kUnsuitable: the array
    // holds something that is not a text (a cell of another class).
    virtual Status next(size_t n, std::vector<std::string> &out, int &bad) = 0;
};

// ---- The arrays of a file, as the reader lists and reads them ----

// One array of a MAT-file.
struct MatArray {
    enum class Kind { kNumbers, kLogical, kChars, kCells, kOther };
    std::string name;
    Kind kind = Kind::kOther;  // kOther: complex, sparse, a structure, an object ...
    uint64_t rank = 2;
    uint64_t rows = 0, cols = 0;  // the first dimension and the product of the others
    size_t index = 0;             // its place in the listing
};

// The numbers of an array as doubles, in Matlab's order (column after column).
class NumberSource {
public:
    virtual ~NumberSource() = default;
    // Elements first .. first + n - 1, all within one column of the array.
    virtual Status read(uint64_t first, size_t n, double *out) = 0;
};

// A file's arrays, listed by our own code (a level 5 file in the order written, a 7.3 file by
// name): the listing holds no element of an array, whatever it holds.
class MatArrays {
public:
    virtual ~MatArrays() = default;
    virtual Status list(std::vector<MatArray> &arrays) = 0;
    // An array of kind kNumbers or kLogical.
    virtual std::unique_ptr<NumberSource> open_numbers(const MatArray &array, Status &st) = 0;
    // An array of kind kChars (one text a row, the blanks that pad the rows dropped) or kCells (a
    // vector of character rows); next() says kUnsuitable for a cell of another kind.
    virtual std::unique_ptr<TextColumn> open_texts(const MatArray &array, Status &st) = 0;
};

// Level 5 files (mat5_arrays.cpp) and 7.3 files (mat73_reading.cpp).
std::unique_ptr<MatArrays> open_mat5_arrays(const std::string &path, Status &st);
std::unique_ptr<MatArrays> open_mat73_arrays(const std::string &path, Status &st);

// Writes the arrays of a 7.3 file a slice of rows at a time into the file `path` (made by matio,
// still empty of them): numbers as a column vector of doubles, texts as a character matrix of
// UTF-16 units `width` wide, padded with blanks.
class Mat73Arrays {
public:
    ~Mat73Arrays();
    Status open(const std::string &path);
    // The arrays, in the order their slices are then handed to put(); false when HDF5 failed.
    bool add_numbers(const std::string &name, size_t rows);
    bool add_texts(const std::string &name, size_t rows, size_t width);
    // Rows first.. of array i: `count` doubles, or count x width units (row r's unit j at
    // j * count + r).
    bool put(size_t i, size_t first, size_t count, const void *data);
    Status close();

private:
    bool add(const std::string &name, size_t rows, size_t width, bool text);
    std::vector<int64_t> sets_;  // HDF5 datasets
    std::vector<size_t> widths_;  // 0 for numbers
    std::string path_;
    int64_t file_ = -1;
};

}  // namespace qxe::matlab
