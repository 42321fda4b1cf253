// What the workbook tests share: reading a workbook through the table of formats with the
// worksheet options, a read data set as lines of text, and workbooks built by hand from the XML of
// their parts (python's zipfile packs them), so that each test shows the cells it is about.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/format_registry.h"
#include "engine/core/value_convert.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace sheet_test {

using namespace qxe;
using namespace stat_file_test;

// The option records of the worksheet group at the option table's defaults.
struct SheetFixture : stat_file_test::Fixture {
    SheetFixture() {
        options.set(30, 1);  // blank rows: skip
        options.set(80, 1);  // names row written
    }
};

// Reads the workbook through the table's reader of `code`, on page `page` (-1 the start page)
// with the range `range` ("" none).
inline ReadResult read_book(SheetFixture &f, int code, const std::string &path, int page = -1,
                            const std::string &range = "") {
    ReadResult r;
    const FormatEntry *fmt = find_format(code);
    std::unique_ptr<Reader> reader = fmt->open_reader(path, f.ctx, r.status);
    if (!reader) return r;
    if (page >= 0 && !(r.status = reader->select_page(page))) return r;
    if (!range.empty() && !(r.status = reader->set_range(range))) return r;
    read_records(*reader, f.ctx, r);
    return r;
}

// The data set as lines: the names, then one line per record, cells joined by '|' (numbers as
// the text writers write them, dates in ISO 8601, missing values as '.').
inline std::string as_text(const ReadResult &r) {
    std::string s;
    for (size_t j = 0; j < r.dict.vars.size(); ++j) s += (j ? "|" : "") + r.dict.vars[j].name;
    s += "\n";
    for (int64_t i = 0; i < r.rows; ++i) {
        for (size_t j = 0; j < r.dict.vars.size(); ++j) {
            const Cell &c = r.cell(i, j);
            const int t = r.dict.vars[j].target_type;
            if (j) s += "|";
            if (c.missing != kPresent) s += ".";
            else if (is_string_type(t)) {
                size_t row = 0;
                s += std::string(r.batch_of(i, row)->string(c));
            } else if (is_date_kind(t)) s += format_iso_day_value(c.number, t);
            else s += format_number_text(c.number, 15);
        }
        s += "\n";
    }
    return s;
}

// An .xlsx made of one sheet's XML (the <sheetData> content), with shared strings and the
// styles' cellXfs given as XML too; `workbook_pr` goes into <workbookPr .../>.
struct BookParts {
    std::vector<std::pair<std::string, std::string>> sheets;  // name, sheetData content
    std::string shared_strings;                             // <si> elements
    std::string num_fmts;                                   // <numFmt> elements
    std::string cell_xfs = "<xf numFmtId=\"0\"/>";           // <xf> elements
    std::string workbook_pr;
    std::string defined_names;                              // <definedName> elements
};

inline std::string make_xlsx(const TempDir &dir, const std::string &name, const BookParts &p) {
    std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
    auto put = [&py](const std::string &part, const std::string &xml) {
        py += "z.writestr(" + std::string("'") + part + "', r'''" + xml + "''')\n";
    };
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    put("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
    std::string sheets, rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < p.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"" + p.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        put("xl/worksheets/sheet" + n + ".xml",
            "<worksheet " + ns + "><sheetData>" + p.sheets[i].second + "</sheetData></worksheet>");
    }
    rels += "<Relationship Id=\"rS\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rT\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>";
    put("xl/_rels/workbook.xml.rels", rels);
    put("xl/workbook.xml", "<workbook " + ns + "><workbookPr " + p.workbook_pr + "/><sheets>" + sheets +
                               "</sheets><definedNames>" + p.defined_names + "</definedNames></workbook>");
    put("xl/sharedStrings.xml", "<sst " + ns + ">" + p.shared_strings + "</sst>");
    put("xl/styles.xml", "<styleSheet " + ns + "><numFmts>" + p.num_fmts + "</numFmts><cellXfs>" + p.cell_xfs +
                             "</cellXfs></styleSheet>");
    py += "z.close()\n";
    const std::string path = dir.path(name);
    const std::string out = run_python(py, dir, path);
    EXPECT_EQ(out, "") << out;
    return path;
}

inline bool have_module(const char *module) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace sheet_test
