// Writing delimited text: quoting, number and date texts, options, character sets, and
// round trips through the reader (and once through Python's csv module).
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/engine/formats/text/delimited_test_support.h"

using namespace delimited_test;
using qxe::Status;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Sets input_name to the same text as name and leaves labels, label sets and user-missing values
// at their defaults, so a test that needs those changes the dictionary afterwards.
qxe::Variable var(const std::string &name, int source, int target) {
    qxe::Variable v;
    v.name = v.input_name = name;
    v.source_type = source;
    v.target_type = target;
    return v;
}

// One value of a test row: a number, a string, or a missing code.
struct Val {
    // Selects which of the other fields write_file reads: num for kNum, str for kStr, code for
    // kMiss. Dates and times are plain day counts, so they are kNum as well.
    enum { kNum, kStr, kMiss } kind;
    double num = 0;
    std::string str;
    uint8_t code = qxe::kSysMissing;
};
Val N(double v) { return Val{Val::kNum, v, {}, 0}; }
Val S(std::string s) { return Val{Val::kStr, 0, std::move(s), 0}; }
Val M(uint8_t code = qxe::kSysMissing) { return Val{Val::kMiss, 0, {}, code}; }

// What one write_file call produced. When the writer cannot be opened, text stays empty; when a
// later step fails, it holds whatever had reached the file by then.
struct WriteResult {
    Status status;
    std::string text;
    std::vector<std::string> warnings;
    EncodingCounters counters;
};

// Runs one whole write through the registered driver: open, a single write call with all rows,
// finish, then the file is read back as raw bytes. Each row must hold one Val per dictionary
// variable, in dictionary order, because row[i] is indexed without a check.
WriteResult write_file(const std::string &path, const qxe::Dictionary &dict, const std::vector<std::vector<Val>> &rows,
                       const FakeOptions &opts, const std::string &charset = "", int precision = 15) {
    WriteResult w;
    // The same allowance that read_file has by default. It leaves room for the few replaced
    // characters the tests provoke, so a write that should fail on the first one has to ask for
    // that through option 93.
    w.counters.substitutions_left = 100;
    // Declared before the writer, so it is destroyed after it; ctx keeps a pointer to it for the
    // whole write.
    DirectFiles files;
    DriverContext ctx;
    ctx.options = &opts;
    ctx.counters = &w.counters;
    ctx.files = &files;
    ctx.output_charset = charset;
    ctx.text_precision = precision;
    ctx.warn = [&w](const std::string &m) { w.warnings.push_back(m); };
    std::unique_ptr<qxe::Writer> writer = qxe::find_format(QXF_DELIMITED)->make_writer();
    w.status = writer->open(path, dict, ctx);
    if (!w.status) return w;
    // Batch columns in reverse order, to see that `columns` is followed.
    const size_t n = dict.vars.size();
    // One row more than needed, so the batch has room for a row even when the test passes none.
    qxe::RecordBatch batch(n, rows.size() + 1);
    std::vector<int> columns(n);
    // Entry i is the batch column that holds variable i. With three variables columns is {2, 1,
    // 0}, so the value of variable 0 goes into batch column 2. A writer that took batch columns in
    // their own order would swap the fields and fail the text comparisons.
    for (size_t i = 0; i < n; ++i) columns[i] = static_cast<int>(n - 1 - i);
    for (const auto &row : rows) {
        size_t r = batch.add_row();
        for (size_t i = 0; i < n; ++i) {
            const Val &v = row[i];
            size_t c = static_cast<size_t>(columns[i]);
            if (v.kind == Val::kNum) batch.set_number(r, c, v.num);
            else if (v.kind == Val::kStr) batch.set_string(r, c, v.str);
            else batch.set_missing(r, c, v.code);
        }
    }
    w.status = writer->write(batch, columns, ctx);
    // A failed write keeps its own status, since finish is then skipped and cannot replace it.
    if (w.status) w.status = writer->finish(ctx);
    // Must come before slurp, which opens the file by its path; this is done after a failed write
    // too.
    files.close_all();
    w.text = slurp(path);
    return w;
}

qxe::Dictionary dict_of(std::vector<qxe::Variable> vars) {
    qxe::Dictionary d;
    d.vars = std::move(vars);
    return d;
}

