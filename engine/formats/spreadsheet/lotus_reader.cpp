// 1-2-3 release 2 (.wk1), Symphony (.wr1) and Quattro Pro for DOS (.wq1) worksheets: one sheet
// of records, cells stored a column at a time.
//
// Cells are numbers (NUMBER, INTEGER), labels (their alignment prefix ' " ^ \ | left out) and
// formulas, whose stored result is read (a text result follows in its STRING record; the
// special values ERR and NA read as errors). A cell's format byte makes a number a date (the
// D1-D5 formats) or a time (D6-D9). Texts are read in the DOS code page (437).
//
// Release 3 (.wk3) holds several sheets (A, B, C ...); its cells name their sheet, its numbers
// are ten-byte or sixteen-bit ones, its texts LMBCS (its first group only). Its number formats live in a file beside it
// (.fm3), so its dates read as the numbers they are.
//
// Quattro Pro for Windows notebooks of versions 1 to 6 (.wb1, .wb2) keep the cell records of
// the DOS program, each addressed by its column, page and row, the pages between begin and end
// records, a page's own name in a record of its own. Their texts are in the Windows code page
// (1252). A cell names its style, one of the notebook's style records in the order they stand;
// the style's format byte makes a number a date or a time of day (the built-in date and time
// formats), and a format of the user's own leaves it a number. Release 4 and later (.wk4, .123) and the compound-document notebooks of
// Quattro Pro 7 and later (.wb3, .qpw) are other formats, not read.
#include <cmath>
#include <cstring>

#include "engine/formats/spreadsheet/grid_writer.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/le_bytes.h"
#include "engine/formats/spreadsheet/record_sheet.h"

namespace qxe::sheet {

namespace {

Status later_versions_not_supported(const std::string &path) {
    return Status::error(Error::kNotSupported,
                         "1-2-3 release 4 and later worksheets (.wk4, .123) and Quattro Pro notebooks of version 7 "
                         "and later (.wb3, .qpw) are not supported: " + path);
}

DateStyle style_of_format(unsigned char fmt) {
    if ((fmt & 0x70) != 0x70) return DateStyle::kNone;
    switch (fmt & 0x0F) {
    case 2: case 3: case 4: case 9: case 10: return DateStyle::kDate;
    case 7: case 8: case 11: case 12: return DateStyle::kTime;
    default: return DateStyle::kNone;
    }
}

// Quattro Pro for Windows: the format byte of a style. Its upper bits give the kind of format
// (0 the special ones, which the system's date format shares as 6; 7 a format of the user's
// own), the lower four the special format: 5-9 the dates (DD-MMM-YY, DD-MMM, MMM-YY, MM/DD/YY,
// MM/DD), 10-13 the times (with seconds or without, twelve or twenty-four hours).
DateStyle style_of_notebook_format(unsigned char fmt) {
    const int kind = (fmt >> 4) & 7;
    if (kind != 0 && kind != 6) return DateStyle::kNone;
    const int special = fmt & 0x0F;
    if (special >= 5 && special <= 9) return DateStyle::kDate;
    if (special >= 10 && special <= 13) return DateStyle::kTime;
    return DateStyle::kNone;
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
                // Release 3 (.wk3) and Quattro Pro for Windows (.wb1, .wb2) share their versions:
                // the name tells them apart.
                const std::string ext = extension_of(path());
                const bool notebook = ext.rfind("wb", 0) == 0 || ext.rfind("WB", 0) == 0;
                if (notebook && (v == 0x1001 || v == 0x1002)) {
                    notebook_ = true;
                    return true;
                }
                if (v > 0x1002 || notebook) {
                    st = not_supported();
                    return false;
                }
                wk3_ = true;
                return true;
            }
            quattro_ = v == 0x5120 || v == 0x5121;
            if (v != 0x0404 && v != 0x0405 && v != 0x0406 && !quattro_) {
                st = damaged(r.offset, "its version (" + std::to_string(v) + ") is none this program knows");
                return false;
            }
            return true;
        }
        if (wk3_) return on_wk3_record(r, st);
        if (notebook_) return on_notebook_record(r, st);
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

    int page_count() const override { return wk3_ || notebook_ ? RecordSheet::page_count() : 1; }
    // The sheets of a .wk3 are A, B, C ... as 1-2-3 shows them; a notebook's pages are so too
    // unless the page has a name of its own.
    std::string page_name(int index) const override {
        if (notebook_ && index >= 0 && static_cast<size_t>(index) < page_names_.size() && !page_names_[index].empty())
            return page_names_[index];
        return wk3_ || notebook_ ? letters_of_column(index) : RecordSheet::page_name(index);
    }

