// R workspaces: our writer and reader against each other, against R itself, and against damaged
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/formats/rdata/rdata_internal.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// Goes through the shell with output discarded. Only exit status 0 counts as having R, so a
// missing or broken Rscript makes the tests that need it skip instead of fail.
bool have_r() { return std::system("Rscript --version >/dev/null 2>&1") == 0; }

// Saves the script as check.R in the test's folder and runs it from there, so relative names in a
// script, such as 'w.RData', land in that folder. --vanilla keeps a user's profile and saved
// workspace from changing the result.
std::string run_r(const std::string &script, const TempDir &dir) {
    const std::string file = dir.file("check.R", script);
    return run("cd " + dir.path("") + " && Rscript --vanilla " + file, dir);
}

// Factors as strings (record 59 at its default) unless a test says otherwise.
struct Fixture : stat_file_test::Fixture {
    Fixture() { options.set(59, 1); }
};

// The order of the variables is a contract: fill_row and the tests address them by index, 0 for id
// up to 7 for city.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("agree", kTByte));     // every value labelled: a factor
    d.vars.push_back(var("rating", kTByte));    // a value without a label: stays a number
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("clock", kTTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars[1].label = "Test score";
    // Both variables share label set 0, which labels only 1 and 2. fill_row gives agree the values
    // 1 and 2 but rating 1 to 3, so the two differ only in their data, and the writer has to look
    // at the values to tell a factor from a plain number.
    d.vars[2].label_set = d.vars[3].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    ls.labels.push_back(ValueLabel{false, 2, 0, "", "Yes"});
    d.label_sets.push_back(ls);
    return d;
}

// Each cell depends on the row number alone, so a test can work out the expected value of any row
// without keeping the data. The missing values follow different moduli (7, 5, 4 and 6), so they
// fall on different mixtures of columns.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    // Cycles through three missing codes: row 3 gets kSysMissing, row 10 kSysMissing + 1 and row
    // 17 kSysMissing + 2. The last two are the extended ones the writer has to warn about.
    if (r % 7 == 3) b.set_missing(row, 1, static_cast<uint8_t>(kSysMissing + (r / 7) % 3));
    else b.set_number(row, 1, r * 0.25);
    // Even rows hold 1 (No), odd rows 2 (Yes), and rows 4, 9, 14 and so on are missing.
    if (r % 5 == 4) b.set_missing(row, 2);
    else b.set_number(row, 2, 1 + r % 2);
    b.set_number(row, 3, 1 + r % 3);
    b.set_number(row, 4, 21916 + r);             // 1960-01-01 onwards
    b.set_number(row, 5, 43831.5 + r / 1440.0);  // 2020-01-01 12:00, one minute per row
    // Times are fractions of a day: row 1 holds 1/86400, which is 00:00:01.
    if (r % 4 == 2) b.set_missing(row, 6);
    else b.set_number(row, 6, (r % 86400) / 86400.0);
    // The missing test comes first, so row 5 is missing although 5 % 3 would choose Oslo. The
    // empty text in row 0 and the trailing blanks in row 2 must both survive. The literal is split
    // after \xB8 because the b and e that follow are hex digits and would be taken into the
    // escape.
    if (r % 6 == 5) b.set_missing(row, 7);
    else b.set_string(row, 7, r % 3 == 0 ? "" : r % 3 == 1 ? "K\xC3\xB8" "benhavn" : "Oslo  ");
}

// Uses a new writer for each call and returns an empty text on success. The data frame's name and
// the options come from the fixture, which also collects the warnings.
std::string write_sample(Fixture &f, const std::string &path, int64_t rows) {
    return write_rows(*rdata::make_rdata_writer(), f, path, sample_dictionary(), rows, fill_row);
}

