// What the .xls tests share: the records of a workbook our writer made (its workbook stream lies
// in one run from byte 512, in the mini stream for a small workbook, in sectors of its own for a
// larger one), workbooks of one text column, and a table of shared texts laid out by hand put in
// the place of the writer's own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/formats/spreadsheet/compound_file.h"
#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace sheet_test {

inline uint32_t le16(const std::string &b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
inline uint32_t le32(const std::string &b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
inline void set16(std::string &b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void set32(std::string &b, size_t at, uint32_t v) {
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
    // The workbook stream.
    std::string stream() const { return bytes.substr(512, le32(bytes, entry + 120)); }
};

// A workbook of one text column "t" with a row for each of `texts` (our writer's; the table of
// shared texts holds "t" and then each distinct text in its order).
inline std::string write_text_book(const TempDir &dir, const std::string &name, const std::vector<std::string> &texts) {
    static const std::vector<std::string> *rows;
    rows = &texts;
    Dictionary d;
    d.name = "Texts";
    d.vars = {var("t", kTString, 32767)};
    SheetFixture f;
    const std::string message = write_rows(*find_format(QXF_EXCEL97)->make_writer(), f, dir.path(name), d,
                                           static_cast<int64_t>(texts.size()),
                                           [](RecordBatch &b, size_t row, int64_t r) {
                                               b.set_string(row, 0, (*rows)[static_cast<size_t>(r)]);
                                           });
    EXPECT_EQ(message, "");
    return dir.path(name);
}

// Characters in one byte, or in two, as UTF-8.
inline std::string utf8_of(uint32_t c) {
    std::string s;
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) s += static_cast<char>(0xC0 | c >> 6), s += static_cast<char>(0x80 | (c & 0x3F));
    else
        s += static_cast<char>(0xE0 | c >> 12), s += static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

// Long texts: 8,000 characters of one byte, 8,300 Greek ones, 20,000 mostly of one byte with one
// Chinese character (so two bytes each), 32,767 Latin-1 ones (one byte each in the file).
inline std::vector<std::string> long_sample_texts() {
    std::string greek, latin;
    for (int i = 0; i < 8300; ++i) greek += utf8_of(0x03B1 + i % 25);
    for (int i = 0; i < 32767; ++i) latin += "\xC3\xA9";
    return {std::string(8000, 'x'), greek, std::string(10000, 'm') + "\xE4\xB8\xAD" + std::string(9999, 'n'), latin};
}

// A table of shared texts laid out record by record: the bodies of the SST record and of each
// CONTINUE record after it, and the texts it holds as they read (UTF-8).
struct LaidTable {
    std::vector<std::string> records{std::string(8, '\0')};
    std::vector<std::string> texts;

    std::string &rec() { return records.back(); }
    void next() { records.emplace_back(); }
    void u8(uint32_t v) { rec() += static_cast<char>(v); }
    void u16(uint32_t v) { u8(v & 0xFF), u8(v >> 8 & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    // Bytes that go on into further records where one is full, without a flags byte.
    void tail(size_t n, char byte) {
        for (size_t i = 0; i < n; ++i) {
            if (rec().size() == 8224) next();
            rec() += byte;
        }
    }
    // Ends the table: the count of texts in the SST record.
    void close() {
        set32(records.front(), 0, static_cast<uint32_t>(texts.size()));
        set32(records.front(), 4, static_cast<uint32_t>(texts.size()));
    }
};

// Texts that go on over records as the format allows: the width of the characters switching at
// each CONTINUE record, a text ending exactly at a record's end, the characters beginning in the
// record after the text's head, formatting runs and a phonetic block spilling over a whole
// record, a head cut between its count and its flags, an empty text and one of 32,767 characters.
inline LaidTable laid_texts() {
    LaidTable t;
    auto head = [&t](uint32_t chars, uint32_t flags) { t.u16(chars), t.u8(flags); };
    auto put = [&t](uint32_t c, bool wide, std::string &text) {
        wide ? t.u16(c) : t.u8(c);
        text += utf8_of(c);
    };
    std::string s;
    head(1, 0), put('t', false, s), t.texts.push_back(s);
    // 8,000 of one byte in the SST record, then 500 of two, then 500 of one.
    s.clear(), head(9000, 0);
    for (int i = 0; i < 8000; ++i) put('a', false, s);
    t.next(), t.u8(1);
    for (int i = 0; i < 500; ++i) put(0x03B1, true, s);
    t.next(), t.u8(0);
    for (int i = 0; i < 500; ++i) put(0xE9, false, s);
    t.texts.push_back(s);
    // Ends with its record.
    s.clear(), head(200, 1);
    for (int i = 0; i < 200; ++i) put(0x4E2D, true, s);
    t.texts.push_back(s);
    // Its head alone ends a record; the characters follow in two bytes.
    t.next(), s.clear(), head(50, 0);
    t.next(), t.u8(1);
    for (int i = 0; i < 50; ++i) put('c', true, s);
    t.texts.push_back(s);
    // 4,200 formatting runs (16,800 bytes) and a phonetic block of 20 bytes after the characters.
    s.clear(), head(10, 0x0D), t.u16(4200), t.u32(20);
    for (int i = 0; i < 10; ++i) put(0xE4, true, s);
    t.tail(4200 * 4, '\0'), t.tail(20, 'p');
    t.texts.push_back(s);
    s.clear(), head(5, 0);
    for (const char c : std::string("after")) put(static_cast<unsigned char>(c), false, s);
    t.texts.push_back(s);
    // The head cut after its count.
    s.clear(), t.u16(10), t.next(), t.u8(0);
    for (const char c : std::string("split head")) put(static_cast<unsigned char>(c), false, s);
    t.texts.push_back(s);
    head(0, 0), t.texts.push_back("");
    // 32,767 characters, a record of one byte each and a record of two in turn.
    s.clear(), head(32767, 0);
    bool wide = false;
    for (uint32_t left = 32767, i = 0; left > 0;) {
        const size_t room = (8224 - t.rec().size()) / (wide ? 2 : 1);
        for (size_t k = 0; k < room && left > 0; ++k, --left, ++i) put(wide ? 0x03A9 : i % 2 ? 'x' : 0xE9, wide, s);
        if (left > 0) wide = !wide, t.next(), t.u8(wide ? 1 : 0);
    }
    t.texts.push_back(s);
    t.close();
    return t;
}

// The workbook at `path` (from write_text_book) with `table` in the place of its table of shared
// texts, written to `out`: the sheets' offsets moved with it, in a container of its own.
inline void replace_table(const std::string &path, const LaidTable &table, const std::string &out) {
    const Book book(text_test::slurp(path));
    const std::string stream = book.stream();
    const size_t first = book.find(0x00FC).at - 512;
    size_t end = first;
    do end += 4 + le16(stream, end + 2);
    while (end < stream.size() && le16(stream, end) == 0x003C);
    std::string laid;
    for (size_t i = 0; i < table.records.size(); ++i) {
        laid += std::string(i == 0 ? "\xFC\x00" : "\x3C\x00", 2) + "..";
        set16(laid, laid.size() - 2, static_cast<uint32_t>(table.records[i].size()));
        laid += table.records[i];
    }
    std::string result = stream.substr(0, first) + laid + stream.substr(end);
    const size_t moved = laid.size() - (end - first);
    for (const Book::Record &r : book.records)
        if (r.type == 0x0085 && r.at - 512 < first)
            set32(result, r.at - 512 + 4, static_cast<uint32_t>(le32(result, r.at - 512 + 4) + moved));
    std::FILE *f = std::fopen(out.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    EXPECT_TRUE(qxe::sheet::write_compound_file(f, u"Workbook", result.size(), [&]() {
        return std::fwrite(result.data(), 1, result.size(), f) == result.size();
    }, error)) << error;
    std::fclose(f);
}

// A workbook of one text column whose table of shared texts is laid_texts(); the texts of its rows.
inline std::vector<std::string> write_laid_book(const TempDir &dir, const std::string &name) {
    const LaidTable laid = laid_texts();
    std::vector<std::string> numbered;
    for (size_t i = 1; i < laid.texts.size(); ++i) numbered.push_back("p" + std::to_string(i));
    replace_table(write_text_book(dir, "numbered-" + name, numbered), laid, dir.path(name));
    return {laid.texts.begin() + 1, laid.texts.end()};
}

}  // namespace sheet_test
