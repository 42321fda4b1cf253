// Open Document spreadsheets as odfpy writes them (repeated rows and cells, typed values,
// paragraphs and notes, named ranges), .xls as freexl reads it, and both damaged.
#include <gtest/gtest.h>

#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace {

using namespace sheet_test;

// content.xml of a spreadsheet with the given table XML, packed as an .ods (mimetype first,
// stored) by python's zipfile.
std::string make_ods(const TempDir &dir, const std::string &name, const std::string &tables,
                     const std::string &prolog = "") {
    // The prolog goes in front of the root element, the only place where XML allows a document
    // type declaration.
    const std::string content =
        prolog +
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>" +
        tables + "</office:spreadsheet></office:body></office:document-content>";
    const std::string path = dir.path(name);
    // The XML sits in a raw Python string between triple single quotes, so backslashes pass
    // unchanged, but the tables must not hold three single quotes in a row. The path goes in as an
    // argument and needs no quoting.
    const std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "z.writestr('mimetype','application/vnd.oasis.opendocument.spreadsheet',zipfile.ZIP_STORED)\n"
                           "z.writestr('content.xml',r'''" + content + "''',zipfile.ZIP_DEFLATED)\nz.close()\n";
    // This has to be an EXPECT: the ASSERT macros return without a value, which a function that
    // returns a string does not allow.
    EXPECT_EQ(run_python(py, dir, path), "");
    return path;
}

const char *kCell = "table:table-cell";

// The value is pasted in as it stands, so a test can also pass a text that is no number, such as
// "1e". The repeat attribute is left out for a single cell.
std::string num(const char *v, int repeat = 1) {
    return std::string("<") + kCell + " office:value-type=\"float\" office:value=\"" + v + "\"" +
           (repeat > 1 ? " table:number-columns-repeated=\"" + std::to_string(repeat) + "\"" : "") + "/>";
}
// The argument is XML, not plain text: it brings its own text:p elements, and several of them make
// a text of several lines.
std::string str(const std::string &paragraphs) {
    return std::string("<") + kCell + " office:value-type=\"string\">" + paragraphs + "</" + kCell + ">";
}

TEST(OdsReader, CellsRepeatsAndRangesAsTheFileHoldsThem) {
    TempDir dir;
    // The second row stands for two records. Its text:s gives two spaces, its paragraphs are
    // joined by a line end and the note inside is dropped. The time of 8:30:15.5 is 30615.5
    // seconds, which divided by 86400 gives 0.35434606 of a day. Then come 1,048,570 blank rows,
    // and a last row whose 7 fills two columns and whose true reads as 1.
    const std::string tables =
        "<table:table table:name=\"Data\">"
        "<table:table-row>" + str("<text:p>id</text:p>") + str("<text:p>note</text:p>") + str("<text:p>when</text:p>") +
        str("<text:p>t</text:p>") + "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">" + num("1.5") + str("<text:p>a<text:s text:c=\"2\"/>b</text:p>"
        "<text:p>c<text:tab/>d<office:annotation><text:p>a note</text:p></office:annotation></text:p>") +
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2020-03-05T14:07:09\"/>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT08H30M15.5S\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/>"
        "</table:table-row>"
        "<table:table-row>" + num("7", 2) + "<table:table-cell/><table:table-cell office:value-type=\"boolean\" "
        "office:boolean-value=\"true\"/>"
        "</table:table-row></table:table>"
        "<table:table table:name=\"Other\"><table:table-row>" + num("9") + "</table:table-row></table:table>"
        "<table:named-expressions><table:named-range table:name=\"Nine\" "
        "table:cell-range-address=\"$Other.$A$1:.$A$1\"/></table:named-expressions>";
    const std::string book = make_ods(dir, "book.ods", tables);
    SheetFixture f;
    ReadResult r = read_book(f, QXF_ODS, book);
    ASSERT_TRUE(r.status) << r.status.message;
    // The empty repeated rows in between are blank rows: skipped.
    EXPECT_EQ(as_text(r), "id|note|when|t\n1.5|a  b\nc\td|2020-03-05 14:07:09|0.3543460648148148\n"
                          "1.5|a  b\nc\td|2020-03-05 14:07:09|0.3543460648148148\n7|7|.|1\n");
    EXPECT_EQ(r.dict.vars[2].target_type, kTDateTime);
    EXPECT_EQ(r.dict.vars[3].target_type, kTDouble);  // a time and a boolean: numbers

    SheetFixture g;
    // With "none" no row is taken for names, so the columns are called V1 and V2 and the lone 9 is
    // a value.
    g.options.set(32, "none");
    // The named range lies on the second table, and the end of its address leaves the table's name
    // out, so it is taken from the start.
    r = read_book(g, QXF_ODS, book, -1, "Nine");
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "V1\n9\n");
    r = read_book(g, QXF_ODS, book, -1, "'Other'!A1:B9");  // an explicit range's columns, used or not
    // Column B has no cells and still appears, as missing. Rows 2 to 9 of the range are blank and
    // give no records.
    EXPECT_EQ(as_text(r), "V1|V2\n9|.\n");
}

