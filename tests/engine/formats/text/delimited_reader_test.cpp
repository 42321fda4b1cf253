// Reading delimited text: quoting, line ends, delimiters, names, type guessing, missing values,
// malformed inputs, character sets and records that cross the reader's buffer.
#include <cstring>

#include "tests/engine/formats/text/delimited_test_support.h"

using namespace delimited_test;
using qxe::Status;

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ReadCase {
    const char *title;
    std::string content;
    std::vector<std::pair<int, int>> values;  // option records changed from their defaults
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::string> names;
    std::string kinds;
    Rows rows;
};

const std::string kBom = "\xEF\xBB\xBF";

std::vector<ReadCase> read_cases() {
    return {
        {"names autosensed, comma, LF", "a,b,c\n1,x,2.5\n3,y,-4\n", {}, {}, {"a", "b", "c"}, "NSN",
         {{"1", "x", "2.5"}, {"3", "y", "-4"}}},
        {"RFC 4180 quoting with CR LF", "name,val\r\n\"Smith, J\",1\r\n\"say \"\"hi\"\"\",2\r\n\"two\r\nlines\",3\r\n",
         {}, {}, {"name", "val"}, "SN", {{"Smith, J", "1"}, {"say \"hi\"", "2"}, {"two\r\nlines", "3"}}},
        {"CR line ends, semicolon sensed, no final line end", "a;b\r1;2\r3;4", {}, {}, {"a", "b"}, "NN",
         {{"1", "2"}, {"3", "4"}}},
        {"tab sensed", "p\tq\n1\t\"a\tb\"\n2\tc\n", {}, {}, {"p", "q"}, "NS", {{"1", "a\tb"}, {"2", "c"}}},
        {"vertical bar sensed", "p|q\n1|2,5\n2|3,5\n", {}, {}, {"p", "q"}, "NS", {{"1", "2,5"}, {"2", "3,5"}}},
        {"space runs combined", "  x   y\n  1   2  \n 3 4\n", {}, {}, {"x", "y"}, "NN", {{"1", "2"}, {"3", "4"}}},
        {"every space separates", "x  y\n1  2\n", {{15, 3}, {47, 0}}, {}, {"x", "V2", "y"}, "NNN",
         {{"1", ".", "2"}}},
        {"custom delimiter, no quote character", "a#b\n\"x#y\n", {{15, '#'}, {18, 0}, {16, 2}}, {}, {"V1", "V2"}, "SS",
         {{"a", "b"}, {"\"x", "y"}}},
        {"byte-order mark before the names", kBom + "id,name\n1,Zo\xC3\xAB\n", {}, {}, {"id", "name"}, "NS",
         {{"1", "Zo\xC3\xAB"}}},
        // A file of texts only: its first row names the columns, as pandas and spreadsheet imports
        // take it, when the names are all given and all different; otherwise it is data.
        {"all rows text: the first row names the columns", "x,y\nz,w\n", {}, {}, {"x", "y"}, "SS", {{"z", "w"}}},
        {"all rows text, a name repeated: no names", "x,X\nz,w\n", {}, {}, {"V1", "V2"}, "SS", {{"x", "X"}, {"z", "w"}}},
        {"all rows text, a name empty: no names", "x,\nz,w\n", {}, {}, {"V1", "V2"}, "SS", {{"x", "<na>"}, {"z", "w"}}},
        {"a single row of text is data", "x,y\n", {}, {}, {"V1", "V2"}, "SS", {{"x", "y"}}},
        {"names made up", "1,2\n3,4\n", {{16, 2}}, {}, {"V1", "V2"}, "NN", {{"1", "2"}, {"3", "4"}}},
        {"first row forced as names", "x,y\nz,w\n", {{16, 1}}, {}, {"x", "y"}, "SS", {{"z", "w"}}},
        {"empty and repeated names", "a,,a,A\n1,2,3,4\n", {}, {}, {"a", "V2", "a_2", "A_3"}, "NNNN",
         {{"1", "2", "3", "4"}}},
        {"missing text '.' in numbers only", "x,s\n.,.\n1,a\n", {}, {}, {"x", "s"}, "NS", {{".", "."}, {"1", "a"}}},
        {"extended missing values", "x\n.a\n.Z\n.\n5\n", {}, {{17, "extended"}}, {"x"}, "N",
         {{".a"}, {".z"}, {"."}, {"5"}}},
        {"missing text compared without case", "x\nNA\nna\n5\n", {}, {{17, "NA"}}, {"x"}, "N", {{"."}, {"."}, {"5"}}},
        {"no missing text: '.' is text", "x,n\n.,1\n5,2\n", {}, {{17, "none"}}, {"x", "n"}, "SN",
         {{".", "1"}, {"5", "2"}}},
        {"empty fields missing, quoted empty string kept", "n,s\n,\"\"\n1,\n2,z\n", {}, {}, {"n", "s"}, "NS",
         {{".", ""}, {"1", "<na>"}, {"2", "z"}}},
        {"decimal comma and thousands point", "v;w\n1.234,5;x\n-0,25;y\n", {{22, ','}, {23, '.'}}, {}, {"v", "w"},
         "NS", {{"1234.5", "x"}, {"-0.25", "y"}}},
        {"thousands groups checked", "v,w\n\"1,234,567.5\",\"1,23\"\n2,3\n", {{23, ','}}, {}, {"v", "w"}, "NS",
         {{"1234567.5", "1,23"}, {"2", "3"}}},
        {"leading zeros and long integers stay text", "zip,id,n\n007,12345678901234567,9007199254740992\n1,2,3\n",
         {}, {}, {"zip", "id", "n"}, "SSN", {{"007", "12345678901234567", "9007199254740992"}, {"1", "2", "3"}}},
        {"numbers with exponent, sign, blanks and infinity", "v\n+1.5e3\n -2 \n.5\ninf\n", {}, {}, {"v"}, "N",
         {{"1500"}, {"-2"}, {"0.5"}, {"inf"}}},
        {"ISO dates, times and date-times", "d,t,m\n2020-03-05,14:07:09.250,2020-03-05T14:07:09Z\n"
                                            "1899-12-30,00:00,2020-03-05 00:00:00.5\n",
         {}, {}, {"d", "t", "m"}, "DTM",
         {{"2020-03-05", "14:07:09.250", "2020-03-05 14:07:09.000"},
          {"1899-12-30", "00:00:00.000", "2020-03-05 00:00:00.500"}}},
        {"dates by the reading patterns, two-digit years by the pivot", "d,m\n12/25/2008,12/25/2008 2:30 PM\n"
                                                                        "1/2/29,1/2/30 14:30\n",
         {}, {}, {"d", "m"}, "DM", {{"2008-12-25", "2008-12-25 14:30:00.000"}, {"2029-01-02", "1930-01-02 14:30:00.000"}}},
        {"date and date-time mix to date-time; date and number to text", "m,x\n2020-01-01,2020-01-01\n"
                                                                         "2020-01-02 10:00,17\n",
         {}, {}, {"m", "x"}, "MS", {{"2020-01-01 00:00:00.000", "2020-01-01"}, {"2020-01-02 10:00:00.000", "17"}}},
        {"impossible dates are text", "d,n\n2020-02-30,1\n2020-02-28,2\n", {}, {}, {"d", "n"}, "SN",
         {{"2020-02-30", "1"}, {"2020-02-28", "2"}}},
        {"lines skipped, labels from the second row", "junk line\nmore, junk\na,b\nAge,Name\n1,x\n", {{97, 2}, {98, 1}},
         {}, {"a", "b"}, "NS", {{"1", "x"}}},
        {"invalid UTF-8 in skipped lines is never read", "caf\xE9\nx,y\n1,2\n", {{97, 1}}, {}, {"x", "y"}, "NN",
         {{"1", "2"}}},
        {"short rows padded, empty extra fields ignored, blank lines skipped", "a,b,c\n1,2\n\n3,4,5,,\n6,7,8\n", {}, {},
         {"a", "b", "c"}, "NNN", {{"1", "2", "."}, {"3", "4", "5"}, {"6", "7", "8"}}},
        {"text after a closing quote is kept", "a,b\n\"x\"y,z\n", {{16, 2}}, {}, {"V1", "V2"}, "SS", {{"a", "b"}, {"xy", "z"}}},
        {"blanks before an opening quote", "a, \"b,c\"\nx, \"y\"\n", {{16, 2}}, {}, {"V1", "V2"}, "SS",
         {{"a", "b,c"}, {"x", "y"}}},
    };
}

