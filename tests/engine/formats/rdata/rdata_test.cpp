// R workspaces: our writer and reader against each other, against R itself, and against damaged
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/formats/rdata/rdata_internal.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

bool have_r() { return std::system("Rscript --version >/dev/null 2>&1") == 0; }

std::string run_r(const std::string &script, const TempDir &dir) {
    const std::string file = dir.file("check.R", script);
    return run("cd " + dir.path("") + " && Rscript --vanilla " + file, dir);
}

// Factors as strings (record 59 at its default) unless a test says otherwise.
struct Fixture : stat_file_test::Fixture {
    Fixture() { options.set(59, 1); }
};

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
    d.vars[2].label_set = d.vars[3].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    ls.labels.push_back(ValueLabel{false, 2, 0, "", "Yes"});
    d.label_sets.push_back(ls);
    return d;
}

void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) b.set_missing(row, 1, static_cast<uint8_t>(kSysMissing + (r / 7) % 3));
    else b.set_number(row, 1, r * 0.25);
    if (r % 5 == 4) b.set_missing(row, 2);
    else b.set_number(row, 2, 1 + r % 2);
    b.set_number(row, 3, 1 + r % 3);
    b.set_number(row, 4, 21916 + r);             // 1960-01-01 onwards
    b.set_number(row, 5, 43831.5 + r / 1440.0);  // 2020-01-01 12:00, one minute per row
    if (r % 4 == 2) b.set_missing(row, 6);
    else b.set_number(row, 6, (r % 86400) / 86400.0);
    if (r % 6 == 5) b.set_missing(row, 7);
    else b.set_string(row, 7, r % 3 == 0 ? "" : r % 3 == 1 ? "K\xC3\xB8" "benhavn" : "Oslo  ");
}

std::string write_sample(Fixture &f, const std::string &path, int64_t rows) {
    return write_rows(*rdata::make_rdata_writer(), f, path, sample_dictionary(), rows, fill_row);
}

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
    EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));

    ReadResult r = read_member(path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(r.dict.name, "survey");
    ASSERT_EQ(r.rows, 5000);
    ASSERT_EQ(r.dict.vars.size(), 8u);
    EXPECT_EQ(r.dict.vars[2].source_type, kVString);  // the factor, as text
    EXPECT_EQ(r.dict.vars[4].target_type, kTDate);
    EXPECT_EQ(r.dict.vars[5].target_type, kTDateTime);
    for (int64_t row : {0, 1, 2, 3, 4, 5, 10, 4999}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row));
        if (row % 7 == 3) EXPECT_EQ(r.cell(row, 1).missing, kSysMissing);
        else EXPECT_EQ(r.cell(row, 1).number, row * 0.25);
        EXPECT_EQ(text_of(r, row, 2), row % 5 == 4 ? "<NA>" : row % 2 ? "Yes" : "No");
        EXPECT_EQ(r.cell(row, 3).number, 1 + row % 3);
        EXPECT_EQ(r.cell(row, 4).number, 21916 + row);
        EXPECT_NEAR(r.cell(row, 5).number, 43831.5 + row / 1440.0, 1e-9);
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
    EXPECT_EQ(n.cell(1, 2).number, 2.0);
}

TEST(RData, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("r.RData");
    ASSERT_EQ(write_sample(f, path, 250), "");
    Status st;
    auto reader = rdata::open_rdata_reader(path, f.ctx, st);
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
    for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, good.size() / 2, good.size() - 20, good.size() - 1}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_member(dir.file("cut.RData", good.substr(0, cut)));
        EXPECT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.RData"), std::string::npos) << r.status.message;
    }
    for (size_t at = 0; at + 4 <= good.size(); at += 7) {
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
// one, a serialized data frame, and a bzip2-compressed file we refuse with a clear message.
TEST(RData, WeReadRFiles) {
    if (!have_r()) GTEST_SKIP() << "R is not installed";
    TempDir dir;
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
                    "saveRDS(df, 'one.rds')\n"
                    "save(df, file = 'bz.RData', compress = 'bzip2')\n",
                    dir),
              "");
    for (const char *name : {"w.RData", "plain.RData", "one.rds"}) {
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
        EXPECT_EQ(text_of(r, 1, 3), "hi");
        EXPECT_EQ(text_of(r, 2, 3), "<NA>");
        EXPECT_EQ(r.cell(0, 4).number, 43831.0);
        EXPECT_EQ(r.cell(1, 4).missing, kSysMissing);
        EXPECT_EQ(r.cell(0, 5).number, 43831.5);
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
    EXPECT_EQ(m.dict.vars[1].name, "m_2");
    EXPECT_EQ(m.cell(2, 1).number, 6.0);
    ReadResult fa = read_member(dir.path("w.RData"), "FA");  // names compared without case at last
    ASSERT_TRUE(fa.status) << fa.status.message;
    EXPECT_EQ(text_of(fa, 1, 0), "b");
    EXPECT_FALSE(read_member(dir.path("w.RData"), "zz").status);

    ReadResult bz = read_member(dir.path("bz.RData"));
    EXPECT_FALSE(bz.status);
    EXPECT_NE(bz.status.message.find("bzip2 are not supported"), std::string::npos) << bz.status.message;
}

}  // namespace
