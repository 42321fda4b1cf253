// The limits of our own workbook writers, the old one-sheet worksheets read (Excel 2.1-4, 1-2-3,
// Quattro Pro) from files built record by record, damaged files, and LibreOffice's view of
// everything we write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/formats/spreadsheet/own_writers_support.h"
#include "tests/engine/formats/spreadsheet/xls_book_support.h"

namespace {

using namespace sheet_test;

// The seed files of the fuzz targets, beside the tests.
std::string corpus(const std::string &name) { return std::string(QX_ENGINE_FIXTURES) + "/../../../fuzz/corpus/" + name; }

// Numbers 0, 1, 2 ... in one column, or `width` columns.
Dictionary numbers(int width, const std::string &name = "Long") {
    Dictionary d;
    d.name = name;
    for (int i = 0; i < width; ++i) d.vars.push_back(var("n" + std::to_string(i), kTLong));
    return d;
}
void count_fill(RecordBatch &b, size_t row, int64_t r) {
    for (size_t j = 0; j < b.width(); ++j) b.set_number(row, j, static_cast<double>(r));
}

TEST(OwnSheetWriters, LimitsFailOrContinueOnAFurtherSheet) {
    TempDir dir;
    struct Case {
        int code;
        const char *file;
        int width;
        int64_t rows;
        const char *message;  // "" when it is written
    } cases[] = {
        {QXF_EXCEL97, "long.xls", 1, 65536 + 1, ""},
        {QXF_EXCEL, "long2.xls", 1, 16384, "an Excel 2.1 sheet holds at most 16,384 rows, and the format has one sheet a "
                                          "file; the data set does not fit"},
        {QXF_123, "long.wk1", 1, 8192, "a 1-2-3 worksheet holds at most 8,192 rows"},
        {QXF_QUATTRO, "long.wq1", 1, 8192, "a Quattro Pro worksheet holds at most 8,192 rows"},
        {QXF_EXCEL97, "wide.xls", 257, 1, "an Excel 97-2003 sheet holds at most 256 columns; the data set has 257 variables"},
        {QXF_EXCEL, "wide.xls", 257, 1, "an Excel 2.1 sheet holds at most 256 columns"},
        {QXF_123, "wide.wk1", 257, 1, "a 1-2-3 worksheet holds at most 256 columns"},
        {QXF_ODS, "wide.ods", 16385, 1, "an Open Document sheet holds at most 16,384 columns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SheetFixture f;  // with the names row: the last record is one row too many
        const std::string path = dir.path(c.file);
        const std::string msg = write_rows(*find_format(c.code)->make_writer(), f, path, numbers(c.width), c.rows, count_fill);
        if (*c.message == '\0') {
            ASSERT_EQ(msg, "");
        } else {
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
            EXPECT_EQ(msg.find("Cannot write " + path), 0u) << msg;
        }
    }
    // The long .xls continues on "Long (2)", its names row again.
    SheetFixture f;
    f.options.set(32, "first-row");
    Status st;
    auto reader = find_format(QXF_EXCEL97)->open_reader(dir.path("long.xls"), f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    ASSERT_EQ(reader->page_count(), 2);
    EXPECT_EQ(reader->page_name(1), "Long (2)");
    ASSERT_TRUE(reader->select_page(1));
    ReadResult r;
    read_records(*reader, f.ctx, r);
    EXPECT_EQ(as_text(r), "n0\n65535\n65536\n");
}

TEST(OwnSheetWriters, TextsTheFormatCannotHoldFailTheOutput) {
    TempDir dir;
    Dictionary d;
    d.vars = {var("t", kTString, 300)};
    static std::string text;
    struct Case {
        int code;
        std::string value, message;
    } cases[] = {
        {QXF_EXCEL, "\xE2\x9C\x93", "variable t holds the character U+2713, which the format's character set (code page "
                                    "1252) lacks"},
        {QXF_123, "\xE2\x82\xAC", "variable t holds the character U+20AC, which the format's character set (code page "
                                  "437) lacks"},
        {QXF_QUATTRO, "two\nlines", "variable t holds a line end or another control character"},
        {QXF_EXCEL, std::string(256, 'x'), "variable t holds a text of 256 characters; a cell of an Excel 2.1 sheet holds "
                                           "at most 255"},
        {QXF_123, std::string(241, 'x'), "a cell of a 1-2-3 worksheet holds at most 240"},
        {QXF_ODS, "bell\x07", "variable t holds a control character, which an Open Document file cannot hold"},
        {QXF_EXCEL97, std::string("a\0b", 3), "a text with a NUL character"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        SheetFixture f;
        text = c.value;
        const std::string msg = write_rows(*find_format(c.code)->make_writer(), f, dir.path("t.out"), d, 1,
                                           [](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, text); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_NE(msg.find("record 1"), std::string::npos) << msg;
    }
}

// Texts of every length around the .xls writer's record size, wide and narrow, and repeated ones,
// read back whole: the table of shared texts goes on in CONTINUE records, cutting texts.
TEST(OwnSheetWriters, XlsSharedTextsAcrossRecords) {
    TempDir dir;
    Dictionary d;
    d.vars = {var("t", kTString, 9000)};
    SheetFixture f;
    const std::string path = dir.path("texts.xls");
    auto make = [](int64_t r) {
        std::string s;
        const char *piece = r % 3 == 0 ? "\xCE\xB1" : "b";  // Greek alpha needs two bytes a character
        for (int64_t i = 0; i < 1000 + r * 37; ++i) s += piece;
        return s + std::to_string(r % 40);
    };
    static std::vector<std::string> texts;
    texts.clear();
    for (int64_t r = 0; r < 300; ++r) texts.push_back(make(r % 120));
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL97)->make_writer(), f, path, d, 300,
                         [](RecordBatch &b, size_t row, int64_t r) { b.set_string(row, 0, texts[r]); }),
              "");
    f.options.set(32, "first-row");
    ReadResult r = read_book(f, QXF_EXCEL97, path);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 300);
    for (int64_t i = 0; i < 300; ++i) {
        size_t row = 0;
        ASSERT_EQ(std::string(r.batch_of(i, row)->string(r.cell(i, 0))), texts[i]) << i;
    }
}

// A release 3 worksheet of two sheets: ten-byte numbers, sixteen-bit ones (whole, and whole
// times each factor of the format), an LMBCS text. LibreOffice reads its first sheet alike.
const char *kRelease3FirstSheet = "V1|V2|V3\nid|x|t\xC3\xA9xt\n1.5|7|.\n2.5|-3|.\n3.5|0.25|.\n4.5|0.1875|.\n5.5|10000|.\n";

// A Quattro Pro for Windows notebook: a named page (integers, a negative one, ten-byte numbers,
// a centred label) and a page of its default name holding a text in the Windows code page.
// LibreOffice reads its first page alike.
const char *kNotebookFirstPage = "V1|V2|V3\nid|name|score\n1|Ann|2.5\n-7|Bo|-1234.125\n";

// A version 2 notebook whose cells name styles: DD-MMM-YY and MM/DD/YY dates (one an integer
// cell, one holding a time of day), times with seconds and in twelve hours, a fixed format, no
// format (a number that fifteen digits do not hold), no format, and a format of the user's own
// (a number). LibreOffice shows the same dates and times. Read without names, every column
// holds a text, the numbers as exact there and a date's time of day kept.
const char *kNotebookStyles = "born|seen|clock|amount|plain|alarm|own\n"
                              "1980-01-01|2000-01-01 06:00:00|12:00:00|0.30000000000000004|29221|18:00:00|12.5\n"
                              "1949-04-12|2000-01-01 00:00:00|01:30:00|-2.5|17|06:00:00|40000\n";
const char *kNotebookStylesAsTexts = "V1|V2|V3|V4|V5|V6|V7\n"
                                     "born|seen|clock|amount|plain|alarm|own\n"
                                     "1980-01-01|2000-01-01 06:00:00|12:00:00|0.30000000000000004|29221|18:00:00|12.5\n"
                                     "1949-04-12|2000-01-01|01:30:00|-2.5|17|06:00:00|40000\n";

// Worksheets built record by record: Excel 3 (formats by order, cell formats, RK numbers, a
// formula with a text result), Excel 4 (numbered formats), 1-2-3 (integers, a date format with
// a time of day, a formula's text, a centred label, a time format), read as their programs show them.
TEST(OldWorksheets, RecordsOfEachVersionRead) {
    SheetFixture f;
    f.options.set(32, "none");
    struct Case {
        int code;
        const char *file, *text;
    } cases[] = {
        {QXF_EXCEL, "excel2/biff3_rk_formula.xls", "V1\nx\n2017-09-22\nab\n"},
        {QXF_EXCEL, "excel2/biff4_format.xls", "V1\n2000-01-01\n"},
        {QXF_123, "lotus/formula_text.wk1", "V1|V2\n-7|1979-05-25 12:00:00\ntxt|.\nmid|1899-12-30 18:00:00\n"},
        {QXF_123, "lotus/release3_two_sheets.wk3", kRelease3FirstSheet},
        {QXF_QUATTRO, "quattro/two_pages.wb1", kNotebookFirstPage},
        {QXF_QUATTRO, "quattro/dated_styles.wb2", kNotebookStylesAsTexts},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ReadResult r = read_book(f, c.code, corpus(c.file));
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(as_text(r), c.text);
        if (c.text == kNotebookStylesAsTexts) {
            EXPECT_EQ(r.dict.vars[3].width, 19);  // the exact text's width
        }
    }
    {
        SheetFixture g;  // names from the first row, types from the styles
        ReadResult r = read_book(g, QXF_QUATTRO, corpus("quattro/dated_styles.wb2"));
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(as_text(r), kNotebookStyles);
    }
    // The second sheet of the files that have several, by its name.
    struct Pages {
        int code;
        const char *file, *first, *second, *text;
    } books[] = {
        {QXF_123, "lotus/release3_two_sheets.wk3", "A", "B", "V1\nsecond\n-1234.25\n"},
        {QXF_QUATTRO, "quattro/two_pages.wb1", "Data", "B", "V1\ncaf\xC3\xA9\n99.25\n"},
    };
    for (const Pages &b : books) {
        SCOPED_TRACE(b.file);
        Status st;
        auto reader = find_format(b.code)->open_reader(corpus(b.file), f.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        ASSERT_EQ(reader->page_count(), 2);
        EXPECT_EQ(reader->page_name(0), b.first);
        EXPECT_EQ(reader->page_name(1), b.second);
        ASSERT_TRUE(reader->select_page(1));
        ReadResult second;
        read_records(*reader, f.ctx, second);
        EXPECT_EQ(as_text(second), b.text);
    }
}

// Damaged and foreign files: a clear message naming the file, never a crash.
TEST(OldWorksheets, DamagedFilesFailWithAMessage) {
    TempDir dir;
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(dir.path(name), std::ios::binary) << bytes;
        return dir.path(name);
    };
    auto rec = [](int type, const std::string &body) {
        std::string b;
        b += static_cast<char>(type & 0xFF), b += static_cast<char>(type >> 8);
        b += static_cast<char>(body.size() & 0xFF), b += static_cast<char>(body.size() >> 8);
        return b + body;
    };
    struct Case {
        int code;
        std::string path, message;
    } cases[] = {
        {QXF_EXCEL, corpus("excel2/truncated.xls"), "a record is cut short"},
        {QXF_123, corpus("lotus/truncated.wk1"), "a record is cut short"},
        {QXF_123, write("r4.wk4", rec(0, std::string("\x03\x10", 2) + std::string(24, '\0'))),
         "1-2-3 release 4 and later worksheets (.wk4, .123) and Quattro Pro notebooks of version 7 and later (.wb3, .qpw) "
         "are not supported"},
        {QXF_123, write("greek.wk3", rec(0, std::string("\x00\x10", 2) + std::string(24, '\0')) +
                                         rec(0x16, std::string("\0\0\0\0'\x02\xE1\0", 8)) + rec(1, "")),
         "holds a character of an LMBCS group other than the first, which is not supported"},
        {QXF_QUATTRO, write("qpw.wb3", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1536, '\0')),
         "Quattro Pro notebooks of version 7 and later (.wb3, .qpw) are not supported"},
        {QXF_QUATTRO, write("short.wb1", rec(0, std::string("\x01\x10", 2)) + rec(0x0E, std::string(13, '\0')) + rec(1, "")),
         "a cell record is shorter than its kind"},
        {QXF_EXCEL, write("w4.xls", rec(0x0409, std::string("\x00\x00\x00\x01\x00\x00", 6))),
         "Excel 4 workbooks (several sheets in one file) are not supported"},
        {QXF_123, write("short.wk1", rec(0, std::string("\x06\x04", 2)) + rec(0x0E, "ab") + rec(1, "")),
         "a cell record is shorter than its kind"},
        {QXF_EXCEL, write("cp.xls", rec(0x0009, std::string("\x02\x00\x10\x00", 4)) + rec(0x42, std::string("\xB5\x01", 2))),
         "are in code page 437, which is not supported"},
        {QXF_123, write("text.wk1", "plain text, no worksheet"), "a record is cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        SheetFixture f;
        ReadResult r = read_book(f, c.code, c.path);
        EXPECT_FALSE(r.status);
        EXPECT_NE(r.status.message.find(c.message), std::string::npos) << r.status.message;
        EXPECT_NE(r.status.message.find(c.path), std::string::npos) << r.status.message;
    }
}

// LibreOffice opens what we write in each format with the same values, dates and texts, and
// the sheets of a long .xls with their names. (Of a 1-2-3 or Quattro Pro date-time it shows the
// date, its format having no time; the value in the file keeps it, as our reader shows.) Long
// shared texts in an .xls, ours, laid out by hand or LibreOffice's own, read as LibreOffice reads
// them.
TEST(OwnSheetWritersCrossCheck, LibreOfficeAgrees) {
    if (std::system("soffice --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    std::string files;
    for (const OwnFormat &fmt : own_formats()) {
        SheetFixture f;
        const std::string path = dir.path("ours" + std::to_string(fmt.code) + "." + fmt.extension);
        ASSERT_EQ(write_own_sample(fmt, f, path), "");
        files += " " + path;
    }
    files += " " + corpus("lotus/release3_two_sheets.wk3") + " " + corpus("quattro/two_pages.wb1") + " " +
             corpus("quattro/dated_styles.wb2");
    // LibreOffice's workbook was converted by it from a .csv of the same texts.
    const std::vector<std::string> long_texts = long_sample_texts();
    const struct {
        std::string path;
        std::vector<std::string> texts;
    } long_books[] = {{write_text_book(dir, "long_texts.xls", long_texts), long_texts},
                      {dir.path("laid_texts.xls"), write_laid_book(dir, "laid_texts.xls")},
                      {corpus("xls/libreoffice_long_texts.xls"), long_texts}};
    for (const auto &b : long_books) files += " " + b.path;
    const std::string profile = "-env:UserInstallation=file://" + dir.path("lo-profile");
    std::string out = run("soffice " + profile + " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                          "--outdir " + dir.path("csv") + files, dir);
    ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
    const std::string head = "id,name,born,stamp,clock,score\n";
    const std::string full = head +
                             "1,Ann  and  Bo ,1980-05-17,2020-03-05 14:07:09,08:30:15.250,3.25\n"
                             "2,,1981-05-17,2020-03-05 14:07:09,08:30:15.250,-10000000000\n"
                             "3,\"Bo\xC3\xA9 \"\"B\"\" <x> &\nline\",1982-05-17,2020-03-05 14:07:09,08:30:15.250,\n";
    // 1-2-3 and Quattro Pro show their dates as mm/dd/yy (date-times as their date), times in seconds.
    const std::string lotus = head +
                              "1,Ann  and  Bo ,5/17/80,3/5/20,08:30:15,3.25\n"
                              "2,,5/17/81,3/5/20,08:30:15,-10000000000\n"
                              "3,\"Bo\xC3\xA9 \"\"B\"\" <x> & line\",5/17/82,3/5/20,08:30:15,\n";
    for (const OwnFormat &fmt : own_formats()) {
        SCOPED_TRACE(fmt.code);
        EXPECT_EQ(text_test::slurp(dir.path("csv/ours" + std::to_string(fmt.code) + ".csv")),
                  fmt.line_ends ? full : lotus);
    }
    // LibreOffice's first sheet of the release 3 worksheet is what we read.
    EXPECT_EQ(text_test::slurp(dir.path("csv/release3_two_sheets.csv")),
              "id,x,t\xC3\xA9xt\n1.5,7,\n2.5,-3,\n3.5,0.25,\n4.5,0.1875,\n5.5,10000,\n");
    EXPECT_EQ(text_test::slurp(dir.path("csv/two_pages.csv")), "id,name,score\n1,Ann,2.5\n-7,Bo,-1234.125\n");
    // The notebook's styles make the same dates and times (in its own formats) as we read.
    EXPECT_EQ(text_test::slurp(dir.path("csv/dated_styles.csv")),
              "born,seen,clock,amount,plain,alarm,own\n\"Jan 1, 80\",1/1/00,12:00:00,0.30,29221,6:00 PM,12.5\n"
              "\"Apr 12, 49\",1/1/00,01:30:00,-2.50,17,6:00 AM,40000\n");

    for (const auto &b : long_books) {
        SCOPED_TRACE(b.path);
        const std::string name = std::filesystem::path(b.path).stem().string();
        const std::string csv = text_test::slurp(dir.path("csv/" + name + ".csv"));
        std::string written = "t\n";
        for (const std::string &t : b.texts) written += t + "\n";
        EXPECT_TRUE(csv == written) << "LibreOffice reads " << csv.size() << " bytes, not " << written.size();
        SheetFixture g;
        g.options.set(30, 2);  // blank rows retained: an empty text's row
        ReadResult r = read_book(g, QXF_EXCEL97, b.path);
        ASSERT_TRUE(r.status) << r.status.message;
        std::string read = as_text(r);
        for (size_t at; (at = read.find("\n.\n")) != std::string::npos;) read.replace(at, 3, "\n\n");
        EXPECT_TRUE(read == csv) << "we read " << read.size() << " bytes, LibreOffice " << csv.size();
    }

    // A long .xls keeps its second sheet, with its name, in the .ods LibreOffice makes of it.
    SheetFixture g;
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL97)->make_writer(), g, dir.path("long.xls"), numbers(1), 65536 + 1,
                         count_fill),
              "");
    out = run("soffice " + profile + " --headless --convert-to ods --outdir " + dir.path("ods") + " " + dir.path("long.xls"),
              dir);
    ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
    Status st;
    auto reader = find_format(QXF_ODS)->open_reader(dir.path("ods/long.ods"), g.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    ASSERT_EQ(reader->page_count(), 2);
    EXPECT_EQ(reader->page_name(0), "Long");
    EXPECT_EQ(reader->page_name(1), "Long (2)");
}

}  // namespace