// The sixth and seventh rows separate an empty string from a missing one: the first is written as
// a pair of quotes, the second as nothing at all. Numbers and missing numbers get no quotes.
TEST(DelimitedWriter, QuotesStringsAsRfc4180Asks) {
    TempDir dir;
    auto d = dict_of({var("s", qxe::kVString, qxe::kTString), var("n", qxe::kVNumber, qxe::kTDouble)});
    std::vector<std::vector<Val>> rows = {{S("plain"), N(1)},     {S("a,b"), N(2)},       {S("say \"hi\""), N(3)},
                                          {S("two\nlines"), N(4)}, {S("cr\rhere"), N(5)}, {S(""), M()},
                                          {M(), N(-0.5)}};
    // values are pairs of option number and value, set on top of the defaults. In these tests 25
    // is the delimiter, 26 the quote character and 38 the line end.
    struct Case {
        const char *title;
        std::vector<std::pair<int, int>> values;
        std::string expected;
        size_t warnings;
    };
    // In the second case the double quotes inside say "hi" are not doubled, because only the
    // active quote character needs that. The line feed inside a quoted value also stays a bare
    // line feed although records end in CR LF.
    const std::vector<Case> cases = {
        {"double quote (default)", {},
         "\"s\",\"n\"\n\"plain\",1\n\"a,b\",2\n\"say \"\"hi\"\"\",3\n\"two\nlines\",4\n\"cr\rhere\",5\n\"\",\n,-0.5\n", 0},
        {"single quote, semicolon, CR LF", {{26, '\''}, {25, 3}, {38, 0}},
         "'s';'n'\r\n'plain';1\r\n'a,b';2\r\n'say \"hi\"';3\r\n'two\nlines';4\r\n'cr\rhere';5\r\n'';\r\n;-0.5\r\n", 0},
        {"tab and a custom delimiter", {{25, 1}}, "\"s\"\t\"n\"\n\"plain\"\t1\n\"a,b\"\t2\n\"say \"\"hi\"\"\"\t3\n"
                                                  "\"two\nlines\"\t4\n\"cr\rhere\"\t5\n\"\"\t\n\t-0.5\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        FakeOptions opts;
        for (auto [r, v] : c.values) opts.set(r, v);
        WriteResult w = write_file(dir.path("q.csv"), d, rows, opts);
        ASSERT_TRUE(w.status) << w.status.message;
        EXPECT_EQ(w.text, c.expected);
        EXPECT_EQ(w.warnings.size(), c.warnings);
    }
}

// With option 26 at 0 nothing can protect a delimiter or line end inside a value, so the write has
// to fail rather than produce a record that splits wrongly. Option 28 at 0 leaves out the line of
// names.
TEST(DelimitedWriter, WithoutQuoteCharacterAValueThatBreaksItsRecordFails) {
    TempDir dir;
    auto d = dict_of({var("s", qxe::kVString, qxe::kTString), var("n", qxe::kVNumber, qxe::kTDouble)});
    FakeOptions opts;
    opts.set(26, 0).set(28, 0);
    WriteResult ok = write_file(dir.path("ok.csv"), d, {{S("say \"hi\""), N(1)}, {S(""), M()}, {M(), N(2)}}, opts);
    ASSERT_TRUE(ok.status) << ok.status.message;
    // Quote characters are ordinary text here and pass unchanged. The empty string and the missing
    // string now look alike, both being an empty field.
    EXPECT_EQ(ok.text, "say \"hi\",1\n,\n,2\n");
    const std::vector<std::pair<std::vector<Val>, std::string>> bad = {
        {{S("a,b"), N(1)}, "bad.csv, record 2: variable s: the value \"a,b\" holds the delimiter or a line end"},
        {{S("two\nlines"), N(1)}, "bad.csv, record 2: variable s:"},
        {{S("carriage\rreturn"), N(1)}, "bad.csv, record 2: variable s:"},
    };
    // The good row is record 1, so the message must name record 2. The text is searched for rather
    // than compared whole, as the path of the temporary directory may stand before the file name.
    for (const auto &[row, message] : bad) {
        WriteResult w = write_file(dir.path("bad.csv"), d, {{S("x"), N(0)}, row}, opts);
        ASSERT_FALSE(w.status);
        EXPECT_NE(w.status.message.find(message), std::string::npos) << w.status.message;
    }
    // A delimiter that numbers use.
    WriteResult dot = write_file(dir.path("dot.csv"), d, {{S("x"), N(2)}, {S("y"), N(-0.5)}}, opts.set(25, '.'));
    // The first row passes because 2 is written without a decimal point; -0.5 in the second
    // contains the delimiter. The check therefore covers number texts as well as strings.
    ASSERT_FALSE(dot.status);
    EXPECT_NE(dot.status.message.find("dot.csv, record 2: variable n: the value \"-0.5\""), std::string::npos);
}

// Uses the default precision of 15 digits. The sum 0.1 + 0.2 would be 0.3 at that length, which
// reads back as a different double, so the longer 0.30000000000000004 is expected.
TEST(DelimitedWriter, NumbersWithoutNoiseAndMissingTexts) {
    TempDir dir;
    auto d = dict_of({var("x", qxe::kVNumber, qxe::kTDouble), var("i", qxe::kVNumber, qxe::kTInt)});
    const double inf = std::numeric_limits<double>::infinity();
    // The second column is an integer variable: 2.5 becomes 3 and -2.5 becomes -3, so halves round
    // away from zero. Infinity and 1e20 have no integer form to round to and are still written as
    // numbers. A NaN in the first column counts as a missing value.
    std::vector<std::vector<Val>> rows = {
        {N(0.1 + 0.2), N(2.5)},   {N(123456789012345.0), N(-2.5)}, {N(9007199254740991.0), N(7)},
        {N(1.0 / 3.0), M(qxe::kMissingA)}, {N(-0.0), M(qxe::kMissingUnderscore)}, {N(1e300), N(0)},
        {N(-1.5e-300), M()},      {N(inf), N(-inf)},               {N(std::nan("")), N(1e20)}};
    // A template shared by the three cases: % stands for a system-missing value, %A for .a and %_
    // for ._, and the loop below fills in the texts of each case.
    const std::string body =
        "0.30000000000000004,3\n123456789012345,-3\n9007199254740991,7\n0.3333333333333333,%A\n-0,%_\n1e+300,0\n-1.5e-300,%\n"
        "inf,-inf\n%,1e+20\n";
    struct Case {
        const char *title;
        std::string missing;  // record 27
        const char *sys, *a, *underscore;
        bool said;            // .a and ._ written as plain missing values, with a warning
    };
    // The capital in Extended shows that the keyword is matched without regard to case, since the
    // round-trip test spells it in small letters. A word that is no keyword, such as NA, is itself
    // the text for each kind of missing value.
    for (const Case &c : std::vector<Case>{{"none", "none", "", "", "", true},
                                           {"extended", "Extended", ".", ".a", "._", false},
                                           {"a text", "NA", "NA", "NA", "NA", true}}) {
        SCOPED_TRACE(c.title);
        FakeOptions opts;
        opts.set(27, c.missing).set(28, 0);
        WriteResult w = write_file(dir.path("n.csv"), d, rows, opts);
        ASSERT_TRUE(w.status) << w.status.message;
        std::string expected;
        // Copies the template and replaces the marks. In the extended case 0.3333333333333333,%A
        // becomes 0.3333333333333333,.a and the extra step of k skips the letter. A % before a
        // comma or line end is the plain mark.
        for (size_t k = 0; k < body.size(); ++k) {
            if (body[k] != '%') {
                expected += body[k];
            } else if (k + 1 < body.size() && body[k + 1] == 'A') {
                expected += c.a, ++k;
            } else if (k + 1 < body.size() && body[k + 1] == '_') {
                expected += c.underscore, ++k;
            } else {
                expected += c.sys;
            }
        }
        EXPECT_EQ(w.text, expected);
        // The count is 2 because just .a and ._ lose their identity; system-missing values and the
        // NaN are not counted.
        EXPECT_EQ(w.warnings, c.said ? std::vector<std::string>{"2 special missing values (.a-.z, ._) were written as "
                                                                "plain missing values (missing-value-wr extended keeps "
                                                                "them)"}
                                     : std::vector<std::string>{});
    }
    // Seventeen digits (or 0) give the shortest text that reads back exactly.
    WriteResult exact = write_file(dir.path("e.csv"), d, {{N(0.1 + 0.2), N(1)}}, FakeOptions().set(28, 0), "", 0);
    EXPECT_EQ(exact.text, "0.30000000000000004,1\n");
    // Fewer digits where they hold the value; more where they would not read back as it.
    WriteResult six = write_file(dir.path("6.csv"), d, {{N(0.25), N(1)}, {N(0.1 + 0.2), N(1)}}, FakeOptions().set(28, 0),
                                 "", 6);
    // At six digits 0.1 + 0.2 would be 0.3 and lose its value, so the precision is a wish that
    // gives way to exactness, while 0.25 fits as it is.
    EXPECT_EQ(six.text, "0.25,1\n0.30000000000000004,1\n");
}

TEST(DelimitedWriter, DatesByPatternsOrIso) {
    TempDir dir;
    // The last variable has a date as its source but a string as its target, so it is formatted
    // like a date and then quoted like a string.
    auto d = dict_of({var("d", qxe::kVDate, qxe::kTDate), var("t", qxe::kVTime, qxe::kTTime),
                      var("m", qxe::kVDateTime, qxe::kTDateTime), var("s", qxe::kVDate, qxe::kTString)});
    double day = 0, when = 0, tm = 0;
    date_parts p{};
    // The month counts from 0, so 2 is March and the expected texts say 2020-03-05.
    p.year = 2020, p.month = 2, p.mday = 5, p.hour = 14, p.minute = 7, p.second = 9, p.millisecond = 250;
    p.flags = DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME;
    ASSERT_EQ(date_parts_to_value(&p, &when), 0);
    // A date-time is a day count whose fraction is the time of day: the whole part serves the date
    // columns and the rest the time column.
    day = std::floor(when);
    tm = when - day;
    std::vector<std::vector<Val>> rows = {{N(day), N(tm), N(when), N(day)}, {M(), M(), M(), M()},
                                          {N(1e9), N(0.5), N(day), N(0)}};
    // Options 12, 13 and 14 are the patterns for dates, times and date-times. An empty text and
    // the word none both select the ISO form.
    WriteResult iso = write_file(dir.path("iso.csv"), d, rows,
                                 FakeOptions().set(12, "").set(13, "").set(14, "none").set(28, 0));
    ASSERT_TRUE(iso.status) << iso.status.message;
    // The last row shows three edges: 1e9 is no calendar day and stays a number, 0.5 is noon
    // written without milliseconds because there are none, and day 0 is 1899-12-30.
    EXPECT_EQ(iso.text, "2020-03-05,14:07:09.250,2020-03-05 14:07:09.250,\"2020-03-05\"\n,,,\n"
                        "1000000000,12:00:00,2020-03-05 00:00:00,\"1899-12-30\"\n");
    ASSERT_EQ(iso.warnings.size(), 1u);
    EXPECT_EQ(iso.warnings[0], "1 date values lay outside the calendar and were written as numbers");

    // The table's default patterns: no milliseconds, which is said once.
    WriteResult pat = write_file(dir.path("pat.csv"), d, {rows[0]}, FakeOptions().set(28, 0));
    ASSERT_TRUE(pat.status) << pat.status.message;
    EXPECT_EQ(pat.text, "03/05/2020,14:07:09,03/05/2020 14:07:09,\"03/05/2020\"\n");
    ASSERT_EQ(pat.warnings.size(), 1u);
    // The two values are the time and the date-time of the one row; the pure dates have no
    // fraction to lose.
    EXPECT_NE(pat.warnings[0].find("2 time values had fractions of a second"), std::string::npos);

    // A date pattern with the delimiter in it gets the field quoted.
    WriteResult delim = write_file(dir.path("dl.csv"), d, {rows[0]},
                                   FakeOptions().set(12, "%d,%m").set(13, "%0H:%0M:%0S.%N").set(28, 0));
    // Without a leading zero in the pattern, day and month come out as 5 and 3. The date pattern
    // also governs the string column, and %N keeps the milliseconds, while the date-time still
    // follows its default pattern and drops them.
    EXPECT_EQ(delim.text, "\"5,3\",14:07:09.250,03/05/2020 14:07:09,\"5,3\"\n");
}

// A value outside the calendar is written as the number whatever the pattern, the value that
// the date library takes for "now" included.
TEST(DelimitedWriter, ValuesOutsideTheCalendarStayNumbers) {
    TempDir dir;
    auto d = dict_of({var("d", qxe::kVDate, qxe::kTDate), var("m", qxe::kVDateTime, qxe::kTDateTime)});
    // -693594 lies one day below -693593, the first day the round-trip test writes and reads as a
    // date-time, so it checks the lower edge exactly. 3e6 lies above 2958465, the highest day used
    // there.
    WriteResult w = write_file(dir.path("o.csv"), d, {{N(-1000000.0), N(-1000000.0)}, {N(3e6), N(-693594.0)}},
                               FakeOptions().set(28, 0));
    ASSERT_TRUE(w.status) << w.status.message;
    EXPECT_EQ(w.text, "-1000000,-1000000\n3000000,-693594\n");
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0], "4 date values lay outside the calendar and were written as numbers");
}