    void decode(const Record &r, SheetRow &row) override {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        if (wk3_) return decode_wk3(r, row);
        if (notebook_) return decode_notebook(r, row);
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
    Status not_supported() const { return later_versions_not_supported(path()); }

    // Quattro Pro for Windows: a cell's record begins with its column, page and row (a byte, a
    // byte, sixteen bits) and its style (sixteen bits); the value follows.
    bool on_notebook_record(const Record &r, Status &st) {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        switch (r.type) {
        case 0x0001: return false;  // EOF
        case 0x000D: case 0x000E: case 0x000F: case 0x0010: {
            const size_t need = r.type == 0x000D ? 8 : r.type == 0x000F ? 7 : 14;
            if (n < need) {
                st = damaged(r.offset, "a cell record is shorter than its kind");
                return false;
            }
            add_cell(get16(b + 2), b[0], r.offset, b[1]);
            return true;
        }
        case 0x00CE:  // a style: its format byte first
            if (notebook_formats_.size() < kNotebookStyles) notebook_formats_.push_back(n > 0 ? b[0] : 0xFF);
            return true;
        case 0x00CA:  // a page begins
            ++pages_begun_;
            return true;
        case 0x00CC:  // the name of the page begun
            if (pages_begun_ > 0 && pages_begun_ <= 256) {
                if (page_names_.size() < static_cast<size_t>(pages_begun_)) page_names_.resize(pages_begun_);
                page_names_[pages_begun_ - 1] = windows_text(b, n);
            }
            return true;
        default: return true;
        }
    }

    void decode_notebook(const Record &r, SheetRow &row) {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        // The style word: the style's number (from 1; 0 none) above three bits of its own.
        const size_t style_number = n >= 6 ? get16(b + 4) >> 3 : 0;
        const DateStyle style = style_number > 0 && style_number <= notebook_formats_.size()
                                    ? style_of_notebook_format(notebook_formats_[style_number - 1])
                                    : DateStyle::kNone;
        switch (r.type) {
        case 0x000D:
            if (n >= 8) number(row, static_cast<int16_t>(get16(b + 6)), style);
            break;
        case 0x000E: case 0x0010: {
            const double v = n >= 14 ? get_double(b + 6) : NAN;
            if (std::isfinite(v)) number(row, v, style);
            else row.add(0, CellKind::kError);
            break;
        }
        case 0x000F: {
            size_t at = 6;
            if (at < n && std::strchr("'\"^\\|", b[at]) != nullptr) ++at;
            SheetCell &c = row.add(0, CellKind::kText);
            row.set_text(c, windows_text(b + at, n - at));
            break;
        }
        default: break;
        }
    }

    // A text of at most n bytes, ended by a NUL where it has one.
    static std::string windows_text(const unsigned char *p, size_t n) {
        std::string s;
        for (size_t i = 0; i < n && p[i] != 0; ++i) append_utf8(code_page_char(windows_western(), p[i]), s);
        return s;
    }

    static std::string extension_of(const std::string &path) {
        const size_t dot = path.rfind('.'), slash = path.rfind('/');
        return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
    }

    // Release 3: each cell names its row, sheet and column (row, then a byte each).
    bool on_wk3_record(const Record &r, Status &st) {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        if (pending_ && r.type != 0x001A) {
            pending_ = false;
            add_cell(pending_row_, pending_col_, pending_at_, pending_page_);
        }
        switch (r.type) {
        case 0x0001: return false;  // EOF
        case 0x0016: case 0x0017: case 0x0018: case 0x0019: {
            const size_t need = r.type == 0x0016 ? 5 : r.type == 0x0018 ? 6 : 14;
            if (n < need) {
                st = damaged(r.offset, "a cell record is shorter than its kind");
                return false;
            }
            if (r.type == 0x0019 && !std::isfinite(extended(b + 4))) {
                pending_ = true;
                pending_at_ = r.offset;
                pending_row_ = get16(b), pending_page_ = b[2], pending_col_ = b[3];
                return true;
            }
            if (r.type == 0x0016 && !plain_lmbcs(r, st)) return false;
            add_cell(get16(b), b[3], r.offset, b[2]);
            return true;
        }
        case 0x001A:
            if (pending_ && n >= 5) {
                if (!plain_lmbcs(r, st)) return false;
                add_cell(pending_row_, pending_col_, r.offset, pending_page_);
            }
            pending_ = false;
            return true;
        default: return true;
        }
    }

    void decode_wk3(const Record &r, SheetRow &row) {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        const size_t n = r.body.size();
        switch (r.type) {
        case 0x0017: case 0x0019: {
            const double v = n >= 14 ? extended(b + 4) : NAN;
            if (std::isfinite(v)) row.add(0, CellKind::kNumber).number = v;
            else row.add(0, CellKind::kError);
            break;
        }
        case 0x0018:
            if (n >= 6) row.add(0, CellKind::kNumber).number = small_number(get16(b + 4));
            break;
        case 0x0016: case 0x001A: {
            size_t at = 4, end;
            if (r.type == 0x0016 && at < n && std::strchr("'\"^\\|", b[at]) != nullptr) ++at;
            for (end = at; end < n && b[end] != 0;) ++end;
            SheetCell &c = row.add(0, CellKind::kText);
            row.set_text(c, lmbcs_text(b + at, end - at));
            break;
        }
        default: break;
        }
    }

    // The ten-byte numbers of release 3: a 64-bit mantissa with its leading one, a sign and a
    // 15-bit exponent. All ones in the exponent are 1-2-3's special values (ERR, NA).
    static double extended(const unsigned char *p) {
        uint64_t mantissa = 0;
        for (int i = 7; i >= 0; --i) mantissa = mantissa << 8 | p[i];
        const uint32_t top = get16(p + 8);
        const int exponent = static_cast<int>(top & 0x7FFF);
        if (exponent == 0x7FFF) return NAN;
        if (mantissa == 0) return (top & 0x8000) ? -0.0 : 0.0;
        const double v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
        return (top & 0x8000) ? -v : v;
    }

    // A number in sixteen bits: a 15-bit integer, or a 12-bit integer times one of eight factors.
    static double small_number(uint32_t v) {
        static const double kFactors[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};
        const auto s = static_cast<int16_t>(v);
        if ((v & 1) == 0) return s >> 1;
        return (s >> 4) * kFactors[(v >> 1) & 7];
    }

    // Texts of release 3 are in LMBCS: ASCII, and its first group (the DOS code page 850) for the
    // other bytes, a character of that group also after the byte 0x01. A text with a character of
    // another group (a byte 0x02-0x1F before it) is refused when the file is opened: it would
    // arrive as something else.
    bool plain_lmbcs(const Record &r, Status &st) const {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
        for (size_t i = 4; i < r.body.size() && b[i] != 0; ++i) {
            if (b[i] == 0x01) {
                ++i;
            } else if (b[i] < 0x20) {
                st = Status::error(Error::kNotSupported,
                                   "a text of " + path() + " (near offset " + std::to_string(r.offset) +
                                       ") holds a character of an LMBCS group other than the first, which is not supported");
                return false;
            }
        }
        return true;
    }
    static std::string lmbcs_text(const unsigned char *p, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            if (p[i] >= 0x80) {
                append_utf8(code_page_char(dos_western(), p[i]), s);
            } else if (p[i] == 0x01 && i + 1 < n) {
                append_utf8(code_page_char(dos_western(), p[++i]), s);
            } else {
                s += static_cast<char>(p[i]);
            }
        }
        return s;
    }

