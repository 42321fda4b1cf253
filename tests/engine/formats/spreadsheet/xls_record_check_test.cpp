// Excel 97-2003 workbooks whose records are damaged where freexl trusts them: each is refused
// before freexl reads it, with what is damaged, and the sound workbooks beside them still read.
// The workbooks come from our writer, whose workbook stream lies in one run from byte 512 (in the
// mini stream for a small workbook, in sectors of its own for a larger one).
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace {

using namespace sheet_test;

uint32_t le16(const std::string &b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
uint32_t le32(const std::string &b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
void set16(std::string &b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void set32(std::string &b, size_t at, uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

// The directory entry of the workbook stream, and the stream's records as places in the file.
struct Book {
    std::string bytes;
    size_t entry = 0, root = 0;
    struct Record {
        size_t at;
        uint32_t type, length;
    };
    std::vector<Record> records;

    explicit Book(std::string b) : bytes(std::move(b)) {
        const size_t dir = 512 + 512 * size_t{le32(bytes, 48)};
        for (size_t e = dir; e < dir + 512; e += 128) {
            if (bytes.compare(e, 16, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)) == 0) entry = e;
            if (bytes.compare(e, 10, std::string("R\0o\0o\0t\0 \0", 10)) == 0) root = e;
        }
        const size_t end = 512 + size_t{le32(bytes, entry + 120)};
        for (size_t at = 512; at + 4 <= end; at += 4 + le16(bytes, at + 2))
            records.push_back({at, le16(bytes, at), le16(bytes, at + 2)});
    }
    bool mini() const { return le32(bytes, entry + 120) < 4096; }
    // The `n`th record of `type` (from 0).
    const Record &find(uint32_t type, int n = 0) const {
        for (const Record &r : records)
            if (r.type == type && n-- == 0) return r;
        ADD_FAILURE() << "no record " << type;
        return records.front();
    }
};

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
        {"a shared text's count of characters past the table, into the next record",
         [](Book &b) {
             const Book::Record &sst = b.find(0x00FC);
             set16(b.bytes, sst.at + 12, 0x2000);
             set16(b.bytes, sst.at + 4 + sst.length, 0x003C);  // the record after it continues the table
         },
         "longer than this reader can take"},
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

// Long texts: freexl follows a shared text into one more record, no further. Texts that go on
// into one record read back whole (one byte or two a character); a longer one is refused as
// more than the reader can take, not read as something else.
TEST(XlsRecordCheck, SharedTextsOverTwoRecordsReadAndLongerOnesAreRefused) {
    TempDir dir;
    static std::string text;
    Dictionary d;
    d.vars = {var("t", kTString, 32767)};
    const RowFiller one_text = [](RecordBatch &b, size_t row, int64_t r) { b.set_string(row, 0, text + char('a' + r)); };
    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += "\xC3\xA9";
    for (const std::string &t : {std::string(6000, 'x'), wide}) {
        text = t;
        SheetFixture f;
        ASSERT_EQ(write_rows(*find_format(QXF_EXCEL97)->make_writer(), f, dir.path("split.xls"), d, 3, one_text), "");
        ReadResult r = read_book(f, QXF_EXCEL97, dir.path("split.xls"));
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(as_text(r), "t\n" + t + "a\n" + t + "b\n" + t + "c\n");
    }
    text = std::string(20000, 'x');
    SheetFixture f;
    ASSERT_EQ(write_rows(*find_format(QXF_EXCEL97)->make_writer(), f, dir.path("long.xls"), d, 1, one_text), "");
    ReadResult r = read_book(f, QXF_EXCEL97, dir.path("long.xls"));
    EXPECT_EQ(r.status.message, "Cannot read " + dir.path("long.xls") +
                                    ": it holds a text longer than this reader can take (text 2 of its table of shared "
                                    "texts goes on past the record at byte 9027)");
}

}  // namespace