// Text holds names and values: labels, value labels and user-missing declarations are left out,
// and one warning says so.
TEST(DelimitedWriter, WhatTextCannotHoldIsSaid) {
    TempDir dir;
    auto d = dict_of({var("a", qxe::kVNumber, qxe::kTDouble), var("b", qxe::kVNumber, qxe::kTDouble),
                      var("c", qxe::kVString, qxe::kTString)});
    d.vars[0].label = "First";
    // Both variables share label set 0. The warning counts variables that carry value labels, not
    // sets, hence 2 although a single set exists; c keeps its default and is not counted.
    d.vars[0].label_set = d.vars[1].label_set = 0;
    d.label_sets.push_back(qxe::LabelSet{"yn", false, {qxe::ValueLabel{false, 1, 0, "", "yes"}}});
    d.vars[1].user_missing.n_values = 1;
    struct Case {
        const char *title;
        bool file_label;
        const char *said;
    } cases[] = {
        {"all of it", true,
         "Delimited text cannot hold the data set label, the labels of 1 variables, the value labels of 2 variables "
         "and the user-missing values of 1 variables; they were not written (the values are)"},
        {"labels only", false,
         "Delimited text cannot hold the labels of 1 variables, the value labels of 2 variables and the user-missing "
         "values of 1 variables; they were not written (the values are)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The dictionary is reused between the cases, so the label is set or emptied each time. An
        // empty one drops its phrase from the warning.
        d.label = c.file_label ? "Survey" : "";
        WriteResult w = write_file(dir.path("l.csv"), d, {{N(1), N(2), S("x")}}, FakeOptions());
        ASSERT_TRUE(w.status) << w.status.message;
        EXPECT_EQ(w.text, "\"a\",\"b\",\"c\"\n1,2,\"x\"\n");
        EXPECT_EQ(w.warnings, std::vector<std::string>{c.said});
    }
}

TEST(DelimitedWriter, CharacterSetsByteOrderMarkAndErrors) {
    TempDir dir;
    auto d = dict_of({var("n\xC3\xA4me", qxe::kVString, qxe::kTString)});
    WriteResult latin = write_file(dir.path("l.csv"), d, {{S("caf\xC3\xA9 \xE2\x82\xAC")}}, FakeOptions(), "ISO-8859-1");
    ASSERT_TRUE(latin.status) << latin.status.message;
    EXPECT_EQ(latin.text, "\"n\xE4me\"\n\"caf\xE9 ?\"\n");  // no euro sign in Latin-1
    // Names and data are counted apart: the a-umlaut in the name exists in Latin-1 and costs
    // nothing, while the euro sign in the value costs one replacement.
    EXPECT_EQ(latin.counters.output_data, 1);
    EXPECT_EQ(latin.counters.output_names, 0);

    // Option 93 at 0 turns the replacement used above into a failure of the write.
    WriteResult stop = write_file(dir.path("s.csv"), d, {{S("\xE2\x82\xAC")}}, FakeOptions().set(93, 0), "ISO-8859-1");
    EXPECT_FALSE(stop.status);

    // Option 82 asks for the byte order mark. No character set is given, so the text stays UTF-8
    // and the mark is its three-byte form.
    WriteResult bom = write_file(dir.path("b.csv"), d, {{S("x")}}, FakeOptions().set(82, 1));
    EXPECT_EQ(bom.text, "\xEF\xBB\xBF\"n\xC3\xA4me\"\n\"x\"\n");

    WriteResult wide = write_file(dir.path("w.csv"), d, {{S("x")}}, FakeOptions().set(82, 1), "UTF-16LE");
    // The length must be given because the text is full of zero bytes: 2 for the mark and 2 for
    // each of 11 characters make 24.
    EXPECT_EQ(wide.text, std::string("\xFF\xFE\"\0n\0\xE4\0m\0e\0\"\0\n\0\"\0x\0\"\0\n\0", 24));

    // Bytes that are no UTF-8 cost one replacement each and nothing that follows them; in a set
    // of two-byte units the replacement is converted like the rest.
    WriteResult broken = write_file(dir.path("br.csv"), d, {{S("x\xFFyz\xC3(")}}, FakeOptions(), "ISO-8859-1");
    ASSERT_TRUE(broken.status) << broken.status.message;
    EXPECT_EQ(broken.text, "\"n\xE4me\"\n\"x?yz?(\"\n");
    EXPECT_EQ(broken.counters.output_data, 2);
    // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
    // escape before it.
    WriteResult broken16 = write_file(dir.path("b16.csv"), d, {{S("a\xFF" "b")}}, FakeOptions(), "UTF-16LE");
    ASSERT_TRUE(broken16.status) << broken16.status.message;
    EXPECT_EQ(broken16.text, std::string("\"\0n\0\xE4\0m\0e\0\"\0\n\0\"\0a\0?\0b\0\"\0\n\0", 26));
    EXPECT_EQ(broken16.counters.output_data, 1);

    WriteResult bad = write_file(dir.path("x.csv"), d, {}, FakeOptions(), "NO-SUCH-SET");
    ASSERT_FALSE(bad.status);
    EXPECT_NE(bad.status.message.find("NO-SUCH-SET"), std::string::npos);

    WriteResult nodir = write_file(dir.path("missing/dir.csv"), d, {}, FakeOptions());
    // The parent directory does not exist, so the file cannot be created, and this must be
    // reported as a write error.
    EXPECT_EQ(nodir.status.code, qxe::Error::kWrite);
}

// Values that must survive writing and reading back.
TEST(DelimitedWriter, RoundTripKeepsEveryValue) {
    TempDir dir;
    auto d = dict_of({var("num", qxe::kVNumber, qxe::kTDouble), var("text", qxe::kVString, qxe::kTString),
                      var("when", qxe::kVDateTime, qxe::kTDateTime), var("code", qxe::kVNumber, qxe::kTDouble)});
    // Chosen for the limits: the largest double, the smallest positive one, 2 to the power 53, a
    // negative zero, the first and last calendar days, and a time of 14:07:09.250 given as
    // 50829250 of the 86400000 milliseconds in a day.
    std::vector<std::vector<Val>> rows = {
        {N(123456789012345.0), S("plain"), N(43895.5), N(1)},
        {N(-0.000123456789012345), S("comma, \"quote\" and\nnewline"), N(0.25), M(qxe::kMissingZ)},
        {N(1.7976931348623157e308), S("\xE2\x82\xAC uro \xF0\x9F\x98\x80"), N(-1.25), M()},
        {N(4.9e-324), S(""), M(), N(-0.0)},
        {N(9007199254740992.0), M(), N(2958465.0), N(2.5)},
        {N(-98765.4321), S("  blanks kept  "), N(-693593.0), N(3)},
        {N(2.5e-5), S("ms"), N(43895.0 + 50829250 / 86400000.0), N(4)},
    };
    FakeOptions opts;
    opts.set(27, "extended").set(12, "").set(13, "").set(14, "");
    std::string path = dir.path("rt.csv");
    WriteResult w = write_file(path, d, rows, opts, "", 17);
    ASSERT_TRUE(w.status) << w.status.message;

    // Option 17 on the reading side is the partner of 27 on the writing side: without it the text
    // .z would not be understood as the special missing value that was written.
    Table t = read_file(path, FakeOptions().set(17, "extended"));
    ASSERT_TRUE(t.status) << t.status.message;
    EXPECT_EQ(names_of(t.dict), (std::vector<std::string>{"num", "text", "when", "code"}));
    EXPECT_EQ(kinds_of(t.dict), "NSMN");
    ASSERT_EQ(t.cells.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < d.vars.size(); ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const Val &v = rows[r][c];
            const qxe::Cell &cell = t.cells[r][c];
            if (v.kind == Val::kMiss) {
                // A missing string comes back as system-missing, as an empty field carries no
                // code. Numbers keep theirs, so .z must return as .z.
                EXPECT_EQ(cell.missing, c == 1 ? uint8_t{qxe::kSysMissing} : v.code);
            } else if (v.kind == Val::kStr) {
                // Compares the rendered text, where a missing string would be <na>; an empty
                // string that came back as missing therefore fails here.
                EXPECT_EQ(t.rows[r][c], v.str);
            } else {  // date-times too: read back, they are the values written
                EXPECT_EQ(cell.number, v.num);
                // Zero and negative zero compare equal, so the sign is checked separately.
                EXPECT_EQ(std::signbit(cell.number), std::signbit(v.num));
            }
        }
    }

    // Read, write and read again: the same table.
    std::string again = dir.path("again.csv");
    {
        // Nothing calls close_all in this block. Leaving it destroys the writer and then files
        // before slurp reads the new file.
        DirectFiles files;
        DriverContext ctx;
        FakeOptions o2;
        // One options object serves both sides here: 17 is for the reader, the others are for the
        // writer and match the first write, as the two files must be equal byte for byte.
        o2.set(27, "extended").set(12, "").set(13, "").set(14, "").set(17, "extended");
        ctx.options = &o2;
        ctx.files = &files;
        ctx.text_precision = 17;
        Status st;
        auto reader = qxe::delimited::open_delimited_reader(path, ctx, st);
        ASSERT_TRUE(reader);
        qxe::Dictionary dict;
        ASSERT_TRUE(reader->read_dictionary(dict, ctx));
        auto writer = qxe::delimited::make_delimited_writer();
        ASSERT_TRUE(writer->open(again, dict, ctx));
        // Room for four rows while the file has seven, so the loop needs more than one batch and
        // both sides must carry their state from one call to the next.
        qxe::RecordBatch batch(dict.vars.size(), 4);
        std::vector<int> cols = {0, 1, 2, 3};
        for (;;) {
            // The batch is reused, so its rows have to be written before the next pass clears it.
            // A count of 0 ends the loop and a negative one is a failure.
            batch.clear();
            Status err;
            int64_t n = reader->read(batch, ctx, err);
            ASSERT_GE(n, 0) << err.message;
            if (n == 0) break;
            ASSERT_TRUE(writer->write(batch, cols, ctx));
        }
        ASSERT_TRUE(writer->finish(ctx));
    }
    EXPECT_EQ(slurp(again), slurp(path));
}