TEST(DelimitedReader, ReadsTheCasesOfTheTable) {
    TempDir dir;
    for (const ReadCase &c : read_cases()) {
        SCOPED_TRACE(c.title);
        FakeOptions opts;
        for (auto [r, v] : c.values) opts.set(r, v);
        for (auto [r, t] : c.texts) opts.set(r, t);
        Table t = read_file(dir.file("case.csv", c.content), opts);
        ASSERT_TRUE(t.status) << t.status.message;
        EXPECT_EQ(names_of(t.dict), c.names);
        EXPECT_EQ(kinds_of(t.dict), c.kinds);
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(t.dict.case_count, static_cast<int64_t>(c.rows.size()));
    }
}

// A date, time or date-time read is the day value its text stands for, to the last bit: no
// guard against truncation is added (a value written and read back stays the same).
TEST(DelimitedReader, DateValuesAreExact) {
    TempDir dir;
    const double day_ms = 86400000.0;
    Table t = read_file(dir.file("exact.csv", "m,t\n"
                                              "2020-03-05 12:00:00,14:07:09.250\n"
                                              "2020-03-05T14:07:09.250Z,00:00:00.001\n"
                                              "1899-12-29 06:00,23:59:59.999\n"
                                              "12/25/2008 2:30 PM,6:00 PM\n"),
                        FakeOptions());
    ASSERT_TRUE(t.status) << t.status.message;
    EXPECT_EQ(kinds_of(t.dict), "MT");
    const std::vector<std::vector<double>> expected = {{43895.5, 50829250 / day_ms},
                                                       {43895.0 + 50829250 / day_ms, 1 / day_ms},
                                                       {-1.25, 86399999 / day_ms},
                                                       {39807.0 + 52200000 / day_ms, 0.75}};
    ASSERT_EQ(t.cells.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(t.rows[r][c]);
            EXPECT_EQ(t.cells[r][c].number, expected[r][c]);
        }
}

