// Excel 2.1, 3 and 4 worksheets (BIFF2, BIFF3, BIFF4): a plain stream of records, one sheet.
//
// Cells are numbers (NUMBER, INTEGER, RK), texts (LABEL), booleans and errors (BOOLERR) and
// formulas, whose stored result is read (a text result follows in its STRING record). What a
// number is comes from its number format: in Excel 2.1 the cell names the format itself, in
// versions 3 and 4 it names a cell format (XF) that names it. The formats are read from the
// file (each lists every format it uses). Texts are in the file's code page: the Western one
// (1252, also taken when the file names none) or plain ASCII; any other is refused.
// Excel 4 workbooks (several sheets bound in one file) are not read.
#include <cmath>
#include <cstring>
#include <set>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"
#include "engine/formats/spreadsheet/record_sheet.h"

namespace qxe::sheet {

namespace {

class BiffSheet final : public RecordSheet {
public:
    explicit BiffSheet(std::string path) : RecordSheet(std::move(path), "Excel 2.1-4 worksheet", 65536, 256) {}

protected:
    bool on_record(const Record &r, Status &st) override {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        if (first_) {
            first_ = false;
            if ((r.type & 0xFF) != 0x09 || n < 4) {
                st = damaged(r.offset, "it does not begin with a BOF record");
                return false;
            }
            if (get16(b + 2) == 0x0100) {
                st = Status::error(Error::kNotSupported, "Excel 4 workbooks (several sheets in one file) are not supported: " + path());
                return false;
            }
            return true;
        }
        auto need = [&](size_t len) {
            if (n >= len) return true;
            st = damaged(r.offset, "a record is shorter than its kind");
            return false;
        };
        switch (r.type) {
        case 0x000A: return false;  // EOF
        case 0x0002: case 0x0003: case 0x0004: case 0x0005:
        case 0x0203: case 0x0204: case 0x0205: case 0x027E:
            if (!need(7)) return false;
            add_cell(get16(b), get16(b + 2), r.offset);
            return true;
        case 0x0006: case 0x0206: case 0x0406: {
            const size_t at = r.type == 0x0006 ? 7 : 6;
            if (!need(at + 8)) return false;
            if (get16(b + at + 6) == 0xFFFF && b[at] == 0) {
                // The text of the result is in the STRING record that follows.
                pending_row_ = get16(b), pending_col_ = get16(b + 2);
                pending_ = true;
            } else {
                add_cell(get16(b), get16(b + 2), r.offset);
            }
            return true;
        }
        case 0x0007: case 0x0207:
            if (pending_) {
                pending_ = false;
                strings_.insert(r.offset);
                add_cell(pending_row_, pending_col_, r.offset);
            }
            return true;
        case 0x001E: {  // FORMAT, by order
            if (!need(1)) return false;
            formats_.push_back(date_style_of_format_code(text_of(b + 1, std::min<size_t>(b[0], n - 1))));
            return true;
        }
        case 0x041E: {  // FORMAT with its number (Excel 4)
            if (!need(3)) return false;
            const uint32_t id = get16(b);
            if (formats_.size() <= id && id < 4096) formats_.resize(id + 1, DateStyle::kNone);
            if (id < formats_.size()) formats_[id] = date_style_of_format_code(text_of(b + 3, std::min<size_t>(b[2], n - 3)));
            return true;
        }
        case 0x0243: case 0x0443:  // XF: its number format
            if (!need(2)) return false;
            xf_formats_.push_back(b[1]);
            return true;
        case 0x0022:
            if (!need(2)) return false;
            date1904_ = get16(b) != 0;
            return true;
        case 0x0042: {
            if (!need(2)) return false;
            const uint32_t cp = get16(b);
            if (cp != 1252 && cp != 367 && cp != 0x8001 && cp != 1200) {
                st = Status::error(Error::kNotSupported, "the texts of " + path() + " are in code page " + std::to_string(cp) +
                                                             ", which is not supported (only the Western code page 1252)");
                return false;
            }
            return true;
        }
        default: return true;
        }
    }