    static void number(SheetRow &row, double v, DateStyle style) {
        SheetCell &c = row.add(0, CellKind::kNumber);
        if (style != DateStyle::kNone) {
            c.style = style;
            c.number = style == DateStyle::kTime ? v : day_value_of_serial(v, false);
        } else {
            c.number = v;
        }
    }

    // A style number has thirteen bits.
    static constexpr size_t kNotebookStyles = 8191;

    bool first_ = true, pending_ = false, quattro_ = false, wk3_ = false, notebook_ = false;
    int pages_begun_ = 0;
    std::vector<std::string> page_names_;
    std::vector<unsigned char> notebook_formats_;  // each style's format byte, in their order
    int pending_page_ = 0;
    uint32_t pending_row_ = 0, pending_col_ = 0;
    uint64_t pending_at_ = 0;
};

}  // namespace

std::unique_ptr<SheetSource> open_lotus_source(const std::string &path, Status &st) {
    // Quattro Pro 7 and later keep their records in a compound document.
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        unsigned char head[8] = {};
        const bool compound = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
        std::fclose(f);
        if (compound) {
            st = later_versions_not_supported(path);
            return nullptr;
        }
    }
    auto src = std::make_unique<LotusSheet>(path);
    st = src->open_file();
    if (!st) return nullptr;
    st = src->open_page(0);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
