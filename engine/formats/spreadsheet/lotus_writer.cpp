// 1-2-3 release 2 (.wk1) and Quattro Pro for DOS (.wq1) worksheets written by us: one sheet of
// records, which differ only in the version their BOF names.
//
// Numbers are NUMBER cells in the General format; dates are serial numbers (1900 system) in the
// Long International date format (D4), date-times the same with the time of day in the value,
// times fractions of a day in the Long International time format (D8). Texts are labels of at
// most 240 characters in the DOS code page (437), without line ends. A sheet holds 8,192 rows and 256
// columns; a data set that does not fit fails the output. The used area comes first in the
// file, so the cells go to a temporary file and are copied after it.
#include <cstdio>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

constexpr uint8_t kGeneral = 0x71, kDateD4 = 0x79, kTimeD8 = 0x7B, kLabel = 0xFF;

class LotusWriter final : public GridWriter {
public:
    LotusWriter(const GridLimits &limits, uint32_t version) : GridWriter(limits), version_(version) {}
    ~LotusWriter() override {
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

    Status put_number(int64_t row, uint32_t col, double value) override {
        cell(0x000E, row, col, kGeneral, 13);
        put_double(buf_, value);
        return Status::ok();
    }

    Status put_date(int64_t row, uint32_t col, double day, DateStyle style, bool fractions) override {
        (void)fractions;
        cell(0x000E, row, col, style == DateStyle::kTime ? kTimeD8 : kDateD4, 13);
        put_double(buf_, style == DateStyle::kTime ? day : serial_of_day_value(day));
        return Status::ok();
    }

    Status put_text(int64_t row, uint32_t col, std::string_view s) override {
        for (char c : s)
            if (static_cast<unsigned char>(c) < 0x20)
                return failure(Error::kBadValue, "variable " + vars()[col].name + " holds a line end or another control "
                                                 "character, which a label of the format cannot hold");
        Status st = to_code_page(s, dos_us(), text_, vars()[col]);
        if (!st) return st;
        // The prefix ' aligns the label left. 1-2-3 ends the text with a NUL, Quattro Pro counts
        // it in a byte before it.
        cell(0x000F, row, col, kLabel, 5 + 2 + text_.size());
        buf_ += '\'';
        if (quattro()) put8(buf_, static_cast<uint32_t>(text_.size()));
        buf_ += text_;
        if (!quattro()) buf_ += '\0';
        return Status::ok();
    }

    Status end_row(int64_t row) override {
        (void)row;
        return buf_.size() < (1 << 16) ? Status::ok() : flush();
    }

    Status end_sheet() override { return flush(); }

    Status finish_file() override {
        std::string b, body;
        put16(body, version_), put_record(b, 0x0000, body);
        body.clear();
        const uint32_t last_col = cols_ > 0 ? cols_ - 1 : 0, last_row = rows_ > 0 ? static_cast<uint32_t>(rows_ - 1) : 0;
        put16(body, 0), put16(body, 0), put16(body, last_col), put16(body, last_row);
        put_record(b, 0x0006, body);  // RANGE: the used area
        Status st = write_bytes(b.data(), b.size());
        if (!st) return st;
        st = copy_spool(cells_);
        if (!st) return st;
        b.clear();
        put_record(b, 0x0001, "");
        return write_bytes(b.data(), b.size());
    }

private:
    bool quattro() const { return version_ == 0x5120; }
    void cell(uint32_t type, int64_t row, uint32_t col, uint8_t fmt, size_t length) {
        put16(buf_, type), put16(buf_, static_cast<uint32_t>(length));
        put8(buf_, fmt), put16(buf_, col), put16(buf_, static_cast<uint32_t>(row));
        if (row + 1 > rows_) rows_ = row + 1;
        if (col + 1 > cols_) cols_ = col + 1;
    }
    Status flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), cells_) != buf_.size())
            return failure(Error::kWrite, "the temporary file refused the data");
        buf_.clear();
        return Status::ok();
    }

    uint32_t version_;
    std::FILE *cells_ = nullptr;
    std::string buf_, text_;
    int64_t rows_ = 0;
    uint32_t cols_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_wk1_writer() {
    return std::make_unique<LotusWriter>(GridLimits{.sheet_words = "a 1-2-3 worksheet", .rows = 8192, .columns = 256,
                                                    .text_chars = 240, .more_sheets = false},
                                         0x0406);
}

std::unique_ptr<Writer> make_wq1_writer() {
    return std::make_unique<LotusWriter>(GridLimits{.sheet_words = "a Quattro Pro worksheet", .rows = 8192,
                                                    .columns = 256, .text_chars = 240, .more_sheets = false},
                                         0x5120);
}

}  // namespace qxe::sheet