    void decode(const Record &r, SheetRow &row) override {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        if (strings_.count(r.offset)) {
            const size_t len_bytes = r.type == 0x0007 ? 1 : 2;
            if (n < len_bytes) return;
            const size_t len = len_bytes == 1 ? b[0] : get16(b);
            put_text(row, b + len_bytes, std::min(len, n - len_bytes));
            return;
        }
        const bool v2 = r.type < 0x0100;
        const size_t at = v2 ? 7 : 6;
        const DateStyle style = style_of(b, v2);
        switch (r.type) {
        case 0x0002:
            if (n >= 9) number(row, get16(b + 7), style);
            break;
        case 0x0003: case 0x0203:
            if (n >= at + 8) number(row, get_double(b + at), style);
            break;
        case 0x027E:
            if (n >= 10) number(row, rk(get32(b + 6)), style);
            break;
        case 0x0004:
            if (n >= 8) put_text(row, b + 8, std::min<size_t>(b[7], n - 8));
            break;
        case 0x0204:
            if (n >= 8) put_text(row, b + 8, std::min<size_t>(get16(b + 6), n - 8));
            break;
        case 0x0005: case 0x0205:
            if (n >= at + 2) {
                if (b[at + 1] != 0) row.add(0, CellKind::kError);
                else row.add(0, CellKind::kBool).number = b[at] != 0;
            }
            break;
        default: {  // formulas: the stored result
            if (n < at + 8) break;
            if (get16(b + at + 6) != 0xFFFF) number(row, get_double(b + at), style);
            else if (b[at] == 1) row.add(0, CellKind::kBool).number = b[at + 2] != 0;
            else if (b[at] == 2) row.add(0, CellKind::kError);
            break;
        }
        }
    }

private:
    static std::string text_of(const unsigned char *p, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) append_utf8(code_page_char(windows_western(), p[i]), s);
        return s;
    }
    static void put_text(SheetRow &row, const unsigned char *p, size_t n) {
        SheetCell &c = row.add(0, CellKind::kText);
        row.set_text(c, text_of(p, n));
    }
    // A number in 30 bits: an integer, or the high bits of a double; either perhaps times 100.
    static double rk(uint32_t v) {
        double d;
        if (v & 2) {
            d = static_cast<double>(static_cast<int32_t>(v) >> 2);
        } else {
            const uint64_t u = static_cast<uint64_t>(v & 0xFFFFFFFCu) << 32;
            std::memcpy(&d, &u, 8);
        }
        return (v & 1) ? d / 100.0 : d;
    }
    DateStyle style_of(const unsigned char *b, bool v2) const {
        size_t fmt;
        if (v2) {
            fmt = b[5] & 0x3F;
        } else {
            const size_t xf = get16(b + 4);
            if (xf >= xf_formats_.size()) return DateStyle::kNone;
            fmt = xf_formats_[xf];
        }
        return fmt < formats_.size() ? formats_[fmt] : DateStyle::kNone;
    }
    void number(SheetRow &row, double v, DateStyle style) const {
        SheetCell &c = row.add(0, CellKind::kNumber);
        if (style != DateStyle::kNone && std::isfinite(v)) {
            c.style = style;
            c.number = style == DateStyle::kTime ? v : day_value_of_serial(v, date1904_);
        } else {
            c.number = v;
        }
    }

    bool first_ = true, pending_ = false, date1904_ = false;
    uint32_t pending_row_ = 0, pending_col_ = 0;
    std::vector<DateStyle> formats_;
    std::vector<uint8_t> xf_formats_;
    std::set<uint64_t> strings_;  // STRING records that hold a formula's text
};

}  // namespace

std::unique_ptr<SheetSource> open_biff_source(const std::string &path, Status &st) {
    auto src = std::make_unique<BiffSheet>(path);
    st = src->open_file();
    if (!st) return nullptr;
    st = src->open_page(0);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
