// SPSS portable files: our writer and reader against each other, against PSPP (the Debian pspp
// package) as an independent reader and writer, and against damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formats/spss/por_codec.h"
#include "engine/qxengn32.h"
#include "engine/formats/spss/spss_formats.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/shared/readstat_source.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// Names that need renaming, a shared label set with a label on a missing code, user-missing
// declarations, dates, times, accented text and long strings.
Dictionary sample_dictionary() {
    Dictionary d;
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("q1", kTByte));
    d.vars.push_back(var("q2", kTByte));
    d.vars.push_back(var("bad name", kTDouble));
    d.vars.push_back(var("with", kTInt));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars.push_back(var("note", kTString, 100));
    d.vars.push_back(var("clock", kTTime));
    d.vars[1].label = "Test score \xC3\xA9t\xC3\xA9";
    d.vars[1].decimals = 2;
    d.vars[2].label_set = d.vars[3].label_set = 0;
    d.vars[2].user_missing.n_values = 1;
    d.vars[2].user_missing.values[0] = 9;
    d.vars[3].user_missing.n_values = 1;
    d.vars[3].user_missing.values[0] = 9;
    d.vars[5].user_missing.has_range = true;
    d.vars[5].user_missing.low = -99;
    d.vars[5].user_missing.high = -90;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    ls.labels.push_back(ValueLabel{false, 2, 0, "", "Yes \xC3\xBC"});
    ls.labels.push_back(ValueLabel{false, 0, kMissingA, "", "Refused"});  // .A stands for 9
    d.label_sets.push_back(ls);
    d.vars[6].label_set = 1;  // a labelled date, converted like the values
    d.vars[6].user_missing.n_values = 1;
    d.vars[6].user_missing.values[0] = 0.0;  // 30 December 1899
    d.label_sets.push_back(LabelSet{"days", false, {ValueLabel{false, 21916, 0, "", "epoch"}}});
    return d;
}

const char *const kCities[] = {"Oslo", "Z\xC3\xBCrich", "", "S\xC3\xA3o Paulo", "a{b}~c\\d"};

void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) b.set_missing(row, 1);
    else b.set_number(row, 1, (r % 2 ? -1.0 : 1.0) * (r * 0.1 + 1.0 / 3.0) * std::pow(10.0, r % 9 - 4.0));
    if (r % 5 == 4) b.set_missing(row, 2, kMissingA);
    else b.set_number(row, 2, 1 + r % 2);
    b.set_number(row, 3, r % 11 == 0 ? 9 : 2);  // the declared missing value itself
    b.set_number(row, 4, r % 13 == 0 ? 1e20 + r * 65536.0 : -1.5);
    b.set_number(row, 5, r % 17 == 0 ? -95 : r % 30000);
    b.set_number(row, 6, 21916 + r % 40000 - 20000);               // days around 1960
    b.set_number(row, 7, 43831.5 + static_cast<double>(r) / 1440);  // 2020-01-01 12:00, a minute a row
    b.set_string(row, 8, kCities[r % 5]);
    b.set_string(row, 9, std::string(40 + r % 50, static_cast<char>('a' + r % 26)));
    b.set_number(row, 10, static_cast<double>(r * 7 % 86400) / 86400.0);
}

std::string write_dict(Fixture &f, const std::string &path, const Dictionary &d, int64_t rows, RowFiller fill) {
    return write_rows(*por::make_por_writer(), f, path, d, rows, fill);
}

std::string write_sample(Fixture &f, const std::string &path, int64_t rows) {
    return write_dict(f, path, sample_dictionary(), rows, fill_row);
}

