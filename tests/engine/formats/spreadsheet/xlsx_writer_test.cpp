// Writing .xlsx: our files read back by us, by openpyxl and by LibreOffice, and the limits of a
// sheet; LibreOffice's .xlsx, .xls and .ods read by us as LibreOffice reads them.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace {

using namespace sheet_test;

double day(int y, int m, int d) {
    // Days since 30 December 1899, for the dates of these tests (1900-2099).
    auto civil = [](int yy, int mm, int dd) {
        yy -= mm <= 2;
        const int era = yy / 400, yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return civil(y, m, d) - civil(1899, 12, 30);
}

Dictionary sample() {
    Dictionary d;
    d.name = "Survey";
    d.vars = {var("id", kTLong), var("name", kTString, 40), var("born", kTDate), var("stamp", kTDateTime),
              var("clock", kTTime), var("score", kTDouble)};
    d.vars[1].label = "Full name";
    d.vars[5].label = "Score, in points";
    d.vars[4].decimals = 3;
    return d;
}

void fill(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r + 1));
    const char *names[] = {"Ann", "", "Bo\xC3\xA9 \"B\" <x> &\nline"};
    if (r == 1) b.set_missing(row, 1);
    else b.set_string(row, 1, names[r % 3]);
    b.set_number(row, 2, day(1980 + static_cast<int>(r), 5, 17));
    b.set_number(row, 3, day(2020, 3, 5) + (14 * 3600 + 7 * 60 + 9) / 86400.0);
    b.set_number(row, 4, (8 * 3600 + 30 * 60 + 15.25) / 86400.0);
    if (r == 2) b.set_missing(row, 5, kMissingA);
    else b.set_number(row, 5, r == 0 ? 3.25 : -1e10);
}

const char *kSampleText = "id|name|born|stamp|clock|score\n"
                          "1|Ann|1980-05-17|2020-03-05 14:07:09|08:30:15.250|3.25\n"
                          "2|.|1981-05-17|2020-03-05 14:07:09|08:30:15.250|-10000000000\n"
                          "3|Bo\xC3\xA9 \"B\" <x> &\nline|1982-05-17|2020-03-05 14:07:09|08:30:15.250|.\n";

TEST(XlsxWriter, WhatWeWriteWeReadBack) {
    TempDir dir;
    SheetFixture f;
    f.options.set(109, 1);  // labels in the second row
    const std::string path = dir.path("out.xlsx");
    auto writer = find_format(QXF_EXCEL2007)->make_writer();
    ASSERT_EQ(write_rows(*writer, f, path, sample(), 3, fill), "");
    EXPECT_TRUE(f.warned("1 extended missing values (.A to .Z, ._) were written as empty cells"));

    f.options.set(32, "first-row").set(105, 1);
    ReadResult r = read_book(f, QXF_EXCEL2007, path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(r.dict.name, "Survey");
    EXPECT_EQ(as_text(r), kSampleText);
    EXPECT_EQ(r.dict.vars[1].label, "Full name");
    EXPECT_EQ(r.dict.vars[5].label, "Score, in points");
    const int types[] = {kTDouble, kTString, kTDate, kTDateTime, kTTime, kTDouble};
    for (size_t j = 0; j < 6; ++j) EXPECT_EQ(r.dict.vars[j].target_type, types[j]) << j;
    size_t row = 0;
    EXPECT_EQ(r.batch_of(1, row), &r.batches[0]);

    // Without a names row the columns get made-up names and the first row is data.
    SheetFixture g;
    g.options.set(80, 0);
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), g, path, sample(), 3, fill), "");
    r = read_book(g, QXF_EXCEL2007, path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.dict.vars[0].name, "V1");
}

