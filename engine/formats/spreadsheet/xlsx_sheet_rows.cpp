// A worksheet's rows and cells from its XML. The handler is called for every element of the
// sheet, so it looks at each name once (its local part, by length and letters) and at a cell's
// attributes in one pass; numbers are read without a copy of their text.
#include "engine/formats/spreadsheet/xlsx_sheet_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/value_convert.h"

namespace qxe::sheet {

namespace {

// kOther is for elements the handler passes by, such as a formula or a rich text run; the elements
// nested in them still arrive, so a "t" inside a run is read like any other.
enum class Tag : uint8_t { kOther, kRow, kCell, kValue, kText, kInline, kPhonetic };

// The elements the rows are made of, by their local name ("x:row" is a row).
Tag tag_of(const char *name) {
    // local moves past each colon and p ends on the terminator, so p - local is the length of the
    // local name: 3 for "x:row".
    const char *local = name, *p = name;
    for (; *p != '\0'; ++p)
        if (*p == ':') local = p + 1;
    // The length is settled before letters are compared, so the three-byte memcmp below stays
    // within the name.
    switch (p - local) {
    case 1:
        switch (*local) {
        case 'c': return Tag::kCell;
        case 'v': return Tag::kValue;
        case 't': return Tag::kText;
        default: return Tag::kOther;
        }
    case 2: return local[0] == 'i' && local[1] == 's' ? Tag::kInline : Tag::kOther;
    case 3:
        if (std::memcmp(local, "row", 3) == 0) return Tag::kRow;
        if (std::memcmp(local, "rPh", 3) == 0) return Tag::kPhonetic;
        return Tag::kOther;
    default: return Tag::kOther;
    }
}

// The one-letter attribute (by its local name) of expat's list: the first one given, or NULL.
const char *short_attr(const char **attrs, char letter) {
    // The list alternates names and values and ends with a null name, hence the step of two.
    for (size_t i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2) {
        const char *local = attrs[i];
        for (const char *p = attrs[i]; *p != '\0'; ++p)
            if (*p == ':') local = p + 1;
        if (local[0] == letter && local[1] == '\0') return attrs[i + 1];
    }
    return nullptr;
}

// whole_number() of a text, without the C library for the plain digits cell styles and row
// numbers are written in (at most 12 digits lie within its clamp).
int64_t plain_whole_number(const char *s) {
    // Stopping at 12 digits keeps v from overflowing. A 13th digit, a sign, a blank or an empty
    // text fails the test below, and whole_number() then reads the text from its start.
    int64_t v = 0;
    const char *p = s;
    while (*p >= '0' && *p <= '9' && p - s < 12) v = v * 10 + (*p++ - '0');
    return *p == '\0' && p != s ? v : whole_number(s);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void decode_escapes(std::string &s) {
    if (s.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // One pass, and what is decoded is not looked at again: in "_x005F_x0041_" the first escape
    // gives "_" and the scan goes on at the second "x", so the result is the literal "_x0041_".
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            int v = 0;
            bool ok = true;
            for (size_t k = 2; k < 6; ++k) {
                const int h = hex(s[i + k]);
                ok = ok && h >= 0;
                // A bad digit adds -1 and spoils v, but ok is then false and v is not used.
                v = v * 16 + h;
            }
            if (ok) {
                // The character is written as UTF-8; four hex digits reach at most FFFF, so three
                // bytes are enough. "_x00E9_" becomes the bytes C3 A9.
                if (v < 0x80) {
                    out += static_cast<char>(v);
                } else if (v < 0x800) {
                    out += static_cast<char>(0xC0 | (v >> 6));
                    out += static_cast<char>(0x80 | (v & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (v >> 12));
                    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (v & 0x3F));
                }
                // Six here and one from the loop step over the seven characters of the escape.
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    s.swap(out);
}

// Row i must be finished, because end_cell and end_byte are set only when the row ends. Text
// offsets count from the row's first byte, so the cells stay right unchanged beside the slice of
// the arena that holds this row alone.
void RowBlock::copy_row(size_t i, SheetRow &out) const {
    const Row &r = rows[i];
    out.index = r.index;
    out.cells.assign(cells.begin() + static_cast<std::ptrdiff_t>(r.first_cell),
                     cells.begin() + static_cast<std::ptrdiff_t>(r.end_cell));
    out.arena.assign(arena, r.first_byte, r.end_byte - r.first_byte);
}

void number_rows(RowBlock &block, int64_t &next) {
    for (RowBlock::Row &r : block.rows) {
        // This must number rows as start_row() does in order, so that both ways of reading agree.
        // With next at 5, rows with address 2, none and 9 become 5, 6 and 9, and next ends at 10.
        r.index = r.addressed ? std::max(r.address, next) : next;
        next = r.index + 1;
    }
}

// ---- The handler --------------------------------------------------------------------------------

void SheetRowsHandler::reset(const SheetContext *context, RowBlock *out, bool in_order) {
    // Both pointers are kept, so the context and the block must outlive the reading. type_ and
    // cell_style_ need no reset, since start_cell() sets them before finish_cell() looks at them.
    ctx_ = context;
    out_ = out;
    in_order_ = in_order;
    out_->clear();
    kept_cells_ = kept_bytes_ = 0;
    next_row_index = 0;
    row_index_ = 0;
    in_row_ = in_cell_ = in_value_ = in_inline_ = in_phonetic_ = false;
    next_col_ = cell_col_ = 0;
    have_value_ = false;
    value_.clear();
    fault = Status::ok();
}

void SheetRowsHandler::drop_finished_rows() {
    RowBlock &b = *out_;
    if (!in_row_) {
        b.clear();
    } else {
        // A copy, because the vector it comes from is replaced below. Only its start positions
        // move to 0; the offsets of its cells count from its first byte and stay valid.
        RowBlock::Row open = b.rows.back();
        b.cells.erase(b.cells.begin(), b.cells.begin() + static_cast<std::ptrdiff_t>(open.first_cell));
        b.arena.erase(0, open.first_byte);
        open.first_cell = open.first_byte = 0;
        b.rows.assign(1, open);
    }
    // Nothing complete is left in the block. next_row_index is not touched, so numbering goes on
    // where it was.
    kept_cells_ = kept_bytes_ = 0;
}

// row_index_ is 0-based and the message counts from 1. It is kept up only when reading in order;
// otherwise it stays 0 as reset() left it.
Status SheetRowsHandler::cell_fault(const std::string &what) const {
    return read_failure(Error::kBadInput, ctx_->path, FilePosition::record(row_index_ + 1), what);
}

// The reference holds only until the next cell is added, as the vector may then move.
SheetCell &SheetRowsHandler::add(CellKind kind) {
    out_->cells.push_back(SheetCell{static_cast<uint32_t>(cell_col_), kind, DateStyle::kNone, 0.0, 0, 0});
    return out_->cells.back();
}

void SheetRowsHandler::set_text(SheetCell &c, std::string_view s) {
    // The offset is taken before the append, relative to the open row: with first_byte 100 and 107
    // bytes in the arena, the text starts at 7.
    const size_t base = in_row_ ? out_->rows.back().first_byte : kept_bytes_;
    c.offset = static_cast<uint32_t>(out_->arena.size() - base);
    c.length = static_cast<uint32_t>(s.size());
    out_->arena.append(s);
}

void SheetRowsHandler::start_row(const char **attrs) {
    RowBlock &b = *out_;
    // What a row holds is dropped when another row starts inside it.
    b.cells.resize(kept_cells_);
    b.arena.resize(kept_bytes_);
    if (in_row_) {
        // In order, the interrupted row has already used its number, so it can go. Otherwise it
        // stays as an empty row, for number_rows() to count it just the same.
        if (in_order_) {
            b.rows.pop_back();
        } else {
            b.rows.back().end_cell = b.rows.back().first_cell;
            b.rows.back().end_byte = b.rows.back().first_byte;
        }
    }
    RowBlock::Row r;
    const char *address = short_attr(attrs, 'r');
    r.addressed = address != nullptr;
    // Address "7" becomes 6. An address of "0" gives -1, which the maximum with the next free row
    // overrides.
    if (r.addressed) r.address = plain_whole_number(address) - 1;
    if (in_order_) {
        // Rows out of order are taken in turn.
        r.index = r.addressed ? std::max(r.address, next_row_index) : next_row_index;
        // The number is used up even if end_row() later removes the row for having no cells, so
        // the rows after it keep their places.
        next_row_index = r.index + 1;
        row_index_ = r.index;
    }
    r.first_cell = b.cells.size();
    r.first_byte = b.arena.size();
    b.rows.push_back(r);
    next_col_ = 0;
    in_row_ = true;
}

void SheetRowsHandler::end_row() {
    RowBlock &b = *out_;
    in_row_ = false;
    RowBlock::Row &r = b.rows.back();
    r.end_cell = b.cells.size();
    r.end_byte = b.arena.size();
    // Out of order an empty row must stay, because number_rows() still has to count it.
    if (in_order_ && r.end_cell == r.first_cell) {
        b.rows.pop_back();
        b.arena.resize(kept_bytes_);
        return;
    }
    // The row is complete from here on: start_row() cuts the block back to these marks and no
    // further.
    kept_cells_ = r.end_cell;
    kept_bytes_ = r.end_byte;
}

void SheetRowsHandler::start_cell(const char **attrs) {
    const char *r = nullptr, *t = nullptr, *s = nullptr;
    for (size_t i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2) {
        const char *local = attrs[i];
        for (const char *p = attrs[i]; *p != '\0'; ++p)
            if (*p == ':') local = p + 1;
        // Only names of exactly one letter matter; testing for the empty name first keeps the
        // second read within the text.
        if (local[0] == '\0' || local[1] != '\0') continue;
        const char *v = attrs[i + 1];
        switch (local[0]) {
        // The first of several wins, as in short_attr().
        case 'r': r = r != nullptr ? r : v; break;
        case 't': t = t != nullptr ? t : v; break;
        case 's': s = s != nullptr ? s : v; break;
        default: break;
        }
    }
    cell_col_ = next_col_;
    if (r != nullptr) {
        // Only the leading letters count: "C5" gives "C", and its row number is not compared with
        // the row's own.
        size_t k = 0;
        while (r[k] != '\0' && ((r[k] >= 'A' && r[k] <= 'Z') || (r[k] >= 'a' && r[k] <= 'z'))) ++k;
        const int64_t c = column_of_letters(std::string_view(r, k));
        if (c < 0) {
            fault = cell_fault(std::string("a cell has the address \"") + r + "\"");
            return;
        }
        cell_col_ = c;
    }
    // A cell without an address after "C5" lands in column D. Cells that end up holding nothing
    // move the column on too.
    next_col_ = cell_col_ + 1;
    type_ = Type::kNumber;
    if (t != nullptr) {
        if (std::strcmp(t, "s") == 0) type_ = Type::kShared;
        else if (std::strcmp(t, "str") == 0 || std::strcmp(t, "inlineStr") == 0) type_ = Type::kText;
        else if (std::strcmp(t, "b") == 0) type_ = Type::kBool;
        else if (std::strcmp(t, "e") == 0) type_ = Type::kError;
        else if (std::strcmp(t, "d") == 0) type_ = Type::kDate;
    }
    // The clamp keeps the cast to int from changing the value. Without the attribute the style is
    // 0, the first entry of the style list.
    cell_style_ = s != nullptr ? static_cast<int>(std::clamp<int64_t>(plain_whole_number(s), INT32_MIN, INT32_MAX)) : 0;
    // Cleared per cell and not per text element, so the several "t" of an inline rich text join:
    // "ab" and "cd" give "abcd".
    value_.clear();
    have_value_ = false;
    in_cell_ = true;
}

void SheetRowsHandler::start(const char *name, const char **attrs) {
    switch (tag_of(name)) {
    case Tag::kRow: start_row(attrs); return;
    case Tag::kCell:
        // A cell outside a row is ignored, since set_text() and the block's positions rely on an
        // open row.
        if (in_row_) start_cell(attrs);
        return;
    case Tag::kValue:
        // Both assignments belong to the if. Phonetic text marks the cell as having a value but is
        // not collected.
        if (in_cell_) in_value_ = !in_phonetic_, have_value_ = true;
        return;
    case Tag::kText:
        if (in_cell_ && in_inline_) in_value_ = !in_phonetic_, have_value_ = true;
        return;
    case Tag::kInline:
        if (in_cell_) in_inline_ = true;
        return;
    case Tag::kPhonetic:
        if (in_cell_) in_phonetic_ = true;
        return;
    case Tag::kOther: return;
    }
}

void SheetRowsHandler::text(const char *s, int len) {
    // Formulas and the blanks between elements are dropped here, as they lie outside a value.
    if (!in_value_) return;
    if (value_.size() + static_cast<size_t>(len) > kMaxCellBytes) {
        fault = cell_fault("a cell holds more than 16 MB");
        return;
    }
    // Expat may hand over one text in several calls, so the pieces are appended.
    value_.append(s, static_cast<size_t>(len));
}

void SheetRowsHandler::end(const char *name) {
    switch (tag_of(name)) {
    case Tag::kValue:
    case Tag::kText: in_value_ = false; return;
    case Tag::kPhonetic: in_phonetic_ = false; return;
    case Tag::kInline: in_inline_ = false; return;
    case Tag::kCell:
        if (in_cell_) {
            in_cell_ = false;
            // A cell without a value element, one with only a style for instance, adds nothing to
            // the block. An empty value element does count, and makes an empty text cell when the
            // type is text.
            if (have_value_) finish_cell();
        }
        return;
    case Tag::kRow:
        if (in_row_) end_row();
        return;
    case Tag::kOther: return;
    }
}

// Turns the gathered value_ into at most one cell, by type_. Each fault returns before add(), so
// no half-made cell is left in the block.
void SheetRowsHandler::finish_cell() {
    switch (type_) {
    case Type::kShared: {
        // An index of plain digits is read here; anything else as the C library reads it.
        unsigned long long i = 0;
        // Any 18 digits fit an unsigned long long, so the loop below cannot overflow.
        bool read = !value_.empty() && value_.size() <= 18 && std::all_of(value_.begin(), value_.end(), is_digit);
        if (read) {
            for (char c : value_) i = i * 10 + static_cast<unsigned>(c - '0');
        } else {
            char *end = nullptr;
            i = std::strtoull(value_.c_str(), &end, 10);
            read = end != value_.c_str();
        }
        // at() does not check its index, so this test has to come first.
        if (!read || ctx_->strings == nullptr || i >= ctx_->strings->size()) {
            fault = cell_fault("a cell names shared text " + value_ + ", which the workbook does not have");
            return;
        }
        set_text(add(CellKind::kText), ctx_->strings->at(i));
        return;
    }
    case Type::kText:
        // Decoded only now that the value is whole, since an escape may be split between two calls
        // of text().
        decode_escapes(value_);
        set_text(add(CellKind::kText), value_);
        return;
    // Any other value, the empty one included, is false.
    case Type::kBool: add(CellKind::kBool).number = value_ == "1" || value_ == "true" ? 1 : 0; return;
    case Type::kError: add(CellKind::kError); return;
    case Type::kDate: {
        double v;
        const bool has_time = value_.find('T') != std::string::npos;
        // A copy is changed, so that value_ can still be stored as it was written if it does not
        // parse as a date.
        std::string iso = value_;
        std::replace(iso.begin(), iso.end(), 'T', ' ');
        // "YYYY-MM-DD HH:MM:SS" has 19 characters, so a "Z" after it is cut off; a text with a
        // fraction is left whole.
        if (iso.size() > 19 && iso.find('.') == std::string::npos) iso.resize(19);  // zone suffix
        if (!parse_iso_day_value(iso, has_time ? kTDateTime : kTDate, v)) {
            set_text(add(CellKind::kText), value_);
            return;
        }
        SheetCell &c = add(CellKind::kNumber);
        c.number = v;
        // The style follows from the text itself; the cell's number format is not consulted.
        c.style = has_time ? DateStyle::kDateTime : DateStyle::kDate;
        return;
    }
    case Type::kNumber: break;
    }
    if (value_.empty()) return;
    // A number as workbooks write it is read by from_chars, which rounds as strtod does; what it
    // does not take (a sign '+', blanks, hexadecimal, infinities, out of range) goes to strtod.
    const char *b = value_.data(), *e = b + value_.size();
    double v = 0.0;
    // Looks past one minus sign. The check on this character is what keeps "inf" and "nan" from
    // from_chars, which would accept them.
    const char lead = b[0] == '-' && e - b > 1 ? b[1] : b[0];
    bool read = false;
    if (is_digit(lead) || lead == '.') {
        const auto [p, ec] = std::from_chars(b, e, v);
        // The whole text must be used: for "0x1F" from_chars stops after the "0", and strtod then
        // reads 31.
        read = ec == std::errc() && p == e;
    }
    if (!read) {
        char *end = nullptr;
        v = std::strtod(value_.c_str(), &end);
        if (end == value_.c_str() || *end != '\0') {
            fault = cell_fault("cell " + letters_of_column(cell_col_) + std::to_string(row_index_ + 1) + " holds \"" +
                               value_.substr(0, 40) + "\" where a number belongs");
            return;
        }
    }
    SheetCell &c = add(CellKind::kNumber);
    const std::vector<DateStyle> *styles = ctx_->styles;
    // A style index that is negative or beyond the list counts as no date style, and the number
    // stays plain.
    const DateStyle ds = styles != nullptr && cell_style_ >= 0 && static_cast<size_t>(cell_style_) < styles->size()
                             ? (*styles)[static_cast<size_t>(cell_style_)]
                             : DateStyle::kNone;
    c.style = ds;
    // Dates and date-times are converted from the workbook's serial, with its 1904 setting. A time
    // below 1 stays a fraction of a day: 0.25 is kept as 0.25.
    c.number = ds == DateStyle::kNone || ds == DateStyle::kTime ? v : day_value_of_serial(v, ctx_->date1904);
    // A date-time whose date part is the zero day is a time of day.
    if (ds == DateStyle::kTime && v >= 1.0) c.number = day_value_of_serial(v, ctx_->date1904);
}

}  // namespace qxe::sheet