ReadResult read_all(const std::string &path, Fixture *with = nullptr) {
    Fixture own;
    Fixture &f = with != nullptr ? *with : own;
    ReadResult out;
    auto reader = por::open_por_reader(path, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

// The cell of row r (over all batches).
const Cell &cell_at(const ReadResult &in, int64_t r, size_t c, std::string_view *text = nullptr) {
    size_t row = 0;
    const RecordBatch *b = in.batch_of(r, row);
    if (b != nullptr && text != nullptr) *text = b->string(row, c);
    return in.cell(r, c);
}

TEST(Por, RoundTripKeepsValuesMissingLabelsAndDates) {
    TempDir dir;
    Fixture f;
    f.options.set(55, 1);  // no effect on reading: values and declarations come back as stored
    const std::string path = dir.path("out.por");
    const int64_t rows = 20500;
    ASSERT_EQ(write_sample(f, path, rows), "");
    ASSERT_EQ(f.warnings.size(), 2u);  // "bad name" and "with" renamed; upper case alone is no rename

    ReadResult in = read_all(path, &f);
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, rows);
    ASSERT_EQ(in.dict.vars.size(), 11u);
    EXPECT_EQ(in.dict.vars[0].name, "ID");
    EXPECT_EQ(in.dict.vars[4].name, "BAD_NAME");
    EXPECT_EQ(in.dict.vars[5].name, "VWITH");
    EXPECT_EQ(in.dict.vars[1].label, "Test score \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(in.dict.vars[1].format, "F8.2");
    EXPECT_EQ(in.dict.vars[6].target_type, kTDate);
    EXPECT_EQ(in.dict.vars[7].target_type, kTDateTime);
    EXPECT_EQ(in.dict.vars[8].target_type, kTString);
    EXPECT_EQ(in.dict.vars[10].target_type, kTTime);
    EXPECT_TRUE(in.dict.vars[5].user_missing.has_range);
    EXPECT_EQ(in.dict.vars[5].user_missing.low, -99);

    // One label set shared by q1 and q2; the label of .A was written on 9, the value it stands for.
    ASSERT_GE(in.dict.vars[2].label_set, 0);
    EXPECT_EQ(in.dict.vars[2].label_set, in.dict.vars[3].label_set);
    const LabelSet *ls = in.dict.labels_of(in.dict.vars[2]);
    ASSERT_NE(ls, nullptr);
    ASSERT_EQ(ls->labels.size(), 3u);
    EXPECT_EQ(ls->labels[1].label, "Yes \xC3\xBC");
    EXPECT_EQ(ls->labels[2].number, 9.0);
    EXPECT_EQ(ls->labels[2].label, "Refused");
    const LabelSet *days = in.dict.labels_of(in.dict.vars[6]);
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(days->labels.size(), 1u);
    EXPECT_EQ(days->labels[0].number, 21916.0);
    EXPECT_EQ(in.dict.vars[6].user_missing.values[0], 0.0);

    RecordBatch expect(11, 1);
    int inexact = 0;  // see NumbersComeBackExactly
    for (int64_t r = 0; r < rows; ++r) {
        expect.clear();
        fill_row(expect, expect.add_row(), r);
        for (size_t c = 0; c < 11; ++c) {
            std::string_view text;
            const Cell &got = cell_at(in, r, c, &text);
            Cell want = expect.cell(0, c);
            if (c == 2 && want.missing == kMissingA) {  // .A was written as 9, the value it stands for
                want.missing = kPresent;
                want.number = 9.0;
            }
            ASSERT_EQ(got.missing, want.missing) << "row " << r << " col " << c;
            if (want.missing != kPresent) continue;
            if (c == 8 || c == 9) {
                ASSERT_EQ(text, expect.string(0, c)) << "row " << r;
            } else if (c == 7 || c == 10) {
                ASSERT_NEAR(got.number, want.number, 0.5 / 86400) << "row " << r;
            } else if (got.number != want.number) {
                ASSERT_EQ(got.number, std::nextafter(want.number, got.number)) << "row " << r << " col " << c;
                ++inexact;
            }
        }
    }
    EXPECT_LT(inexact, 10);

    // PSPP reads the same file: every record, the identifiers and the ASCII strings.
    if (!have_pspp()) return;
    const std::string csv = dir.path("out.csv");
    ASSERT_EQ(run("pspp-convert " + path + " " + csv, dir), "");
    std::istringstream lines(text_test::slurp(csv));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 24), "ID,SCORE,Q1,Q2,BAD_NAME,");
    int64_t r = 0;
    for (; std::getline(lines, line); ++r) {
        ASSERT_EQ(line.substr(0, line.find(',')), std::to_string(r)) << line;
        if (r % 5 == 0) { ASSERT_NE(line.find(",Oslo,"), std::string::npos) << line; }
    }
    EXPECT_EQ(r, rows);
}

