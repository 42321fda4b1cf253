// Excel 97-2003 workbooks (.xls, BIFF8) written by us: the workbook stream in a compound document.
//
// The stream's global part (fonts, number formats, cell formats, the sheets' places and the
// table of shared texts) comes before the sheets, yet the texts are only known once the sheets
// are written. So the sheets go to a temporary file as the rows come (NUMBER and LABELSST cells),
// the texts to a second one, and finish() writes the container: the global part, the sheets
// copied after it. The same text is stored once while the table of texts already seen stays
// small; after that new texts are stored as they come (the file stays correct, only larger).
//
// Dates, times and date-times are serial numbers (1900 system) with the cell formats
// yyyy-mm-dd, hh:mm:ss and yyyy-mm-dd hh:mm:ss (.000 with milliseconds). A sheet holds 65,536
// rows and 256 columns; longer data sets continue on further sheets, wider ones fail.
#include <cstdio>
#include <unordered_map>

#include "common/char_utf8.h"
#include "engine/formats/spreadsheet/compound_file.h"
#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"
#include "engine/formats/spreadsheet/spool_copy.h"

namespace qxe::sheet {

namespace {

constexpr GridLimits kXlsLimits{.sheet_words = "an Excel 97-2003 sheet", .rows = 65536, .columns = 256,
                                .text_chars = 32767};
constexpr size_t kMaxRecord = 8224;
constexpr size_t kSeenTexts = 200000;             // texts looked up for their earlier place
constexpr size_t kSeenBytes = size_t{32} << 20;

// Number formats 164-168 and the cell formats (XF 16-20) that show them.
const char *const kFormats[] = {"yyyy-mm-dd", "hh:mm:ss", "hh:mm:ss.000", "yyyy-mm-dd hh:mm:ss",
                                "yyyy-mm-dd hh:mm:ss.000"};

void utf16_of(std::string_view utf8, std::u16string &out) {
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        int len = static_cast<int>(utf8.size() - i);
        int c = utf8_decode_char(p + i, &len);
        if (c < 0) {
            c = 0xFFFD;
            len = 1;
        }
        i += static_cast<size_t>(len);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
}

// A text as the short or long form of the format's strings: count, flags, then the characters
// in one byte each when all are below 256, else in two.
void put_unicode(std::string &b, const std::u16string &s, bool long_count) {
    bool wide = false;
    for (char16_t c : s) wide = wide || c > 0xFF;
    if (long_count) put16(b, static_cast<uint32_t>(s.size()));
    else put8(b, static_cast<uint32_t>(s.size()));
    put8(b, wide ? 1 : 0);
    for (char16_t c : s) wide ? put16(b, c) : put8(b, c);
}

class XlsWriter final : public GridWriter {
public:
    XlsWriter() : GridWriter(kXlsLimits) {}
    ~XlsWriter() override {
        if (sheets_file_ != nullptr) std::fclose(sheets_file_);
        if (texts_file_ != nullptr) std::fclose(texts_file_);
        if (sst_file_ != nullptr) std::fclose(sst_file_);
    }

protected:
    Status start_file(const std::vector<Variable> &vars) override {
        (void)vars;
        sheets_file_ = std::tmpfile();
        texts_file_ = std::tmpfile();
        if (sheets_file_ == nullptr || texts_file_ == nullptr) return failure(Error::kWrite, "no temporary file for the workbook");
        return Status::ok();
    }

    Status start_sheet(const std::string &name) override {
        Sheet s;
        s.name = name;
        s.offset = static_cast<uint64_t>(std::ftell(sheets_file_));
        sheets_.push_back(s);
        std::string b, body;
        put16(body, 0x0600), put16(body, 0x0010), put16(body, 0x0DBB), put16(body, 0x07CC), put32(body, 0), put32(body, 6);
        put_record(b, 0x0809, body);
        dims_at_ = s.offset + b.size();
        put_record(b, 0x0200, dimensions(0, 0, 0));
        body.clear();
        put16(body, sheets_.size() == 1 ? 0x06B6 : 0x00B6), put16(body, 0), put16(body, 0), put16(body, 64);
        for (int i = 0; i < 5; ++i) put16(body, 0);
        put_record(b, 0x023E, body);
        rows_ = 0;
        cols_ = 0;
        return append(b);
    }

    Status put_number(int64_t row, uint32_t col, double value) override { return number(row, col, value, 15); }

    Status put_date(int64_t row, uint32_t col, double day, DateStyle style, bool fractions) override {
        const int xf = style == DateStyle::kDate ? 16 : style == DateStyle::kTime ? (fractions ? 18 : 17) : (fractions ? 20 : 19);
        return number(row, col, style == DateStyle::kTime ? day : serial_of_day_value(day), xf);
    }