TEST(DelimitedReader, ReportsRenamesRaggedRowsAndBlankLinesOnce) {
    TempDir dir;
    FakeOptions opts;
    Table t = read_file(dir.file("r.csv", "a,a,c\n1,2\n\n3\n4,5,6,\n7,8,9\n"), opts, "", 2);
    ASSERT_TRUE(t.status) << t.status.message;
    ASSERT_EQ(t.warnings.size(), 4u);
    EXPECT_EQ(t.warnings[0], "Column 2 repeats the name \"a\"; it is named a_2");
    EXPECT_NE(t.warnings[1].find("2 records (the first on line 2) had fewer fields"), std::string::npos);
    EXPECT_NE(t.warnings[2].find("1 records (the first on line 5) ended with empty fields"), std::string::npos);
    EXPECT_EQ(t.warnings[3], "1 blank lines were skipped");
}

TEST(DelimitedReader, TypesAndWidthsOfTheDictionary) {
    TempDir dir;
    FakeOptions opts;
    opts.set(98, 1);
    Table t = read_file(dir.file("d.csv", "n,s,t\nCount,Label,When\n12.25,abc,10:00:00.5\n-1234,abcdef,11:00\n"), opts);
    ASSERT_TRUE(t.status) << t.status.message;
    const auto &v = t.dict.vars;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].source_type, qxe::kVNumber);
    EXPECT_EQ(v[0].width, 8);  // room for every value with the column's decimals: "-1234.00"
    EXPECT_EQ(v[0].decimals, 2);
    EXPECT_EQ(v[0].label, "Count");
    EXPECT_EQ(v[1].source_type, qxe::kVString);
    EXPECT_EQ(v[1].width, 6);
    EXPECT_EQ(v[2].source_type, qxe::kVTime);
    EXPECT_EQ(v[2].decimals, 3);
}

struct BadCase {
    const char *title;
    std::string content;
    std::vector<std::pair<int, int>> values;
    std::string message;  // a part of the error message
};

TEST(DelimitedReader, MalformedInputsFailWithAClearMessage) {
    TempDir dir;
    const std::vector<BadCase> cases = {
        {"over-long row", "a,b\n1,2\n3,4,5\n", {}, "bad.csv, line 3: it has more fields than the 2 names of the first row"},
        {"over-long row after the examined lines", "a,b\n1,2\n3,4,5\n", {{21, 1}}, "bad.csv, line 3: it has 3 fields; the file has 2 variables"},
        {"unterminated quote", "a,b\n1,\"oops\n2,3\n", {}, "bad.csv, line 2: a quoted field is not closed before the end of the file"},
        {"invalid UTF-8", "a,b\n1,2\n3,caf\xE9\n", {}, "bad.csv, line 3: the text is not valid UTF-8 (byte 0xE9)"},
        {"overlong UTF-8 form", "a\n\xC0\xAF\n", {}, "bad.csv, line 2: the text is not valid UTF-8 (byte 0xC0)"},
        {"NUL bytes", std::string("a,b\n1,\0\x01\n", 9), {}, "bad.csv, line 2: the file holds NUL bytes; it is not a text file"},
        {"NUL inside quotes", std::string("a\n\"x\0\"\n", 7), {}, "the file holds NUL bytes"},
        {"empty file", "", {}, "bad.csv: it is empty"},
        {"only blank lines", "\n\r\n\n", {}, "bad.csv: it holds no data"},
        {"value that contradicts the examined lines", "x\n1\n2\nabc\n", {{21, 2}},
         "bad.csv, line 4: variable x (column 1): \"abc\" is not a number. The type was decided from the first 2 records: "
         "raise the number of lines to examine (max-lines-rd, 0 examines the whole file)"},
        {"date that contradicts the examined lines", "d\n2020-01-01\n12:00\n", {{21, 1}}, "\"12:00\" is not a date"},
        {"string wider than the examined lines", "s\nab\nabcdef\n", {{21, 1}}, "the text is 6 bytes long, wider than the 2"},
        {"non-ASCII delimiter", "a\n", {{15, -20}}, "The delimiter for reading text must be an ASCII character"},
        {"too many fields", std::string(1000000, ',') + "\n", {}, "bad.csv, line 1: it has more than 1000000 fields"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.title);
        FakeOptions opts;
        for (auto [r, v] : c.values) opts.set(r, v);
        Table t = read_file(dir.file("bad.csv", c.content), opts);
        ASSERT_FALSE(t.status);
        EXPECT_NE(t.status.message.find(c.message), std::string::npos) << t.status.message;
    }
}

