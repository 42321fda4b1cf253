// gretl data files: our writer and reader against each other, against gretlcli both ways (files
// it writes read by us, ours opened by it), and against damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/gretl/gretl_internal.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// The check rests on the shell's exit status, which is zero only when gretlcli is found and runs;
// its output is thrown away. The tests that need gretl skip themselves when this gives false.
bool have_gretl() { return std::system("gretlcli --version >/dev/null 2>&1") == 0; }

// Runs a gretl script in `dir` (gretl keeps its working files under HOME).
std::string run_gretl(const std::string &script, const TempDir &dir) {
    const std::string path = dir.file("script.inp", script);
    return run("cd " + dir.path("") + " && HOME=" + dir.path("") + " gretlcli -b " + path, dir);
}

// Each variable exercises one rule of the writer: "city", the first string, can become the
// observation markers, "group name" holds a blank that a name cannot keep, "born" is a date, and
// "score" carries value labels that get lost. The labels with & and < must survive the XML they
// are stored in.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey & more";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("city", kTString, 12));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("group name", kTString, 12));
    d.vars[2].label = "Test <score>";
    // An index into d.label_sets, so it refers to the set pushed below; the two must stay in step.
    d.vars[2].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    d.label_sets.push_back(ls);
    return d;
}

// `row` is the slot in the batch and `r` the record number over the whole file. Values depend on r
// alone, so a test can work out any cell again however the rows were split into batches.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r + 1));
    b.set_string(row, 1, "c" + std::to_string(r));
    // Records 2, 12, 22 get the system missing value and 7, 17, 27 the code after it, an extended
    // one, which sets off the writer's warning about extended missing values.
    if (r % 5 == 2) b.set_missing(row, 2, static_cast<uint8_t>(kSysMissing + r % 2));
    else b.set_number(row, 2, r * 0.1 + 1.0 / 3.0);
    b.set_number(row, 3, 36925 + r);  // 3 February 2001 onwards
    // The literal is split after \xB8 because the hex escape would otherwise take in the "be" that
    // follows. Records 0, 1 and 2 give an empty text, one with double quotes and one with an
    // ampersand, and the cycle repeats.
    b.set_string(row, 4, r % 3 == 0 ? "" : r % 3 == 1 ? "K\xC3\xB8" "ben \"hav\"n" : "a & b");
}

ReadResult read_all(const std::string &path, Fixture *fixture = nullptr) {
    return read_with(gretl::open_gdt_reader, path, fixture);
}

std::vector<std::string> names_of(const ReadResult &r) {
    std::vector<std::string> names;
    for (const Variable &v : r.dict.vars) names.push_back(v.name);
    return names;
}

// Writes the same path three times under different settings of option 108 and checks each time
// which variable became the "obs" column, since that choice shifts the position of the others.
TEST(Gretl, RoundTrip) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.gdt");
    // write_rows gives an empty string on success and otherwise the error, which the assertion
    // then prints.
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 3000, fill_row), "");
    EXPECT_TRUE(f.warned("1 variable name(s) changed")) ;
    EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));
    EXPECT_TRUE(f.warned("1 date variable(s) written as numbers YYYYMMDD"));
    EXPECT_TRUE(f.warned("extended missing value(s)"));
    // The count is of distinct texts, not cells: 1000 of the 3000 records hold this same text, yet
    // the warning says 1.
    EXPECT_TRUE(f.warned("1 distinct text(s) of string variables hold double quotes"));
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 3000);
    // The first string variable gave the observation markers.
    EXPECT_EQ(names_of(r), (std::vector<std::string>{"obs", "id", "score", "born", "group_name"}));
    EXPECT_EQ(r.dict.label, "Survey & more");
    EXPECT_EQ(r.dict.vars[2].label, "Test <score>");
    EXPECT_EQ(r.dict.vars[4].source_type, kVString);
    // Row 2 is system missing, row 7 extended missing, and row 2999 is the last one; between them
    // the rows cover all three forms of the group text.
    for (int64_t row : {0, 1, 2, 3, 7, 2999}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(r.text(row, 0), "c" + std::to_string(row));
        // Columns are counted as read back: "city" moved to the front as "obs", so "id" is now
        // column 1.
        EXPECT_EQ(r.cell(row, 1).number, static_cast<double>(row + 1));
        // Row 7 was written with an extended missing code but comes back as plain system missing,
        // as row 2 does. The other rows are compared exactly, so the file must hold enough digits
        // to restore the same double.
        if (row % 5 == 2) EXPECT_EQ(r.cell(row, 2).missing, kSysMissing);
        else EXPECT_EQ(r.cell(row, 2).number, row * 0.1 + 1.0 / 3.0);
        // Double quotes inside a text come back as single ones, the change the writer warned
        // about.
        EXPECT_EQ(r.text(row, 4), row % 3 == 0 ? "" : row % 3 == 1 ? "K\xC3\xB8" "ben 'hav'n" : "a & b");
    }
    // Day number 36925 is 3 February 2001, written as the plain number YYYYMMDD.
    EXPECT_EQ(r.cell(0, 3).number, 20010203.0);
    // No row labels on request: every variable is a series.
    f.options.set(108, 1);
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 3, fill_row), "");
    EXPECT_EQ(names_of(read_all(path)), (std::vector<std::string>{"id", "city", "score", "born", "group_name"}));
    // A named variable gives them.
    f.options.set(108, 2).set(107, std::string("id"));
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 3, fill_row), "");
    ReadResult named = read_all(path);
    EXPECT_EQ(names_of(named), (std::vector<std::string>{"obs", "city", "score", "born", "group_name"}));
    // The marker is text even though "id" is numeric: record 2 has id 3 and so the label "3".
    EXPECT_EQ(named.text(2, 0), "3");
}

