// Excel 97-2003 workbooks whose records are damaged where freexl trusts them: each is refused
// before freexl reads it, with what is damaged, and the sound workbooks beside them still read.
// The workbooks come from our writer (xls_book_support.h). Long shared texts, which freexl does
// not follow, read whole.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/formats/spreadsheet/xls_book_support.h"

namespace {

using namespace sheet_test;

// Numbers, texts and dates in `rows` rows (the texts repeat, so the table of shared texts is small).
Dictionary sample() {
    Dictionary d;
    d.vars = {var("x", kTDouble), var("t", kTString, 20), var("d", kTDate)};
    d.vars[2].source_type = kVNumber;
    return d;
}
void fill(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r) + 0.5);
    b.set_string(row, 1, r % 2 ? "odd" : "even");
    b.set_number(row, 2, 20000 + static_cast<double>(r));
}

std::string write_book(const TempDir &dir, const std::string &name, int rows) {
    SheetFixture f;
    EXPECT_EQ(write_rows(*find_format(QXF_EXCEL97)->make_writer(), f, dir.path(name), sample(), rows, fill), "");
    return text_test::slurp(dir.path(name));
}

TEST(XlsRecordCheck, DamagedRecordsAreRefusedWithWhatIsDamaged) {
    TempDir dir;
    struct Case {
        const char *what;
        std::function<void(Book &)> damage;
        const char *message_part;
    };
    const Case cases[] = {
        {"a number format's count of characters past its record",
         [](Book &b) { set16(b.bytes, b.find(0x041E).at + 6, 0xFF00); }, "holds more characters than its record"},
        {"the sheet's name longer than its record", [](Book &b) { b.bytes[b.find(0x0085).at + 4 + 6] = '\x7F'; },
         "gives its sheet a name longer than the record"},
        {"the sheet record pointing beside the sheet's BOF",
         [](Book &b) { set32(b.bytes, b.find(0x0085).at + 4, le32(b.bytes, b.find(0x0085).at + 4) + 1); },
         "belongs to no sheet"},
        {"a cell turned into a second DIMENSION record", [](Book &b) { set16(b.bytes, b.find(0x0203).at, 0x0200); },
         "gives its dimensions twice"},
        {"a cell below the sheet's dimensions", [](Book &b) { set16(b.bytes, b.find(0x0203).at + 4, 60000); },
         "lies outside the dimensions its sheet gives"},
        {"two cells in one place",
         [](Book &b) {
             const size_t first = b.find(0x0203, 0).at, second = b.find(0x0203, 1).at;
             b.bytes.replace(second + 4, 4, b.bytes, first + 4, 4);
         },
         "has two cells at row"},
        {"a record longer than any", [](Book &b) { set16(b.bytes, b.find(0x00E0).at + 2, 0x9000); },
         "more than a record holds"},
        {"the last record running past the stream", [](Book &b) { set16(b.bytes, b.records.back().at + 2, 0x0100); },
         "runs past the end of the stream"},
        {"a second table of shared texts", [](Book &b) {
             // An early record made a table of no texts, before the real one.
             set16(b.bytes, b.find(0x00E0).at, 0x00FC);
             set32(b.bytes, b.find(0x00E0).at + 8, 0);
         },
         "a second table of shared texts"},
        {"a workbook enciphered (its date system's record turned into FILEPASS)",
         [](Book &b) { set16(b.bytes, b.find(0x0022).at, 0x002F); }, "it is protected by a password"},
        {"a shared text's count of characters past the table, into the next record",
         [](Book &b) {
             const Book::Record &sst = b.find(0x00FC);
             set16(b.bytes, sst.at + 12, 0x2000);
             set16(b.bytes, sst.at + 4 + sst.length, 0x003C);  // the record after it continues the table
         },
         "text 1 of its table of shared texts goes on past the table's last record"},
    };
    // A workbook in the mini stream and one in sectors of its own.
    for (const int rows : {4, 400}) {
        const Book sound(write_book(dir, "sound.xls", rows));
        ASSERT_EQ(sound.mini(), rows == 4);
        SheetFixture f;
        ReadResult r = read_book(f, QXF_EXCEL97, dir.path("sound.xls"));
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(r.rows, rows);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sound.mini() ? " (mini stream)" : ""));
            Book b = sound;
            c.damage(b);
            const std::string path = dir.file("bad.xls", b.bytes);
            SheetFixture g;
            r = read_book(g, QXF_EXCEL97, path);
            ASSERT_FALSE(r.status);
            EXPECT_EQ(r.status.message.rfind("Cannot read " + path + ": ", 0), 0u) << r.status.message;
            EXPECT_NE(r.status.message.find(c.message_part), std::string::npos) << r.status.message;
        }
    }
}

