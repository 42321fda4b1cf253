// Epi Info data files: our writer and reader against each other, against R's read.epiinfo, a
// file laid out by hand as Epi Info writes it, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/epi/epi_internal.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

bool have_r_foreign() { return std::system("Rscript -e 'library(foreign)' >/dev/null 2>&1") == 0; }

Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Outbreak";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("weight", kTDouble));
    d.vars.push_back(var("onset date", kTDate));
    d.vars.push_back(var("town", kTString, 20));
    d.vars.push_back(var("remarks", kTString, 70));
    d.vars[1].label = "Weight in kg";
    return d;
}

// Records wider than a line of 78 characters: each spans two lines.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r + 1));
    if (r % 4 == 1) b.set_missing(row, 1);
    else b.set_number(row, 1, 60.5 + r * 0.25);
    b.set_number(row, 2, 36925 + r);  // 3 February 2001 onwards
    b.set_string(row, 3, r % 3 == 0 ? "" : r % 3 == 1 ? "Troms\xC3\xB8" : "Oslo");
    b.set_string(row, 4, std::string(60, 'a' + r % 26) + "|end");
}

ReadResult read_all(const std::string &path, Fixture *fixture = nullptr) {
    return read_with(epi::open_rec_reader, path, fixture);
}

TEST(EpiInfo, RoundTrip) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.rec");
    ASSERT_EQ(write_rows(*epi::make_rec_writer(), f, path, sample_dictionary(), 500, fill_row), "");
    EXPECT_TRUE(f.warned("1 variable name(s) changed"));
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 500);
    std::vector<std::string> names;
    for (const Variable &v : r.dict.vars) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "weight", "onset_date", "town", "remarks"}));
    EXPECT_EQ(r.dict.label, "Outbreak");
    EXPECT_EQ(r.dict.vars[1].label, "Weight in kg");
    EXPECT_EQ(r.dict.vars[2].target_type, kTDate);
    for (int64_t row : {0, 1, 2, 5, 499}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row + 1));
        if (row % 4 == 1) EXPECT_EQ(r.cell(row, 1).missing, kSysMissing);
        else EXPECT_EQ(r.cell(row, 1).number, 60.5 + row * 0.25);
        EXPECT_EQ(r.cell(row, 2).number, 36925.0 + row);
        EXPECT_EQ(r.text(row, 3), row % 3 == 0 ? "" : row % 3 == 1 ? "Troms\xC3\xB8" : "Oslo");
        EXPECT_EQ(r.text(row, 4), std::string(60, 'a' + row % 26) + "|end");
    }
}

// As Epi Info lays a file out: a label line, a text line on the form (length 0), a Yes/No field,
// a day-first date, a deleted record, a DOS end-of-file mark.
TEST(EpiInfo, ReadsTheLayoutEpiInfoWrites) {
    TempDir dir;
    const std::string path = dir.file(
        "hand.rec",
        "5 1 Survey\r\n"
        "#TITLE        5    1   30    0    0    1    0  112 Patient details\r\n"
        "#AGE          1    2   30    6    2    0    3  112 Age\r\n"
        "#SICK         1    3   30    7    3    5    1  112 Ill?\r\n"
        "#SEEN         1    4   30    7    4   11   10  112 Seen on\r\n"
        "#NAME         1    5   30    7    5    1   12  112 Name\r\n"
        " 34Y25/12/2000Ann         !\r\n"
        "  7N          Bob         ?\r\n"
        "   X29/02/2001            !\r\n\x1A");
    Fixture f;
    ReadResult r = read_all(path, &f);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 2);
    ASSERT_EQ(r.dict.vars.size(), 4u);
    EXPECT_EQ(r.dict.label, "Survey");
    EXPECT_EQ(r.dict.vars[0].name, "AGE");
    EXPECT_EQ(r.dict.vars[1].label, "Ill?");
    EXPECT_EQ(r.cell(0, 0).number, 34.0);
    EXPECT_EQ(r.cell(0, 1).number, 1.0);
    EXPECT_EQ(r.cell(0, 2).number, 36885.0);  // 25 December 2000
    EXPECT_EQ(r.text(0, 3), "Ann");
    EXPECT_EQ(r.cell(1, 0).missing, kSysMissing);
    EXPECT_EQ(r.cell(1, 1).missing, kSysMissing);
    EXPECT_EQ(r.cell(1, 2).missing, kSysMissing);  // 29 February 2001 is no date
    EXPECT_TRUE(f.warned("1 record(s) marked as deleted"));
    EXPECT_TRUE(f.warned("1 numeric or date value(s)"));
}

