// Fixed-format text and the QX schema (engine codes 19, 46, 53, 55): the schema language, reading
// hand-made files, write-then-read round trips, and values that do not fit their fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/day_number.h"
#include "engine/formats/text/qx_schema.h"
#include "tests/engine/formats/text/text_output_support.h"

namespace {

using namespace text_output_test;

// The year goes to date_from_mdy counted from 1900, so 2020 is passed as 120 and year 1 as -1899.
// The result comes back through v, and a non-zero return is recorded as a test failure without
// stopping the test.
double date(int y, int m, int d) {
    double v = 0;
    EXPECT_EQ(date_from_mdy(m, d, y - 1900, &v), 0);
    return v;
}

// A date-time as the readers build it: the day plus the exact milliseconds of the day.
double datetime(int y, int m, int d, int h, int mi, int s, int ms) {
    // Year 0 stands for a plain time of day and gives day 0 without asking for a date. For
    // example, datetime(0, 0, 0, 13, 7, 9, 250) is 47229250 / 86400000.
    double day = y == 0 ? 0.0 : date(y, m, d);
    // The milliseconds are added up as integers and divided once, so the fraction is rounded a
    // single time. The tests compare the values read back for exact equality, and summing separate
    // fractions for hours, minutes and seconds could differ in the last bit.
    double f = static_cast<double>(((h * 60LL + mi) * 60 + s) * 1000 + ms) / 86400000.0;
    // For a day before day zero the fraction moves away from zero: day -1 at 06:00 becomes -1.25,
    // not -0.75. The whole part then still names the day, and the size of the fraction is still
    // the time of day.
    return day >= 0 ? day + f : day - f;
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The example of engine/formats/text/README.md.
const char *const kReadmeSchema =
    "qx-schema 1\n"
    "data \"survey.dat\"\n"
    "layout fixed\n"
    "record-length 44\n"
    "line-ending lf\n"
    "encoding \"UTF-8\"\n"
    "missing none\n"
    "decimal-point \".\"\n"
    "cases 2\n"
    "label \"Household survey 2020\"\n"
    "# variable name start width type decimals\n"
    "variable id        1  5 number   0\n"
    "variable name      7 12 string   0 label \"Full name\"\n"
    "variable born     20 10 date     0 pattern \"%2m/%2d/%4Y\" label \"Date of birth\"\n"
    "variable income   31  9 number   2\n"
    "variable \"in at\" 41  4 time     0 pattern \"%2H%2M\"\n"
    "end\n";

// The last variable reaches the limit exactly: it starts in column 41 with width 4, so it ends in
// column 44, which is the record length. Its name contains a blank and therefore has to be quoted
// in the schema.
TEST(QxSchemaTest, ParsesTheDocumentedExample) {
    Schema s;
    std::string error;
    ASSERT_TRUE(parse_schema(kReadmeSchema, s, error)) << error;
    EXPECT_EQ(s.data_file, "survey.dat");
    EXPECT_EQ(s.record_length, 44);
    EXPECT_EQ(s.encoding, "UTF-8");
    EXPECT_EQ(s.missing, "none");
    EXPECT_EQ(s.cases, 2);
    EXPECT_EQ(s.label, "Household survey 2020");
    ASSERT_EQ(s.vars.size(), 5u);
    EXPECT_EQ(s.vars[1].name, "name");
    EXPECT_EQ(s.vars[1].label, "Full name");
    EXPECT_EQ(s.vars[1].type, SchemaType::kString);
    EXPECT_EQ(s.vars[2].pattern, "%2m/%2d/%4Y");
    EXPECT_EQ(s.vars[3].decimals, 2);
    EXPECT_EQ(s.vars[4].name, "in at");
    EXPECT_EQ(s.vars[4].start, 41);
    EXPECT_EQ(s.vars[4].type, SchemaType::kTime);
}

TEST(QxSchemaTest, RefusesMalformedSchemasNamingTheLine) {
    const std::string head = "qx-schema 1\n";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", "line 1: this is not a QX schema: it is empty"},
        {"# only a comment\nvariable a 1 1 number\n", "line 2: this is not a QX schema"},
        {"qx-schema 2\nend\n", "line 1: schema version 2 is not one"},
        {"qx-schema\n", "line 1: qx-schema must be followed by a version number"},
        {head + "variable a 1 2 number\n", "line 2: the schema has no end line"},
        {head + "variable a 1 x number\nend\n", "line 2: the width of \"a\" must be a whole number"},
        {head + "variable a 0 2 number\nend\n", "line 2: the start of \"a\""},
        {head + "variable a 1 2 money\nend\n", "line 2: unknown type \"money\""},
        {head + "variable a 1 2\nend\n", "line 2: a variable line needs a name, a start, a width and a type"},
        {head + "variable a 1 2 string 1\nend\n", "line 2: only number variables have decimals"},
        {head + "variable a 1 3 number 3\nend\n", "line 2: \"a\" cannot hold 3 decimals in a width of 3"},
        {head + "variable a 1 2 number pattern \"%Y\"\nend\n", "line 2: only date, time and datetime"},
        {head + "variable a 1 2 number 0 colour red\nend\n", "line 2: unexpected \"colour\""},
        {head + "variable a 1 8 date label \"x\" label \"y\"\nend\n", "line 2: label is given twice"},
        {head + "colour red\nend\n", "line 2: unknown word \"colour\""},
        {head + "data a.dat\ndata b.dat\nvariable a 1 1 number\nend\n", "line 3: data is given twice (first on line 2)"},
        {head + "data\nend\n", "line 2: data takes one value"},
        {head + "variable a 1 1 number\nvariable a 3 1 string\nend\n", "line 3: the variable name \"a\" is used already on line 2"},
        {head + "record-length 5\n\nvariable a 1 2 number\nvariable b 4 3 number\nend\n",
         "line 5: \"b\" ends in column 6, beyond the record length 5"},
        {head + "label \"open\nend\n", "line 2: a quoted text is not closed"},
        {head + "label \"a\\qb\"\nend\n", "line 2: unknown escape \\q"},
        {head + "label \"a\\x4\"\nend\n", "line 2: \\x must be followed by two hexadecimal digits"},
        {head + "label ab\"c\nend\n", "line 2: a quote inside a word"},
        {head + "label \"a\x01\"\nend\n", "line 2: a control character in a quoted text"},
        {head + "label \"\xC3\x28\"\nend\n", "line 2: the text is not valid UTF-8"},
        {head + "variable a 1 1 number\nend\nvariable b 2 1 number\n", "line 4: text after the end line (line 3)"},
        {head + "variable a 1 1 number\nend extra\n", "line 3: end takes no value"},
        {head + "end\n", "line 2: the schema describes no variables"},
        {head + "line-ending none\nvariable a 1 1 number\nend\n", "line 2: records without line endings need a record-length"},
        {head + "line-ending cr\nvariable a 1 1 number\nend\n", "line 2: line-ending must be lf, crlf or none, not \"cr\""},
        {head + "delimiter ;\nvariable a 1 1 number\nend\n", "line 2: delimiter is only for the delimited layout"},
        {head + "layout delimited\nrecord-length 4\nvariable a 1 1 number\nend\n",
         "line 3: record-length is only for the fixed layout"},
        {head + "layout delimited\ndelimiter ,,\nvariable a 1 1 number\nend\n", "line 3: delimiter must be one character or tab"},
        {head + "layout delimited\nquote \",\"\nvariable a 1 1 number\nend\n",
         "line 3: the quote character and the delimiter must differ"},
        {head + "layout delimited\nvariable a 2 1 number\nvariable b 2 1 number\nend\n",
         "line 4: field 2 is described twice (also on line 3)"},
        {head + "cases -1\nvariable a 1 1 number\nend\n", "line 2: cases must be a whole number"},
        {head + "variable a 1 1048577 string\nend\n", "line 2: the width of \"a\" must be a whole number from 1 to 1048576"},
    };
    // Schema and error are created anew for each case, so a message left by an earlier one cannot
    // satisfy a later check. The EXPECT macros let the remaining cases run after a failure.
    for (const Case &c : cases) {
        Schema s;
        std::string error;
        EXPECT_FALSE(parse_schema(c.text, s, error)) << c.text;
        EXPECT_TRUE(has(error, c.expected)) << "schema:\n" << c.text << "\nmessage: " << error;
    }
}

// format_schema and parse_schema have to undo each other. The values are chosen to need quoting or
// escaping, or to differ from plain settings, so a change to one function without the other shows
// up here.
TEST(QxSchemaTest, WrittenSchemasReadBackUnchanged) {
    Schema s;
    s.data_file = "my data/x \"1\".dat";
    s.layout = SchemaLayout::kDelimited;
    s.line_ending = SchemaLineEnding::kCrLf;
    s.encoding = "ISO-8859-1";
    s.has_missing = true;
    s.missing = "N/A #1";
    s.decimal_point = ',';
    s.delimiter = '\t';
    s.quote = '\'';
    s.header_rows = 1;
    // The count is larger than 32 bits can hold (4294967295 at most), so it would come back
    // changed if it passed through a 32-bit integer on the way.
    s.cases = 12345678901;
    // The parser refuses raw control characters inside a quoted text, so the line break and the
    // tab have to be written as escapes. The quote and the backslash need escaping too, because
    // both have a meaning in a quoted text. The é checks that UTF-8 passes through unchanged.
    s.label = "Label with \"quotes\", a \\ and\na line break\ttab \x7f and é";
    // Names that a careless writer would leave bare: one with a blank, one that starts like a
    // comment, one with a quote inside, which the parser refuses in an unquoted word, and one made
    // of digits.
    const char *names[] = {"plain", "with blank", "#hash", "quote\"d", "ünï", "123"};
    for (int i = 0; i < 6; ++i) {
        SchemaVariable v;
        v.name = names[i];
        // In the delimited layout start is a field number, and describing the same field twice is
        // refused, so the six variables take fields 1 to 6.
        v.start = i + 1;
        v.width = 10 + i;
        v.type = i == 2 ? SchemaType::kDateTime : i == 1 ? SchemaType::kString : SchemaType::kNumber;
        // The parser accepts decimals for number variables and a pattern for date, time and
        // datetime variables, and refuses them elsewhere. Decimals therefore go to variable 0, a
        // number, and the pattern to variable 2, the datetime.
        v.decimals = i == 0 ? 4 : 0;
        if (i == 2) v.pattern = "%Y-%m-%d [%H:%M]";
        v.label = i == 3 ? "\x01 control" : "";
        s.vars.push_back(v);
    }
    std::string text = format_schema(s), error;
    Schema back;
    ASSERT_TRUE(parse_schema(text, back, error)) << error << "\n" << text;
    EXPECT_EQ(back.data_file, s.data_file);
    EXPECT_EQ(back.line_ending, s.line_ending);
    EXPECT_EQ(back.encoding, s.encoding);
    EXPECT_EQ(back.missing, s.missing);
    EXPECT_EQ(back.decimal_point, ',');
    EXPECT_EQ(back.delimiter, '\t');
    EXPECT_EQ(back.quote, '\'');
    EXPECT_EQ(back.header_rows, 1);
    EXPECT_EQ(back.cases, s.cases);
    EXPECT_EQ(back.label, s.label);
    // The loop below indexes both lists with the same i, so a difference in size has to end the
    // test here.
    ASSERT_EQ(back.vars.size(), s.vars.size());
    for (size_t i = 0; i < s.vars.size(); ++i) {
        EXPECT_EQ(back.vars[i].name, s.vars[i].name);
        EXPECT_EQ(back.vars[i].start, s.vars[i].start);
        EXPECT_EQ(back.vars[i].width, s.vars[i].width);
        EXPECT_EQ(back.vars[i].type, s.vars[i].type);
        EXPECT_EQ(back.vars[i].decimals, s.vars[i].decimals);
        EXPECT_EQ(back.vars[i].pattern, s.vars[i].pattern);
        EXPECT_EQ(back.vars[i].label, s.vars[i].label);
    }
    // The format's sniffer has to recognise what format_schema writes. The second probe begins
    // with the same nine letters but goes on as a longer word, "qx-schemata", so comparing the
    // prefix alone is not enough. The assertion also keeps a missing entry or an empty sniff from
    // being called.
    const FormatEntry *d = find_format(QXF_SCHEMA_FIXED);
    ASSERT_TRUE(d != nullptr && d->sniff);
    EXPECT_TRUE(d->sniff(reinterpret_cast<const unsigned char *>(text.data()), text.size()));
    EXPECT_FALSE(d->sniff(reinterpret_cast<const unsigned char *>("qx-schemata"), 11));
}

// ---- Reading ---------------------------------------------------------------------------------

TEST(FixedTextReadTest, ReadsFieldsByColumnThroughEitherFile) {
    TempDir dir;
    dir.file("people.qxs",
             "qx-schema 1\n"
             "data people.dat\n"
             "record-length 30\n"
             "line-ending crlf\n"
             "missing extended\n"
             "variable id     1 4 number\n"
             "variable name   6 8 string\n"
             "variable born  15 10 date 0 pattern \"%Y-%m-%d\"\n"
             "variable score 26 5 number 2 label \"Test score\"\n"
             "end\n");
    // Fields in columns 1-4, 6-13, 15-24 and 26-30, one blank between them.
    auto line = [](std::vector<std::string> fields) {
        std::string r;
        // The blank goes before each field except the first, which is recognised by r still being
        // empty. This holds because the first field of each record here is four characters long;
        // an empty one would lose the blank after it and shift the columns.
        for (const auto &f : fields) r += (r.empty() ? "" : " ") + f;
        return r;
    };
    // The data are looser than the schema on purpose. A UTF-8 byte order mark comes first and must
    // not become part of the id. The fourth record ends in a bare line feed although the schema
    // says crlf, and it stops after the name, so the date and the score lie beyond its end. The
    // last record has no line ending at all.
    dir.file("people.dat", "\xEF\xBB\xBF" + line({"   1", "Ann     ", "1980-02-29", "12.50"}) + "\r\n" +
                               line({"  -2", " Bob    ", "2000-12-31", "   .b"}) + "\r\n" +
                               line({"   .", "        ", "          ", "     "}) + "\r\n" +
                               line({"1e3 ", "Zo\xC3\xAB"}) + "\n" +
                               line({"  +7", "        ", "          ", "-0.25"}));
    // Trailing blanks are padding and are dropped, while the leading blank of " Bob" belongs to
    // the value. A blank number or date is missing, but a blank string is an empty string. Under
    // "missing extended" a lone "." is the plain missing value and ".b" is the second lettered
    // one, hence kMissingA + 1. Numbers may carry an exponent or a plus sign: "1e3" is 1000.
    const Rows expected = {
        {Value::num(1), Value::str("Ann"), Value::num(date(1980, 2, 29)), Value::num(12.5)},
        {Value::num(-2), Value::str(" Bob"), Value::num(date(2000, 12, 31)), Value::miss(kMissingA + 1)},
        {Value::miss(), Value::str(""), Value::miss(), Value::miss()},
        {Value::num(1000), Value::str("Zo\xC3\xAB"), Value::miss(), Value::miss()},
        {Value::num(7), Value::str(""), Value::miss(), Value::num(-0.25)},
    };
    // The schema as the main file (46), and the data file with its schema beside it (53, 19).
    for (auto [code, file] : {std::pair{46, "people.qxs"}, std::pair{53, "people.dat"}, std::pair{19, "people.dat"}}) {
        Context c;
        Table t = read_all(code, dir.path(file), c, 2);
        ASSERT_TRUE(t.status) << t.status.message;
        EXPECT_EQ(t.rows, expected) << "code " << code;
        // The name is the file name without its extension, which is the same whether the schema or
        // the data file was opened.
        EXPECT_EQ(t.dict.name, "people");
        ASSERT_EQ(t.dict.vars.size(), 4u);
        EXPECT_EQ(t.dict.vars[1].target_type, kTString);
        EXPECT_EQ(t.dict.vars[2].target_type, kTDate);
        EXPECT_EQ(t.dict.vars[3].decimals, 2);
        EXPECT_EQ(t.dict.vars[3].label, "Test score");
    }
}

TEST(FixedTextReadTest, ReadsDelimitedFieldsWithQuotesAndLineBreaks) {
    TempDir dir;
    // In this layout start counts fields, not columns. Variable c is field 3, and field 2 has no
    // description, so its texts x, y and z are passed over. The header row is skipped before the
    // first record.
    dir.file("d.qxsd",
             "qx-schema 1\n"
             "data d.csv\n"
             "layout delimited\n"
             "delimiter ;\n"
             "decimal-point \",\"\n"
             "header-rows 1\n"
             "missing \"NA\"\n"
             "variable a 1 5 number\n"
             "variable c 3 10 string\n"
             "end\n");
    // A doubled quote inside quotes stands for one quote, and a line break inside quotes belongs
    // to the value instead of ending the record. "na" matches the missing text NA although the
    // case differs. For strings an empty field without quotes is missing, as in the third record,
    // while "" is an empty string, as in the last one, which also has no line ending.
    dir.file("d.csv",
             "a;b;c\n"
             "1,5;x;\"he said \"\"hi\"\"\"\n"
             "na;y;\"two\r\nlines; one field\"\r\n"
             ";z;\n"
             "-3;;\"\"");
    Context c;
    Table t = read_all(55, dir.path("d.qxsd"), c);
    ASSERT_TRUE(t.status) << t.status.message;
    const Rows expected = {{Value::num(1.5), Value::str("he said \"hi\"")},
                           {Value::miss(), Value::str("two\r\nlines; one field")},
                           {Value::miss(), Value::miss()},
                           {Value::num(-3), Value::str("")}};
    EXPECT_EQ(t.rows, expected);
}

// Records are numbered from 1. With line-ending none the position comes from the length alone: ten
// bytes in records of 4 make two whole records and a third with 2 of its 4 bytes. A declared
// number of cases is checked too, so two records under "cases 3" is an error even though both can
// be read. A date has to exist as well as match the pattern, which is why 30 February is refused.
TEST(FixedTextReadTest, ReportsBadDataWithFileRecordAndVariable) {
    struct Case {
        std::string schema, data, expected;
    } cases[] = {
        {"variable n 1 4 number\n", "  12\n12a \n", "data.dat, record 2: variable n (columns 1-4): \"12a\" is not a number"},
        {"variable n 1 4 number\n", "1 2 \n", "\"1 2\" is not a number"},
        {"variable n 1 4 number\n", " inf\n", "\"inf\" is not a number"},
        {"record-length 4\nvariable n 1 4 number\n", "1234\n12345\n", "data.dat, record 2: the record is 5 bytes long; the schema gives 4"},
        {"cases 3\nvariable n 1 4 number\n", "1\n2\n", "data.dat: it holds 2 records; its schema"},
        {"variable d 1 10 date 0 pattern \"%Y-%m-%d\"\n", "2020-02-30\n", "\"2020-02-30\" does not fit the pattern \"%Y-%m-%d\""},
        {"record-length 4\nline-ending none\nvariable n 1 4 number\n", "1234567812", "data.dat, record 3: the data end inside the record (2 of 4 bytes)"},
        {"layout delimited\nvariable s 1 4 string\n", "\"abc\n", "data.dat, record 1: a quoted field is not closed"},
        {"layout delimited\nvariable s 1 4 string\n", "\"ab\"c,1\n", "data.dat, record 1: text follows a closing quote"},
        {"encoding \"UTF-16\"\nvariable n 1 4 number\n", "1\n", "only character sets that contain ASCII"},
        {"encoding \"NO-SUCH-SET\"\nvariable n 1 4 number\n", "1\n", "NO-SUCH-SET"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        // The version and data lines are the same for all cases, so a case supplies just the lines
        // that matter to it.
        dir.file("data.qxs", "qx-schema 1\ndata data.dat\n" + c.schema + "end\n");
        dir.file("data.dat", c.data);
        Context ctx;
        Table t = read_all(46, dir.path("data.qxs"), ctx);
        EXPECT_FALSE(t.status) << c.schema;
        EXPECT_TRUE(has(t.status.message, c.expected)) << c.schema << "\nmessage: " << t.status.message;
    }

    // These failures concern the pair of files and not a record: a data file without a schema
    // beside it, a schema without a data line, a data file that does not exist, and a schema that
    // does not parse. The last message has to name the schema file and its line, not the data
    // file.
    TempDir dir;
    Context ctx;
    dir.file("lonely.dat", "1\n");
    EXPECT_TRUE(has(read_all(53, dir.path("lonely.dat"), ctx).status.message, "No QX schema was found for the data file"));
    dir.file("nodata.qxs", "qx-schema 1\nvariable n 1 1 number\nend\n");
    EXPECT_TRUE(has(read_all(46, dir.path("nodata.qxs"), ctx).status.message, "names no data file"));
    dir.file("gone.qxs", "qx-schema 1\ndata gone.dat\nvariable n 1 1 number\nend\n");
    EXPECT_TRUE(has(read_all(46, dir.path("gone.qxs"), ctx).status.message, "gone.dat"));
    dir.file("broken.qxs", "qx-schema 1\ndata x.dat\nvariable n 1 1 numbr\nend\n");
    EXPECT_TRUE(has(read_all(46, dir.path("broken.qxs"), ctx).status.message, "broken.qxs, line 3: unknown type"));
}

// ---- Writing and reading back ---------------------------------------------------------------

Dictionary mixed_dictionary() {
    Dictionary d;
    d.name = "mixed";
    d.label = "Mixed \"types\"";
    // The date is declared 8 wide although its pattern needs 10 characters, so the fixed layout
    // has to widen that field. The fixed round trip checks this in the schema it writes.
    d.vars = {var("id", kTLong, 6), var("x", kTDouble, 13, 3, "An x"), var("name", kTString, 10),
              var("d", kTDate, 8), var("t", kTTime, 12), var("dt", kTDateTime, 23)};
    return d;
}

Rows mixed_rows() {
    // The rows mix ordinary values with extremes: the first and last dates of years 1 to 9999, a
    // moment before 1900, and the last millisecond of a day. The final row fills its fields to the
    // brim: 999999 in 6 columns, -99999999.999 in 13 and ten letters in 10. The fourth row has
    // several kinds of missing value, which the two layouts bring back differently.
    return {
        {Value::num(1), Value::num(3.125), Value::str("Ann"), Value::num(date(2020, 3, 5)),
         Value::num(datetime(0, 0, 0, 13, 7, 9, 250)), Value::num(datetime(2020, 3, 5, 13, 7, 9, 250))},
        {Value::num(-22), Value::num(-0.001), Value::str("Zo\xC3\xAB \"q\""), Value::num(date(1, 1, 1)),
         Value::num(datetime(0, 0, 0, 0, 0, 0, 0)), Value::num(datetime(1, 1, 1, 23, 59, 59, 999))},
        {Value::num(0), Value::num(1234567.891), Value::str(""), Value::num(date(9999, 12, 31)),
         Value::num(datetime(0, 0, 0, 23, 59, 59, 999)), Value::num(datetime(1899, 12, 29, 6, 0, 0, 0))},
        {Value::miss(), Value::miss(kMissingA), Value::miss(), Value::miss(kMissingZ),
         Value::miss(kMissingUnderscore), Value::miss()},
        {Value::num(999999), Value::num(-99999999.999), Value::str("0123456789"), Value::num(date(1900, 2, 28)),
         Value::num(datetime(0, 0, 0, 8, 0, 0, 0)), Value::num(datetime(2000, 2, 29, 0, 0, 0, 1))},
    };
}

void use_millisecond_patterns(Options &o) {
    // The default time pattern, %0H:%0M:%0S, drops milliseconds, so values such as 13:07:09.250
    // would not come back equal without these two patterns.
    o.set(13, std::string("%0H:%0M:%0S.%0N")).set(14, std::string("%Y-%0m-%0d %0H:%0M:%0S.%0N"));
}

TEST(FixedTextRoundTripTest, FixedFormatGivesBackEveryValue) {
    TempDir dir;
    Context w;
    // With "extended" the lettered and underscore missing values keep their identity in the file.
    // A single missing text would merge them, as the delimited test shows.
    w.options.set(27, std::string("extended"));
    use_millisecond_patterns(w.options);
    Dictionary dict = mixed_dictionary();
    Rows rows = mixed_rows();
    Status st = write_all(46, dir.path("mixed.qxs"), dict, rows, w, 2);
    ASSERT_TRUE(st) << st.message;
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
    // One output path gives two files, with the data file named after the schema. The order is
    // part of the check: the data file is listed first.
    EXPECT_EQ(w.files.created, (std::vector<std::string>{dir.path("mixed.dat"), dir.path("mixed.qxs")}));

    std::string schema = slurp(dir.path("mixed.qxs"));
    EXPECT_TRUE(has(schema, "data \"mixed.dat\"\n")) << schema;
    EXPECT_TRUE(has(schema, "cases 5\n"));
    EXPECT_TRUE(has(schema, "missing extended\n"));
    EXPECT_TRUE(has(schema, "label \"Mixed \\\"types\\\"\"\n"));
    // The start follows from the fields before it, with one blank after each: 6 + 1 + 13 + 1 + 10
    // + 1 is 32, so d begins in column 33. Its width is the 10 characters of the pattern, not the
    // 8 of the dictionary.
    EXPECT_TRUE(has(schema, "variable d 33 10 date 0 pattern \"%2m/%2d/%4Y\"\n")) << schema;
    // Every record is as long as the schema says.
    std::string data = slurp(dir.path("mixed.dat"));
    Schema s;
    std::string error;
    ASSERT_TRUE(parse_schema(schema, s, error)) << error;
    // Counting line feeds gives the number of records because the fixed layout refuses strings
    // with line breaks. The length excludes the line feed, as record_length does.
    size_t start = 0, lines = 0;
    for (size_t nl; (nl = data.find('\n', start)) != std::string::npos; start = nl + 1, ++lines)
        EXPECT_EQ(static_cast<int64_t>(nl - start), s.record_length) << data.substr(start, nl - start);
    EXPECT_EQ(lines, rows.size());
    // The 55 bytes cover the first five fields and the blanks between them: 6 + 1 + 13 + 1 + 10 +
    // 1 + 10 + 1 + 12. Numbers are aligned to the right and strings to the left.
    EXPECT_EQ(data.substr(0, 55), "     1" + std::string(" ") + "        3.125" + " " + "Ann       " + " " + "03/05/2020" +
                                      " " + "13:07:09.250") << data;

    // The reader gets a new context without the writer's options, so the patterns and the
    // missing-value rule have to come from the schema.
    Context r;
    Table t = read_all(46, dir.path("mixed.qxs"), r, 3);
    ASSERT_TRUE(t.status) << t.status.message;
    rows[3][2] = Value::str("");  // a fixed field cannot tell a missing string from an empty one
    EXPECT_EQ(t.rows, rows);
    EXPECT_EQ(t.dict.label, "Mixed \"types\"");
    EXPECT_EQ(t.dict.vars[1].label, "An x");
}

TEST(FixedTextRoundTripTest, DelimitedSchemaKeepsDelimitersQuotesAndLineBreaks) {
    TempDir dir;
    Context w;
    w.options.set(27, std::string("NA"));
    w.options.set(38, 0);  // CR LF
    use_millisecond_patterns(w.options);
    Dictionary dict = mixed_dictionary();
    Rows rows = mixed_rows();
    // The string holds the delimiter, quotes, the record ending itself and a bare line feed. At 11
    // bytes it is also longer than the declared width of 10, which this layout does not refuse.
    rows[0][2] = Value::str("a, \"b\"\r\nc\nd");
    rows[1][1] = Value::num(0.1 + 0.2);          // 17 significant digits read back exactly
    // Fifteen digits are more than the declared width of 13, but a delimited field has no columns
    // to overflow.
    rows[2][1] = Value::num(123456789012345.0);
    Status st = write_all(55, dir.path("mixed.qxsd"), dict, rows, w);
    ASSERT_TRUE(st) << st.message;
    std::string data = slurp(dir.path("mixed.csv"));
    EXPECT_EQ(data.substr(0, data.find('\n') + 1), "id,x,name,d,t,dt\r\n");
    EXPECT_TRUE(has(data, "\"a, \"\"b\"\"\r\nc\nd\"")) << data;
    // A missing string is written as an empty field, not as NA, because NA could be a real text.
    // The empty string of the third row must come back as a different value, so the two may not be
    // written alike.
    EXPECT_TRUE(has(data, "\r\nNA,NA,,NA,NA,NA\r\n")) << data;
    std::string schema = slurp(dir.path("mixed.qxsd"));
    EXPECT_TRUE(has(schema, "layout delimited\nline-ending crlf\n")) << schema;
    EXPECT_TRUE(has(schema, "header-rows 1\n"));

    Context r;
    Table t = read_all(55, dir.path("mixed.qxsd"), r, 2);
    ASSERT_TRUE(t.status) << t.status.message;
    for (auto &row : rows)
        for (auto &v : row)
            if (v.missing != kPresent && !v.is_string) v.missing = kSysMissing;  // "NA" has one meaning
    EXPECT_EQ(t.rows, rows);
}

TEST(FixedTextRoundTripTest, DataFileCodesWriteTheSchemaBeside) {
    Dictionary dict;
    dict.vars = {var("n", kTInt, 4), var("s", kTString, 3)};
    Rows rows = {{Value::num(12), Value::str("abc")}, {Value::num(-5), Value::str("x")}};
    TempDir dir;
    {
        Context w;  // 19 without QX_TxtWriteSchema: the data alone, which cannot be read back
        ASSERT_TRUE(write_all(19, dir.path("plain.fix"), dict, rows, w).message.empty());
        EXPECT_EQ(w.files.created, std::vector<std::string>{dir.path("plain.fix")});
        EXPECT_EQ(slurp(dir.path("plain.fix")), "  12 abc\n  -5 x  \n");
        Context r;
        EXPECT_TRUE(has(read_all(19, dir.path("plain.fix"), r).status.message, "No QX schema was found"));
    }
    // The schema path replaces the extension of the data file, whatever that is: with.fix gives
    // with.qxs and data.qxsdat gives data.qxs.
    for (auto [code, name] : {std::pair{19, "with.fix"}, std::pair{53, "data.qxsdat"}}) {
        Context w;
        w.write_schema = true;
        ASSERT_TRUE(write_all(code, dir.path(name), dict, rows, w).message.empty());
        std::string schema_path = dir.path(code == 19 ? "with.qxs" : "data.qxs");
        EXPECT_EQ(w.files.created, (std::vector<std::string>{dir.path(name), schema_path}));
        Context r;
        // Either file of the pair can be opened under the same code and has to give the same rows.
        for (const std::string &p : {dir.path(name), schema_path}) {
            Table t = read_all(code, p, r);
            ASSERT_TRUE(t.status) << t.status.message;
            EXPECT_EQ(t.rows, rows) << p;
        }
    }
    {
        Context w;  // complete paths when record 34 is off
        w.options.set(34, 0);
        ASSERT_TRUE(write_all(46, dir.path("full.qxs"), dict, rows, w).message.empty());
        // With record 34 left alone the schema names just the file, as in the mixed.dat check
        // above. Turned off, it holds the full path.
        EXPECT_TRUE(has(slurp(dir.path("full.qxs")), "data \"" + dir.path("full.dat") + "\"\n"));
        w.options.set_code(13, 1);  // programs asked for: not built, so the output is refused
        Status st = write_all(46, dir.path("prog.qxs"), dict, rows, w);
        EXPECT_EQ(st.code, Error::kNotSupported);
        EXPECT_TRUE(has(st.message, "with SAS, SPSS or Stata programs is not supported")) << st.message;
    }
}

TEST(FixedTextRoundTripTest, StreamsLargeFilesInBatchesAndRewinds) {
    Dictionary dict;
    dict.vars = {var("i", kTLong, 8), var("s", kTString, 40), var("x", kTDouble, 12, 2)};
    Rows rows;
    // The longest string, "row 39999" or a like number with 29 stars, is 38 bytes and fits in 40.
    // The numbers are multiples of 0.25, exact both in binary and with two decimals, so they can
    // be compared for equality.
    for (int i = 0; i < 40000; ++i)
        rows.push_back({Value::num(i), Value::str("row " + std::to_string(i) + std::string(i % 30, '*')),
                        Value::num((i % 1000) * 0.25 - 100)});
    TempDir dir;
    Context w;
    ASSERT_TRUE(write_all(46, dir.path("big.qxs"), dict, rows, w, 4096).message.empty());
    // A record is 8 + 1 + 40 + 1 + 12 bytes and a line feed, 63 in total, so 40000 records make
    // 2520000 bytes, more than the 2097152 asked for. Fewer rows or narrower fields could let the
    // file fit below that size and leave the refill untested.
    ASSERT_GT(slurp(dir.path("big.dat")).size(), size_t{2} << 20);  // crosses the read buffer

    Context r;
    DriverContext ctx = r.make();
    Status st;
    // The reader is opened directly because the test needs one and the same reader for both
    // passes, with its progress and rewind.
    auto reader = find_format(QXF_SCHEMA_FIXED)->open_reader(dir.path("big.qxs"), ctx, st);
    ASSERT_TRUE(st) << st.message;
    Dictionary d;
    ASSERT_TRUE(reader->read_dictionary(d, ctx));
    // 40000 is not a multiple of 777, so full batches cannot come out even, and batch edges fall
    // at changing places in the file.
    RecordBatch b(3, 777);
    // The second pass has to deliver the same rows from the beginning, which shows that rewind
    // resets the buffer and the record count along with the file position.
    for (int pass = 0; pass < 2; ++pass) {
        size_t seen = 0;
        while (true) {
            b.clear();
            // A negative result is an error explained in st, and zero means the end of the data.
            // The loop leaves on zero alone, so an error has to stop the test at the next line.
            int64_t n = reader->read(b, ctx, st);
            ASSERT_GE(n, 0) << st.message;
            // seen runs on across batches and is the index into rows. The ASSERT macros stop at
            // the first wrong cell, because one shifted byte would otherwise give thousands of
            // messages.
            for (size_t k = 0; k < b.rows(); ++k, ++seen) {
                ASSERT_EQ(b.cell(k, 0).number, rows[seen][0].number);
                ASSERT_EQ(b.string(k, 1), rows[seen][1].text);
                ASSERT_EQ(b.cell(k, 2).number, rows[seen][2].number);
            }
            if (n == 0) break;
        }
        EXPECT_EQ(seen, rows.size());
        // Progress is checked before the rewind, while the reader is still at the end of the data.
        EXPECT_DOUBLE_EQ(reader->progress(), 1.0);
        ASSERT_TRUE(reader->rewind(ctx));
    }
}

TEST(FixedTextRoundTripTest, OutputCharacterSetCountsBytesAndSubstitutes) {
    Dictionary dict;
    // The width counts bytes in the output character set. "héllo" takes 6 bytes in UTF-8 but 5 in
    // ISO-8859-1, so it fits exactly if it is converted before it is measured.
    dict.vars = {var("s", kTString, 5)};
    TempDir dir;
    Context w;
    w.output_charset = "ISO-8859-1";
    ASSERT_TRUE(write_all(46, dir.path("l1.qxs"), dict, {{Value::str("h\xC3\xA9llo")}, {Value::str("\xE2\x82\xAC")}}, w)
                    .message.empty());
    // é is one byte there; € is not in the set: the character is substituted once and counted.
    EXPECT_EQ(slurp(dir.path("l1.dat")), "h\xE9llo\n?    \n");
    EXPECT_EQ(w.counters.output_data, 1);
    EXPECT_TRUE(has(slurp(dir.path("l1.qxs")), "encoding ISO-8859-1\n"));
    Context r;
    Table t = read_all(46, dir.path("l1.qxs"), r);
    ASSERT_TRUE(t.status) << t.status.message;
    // Reading converts é back to UTF-8, but the euro sign is lost for good: the question mark is
    // now the value.
    EXPECT_EQ(t.rows, (Rows{{Value::str("h\xC3\xA9llo")}, {Value::str("?")}}));
}

// ---- Values that do not fit -------------------------------------------------------------------

TEST(FixedTextWriteTest, RefusesValuesThatDoNotFitTheirFields) {
    // Numbers are refused only by fixed text without a schema (19): with a schema they widen.
    struct Case {
        // The code also decides which path is opened, o.dat for 19 and o.qxs for 46. The messages
        // name o.dat in both cases, because that is where the record belongs. Widths count bytes
        // and not characters: three é need 6 bytes and do not fit in 4. The sign and the point
        // count as well, so -99.5 needs 5 columns.
        int code;
        Variable v;
        Value bad;
        std::string expected;
    } cases[] = {
        {19, var("n", kTLong, 3), Value::num(1234), "o.dat, record 2: variable n: the value 1234 does not fit its width of 3"},
        {19, var("n", kTDouble, 4, 1), Value::num(-99.5), "o.dat, record 2: variable n: the value -99.5 does not fit its width of 4"},
        {46, var("s", kTString, 3), Value::str("abcd"), "o.dat, record 2: variable s: a value of 4 bytes does not fit its width of 3"},
        {46, var("s", kTString, 4), Value::str("\xC3\xA9\xC3\xA9\xC3\xA9"), "a value of 6 bytes does not fit its width of 4"},
        {46, var("s", kTString, 9), Value::str("two\nlines"), "o.dat, record 2: variable s: the value holds a line break"},
        {19, var("n", kTDouble, 2), Value::miss(), "o.dat, record 2: variable n: the missing-value text \"N/A\" does not fit its width of 2"},
        {46, var("n", kTDouble, 8), Value::num(INFINITY), "o.dat, record 2: variable n: inf cannot be written as a number"},
        {46, var("d", kTDate, 10), Value::num(-1000000.0), "o.dat, record 2: variable d: -1000000 is not a valid date value"},
    };
    for (const Case &c : cases) {
        Dictionary dict;
        dict.vars = {c.v};
        // A value that fits goes first, so the bad one is record 2. This shows that the message
        // counts records and does not just name the first.
        Value good = c.v.target_type == kTString ? Value::str("a") : Value::num(1);
        TempDir dir;
        Context w;
        w.options.set(27, std::string("N/A"));
        Status st = write_all(c.code, dir.path(c.code == 46 ? "o.qxs" : "o.dat"), dict, {{good}, {c.bad}}, w);
        EXPECT_FALSE(st) << c.expected;
        EXPECT_TRUE(has(st.message, c.expected)) << st.message;
    }

    struct OpenCase {
        // These problems lie in the variables, the character set or the destination, so they are
        // reported with no rows at all, and the messages name no record. A width of 4 is too small
        // for 3 decimals because a digit, the point and the decimals already take 5 columns.
        std::vector<Variable> vars;
        std::string charset, path, expected;
    } open_cases[] = {
        {{var("n", kTDouble, 4, 3)}, "", "o.dat", "Variable n: a width of 4 cannot hold 3 decimals"},
        {{var("n", kTDouble, 0)}, "", "o.qxs", "Variable n has no width"},
        {{var("a", kTLong, 3), var("a", kTString, 3)}, "", "o.qxs", "Two output variables are named a"},
        {{var("a", kTLong, 3)}, "UTF-16", "o.qxs", "choose a character set that contains ASCII"},
        {{var("a", kTLong, 3)}, "", "stdout", "cannot go to standard output"},
    };
    for (const OpenCase &c : open_cases) {
        Dictionary dict;
        dict.vars = c.vars;
        TempDir dir;
        Context w;
        w.output_charset = c.charset;
        const int code = c.path == "o.dat" ? 19 : 46;
        // "stdout" is passed as it stands, since putting the directory before it would turn it
        // into an ordinary file name.
        Status st = write_all(code, c.path == "stdout" ? c.path : dir.path(c.path), dict, {}, w);
        EXPECT_TRUE(has(st.message, c.expected)) << st.message;
    }
}

// With a schema every number is written exactly and its field widens to the widest value; the
// schema's decimals are the most a value needed (the dictionary's at least).
TEST(FixedTextWriteTest, SchemaOutputHoldsEveryNumberExactly) {
    Dictionary dict;
    dict.vars = {var("n", kTLong, 3), var("x", kTDouble, 4, 1), var("m", kTDouble, 2)};
    // The widest text of each variable sets its field. For x that is 0.30000000000000004, 19
    // characters with 17 decimals; for m it is -0.0000001, 10 characters with 7 decimals. The
    // value 1e300 is written with an exponent and takes just 6.
    Rows rows = {{Value::num(1234), Value::num(1798.898741592), Value::miss()},
                 {Value::num(-7), Value::num(0.1 + 0.2), Value::num(1e300)},
                 {Value::num(0), Value::num(-99.5), Value::num(-1e-7)}};
    TempDir dir;
    Context w;
    w.options.set(27, std::string("N/A"));
    ASSERT_TRUE(write_all(46, dir.path("e.qxs"), dict, rows, w).message.empty());
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
    // The first record already has the width that the second one sets for x, so the final layout
    // depends on rows that come later.
    EXPECT_EQ(slurp(dir.path("e.dat")), "1234      1798.898741592        N/A\n"
                                        "  -7 0.30000000000000004     1e+300\n"
                                        "   0               -99.5 -0.0000001\n");
    // The starts follow from the widened fields and one blank between them: n fills 1 to 4, x
    // begins in 6 and is 19 wide, and m begins in 6 + 19 + 1 = 26.
    EXPECT_TRUE(has(slurp(dir.path("e.qxs")), "variable n 1 4 number 0\nvariable x 6 19 number 17\n"
                                              "variable m 26 10 number 7\n"))
        << slurp(dir.path("e.qxs"));
    Context r;
    Table t = read_all(46, dir.path("e.qxs"), r);
    ASSERT_TRUE(t.status) << t.status.message;
    EXPECT_EQ(t.rows, rows);
}

TEST(FixedTextWriteTest, WidensStringsWhoseWidthWasMeasured) {
    Dictionary dict;
    dict.vars = {var("s", kTString, 3), var("n", kTLong, 3)};
    // The flag is what permits widening. Without it a string longer than its field is refused, as
    // "abcd" in a width of 3 is above. Here the 8 bytes of "abcdefgh" widen s from 3 to 8, and the
    // shorter string before it is padded to the same width.
    dict.vars[0].width_from_data = true;
    Rows rows = {{Value::str("ab"), Value::num(1)}, {Value::str("abcdefgh"), Value::num(22)}, {Value::str("x"), Value::num(333)}};
    TempDir dir;
    Context w;
    ASSERT_TRUE(write_all(46, dir.path("w.qxs"), dict, rows, w, 1).message.empty());
    EXPECT_EQ(slurp(dir.path("w.dat")), "ab      " + std::string(" ") + "  1\n" + "abcdefgh" + " " + " 22\n" + "x       " +
                                            " " + "333\n");
    // The wider s moves n along: 8 columns and one blank put it in column 10.
    EXPECT_TRUE(has(slurp(dir.path("w.qxs")), "variable s 1 8 string 0\nvariable n 10 3 number 0\n"));
    Context r;
    Table t = read_all(46, dir.path("w.qxs"), r);
    ASSERT_TRUE(t.status) << t.status.message;
    EXPECT_EQ(t.rows, rows);
}

TEST(FixedTextWriteTest, WarnsWhereTheLayoutDropsDigitsAndFallsBackToIso) {
    Dictionary dict;
    dict.vars = {var("x", kTDouble, 8, 1), var("d", kTDate, 8), var("t", kTTime, 8)};
    // The years 1850 and 2045 would be written as 50 and 45, which do not say which century is
    // meant. The second time has 400 milliseconds that its pattern cannot show, while the first
    // has none, so the warning has to name record 2.
    Rows rows = {{Value::num(2.5), Value::num(date(1850, 7, 4)), Value::num(datetime(0, 0, 0, 1, 2, 3, 0))},
                 {Value::num(2.25), Value::num(date(2045, 1, 2)), Value::num(datetime(0, 0, 0, 1, 2, 3, 400))}};
    TempDir dir;
    Context w;
    w.options.set(12, std::string("%d/%m/%y"));  // two-digit years cannot be read back
    ASSERT_TRUE(write_all(46, dir.path("f.qxs"), dict, rows, w).message.empty());
    // x keeps 2.25 whole: a schema output holds every number exactly.
    ASSERT_EQ(w.warnings.size(), 2u);
    EXPECT_TRUE(has(w.warnings[0], "Variable d: values written with the pattern \"%d/%m/%y\" could not be read back"));
    EXPECT_TRUE(has(w.warnings[1], "Variable t: the pattern \"%0H:%0M:%0S\" does not show all of some values (the first in record 2)"));
    // The date falls back to a pattern with a four-digit year, and its field grows from 8 to 10
    // columns. The output still succeeds, with a warning.
    EXPECT_TRUE(has(slurp(dir.path("f.qxs")), "variable d 10 10 date 0 pattern \"%Y-%m-%d\"\n"));
    EXPECT_TRUE(has(slurp(dir.path("f.dat")), "1850-07-04"));
    Context r;
    Table t = read_all(46, dir.path("f.qxs"), r);
    ASSERT_TRUE(t.status) << t.status.message;
    // The first row comes back whole. Of the second, the number and the date are compared but not
    // the time, whose 400 milliseconds were not written.
    EXPECT_EQ(t.rows[0], rows[0]);
    EXPECT_EQ(t.rows[1][0], rows[1][0]);
    EXPECT_EQ(t.rows[1][1], rows[1][1]);
}

}  // namespace