    Status put_text(int64_t row, uint32_t col, std::string_view s) override {
        utf16_of(s, wide_);
        if (wide_.size() > 32767)
            return failure(Error::kBadValue, "variable " + vars()[col].name + " holds a text of " +
                                                 std::to_string(wide_.size()) + " UTF-16 units; a cell holds at most 32,767");
        uint32_t index;
        const std::string key(s);
        auto it = seen_.find(key);
        if (it != seen_.end()) {
            index = it->second;
        } else {
            index = unique_++;
            std::string b;
            put_unicode(b, wide_, true);
            if (std::fwrite(b.data(), 1, b.size(), texts_file_) != b.size())
                return failure(Error::kWrite, "the temporary file refused the data");
            if (seen_.size() < kSeenTexts && seen_bytes_ + key.size() < kSeenBytes) {
                seen_bytes_ += key.size();
                seen_.emplace(key, index);
            }
        }
        ++total_;
        put16(row_buf_, 0x00FD), put16(row_buf_, 10), put16(row_buf_, static_cast<uint32_t>(row)), put16(row_buf_, col);
        put16(row_buf_, 15), put32(row_buf_, index);
        note(row, col);
        return Status::ok();
    }

    Status end_row(int64_t row) override {
        (void)row;
        Status st = append(row_buf_);
        row_buf_.clear();
        return st;
    }

    Status end_sheet() override {
        std::string b;
        put_record(b, 0x000A, "");
        Status st = append(b);
        if (!st) return st;
        // The sheet's used area, now known.
        const long end = std::ftell(sheets_file_);
        std::string d;
        put_record(d, 0x0200, dimensions(0, static_cast<uint32_t>(rows_), cols_));
        if (std::fseek(sheets_file_, static_cast<long>(dims_at_), SEEK_SET) != 0 ||
            std::fwrite(d.data(), 1, d.size(), sheets_file_) != d.size() || std::fseek(sheets_file_, end, SEEK_SET) != 0)
            return failure(Error::kWrite, "the temporary file refused the data");
        return Status::ok();
    }

    Status finish_file() override {
        sst_file_ = std::tmpfile();
        if (sst_file_ == nullptr) return failure(Error::kWrite, "no temporary file for the workbook");
        Status st = write_shared_texts();
        if (!st) return st;
        const uint64_t sst_size = static_cast<uint64_t>(std::ftell(sst_file_));

        std::string head = globals_head();
        uint64_t sheet_list = 0;
        for (const Sheet &s : sheets_) {
            std::u16string n;
            utf16_of(s.name, n);
            std::string b;
            put_unicode(b, n, false);
            sheet_list += 4 + 6 + b.size();
        }
        const uint64_t globals = head.size() + sheet_list + sst_size + 4;
        const uint64_t sheets_size = static_cast<uint64_t>(std::ftell(sheets_file_));
        if (globals + sheets_size > 0xFFFFFFFFULL)
            return failure(Error::kUnsuitable, "the workbook would be larger than the 4 GB an .xls file can address");
        for (const Sheet &s : sheets_) {
            std::u16string n;
            utf16_of(s.name, n);
            std::string body;
            put32(body, static_cast<uint32_t>(globals + s.offset)), put8(body, 0), put8(body, 0);
            put_unicode(body, n, false);
            put_record(head, 0x0085, body);
        }
        std::string eof;
        put_record(eof, 0x000A, "");

        std::string error;
        const bool ok = write_compound_file(out(), u"Workbook", globals + sheets_size, [&]() {
            return write_bytes(head.data(), head.size()) && copy_spool_file(sst_file_, out(), error) &&
                   write_bytes(eof.data(), eof.size()) && copy_spool_file(sheets_file_, out(), error);
        }, error);
        if (!ok) return failure(Error::kWrite, error.empty() ? "the disk refused the data" : error);
        return Status::ok();
    }

private:
    struct Sheet {
        std::string name;
        uint64_t offset = 0;
    };

    static std::string dimensions(uint32_t first_row, uint32_t rows, uint32_t cols) {
        std::string d;
        put32(d, first_row), put32(d, rows), put16(d, 0), put16(d, cols), put16(d, 0);
        return d;
    }

    void note(int64_t row, uint32_t col) {
        if (row + 1 > rows_) rows_ = row + 1;
        if (col + 1 > cols_) cols_ = col + 1;
    }

    Status number(int64_t row, uint32_t col, double v, int xf) {
        put16(row_buf_, 0x0203), put16(row_buf_, 14), put16(row_buf_, static_cast<uint32_t>(row)), put16(row_buf_, col);
        put16(row_buf_, static_cast<uint32_t>(xf)), put_double(row_buf_, v);
        note(row, col);
        return Status::ok();
    }

    Status append(const std::string &b) {
        if (!b.empty() && std::fwrite(b.data(), 1, b.size(), sheets_file_) != b.size())
            return failure(Error::kWrite, "the temporary file refused the data");
        return Status::ok();
    }

