// Reading workbooks: the cells of an .xlsx as Excel stores them (shared and inline texts, styles
// that make a number a date, the 1904 system, sparse rows, escapes), the worksheet options, pages
// and ranges, and damaged or hostile packages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace {

using namespace sheet_test;

// Shared texts 0-7; style 1 is a built-in date, 2 a custom date-time, 3 a time, 4 a number.
BookParts people() {
    BookParts p;
    p.shared_strings = "<si><t>id</t></si><si><t>name</t></si><si><t>born</t></si><si><t>Ident</t></si>"
                       "<si><t>Full name</t></si><si><r><t>Bir</t></r><r><t>th</t></r><rPh><t>x</t></rPh></si>"
                       "<si><t>Ann</t></si><si><t>NA</t></si>";
    p.num_fmts = "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm\"/>"
                 "<numFmt numFmtId=\"165\" formatCode=\"0.00E+00\"/>";
    p.cell_xfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/><xf numFmtId=\"165\"/>";
    p.sheets.push_back({"Data",
                        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>4</v></c>"
                        "<c r=\"C2\" t=\"s\"><v>5</v></c></row>"
                        "<row r=\"3\"><c r=\"A3\" s=\"4\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>6</v></c>"
                        "<c r=\"C3\" s=\"1\"><v>29000</v></c></row>"
                        "<row r=\"5\"><c r=\"A5\"><v>2.5</v></c><c r=\"B5\" t=\"s\"><v>7</v></c>"
                        "<c r=\"C5\" s=\"1\"><v>30000</v></c></row>"
                        "<row r=\"6\"><c><v>-3</v></c><c t=\"inlineStr\"><is><t>Cy_x000D_</t></is></c></row>"});
    p.sheets.push_back({"More", "<row><c t=\"s\"><v>0</v></c></row><row><c><v>7</v></c></row>"});
    p.defined_names = "<definedName name=\"Block\">More!$A$1:$A$2</definedName>"
                      "<definedName name=\"Two\">'Data'!$A$3:$B$5</definedName>";
    return p;
}