// Python's csv module reads what we write as the same fields.
TEST(DelimitedWriter, PythonCsvReadsOurOutput) {
    if (std::system("python3 -c 'import csv, json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not available";
    TempDir dir;
    auto d = dict_of({var("a", qxe::kVString, qxe::kTString), var("b", qxe::kVNumber, qxe::kTDouble)});
    std::vector<std::vector<Val>> rows = {{S("x,y"), N(1.5)}, {S("q\"q"), M()}, {S("l1\r\nl2"), N(-2)}, {S(""), N(1e-7)}};
    std::string path = dir.path("py.csv");
    WriteResult w = write_file(path, d, rows, FakeOptions().set(38, 0));
    ASSERT_TRUE(w.status) << w.status.message;
    std::string out = dir.path("py.json");
    // The script stands in single quotes for the shell and so uses double quotes inside. The empty
    // newline argument stops Python from translating line ends, which would turn the CR LF inside
    // the third value into a line feed.
    std::string cmd = "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                      "newline=\"\")))))' " + path + " > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The csv module returns each field as a string, so numbers appear in quotes here, and a
    // missing number is as empty as an empty string.
    EXPECT_EQ(slurp(out), "[[\"a\", \"b\"], [\"x,y\", \"1.5\"], [\"q\\\"q\", \"\"], [\"l1\\r\\nl2\", \"-2\"], [\"\", \"1e-07\"]]\n");
}

}  // namespace