// Numbers are written so that a reader summing base-30 digits in floating point gets the same
// double back; our own reader works that way. A rare double no short form reaches comes back one
// unit in the last place off.
std::vector<double> random_doubles(size_t n) {
    std::vector<double> out;
    uint64_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        const double scale[] = {1, 1000, 1e-3, 1e-8, 1e9, 1e15};
        out.push_back((i % 2 ? -unit : unit) * scale[i % 6]);
    }
    return out;
}

TEST(Por, NumbersComeBackExactly) {
    const double cases[] = {0.1, -0.1, 1.0 / 3, M_PI, 1e20, -2.5e-10, 9007199254740993.0 * 2, 1e300,
                            123456789.123, 0.30852942692773094, 671530.2078397393, 1.7976931348623157e308,
                            42, -7, 0.5, 9007199254740991.0, 1e-20,
                            // powers of 30 beyond the normal doubles scale these
                            1e-300, -1e-305, 2.2250738585072014e-308, 4e-320, 4.9406564584124654e-324};
    for (double x : cases) {
        const std::string text = por::format_number(x);
        double back = 0;
        ASSERT_TRUE(por::parse_number(text, back)) << text;
        EXPECT_EQ(back, x) << text;
    }
    int inexact = 0;
    for (double x : random_doubles(20000)) {
        double back = 0;
        ASSERT_TRUE(por::parse_number(por::format_number(x), back));
        ASSERT_LE(std::fabs(back - x), std::fabs(std::nextafter(x, 0.0) - x)) << x;
        inexact += back != x;
    }
    EXPECT_LE(inexact, 5) << inexact;
    double v = 0;
    for (const char *bad : {"", "-", ".", "1+", "1.2.3", "U", "1-/"}) EXPECT_FALSE(por::parse_number(bad, v)) << bad;
    ASSERT_TRUE(por::parse_number("1+A", v));
    EXPECT_EQ(v, std::pow(30.0, 10));
}

TEST(Por, RewindAndCloseMidRead) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("big.por");
    ASSERT_EQ(write_sample(f, path, 9000), "");
    Status st;
    auto reader = por::open_por_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    ASSERT_NO_FATAL_FAILURE(expect_rewind_reads_all_again(*reader, f.ctx, 9000, b));
    EXPECT_EQ(reader->read(b, f.ctx, st), 0);  // stays at the end
}

// Damaged files: every cut and a run of corrupted bytes give an error or a clean result; a cut
// file never reads as complete.
TEST(Por, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.por");
    ASSERT_EQ(write_sample(f, path, 40), "");
    const std::string good = text_test::slurp(path);
    for (size_t cut = 0; cut + 90 < good.size(); cut += 11) {
        ReadResult r = read_all(dir.file("cut.por", good.substr(0, cut)));
        ASSERT_FALSE(r.status) << "cut at " << cut;
        EXPECT_NE(r.status.message.find("cut.por"), std::string::npos) << r.status.message;
    }
    for (size_t at = 0; at + 4 <= good.size(); at += 13) {
        std::string bad = good;
        for (size_t k = 0; k < 4; ++k) bad[at + k] = static_cast<char>(0xFF - k * 37);
        read_all(dir.file("bad.por", bad));  // must not crash or hang
    }
    ReadResult other = read_all(dir.file("text.por", std::string(600, 'x')));
    EXPECT_FALSE(other.status);
    EXPECT_NE(other.status.message.find("not an SPSS portable file"), std::string::npos) << other.status.message;
    EXPECT_FALSE(read_all(dir.path("none.por")).status);
}

