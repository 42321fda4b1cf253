// Excel 2007 and later workbooks (.xlsx): the package's workbook, relations, styles and shared
// strings are read when the file is opened; a sheet is streamed a block at a time.
//
// What a cell is comes from its type attribute: "s" an index into the shared strings, "str" and
// "inlineStr" a text, "b" a boolean, "e" an error, "d" an ISO 8601 date, none or "n" a number,
// which is a date when its style's number format is one. Rows and cells may leave out their
// addresses (they then follow the one before) and may skip empty ones.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "common/text_nocase.h"
#include "engine/core/dictionary.h"
#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/zip_xml.h"

namespace qxe::sheet {

namespace {

// "_xHHHH_" stands for the character HHHH in the texts of a workbook (control characters and
// the like); "_x005F_" escapes a literal underscore that would otherwise start one.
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
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            int v = 0;
            bool ok = true;
            for (size_t k = 2; k < 6; ++k) {
                const int h = hex(s[i + k]);
                ok = ok && h >= 0;
                v = v * 16 + h;
            }
            if (ok) {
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
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    s.swap(out);
}

bool truthy(const char *v) { return v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

// A part's target relative to the folder of the part that names it.
std::string resolve_target(const std::string &base_folder, const char *target) {
    std::string t = target != nullptr ? target : "";
    if (!t.empty() && t[0] == '/') return t.substr(1);
    std::string path = base_folder + t;
    // Fold "dir/../".
    for (size_t p; (p = path.find("/../")) != std::string::npos;) {
        const size_t start = path.rfind('/', p == 0 ? 0 : p - 1);
        path.erase(start == std::string::npos ? 0 : start + 1, p + 4 - (start == std::string::npos ? 0 : start + 1));
    }
    return path;
}

bool ends_with(const char *s, const char *tail) {
    if (s == nullptr) return false;
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// ---- The small parts -------------------------------------------------------------------------

struct RelationsHandler final : XmlHandler {
    std::unordered_map<std::string, std::pair<std::string, std::string>> by_id;  // id -> (type, target)
    std::string office_document;
    void start(const char *name, const char **attrs) override {
        if (std::strcmp(local_name(name), "Relationship") != 0) return;
        const char *id = attr(attrs, "Id"), *type = attr(attrs, "Type"), *target = attr(attrs, "Target");
        if (id == nullptr || target == nullptr) return;
        by_id[id] = {type != nullptr ? type : "", target};
        if (ends_with(type, "/officeDocument")) office_document = target;
    }
    void end(const char *) override {}
};

struct WorkbookHandler final : XmlHandler {
    struct Sheet {
        std::string name, rel;
    };
    struct Name {
        std::string name, text;
        int local = -1;
    };
    std::vector<Sheet> sheets;
    std::vector<Name> names;
    bool date1904 = false;
    int active = 0;
    bool in_name = false;
    void start(const char *name, const char **attrs) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "sheet") == 0) {
            const char *nm = attr(attrs, "name"), *id = attr(attrs, "id");
            sheets.push_back(Sheet{nm != nullptr ? nm : "", id != nullptr ? id : ""});
        } else if (std::strcmp(n, "workbookPr") == 0) {
            date1904 = truthy(attr(attrs, "date1904"));
        } else if (std::strcmp(n, "workbookView") == 0) {
            const char *a = attr(attrs, "activeTab");
            if (a != nullptr) active = whole_int(a);
        } else if (std::strcmp(n, "definedName") == 0 && names.size() < 100000) {
            const char *nm = attr(attrs, "name"), *local = attr(attrs, "localSheetId");
            names.push_back(Name{nm != nullptr ? nm : "", {}, local != nullptr ? whole_int(local) : -1});
            in_name = true;
        }
    }
    void end(const char *name) override {
        if (std::strcmp(local_name(name), "definedName") == 0) in_name = false;
    }
    void text(const char *s, int len) override {
        if (in_name && names.back().text.size() < 4096) names.back().text.append(s, static_cast<size_t>(len));
    }
};

struct StylesHandler final : XmlHandler {
    std::unordered_map<int, DateStyle> custom;  // numFmtId -> style
    std::vector<DateStyle> xf_styles;
    bool in_cell_xfs = false;
    void start(const char *name, const char **attrs) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "numFmt") == 0) {
            const char *id = attr(attrs, "numFmtId"), *code = attr(attrs, "formatCode");
            if (id != nullptr && code != nullptr) custom[whole_int(id)] = date_style_of_format_code(code);
        } else if (std::strcmp(n, "cellXfs") == 0) {
            in_cell_xfs = true;
        } else if (in_cell_xfs && std::strcmp(n, "xf") == 0 && xf_styles.size() < 1000000) {
            const char *id = attr(attrs, "numFmtId");
            const int f = id != nullptr ? whole_int(id) : 0;
            auto it = custom.find(f);
            xf_styles.push_back(it != custom.end() ? it->second : date_style_of_builtin_format(f));
        }
    }
    void end(const char *name) override {
        if (std::strcmp(local_name(name), "cellXfs") == 0) in_cell_xfs = false;
    }
};

