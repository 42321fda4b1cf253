// Excel 2007 and later workbooks (.xlsx): the package's workbook, relations, styles and shared
// strings are read when the file is opened; a sheet is streamed (xlsx_sheet_stream.h), its cells
// made by xlsx_sheet_rows.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "common/text_nocase.h"
#include "engine/core/dictionary.h"
#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/xlsx_sheet_rows.h"
#include "engine/formats/spreadsheet/xlsx_sheet_stream.h"
#include "engine/formats/spreadsheet/zip_xml.h"

namespace qxe::sheet {

namespace {

// A missing attribute counts as false.
bool truthy(const char *v) { return v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

// A part's target relative to the folder of the part that names it.
std::string resolve_target(const std::string &base_folder, const char *target) {
    // A leading '/' means the target starts at the package root, so base_folder is left out. Zip
    // entry names carry no such slash, hence the substr.
    std::string t = target != nullptr ? target : "";
    if (!t.empty() && t[0] == '/') return t.substr(1);
    std::string path = base_folder + t;
    // Fold "dir/../".
    for (size_t p; (p = path.find("/../")) != std::string::npos;) {
        // In "xl/worksheets/../styles.xml", p is 13 and start is 2, so 14 characters go from
        // position 3 and "xl/styles.xml" is left. Without an earlier slash, as in "xl/../a.xml",
        // the cut begins at 0.
        const size_t start = path.rfind('/', p == 0 ? 0 : p - 1);
        path.erase(start == std::string::npos ? 0 : start + 1, p + 4 - (start == std::string::npos ? 0 : start + 1));
    }
    return path;
}

// Relation types are long URIs whose first part differs between the transitional and strict forms
// of the format, so callers compare the last segment only.
bool ends_with(const char *s, const char *tail) {
    if (s == nullptr) return false;
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// ---- The small parts -------------------------------------------------------------------------

struct RelationsHandler final : XmlHandler {
    // A relation without an id or a target is not kept; one without a type is kept with an empty
    // type, which matches none of the tails looked for.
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

// Collects the sheets in workbook order, the defined names and the two settings needed later.
// Positions in `sheets` matter: activeTab and localSheetId count along this list, so
// XlsxSource::open() must translate them before they can serve as page indexes.
struct WorkbookHandler final : XmlHandler {
    struct Sheet {
        std::string name, rel;
    };
    struct Name {
        std::string name, text;
        // The workbook position of the sheet the name belongs to, or -1 for a name of the whole
        // workbook; open() turns it into a page index.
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
            // A sheet lacking a name or relation is still added, since dropping it would shift the
            // positions of the sheets after it.
            sheets.push_back(Sheet{nm != nullptr ? nm : "", id != nullptr ? id : ""});
        } else if (std::strcmp(n, "workbookPr") == 0) {
            date1904 = truthy(attr(attrs, "date1904"));
        } else if (std::strcmp(n, "workbookView") == 0) {
            const char *a = attr(attrs, "activeTab");
            if (a != nullptr) active = whole_int(a);
        } else if (std::strcmp(n, "definedName") == 0 && names.size() < 100000) {
            const char *nm = attr(attrs, "name"), *local = attr(attrs, "localSheetId");
            names.push_back(Name{nm != nullptr ? nm : "", {}, local != nullptr ? whole_int(local) : -1});
            // Set only when a name was pushed, so text() can rely on names.back(). Names beyond
            // the cap leave it false and their text is ignored.
            in_name = true;
        }
    }
    void end(const char *name) override {
        if (std::strcmp(local_name(name), "definedName") == 0) in_name = false;
    }
    void text(const char *s, int len) override {
        // The text may come in several pieces. The length is tested before each one, so the last
        // piece added can carry it past 4096.
        if (in_name && names.back().text.size() < 4096) names.back().text.append(s, static_cast<size_t>(len));
    }
};

// Builds the list that turns a cell's format index into a date style. The styles part lists numFmt
// elements ahead of cellXfs, so each xf can be resolved as it is read.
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
            // The part also holds xf elements under cellStyleXfs. Cells index cellXfs alone, so
            // counting the others would shift each cell's style.
            in_cell_xfs = true;
        } else if (in_cell_xfs && std::strcmp(n, "xf") == 0 && xf_styles.size() < 1000000) {
            const char *id = attr(attrs, "numFmtId");
            const int f = id != nullptr ? whole_int(id) : 0;
            auto it = custom.find(f);
            // A format defined in the workbook wins over the built-in one of the same number. An
            // xf without numFmtId is taken as format 0.
            xf_styles.push_back(it != custom.end() ? it->second : date_style_of_builtin_format(f));
        }
    }
    void end(const char *name) override {
        if (std::strcmp(local_name(name), "cellXfs") == 0) in_cell_xfs = false;
    }
};

// The shared strings, all in one block of text; refused beyond the caps.
struct SharedStringsHandler final : XmlHandler {
    // ends[i] is where text i stops in the pool, and it starts where the one before stopped. "ab"
    // and "c" give the pool "abc" with ends 2 and 3; an empty text repeats the previous end.
    SharedTexts texts;
    std::string current;
    int in_si = 0, in_t = 0, in_phonetic = 0;
    std::string path;
    void start(const char *name, const char **) override {
        const char *n = local_name(name);
        if (std::strcmp(n, "si") == 0) {
            in_si = 1;
            // Cleared per si and not per t, because a rich text has one t for each run and their
            // characters must join into one value.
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
            // Decoding waits until the text is complete, so an escape that arrived in two pieces
            // is seen whole. An si without text still adds an entry, which keeps the indexes used
            // by the cells right.
            decode_escapes(current);
            texts.pool += current;
            texts.ends.push_back(texts.pool.size());
            if (texts.ends.size() > kMaxSharedStrings || texts.pool.size() > kMaxSharedStringBytes)
                fault = read_failure(Error::kBadInput, path, "its shared-strings table is larger than this program "
                                                             "reads (" + std::to_string(kMaxSharedStrings) +
                                                             " texts or " + std::to_string(kMaxSharedStringBytes >> 20) +
                                                             " MB)");
        }
    }
    void text(const char *s, int len) override {
        if (in_si && in_t && !in_phonetic) {
            // Tested before the append, so current never grows beyond kMaxCellBytes.
            if (current.size() + static_cast<size_t>(len) > kMaxCellBytes)
                fault = read_failure(Error::kBadInput, path, "a shared text is longer than 16 MB");
            else
                current.append(s, static_cast<size_t>(len));
        }
    }
};

// open() must succeed first; it reads all that the sheets share. open_page() then starts one
// worksheet and next_row() draws its rows, and another open_page() may follow to change sheets.
// Page indexes count worksheets only, not the workbook's chart sheets.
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
        // The declared size comes from the package and may be too small, hence the limit of 1. The
        // result is -1 when no size is known.
        return page_size_ > 0 ? std::min(1.0, static_cast<double>(sheet_.consumed()) / page_size_) : -1.0;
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
    SheetContext context_;
    // Declared after the package, strings, styles and context it works from, so that it is
    // destroyed before them.
    SheetStream sheet_;
    double page_size_ = 0;
};