// Each worksheet option, alone or with others, on the same sheet.
TEST(XlsxReader, WorksheetOptionsShapeTheDataSet) {
    TempDir dir;
    const std::string book = make_xlsx(dir, "people.xlsx", people());
    struct Case {
        const char *what;
        std::string names_row;  // record 32
        int labels;             // record 105
        int blanks;             // record 30: 0 stop, 1 skip, 2 retain
        std::string missing;    // record 65
        std::string range;
        std::string expected;
    } cases[] = {
        {"defaults: names from the first row; texts below make the columns strings", "autosense", 0, 1, "", "",
         "id|name|born\nIdent|Full name|Birth\n1|Ann|1979-05-25\n2.5|NA|1982-02-18\n-3|Cy\r|.\n"},
        {"labels from the second row; types over the data rows", "first-row", 1, 1, "", "",
         "id|name|born\n1|Ann|1979-05-25\n2.5|NA|1982-02-18\n-3|Cy\r|.\n"},
        {"the missing-value text", "first-row", 1, 1, "na", "",
         "id|name|born\n1|Ann|1979-05-25\n2.5|.|1982-02-18\n-3|Cy\r|.\n"},
        {"blank rows retained", "first-row", 1, 2, "", "",
         "id|name|born\n1|Ann|1979-05-25\n.|.|.\n2.5|NA|1982-02-18\n-3|Cy\r|.\n"},
        {"blank rows stop the data", "first-row", 1, 0, "", "", "id|name|born\n1|Ann|1979-05-25\n"},
        {"no names", "none", 0, 1, "", "C1:C9", "V1\nborn\nBirth\n1979-05-25\n1982-02-18\n"},
        {"names in row 2, rows above left out", "2", 0, 1, "", "", "Ident|Full name|Birth\n1|Ann|1979-05-25\n"
                                                                  "2.5|NA|1982-02-18\n-3|Cy\r|.\n"},
        {"names in a row of values", "5", 0, 1, "", "", "2.5|NA|30000\n-3|Cy\r|.\n"},
        {"an explicit range", "none", 0, 1, "", "B3:C5", "V1|V2\nAnn|1979-05-25\nNA|1982-02-18\n"},
        {"a range on another page chooses it", "autosense", 0, 1, "", "More!A1:A9", "id\n7\n"},
        {"a named range", "none", 0, 1, "", "two", "V1|V2\n1|Ann\n2.5|NA\n"},
        {"a named range on another page", "first-row", 0, 1, "", "Block", "id\n7\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SheetFixture f;
        f.options.set(32, c.names_row).set(105, c.labels).set(30, c.blanks).set(65, c.missing);
        ReadResult r = read_book(f, QXF_EXCEL2007, book, 0, c.range);
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(as_text(r), c.expected);
        EXPECT_EQ(r.dict.case_count, r.rows);
    }
}

TEST(XlsxReader, TypesLabelsAndPagesAsTheWorkbookHoldsThem) {
    TempDir dir;
    BookParts p = people();
    p.workbook_pr = "date1904=\"1\"";
    const std::string book = make_xlsx(dir, "people.xlsx", p);
    SheetFixture f;
    f.options.set(32, "first-row").set(105, 1);
    const FormatEntry *fmt = find_format(QXF_EXCEL);  // the family code opens any version
    Status st;
    std::unique_ptr<Reader> reader = fmt->open_reader(book, f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    ASSERT_EQ(reader->page_count(), 2);
    EXPECT_EQ(reader->page_name(0), "Data");
    EXPECT_EQ(reader->page_name(1), "More");
    ReadResult r;
    read_records(*reader, f.ctx, r);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.dict.vars.size(), 3u);
    EXPECT_EQ(r.dict.name, "Data");
    EXPECT_EQ(r.dict.vars[0].target_type, kTDouble);
    EXPECT_EQ(r.dict.vars[1].target_type, kTString);
    EXPECT_EQ(r.dict.vars[2].target_type, kTDate);
    EXPECT_EQ(r.dict.vars[0].label, "Ident");
    EXPECT_EQ(r.dict.vars[2].label, "Birth");  // runs joined, the phonetic guide left out
    // The 1904 system: serial 29000 is 1983-05-27.
    EXPECT_EQ(format_iso_day_value(r.cell(0, 2).number, kTDate), "1983-05-26");
}

// A date format holding a time of day makes a date-time; one of only times a time; the serial
// numbers before 1 March 1900 take the phantom leap day into account.
TEST(XlsxReader, DateKindsComeFromTheNumberFormats) {
    TempDir dir;
    BookParts p = people();
    p.sheets = {{"D", "<row><c s=\"2\"><v>43895.5880671296</v></c><c s=\"3\"><v>0.25</v></c><c s=\"1\"><v>1</v></c>"
                      "<c t=\"d\"><v>2021-02-03T04:05:06</v></c><c s=\"4\"><v>12345.5</v></c></row>"
                      "<row><c s=\"2\"><v>61</v></c><c s=\"3\"><v>0.5</v></c><c s=\"1\"><v>59</v></c>"
                      "<c t=\"d\"><v>1999-12-31</v></c><c t=\"b\"><v>1</v></c></row>"}};
    const std::string book = make_xlsx(dir, "dates.xlsx", p);
    SheetFixture f;
    f.options.set(32, "none");
    ReadResult r = read_book(f, QXF_EXCEL2007, book);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "V1|V2|V3|V4|V5\n2020-03-05 14:06:49|06:00:00|1900-01-01|2021-02-03 04:05:06|12345.5\n"
                          "1900-03-01 00:00:00|12:00:00|1900-02-28|1999-12-31 00:00:00|1\n");
}