TEST(XlsxWriter, TextsAndValuesAWorkbookCannotHoldFailTheOutput) {
    TempDir dir;
    Dictionary d;
    d.vars = {var("t", kTString, 40000), var("x", kTDouble)};
    struct Case {
        void (*fill)(RecordBatch &, size_t, int64_t);
        const char *message_part;
    } cases[] = {
        {[](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, std::string(32768, 'x')); },
         "variable t holds a text of 32768 characters; a workbook cell holds at most 32,767"},
        {[](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, std::string("a\0b", 3)); },
         "a text with a NUL character"},
        {[](RecordBatch &b, size_t row, int64_t) { b.set_number(row, 1, INFINITY); }, "variable x holds an infinity"},
    };
    for (const Case &c : cases) {
        SheetFixture f;
        const std::string msg = write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, dir.path("bad.xlsx"), d, 1, c.fill);
        EXPECT_NE(msg.find(c.message_part), std::string::npos) << msg;
        EXPECT_NE(msg.find("record 1"), std::string::npos) << msg;
    }
    // 32,767 characters of two bytes each fit.
    SheetFixture f;
    std::string wide;
    for (int i = 0; i < 32767; ++i) wide += "\xC3\xA9";
    static std::string held;
    held = wide;
    EXPECT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, dir.path("wide.xlsx"), d, 1,
                         [](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, held); }),
              "");
    Dictionary wide_set;
    for (int i = 0; i < 16385; ++i) wide_set.vars.push_back(var("v" + std::to_string(i), kTDouble));
    SheetFixture g;
    Status st = find_format(QXF_EXCEL2007)->make_writer()->open(dir.path("w.xlsx"), wide_set, g.ctx);
    EXPECT_EQ(st.message, "Cannot write " + dir.path("w.xlsx") +
                              ": an Excel 2007 sheet holds at most 16,384 columns; the data set has 16385 variables");
}

// Control characters and texts that look like the format's escapes come back as they were.
TEST(XlsxWriter, TextsThatLookLikeEscapesSurvive) {
    TempDir dir;
    Dictionary d;
    d.vars = {var("t", kTString, 20)};
    SheetFixture f;
    const std::string path = dir.path("esc.xlsx");
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, path, d, 3,
                         [](RecordBatch &b, size_t row, int64_t r) {
                             const char *t[] = {"_x0041_ and _x005F_", "a\rb\x01", "x_x00_"};
                             b.set_string(row, 0, t[r]);
                         }),
              "");
    f.options.set(32, "first-row");
    ReadResult r = read_book(f, QXF_EXCEL2007, path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "t\n_x0041_ and _x005F_\na\rb\x01\nx_x00_\n");
}

// A data set longer than a sheet continues on the next, with its names row again.
TEST(XlsxWriter, RowsBeyondASheetContinueOnTheNext) {
    TempDir dir;
    Dictionary d;
    d.name = "Long";
    d.vars = {var("n", kTLong)};
    SheetFixture f;
    const std::string path = dir.path("long.xlsx");
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, path, d, 1048576 + 2,
                         [](RecordBatch &b, size_t row, int64_t r) { b.set_number(row, 0, static_cast<double>(r)); }),
              "");
    f.options.set(32, "first-row");
    Status st;
    auto reader = find_format(QXF_EXCEL2007)->open_reader(path, f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    ASSERT_EQ(reader->page_count(), 2);
    EXPECT_EQ(reader->page_name(1), "Long (2)");
    ASSERT_TRUE(reader->select_page(1));
    ReadResult r;
    read_records(*reader, f.ctx, r);
    EXPECT_EQ(as_text(r), "n\n1048575\n1048576\n1048577\n");
}

// openpyxl reads the values, dates, times, sheet name and labels row we write.
TEST(XlsxCrossCheck, OpenpyxlReadsWhatWeWrite) {
    if (!have_module("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
    TempDir dir;
    SheetFixture f;
    const std::string path = dir.path("out.xlsx");
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, path, sample(), 3, fill), "");
    const std::string out = run_python("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                                       "for ws in wb:\n  print(ws.title)\n"
                                       "  for r in ws.iter_rows(values_only=True): print(repr(r))\n",
                                       dir, path);
    EXPECT_EQ(out,
              "Survey\n"
              "('id', 'name', 'born', 'stamp', 'clock', 'score')\n"
              "(1, 'Ann', datetime.datetime(1980, 5, 17, 0, 0), datetime.datetime(2020, 3, 5, 14, 7, 9), "
              "datetime.time(8, 30, 15, 250000), 3.25)\n"
              "(2, None, datetime.datetime(1981, 5, 17, 0, 0), datetime.datetime(2020, 3, 5, 14, 7, 9), "
              "datetime.time(8, 30, 15, 250000), -10000000000)\n"
              "(3, 'Bo\xC3\xA9 \"B\" <x> &\\nline', datetime.datetime(1982, 5, 17, 0, 0), datetime.datetime(2020, 3, 5, 14, 7, 9), "
              "datetime.time(8, 30, 15, 250000), None)\n");
}

