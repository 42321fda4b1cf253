// Open Document spreadsheets (.ods): the tables of content.xml, streamed.
//
// Opening the file reads content.xml once without keeping its cells, for the names of its tables
// and its named ranges, and settings.xml for the table shown last. A page is then streamed from
// the start of content.xml, skipping the tables before it. Repeated rows and cells
// (number-rows-repeated, number-columns-repeated) are handed out one by one without being
// copied in memory; trailing repeats of empty rows and cells cost nothing.
//
// A cell's value is its office:value (float, percentage, currency), office:date-value (a date or
// date-time), office:time-value (a duration "PT14H07M09S"), office:boolean-value, or, for texts,
// its paragraphs joined by line ends (text:s, text:tab and text:line-break spelled out; notes in
// office:annotation left out).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "common/text_nocase.h"
#include "engine/core/dictionary.h"
#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/zip_xml.h"

namespace qxe::sheet {

namespace {

constexpr int64_t kMaxRepeat = int64_t{1} << 24;  // repeats of a row that holds values
constexpr int64_t kColumnLimit = 16384;

bool is(const char *name, const char *local) { return std::strcmp(local_name(name), local) == 0; }

int64_t repeat_of(const char *v) {
    if (v == nullptr) return 1;
    const long long n = whole_number(v);
    return n < 1 ? 1 : n;
}

// "PT14H07M09.5S" (hours may pass 24; a leading day part "P1DT..." counts too).
bool parse_duration(const char *s, double &days) {
    if (s == nullptr) return false;
    bool neg = false;
    if (*s == '-') neg = true, ++s;
    if (*s++ != 'P') return false;
    double total = 0.0;
    bool in_time = false, any = false;
    while (*s != '\0') {
        if (*s == 'T') {
            in_time = true;
            ++s;
            continue;
        }
        char *end = nullptr;
        const double v = std::strtod(s, &end);
        if (end == s) return false;
        switch (*end) {
        case 'D': total += v; break;
        case 'H': if (!in_time) return false; total += v / 24.0; break;
        case 'M': if (!in_time) return false; total += v / 1440.0; break;
        case 'S': if (!in_time) return false; total += v / 86400.0; break;
        default: return false;
        }
        any = true;
        s = end + 1;
    }
    days = neg ? -total : total;
    return any;
}

// The names of the tables and the named ranges, from a pass that keeps no cells.
struct OutlineHandler final : XmlHandler {
    std::vector<std::string> tables;
    struct Named {
        std::string name, address;
    };
    std::vector<Named> ranges;
    void start(const char *name, const char **attrs) override {
        if (is(name, "table")) {
            const char *n = attr(attrs, "name");
            tables.emplace_back(n != nullptr ? n : "Sheet" + std::to_string(tables.size() + 1));
        } else if (is(name, "named-range") && ranges.size() < 100000) {
            const char *n = attr(attrs, "name"), *a = attr(attrs, "cell-range-address");
            if (n != nullptr && a != nullptr) ranges.push_back(Named{n, a});
        }
    }
    void end(const char *) override {}
};

struct SettingsHandler final : XmlHandler {
    std::string active;
    bool in_item = false, done = false;
    void start(const char *name, const char **attrs) override {
        const char *n = attr(attrs, "name");
        in_item = !done && is(name, "config-item") && n != nullptr && std::strcmp(n, "ActiveTable") == 0;
    }
    void end(const char *) override {
        if (in_item) done = true;
        in_item = false;
    }
    void text(const char *s, int len) override {
        if (in_item && active.size() < 1024) active.append(s, static_cast<size_t>(len));
    }
};

// One table streamed: finished rows go to `ready` with their repeat counts.
struct TableHandler final : XmlHandler {
    struct Pending {
        SheetRow row;
        int64_t repeat = 1;
    };
    int wanted = 0;
    int table_index = -1;
    bool in_wanted = false, finished = false;
    std::string path;
    std::deque<Pending> ready;

    SheetRow row;
    int64_t row_index = 0, row_repeat = 1, col = 0;
    bool in_row = false, in_cell = false;
    int annotation = 0, paragraphs = 0, in_paragraph = 0;
    // The cell being read.
    CellKind kind = CellKind::kEmpty;
    DateStyle style = DateStyle::kNone;
    double number = 0.0;
    int64_t cell_repeat = 1;
    std::string text_value;
    bool text_from_attr = false;