// The shared strings, all in one block of text; refused beyond the caps.
struct SharedStringsHandler final : XmlHandler {
    std::string pool;
    std::vector<uint64_t> ends;  // end offset of each string
    std::string current;
    int in_si = 0, in_t = 0, in_phonetic = 0;
    std::string path;
    void start(const char *name, const char **) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "si") == 0) {
            in_si = 1;
            current.clear();
        } else if (std::strcmp(n, "t") == 0) {
            in_t = 1;
        } else if (std::strcmp(n, "rPh") == 0) {
            in_phonetic = 1;  // phonetic guides are not part of the value
        }
    }
    void end(const char *name) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "t") == 0) {
            in_t = 0;
        } else if (std::strcmp(n, "rPh") == 0) {
            in_phonetic = 0;
        } else if (std::strcmp(n, "si") == 0) {
            in_si = 0;
            decode_escapes(current);
            pool += current;
            ends.push_back(pool.size());
            if (ends.size() > kMaxSharedStrings || pool.size() > kMaxSharedStringBytes)
                fault = read_failure(Error::kBadInput, path, "its shared-strings table is larger than this program "
                                                             "reads (" + std::to_string(kMaxSharedStrings) +
                                                             " texts or " + std::to_string(kMaxSharedStringBytes >> 20) +
                                                             " MB)");
        }
    }
    void text(const char *s, int len) override {
        if (in_si && in_t && !in_phonetic) {
            if (current.size() + static_cast<size_t>(len) > kMaxCellBytes)
                fault = read_failure(Error::kBadInput, path, "a shared text is longer than 16 MB");
            else
                current.append(s, static_cast<size_t>(len));
        }
    }
    std::string_view at(size_t i) const {
        const uint64_t b = i == 0 ? 0 : ends[i - 1];
        return std::string_view(pool.data() + b, ends[i] - b);
    }
};

// ---- A sheet, streamed ----------------------------------------------------------------------

struct SheetHandler final : XmlHandler {
    const SharedStringsHandler *strings = nullptr;
    const std::vector<DateStyle> *styles = nullptr;
    bool date1904 = false;
    std::string path;

    std::deque<SheetRow> ready;   // finished rows not yet taken
    std::vector<SheetRow> spare;  // rows to reuse
    SheetRow row;
    bool in_row = false, in_cell = false, in_value = false, in_inline = 0, in_phonetic = false;
    int64_t next_row_index = 0;
    int64_t next_col = 0, cell_col = 0;
    std::string cell_type, value;
    int cell_style = 0;
    bool have_value = false;