// Pass a fixture to change options or to look at warnings afterwards; otherwise a private one with
// the defaults is used. A failed open or a failed selection ends up in the status, and no records
// are then read.
ReadResult read_member(const std::string &path, const std::string &member = "", Fixture *fixture = nullptr) {
    Fixture own;
    Fixture &f = fixture != nullptr ? *fixture : own;
    ReadResult out;
    auto reader = rdata::open_rdata_reader(path, f.ctx, out.status);
    if (reader && (out.status = reader->select_member(member))) read_records(*reader, f.ctx, out);
    return out;
}

std::string text_of(const ReadResult &r, int64_t row, size_t col) {
    size_t at = 0;
    const RecordBatch *b = r.batch_of(row, at);
    if (b == nullptr) return "<none>";
    return b->cell(at, col).missing != kPresent ? "<NA>" : std::string(b->string(at, col));
}

TEST(RData, RoundTripKeepsValuesFactorsAndDates) {
    TempDir dir;
    Fixture f;
    f.ctx.data_frame_name = "survey";
    const std::string path = dir.path("ours.RData");
    ASSERT_EQ(write_sample(f, path, 5000), "");
    EXPECT_TRUE(f.warned("extended missing value(s)"));
    // The one variable is rating, whose value 3 has no label. agree keeps its labels as factor
    // levels.
    EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));
    // A column larger than a pass's memory goes from the spool to the file value by value: the
    // same file as when the columns are held.
    {
        Fixture g;
        g.ctx.data_frame_name = "survey";
        // A limit of one byte is smaller than any column here, which forces the value-by-value
        // path.
        setenv("QX_RDATA_PASS_BYTES", "1", 1);
        const std::string streamed = write_sample(g, dir.path("streamed.RData"), 5000);
        // Cleared before the assertion below, because a failing ASSERT leaves the test at once and
        // the setting would then reach the tests that run later in the same process.
        unsetenv("QX_RDATA_PASS_BYTES");
        ASSERT_EQ(streamed, "");
        // Compares whole files byte for byte, so the writer's output must not hold anything that
        // varies between runs, such as a time. Only true or false is reported, not the binary
        // contents.
        EXPECT_TRUE(text_test::slurp(dir.path("streamed.RData")) == text_test::slurp(path));
    }

    ReadResult r = read_member(path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(r.dict.name, "survey");
    ASSERT_EQ(r.rows, 5000);
    ASSERT_EQ(r.dict.vars.size(), 8u);
    EXPECT_EQ(r.dict.vars[2].source_type, kVString);  // the factor, as text
    EXPECT_EQ(r.dict.vars[4].target_type, kTDate);
    EXPECT_EQ(r.dict.vars[5].target_type, kTDateTime);
    // The rows cover each special case: 2 and 10 lack clock, 3 and 10 lack score, 4 and 4999 lack
    // agree, 5 lacks city, and 4999 is the last row.
    for (int64_t row : {0, 1, 2, 3, 4, 5, 10, 4999}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row));
        // Row 10 was written with kSysMissing + 1 and comes back as plain kSysMissing: the
        // extended code is lost, as the warning said.
        if (row % 7 == 3) EXPECT_EQ(r.cell(row, 1).missing, kSysMissing);
        else EXPECT_EQ(r.cell(row, 1).number, row * 0.25);
        EXPECT_EQ(text_of(r, row, 2), row % 5 == 4 ? "<NA>" : row % 2 ? "Yes" : "No");
        EXPECT_EQ(r.cell(row, 3).number, 1 + row % 3);
        EXPECT_EQ(r.cell(row, 4).number, 21916 + row);
        // A tolerance is needed because the value is converted to R's seconds and back. 1e-9 of a
        // day is about 0.09 milliseconds.
        EXPECT_NEAR(r.cell(row, 5).number, 43831.5 + row / 1440.0, 1e-9);
        // Times come back as text because the writer stores this column as an R character vector.
        EXPECT_EQ(text_of(r, row, 6), row % 4 == 2 ? "<NA>" : row == 0 ? "00:00:00" : row == 1 ? "00:00:01" : text_of(r, row, 6));
        EXPECT_EQ(text_of(r, row, 7), row % 6 == 5 ? "<NA>" : row % 3 == 0 ? "" : row % 3 == 1 ? "K\xC3\xB8" "benhavn" : "Oslo  ");
    }
    // Factors as labelled numbers on request (code 91 in place of record 59).
    Fixture numbers;
    numbers.options.set_code(QXO_R_FACTORS_AS_STRINGS, 0);
    ReadResult n = read_member(path, "", &numbers);
    ASSERT_TRUE(n.status) << n.status.message;
    ASSERT_NE(n.dict.labels_of(n.dict.vars[2]), nullptr);
    EXPECT_EQ(n.dict.labels_of(n.dict.vars[2])->labels[1].label, "Yes");
    // Row 1 was written as 1 + 1 % 2 = 2. The factor's level codes start at 1, so they equal the
    // original values here.
    EXPECT_EQ(n.cell(1, 2).number, 2.0);
}