Status XlsxSource::open(const std::string &path) {
    path_ = path;
    Status st = zip_.open(path, "an Excel 2007 workbook");
    if (!st) return st;
    // The usual place, kept when the package's root relations are absent or name no office
    // document.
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
    // "xl/workbook.xml" gives the folder "xl/" and "xl/_rels/workbook.xml.rels". Without a slash,
    // npos + 1 wraps to 0 and substr() takes the whole name.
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
        // A sheet whose relation is unknown is left out in the same way as a chart sheet. Without
        // a relations part this holds for every sheet, and the open fails below for want of
        // worksheets.
        if (it == rels.by_id.end() || !ends_with(it->second.first.c_str(), "/worksheet")) {
            kept.push_back(-1);
            continue;
        }
        kept.push_back(static_cast<int>(pages_.size()));
        pages_.push_back(Page{s.name, resolve_target(folder, it->second.second.c_str())});
    }
    if (pages_.empty()) return read_failure(Error::kBadInput, path, "the workbook has no worksheets");
    // With a worksheet, a chart and a worksheet, kept is 0, -1, 1, so active tab 2 starts on page
    // 1. An active chart sheet or a position out of range starts on page 0.
    start_ = wb.active >= 0 && static_cast<size_t>(wb.active) < kept.size() && kept[static_cast<size_t>(wb.active)] >= 0
                 ? kept[static_cast<size_t>(wb.active)]
                 : 0;
    names_ = std::move(wb.names);
    // The same translation for names; one local to a sheet that is not a page gets -1.
    for (auto &n : names_) n.local = n.local >= 0 && static_cast<size_t>(n.local) < kept.size() ? kept[static_cast<size_t>(n.local)] : -1;

    // The map has no fixed order, which does no harm as neither part needs the other. A workbook
    // may lack either one; its table then stays empty.
    for (const auto &[id, rel] : rels.by_id) {
        const std::string part = resolve_target(folder, rel.second.c_str());
        if (ends_with(rel.first.c_str(), "/sharedStrings") && zip_.has(part)) {
            strings_.path = path;
            // No size limit is passed because the handler applies its own caps on the number and
            // bytes of texts. Its path is set first, as its failures name the file.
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
        // The first name that matches, regardless of case, decides the answer; later ones are not
        // tried even when its text is refused.
        if (!equal_nocase(n.name, name)) continue;
        std::string page;
        // A comma separates several areas, and a CellArea describes a single one.
        if (n.text.find(',') != std::string::npos || !parse_cell_range(n.text, area, page)) return false;
        area.page = n.local;
        // A sheet written in the name's text takes precedence over the sheet the name is local to.
        for (int i = 0; i < page_count() && !page.empty(); ++i)
            if (pages_[static_cast<size_t>(i)].name == page) area.page = i;
        return true;
    }
    return false;
}

Status XlsxSource::open_page(int index) {
    if (index < 0 || index >= page_count()) return Status::error(Error::kBadArgument, "Worksheet Page Number is out of range");
    const Page &p = pages_[static_cast<size_t>(index)];
    sheet_.close();  // its threads leave the package first
    // The context points into this object's own tables, which are filled by open() and not changed
    // afterwards, so one copy serves every page.
    context_.strings = &strings_.texts;
    context_.styles = &styles_;
    context_.date1904 = date1904_;
    context_.path = path_;
    page_size_ = static_cast<double>(zip_.declared_size(p.part));
    return sheet_.open(zip_, p.part, context_);
}

int XlsxSource::next_row(SheetRow &row, Status &st) { return sheet_.next_row(row, st); }

}  // namespace

// On failure the half-opened source is destroyed, null is returned and st tells why.
std::unique_ptr<SheetSource> open_xlsx_source(const std::string &path, Status &st) {
    auto src = std::make_unique<XlsxSource>();
    st = src->open(path);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