TEST(Por, Names) {
    const struct {
        const char *in, *out;
    } names[] = {{"ok_1", "OK_1"}, {"1abc", "V1ABC"}, {"a b-c", "A_B_C"}, {"with", "VWITH"}, {"", "V"},
                 {"averylongname", "AVERYLON"}, {"caf\xC3\xA9", "CAF_"}, {"end.", "END_"}, {"@x", "@X"},
                 {"a#b$c", "A_B$C"}};
    for (const auto &n : names) EXPECT_EQ(por::por_name(n.in), n.out) << n.in;
}

// Strings: the 255-byte limit, control characters (which would break the file's lines), and text
// outside the portable set in the output's character set, read back in the input's.
TEST(Por, StringsAndCharacterSets) {
    const struct {
        std::string value, out_charset, in_charset, back;
        size_t warnings;
    } cases[] = {{std::string(300, 'a'), "", "", std::string(255, 'a'), 1},
                 {"tab\there\nnew line\r", "", "", "tab here new line", 0},
                 {"Z\xC3\xBCrich", "", "", "Z\xC3\xBCrich", 0},
                 {"Z\xC3\xBCrich", "WINDOWS-1252", "WINDOWS-1252", "Z\xC3\xBCrich", 0},
                 {"Z\xC3\xBCrich", "WINDOWS-1252", "", "Z\xC3\xBCrich", 0},  // not UTF-8: Windows-1252 assumed
                 {"\xE2\x82\xAC 5 \xC2\xB1 1", "", "", "\xE2\x82\xAC 5 \xC2\xB1 1", 0},
                 {"trailing  ", "", "", "trailing", 0}};  // strings are blank-padded to their width
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value + " / " + c.out_charset);
        TempDir dir;
        Fixture f;
        f.ctx.output_charset = c.out_charset;
        Dictionary d;
        d.vars.push_back(var("text", kTString, 20));
        d.vars[0].width_from_data = true;
        const std::string path = dir.path("s.por");
        auto w = por::make_por_writer();
        ASSERT_TRUE(w->open(path, d, f.ctx));
        RecordBatch b(1, 1);
        b.set_string(b.add_row(), 0, c.value);
        ASSERT_TRUE(w->write(b, {0}, f.ctx));
        ASSERT_TRUE(w->finish(f.ctx));
        f.files.close_all();
        EXPECT_EQ(f.warnings.size(), c.warnings);
        Fixture r;
        r.ctx.input_charset = c.in_charset;
        ReadResult in = read_all(path, &r);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 1);
        EXPECT_EQ(in.batches[0].string(0, 0), c.back);
    }
}

// Extended codes are written as the declared values they stand for (the range first, by its low
// end); a code nothing stands for becomes system missing with a warning.
TEST(Por, ExtendedCodesBecomeTheirDeclaredValues) {
    TempDir dir;
    Fixture f;
    Dictionary d;
    d.vars.push_back(var("x", kTDouble));
    d.vars[0].user_missing.has_range = true;
    d.vars[0].user_missing.low = -99;
    d.vars[0].user_missing.high = -90;
    d.vars[0].user_missing.n_values = 1;
    d.vars[0].user_missing.values[0] = 9;
    const std::string path = dir.path("codes.por");
    auto w = por::make_por_writer();
    ASSERT_TRUE(w->open(path, d, f.ctx));
    RecordBatch b(1, 4);
    const uint8_t codes[] = {kMissingA, kMissingA + 1, kMissingA + 2, kMissingUnderscore};
    for (uint8_t code : codes) b.set_missing(b.add_row(), 0, code);
    ASSERT_TRUE(w->write(b, {0}, f.ctx));
    ASSERT_TRUE(w->finish(f.ctx));
    f.files.close_all();
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("2 extended missing values"), std::string::npos) << f.warnings[0];
    Fixture r;
    r.options.set(7, 2);  // user-missing values read as ordinary values
    ReadResult in = read_all(path, &r);
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 4);
    EXPECT_EQ(cell_at(in, 0, 0).number, -99.0);
    EXPECT_EQ(cell_at(in, 1, 0).number, 9.0);
    EXPECT_EQ(cell_at(in, 2, 0).missing, kSysMissing);
    EXPECT_EQ(cell_at(in, 3, 0).missing, kSysMissing);
    EXPECT_TRUE(in.dict.vars[0].user_missing.has_range);
    EXPECT_EQ(in.dict.vars[0].user_missing.high, -90.0);
}

