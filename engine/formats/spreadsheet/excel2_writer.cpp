// Excel 2.1 worksheets (BIFF2) written by us: one sheet a file, as a plain stream of records.
//
// Each cell names its number format itself (and a cell format of the same number); the file lists "General" and the date formats
// (yyyy-mm-dd, hh:mm:ss, hh:mm:ss.000, yyyy-mm-dd hh:mm:ss, yyyy-mm-dd hh:mm:ss.000) in that
// order. Texts are in the Western code page (1252), 255 characters at most; a sheet holds
// 16,384 rows and 256 columns, and a data set that does not fit fails the output. The used
// area comes first in the file, so the cells go to a temporary file and are copied after it.
#include <cstdio>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

constexpr GridLimits kExcel2Limits{.sheet_words = "an Excel 2.1 sheet", .rows = 16384, .columns = 256,
                                   .text_chars = 255, .more_sheets = false};

const char *const kFormats[] = {"General", "yyyy-mm-dd", "hh:mm:ss", "hh:mm:ss.000", "yyyy-mm-dd hh:mm:ss",
                                "yyyy-mm-dd hh:mm:ss.000"};

class Excel2Writer final : public GridWriter {
public:
    Excel2Writer() : GridWriter(kExcel2Limits) {}
    ~Excel2Writer() override {
        if (cells_ != nullptr) std::fclose(cells_);
    }

protected:
    Status start_file(const std::vector<Variable> &vars) override {
        (void)vars;
        cells_ = std::tmpfile();
        if (cells_ == nullptr) return failure(Error::kWrite, "no temporary file for the sheet");
        return Status::ok();
    }
    Status start_sheet(const std::string &name) override {
        (void)name;
        return Status::ok();
    }

    Status put_number(int64_t row, uint32_t col, double value) override { return number(row, col, value, 0); }

    Status put_date(int64_t row, uint32_t col, double day, DateStyle style, bool fractions) override {
        const int fmt = style == DateStyle::kDate ? 1 : style == DateStyle::kTime ? (fractions ? 3 : 2) : (fractions ? 5 : 4);
        return number(row, col, style == DateStyle::kTime ? day : serial_of_day_value(day), fmt);
    }

    Status put_text(int64_t row, uint32_t col, std::string_view s) override {
        Status st = to_code_page(s, windows_western(), text_, vars()[col]);
        if (!st) return st;
        if (text_.size() > 255)
            return failure(Error::kBadValue, "variable " + vars()[col].name + " holds a text of " +
                                                 std::to_string(text_.size()) + " characters; a cell of an Excel 2.1 sheet "
                                                                                "holds at most 255");
        cell(0x0004, row, col, 0, 8 + text_.size());
        put8(buf_, static_cast<uint32_t>(text_.size()));
        buf_ += text_;
        return Status::ok();
    }

    Status end_row(int64_t row) override {
        (void)row;
        if (buf_.size() < (1 << 16)) return Status::ok();
        return flush();
    }

    Status end_sheet() override { return flush(); }

    Status finish_file() override {
        std::string b, body;
        put16(body, 0x0002), put16(body, 0x0010), put_record(b, 0x0009, body);  // BOF: a worksheet
        body.clear(), put16(body, 1252), put_record(b, 0x0042, body);
        body.clear(), put16(body, 0), put_record(b, 0x0022, body);  // the 1900 date system
        body.clear(), put16(body, 200), put16(body, 0), put8(body, 5), body += "Arial", put_record(b, 0x0031, body);
        for (const char *f : kFormats) {
            body.clear();
            put8(body, static_cast<uint32_t>(std::string_view(f).size()));
            body += f;
            put_record(b, 0x001E, body);
        }
        // One cell format (XF) for each number format, in the same order.
        for (int i = 0; i < 6; ++i) {
            body.clear();
            put8(body, 0), put8(body, 0), put8(body, static_cast<uint32_t>(i)), put8(body, 0);
            put_record(b, 0x0043, body);
        }
        body.clear();
        put16(body, 0), put16(body, static_cast<uint32_t>(rows_)), put16(body, 0), put16(body, cols_);
        put_record(b, 0x0000, body);  // DIMENSIONS
        Status st = write_bytes(b.data(), b.size());
        if (!st) return st;
        st = copy_spool(cells_);
        if (!st) return st;
        b.clear();
        put_record(b, 0x000A, "");
        return write_bytes(b.data(), b.size());
    }

private:
    // A cell record's head: its row, column and the three bytes of its attributes (the number
    // format in the second).
    void cell(uint32_t type, int64_t row, uint32_t col, int fmt, size_t length) {
        put16(buf_, type), put16(buf_, static_cast<uint32_t>(length));
        put16(buf_, static_cast<uint32_t>(row)), put16(buf_, col);
        put8(buf_, static_cast<uint32_t>(fmt)), put8(buf_, static_cast<uint32_t>(fmt)), put8(buf_, 0);
        if (row + 1 > rows_) rows_ = row + 1;
        if (col + 1 > cols_) cols_ = col + 1;
    }
    Status number(int64_t row, uint32_t col, double v, int fmt) {
        cell(0x0003, row, col, fmt, 15);
        put_double(buf_, v);
        return Status::ok();
    }
    Status flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), cells_) != buf_.size())
            return failure(Error::kWrite, "the temporary file refused the data");
        buf_.clear();
        return Status::ok();
    }

    std::FILE *cells_ = nullptr;
    std::string buf_, text_;
    int64_t rows_ = 0;
    uint32_t cols_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_biff2_writer() { return std::make_unique<Excel2Writer>(); }

}  // namespace qxe::sheet