    void start(const char *name, const char **attrs) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "row") == 0) {
            row.clear();
            const char *r = attr(attrs, "r");
            int64_t idx = r != nullptr ? whole_number(r) - 1 : next_row_index;
            if (idx < next_row_index) idx = next_row_index;  // rows out of order are taken in turn
            row.index = idx;
            next_row_index = idx + 1;
            next_col = 0;
            in_row = true;
        } else if (in_row && std::strcmp(n, "c") == 0) {
            const char *r = attr(attrs, "r"), *t = attr(attrs, "t"), *s = attr(attrs, "s");
            cell_col = next_col;
            if (r != nullptr) {
                size_t k = 0;
                while (r[k] != '\0' && ((r[k] >= 'A' && r[k] <= 'Z') || (r[k] >= 'a' && r[k] <= 'z'))) ++k;
                const int64_t c = column_of_letters(std::string_view(r, k));
                if (c < 0) {
                    fault = read_failure(Error::kBadInput, path, FilePosition::record(row.index + 1),
                                         std::string("a cell has the address \"") + r + "\"");
                    return;
                }
                cell_col = c;
            }
            next_col = cell_col + 1;
            cell_type = t != nullptr ? t : "n";
            cell_style = s != nullptr ? whole_int(s) : 0;
            value.clear();
            have_value = false;
            in_cell = true;
        } else if (in_cell && (std::strcmp(n, "v") == 0 || (in_inline && std::strcmp(n, "t") == 0))) {
            in_value = !in_phonetic;
            have_value = true;
        } else if (in_cell && std::strcmp(n, "is") == 0) {
            in_inline = true;
        } else if (in_cell && std::strcmp(n, "rPh") == 0) {
            in_phonetic = true;
        }
    }

    void text(const char *s, int len) override {
        if (!in_value) return;
        if (value.size() + static_cast<size_t>(len) > kMaxCellBytes) {
            fault = read_failure(Error::kBadInput, path, FilePosition::record(row.index + 1),
                                 "a cell holds more than 16 MB");
            return;
        }
        value.append(s, static_cast<size_t>(len));
    }

    void end(const char *name) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "v") == 0 || std::strcmp(n, "t") == 0) {
            in_value = false;
        } else if (std::strcmp(n, "rPh") == 0) {
            in_phonetic = false;
        } else if (std::strcmp(n, "is") == 0) {
            in_inline = false;
        } else if (std::strcmp(n, "c") == 0 && in_cell) {
            in_cell = false;
            if (have_value) finish_cell();
        } else if (std::strcmp(n, "row") == 0 && in_row) {
            in_row = false;
            if (!row.cells.empty()) {
                if (!spare.empty()) {
                    ready.push_back(std::move(spare.back()));
                    spare.pop_back();
                } else {
                    ready.emplace_back();
                }
                std::swap(ready.back(), row);
            }
        }
    }

    void finish_cell() {
        const std::string &t = cell_type;
        if (t == "s") {
            char *end = nullptr;
            const unsigned long long i = std::strtoull(value.c_str(), &end, 10);
            if (end == value.c_str() || strings == nullptr || i >= strings->ends.size()) {
                fault = read_failure(Error::kBadInput, path, FilePosition::record(row.index + 1),
                                     "a cell names shared text " + value + ", which the workbook does not have");
                return;
            }
            row.set_text(row.add(static_cast<uint32_t>(cell_col), CellKind::kText), strings->at(i));
        } else if (t == "str" || t == "inlineStr") {
            decode_escapes(value);
            row.set_text(row.add(static_cast<uint32_t>(cell_col), CellKind::kText), value);
        } else if (t == "b") {
            row.add(static_cast<uint32_t>(cell_col), CellKind::kBool).number = value == "1" || value == "true" ? 1 : 0;
        } else if (t == "e") {
            row.add(static_cast<uint32_t>(cell_col), CellKind::kError);
        } else if (t == "d") {
            double v;
            const bool has_time = value.find('T') != std::string::npos;
            std::string iso = value;
            std::replace(iso.begin(), iso.end(), 'T', ' ');
            if (iso.size() > 19 && iso.find('.') == std::string::npos) iso.resize(19);  // zone suffix
            if (!parse_iso_day_value(iso, has_time ? kTDateTime : kTDate, v)) {
                row.set_text(row.add(static_cast<uint32_t>(cell_col), CellKind::kText), value);
                return;
            }
            SheetCell &c = row.add(static_cast<uint32_t>(cell_col), CellKind::kNumber);
            c.number = v;
            c.style = has_time ? DateStyle::kDateTime : DateStyle::kDate;
        } else {
            char *end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (value.empty()) return;
            if (end == value.c_str() || *end != '\0') {
                fault = read_failure(Error::kBadInput, path, FilePosition::record(row.index + 1),
                                     "cell " + letters_of_column(cell_col) + std::to_string(row.index + 1) +
                                         " holds \"" + value.substr(0, 40) + "\" where a number belongs");
                return;
            }
            SheetCell &c = row.add(static_cast<uint32_t>(cell_col), CellKind::kNumber);
            const DateStyle ds = styles != nullptr && cell_style >= 0 &&
                                         static_cast<size_t>(cell_style) < styles->size()
                                     ? (*styles)[static_cast<size_t>(cell_style)]
                                     : DateStyle::kNone;
            c.style = ds;
            c.number = ds == DateStyle::kNone || ds == DateStyle::kTime ? v : day_value_of_serial(v, date1904);
            // A date-time whose date part is the zero day is a time of day.
            if (ds == DateStyle::kTime && v >= 1.0) c.number = day_value_of_serial(v, date1904);
        }
    }
};

class XlsxSource final : public SheetSource {
public:
    Status open(const std::string &path);
    int page_count() const override { return static_cast<int>(pages_.size()); }
    std::string page_name(int index) const override {
        return index >= 0 && index < page_count() ? pages_[static_cast<size_t>(index)].name : std::string();
    }
    int start_page() const override { return start_; }
    bool defined_name(const std::string &name, CellArea &area) const override;
    Status open_page(int index) override;
    int next_row(SheetRow &row, Status &st) override;
    double progress() const override {
        return page_size_ > 0 ? std::min(1.0, static_cast<double>(stream_.consumed()) / page_size_) : -1.0;
    }

private:
    struct Page {
        std::string name, part;
    };
    std::string path_;
    ZipPackage zip_;
    std::vector<Page> pages_;
    std::vector<WorkbookHandler::Name> names_;
    int start_ = 0;
    bool date1904_ = false;
    SharedStringsHandler strings_;
    std::vector<DateStyle> styles_;
    XmlStream stream_;
    SheetHandler sheet_;
    double page_size_ = 0;
    bool page_done_ = true;
};