// freexl keeps the number formats of 8,192 XF records: a cell whose XF lies past them would be
// looked up beyond its table.
TEST(XlsRecordCheck, MoreCellFormatsThanFreexlKeepsAreRefused) {
    TempDir dir;
    Book b(write_book(dir, "many.xls", 5000));
    int turned = 0;
    for (const Book::Record &r : b.records)
        if (r.type == 0x0203 && turned++ < 8200) set16(b.bytes, r.at, 0x00E0);
    const std::string path = dir.file("bad.xls", b.bytes);
    SheetFixture f;
    ReadResult r = read_book(f, QXF_EXCEL97, path);
    EXPECT_NE(r.status.message.find("it holds more than 8,192 cell formats (XF records"), std::string::npos)
        << r.status.message;
}

// The container around the records: a workbook said to be larger than the mini stream holding
// it, and a workbook whose chain of sectors goes on past its size.
TEST(XlsRecordCheck, AWorkbookLargerThanWhatHoldsItIsRefused) {
    TempDir dir;
    Book small(write_book(dir, "small.xls", 4));
    set32(small.bytes, small.entry + 120, le32(small.bytes, small.root + 120) + 64);
    Book large(write_book(dir, "large.xls", 400));
    set32(large.bytes, large.entry + 120, le32(large.bytes, large.entry + 120) - 1024);
    const struct {
        const Book &book;
        const char *message_part;
    } cases[] = {{small, "its workbook is larger than the mini stream that holds it"},
                 {large, "the chain of sectors that holds its workbook is longer than the workbook"}};
    for (const auto &c : cases) {
        const std::string path = dir.file("bad.xls", c.book.bytes);
        SheetFixture f;
        ReadResult r = read_book(f, QXF_EXCEL97, path);
        EXPECT_NE(r.status.message.find(c.message_part), std::string::npos) << r.status.message;
    }
}

// Texts that go on over several CONTINUE records, each read whole: our writer's, of one byte a
// character or two (switching between texts at the records' ends), and a table laid out by hand
// with the width switching inside texts, texts cut at every part, formatting runs and phonetic
// blocks over whole records, an empty text.
TEST(XlsSharedTexts, LongTextsReadWhole) {
    TempDir dir;
    std::vector<std::string> ours = long_sample_texts();
    std::string wide, omega;
    for (int i = 0; i < 3000; ++i) wide += "\xC3\xA9";
    for (int i = 0; i < 32767; ++i) omega += "\xCE\xA9";
    for (const std::string &t : {std::string(6000, 'x') + "a", wide, omega}) ours.push_back(t);
    const struct {
        std::string path;
        std::vector<std::string> texts;
    } cases[] = {{write_text_book(dir, "ours.xls", ours), ours},
                 {dir.path("laid.xls"), write_laid_book(dir, "laid.xls")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        SheetFixture f;
        f.options.set(30, 2);  // blank rows retained: the empty text's row
        ReadResult r = read_book(f, QXF_EXCEL97, c.path);
        ASSERT_TRUE(r.status) << r.status.message;
        ASSERT_EQ(r.rows, static_cast<int64_t>(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i) {
            size_t row = 0;
            const Cell &cell = r.cell(static_cast<int64_t>(i), 0);
            const std::string got =
                cell.missing == kPresent ? std::string(r.batch_of(static_cast<int64_t>(i), row)->string(cell)) : "";
            EXPECT_EQ(got, c.texts[i]) << "text " << i + 1;
        }
    }
}

// A table whose texts lose a CONTINUE record, count more texts than it holds, or give a text
// more characters than the table holds, is refused with what is damaged.
TEST(XlsSharedTexts, DamagedTablesAreRefused) {
    TempDir dir;
    const Book sound(text_test::slurp(write_text_book(
        dir, "long.xls", {std::string(20000, 'x'), std::string(9000, 'y'), std::string(3000, 'q')})));
    const struct {
        const char *what;
        std::function<void(Book &)> damage;
        const char *message_part;
    } cases[] = {
        {"a CONTINUE record turned into another record",
         [](Book &b) { set16(b.bytes, b.find(0x003C, 1).at, 0x00EB); },
         "text 2 of its table of shared texts goes on past the table's last record (the table ends at byte "},
        {"one text more counted than held", [](Book &b) { set32(b.bytes, b.find(0x00FC).at + 8, 5); },
         "its table of shared texts counts 5 texts but holds 4 (the table ends at byte "},
        {"the last text's characters past the table",
         [](Book &b) { set16(b.bytes, b.bytes.find(std::string("\xB8\x0B\x00q", 4)), 60000); },
         "text 4 of its table of shared texts goes on past the table's last record"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Book b = sound;
        c.damage(b);
        const std::string path = dir.file("bad.xls", b.bytes);
        SheetFixture f;
        const ReadResult r = read_book(f, QXF_EXCEL97, path);
        ASSERT_FALSE(r.status);
        EXPECT_EQ(r.status.message.rfind("Cannot read " + path + ": its workbook stream is damaged: ", 0), 0u)
            << r.status.message;
        EXPECT_NE(r.status.message.find(c.message_part), std::string::npos) << r.status.message;
    }
}

}  // namespace