TEST(Gretl, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.gdt");
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 50, fill_row), "");
    const std::string good = text_test::slurp(path);
    // The cuts run from an empty file to one that lacks only its last 20 bytes; even that one must
    // be refused, not read as a shorter data set.
    for (size_t cut : {size_t{0}, size_t{30}, good.size() / 3, good.size() / 2, good.size() - 20}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_all(dir.file("cut.gdt", good.substr(0, cut)));
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.gdt"), std::string::npos) << r.status.message;
    }
    // A gzipped copy cut short.
    ASSERT_EQ(run("cp " + path + " " + dir.path("z") + " && gzip -f " + dir.path("z") + " && mv " + dir.path("z.gz") + " " +
                      dir.path("z.gdt"),
                  dir),
              "");
    const std::string zipped = text_test::slurp(dir.path("z.gdt"));
    // The whole gzipped copy must read first, so that the failure of the half copy can only come
    // from the cut. Its name ends in .gdt, so the extension does not tell that it is compressed.
    EXPECT_TRUE(read_all(dir.path("z.gdt")).status);
    EXPECT_FALSE(read_all(dir.file("zcut.gdt", zipped.substr(0, zipped.size() / 2))).status);
    // An observation with a value too few, one that is no number, a string code beyond its table.
    std::string bad = good;
    // The 18 characters are the marker of record 4 and its id, 5; dropping the id leaves that
    // observation one value short. If the writer's layout changes, find gives npos and replace
    // throws, so the test cannot pass on an undamaged file.
    bad.replace(bad.find("<obs label=\"c4\">5 "), 18, "<obs label=\"c4\">");
    ReadResult few = read_all(dir.file("few.gdt", bad));
    EXPECT_FALSE(few.status);
    EXPECT_NE(few.status.message.find("fewer values"), std::string::npos) << few.status.message;
    bad = good;
    // The number of values stays right here; only the first is no longer a number.
    bad.replace(bad.find("<obs label=\"c4\">5 "), 18, "<obs label=\"c4\">x5 ");
    EXPECT_FALSE(read_all(dir.file("word.gdt", bad)).status);
    EXPECT_FALSE(read_all(dir.file("text.gdt", "just some text\n")).status);
    // Well-formed XML, but with a root element that is not gretl's.
    EXPECT_FALSE(read_all(dir.file("other.gdt", "<?xml version=\"1.0\"?><other/>")).status);
    // path() only builds a name, while file() also writes the contents, so this file does not
    // exist.
    EXPECT_FALSE(read_all(dir.path("none.gdt")).status);
}

TEST(Gretl, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    // With no observation markers "id" stays the first column; the filler below numbers it from 0
    // instead of fill_row's 1.
    f.options.set(108, 1);
    const std::string path = dir.path("r.gdt");
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 250,
                         [](RecordBatch &b, size_t row, int64_t r) { fill_row(b, row, r); b.set_number(row, 0, r); }),
              "");
    Status st;
    auto reader = gretl::open_gdt_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 250, b);
}