Dictionary small_dictionary() {
    Dictionary d;
    d.vars.push_back(var("n", kTDouble));
    d.vars.push_back(var("s", kTString, 8));
    d.vars.push_back(var("d", kTDate));
    d.vars.push_back(var("dt", kTDateTime));
    d.vars.push_back(var("t", kTTime));
    d.vars[0].label = "Number";
    d.vars[0].decimals = 2;
    d.vars[0].label_set = 0;
    d.vars[0].user_missing.n_values = 2;
    d.vars[0].user_missing.values[0] = 99;
    d.vars[0].user_missing.values[1] = 98;
    d.vars[1].user_missing.n_values = 1;
    d.vars[1].user_missing.strings[0] = "x y";
    d.vars[1].label_set = 1;
    LabelSet ls{"n", false, {}};
    ls.labels.push_back(ValueLabel{false, 1.5, 0, "", "one and a half"});
    ls.labels.push_back(ValueLabel{false, 99, 0, "", "unknown"});
    d.label_sets.push_back(ls);
    LabelSet text{"s", true, {}};
    text.labels.push_back(ValueLabel{true, 0, 0, "abc", "letters \xC3\xA0 la carte"});
    d.label_sets.push_back(text);
    return d;
}

const double kSmallNumbers[] = {1.5, 0.1, 1.0 / 3, 99, -123456.789, 1e20, 2.718281828459045};

void fill_small(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, kSmallNumbers[r]);
    b.set_string(row, 1, r % 2 ? "abc" : "x y");
    b.set_number(row, 2, 36585 + r);                     // 2000-02-29 onwards
    b.set_number(row, 3, 36585 + r + 45296.0 / 86400);  // 12:34:56
    b.set_number(row, 4, (3600.0 + r) / 86400);
}