    // Fonts, formats, cell formats and the sheet window: the global part up to the sheets' list.
    static std::string globals_head() {
        std::string b, body;
        put16(body, 0x0600), put16(body, 0x0005), put16(body, 0x0DBB), put16(body, 0x07CC), put32(body, 0), put32(body, 6);
        put_record(b, 0x0809, body);
        body.clear(), put16(body, 1200), put_record(b, 0x0042, body);  // texts in UTF-16
        body.clear();
        put16(body, 0), put16(body, 0), put16(body, 0x3000), put16(body, 0x2000), put16(body, 0x38), put16(body, 0);
        put16(body, 0), put16(body, 1), put16(body, 0x258);
        put_record(b, 0x003D, body);
        body.clear(), put16(body, 0), put_record(b, 0x0022, body);  // the 1900 date system
        for (int i = 0; i < 4; ++i) {
            body.clear();
            put16(body, 200), put16(body, 0), put16(body, 0x7FFF), put16(body, 400), put16(body, 0);
            put8(body, 0), put8(body, 0), put8(body, 0), put8(body, 0);
            put_unicode(body, u"Arial", false);
            put_record(b, 0x0031, body);
        }
        for (int i = 0; i < 5; ++i) {
            body.clear();
            put16(body, static_cast<uint32_t>(164 + i));
            std::u16string f;
            for (const char *p = kFormats[i]; *p; ++p) f += static_cast<char16_t>(*p);
            put_unicode(body, f, true);
            put_record(b, 0x041E, body);
        }
        // 15 style formats, the default cell format (15), and one for each date format.
        for (int i = 0; i < 21; ++i) {
            body.clear();
            const bool style = i < 15;
            put16(body, 0), put16(body, i < 16 ? 0 : static_cast<uint32_t>(164 + i - 16));
            put16(body, style ? 0xFFF5 : 0x0001);
            put8(body, 0x20), put8(body, 0), put8(body, 0), put8(body, style ? 0 : i < 16 ? 0 : 0x04);
            put32(body, 0), put32(body, 0), put16(body, 0x20C0);
            put_record(b, 0x00E0, body);
        }
        body.clear(), put16(body, 0x8000), put8(body, 0), put8(body, 0xFF), put_record(b, 0x0293, body);
        return b;
    }

    // The table of shared texts: SST and as many CONTINUE records as it takes. A text cut by a
    // record's end goes on after a byte that repeats its width.
    Status write_shared_texts() {
        std::string rec;
        put32(rec, total_), put32(rec, unique_);
        bool first = true;
        auto flush = [&]() {
            std::string b;
            put_record(b, first ? 0x00FC : 0x003C, rec);
            first = false;
            rec.clear();
            return std::fwrite(b.data(), 1, b.size(), sst_file_) == b.size();
        };
        std::rewind(texts_file_);
        unsigned char head[3];
        std::string chars;
        for (uint32_t k = 0; k < unique_; ++k) {
            if (std::fread(head, 1, 3, texts_file_) != 3) return failure(Error::kWrite, "the temporary file cannot be read");
            const size_t count = get16(head);
            const bool wide = head[2] & 1;
            const size_t unit = wide ? 2 : 1;
            chars.resize(count * unit);
            if (count > 0 && std::fread(chars.data(), 1, chars.size(), texts_file_) != chars.size())
                return failure(Error::kWrite, "the temporary file cannot be read");
            if (rec.size() + 3 + unit > kMaxRecord && !flush()) return failure(Error::kWrite, "the temporary file refused the data");
            rec.append(reinterpret_cast<const char *>(head), 3);
            size_t at = 0;
            while (at < chars.size()) {
                size_t room = (kMaxRecord - rec.size()) / unit * unit;
                if (room == 0) {
                    if (!flush()) return failure(Error::kWrite, "the temporary file refused the data");
                    put8(rec, wide ? 1 : 0);
                    room = (kMaxRecord - rec.size()) / unit * unit;
                }
                const size_t n = std::min(room, chars.size() - at);
                rec.append(chars, at, n);
                at += n;
            }
        }
        if (!flush()) return failure(Error::kWrite, "the temporary file refused the data");
        return Status::ok();
    }

    std::FILE *sheets_file_ = nullptr, *texts_file_ = nullptr, *sst_file_ = nullptr;
    std::vector<Sheet> sheets_;
    std::unordered_map<std::string, uint32_t> seen_;
    size_t seen_bytes_ = 0;
    uint32_t unique_ = 0, total_ = 0;
    std::string row_buf_;
    std::u16string wide_;
    uint64_t dims_at_ = 0;
    int64_t rows_ = 0;
    uint32_t cols_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_xls_writer() { return std::make_unique<XlsWriter>(); }

}  // namespace qxe::sheet
