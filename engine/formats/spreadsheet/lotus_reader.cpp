// 1-2-3 release 2 (.wk1), Symphony (.wr1) and Quattro Pro for DOS (.wq1) worksheets: one sheet
// of records, cells stored a column at a time.
//
// Cells are numbers (NUMBER, INTEGER), labels (their alignment prefix ' " ^ \ | left out) and
// formulas, whose stored result is read (a text result follows in its STRING record; the
// special values ERR and NA read as errors). A cell's format byte makes a number a date (the
// D1-D5 formats) or a time (D6-D9). Texts are read in the DOS code page (437). Release 3
// and later (.wk3, .wk4) and Quattro Pro for Windows (.wb1 ...) are other formats, not read.
#include <cmath>
#include <cstring>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/le_bytes.h"
#include "engine/formats/spreadsheet/record_sheet.h"

namespace qxe::sheet {

namespace {

DateStyle style_of_format(unsigned char fmt) {
    if ((fmt & 0x70) != 0x70) return DateStyle::kNone;
    switch (fmt & 0x0F) {
    case 2: case 3: case 4: case 9: case 10: return DateStyle::kDate;
    case 7: case 8: case 11: case 12: return DateStyle::kTime;
    default: return DateStyle::kNone;
    }
}

class LotusSheet final : public RecordSheet {
public:
    explicit LotusSheet(std::string path) : RecordSheet(std::move(path), "1-2-3 or Quattro Pro worksheet", 65536, 256) {}

protected:
    bool on_record(const Record &r, Status &st) override {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        if (first_) {
            first_ = false;
            if (r.type != 0x0000 || n < 2) {
                st = damaged(r.offset, "it does not begin with a BOF record");
                return false;
            }
            const uint32_t v = get16(b);
            if (v >= 0x1000 && v < 0x5000) {
                st = Status::error(Error::kNotSupported,
                                   "1-2-3 release 3 and later worksheets (.wk3, .wk4) and Quattro Pro for Windows "
                                   "notebooks (.wb1 ...) are not supported: " + path());
                return false;
            }
            quattro_ = v == 0x5120 || v == 0x5121;
            if (v != 0x0404 && v != 0x0405 && v != 0x0406 && !quattro_) {
                st = damaged(r.offset, "its version (" + std::to_string(v) + ") is none this program knows");
                return false;
            }
            return true;
        }
        if (pending_ && r.type != 0x0033) {
            // A formula without a value (ERR, NA) and no text after it.
            pending_ = false;
            add_cell(pending_row_, pending_col_, pending_at_);
        }
        switch (r.type) {
        case 0x0001: return false;  // EOF
        case 0x000D: case 0x000E: case 0x000F: case 0x0010:
            if (n < 5) {
                st = damaged(r.offset, "a cell record is shorter than its kind");
                return false;
            }
            if (r.type == 0x0010 && n >= 13 && !std::isfinite(get_double(b + 5))) {
                // Its text, when it has one, is in the STRING record that follows.
                pending_ = true;
                pending_at_ = r.offset;
                pending_col_ = get16(b + 1), pending_row_ = get16(b + 3);
                return true;
            }
            add_cell(get16(b + 3), get16(b + 1), r.offset);
            return true;
        case 0x0033:
            if (pending_ && n >= 5) {
                add_cell(pending_row_, pending_col_, r.offset);
            }
            pending_ = false;
            return true;
        default: return true;
        }
    }

    void decode(const Record &r, SheetRow &row) override {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        const DateStyle style = n > 0 ? style_of_format(b[0]) : DateStyle::kNone;
        switch (r.type) {
        case 0x000D:
            if (n >= 7) number(row, static_cast<int16_t>(get16(b + 5)), style);
            break;
        case 0x000E:
            if (n >= 13) number(row, get_double(b + 5), style);
            break;
        case 0x0010:
            if (n >= 13) {
                const double v = get_double(b + 5);
                if (std::isfinite(v)) number(row, v, style);
                else row.add(0, CellKind::kError);
            }
            break;
        case 0x000F: case 0x0033: {
            size_t at = 5, end = at;
            if (r.type == 0x000F && at < n && std::strchr("'\"^\\|", b[at]) != nullptr) ++at;
            // Quattro Pro counts a label's bytes in the byte before them; 1-2-3 ends it with a NUL.
            if (quattro_ && at < n && (b[at] == n - at - 1 || (b[at] == n - at - 2 && b[n - 1] == 0))) {
                end = at + 1 + b[at];
                ++at;
            } else {
                end = at;
                while (end < n && b[end] != 0) ++end;
            }
            std::string s;
            for (size_t i = at; i < end; ++i) append_utf8(code_page_char(dos_us(), b[i]), s);
            SheetCell &c = row.add(0, CellKind::kText);
            row.set_text(c, s);
            break;
        }
        default: break;
        }
    }

private:
    static void number(SheetRow &row, double v, DateStyle style) {
        SheetCell &c = row.add(0, CellKind::kNumber);
        if (style != DateStyle::kNone) {
            c.style = style;
            c.number = style == DateStyle::kTime ? v : day_value_of_serial(v, false);
        } else {
            c.number = v;
        }
    }

    bool first_ = true, pending_ = false, quattro_ = false;
    uint32_t pending_row_ = 0, pending_col_ = 0;
    uint64_t pending_at_ = 0;
};

}  // namespace

std::unique_ptr<SheetSource> open_lotus_source(const std::string &path, Status &st) {
    auto src = std::make_unique<LotusSheet>(path);
    st = src->open_file();
    if (!st) return nullptr;
    st = src->open_page(0);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
