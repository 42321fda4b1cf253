// The engine's reader over any workbook source: pages, ranges, the names and labels rows, blank
// rows, concatenated pages and the missing-value text (the worksheet options, records 30, 32,
// 33, 64, 65 and 105), with each column's type decided over all its rows.
//
// Two passes over the chosen page (or every page, when they are concatenated): the first decides
// names, labels, the columns and their types and counts the records; the second hands the
// records out. Whether the first row holds names (autosense) is decided first, from the first
// rows alone, so that both passes see the same layout.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/text_nocase.h"
#include "engine/core/text_numbers.h"
#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/options/option_ids.h"

namespace qxe::sheet {

namespace {

enum class NamesMode { kAuto, kFirstRow, kNone, kRow };
enum class BlankRows { kStop = 0, kSkip = 1, kRetain = 2 };

constexpr int64_t kMaxColumns = 16384;
constexpr int kAutosenseRows = 200;
constexpr int64_t kMaxSheetRows = 1048576;  // rows below the first that autosense looks at

// What the records of a read are made of.
struct Layout {
    std::vector<int> pages;
    CellArea area;
    NamesMode names_mode = NamesMode::kAuto;
    int64_t names_row = 0;     // kRow: 0-based row of the names
    bool names = false;        // a names row is taken (decided)
    bool labels = false;       // a labels row follows it
    BlankRows blanks = BlankRows::kSkip;
    std::string missing_text;  // a text that means missing; "" for none
    bool missing_is_number = false;
    double missing_number = 0.0;
};

// Which cells of a row count: those inside the area's columns that are not empty.
bool cell_counts(const SheetRow &row, const SheetCell &c, const CellArea &area) {
    if (c.col < area.first_col || c.col > area.last_col) return false;
    if (c.kind == CellKind::kEmpty) return false;
    if (c.kind == CellKind::kText && row.text(c).empty()) return false;
    return true;
}

bool row_blank(const SheetRow &row, const CellArea &area) {
    for (const SheetCell &c : row.cells)
        if (cell_counts(row, c, area)) return false;
    return true;
}

// The logical rows of a layout: header rows, data rows and retained blank rows, page by page.
class Walker {
public:
    enum Kind { kEnd = 0, kHeader = 1, kData = 2, kBlank = 3, kFailed = kReadFailed };

    Walker(SheetSource &src, const Layout &lay) : src_(src), lay_(lay) {}