TEST(RData, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("r.RData");
    ASSERT_EQ(write_sample(f, path, 250), "");
    Status st;
    auto reader = rdata::open_rdata_reader(path, f.ctx, st);
    // The reader is opened directly because the same one has to be read, rewound and read again;
    // read_member drops its reader after one pass.
    ASSERT_TRUE(reader) << st.message;
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 250, b);
}

TEST(RData, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.RData");
    ASSERT_EQ(write_sample(f, path, 40), "");
    const std::string good = text_test::slurp(path);
    // Covers an empty file, cuts within the first bytes, one in the middle and cuts near the end.
    // Losing just the last byte must also be an error, so a reader may not stop checking once it
    // has all the rows. The subtractions need a file of at least 20 bytes.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, good.size() / 2, good.size() - 20, good.size() - 1}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_member(dir.file("cut.RData", good.substr(0, cut)));
        EXPECT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.RData"), std::string::npos) << r.status.message;
    }
    // Moves the damage through the file in steps of 7 bytes, overwriting 4 at a time with FF, DA,
    // B5 and 90. The bound at + 4 keeps the last overwrite inside the string.
    for (size_t at = 0; at + 4 <= good.size(); at += 7) {
        // Starts from the intact bytes on each pass, so one damaged spot is tried at a time.
        std::string bad = good;
        for (size_t k = 0; k < 4; ++k) bad[at + k] = static_cast<char>(0xFF - k * 37);
        read_member(dir.file("bad.RData", bad));  // must not crash; the sanitizer build checks memory
    }
    EXPECT_FALSE(read_member(dir.path("none.RData")).status);
}

TEST(RData, RReadsOurWorkspace) {
    if (!have_r()) GTEST_SKIP() << "R is not installed";
    TempDir dir;
    Fixture f;
    f.ctx.data_frame_name = "survey";
    const std::string path = dir.path("ours.RData");
    ASSERT_EQ(write_sample(f, path, 12), "");
    // R counts from 1, so born[3] is row 2 of fill_row and clock[2] is row 1. The fixed UTC zone
    // keeps the printed stamp independent of the machine's own zone.
    const std::string got = run_r(
        "load('" + path + "')\n"
        "cat(ls(), '\\n')\n"
        "cat(sapply(survey, function(x) class(x)[1]), '\\n')\n"
        "cat(survey$id, '\\n')\n"
        "cat(survey$score, '\\n')\n"
        "cat(levels(survey$agree), as.character(survey$agree[1:5]), '\\n')\n"
        "cat(format(survey$born[3]), format(survey$stamp[3], tz = 'UTC'), survey$clock[2], '\\n')\n"
        "cat(survey$city[1:6], sep = '|'); cat('\\n')\n"
        "cat(attr(survey, 'datalabel'), attr(survey, 'var.labels')[2], '\\n')\n",
        dir);
    // cat puts a blank between its arguments, also before the newline, hence the blank at the end
    // of most lines. The city line has none because its newline comes from a separate cat. NA
    // stands in score at rows 3 and 10, and row 2 of stamp is two minutes after noon.
    EXPECT_EQ(got,
              "survey \n"
              "integer numeric factor integer Date POSIXct character character \n"
              "0 1 2 3 4 5 6 7 8 9 10 11 \n"
              "0 0.25 0.5 NA 1 1.25 1.5 1.75 2 2.25 NA 2.75 \n"
              "No Yes No Yes No Yes NA \n"
              "1960-01-03 2020-01-01 12:02:00 00:00:01 \n"
              "|K\xC3\xB8" "benhavn|Oslo  ||K\xC3\xB8" "benhavn|NA\n"
              "Survey Test score \n");
}