TEST(EpiInfo, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.rec");
    ASSERT_EQ(write_rows(*epi::make_rec_writer(), f, path, sample_dictionary(), 20, fill_row), "");
    const std::string good = text_test::slurp(path);
    for (size_t cut : {size_t{0}, size_t{3}, size_t{60}, good.size() / 2 + 7, good.size() - 30}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_all(dir.file("cut.rec", good.substr(0, cut)));
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.rec"), std::string::npos) << r.status.message;
    }
    EXPECT_FALSE(read_all(dir.file("text.rec", "hello world\nmore\n")).status);
    EXPECT_FALSE(read_all(dir.file("bad.rec", "2\r\n#A 1 1 30 1 1 0 x 112\r\n")).status);
    EXPECT_FALSE(read_all(dir.path("none.rec")).status);
}

TEST(EpiInfo, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("r.rec");
    ASSERT_EQ(write_rows(*epi::make_rec_writer(), f, path, sample_dictionary(), 250,
                         [](RecordBatch &b, size_t row, int64_t r) { fill_row(b, row, r); b.set_number(row, 0, r); }),
              "");
    Status st;
    auto reader = epi::open_rec_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 250, b);
}

// R reads ours: the same names, numbers, NA, dates, texts (R keeps the blanks that pad a field)
// and prompts. (R warns about the label on the first line, which it reads as a number.)
TEST(EpiInfo, RReadsOurFiles) {
    if (!have_r_foreign()) GTEST_SKIP() << "R's foreign package is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.rec");
    ASSERT_EQ(write_rows(*epi::make_rec_writer(), f, path, sample_dictionary(), 4,
                         [](RecordBatch &b, size_t row, int64_t r) {
                             fill_row(b, row, r);
                             if (r % 3 == 1) b.set_string(row, 3, "Tromso");  // R reads the file as UTF-8
                         }),
              "");
    EXPECT_EQ(run("Rscript -e \"library(foreign); d <- suppressWarnings(read.epiinfo('" + path + "')); "
                  "cat(names(d), '\\n'); cat(d\\$weight, '\\n'); cat(format(d\\$onset_date), '\\n'); "
                  "cat(trimws(d\\$town), sep = '|'); cat('\\n'); cat(nchar(d\\$remarks), '\\n'); "
                  "cat(trimws(attr(d, 'prompts')[2]), '\\n')\"",
                  dir),
              "id weight onset_date town remarks \n"
              "60.5 NA 61 61.25 \n"
              "2001-02-03 2001-02-04 2001-02-05 2001-02-06 \n"
              "NA|Tromso|Oslo|NA\n"
              "64 64 64 64 \n"
              "Weight in kg \n");
}

TEST(EpiInfo, ThroughTheEnginesOutputFiles) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    api_test::write_file(in, "x,s\n1,ab\n2.5,cd\n");
    const std::string out = dir.path("out.rec");
    api_test::Env env;
    ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_EPI_INFO, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    const ReadResult back = read_all(out);
    ASSERT_TRUE(back.status) << back.status.message;
    EXPECT_EQ(back.rows, 2);
    EXPECT_EQ(back.text(1, 1), "cd");
    EXPECT_EQ(back.cell(1, 0).number, 2.5);
}

}  // namespace