    // The next logical row. For kHeader, `header` says which (0 names, 1 labels) and `page` the
    // page's position in the layout; kData leaves the row in `row`.
    int next(SheetRow &row, int &header, size_t &page, Status &st) {
        for (;;) {
            if (!page_open_) {
                if (page_pos_ >= lay_.pages.size()) return kEnd;
                st = src_.open_page(lay_.pages[page_pos_]);
                if (!st) return kFailed;
                page_open_ = true;
                headers_left_ = (lay_.names ? 1 : 0) + (lay_.names && lay_.labels ? 1 : 0);
                headers_done_ = 0;
                data_started_ = replay_ = pending_data_ = page_ended_ = false;
                last_index_ = -1;
                blanks_due_ = 0;
            }
            page = page_pos_;
            if (blanks_due_ > 0) {
                --blanks_due_;
                return kBlank;
            }
            if (pending_data_) {
                pending_data_ = false;
                std::swap(row, pending_);
                last_index_ = row.index;
                return kData;
            }
            if (page_ended_) {
                if (headers_left_ > 0 && lay_.names_mode == NamesMode::kRow) {
                    // The names (or labels) row lies beyond the page's rows: it is empty.
                    row.clear();
                    header = headers_done_++;
                    --headers_left_;
                    return kHeader;
                }
                page_open_ = false;
                ++page_pos_;
                continue;
            }
            if (replay_) {
                replay_ = false;
                std::swap(row, pending_);
            } else {
                const int r = src_.next_row(row, st);
                if (r < 0) return kFailed;
                if (r == 0 || row.index > lay_.area.last_row) {
                    page_ended_ = true;
                    continue;
                }
            }
            if (row.index < lay_.area.first_row) continue;
            if (headers_left_ > 0) {
                if (lay_.names_mode == NamesMode::kRow) {
                    const int64_t want = lay_.names_row + headers_done_;
                    if (row.index < want) continue;
                    header = headers_done_++;
                    --headers_left_;
                    if (row.index > want) {
                        // The wanted row holds nothing: an empty header; this row is looked at again.
                        std::swap(row, pending_);
                        replay_ = true;
                        row.clear();
                        row.index = want;
                    }
                    return kHeader;
                }
                if (row_blank(row, lay_.area)) continue;
                header = headers_done_++;
                --headers_left_;
                return kHeader;
            }
            const bool blank = row_blank(row, lay_.area);
            if (blank) continue;  // a retained blank is counted by the gap before the next data row
            if (!data_started_) {
                data_started_ = true;
                last_index_ = row.index;
                return kData;
            }
            const int64_t gap = row.index - last_index_ - 1;
            if (gap > 0 && lay_.blanks == BlankRows::kStop) {
                page_ended_ = true;
                headers_left_ = 0;
                continue;
            }
            if (gap > 0 && lay_.blanks == BlankRows::kRetain) {
                std::swap(row, pending_);
                pending_data_ = true;
                // No sheet has more rows than this; a row number far beyond is a damaged file's.
                blanks_due_ = std::min<int64_t>(gap, kMaxSheetRows) - 1;
                return kBlank;
            }
            last_index_ = row.index;
            return kData;
        }
    }

private:
    SheetSource &src_;
    const Layout &lay_;
    size_t page_pos_ = 0;
    bool page_open_ = false, page_ended_ = false, data_started_ = false, replay_ = false, pending_data_ = false;
    int headers_left_ = 0, headers_done_ = 0;
    int64_t last_index_ = -1, blanks_due_ = 0;
    SheetRow pending_;
};

// One column's evidence, gathered over every data row.
struct Guess {
    int64_t numbers = 0, texts = 0, bools = 0, dates = 0;
    bool date = false, time = false, datetime = false, fraction_in_date = false;
    uint32_t text_width = 0;  // bytes of the longest value as text
    uint32_t num_width = 0;   // characters of the longest number as text
    int decimals = 0;
};

uint32_t number_text_width(double v, int &decimals) {
    if (std::fabs(v) < 1e15 && v == std::floor(v)) {
        uint32_t digits = 1;
        for (double a = std::fabs(v); a >= 10.0; a /= 10.0) ++digits;
        return digits + (std::signbit(v) && v != 0.0 ? 1u : 0u);
    }
    char buf[kNumberTextSize];
    const size_t n = format_number_exact(v, 15, buf, sizeof buf);
    const char *dot = static_cast<const char *>(std::memchr(buf, '.', n));
    if (dot != nullptr && std::memchr(buf, 'e', n) == nullptr)
        decimals = std::max(decimals, static_cast<int>(buf + n - dot - 1));
    return static_cast<uint32_t>(n);
}

int target_of(DateStyle s) {
    switch (s) {
    case DateStyle::kDate: return kTDate;
    case DateStyle::kTime: return kTTime;
    default: return kTDateTime;
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

class SheetReader final : public Reader {
public:
    SheetReader(std::string path, std::unique_ptr<SheetSource> src)
        : path_(std::move(path)), src_(std::move(src)), page_(src_->start_page()) {}

    int page_count() const override { return src_->page_count(); }
    std::string page_name(int index) const override { return src_->page_name(index); }
    int start_page() const override { return src_->start_page(); }
    Status select_page(int index) override {
        if (index < 0 || index >= src_->page_count())
            return Status::error(Error::kBadArgument, "Worksheet Page Number is out of range");
        page_ = index;
        return Status::ok();
    }
    Status set_range(const std::string &range) override {
        range_ = range;
        range_set_ = true;
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;
    double progress() const override {
        const double p = src_->progress();
        if (p < 0 || lay_.pages.empty()) return p;
        return (static_cast<double>(std::min(walker_page_, lay_.pages.size() - 1)) + p) /
               static_cast<double>(lay_.pages.size());
    }
    int64_t case_count() const override { return ready_ ? records_ : -1; }

private:
    Status load_layout(DriverContext &ctx);
    Status resolve_range(const std::string &text, CellArea &area);
    Status decide_names();
    void store_value(RecordBatch &batch, size_t r, size_t j, const SheetRow &row, const SheetCell &c);
    bool is_missing(const SheetRow &row, const SheetCell &c) const;

    std::string path_;
    std::unique_ptr<SheetSource> src_;
    int page_ = 0;
    std::string range_;
    bool range_set_ = false;

    Layout lay_;
    int64_t first_col_ = 0;
    std::vector<int> targets_;    // target type of each column
    std::vector<uint8_t> string_col_;
    int64_t records_ = 0;
    bool ready_ = false;
    std::unique_ptr<Walker> walker_;
    size_t walker_page_ = 0;
    SheetRow row_;
};

Status SheetReader::resolve_range(const std::string &text, CellArea &area) {
    std::string page_name;
    if (src_->defined_name(text, area)) return Status::ok();
    if (!parse_cell_range(text, area, page_name))
        return Status::error(Error::kBadSetting, "Range \"" + text +
                                                     "\" is neither a name that the workbook defines nor a cell "
                                                     "range such as A1:D20");
    if (!page_name.empty()) {
        area.page = -1;
        for (int i = 0; i < src_->page_count() && area.page < 0; ++i)
            if (src_->page_name(i) == page_name) area.page = i;
        for (int i = 0; i < src_->page_count() && area.page < 0; ++i)
            if (equal_nocase(src_->page_name(i), page_name)) area.page = i;
        if (area.page < 0)
            return Status::error(Error::kNotFound, "Range \"" + text + "\" names the page \"" + page_name +
                                                       "\", which the workbook does not have");
    }
    return Status::ok();
}

Status SheetReader::load_layout(DriverContext &ctx) {
    lay_ = Layout{};
    const OptionSource *o = ctx.options;
    std::string range = range_set_ ? range_ : (o ? o->text(QXOR_WKS_RANGE) : std::string());
    if (equal_nocase(range, "autosense") || equal_nocase(range, "none")) range.clear();
    if (!range.empty()) {
        Status st = resolve_range(range, lay_.area);
        if (!st) return st;
        if (lay_.area.page >= 0) page_ = lay_.area.page;
    }
    const bool concat = o != nullptr && o->value(QXOR_WKS_CONCAT_PAGES) != 0;
    if (concat && lay_.area.page < 0) {
        for (int i = 0; i < src_->page_count(); ++i) lay_.pages.push_back(i);
    } else {
        lay_.pages.push_back(page_);
    }
    const std::string names = o ? std::string(trim(o->text(QXOR_WKS_NAMES_ROW))) : std::string();
    if (names.empty() || equal_nocase(names, "autosense")) {
        lay_.names_mode = NamesMode::kAuto;
    } else if (equal_nocase(names, "first-row")) {
        lay_.names_mode = NamesMode::kFirstRow;
    } else if (equal_nocase(names, "none")) {
        lay_.names_mode = NamesMode::kNone;
    } else {
        int64_t n = 0;
        bool digits = names.size() <= 9;
        for (char c : names) digits = digits && c >= '0' && c <= '9', n = n * 10 + (c - '0');
        if (!digits || n < 1)
            return Status::error(Error::kBadSetting, "Field name row (worksheets) must be autosense, first-row, none "
                                                     "or a row number, not \"" + names + "\"");
        lay_.names_mode = NamesMode::kRow;
        lay_.names_row = n - 1;
    }
    lay_.labels = o != nullptr && o->value(QXOR_WKS_VAR_LABELS_RD) != 0;
    const int blanks = o ? o->value(QXOR_WKS_BLANK_ROWS) : 1;
    lay_.blanks = blanks == 0 ? BlankRows::kStop : blanks == 2 ? BlankRows::kRetain : BlankRows::kSkip;
    lay_.missing_text = o ? std::string(trim(o->text(QXOR_WKS_MISSING_VALUE))) : std::string();
    if (!lay_.missing_text.empty())
        lay_.missing_is_number = parse_number_text(lay_.missing_text, '.', 0, lay_.missing_number);
    return Status::ok();
}

bool SheetReader::is_missing(const SheetRow &row, const SheetCell &c) const {
    switch (c.kind) {
    case CellKind::kEmpty:
    case CellKind::kError: return true;
    case CellKind::kText: {
        std::string_view t = row.text(c);
        if (t.empty()) return true;
        return !lay_.missing_text.empty() && equal_nocase(trim(t), lay_.missing_text);
    }
    case CellKind::kNumber:
        return lay_.missing_is_number && c.style == DateStyle::kNone && c.number == lay_.missing_number;
    default: return false;
    }
}

// Autosense: the first row holds names when each of its cells is a text (no number, date or
// missing text) and either a row below holds a value that is no text, or its texts differ from
// one another (a sheet of texts with a heading).
Status SheetReader::decide_names() {
    if (lay_.names_mode != NamesMode::kAuto) {
        lay_.names = lay_.names_mode != NamesMode::kNone;
        return Status::ok();
    }
    Layout probe = lay_;
    probe.pages.resize(1);
    probe.names = false;
    probe.blanks = BlankRows::kSkip;
    Walker w(*src_, probe);
    SheetRow first, row;
    bool have_first = false, values_below = false, texts_only = true, unique = true;
    int header = 0;
    size_t page = 0;
    Status st;
    std::vector<std::string> seen;
    for (int n = 0; n <= kAutosenseRows; ++n) {
        const int r = w.next(row, header, page, st);
        if (r == Walker::kFailed) return st;
        if (r == Walker::kEnd) break;
        if (r != Walker::kData) continue;
        if (!have_first) {
            have_first = true;
            for (const SheetCell &c : row.cells) {
                if (!cell_counts(row, c, lay_.area)) continue;
                if (c.kind != CellKind::kText || is_missing(row, c)) texts_only = false;
                else {
                    std::string t(trim(row.text(c)));
                    for (const std::string &s : seen)
                        if (equal_nocase(s, t)) unique = false;
                    if (seen.size() < 4096) seen.push_back(std::move(t));
                }
            }
            continue;
        }
        for (const SheetCell &c : row.cells)
            if (cell_counts(row, c, lay_.area) && c.kind != CellKind::kText && !is_missing(row, c)) values_below = true;
    }
    lay_.names = have_first && texts_only && !seen.empty() && (values_below || unique);
    return Status::ok();
}

Status SheetReader::read_dictionary(Dictionary &dict, DriverContext &ctx) {
    dict.clear();
    ready_ = false;
    walker_.reset();
    Status st = load_layout(ctx);
    if (!st) return st;
    st = decide_names();
    if (!st) return st;

    // The first pass: headers of the first page, every column's evidence, the record count.
    std::vector<Guess> guesses;
    SheetRow names_row, labels_row;
    int64_t min_col = INT64_MAX, max_col = -1, records = 0;
    auto widen = [&](int64_t col) {
        min_col = std::min(min_col, col);
        max_col = std::max(max_col, col);
        if (static_cast<size_t>(col) >= guesses.size()) guesses.resize(static_cast<size_t>(col) + 1);
    };
    Walker w(*src_, lay_);
    SheetRow row;
    int header = 0;
    size_t page = 0;
    for (;;) {
        const int r = w.next(row, header, page, st);
        if (r == Walker::kFailed) return st;
        if (r == Walker::kEnd) break;
        if (r == Walker::kBlank) {
            ++records;
            continue;
        }
        if (r == Walker::kHeader) {
            if (page != 0) continue;
            for (const SheetCell &c : row.cells)
                if (cell_counts(row, c, lay_.area) && c.col < kMaxColumns) widen(c.col);
            (header == 0 ? names_row : labels_row) = row;
            continue;
        }
        ++records;
        for (const SheetCell &c : row.cells) {
            if (!cell_counts(row, c, lay_.area)) continue;
            if (c.col >= kMaxColumns)
                return read_failure(Error::kBadInput, path_, "it has a cell beyond the 16,384th column");
            widen(c.col);
            if (is_missing(row, c)) continue;
            Guess &g = guesses[c.col];
            int ignored = 0;
            switch (c.kind) {
            case CellKind::kText:
                ++g.texts;
                g.text_width = std::max<uint32_t>(g.text_width, c.length);
                break;
            case CellKind::kBool:
                ++g.bools;
                g.text_width = std::max<uint32_t>(g.text_width, 5);
                g.num_width = std::max<uint32_t>(g.num_width, 1);
                break;
            case CellKind::kNumber:
                if (c.style == DateStyle::kNone) {
                    ++g.numbers;
                    const uint32_t w = number_text_width(c.number, g.decimals);
                    g.num_width = std::max(g.num_width, w);
                    g.text_width = std::max(g.text_width, w);
                } else {
                    ++g.dates;
                    g.date = g.date || c.style == DateStyle::kDate;
                    g.time = g.time || c.style == DateStyle::kTime;
                    g.datetime = g.datetime || c.style == DateStyle::kDateTime;
                    if (c.style == DateStyle::kDate && c.number != std::floor(c.number)) g.fraction_in_date = true;
                    g.text_width = std::max<uint32_t>(g.text_width, 23);
                    number_text_width(c.number, ignored);
                }
                break;
            default: break;
            }
        }
    }
    if (max_col < 0 && lay_.area.last_col == CellArea::kOpen)
        return read_failure(Error::kBadInput, path_, "the page \"" + src_->page_name(lay_.pages[0]) + "\" holds no data");

    // The columns: the range's when it names them, else those used.
    first_col_ = lay_.area.first_col != 0 || lay_.area.last_col != CellArea::kOpen ? lay_.area.first_col : min_col;
    if (max_col < 0) first_col_ = lay_.area.first_col, min_col = first_col_;
    int64_t last_col = lay_.area.last_col != CellArea::kOpen ? lay_.area.last_col : max_col;
    if (last_col - first_col_ + 1 > kMaxColumns)
        return Status::error(Error::kBadSetting, "The range holds more than 16,384 columns");
    if (static_cast<size_t>(last_col) >= guesses.size()) guesses.resize(static_cast<size_t>(last_col) + 1);
    const size_t ncols = static_cast<size_t>(last_col - first_col_ + 1);

    auto header_text = [](const SheetRow &hr, int64_t col) -> std::string {
        for (const SheetCell &c : hr.cells) {
            if (c.col != col) continue;
            switch (c.kind) {
            case CellKind::kText: return std::string(trim(hr.text(c)));
            case CellKind::kNumber: return format_number_text(c.number, 15);
            case CellKind::kBool: return c.number != 0 ? "TRUE" : "FALSE";
            default: return {};
            }
        }
        return {};
    };
    std::vector<std::string> names(ncols);
    std::vector<std::string> folded;
    targets_.assign(ncols, kTDouble);
    string_col_.assign(ncols, 0);
    for (size_t j = 0; j < ncols; ++j) {
        const int64_t col = first_col_ + static_cast<int64_t>(j);
        const Guess &g = guesses[static_cast<size_t>(col)];
        Variable v;
        std::string name = lay_.names ? header_text(names_row, col) : std::string();
        if (name.empty()) name = "V" + std::to_string(j + 1);
        // Repeated names (without regard to case) get _2, _3 ...
        std::string base = name;
        for (int k = 2;; ++k) {
            bool clash = false;
            for (const std::string &f : names)
                if (!f.empty() && equal_nocase(f, name)) clash = true;
            if (!clash) break;
            name = base + "_" + std::to_string(k);
        }
        if (name != base && ctx.warn) ctx.warn("Column " + letters_of_column(col) + ": the name \"" + base +
                                               "\" is used before; the column is named \"" + name + "\"");
        names[j] = name;
        v.input_name = v.name = name;
        if (lay_.names && lay_.labels) v.label = header_text(labels_row, col);
        if (g.texts > 0) {
            v.source_type = kVString, v.target_type = kTString;
            v.width = static_cast<int>(std::clamp<uint32_t>(g.text_width, 1, 32767 * 4));
            string_col_[j] = 1;
        } else if (g.dates > 0 && g.numbers == 0 && g.bools == 0) {
            if (g.time && !g.date && !g.datetime) {
                v.source_type = kVTime, v.target_type = kTTime, v.width = 8;
            } else if (g.date && !g.time && !g.datetime && !g.fraction_in_date) {
                v.source_type = kVDate, v.target_type = kTDate, v.width = 10;
            } else {
                v.source_type = kVDateTime, v.target_type = kTDateTime, v.width = 19;
            }
        } else {
            v.source_type = kVNumber, v.target_type = kTDouble;
            v.decimals = std::min(g.decimals, 16);
            v.width = static_cast<int>(std::clamp<uint32_t>(g.num_width, 1, 40));
        }
        targets_[j] = v.target_type;
        dict.vars.push_back(std::move(v));
    }
    dict.name = src_->page_name(lay_.pages[0]);
    dict.case_count = records;
    records_ = records;
    ready_ = true;
    return rewind(ctx);
}

Status SheetReader::rewind(DriverContext &ctx) {
    (void)ctx;
    if (!ready_) return Status::error(Error::kNotReady, "The dictionary has not been read");
    walker_ = std::make_unique<Walker>(*src_, lay_);
    walker_page_ = 0;
    return Status::ok();
}

void SheetReader::store_value(RecordBatch &batch, size_t r, size_t j, const SheetRow &row, const SheetCell &c) {
    if (is_missing(row, c)) return;  // the row starts missing
    if (string_col_[j]) {
        char buf[kNumberTextSize];
        switch (c.kind) {
        case CellKind::kText: batch.set_string(r, j, row.text(c)); return;
        case CellKind::kBool: batch.set_string(r, j, c.number != 0 ? "TRUE" : "FALSE"); return;
        case CellKind::kNumber:
            if (c.style != DateStyle::kNone) {
                // A date holding a time of day keeps it, as in a date column (a date-time there).
                const bool timed = c.style == DateStyle::kDate && c.number != std::floor(c.number);
                batch.set_string(r, j, format_iso_day_value(c.number, timed ? kTDateTime : target_of(c.style)));
            } else {
                const size_t n = format_number_exact(c.number, 15, buf, sizeof buf);
                batch.set_string(r, j, std::string_view(buf, n));
            }
            return;
        default: return;
        }
    }
    if (c.kind == CellKind::kNumber || c.kind == CellKind::kBool) batch.set_number(r, j, c.number);
}

int64_t SheetReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    (void)ctx;
    if (!walker_) {
        error = Status::error(Error::kNotReady, "The dictionary has not been read");
        return kReadFailed;
    }
    const size_t ncols = targets_.size();
    int64_t added = 0;
    int header = 0;
    while (!batch.full() && batch.arena_bytes() < (size_t{64} << 20)) {
        const int r = walker_->next(row_, header, walker_page_, error);
        if (r == Walker::kFailed) return kReadFailed;
        if (r == Walker::kEnd) break;
        if (r == Walker::kHeader) continue;
        const size_t br = batch.add_row();
        ++added;
        if (r == Walker::kBlank) continue;
        for (const SheetCell &c : row_.cells) {
            if (c.col < first_col_ || c.col > lay_.area.last_col) continue;
            const size_t j = static_cast<size_t>(c.col - first_col_);
            if (j >= ncols) continue;
            store_value(batch, br, j, row_, c);
        }
    }
    return added;
}

}  // namespace

std::unique_ptr<Reader> make_sheet_reader(std::string path, std::unique_ptr<SheetSource> source) {
    return std::make_unique<SheetReader>(std::move(path), std::move(source));
}

}  // namespace qxe::sheet