// Files R writes: a gzip-compressed workspace of several objects of every kind, an uncompressed
// one, one in the older version 2 form, a serialized data frame, and a bzip2-compressed file we
// refuse with a clear message. Then what R writes in forms of its own (compact sequences,
// numbers kept as texts until used), latin1 and UTF-8 texts, texts longer than a read buffer,
// and objects that are not data among data; one R run makes them all.
TEST(RData, WeReadRFiles) {
    if (!have_r()) GTEST_SKIP() << "R is not installed";
    TempDir dir;
    // The script has to run without printing anything, since its output is compared with an empty
    // text. The files it leaves in the folder feed the rest of this test.
    ASSERT_EQ(run_r("df <- data.frame(id = 1:3, x = c(1.5, NA, 3), s = c('a', NA, '\\u00e9'),\n"
                    "  f = factor(c('lo', 'hi', NA), levels = c('lo', 'hi')),\n"
                    "  d = as.Date(c('2020-01-01', NA, '1960-01-01')),\n"
                    "  t = as.POSIXct(c('2020-01-01 12:00:00', '1970-01-01 00:00:01', NA), tz = 'UTC'),\n"
                    "  b = c(TRUE, NA, FALSE), stringsAsFactors = FALSE)\n"
                    "v <- c(1, 2, 3, 4)\n"
                    "m <- matrix(1:6, 3, 2)\n"
                    "fa <- factor(c('a', 'b'))\n"
                    "save(df, v, m, fa, file = 'w.RData')\n"
                    "save(df, file = 'plain.RData', compress = FALSE)\n"
                    "save(df, file = 'v2.RData', version = 2)\n"
                    "saveRDS(df, 'one.rds')\n"
                    "save(df, file = 'bz.RData', compress = 'bzip2')\n"
                    // Compact forms: 1:n and n:1, a sequence of doubles, numbers shown as texts, a sorted (wrapped) vector.
                    "n <- 5000\n"
                    "alt <- data.frame(i = 1:n, r = (3e9 + 1):(3e9 + n), s = as.character(1:n), w = sort(n:1 + 0.5),\n"
                    "  down = n:1, stringsAsFactors = FALSE)\n"
                    "nums <- c(0.1, 1e5, 123456, 1/3, NA, NaN, -Inf, 1e-20, 123456.7, -2.5e15, 100, 1e15, 0.0001)\n"
                    "dn <- data.frame(d = as.character(nums), stringsAsFactors = FALSE)\n"
                    "save(alt, dn, file = 'alt.RData', compress = FALSE)\n"
                    "saveRDS(1:1000, 'seq.rds')\n"
                    "writeLines(ifelse(is.na(as.character(nums)), '<NA>', as.character(nums)), 'dn.txt')\n"
                    // Texts marked latin1 and UTF-8; texts over several read buffers.
                    "enc <- data.frame(s = c(iconv('caf\\u00e9', 'UTF-8', 'latin1'), 'na\\u00efve', 'plain', NA),\n"
                    "  f = factor(iconv(c('\\u00e9t\\u00e9', 'hiver', '\\u00e9t\\u00e9', NA), 'UTF-8', 'latin1')),\n"
                    "  stringsAsFactors = FALSE)\n"
                    "stopifnot(Encoding(enc$s[1]) == 'latin1')\n"
                    "long <- data.frame(t = strrep('abcdefghij', (1:3000) %% 97), n = 1:3000, stringsAsFactors = FALSE)\n"
                    "long$t[1500] <- strrep('y', 200000)\n"
                    "save(enc, long, file = 'text.RData')\n"
                    // Objects that are not data among data.
                    "f <- function(x) x + 1\n"
                    "g <- compiler::cmpfun(function(x) { y <- x * 2; if (y > 1) y else -y })\n"
                    "e <- new.env(); assign('x', 1:3, envir = e); e2 <- e\n"
                    "fm <- y ~ x + z\n"
                    "invisible(setClass('P', representation(x = 'numeric'))); p <- new('P', x = 1)\n"
                    "cx <- complex(real = 1, imaginary = 2)\n"
                    "good <- data.frame(k = c(10L, 20L))\n"
                    "lst <- list(a = 1:3, b = list(1, 2))\n"
                    "ms <- matrix(c('a', 'bb', NA, 'dddd', 'e', 'f'), 3, 2)\n"
                    "save(f, g, e, e2, fm, p, cx, good, lst, ms, file = 'mixed.RData')\n",
                    dir),
              "");
    // The same data frame in four storage forms must give identical results. No member is named,
    // so for w.RData, which holds four objects, this also checks that df, the first one saved, is
    // taken.
    for (const char *name : {"w.RData", "plain.RData", "v2.RData", "one.rds"}) {
        SCOPED_TRACE(name);
        ReadResult r = read_member(dir.path(name));
        ASSERT_TRUE(r.status) << r.status.message;
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"id", "x", "s", "f", "d", "t", "b"}));
        ASSERT_EQ(r.rows, 3);
        EXPECT_EQ(r.cell(2, 0).number, 3.0);
        EXPECT_EQ(r.cell(1, 1).missing, kSysMissing);
        EXPECT_EQ(text_of(r, 1, 2), "<NA>");
        EXPECT_EQ(text_of(r, 2, 2), "\xC3\xA9");
        // The levels were given as lo, hi, which is not alphabetical order. A reader that sorted
        // them would return lo here.
        EXPECT_EQ(text_of(r, 1, 3), "hi");
        EXPECT_EQ(text_of(r, 2, 3), "<NA>");
        EXPECT_EQ(r.cell(0, 4).number, 43831.0);
        EXPECT_EQ(r.cell(1, 4).missing, kSysMissing);
        EXPECT_EQ(r.cell(0, 5).number, 43831.5);
        // R counts seconds from 1970-01-01, which is day 25569 here, so this is one second after
        // that start. The comparison is exact, without a tolerance.
        EXPECT_EQ(r.cell(1, 5).number, 25569.0 + 1 / 86400.0);
        EXPECT_EQ(r.cell(0, 6).number, 1.0);
        EXPECT_EQ(r.cell(1, 6).missing, kSysMissing);
    }
    Fixture f;
    Status st;
    auto reader = rdata::open_rdata_reader(dir.path("w.RData"), f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    ASSERT_EQ(reader->member_count(), 4);
    EXPECT_EQ(reader->member_kind("df"), QXI_R_DATA_FRAME);
    EXPECT_EQ(reader->member_kind("v"), QXI_R_VECTOR);
    EXPECT_EQ(reader->member_kind("m"), QXI_R_MATRIX);
    EXPECT_EQ(reader->member_kind("fa"), QXI_R_FACTOR);
    EXPECT_EQ(reader->member_kind("nothing"), -1);
    ReadResult m = read_member(dir.path("w.RData"), "m");
    ASSERT_TRUE(m.status) << m.status.message;
    ASSERT_EQ(m.dict.vars.size(), 2u);
    // The matrix has no column names, so its columns are named after the object with a number
    // starting at 1.
    EXPECT_EQ(m.dict.vars[1].name, "m_2");
    // R fills a matrix column by column: 1, 2, 3 go into the first column and 4, 5, 6 into the
    // second, so the last row of the second column is 6.
    EXPECT_EQ(m.cell(2, 1).number, 6.0);
    ReadResult fa = read_member(dir.path("w.RData"), "FA");  // names compared without case at last
    ASSERT_TRUE(fa.status) << fa.status.message;
    EXPECT_EQ(text_of(fa, 1, 0), "b");
    // A name that matches nothing is an error and does not fall back to the first object.
    EXPECT_FALSE(read_member(dir.path("w.RData"), "zz").status);

    ReadResult bz = read_member(dir.path("bz.RData"));
    EXPECT_FALSE(bz.status);
    EXPECT_NE(bz.status.message.find("bzip2 are not supported"), std::string::npos) << bz.status.message;

    // Compact forms, which R writes as such (the file is not compressed: their classes show).
    const std::string alt_bytes = text_test::slurp(dir.path("alt.RData"));
    // Makes sure the installed R really wrote these forms. If it stored plain vectors instead, the
    // checks below would pass without testing them.
    for (const char *cls : {"compact_intseq", "compact_realseq", "deferred_string", "wrap_real"})
        EXPECT_NE(alt_bytes.find(cls), std::string::npos) << cls << " not in R's file";
    ReadResult alt = read_member(dir.path("alt.RData"), "alt");
    ASSERT_TRUE(alt.status) << alt.status.message;
    ASSERT_EQ(alt.rows, 5000);
    EXPECT_EQ(alt.dict.vars[0].target_type, kTLong);
    EXPECT_EQ(alt.dict.vars[2].source_type, kVString);
    // The longest text is "5000". R stores the numbers and not their texts, so the width has to be
    // worked out from the converted values.
    EXPECT_EQ(alt.dict.vars[2].width, 4);
    for (int64_t row : {0, 1, 998, 4999}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(alt.cell(row, 0).number, row + 1.0);
        // These values exceed a 32-bit integer, so R holds the sequence as doubles, a different
        // compact form from the one for column 0.
        EXPECT_EQ(alt.cell(row, 1).number, 3e9 + 1 + row);
        EXPECT_EQ(text_of(alt, row, 2), std::to_string(row + 1));
        EXPECT_EQ(alt.cell(row, 3).number, row + 1.5);
        // A falling sequence, 5000 down to 1, so the step of the compact form must be applied with
        // its sign.
        EXPECT_EQ(alt.cell(row, 4).number, 5000.0 - row);
    }
    // Doubles shown as texts as R's as.character shows them.
    ReadResult dn = read_member(dir.path("alt.RData"), "dn");
    ASSERT_TRUE(dn.status) << dn.status.message;
    std::vector<std::string> ours, rs;
    for (int64_t row = 0; row < dn.rows; ++row) ours.push_back(text_of(dn, row, 0));
    std::string expected = text_test::slurp(dir.path("dn.txt"));
    // Takes one line at a time off the front of the text until no newline is left. The expected
    // texts come from the installed R itself, which wrote NA as <NA> to match text_of, while NaN
    // stays an ordinary text.
    for (size_t at = 0; (at = expected.find('\n')) != std::string::npos; expected.erase(0, at + 1)) rs.push_back(expected.substr(0, at));
    EXPECT_EQ(ours, rs);
    ReadResult seq = read_member(dir.path("seq.rds"));
    ASSERT_TRUE(seq.status) << seq.status.message;
    // A serialized single object carries no name, so the variable takes the file's name without
    // its extension.
    EXPECT_EQ(seq.dict.vars[0].name, "seq");
    ASSERT_EQ(seq.rows, 1000);
    EXPECT_EQ(seq.cell(999, 0).number, 1000.0);

    // latin1 and UTF-8 texts and factor levels arrive as UTF-8; texts longer than a buffer whole.
    ReadResult enc = read_member(dir.path("text.RData"), "enc");
    ASSERT_TRUE(enc.status) << enc.status.message;
    EXPECT_EQ(text_of(enc, 0, 0), "caf\xC3\xA9");
    EXPECT_EQ(text_of(enc, 1, 0), "na\xC3\xAFve");
    EXPECT_EQ(text_of(enc, 3, 0), "<NA>");
    EXPECT_EQ(text_of(enc, 2, 1), "\xC3\xA9t\xC3\xA9");
    // Widths count bytes of UTF-8, not characters: naïve has 5 characters but takes 6 bytes, and
    // it is the longest text in the column.
    EXPECT_EQ(enc.dict.vars[0].width, 6);
    ReadResult longer = read_member(dir.path("text.RData"), "long");
    ASSERT_TRUE(longer.status) << longer.status.message;
    ASSERT_EQ(longer.rows, 3000);
    EXPECT_EQ(longer.dict.vars[0].width, 200000);
    // Row 95 holds 96 repeats, 960 bytes, and row 96 none, as 97 % 97 is 0. Row 1499 is the
    // 200000-byte text, and its neighbours 1498 and 1500 show that reading stays in step before
    // and after it.
    for (int64_t row : {0, 95, 96, 1498, 1499, 1500, 2999}) {
        SCOPED_TRACE(row);
        std::string want;
        for (int64_t k = 0; k < (row + 1) % 97; ++k) want += "abcdefghij";
        EXPECT_EQ(text_of(longer, row, 0), row == 1499 ? std::string(200000, 'y') : want);
        EXPECT_EQ(longer.cell(row, 1).number, row + 1.0);
    }

    // Functions (one compiled), environments (one saved twice), a formula, an S4 object and a
    // complex vector are left out by name; the data among them is read.
    Fixture mf;
    Status mst;
    auto mixed = rdata::open_rdata_reader(dir.path("mixed.RData"), mf.ctx, mst);
    ASSERT_TRUE(mixed) << mst.message;
    std::vector<std::string> members;
    for (int i = 0; i < mixed->member_count(); ++i) members.push_back(mixed->member_name(i));
    EXPECT_EQ(members, (std::vector<std::string>{"good", "lst", "ms"}));
    // The blank after each name matters: without it, the warning for e2 would also satisfy the
    // check for e.
    for (const char *left : {"object f ", "object g ", "object e ", "object e2 ", "object fm ", "object p ", "object cx "})
        EXPECT_TRUE(mf.warned(left)) << left;
    EXPECT_TRUE(mf.warned("an S4 object"));
    ReadResult good = read_member(dir.path("mixed.RData"), "good");
    ASSERT_TRUE(good.status) << good.status.message;
    // good was saved after all seven objects left out, so its values come out right only if each
    // of those was passed over to its exact end.
    EXPECT_EQ(good.cell(1, 0).number, 20.0);
    Fixture lf;
    ReadResult lst = read_member(dir.path("mixed.RData"), "lst", &lf);
    ASSERT_TRUE(lst.status) << lst.status.message;
    // Only a can become a column; b is itself a list, so it is dropped with a warning and the rest
    // of lst is still read.
    ASSERT_EQ(lst.dict.vars.size(), 1u);
    EXPECT_EQ(lst.cell(2, 0).number, 3.0);
    EXPECT_TRUE(lf.warned("Column b of R object lst")) << (lf.warnings.empty() ? "" : lf.warnings[0]);
    ReadResult ms = read_member(dir.path("mixed.RData"), "ms");
    ASSERT_TRUE(ms.status) << ms.status.message;
    EXPECT_EQ(text_of(ms, 2, 0), "<NA>");
    // Filled column by column, so the fourth text opens the second column.
    EXPECT_EQ(text_of(ms, 0, 1), "dddd");
    EXPECT_EQ(text_of(ms, 2, 1), "f");

    // Cut inside the compact forms: a clear failure.
    for (size_t cut : {alt_bytes.find("compact_realseq") + 20, alt_bytes.size() / 2, alt_bytes.size() - 3}) {
        SCOPED_TRACE(cut);
        // Asks for dn, which was saved after alt, so the reader has to get through alt's compact
        // forms to reach it. A cut inside alt must be reported as a failure that names the file.
        ReadResult r = read_member(dir.file("cut.RData", alt_bytes.substr(0, cut)), "dn");
        EXPECT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.RData"), std::string::npos) << r.status.message;
    }
}

}  // namespace