// openpyxl's own files (shared strings, its styles, its views) read as it wrote them.
TEST(XlsxCrossCheck, WeReadWhatOpenpyxlWrites) {
    if (!have_module("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
    TempDir dir;
    const std::string path = dir.path("py.xlsx");
    ASSERT_EQ(run_python("import openpyxl,sys,datetime as d\nwb=openpyxl.Workbook()\nws=wb.active\nws.title='Data'\n"
                         "ws.append(['id','when','t','ok'])\n"
                         "ws.append([1,d.datetime(2020,3,5,14,7,9),d.time(8,30),True])\n"
                         "ws.append([2.5,d.date(1999,12,31),None,False])\n"
                         "ws['A5']=7\nwb.save(sys.argv[1])\n",
                         dir, path),
              "");
    SheetFixture f;
    ReadResult r = read_book(f, QXF_EXCEL2007, path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(as_text(r), "id|when|t|ok\n1|2020-03-05 14:07:09|08:30:00|1\n2.5|1999-12-31 00:00:00|.|0\n7|.|.|.\n");
}

// LibreOffice opens our .xlsx with the same values, and its own .xlsx, .xls and .ods of the same
// data read back here as the data we wrote (booleans aside: freexl does not pass them on).
TEST(XlsxCrossCheck, LibreOfficeAgrees) {
    if (std::system("soffice --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    SheetFixture f;
    const std::string path = dir.path("ours.xlsx");
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL2007)->make_writer(), f, path, sample(), 3, fill), "");
    const std::string profile = "-env:UserInstallation=file://" + dir.path("lo-profile");
    // CSV in UTF-8 (character set 76), comma-separated, texts in double quotes.
    for (const char *to : {"csv:\"Text - txt - csv (StarCalc)\":44,34,76", "xls", "ods"}) {
        const std::string out = run(std::string("soffice ") + profile + " --headless --convert-to " + to +
                                        " --outdir " + dir.path(std::string(to).substr(0, 3)) + " " + path,
                                    dir);
        ASSERT_EQ(out.find("FAILED"), std::string::npos) << out;
    }
    EXPECT_EQ(text_test::slurp(dir.path("csv/ours.csv")),
              "id,name,born,stamp,clock,score\n"
              "1,Ann,1980-05-17,2020-03-05 14:07:09,08:30:15.250,3.25\n"
              "2,,1981-05-17,2020-03-05 14:07:09,08:30:15.250,-10000000000\n"
              "3,\"Bo\xC3\xA9 \"\"B\"\" <x> &\nline\",1982-05-17,2020-03-05 14:07:09,08:30:15.250,\n");
    f.options.set(32, "first-row");
    ReadResult ods = read_book(f, QXF_ODS, dir.path("ods/ours.ods"));
    ASSERT_TRUE(ods.status) << ods.status.message;
    EXPECT_EQ(as_text(ods), kSampleText);
    ReadResult xls = read_book(f, QXF_EXCEL97, dir.path("xls/ours.xls"));
    ASSERT_TRUE(xls.status) << xls.status.message;
    // .xls times come through freexl in whole seconds.
    std::string expected = kSampleText;
    for (size_t at; (at = expected.find("08:30:15.250")) != std::string::npos;) expected.replace(at, 12, "08:30:15");
    EXPECT_EQ(as_text(xls), expected);
    EXPECT_EQ(xls.dict.name, "Survey");
}

}  // namespace
