// SYSTAT data files: files SYSTAT wrote (shipped with R's foreign package) and files we write,
// read by us and by R's read.systat value for value; our writer's warnings; damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/formats/systat/systat_internal.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

const std::string kFixtures = std::string(QX_ENGINE_FIXTURES) + "/systat/";

bool have_r_foreign() { return std::system("Rscript -e 'library(foreign)' >/dev/null 2>&1") == 0; }

ReadResult read_all(const std::string &path, Fixture *fixture = nullptr) {
    return read_with(systat::open_syd_reader, path, fixture);
}

// A file read as lines "NAME: v v v", numbers with 17 digits, texts joined by '|', NA for missing.
std::string render(const ReadResult &r) {
    std::string out;
    for (size_t c = 0; c < r.dict.vars.size(); ++c) {
        const bool text = r.dict.vars[c].target_type == kTString;
        out += r.dict.vars[c].name + ":";
        for (int64_t row = 0; row < r.rows; ++row) {
            const Cell &cell = r.cell(row, c);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", cell.number);
            out += row == 0 ? " " : text ? "|" : " ";
            out += cell.missing != kPresent ? "NA" : text ? r.text(row, c) : buf;
        }
        out += "\n";
    }
    return out;
}

// Fifteen numbers and three texts: an observation of 156 bytes spans two packets, and the
// first text starts before a packet's end and finishes in the next.
Dictionary wide_dictionary() {
    Dictionary d;
    d.label = "Survey of 2026";
    for (int i = 0; i < 15; ++i) d.vars.push_back(var("x" + std::to_string(i), kTDouble));
    d.vars.push_back(var("place", kTString, 12));
    d.vars.push_back(var("remark text", kTString, 30));
    d.vars.push_back(var("code", kTString, 4));
    d.vars[3].label = "A label";
    return d;
}

void fill_wide(RecordBatch &b, size_t row, int64_t r) {
    for (size_t i = 0; i < 15; ++i) {
        if ((r + i) % 7 == 3) b.set_missing(row, i, i == 4 ? kMissingA : kSysMissing);
        else b.set_number(row, i, (r + 1) * 0.1 + static_cast<double>(i) * 1e10 - 3.0);
    }
    b.set_string(row, 15, r % 3 == 0 ? "Bergen" : r % 3 == 1 ? "" : "Lillehammer!");
    b.set_string(row, 16, "remark number " + std::to_string(r));
    if (r % 5 == 2) b.set_missing(row, 17);
    else b.set_string(row, 17, "c" + std::to_string(r % 10));
}

TEST(Systat, RoundTripAcrossPackets) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.syd");
    ASSERT_EQ(write_rows(*systat::make_syd_writer(), f, path, wide_dictionary(), 300, fill_wide), "");
    EXPECT_TRUE(f.warned("1 variable name(s) changed to fit a SYSTAT name")) << "remark text";
    EXPECT_TRUE(f.warned("1 variable label(s) left out"));
    EXPECT_TRUE(f.warned("300 text value(s) cut to the 12 bytes"));
    EXPECT_TRUE(f.warned("extended missing value(s)"));
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 300);
    EXPECT_EQ(r.dict.label, "Survey of 2026");
    ASSERT_EQ(r.dict.vars.size(), 18u);
    EXPECT_EQ(r.dict.vars[0].name, "X0");
    EXPECT_EQ(r.dict.vars[16].name, "REMARK_T");
    EXPECT_EQ(r.dict.vars[16].target_type, kTString);
    for (int64_t row : {0, 1, 2, 3, 17, 299}) {
        SCOPED_TRACE(row);
        for (size_t i = 0; i < 15; ++i) {
            if ((row + i) % 7 == 3) EXPECT_EQ(r.cell(row, i).missing, kSysMissing);
            else EXPECT_EQ(r.cell(row, i).number, (row + 1) * 0.1 + static_cast<double>(i) * 1e10 - 3.0);
        }
        if (row % 3 == 1) EXPECT_EQ(r.cell(row, 15).missing, kSysMissing);  // a blank text is SYSTAT's missing text
        else EXPECT_EQ(r.text(row, 15), row % 3 == 0 ? "Bergen" : "Lillehammer!");
        EXPECT_EQ(r.text(row, 16), std::string("remark number " + std::to_string(row)).substr(0, 12));
        if (row % 5 == 2) EXPECT_EQ(r.cell(row, 17).missing, kSysMissing);
        else EXPECT_EQ(r.text(row, 17), "c" + std::to_string(row % 10));
    }
    Status st;
    auto reader = systat::open_syd_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    Dictionary d;  // rewound after a batch, it reads from the first record again
    ASSERT_TRUE(reader->read_dictionary(d, f.ctx));
    RecordBatch b(d.vars.size(), 100);
    ASSERT_EQ(reader->read(b, f.ctx, st), 100);
    ASSERT_TRUE(reader->rewind(f.ctx));
    b.clear();
    ASSERT_EQ(reader->read(b, f.ctx, st), 100);
    EXPECT_EQ(b.cell(0, 0).number, -2.9);
}