TEST(DelimitedReader, MissingTextLaterInAnExaminedColumnIsFine) {
    TempDir dir;
    FakeOptions opts;
    opts.set(21, 1);
    Table t = read_file(dir.file("m.csv", "x\n1\n.\n\n3\n"), opts);
    ASSERT_TRUE(t.status) << t.status.message;
    EXPECT_EQ(t.rows, (Rows{{"1"}, {"."}, {"3"}}));
    EXPECT_EQ(t.dict.case_count, -1);  // not all of the file was examined
}

TEST(DelimitedReader, HugeFieldIsRefused) {
    TempDir dir;
    std::string content = "a\n\"" + std::string((16u << 20) + 10, 'x') + "\"\n";
    FakeOptions opts;
    Table t = read_file(dir.file("huge.csv", content), opts);
    ASSERT_FALSE(t.status);
    EXPECT_NE(t.status.message.find("huge.csv, line 2: a field longer than 16 MB (is a quote left open?)"), std::string::npos)
        << t.status.message;
}

TEST(DelimitedReader, ConvertsCharacterSetsAndCountsProblems) {
    TempDir dir;
    FakeOptions opts;
    opts.set(16, 1);  // names in the first row
    Table latin = read_file(dir.file("l1.csv", "name\ncaf\xE9\n"), opts, "ISO-8859-1");
    ASSERT_TRUE(latin.status) << latin.status.message;
    EXPECT_EQ(latin.rows, (Rows{{"caf\xC3\xA9"}}));

    // 0x81 has no character in windows-1252: substituted and counted, within the allowance.
    Table cp = read_file(dir.file("cp.csv", "name\na\x81z\nb\x81\x81z\n"), opts, "WINDOWS-1252");
    ASSERT_TRUE(cp.status) << cp.status.message;
    EXPECT_EQ(cp.rows, (Rows{{"a?z"}, {"b??z"}}));
    EXPECT_EQ(cp.counters.input_data, 3);
    EXPECT_EQ(cp.counters.substitutions_left, 97);

    Table stop = read_file(dir.file("cp.csv", "name\nok\na\x81z\n"), FakeOptions().set(16, 1).set(93, 0), "WINDOWS-1252");
    ASSERT_FALSE(stop.status);
    EXPECT_NE(stop.status.message.find("cp.csv, line 3: Reading WINDOWS-1252: a character cannot be converted"),
              std::string::npos)
        << stop.status.message;
    Table over = read_file(dir.file("cp.csv", "name\na\x81z\nb\x81\x81z\n"), opts, "WINDOWS-1252", 1000, 2);
    ASSERT_FALSE(over.status);
    EXPECT_NE(over.status.message.find("cp.csv, line 3: Reading WINDOWS-1252: more characters cannot be converted"),
              std::string::npos)
        << over.status.message;

    // Invalid UTF-8 in a file named as UTF-8 by the user is substituted like any other set.
    Table named = read_file(dir.file("u.csv", "name\ncaf\xE9\n"), opts, "UTF-8");
    ASSERT_TRUE(named.status) << named.status.message;
    EXPECT_EQ(named.rows, (Rows{{"caf?"}}));
    EXPECT_EQ(named.counters.input_data, 1);

    // UTF-16 with its byte-order mark; characters cut by the read chunks must survive.
    std::string u16 = "\xFF\xFE";
    std::string text = "k,v\n";
    for (int i = 0; i < 300000; ++i) text += "\xC3\xA9,1\n";  // "é,1"
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned cp = c;
        if (c >= 0xC0) cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu), i += 2;
        else ++i;
        u16 += static_cast<char>(cp & 0xFF);
        u16 += static_cast<char>(cp >> 8);
    }
    Table wide = read_file(dir.file("u16.csv", u16), opts);
    ASSERT_TRUE(wide.status) << wide.status.message;
    ASSERT_EQ(wide.rows.size(), 300000u);
    EXPECT_EQ(wide.rows[299999], (std::vector<std::string>{"\xC3\xA9", "1"}));
    EXPECT_EQ(wide.counters.input_data, 0);
}