// Files gretl writes: a cross-section with a string series, labels and NA, plain and gzipped;
// a quarterly and a daily (5-day) series, whose periods and dates become the first variable.
TEST(Gretl, WeReadGretlFiles) {
    if (!have_gretl()) GTEST_SKIP() << "gretl is not installed";
    TempDir dir;
    // Each nulldata starts a new data set, so the script stores its files one after another. rfind
    // with position 0 tests only whether the output begins with "FAILED"; npos means it does not.
    ASSERT_EQ(run_gretl("nulldata 4\n"
                        "series x = index / 4\n"
                        "x[2] = NA\n"
                        "setinfo x --description=\"The x values\"\n"
                        "strs = defarray(\"Oslo\", \"K\xC3\xB8" "benhavn\")\n"
                        "series s = index % 2 + 1\n"
                        "stringify(s, strs)\n"
                        "store " + dir.path("plain.gdt") + "\n"
                        "store " + dir.path("zipped.gdt") + " --gzipped\n"
                        "nulldata 6\n"
                        "setobs 4 1990:2 --time-series\n"
                        "series y = index * 1.5\n"
                        "store " + dir.path("quarterly.gdt") + "\n"
                        "nulldata 3\n"
                        "setobs 5 2001-02-02 --time-series\n"
                        "series z = index\n"
                        "store " + dir.path("daily.gdt") + "\n",
                        dir).rfind("FAILED", 0),
              std::string::npos);
    for (const char *name : {"plain.gdt", "zipped.gdt"}) {
        SCOPED_TRACE(name);
        ReadResult r = read_all(dir.path(name));
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(names_of(r), (std::vector<std::string>{"index", "x", "s"}));
        ASSERT_EQ(r.rows, 4);
        EXPECT_EQ(r.dict.vars[1].label, "The x values");
        EXPECT_EQ(r.cell(0, 1).number, 0.25);
        EXPECT_EQ(r.cell(1, 1).missing, kSysMissing);
        EXPECT_EQ(r.cell(3, 1).number, 1.0);
        // The series s is index % 2 + 1, a 1-based code into the strings: index 1 gives code 2,
        // the second string, and index 2 gives code 1, "Oslo".
        EXPECT_EQ(r.text(0, 2), "K\xC3\xB8" "benhavn");
        EXPECT_EQ(r.text(1, 2), "Oslo");
    }
    ReadResult q = read_all(dir.path("quarterly.gdt"));
    ASSERT_TRUE(q.status) << q.status.message;
    EXPECT_EQ(names_of(q), (std::vector<std::string>{"obs", "index", "y"}));
    EXPECT_EQ(q.text(0, 0), "1990:2");
    // Five quarters after 1990:2, passing over the year's end: 1990:3, 1990:4, 1991:1, 1991:2,
    // 1991:3.
    EXPECT_EQ(q.text(5, 0), "1991:3");
    EXPECT_EQ(q.cell(5, 2).number, 9.0);
    ReadResult d = read_all(dir.path("daily.gdt"));
    ASSERT_TRUE(d.status) << d.status.message;
    EXPECT_EQ(d.dict.vars[0].target_type, kTDate);
    EXPECT_EQ(d.cell(0, 0).number, 36924.0);  // Friday 2 February 2001
    // The day number jumps by three because a 5-day week has no Saturday or Sunday.
    EXPECT_EQ(d.cell(1, 0).number, 36927.0);  // then Monday 5 February
    EXPECT_EQ(d.cell(2, 0).number, 36928.0);
}

// gretl opens ours: names, labels, markers, strings and NA as written.
TEST(Gretl, GretlReadsOurFiles) {
    if (!have_gretl()) GTEST_SKIP() << "gretl is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.gdt");
    ASSERT_EQ(write_rows(*gretl::make_gdt_writer(), f, path, sample_dictionary(), 4, fill_row), "");
    // gretl counts observations from 1, so score[1] belongs to record 0 and score[3] to record 2,
    // the missing one.
    const std::string got = run_gretl("open " + path + "\n"
                                      "labels score\n"
                                      "list L = dataset\n"
                                      "printf \"%s|%s|%s\\n\", obslabel(1), obslabel(4), varname(L)\n"
                                      "printf \"%g %g %g\\n\", score[1], score[2], born[1]\n"
                                      "series m = missing(group_name)\n"
                                      "printf \"%d %d %d\\n\", ok(score[3]), m[1], m[2]\n"
                                      "printf \"%s|%s\\n\", group_name[2], group_name[3]\n",
                                      dir);
    EXPECT_NE(got.find("score: Test <score>"), std::string::npos) << got;
    // "city" is absent from the list of series because its texts became the markers c0 to c3.
    EXPECT_NE(got.find("c0|c3|id,score,born,group_name"), std::string::npos) << got;
    // These are 1/3, 0.1 + 1/3 and 20010203, each cut to the six significant digits of %g.
    EXPECT_NE(got.find("0.333333 0.433333 2.00102e+07"), std::string::npos) << got;
    // The score of record 2 is not ok (0); the empty text of record 0 counts as missing in gretl
    // (1), the text of record 1 does not (0).
    EXPECT_NE(got.find("0 1 0"), std::string::npos) << got;
    EXPECT_NE(got.find("K\xC3\xB8" "ben 'hav'n|a & b"), std::string::npos) << got;
}

TEST(Gretl, ThroughTheEnginesOutputFiles) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    api_test::write_file(in, "x,s\n1,ab\n2.5,cd\n");
    const std::string out = dir.path("out.gdt");
    api_test::Env env;
    ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_GRETL, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    // Ten records are asked for but the input has two, and the call returns the number moved.
    EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
    // The files are closed before the output is read back, so that it is complete by then.
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    const ReadResult back = read_all(out);
    ASSERT_TRUE(back.status) << back.status.message;
    EXPECT_EQ(back.rows, 2);
    // The string "s" was second in the input but gave the markers, so it is column 0 here and "x"
    // is column 1.
    EXPECT_EQ(back.text(1, 0), "cd");
    EXPECT_EQ(back.cell(1, 1).number, 2.5);
}

}  // namespace