TEST(Por, PsppReadsOurFile) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.por");
    ASSERT_EQ(write_dict(f, path, small_dictionary(), 7, fill_small), "");
    // Values to the last bit: pspp-convert prints the shortest text that reads back exactly.
    const std::string csv = dir.path("ours.csv");
    ASSERT_EQ(run("pspp-convert " + path + " " + csv, dir), "");
    EXPECT_EQ(text_test::slurp(csv),
              "N,S,D,DT,T\n"
              "1.5,x y,02/29/2000,02/29/2000 12:34:56,01:00:00\n"
              "0.1,abc,03/01/2000,03/01/2000 12:34:56,01:00:01\n"
              "0.3333333333333333,x y,03/02/2000,03/02/2000 12:34:56,01:00:02\n"
              "99,abc,03/03/2000,03/03/2000 12:34:56,01:00:03\n"
              "-123456.789,x y,03/04/2000,03/04/2000 12:34:56,01:00:04\n"
              "1e+20,abc,03/05/2000,03/05/2000 12:34:56,01:00:05\n"
              "2.718281828459045,x y,03/06/2000,03/06/2000 12:34:56,01:00:06\n");
    const std::string sps = dir.file("show.sps", "IMPORT FILE='" + path + "'.\nDISPLAY DICTIONARY.\n");
    const std::string shown = run("pspp -O format=csv " + sps, dir);
    EXPECT_NE(shown.find("N,1,Number,"), std::string::npos) << shown;
    EXPECT_NE(shown.find("99; 98"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1.50,one and a half"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DATETIME20.0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"\"\"x y     \"\"\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("S,abc,letters \n"), std::string::npos) << shown;  // PSPP drops what is not ASCII
}

// PSPP reads every number of our file as the same double as our reader does.
std::vector<double> g_numbers;
void fill_number(RecordBatch &b, size_t row, int64_t r) { b.set_number(row, 0, g_numbers[static_cast<size_t>(r)]); }

TEST(Por, PsppReadsOurNumbersAsWeDo) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    Fixture f;
    g_numbers = random_doubles(3000);
    for (double x : {0.1, 1e20, 1e300, -2.5e-10, 123456789.123, 1e15}) g_numbers.push_back(x);
    Dictionary d;
    d.vars.push_back(var("x", kTDouble));
    const std::string path = dir.path("numbers.por");
    ASSERT_EQ(write_dict(f, path, d, static_cast<int64_t>(g_numbers.size()), fill_number), "");
    ReadResult ours = read_all(path);
    ASSERT_TRUE(ours.status) << ours.status.message;
    const std::string csv = dir.path("numbers.csv");
    ASSERT_EQ(run("pspp-convert " + path + " " + csv, dir), "");
    std::istringstream lines(text_test::slurp(csv));
    std::string line;
    std::getline(lines, line);  // the names
    int64_t r = 0, differ = 0;
    for (; std::getline(lines, line); ++r) {
        const double theirs = std::strtod(line.c_str(), nullptr);
        EXPECT_EQ(theirs, cell_at(ours, r, 0).number) << "row " << r << ": " << line;
        differ += theirs != g_numbers[static_cast<size_t>(r)];
    }
    EXPECT_EQ(r, static_cast<int64_t>(g_numbers.size()));
    EXPECT_LE(differ, 5);
}

TEST(Por, WeReadPsppExport) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    const std::string path = dir.path("theirs.por");
    const std::string sps = dir.file(
        "make.sps",
        "DATA LIST LIST /id (F8.0) x (F10.3) name (A12) d (DATE11) dt (DATETIME20) t (TIME8).\n"
        "BEGIN DATA\n"
        "1 1.5 \"Z\xC3\xBCrich\" 15-OCT-1582 \"01-JAN-2020 12:34:56\" 01:02:03\n"
        "2 -0.1 \"caf\xC3\xA9\" 30-DEC-1899 \"29-FEB-2000 00:00:01\" 23:59:59\n"
        "3 99 \"\" 01-JAN-1960 \"31-DEC-1999 23:59:59\" 0:00:00\n"
        "0 -98 \"x\" . . .\n"
        "5 -97 \"y\" . . .\n"
        "END DATA.\n"
        "VARIABLE LABELS x 'Gewicht \xC3\xA4' name 'Stadt'.\n"
        "VALUE LABELS x 99 'Unbekannt' -97 'Unbekannt' 1.5 'eins' /name 'x' 'Ix'.\n"
        "MISSING VALUES x (99, -98, -97) id (LO THRU 0) name ('x').\n"
        "EXPORT /OUTFILE='" + path + "'.\n");
    ASSERT_EQ(run("pspp " + sps + " >/dev/null", dir).rfind("FAILED", 0), std::string::npos);

    // Whatever records 7 (all, first, none), 55 (extended codes) and 88 (one code a label) say,
    // the reader gives the values as stored and keeps every declaration: the output decides.
    const struct {
        int use, extended, by_label;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {2, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.use * 100 + c.extended * 10 + c.by_label);
        Fixture f;
        f.options.set(7, c.use).set(55, c.extended).set(88, c.by_label);
        ReadResult in = read_all(path, &f);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 5);
        ASSERT_EQ(in.dict.vars.size(), 6u);
        EXPECT_EQ(in.dict.vars[1].label, "Gewicht \xC3\xA4");
        EXPECT_EQ(in.dict.vars[3].target_type, kTDate);
        EXPECT_EQ(in.dict.vars[4].target_type, kTDateTime);
        EXPECT_EQ(in.dict.vars[5].target_type, kTTime);
        std::string_view s;
        cell_at(in, 0, 2, &s);
        EXPECT_EQ(s, "Z\xC3\xBCrich");  // PSPP puts the UTF-8 bytes in; they survive
        cell_at(in, 1, 2, &s);
        EXPECT_EQ(s, "caf\xC3\xA9");
        EXPECT_EQ(cell_at(in, 0, 1).number, 1.5);
        EXPECT_EQ(cell_at(in, 1, 1).number, -0.1);
        EXPECT_EQ(cell_at(in, 2, 1).number, 99.0);
        EXPECT_EQ(cell_at(in, 3, 1).number, -98.0);
        EXPECT_EQ(cell_at(in, 4, 1).number, -97.0);
        EXPECT_EQ(cell_at(in, 3, 0).missing, kPresent);
        EXPECT_EQ(cell_at(in, 3, 0).number, 0.0);
        EXPECT_EQ(cell_at(in, 0, 3).number, rstat::kDay1582 + 1);  // 15 October 1582
        EXPECT_EQ(cell_at(in, 1, 3).number, 0.0);           // 30 December 1899
        EXPECT_EQ(cell_at(in, 2, 3).number, 21916.0);
        EXPECT_NEAR(cell_at(in, 0, 4).number, 43831 + (12 * 3600 + 34 * 60 + 56) / 86400.0, 1e-9);
        EXPECT_NEAR(cell_at(in, 1, 5).number, (23 * 3600 + 59 * 60 + 59) / 86400.0, 1e-12);
        const LabelSet *ls = in.dict.labels_of(in.dict.vars[1]);
        ASSERT_NE(ls, nullptr);
        EXPECT_EQ(ls->labels.size(), 3u);
        EXPECT_EQ(in.dict.vars[1].user_missing.n_values, 3);
        EXPECT_TRUE(in.dict.vars[0].user_missing.has_range);
    }
}