// Substitutions are charged when their record is delivered: not by the dictionary pass, not for
// text read ahead, and again by every pass over the data.
TEST(DelimitedReader, SubstitutionsAreChargedPerRecordDelivered) {
    TempDir dir;
    std::string path = dir.file("cp.csv", "n,s\n1,a\x81\n2,b\n3,c\x81\n");
    FakeOptions opts;
    EncodingCounters counters;
    counters.substitutions_left = 10;
    DriverContext ctx;
    ctx.options = &opts;
    ctx.counters = &counters;
    ctx.input_charset = "WINDOWS-1252";
    Status st;
    auto reader = qxe::delimited::open_delimited_reader(path, ctx, st);
    ASSERT_TRUE(reader) << st.message;
    qxe::Dictionary dict;
    ASSERT_TRUE(reader->read_dictionary(dict, ctx));
    EXPECT_EQ(counters.substitutions_left, 10);
    EXPECT_EQ(counters.input_data, 0);
    for (int pass = 1; pass <= 2; ++pass) {
        qxe::RecordBatch batch(2, 1);
        Status err;
        ASSERT_EQ(reader->read(batch, ctx, err), 1);
        EXPECT_EQ(counters.input_data, 2 * pass - 1);
        batch.clear();
        ASSERT_EQ(reader->read(batch, ctx, err), 1);
        EXPECT_EQ(counters.input_data, 2 * pass - 1);
        batch.clear();
        ASSERT_EQ(reader->read(batch, ctx, err), 1);
        EXPECT_EQ(counters.input_data, 2 * pass);
        ASSERT_TRUE(reader->rewind(ctx));
    }
    EXPECT_EQ(counters.substitutions_left, 6);
}

// Records, quotes, CR LF pairs and UTF-8 characters that the reader's buffer cuts; a rewind
// delivers the same records again.
TEST(DelimitedReader, RecordsAcrossBufferBoundariesAndRewind) {
    TempDir dir;
    std::string content = "id,text,x\r\n";
    const int n = 120000;
    for (int i = 0; i < n; ++i)
        content += std::to_string(i) + ",\"l\xC3\xA9ne " + std::to_string(i) + "\r\n\"\"q\"\"\"," +
                   std::to_string(i) + ".5\r\n";
    std::string path = dir.file("big.csv", content);
    FakeOptions opts;
    DriverContext ctx;
    ctx.options = &opts;
    Status st;
    auto reader = qxe::delimited::open_delimited_reader(path, ctx, st);
    ASSERT_TRUE(reader) << st.message;
    qxe::Dictionary dict;
    ASSERT_TRUE(reader->read_dictionary(dict, ctx));
    EXPECT_EQ(kinds_of(dict), "NSN");
    EXPECT_EQ(reader->case_count(), n);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        qxe::RecordBatch batch(3, 777);
        int64_t seen = 0;
        for (;;) {
            batch.clear();
            Status err;
            int64_t got = reader->read(batch, ctx, err);
            ASSERT_GE(got, 0) << err.message;
            if (got == 0) break;
            for (size_t r = 0; r < batch.rows(); ++r, ++seen) {
                ASSERT_EQ(batch.cell(r, 0).number, static_cast<double>(seen));
                ASSERT_EQ(batch.string(r, 1), "l\xC3\xA9ne " + std::to_string(seen) + "\r\n\"q\"");
                ASSERT_EQ(batch.cell(r, 2).number, static_cast<double>(seen) + 0.5);
            }
        }
        EXPECT_EQ(seen, n);
        EXPECT_DOUBLE_EQ(reader->progress(), 1.0);
        ASSERT_TRUE(reader->rewind(ctx));
    }
}

TEST(DelimitedReader, IsInTheTableOfFormats) {
    const qxe::FormatEntry *d = qxe::find_format(QXF_DELIMITED);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "ASCII/Text File - Delimited");
    EXPECT_TRUE(d->open_reader);
    EXPECT_TRUE(d->make_writer);
}

}  // namespace