    void start(const char *name, const char **attrs) override {
        if (finished) return;
        const char *n = local_name(name);
        if (std::strcmp(n, "table") == 0) {
            ++table_index;
            in_wanted = table_index == wanted;
            row_index = 0;
            return;
        }
        if (!in_wanted) return;
        if (std::strcmp(n, "table-row") == 0) {
            row.clear();
            row.index = row_index;
            row_repeat = repeat_of(attr(attrs, "number-rows-repeated"));
            col = 0;
            in_row = true;
        } else if (in_row && (std::strcmp(n, "table-cell") == 0 || std::strcmp(n, "covered-table-cell") == 0)) {
            begin_cell(attrs);
        } else if (in_cell && std::strcmp(n, "annotation") == 0) {
            ++annotation;
        } else if (in_cell && annotation == 0 && !text_from_attr && kind == CellKind::kText) {
            if (std::strcmp(n, "p") == 0 || std::strcmp(n, "h") == 0) {
                if (paragraphs++ > 0) text_value += '\n';
                ++in_paragraph;
            } else if (in_paragraph > 0 && std::strcmp(n, "s") == 0) {
                const char *c = attr(attrs, "c");
                const int64_t k = c != nullptr ? whole_number(c) : 1;
                if (k > 0 && k < 65536) text_value.append(static_cast<size_t>(k), ' ');
            } else if (in_paragraph > 0 && std::strcmp(n, "tab") == 0) {
                text_value += '\t';
            } else if (in_paragraph > 0 && std::strcmp(n, "line-break") == 0) {
                text_value += '\n';
            }
        }
    }

    void begin_cell(const char **attrs) {
        in_cell = true;
        cell_repeat = repeat_of(attr(attrs, "number-columns-repeated"));
        kind = CellKind::kEmpty;
        style = DateStyle::kNone;
        text_value.clear();
        text_from_attr = false;
        paragraphs = in_paragraph = annotation = 0;
        const char *type = attr(attrs, "value-type");
        if (type == nullptr) return;
        if (std::strcmp(type, "float") == 0 || std::strcmp(type, "percentage") == 0 ||
            std::strcmp(type, "currency") == 0) {
            const char *v = attr(attrs, "value");
            char *end = nullptr;
            if (v != nullptr) number = std::strtod(v, &end);
            if (v == nullptr || end == v || *end != '\0') return bad_value("a number", v);
            kind = CellKind::kNumber;
        } else if (std::strcmp(type, "date") == 0) {
            const char *v = attr(attrs, "date-value");
            if (v == nullptr) return bad_value("a date", v);
            std::string iso = v;
            const bool has_time = iso.find('T') != std::string::npos;
            for (char &c : iso)
                if (c == 'T') c = ' ';
            if (!parse_iso_day_value(iso, has_time ? kTDateTime : kTDate, number)) return bad_value("a date", v);
            kind = CellKind::kNumber;
            style = has_time ? DateStyle::kDateTime : DateStyle::kDate;
        } else if (std::strcmp(type, "time") == 0) {
            const char *v = attr(attrs, "time-value");
            if (!parse_duration(v, number)) return bad_value("a time", v);
            kind = CellKind::kNumber;
            style = DateStyle::kTime;
        } else if (std::strcmp(type, "boolean") == 0) {
            const char *v = attr(attrs, "boolean-value");
            kind = CellKind::kBool;
            number = v != nullptr && std::strcmp(v, "true") == 0 ? 1.0 : 0.0;
        } else if (std::strcmp(type, "string") == 0) {
            kind = CellKind::kText;
            const char *v = attr(attrs, "string-value");
            if (v != nullptr) text_value = v, text_from_attr = true;
        }
    }

    void bad_value(const char *what, const char *v) {
        fault = read_failure(Error::kBadInput, path, FilePosition::record(row_index + 1),
                             std::string("a cell's value \"") + (v != nullptr ? std::string(v).substr(0, 40) : "") +
                                 "\" is not " + what);
    }

    void text(const char *s, int len) override {
        if (!in_cell || annotation > 0 || in_paragraph == 0 || text_from_attr || kind != CellKind::kText) return;
        if (text_value.size() + static_cast<size_t>(len) > kMaxCellBytes) {
            fault = read_failure(Error::kBadInput, path, FilePosition::record(row_index + 1), "a cell holds more than 16 MB");
            return;
        }
        text_value.append(s, static_cast<size_t>(len));
    }

    void end(const char *name) override {
        if (finished) return;
        const char *n = local_name(name);
        if (std::strcmp(n, "table") == 0) {
            if (in_wanted) finished = true;
            in_wanted = false;
            return;
        }
        if (!in_wanted) return;
        if (in_cell && std::strcmp(n, "annotation") == 0) {
            --annotation;
        } else if (in_cell && (std::strcmp(n, "p") == 0 || std::strcmp(n, "h") == 0)) {
            if (in_paragraph > 0 && annotation == 0) --in_paragraph;
        } else if (in_cell && (std::strcmp(n, "table-cell") == 0 || std::strcmp(n, "covered-table-cell") == 0)) {
            in_cell = false;
            end_cell();
        } else if (in_row && std::strcmp(n, "table-row") == 0) {
            in_row = false;
            if (!row.cells.empty()) {
                if (row_repeat > kMaxRepeat) {
                    fault = read_failure(Error::kBadInput, path, FilePosition::record(row_index + 1),
                                         "a row with values is repeated " + std::to_string(row_repeat) + " times");
                    return;
                }
                ready.push_back(Pending{std::move(row), row_repeat});
                row = SheetRow{};
            }
            row_index = std::min(row_index + row_repeat, int64_t{1} << 50);
        }
    }