Status XlsxSource::open(const std::string &path) {
    path_ = path;
    Status st = zip_.open(path, "an Excel 2007 workbook");
    if (!st) return st;
    std::string workbook = "xl/workbook.xml";
    if (zip_.has("_rels/.rels")) {
        RelationsHandler root;
        st = parse_part(zip_, "_rels/.rels", root, kMaxMetadataBytes);
        if (!st) return st;
        if (!root.office_document.empty()) workbook = resolve_target("", root.office_document.c_str());
    }
    if (!zip_.has(workbook))
        return read_failure(Error::kBadInput, path, "it is not an Excel 2007 workbook (it has no workbook part)");
    const size_t slash = workbook.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    const std::string rels_part = folder + "_rels/" + workbook.substr(slash + 1) + ".rels";

    WorkbookHandler wb;
    st = parse_part(zip_, workbook, wb, kMaxMetadataBytes);
    if (!st) return st;
    RelationsHandler rels;
    if (zip_.has(rels_part)) {
        st = parse_part(zip_, rels_part, rels, kMaxMetadataBytes);
        if (!st) return st;
    }
    date1904_ = wb.date1904;
    std::vector<int> kept;  // workbook sheet position -> page index, -1 for chart sheets
    for (const auto &s : wb.sheets) {
        auto it = rels.by_id.find(s.rel);
        if (it == rels.by_id.end() || !ends_with(it->second.first.c_str(), "/worksheet")) {
            kept.push_back(-1);
            continue;
        }
        kept.push_back(static_cast<int>(pages_.size()));
        pages_.push_back(Page{s.name, resolve_target(folder, it->second.second.c_str())});
    }
    if (pages_.empty()) return read_failure(Error::kBadInput, path, "the workbook has no worksheets");
    start_ = wb.active >= 0 && static_cast<size_t>(wb.active) < kept.size() && kept[static_cast<size_t>(wb.active)] >= 0
                 ? kept[static_cast<size_t>(wb.active)]
                 : 0;
    names_ = std::move(wb.names);
    for (auto &n : names_) n.local = n.local >= 0 && static_cast<size_t>(n.local) < kept.size() ? kept[static_cast<size_t>(n.local)] : -1;

    for (const auto &[id, rel] : rels.by_id) {
        const std::string part = resolve_target(folder, rel.second.c_str());
        if (ends_with(rel.first.c_str(), "/sharedStrings") && zip_.has(part)) {
            strings_.path = path;
            st = parse_part(zip_, part, strings_, UINT64_MAX);
            if (!st) return st;
        } else if (ends_with(rel.first.c_str(), "/styles") && zip_.has(part)) {
            StylesHandler styles;
            st = parse_part(zip_, part, styles, kMaxMetadataBytes);
            if (!st) return st;
            styles_ = std::move(styles.xf_styles);
        }
    }
    return Status::ok();
}

bool XlsxSource::defined_name(const std::string &name, CellArea &area) const {
    for (const auto &n : names_) {
        if (!equal_nocase(n.name, name)) continue;
        std::string page;
        if (n.text.find(',') != std::string::npos || !parse_cell_range(n.text, area, page)) return false;
        area.page = n.local;
        for (int i = 0; i < page_count() && !page.empty(); ++i)
            if (pages_[static_cast<size_t>(i)].name == page) area.page = i;
        return true;
    }
    return false;
}

Status XlsxSource::open_page(int index) {
    if (index < 0 || index >= page_count()) return Status::error(Error::kBadArgument, "Worksheet Page Number is out of range");
    const Page &p = pages_[static_cast<size_t>(index)];
    sheet_.ready.clear();
    sheet_.row.clear();
    sheet_.in_row = sheet_.in_cell = sheet_.in_value = sheet_.in_inline = sheet_.in_phonetic = false;
    sheet_.next_row_index = 0;
    sheet_.strings = &strings_;
    sheet_.styles = &styles_;
    sheet_.date1904 = date1904_;
    sheet_.path = path_;
    page_size_ = static_cast<double>(zip_.declared_size(p.part));
    page_done_ = false;
    return stream_.open(zip_, p.part, sheet_);
}

int XlsxSource::next_row(SheetRow &row, Status &st) {
    while (sheet_.ready.empty()) {
        if (page_done_) return 0;
        const int r = stream_.step(st);
        if (r < 0) return kReadFailed;
        if (r == 0) page_done_ = true;
    }
    std::swap(row, sheet_.ready.front());
    sheet_.spare.push_back(std::move(sheet_.ready.front()));
    sheet_.ready.pop_front();
    if (sheet_.spare.size() > 64) sheet_.spare.resize(64);
    return 1;
}

}  // namespace

std::unique_ptr<SheetSource> open_xlsx_source(const std::string &path, Status &st) {
    auto src = std::make_unique<XlsxSource>();
    st = src->open(path);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