// Through the engine's C interface: delimited text to a portable file and back.
int transfer(int env, int in_code, const std::string &in, int out_code, const std::string &out) {
    transfer_settings ts{};
    QX_SetTransferSettings(env, in_code, &ts, 0);
    QX_SetOption(env, 83, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    if (QX_OpenInputFile(env, in_code, in.c_str()) != 0) return -1;
    if (QX_ReadDict(env) < 1) return -2;
    QX_SelectAllVars(env);
    if (QX_OpenOutFile(env, out_code, out.c_str()) != 0) return -3;
    int moved = 0;
    for (int r; (r = QX_TransferNRecords(env, 100)) > 0;) moved += r;
    return QX_CloseFiles(env) == 0 ? moved : -4;
}

TEST(Por, EngineTransfersThroughThePortableFormat) {
    TempDir dir;
    const std::string csv = dir.file("people.csv", "id,name,income\n1,Ann,5200.5\n2,Z\xC3\xBC,\n3,Cid,0.1\n");
    const int env = QX_OpenEnvironment();
    ASSERT_GE(env, 1);
    EXPECT_EQ(transfer(env, 18, csv, 13, dir.path("people.por")), 3) << QX_GetErrorMsg(env);
    EXPECT_EQ(transfer(env, 13, dir.path("people.por"), 18, dir.path("back.csv")), 3) << QX_GetErrorMsg(env);
    const std::string back = text_test::slurp(dir.path("back.csv"));
    EXPECT_NE(back.find("Ann"), std::string::npos) << back;
    EXPECT_NE(back.find("Z\xC3\xBC"), std::string::npos) << back;
    EXPECT_NE(back.find("5200.5"), std::string::npos) << back;
    EXPECT_NE(back.find("0.1"), std::string::npos) << back;
    // Not a portable file: a clear error, no output.
    EXPECT_LT(transfer(env, 13, csv, 18, dir.path("none.csv")), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env)).find("not an SPSS portable file"), std::string::npos)
        << QX_GetErrorMsg(env);
    QX_CloseFiles(env);
    QX_CloseEnvironment(env);
}

}  // namespace