TEST(OdsReader, DamagedAndHostileFilesFailClearly) {
    TempDir dir;
    // `what` only labels the trace; message_part is the piece of the reader's message that has to
    // appear. The files are all made while the array is filled, before the first one is read.
    struct Case {
        const char *what;
        std::string path;
        std::string message_part;
    } cases[] = {
        {"entity expansion", make_ods(dir, "bomb.ods", "<table:table table:name=\"S\"/>",
                                      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"),
         "declares a document type"},
        {"a number that is none", make_ods(dir, "num.ods", "<table:table table:name=\"S\"><table:table-row>" +
                                                               num("1e") + "</table:table-row></table:table>"),
         "a cell's value \"1e\" is not a number"},
        {"a row of values repeated without end",
         make_ods(dir, "rep.ods", "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"99999999\">" +
                                      num("1") + "</table:table-row></table:table>"),
         "a row with values is repeated 99999999 times"},
        {"values beyond the last column", make_ods(dir, "wide.ods", "<table:table table:name=\"S\"><table:table-row>" +
                                                                        num("1", 20000) + "</table:table-row></table:table>"),
         "beyond the 16,384th column"},
        {"no tables", make_ods(dir, "none.ods", ""), "it holds no tables"},
        {"not a package", dir.file("x.ods", "hello"), "it is not an Open Document spreadsheet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SheetFixture f;
        ReadResult r = read_book(f, QXF_ODS, c.path);
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find(c.message_part), std::string::npos) << r.status.message;
    }
}

// An .xls cut short, or of no workbook at all, fails with the file named; an Excel code given an
// Open Document file says what it is.
TEST(XlsReader, DamagedFilesFailClearly) {
    // The .xls is made by LibreOffice from a workbook we write, so nothing below can run without
    // it.
    if (std::system("soffice --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    const std::string ods = make_ods(dir, "s.ods", "<table:table table:name=\"S\"><table:table-row>" + num("1") +
                                                       "</table:table-row></table:table>");
    SheetFixture f;
    Dictionary d;
    d.name = "S";
    d.vars = {var("n", kTDouble)};
    const std::string xlsx = dir.path("s.xlsx");
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, xlsx, d, 1,
                         [](RecordBatch &b, size_t row, int64_t) { b.set_number(row, 0, 1.0); }),
              "");
    ReadResult r = read_book(f, QXF_EXCEL97, ods);
    EXPECT_EQ(r.status.message, "Cannot read " + ods + ": it is an Open Document spreadsheet, not an Excel workbook");
    // A profile folder of its own inside the temporary directory keeps this run apart from the
    // user's settings and from a LibreOffice that is already open. The result takes the input's
    // base name, s.xls.
    const std::string out = run("soffice -env:UserInstallation=file://" + dir.path("p") +
                                    " --headless --convert-to xls --outdir " + dir.dir() + " " + xlsx,
                                dir);
    ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
    const std::string xls = text_test::slurp(dir.path("s.xls"));
    // Half of a file this large is more than 2048 bytes, so the two cuts below fall at different
    // places.
    ASSERT_GT(xls.size(), 4096u);
    // The whole file has to read well first; otherwise the failures below would prove nothing
    // about the damage.
    r = read_book(f, QXF_EXCEL97, dir.path("s.xls"));
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "n\n1\n");
    EXPECT_EQ(r.dict.name, "S");
    // 600 bytes keep the container's 512-byte header and only 88 bytes of what follows it.
    for (size_t keep : {size_t{600}, xls.size() / 2}) {
        const std::string cut = dir.file("cut.xls", xls.substr(0, keep));
        r = read_book(f, QXF_EXCEL97, cut);
        ASSERT_FALSE(r.status) << keep;
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the file's name.
        EXPECT_EQ(r.status.message.rfind("Cannot read " + cut + ": ", 0), 0u) << r.status.message;
    }
    // The container's first directory entry giving its name more bytes than the entry holds.
    std::string bad = xls;
    // Bytes 48 and 49 of the header are the low half of the number of the directory's first
    // sector. Sectors of 512 bytes follow the header, so sector 1 starts at 512 + 512 = 1024.
    const size_t entry = 512 + 512 * (static_cast<unsigned char>(xls[48]) | static_cast<unsigned char>(xls[49]) << 8);
    // An entry gives the length of its name in the two bytes at offset 64, right after the 64
    // bytes for the name. Both set to FF make 65535.
    bad[entry + 64] = bad[entry + 65] = '\xFF';
    const std::string bad_path = dir.file("bad.xls", bad);
    r = read_book(f, QXF_EXCEL97, bad_path);
    EXPECT_EQ(r.status.message, "Cannot read " + bad_path + ": its directory is damaged (entry 1 gives its name 65535 bytes)");
    // The allocation table sending the chain that holds the workbook (its own, or the mini
    // stream's) past the end of the table.
    auto le32 = [&](size_t at) {
        // Each char goes through unsigned char first, since a negative one would fill the higher
        // bits with ones. The top byte is widened to 32 unsigned bits, as shifting it by 24 could
        // overflow an int.
        return static_cast<uint32_t>(static_cast<unsigned char>(xls[at]) | static_cast<unsigned char>(xls[at + 1]) << 8 |
                                     static_cast<unsigned char>(xls[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<unsigned char>(xls[at + 3])) << 24);
    };
    size_t root = 0, book = 0;
    // A directory entry takes 128 bytes, so a sector holds four. Names are stored with two bytes a
    // character, hence the NULs in the texts compared. An offset of 0 can mean "not found" because
    // entries start after the header.
    for (size_t e = entry; e < entry + 512; e += 128) {
        if (xls.compare(e, 10, std::string("R\0o\0o\0t\0 \0", 10)) == 0) root = e;
        if (xls.compare(e, 16, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)) == 0) book = e;
    }
    ASSERT_TRUE(root != 0 && book != 0);
    // Streams smaller than the limit at header offset 56 live in the mini stream, whose chain
    // starts at the root entry. With a limit of 4096, a workbook of 3000 bytes takes the root's
    // first sector and one of 5000 its own. Size and first sector are at offsets 120 and 116 of an
    // entry.
    const uint32_t first = le32((le32(book + 120) < le32(56) ? root : book) + 116);
    // A sector of the allocation table holds 512 / 4 = 128 links, so a smaller number has its link
    // in the first of them, the one changed below.
    ASSERT_LT(first, 128u);
    std::string broken = xls;
    // Header offset 76 names the table's first sector. If that is 0 and the chain starts at 3, the
    // link is at 512 + 12 = 524. Four bytes replace four, so nothing else moves; read low byte
    // first they are 0x09000008, far past the table's end.
    broken.replace(512 + 512 * size_t{le32(76)} + 4 * first, 4, "\x08\x00\x00\x09", 4);
    const std::string broken_path = dir.file("broken.xls", broken);
    r = read_book(f, QXF_EXCEL97, broken_path);
    EXPECT_EQ(r.status.message, "Cannot read " + broken_path +
                                    ": its container is damaged (the chain of sectors that holds its workbook is broken)");
    // An Excel 2.1 worksheet that stops after its first record.
    const std::string biff2 = dir.file("old.xls", std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8));
    // The only record is a 4-byte header and a 4-byte body, so the reader looks for the next one
    // at offset 8, the place the message gives.
    r = read_book(f, QXF_EXCEL, biff2);
    EXPECT_EQ(r.status.message, "Cannot read " + biff2 + " near offset 8: it is not a valid Excel 2.1-4 worksheet file: "
                                "the file ends before its end record");
}

}  // namespace