    void end_cell() {
        const bool empty = kind == CellKind::kEmpty || (kind == CellKind::kText && text_value.empty());
        if (!empty) {
            if (col + cell_repeat > kColumnLimit) {
                fault = read_failure(Error::kBadInput, path, FilePosition::record(row_index + 1),
                                     "a row has values beyond the 16,384th column");
                return;
            }
            for (int64_t k = 0; k < cell_repeat; ++k) {
                SheetCell &c = row.add(static_cast<uint32_t>(col + k), kind);
                c.number = number;
                c.style = style;
                if (kind == CellKind::kText) row.set_text(c, text_value);
            }
        }
        col += cell_repeat;
        if (col > (int64_t{1} << 40)) col = int64_t{1} << 40;
    }
};

class OdsSource final : public SheetSource {
public:
    Status open(const std::string &path) {
        path_ = path;
        Status st = zip_.open(path, "an Open Document spreadsheet");
        if (!st) return st;
        if (!zip_.has("content.xml"))
            return read_failure(Error::kBadInput, path, "it is not an Open Document spreadsheet (it has no content.xml)");
        OutlineHandler outline;
        st = parse_part(zip_, "content.xml", outline, UINT64_MAX);
        if (!st) return st;
        if (outline.tables.empty()) return read_failure(Error::kBadInput, path, "it holds no tables");
        tables_ = std::move(outline.tables);
        ranges_ = std::move(outline.ranges);
        if (zip_.has("settings.xml")) {
            SettingsHandler settings;
            if (parse_part(zip_, "settings.xml", settings, kMaxMetadataBytes))
                for (size_t i = 0; i < tables_.size(); ++i)
                    if (tables_[i] == settings.active) start_ = static_cast<int>(i);
        }
        return Status::ok();
    }

    int page_count() const override { return static_cast<int>(tables_.size()); }
    std::string page_name(int index) const override {
        return index >= 0 && index < page_count() ? tables_[static_cast<size_t>(index)] : std::string();
    }
    int start_page() const override { return start_; }

    bool defined_name(const std::string &name, CellArea &area) const override {
        for (const auto &r : ranges_) {
            if (!equal_nocase(r.name, name)) continue;
            std::string page;
            if (!parse_cell_range(r.address, area, page)) return false;
            area.page = -1;
            for (int i = 0; i < page_count(); ++i)
                if (tables_[static_cast<size_t>(i)] == page) area.page = i;
            return true;
        }
        return false;
    }

    Status open_page(int index) override {
        if (index < 0 || index >= page_count())
            return Status::error(Error::kBadArgument, "Worksheet Page Number is out of range");
        table_ = TableHandler{};
        table_.wanted = index;
        table_.path = path_;
        repeat_left_ = 0;
        done_ = false;
        size_ = static_cast<double>(zip_.declared_size("content.xml"));
        return stream_.open(zip_, "content.xml", table_);
    }

    int next_row(SheetRow &row, Status &st) override {
        if (repeat_left_ > 0) {
            // Another copy of a repeated row.
            row = current_;
            row.index = current_.index + (current_repeat_ - repeat_left_);
            --repeat_left_;
            return 1;
        }
        while (table_.ready.empty()) {
            if (done_ || table_.finished) return 0;
            const int r = stream_.step(st);
            if (r < 0) return kReadFailed;
            if (r == 0) done_ = true;
        }
        TableHandler::Pending &p = table_.ready.front();
        if (p.repeat > 1) {
            current_ = p.row;
            current_repeat_ = p.repeat;
            repeat_left_ = p.repeat - 1;
        }
        std::swap(row, p.row);
        table_.ready.pop_front();
        return 1;
    }

    double progress() const override {
        return size_ > 0 ? std::min(1.0, static_cast<double>(stream_.consumed()) / size_) : -1.0;
    }

private:
    std::string path_;
    ZipPackage zip_;
    std::vector<std::string> tables_;
    std::vector<OutlineHandler::Named> ranges_;
    int start_ = 0;
    TableHandler table_;
    XmlStream stream_;
    SheetRow current_;
    int64_t current_repeat_ = 0, repeat_left_ = 0;
    bool done_ = false;
    double size_ = 0;
};

}  // namespace

std::unique_ptr<SheetSource> open_ods_source(const std::string &path, Status &st) {
    auto src = std::make_unique<OdsSource>();
    st = src->open(path);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