// The files SYSTAT wrote and one of ours, each read by R and by us: the same names and values.
TEST(Systat, SameValuesAsRReadSystat) {
    if (!have_r_foreign()) GTEST_SKIP() << "R's foreign package is not installed";
    TempDir dir;
    Fixture f;
    const std::string ours = dir.path("ours.syd");
    ASSERT_EQ(write_rows(*systat::make_syd_writer(), f, ours, wide_dictionary(), 40, fill_wide), "");
    std::string expected;
    for (const std::string &path : {kFixtures + "HillRace.SYD", kFixtures + "Iris.syd", ours}) {
        ReadResult r = read_all(path);
        ASSERT_TRUE(r.status) << path << ": " << r.status.message;
        expected += render(r);
    }
    const std::string script = dir.file("check.R",
        "library(foreign)\n"
        "for (f in commandArgs(TRUE)) {\n"
        "  d <- read.systat(f, to.data.frame = FALSE)\n"
        "  for (n in names(d)) {\n"
        "    x <- d[[n]]\n"
        "    v <- if (is.numeric(x)) ifelse(is.na(x), 'NA', sprintf('%.17g', x)) else ifelse(is.na(x), 'NA', sub(' +$', '', x))\n"
        "    cat(sub('\\\\$$', '', n), ': ', paste(v, collapse = if (is.numeric(x)) ' ' else '|'), '\\n', sep = '')\n"
        "  }\n"
        "}\n");
    const std::string got = run("Rscript " + script + " " + kFixtures + "HillRace.SYD " + kFixtures + "Iris.syd " + ours, dir);
    EXPECT_EQ(got, expected);
    EXPECT_NE(expected.find("RACE: Greenmantle|Carnethy|Craig Dunain"), std::string::npos) << expected.substr(0, 300);
    EXPECT_NE(expected.find("SEPALLEN: 5.0999999999999996 4.9000000000000004"), std::string::npos);
}

TEST(Systat, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    const std::string good = text_test::slurp(kFixtures + "HillRace.SYD");
    for (size_t cut : {size_t{0}, size_t{1}, size_t{9}, size_t{100}, size_t{0x2e8}, good.size() - 7, good.size() - 1}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_all(dir.file("cut.syd", good.substr(0, cut)));
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.syd"), std::string::npos) << r.status.message;
    }
    std::string matrix = good;
    matrix[0x2a6] = 2;  // the header's file type: a matrix
    EXPECT_NE(read_all(dir.file("matrix.syd", matrix)).status.message.find("matrix"), std::string::npos);
    std::string frame = good;
    frame[0x2e3] = 0x30;  // the length byte of the first observation
    EXPECT_FALSE(read_all(dir.file("frame.syd", frame)).status);
    EXPECT_FALSE(read_all(dir.file("text.syd", "hello world\n")).status);
    EXPECT_FALSE(read_all(dir.path("none.syd")).status);
}

TEST(Systat, ThroughTheEngine) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    api_test::write_file(in, "x,s\n1,ab\n2.5,cd\n");
    const std::string out = dir.path("out.syd");
    api_test::Env env;
    ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_SYSTAT, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    const ReadResult back = read_all(out);
    ASSERT_TRUE(back.status) << back.status.message;
    EXPECT_EQ(back.rows, 2);
    EXPECT_EQ(back.text(1, 1), "cd");
    EXPECT_EQ(back.cell(1, 0).number, 2.5);
}

}  // namespace