TEST(XlsxReader, TheStartPageIsTheActiveTab) {
    TempDir dir;
    BookParts p = people();
    const std::string book = make_xlsx(dir, "p.xlsx", p);
    // The hand-made book has no view: its first page.
    SheetFixture f;
    Status st;
    auto reader = find_format(QXF_EXCEL2007)->open_reader(book, f.ctx, st);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->start_page(), 0);
    if (!have_module("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = dir.path("active.xlsx");
    ASSERT_EQ(run_python("import openpyxl,sys\nwb=openpyxl.Workbook()\nwb.active.append(['a',1])\n"
                         "ws=wb.create_sheet('Two')\nws.append(['b'])\nws.append([2])\nwb.active=1\nwb.save(sys.argv[1])\n",
                         dir, made),
              "");
    reader = find_format(QXF_EXCEL2007)->open_reader(made, f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    EXPECT_EQ(reader->start_page(), 1);
    ReadResult r;
    read_records(*reader, f.ctx, r);  // no page chosen: the start page
    EXPECT_EQ(as_text(r), "b\n2\n");
}

TEST(XlsxReader, ConcatenatedPagesMakeOneDataSet) {
    TempDir dir;
    BookParts p;
    p.shared_strings = "<si><t>x</t></si><si><t>y</t></si>";
    p.sheets = {{"A", "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row><row><c><v>1</v></c><c><v>2</v></c></row>"},
                {"B", "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row><row><c><v>3</v></c>"
                      "<c t=\"inlineStr\"><is><t>z</t></is></c></row>"}};
    const std::string book = make_xlsx(dir, "two.xlsx", p);
    SheetFixture f;
    f.options.set(64, 1);
    ReadResult r = read_book(f, QXF_EXCEL2007, book);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "x|y\n1|2\n3|z\n");  // the second page's text makes y a string
}

TEST(XlsxReader, RangesThatNameNothingFailWithTheirText) {
    TempDir dir;
    const std::string book = make_xlsx(dir, "people.xlsx", people());
    const std::pair<const char *, const char *> cases[] = {
        {"Nowhere", "Range \"Nowhere\" is neither a name that the workbook defines nor a cell range such as A1:D20"},
        {"Gone!A1:B2", "Range \"Gone!A1:B2\" names the page \"Gone\", which the workbook does not have"},
        {"A1:ZZZZ9", "Range \"A1:ZZZZ9\" is neither a name that the workbook defines nor a cell range such as A1:D20"},
    };
    for (const auto &[range, message] : cases) {
        SheetFixture f;
        ReadResult r = read_book(f, QXF_EXCEL2007, book, -1, range);
        EXPECT_FALSE(r.status);
        EXPECT_EQ(r.status.message, message);
    }
    SheetFixture f;
    f.options.set(32, "row 3");
    EXPECT_EQ(read_book(f, QXF_EXCEL2007, book).status.message,
              "Field name row (worksheets) must be autosense, first-row, none or a row number, not \"row 3\"");
}

// Damaged and hostile packages fail with the file and what is wrong, in bounded memory.
TEST(XlsxReader, DamagedAndHostilePackagesFailClearly) {
    TempDir dir;
    const std::string good = make_xlsx(dir, "good.xlsx", people());
    std::string bytes = text_test::slurp(good);

    struct Case {
        const char *what;
        std::string path;
        std::string message_part;
    };
    std::vector<Case> cases;
    cases.push_back({"not a zip", dir.file("text.xlsx", "id,name\n1,Ann\n"), "it is not an Excel workbook"});
    cases.push_back({"cut short", dir.file("cut.xlsx", bytes.substr(0, bytes.size() / 2)), "no readable zip archive"});
    {
        // A sheet's deflated bytes damaged in the middle: the zip's checksum or inflate says so.
        BookParts p = people();
        std::string rows;
        for (int i = 1; i <= 3000; ++i) rows += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 7) + "</v></c></row>";
        p.sheets = {{"S", rows}};
        std::string b = text_test::slurp(make_xlsx(dir, "long.xlsx", p));
        const size_t at = b.find("xl/worksheets/sheet1.xml") + 200;
        for (size_t i = at; i < at + 64 && i < b.size(); ++i) b[i] = static_cast<char>(b[i] ^ 0x5A);
        cases.push_back({"damaged entry", dir.file("damaged.xlsx", b), "sheet1.xml"});
    }
    {
        BookParts p = people();
        p.shared_strings = "<si><t>&lol9;</t></si>";
        std::string py = "";
        cases.push_back({"entity expansion", make_xlsx(dir, "bomb.xlsx", [&] {
                             BookParts q = people();
                             q.sheets = {{"S", "<row><c><v>1</v></c></row>"}};
                             return q;
                         }()),
                         ""});
        // The bomb goes into the shared strings with its document type declaration.
        std::string script =
            "import zipfile,sys\nsrc=zipfile.ZipFile(sys.argv[1])\nz=zipfile.ZipFile(sys.argv[2],'w')\n"
            "for n in src.namelist():\n"
            "  d=src.read(n)\n"
            "  if n=='xl/sharedStrings.xml':\n"
            "    d=b'<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&d;&d;&d;</t></si></sst>'\n"
            "  z.writestr(n,d)\nz.close()\n";
        EXPECT_EQ(run_python(script, dir, good + " " + dir.path("bomb.xlsx")), "");
        cases.back().message_part = "declares a document type";
    }
    {
        BookParts p = people();
        p.sheets = {{"S", "<row><c t=\"s\"><v>99</v></c></row>"}};
        cases.push_back({"a shared text it does not have", make_xlsx(dir, "sst.xlsx", p),
                         "a cell names shared text 99, which the workbook does not have"});
        p.sheets = {{"S", "<row><c><v>12abc</v></c></row>"}};
        cases.push_back({"no number where one belongs", make_xlsx(dir, "num.xlsx", p),
                         "cell A1 holds \"12abc\" where a number belongs"});
        p.sheets = {{"S", "<row><c><v>1</v></row>"}};
        cases.push_back({"broken XML", make_xlsx(dir, "xml.xlsx", p), "is not well-formed XML"});
        std::string deep;
        for (int i = 0; i < 300; ++i) deep += "<x>";
        for (int i = 0; i < 300; ++i) deep += "</x>";
        p.sheets = {{"S", deep}};
        cases.push_back({"nested too deeply", make_xlsx(dir, "deep.xlsx", p), "nests its elements too deeply"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SheetFixture f;
        ReadResult r = read_book(f, QXF_EXCEL2007, c.path);
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find(c.message_part), std::string::npos) << r.status.message;
        EXPECT_NE(r.status.message.find(c.path), std::string::npos) << r.status.message;
    }
}

}  // namespace
