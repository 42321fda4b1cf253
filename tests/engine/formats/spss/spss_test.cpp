// SPSS system files: our writer and reader against each other, against PSPP (a reader and writer
// of its own), the user-missing settings, and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/format_registry.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/spss/spss_formats.h"
#include "engine/formats/spss/spss_missing.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

constexpr int kUserMissing = 7, kMapExtended = 55, kMapByLabel = 88;

// Names to rename, labels, a shared numeric label set and a string one, user-missing values of
// every shape, dates, times, strings long and very long, and text beyond ASCII.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Umfrage \xC3\xBC";
    d.vars.push_back(var("id", kTLong));                    // 0
    d.vars.push_back(var("score", kTDouble));               // 1
    d.vars.push_back(var("q1", kTByte));                    // 2
    d.vars.push_back(var("q2", kTByte));                    // 3
    d.vars.push_back(var("bad name", kTDouble));            // 4
    d.vars.push_back(var("with", kTInt));                   // 5
    d.vars.push_back(var("born", kTDate));                  // 6
    d.vars.push_back(var("stamp", kTDateTime));             // 7
    d.vars.push_back(var("city", kTString, 10));            // 8
    d.vars.push_back(var("note", kTString, 300));           // 9
    d.vars.push_back(var("clock", kTTime));                 // 10
    d.vars.push_back(var("essay", kTString, 3000));         // 11
    d.vars.push_back(var("income", kTDouble));              // 12
    d.vars[1].label = "Test score \xE2\x82\xAC";
    d.vars[1].format = "F8.2";
    d.vars[2].label_set = d.vars[3].label_set = 0;
    d.vars[2].user_missing.n_values = 2;  // 8 and 9
    d.vars[2].user_missing.values[0] = 8;
    d.vars[2].user_missing.values[1] = 9;
    d.vars[8].label_set = 1;
    d.vars[8].user_missing.n_values = 1;
    d.vars[8].user_missing.strings[0] = "NA";
    d.vars[12].user_missing.has_range = true;  // -99 thru -90, and 0
    d.vars[12].user_missing.low = -99;
    d.vars[12].user_missing.high = -90;
    d.vars[12].user_missing.n_values = 1;
    d.vars[12].user_missing.values[0] = 0;
    LabelSet agree{"agree", false, {}};
    agree.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    agree.labels.push_back(ValueLabel{false, 2, 0, "", "Yes"});
    agree.labels.push_back(ValueLabel{false, 8, 0, "", "Refused"});
    agree.labels.push_back(ValueLabel{false, 9, 0, "", "Refused"});
    d.label_sets.push_back(agree);
    LabelSet cities{"cities", true, {}};
    cities.labels.push_back(ValueLabel{true, 0, 0, "Oslo", "Capital"});
    cities.labels.push_back(ValueLabel{true, 0, 0, "Z\xC3\xBCrich", "Z\xC3\xBCri"});
    d.label_sets.push_back(cities);
    return d;
}

// Row r of the sample.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) b.set_missing(row, 1, kSysMissing);
    else b.set_number(row, 1, r * 0.25);
    b.set_number(row, 2, 1 + r % 10 % 9);  // 1 to 9: 8 and 9 are user-missing
    b.set_number(row, 3, 2);
    b.set_number(row, 4, -1.5);
    b.set_number(row, 5, r % 30000);
    b.set_number(row, 6, -100000 + r * 3);           // from 1626 on, every third day
    b.set_number(row, 7, 43831.5 + r / 1440.0);      // 2020-01-01 12:00, one minute per row
    static const char *const kCities[] = {"Oslo", "", "Z\xC3\xBCrich", "NA"};
    b.set_string(row, 8, kCities[r % 4]);
    b.set_string(row, 9, std::string(40 + r % 260, static_cast<char>('a' + r % 26)));
    b.set_number(row, 10, static_cast<double>(r * 7 % 86400) / 86400.0);  // a time of day, whole seconds
    b.set_string(row, 11, r % 100 == 0 ? std::string(3000, 'x') : "\xE2\x82\xAC" + std::to_string(r));
    b.set_number(row, 12, r % 5 == 0 ? -95.0 : r % 5 == 1 ? 0.0 : 1000.5 * r);
}

std::string write_dict(Fixture &f, const std::string &path, const Dictionary &d, int64_t rows, RowFiller fill) {
    return write_rows(*spss::make_spss_writer(), f, path, d, rows, fill);
}

std::string write_sample(Fixture &f, const std::string &path, int64_t rows) {
    return write_dict(f, path, sample_dictionary(), rows, fill_row);
}

ReadResult read_all(const std::string &path, Options options = Options{}, int user_missing = 2,
                    const std::string &input_charset = "") {
    Fixture f;
    f.options = options;
    f.ctx.input_charset = input_charset;
    if (user_missing >= 0) f.options.set(kUserMissing, user_missing);
    ReadResult out;
    auto reader = spss::open_spss_reader(path, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

std::string label_of(const Dictionary &d, const Variable &v, double value) {
    if (const LabelSet *ls = d.labels_of(v))
        for (const ValueLabel &vl : ls->labels)
            if (!vl.is_string && vl.missing == kPresent && vl.number == value) return vl.label;
    return "";
}

// Every cell of the sample as written, with "none" reading the user-missing values as values.
void expect_sample(const ReadResult &in, int64_t rows) {
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, rows);
    RecordBatch expect(13, 1);
    int64_t r = 0;
    for (const RecordBatch &b : in.batches) {
        for (size_t row = 0; row < b.rows(); ++row, ++r) {
            expect.clear();
            fill_row(expect, expect.add_row(), r);
            for (size_t c = 0; c < 13; ++c) {
                const Cell &got = b.cell(row, c), &want = expect.cell(0, c);
                ASSERT_EQ(got.missing, want.missing) << "row " << r << " col " << c;
                if (want.missing != kPresent) continue;
                if (c == 8 || c == 9 || c == 11) {
                    ASSERT_EQ(b.string(row, c), expect.string(0, c)) << "row " << r << " col " << c;
                } else if (c == 7 || c == 10) {
                    ASSERT_NEAR(got.number, want.number, 1e-6) << "row " << r << " col " << c;
                } else {
                    ASSERT_EQ(got.number, want.number) << "row " << r << " col " << c;
                }
            }
        }
    }
}

TEST(Spss, RoundTripKeepsValuesLabelsMissingAndDates) {
    for (const char *name : {"out.sav", "out.zsav"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        Fixture f;
        const std::string path = dir.path(name);
        const int64_t rows = 20500;  // several of the reader's batches
        ASSERT_EQ(write_sample(f, path, rows), "");
        ASSERT_EQ(f.warnings.size(), 2u);  // "bad name" and "with" renamed
        EXPECT_NE(f.warnings[0].find("bad_name"), std::string::npos);
        EXPECT_NE(f.warnings[1].find("Vwith"), std::string::npos);
        EXPECT_EQ(text_test::slurp(path).substr(0, 4), std::string(name) == "out.zsav" ? "$FL3" : "$FL2");

        ReadResult in = read_all(path);
        expect_sample(in, rows);
        EXPECT_EQ(in.dict.case_count, rows);
        EXPECT_EQ(in.dict.label, "Umfrage \xC3\xBC");
        ASSERT_EQ(in.dict.vars.size(), 13u);
        EXPECT_EQ(in.dict.vars[4].name, "bad_name");
        EXPECT_EQ(in.dict.vars[5].name, "Vwith");
        EXPECT_EQ(in.dict.vars[1].label, "Test score \xE2\x82\xAC");
        EXPECT_EQ(in.dict.vars[1].format, "F8.2");
        const int types[] = {kTDouble, kTDouble, kTDouble, kTDouble, kTDouble, kTDouble, kTDate,
                             kTDateTime, kTString, kTString, kTTime, kTString, kTDouble};
        for (size_t c = 0; c < 13; ++c) EXPECT_EQ(in.dict.vars[c].target_type, types[c]) << c;
        EXPECT_EQ(in.dict.vars[6].format, "DATE11");
        EXPECT_EQ(in.dict.vars[7].format, "DATETIME20");
        EXPECT_EQ(in.dict.vars[10].format, "TIME8");
        EXPECT_EQ(in.dict.vars[11].width, 3000);

        EXPECT_EQ(label_of(in.dict, in.dict.vars[2], 9), "Refused");
        EXPECT_EQ(label_of(in.dict, in.dict.vars[3], 1), "No");
        const LabelSet *cities = in.dict.labels_of(in.dict.vars[8]);
        ASSERT_NE(cities, nullptr);
        ASSERT_EQ(cities->labels.size(), 2u);
        EXPECT_EQ(cities->labels[1].string_value, "Z\xC3\xBCrich");
        EXPECT_EQ(cities->labels[1].label, "Z\xC3\xBCri");

        // With "none" the declarations come back as they were written.
        const UserMissing &q1 = in.dict.vars[2].user_missing;
        ASSERT_EQ(q1.n_values, 2);
        EXPECT_EQ(q1.values[0], 8);
        EXPECT_EQ(q1.values[1], 9);
        EXPECT_EQ(in.dict.vars[8].user_missing.n_values, 1);
        EXPECT_EQ(in.dict.vars[8].user_missing.strings[0], "NA");
        const UserMissing &income = in.dict.vars[12].user_missing;
        EXPECT_TRUE(income.has_range);
        EXPECT_EQ(income.low, -99);
        EXPECT_EQ(income.high, -90);
        ASSERT_EQ(income.n_values, 1);
        EXPECT_EQ(income.values[0], 0);
    }
}

// PSPP (the Debian pspp package) as an independent reader and writer.

// A PSPP syntax file run with CSV output; returns what PSPP printed.
std::string run_pspp(const std::string &syntax, const TempDir &dir) {
    const std::string sps = dir.file("job.sps", "SET LOCALE='UTF-8'.\n" + syntax);
    return run("cd " + dir.dir() + " && pspp -O format=csv " + sps, dir);
}

// What PSPP makes of a file of ours: the dictionary (labels, value labels, missing values) and
// the values, for the plain and the compressed file, in UTF-8 and in a legacy code page (PSPP
// shows them in UTF-8 whatever the file holds).
TEST(Spss, PsppReadsOurFiles) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    const struct {
        const char *name, *charset;
    } cases[] = {{"ours.sav", ""}, {"ours.zsav", ""}, {"ours.sav", "windows-1252"}, {"ours.zsav", "WINDOWS-1252"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.charset);
        const std::string name = c.name;
        TempDir dir;
        Fixture f;
        f.ctx.output_charset = c.charset;
        const std::string path = dir.path(name);
        ASSERT_EQ(write_sample(f, path, 6), "");
        if (*c.charset != '\0' && name == "ours.sav") {  // the text is in the code page's bytes
            const std::string raw = text_test::slurp(path);
            EXPECT_NE(raw.find("Test score \x80"), std::string::npos);
            EXPECT_EQ(raw.find("Z\xC3\xBC"), std::string::npos);
        }
        const std::string dict = run_pspp("GET FILE='" + path + "'.\nDISPLAY DICTIONARY.\n", dir);
        for (const char *want : {"score,2,Test score \xE2\x82\xAC,", "F8.2", "q1,3,", "8; 9", "born,7,", "DATE11",
                                 "DATETIME20.0", "TIME8.0", "\"\"\"NA      \"\"\"", "-99 THRU -90; 0",
                                 "bad_name,5,", "Vwith,6,", ",1,No", ",8[a],Refused", "Oslo,Capital",
                                 "Z\xC3\xBCrich,Z\xC3\xBCri", "A3000"})
            EXPECT_NE(dict.find(want), std::string::npos) << want << "\n" << dict;
        EXPECT_EQ(dict.find("Ignoring"), std::string::npos) << dict;  // no complaint about a record

        const std::string csv = dir.path("values.csv");
        ASSERT_EQ(run("pspp-convert " + path + " " + csv, dir), "");
        const std::string values = text_test::slurp(csv);
        const std::string head = values.substr(0, values.find('\n'));
        EXPECT_EQ(head, "id,score,q1,q2,bad_name,Vwith,born,stamp,city,note,clock,essay,income");
        // Row 1: dates and times to the second, Unicode text, a long and a very long string.
        EXPECT_NE(values.find("\n1,0.25,2,2,-1.5,1,03/19/1626,01/01/2020 12:01:00,,"), std::string::npos) << values;
        EXPECT_NE(values.find(",00:00:07,\xE2\x82\xAC" "1,0\n"), std::string::npos) << values;
        EXPECT_NE(values.find("Z\xC3\xBCrich," + std::string(42, 'c')), std::string::npos) << values;
        EXPECT_NE(values.find(std::string(3000, 'x')), std::string::npos);
    }
}

// A PSPP-made file: value labels, user-missing values (discrete, a range from LOWEST, a string),
// dates from the first day of the calendar, a duration past a day, long strings and Unicode.
const char kPsppSyntax[] =
    "DATA LIST LIST /id (F4.0) q (F2.0) inc (F8.2) born (DATE11) stamp (DATETIME20) dur (TIME8) city (A12) long (A400).\n"
    "BEGIN DATA.\n"
    "1 1 1000.5 15-OCT-1582 \"01-JAN-2020 12:34:56\" 01:02:03 \"Z\xC3\xBCrich\" \"\xC3\xA4\xC3\xB6\xC3\xBC\"\n"
    "2 8 -95 01-JAN-1900 \"29-FEB-2000 23:59:59\" 25:00:00 \"NA\" \"x\"\n"
    "3 9 0 31-DEC-1999 \"15-OCT-1582 00:00:00\" 00:00:01 \"Oslo\" \"\"\n"
    "4 . 5 . . . \"\" \"y\"\n"
    "END DATA.\n"
    "VARIABLE LABELS q 'Question \xC3\xBCn\xC3\xAB' /city 'City'.\n"
    "VALUE LABELS q 1 'No' 8 'Refused' 9 'Refused' /city 'Oslo' 'Capital' 'Z\xC3\xBCrich' 'Z\xC3\xBCri'.\n"
    "MISSING VALUES q (8, 9) /inc (LO THRU -90, 0) /city ('NA').\n"
    "COMPUTE long = CONCAT(RTRIM(long), RPAD('', 300, 'z')).\n";

TEST(Spss, WeReadPsppFiles) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    ASSERT_EQ(run_pspp(std::string(kPsppSyntax) + "SAVE OUTFILE='pspp.sav'.\nSAVE OUTFILE='pspp.zsav' /ZCOMPRESSED.\n", dir)
                  .rfind("FAILED", 0),
              std::string::npos);
    for (const char *name : {"pspp.sav", "pspp.zsav"}) {
        SCOPED_TRACE(name);
        ReadResult in = read_all(dir.path(name));
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 4);
        ASSERT_EQ(in.dict.vars.size(), 8u);
        const Dictionary &d = in.dict;
        EXPECT_EQ(d.vars[1].label, "Question \xC3\xBCn\xC3\xAB");
        EXPECT_EQ(d.vars[2].width, 9);  // PSPP widens F8.2 to show LOWEST
        EXPECT_EQ(d.vars[2].decimals, 2);
        EXPECT_EQ(d.vars[3].target_type, kTDate);
        EXPECT_EQ(d.vars[4].target_type, kTDateTime);
        EXPECT_EQ(d.vars[5].target_type, kTTime);
        EXPECT_EQ(d.vars[7].width, 400);
        EXPECT_EQ(label_of(d, d.vars[1], 8), "Refused");
        const LabelSet *cities = d.labels_of(d.vars[6]);
        ASSERT_NE(cities, nullptr);
        ASSERT_EQ(cities->labels.size(), 2u);
        EXPECT_EQ(cities->labels[1].label, "Z\xC3\xBCri");

        EXPECT_EQ(d.vars[1].user_missing.n_values, 2);
        EXPECT_TRUE(d.vars[2].user_missing.has_range);
        EXPECT_LT(d.vars[2].user_missing.low, -1e300);  // LOWEST
        EXPECT_EQ(d.vars[2].user_missing.n_values, 1);
        EXPECT_EQ(d.vars[2].user_missing.high, -90);
        EXPECT_EQ(d.vars[2].user_missing.values[0], 0);
        EXPECT_EQ(d.vars[6].user_missing.strings[0], "NA");

        EXPECT_EQ(in.cell(0, 2).number, 1000.5);
        EXPECT_EQ(in.cell(0, 3).number, rstat::kDay1582 + 1);  // 15 October 1582
        EXPECT_EQ(in.cell(1, 3).number, 2.0);                   // 1 January 1900
        EXPECT_EQ(in.cell(2, 3).number, 36525.0);               // 31 December 1999
        EXPECT_NEAR(in.cell(0, 4).number, 43831 + (12 * 3600 + 34 * 60 + 56) / 86400.0, 1e-9);
        EXPECT_NEAR(in.cell(1, 4).number, 36585 + (86399) / 86400.0, 1e-9);
        EXPECT_NEAR(in.cell(1, 5).number, 25 / 24.0, 1e-9);  // a duration past a day keeps its days
        EXPECT_EQ(in.cell(3, 3).missing, kSysMissing);
        EXPECT_EQ(in.batches[0].string(0, 6), "Z\xC3\xBCrich");
        EXPECT_EQ(in.batches[0].string(0, 7), "\xC3\xA4\xC3\xB6\xC3\xBC" + std::string(300, 'z'));
        EXPECT_EQ(in.batches[0].string(2, 7), std::string(300, 'z'));
    }
}

// The user-missing settings on the PSPP-made file: q declares 8 and 9 (both labelled "Refused"),
// inc the range LOWEST thru -90 and 0, city the string "NA". Whatever the settings say, the reader
// delivers the values as stored and keeps every declaration and label: the output decides.
TEST(Spss, UserMissingSettingsLeaveTheValuesAsStored) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    ASSERT_EQ(run_pspp(std::string(kPsppSyntax) + "SAVE OUTFILE='pspp.sav'.\n", dir).rfind("FAILED", 0), std::string::npos);
    const ReadResult plain = read_all(dir.path("pspp.sav"), Options{}, 2);
    ASSERT_TRUE(plain.status) << plain.status.message;
    const struct {
        int mode, extended, by_label;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " extended " << c.extended << " by label " << c.by_label);
        Options o;
        o.set(kMapExtended, c.extended).set(kMapByLabel, c.by_label);
        ReadResult in = read_all(dir.path("pspp.sav"), o, c.mode);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 4);
        EXPECT_EQ(in.cell(1, 1).number, 8.0);
        EXPECT_EQ(in.cell(2, 1).number, 9.0);
        EXPECT_EQ(in.cell(2, 2).number, 0.0);
        EXPECT_EQ(in.batches[0].string(1, 6), plain.batches[0].string(1, 6));
        for (int r = 0; r < 4; ++r)
            for (size_t col = 0; col < in.dict.vars.size(); ++col) EXPECT_EQ(in.cell(r, col).missing, plain.cell(r, col).missing);
        EXPECT_EQ(in.dict.vars[1].user_missing.n_values, 2);
        EXPECT_TRUE(in.dict.vars[2].user_missing.has_range);
        EXPECT_EQ(in.dict.vars[6].user_missing.n_values, 1);
        const LabelSet *ls = in.dict.labels_of(in.dict.vars[1]);
        ASSERT_NE(ls, nullptr);
        EXPECT_EQ(ls->labels.size(), plain.dict.labels_of(plain.dict.vars[1])->labels.size());
    }
}

// Extended codes reach an SPSS output only from other formats: without declarations they become
// system missing, with one warning.
TEST(Spss, ExtendedCodesWithoutDeclarationsBecomeSystemMissing) {
    TempDir dir;
    // .a to .z without declarations (from another format): system missing and one warning.
    Fixture f;
    Dictionary d;
    d.vars.push_back(var("x", kTDouble));
    auto w = spss::make_spss_writer();
    const std::string out = dir.path("codes.sav");
    ASSERT_TRUE(w->open(out, d, f.ctx));
    RecordBatch b(1, 4);
    b.set_missing(b.add_row(), 0, kMissingA);
    b.set_missing(b.add_row(), 0, kMissingZ);
    b.set_missing(b.add_row(), 0, kMissingUnderscore);
    b.set_number(b.add_row(), 0, 4.5);
    ASSERT_TRUE(w->write(b, {0}, f.ctx));
    ASSERT_TRUE(w->finish(f.ctx));
    f.files.close_all();
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("3 "), std::string::npos) << f.warnings[0];
    ReadResult in = read_all(out);
    ASSERT_TRUE(in.status);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(in.cell(r, 0).missing, kSysMissing);
    EXPECT_EQ(in.cell(3, 0).number, 4.5);
}

// Damaged files: every cut and runs of corrupted bytes give an error or a clean result.
TEST(Spss, TruncatedAndCorruptFilesFailCleanly) {
    for (const char *name : {"good.sav", "good.zsav"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        Fixture f;
        const std::string path = dir.path(name);
        ASSERT_EQ(write_sample(f, path, 30), "");
        const std::string good = text_test::slurp(path);
        int errors = 0;
        // Every few bytes through the dictionary, then spread over the data.
        auto next = [&](size_t at, size_t dense) { return at < 3000 ? at + dense : at + std::max<size_t>(dense, good.size() / 150); };
        for (size_t cut = 0; cut < good.size(); cut = next(cut, 11)) {
            const std::string p = dir.file("cut.sav", good.substr(0, cut));
            ReadResult r = read_all(p);
            if (!r.status) {
                ++errors;
                EXPECT_NE(r.status.message.find("cut.sav"), std::string::npos) << r.status.message;
            } else {
                EXPECT_LT(r.rows, 30) << "cut at " << cut;  // a cut file never reads as whole
            }
        }
        EXPECT_GT(errors, 0);
        for (size_t at = 0; at + 4 <= good.size(); at = next(at, 17)) {
            std::string bad = good;
            for (size_t k = 0; k < 4; ++k) bad[at + k] = static_cast<char>(0xFF - k * 37);
            read_all(dir.file("bad.sav", bad));  // must not crash; the sanitizer build checks memory
        }
        EXPECT_FALSE(read_all(dir.path("none.sav")).status);
    }
}

TEST(Spss, NamesAndFormats) {
    const struct {
        const char *in, *out;
    } names[] = {{"ok_1", "ok_1"},       {"1abc", "V1abc"},     {"a b-c", "a_b_c"},  {"with", "Vwith"},
                 {"And", "VAnd"},        {"_x", "V_x"},         {"#tmp", "V#tmp"},   {"$sys", "V$sys"},
                 {"@at.b", "@at.b"},     {"end.", "end_"},      {"", "V"},           {"\xC3\xBC" "ber", "\xC3\xBC" "ber"},
                 {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01"}};
    for (const auto &n : names) EXPECT_EQ(spss::spss_name(n.in), n.out) << n.in;
    EXPECT_EQ(spss::spss_name(std::string(63, 'a') + "\xC3\xBC"), std::string(63, 'a'));  // cut on a character
    EXPECT_EQ(spss::spss_name("long_name_here", 8, true), "LONG_NAM");
    spss::UniqueNames unique(8);
    EXPECT_EQ(unique.take("ABCDEFGH"), "ABCDEFGH");
    EXPECT_EQ(unique.take("abcdefgh"), "abcdef_1");  // names differ only in case: the same to SPSS
    EXPECT_EQ(unique.take("ABCDEFGH"), "ABCDEF_2");

    const struct {
        const char *format;
        rstat::ColumnKind kind;
        int target, width, decimals;
    } formats[] = {
        {"F8.2", rstat::ColumnKind::Number, kTDouble, 8, 2},
        {"COMMA10.1", rstat::ColumnKind::Number, kTDouble, 10, 1},
        {"DATE11", rstat::ColumnKind::Seconds1582, kTDate, 11, 0},
        {"ADATE10", rstat::ColumnKind::Seconds1582, kTDate, 10, 0},
        {"EDATE10", rstat::ColumnKind::Seconds1582, kTDate, 10, 0},
        {"SDATE10", rstat::ColumnKind::Seconds1582, kTDate, 10, 0},
        {"JDATE7", rstat::ColumnKind::Seconds1582, kTDate, 7, 0},
        {"QYR8", rstat::ColumnKind::Seconds1582, kTDate, 8, 0},
        {"MOYR8", rstat::ColumnKind::Seconds1582, kTDate, 8, 0},
        {"WKYR10", rstat::ColumnKind::Seconds1582, kTDate, 10, 0},
        {"DATETIME20", rstat::ColumnKind::Seconds1582, kTDateTime, 20, 0},
        {"YMDHMS19", rstat::ColumnKind::Seconds1582, kTDateTime, 19, 0},
        {"TIME8", rstat::ColumnKind::TimeSeconds, kTTime, 8, 0},
        {"MTIME5", rstat::ColumnKind::TimeSeconds, kTTime, 5, 0},
        {"DTIME13.2", rstat::ColumnKind::TimeSeconds, kTTime, 13, 2},
        {"WKDAY3", rstat::ColumnKind::Number, kTDouble, 3, 0},
        {"MONTH3", rstat::ColumnKind::Number, kTDouble, 3, 0},
        {"%9.0g", rstat::ColumnKind::Number, kTDouble, 8, 0},  // not an SPSS format: left alone
    };
    for (const auto &c : formats) {
        Variable v = var("x", kTDouble);
        v.format = c.format;
        EXPECT_EQ(spss::classify_variable(v), c.kind) << c.format;
        EXPECT_EQ(v.target_type, c.target) << c.format;
        EXPECT_EQ(v.width, c.width) << c.format;
        EXPECT_EQ(v.decimals, c.decimals) << c.format;
    }

    const struct {
        int target, width, decimals;
        const char *own, *want;
    } out[] = {
        {kTDouble, 8, 0, "", "F8.2"},          {kTDouble, 12, 3, "", "F12.3"},    {kTLong, 10, 0, "", "F10.0"},
        {kTDouble, 8, 0, "COMMA9.2", "COMMA9.2"}, {kTDouble, 8, 0, "%9.0g", "F8.2"}, {kTDate, 8, 0, "", "DATE11"},
        {kTDate, 8, 0, "ADATE10", "ADATE10"},  {kTDate, 8, 0, "DATETIME20", "DATE11"}, {kTDateTime, 8, 0, "", "DATETIME20"},
        {kTTime, 8, 0, "", "TIME8"},           {kTTime, 8, 0, "DTIME13.2", "DTIME13.2"}, {kTDouble, 99, 40, "", "F40.16"},
        {kTDouble, 8, 2, "F3.5", "F8.2"},
    };
    for (const auto &c : out) {
        Variable v = var("x", c.target, c.width);
        v.decimals = c.decimals;
        v.format = c.own;
        EXPECT_EQ(spss::print_format_for(v, 0), c.want) << c.own;
    }
    EXPECT_EQ(spss::print_format_for(var("s", kTString, 10), 16), "A16");
}

// Bytes of a file in another order than this machine's are refused with a clear message; the
// driver recognises system files by their first bytes.
TEST(Spss, ByteOrderAndRecognition) {
    TempDir dir;
    Fixture f;
    f.ctx.out_byte_order = 1;  // high-low ("spss-hl")
    Dictionary d;
    d.vars.push_back(var("x", kTDouble));
    auto w = spss::make_spss_writer();
    Status st = w->open(dir.path("hl.sav"), d, f.ctx);
    EXPECT_EQ(st.code, Error::kNotSupported);
    EXPECT_NE(st.message.find("byte order"), std::string::npos);
    EXPECT_TRUE(f.files.created.empty());  // nothing written

    const unsigned char sav[] = "$FL2@(#)", zsav[] = "$FL3@(#)", dta[] = "<stata_dta>";
    const FormatSniffer looks_like_sav = find_format(QXF_SPSS)->sniff;
    EXPECT_TRUE(looks_like_sav(sav, 8));
    EXPECT_TRUE(looks_like_sav(zsav, 8));
    EXPECT_FALSE(looks_like_sav(dta, 8));
    EXPECT_FALSE(looks_like_sav(sav, 3));
}

// Text in the character set the file declares; when it declares none that readstat knows, the
// input's character set (and without one a clear error).
TEST(Spss, CharacterSets) {
    if (!have_pspp()) GTEST_SKIP() << "pspp is not installed";
    TempDir dir;
    dir.file("latin.sps", "SET LOCALE='ISO-8859-1'.\nDATA LIST LIST /city (A12).\nBEGIN DATA.\n\"Z\xC3\xBCrich\"\nEND DATA.\n"
                          "VARIABLE LABELS city 'Ort \xC3\xBC'.\nSAVE OUTFILE='latin.sav'.\n");
    ASSERT_EQ(run("cd " + dir.dir() + " && pspp latin.sps", dir).rfind("FAILED", 0), std::string::npos);
    const std::string latin = text_test::slurp(dir.path("latin.sav"));
    ASSERT_NE(latin.find("Z\xFCrich"), std::string::npos);  // the file holds Latin-1 bytes

    ReadResult in = read_all(dir.path("latin.sav"));
    ASSERT_TRUE(in.status) << in.status.message;
    EXPECT_EQ(in.batches[0].string(0, 0), "Z\xC3\xBCrich");
    EXPECT_EQ(in.dict.vars[0].label, "Ort \xC3\xBC");

    // The same file with a code page readstat does not know, and with the named set spoilt too.
    const char info[] = {7, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0};
    const size_t at = latin.find(std::string(info, sizeof info));
    ASSERT_NE(at, std::string::npos);
    std::string unknown = latin;
    unknown.replace(at + 16 + 28, 4, std::string("\x39\x05\x00\x00", 4));  // 1337
    std::string unnamed = unknown;
    const size_t name = unnamed.find("ISO-8859-1");
    ASSERT_NE(name, std::string::npos);
    unnamed.replace(name, 10, "NOSUCH-SET");
    const struct {
        const std::string *content;
        const char *input_charset;
        bool ok;
    } cases[] = {{&unknown, "", true}, {&unnamed, "", false}, {&unnamed, "ISO-8859-1", true}, {&unknown, "system", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.content == &unknown) << " " << c.input_charset);
        const std::string path = dir.file("other.sav", *c.content);
        ReadResult r = read_all(path, Options{}, 2, c.input_charset);
        ASSERT_EQ(static_cast<bool>(r.status), c.ok) << r.status.message;
        if (!c.ok) {
            EXPECT_NE(r.status.message.find("other.sav"), std::string::npos) << r.status.message;
            EXPECT_NE(r.status.message.find("character set"), std::string::npos) << r.status.message;
            continue;
        }
        EXPECT_EQ(r.batches[0].string(0, 0), "Z\xC3\xBCrich");
        EXPECT_EQ(r.dict.vars[0].label, "Ort \xC3\xBC");
    }
}

// Output in a legacy set: a character the set lacks is substituted and counted (a name gets "_"
// instead, with the rename reported); the file declares the set, and we read back what it holds.
// A set with no code page is refused before anything is written.
TEST(Spss, OutputCharacterSets) {
    TempDir dir;
    Dictionary d;
    d.label = "Preis \xE2\x82\xAC";                          // € is not in ISO-8859-1
    d.vars.push_back(var("stra\xC3\x9F" "e", kTString, 12));   // ß is
    d.vars.push_back(var("p\xE2\x82\xACis", kTDouble));        // € in a name
    d.vars[1].label = "\xC3\xA9t\xC3\xA9";
    auto fill = [](RecordBatch &b, size_t row, int64_t r) {
        b.set_string(row, 0, r == 0 ? "\xC3\xBC\xE2\x82\xAC" : "abc");
        b.set_number(row, 1, static_cast<double>(r));
    };
    for (const char *name : {"latin.sav", "latin.zsav"}) {
        SCOPED_TRACE(name);
        Fixture f;
        f.ctx.output_charset = "ISO-8859-1";
        f.counters.substitutions_left = 100;
        const std::string path = dir.path(name);
        ASSERT_EQ(write_dict(f, path, d, 2, fill), "");
        EXPECT_TRUE(f.warned("p\xE2\x82\xACis was renamed p_is")) << testing::PrintToString(f.warnings);
        EXPECT_EQ(f.counters.output_labels, 1);
        EXPECT_EQ(f.counters.output_data, 1);
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        EXPECT_EQ(in.dict.label, "Preis ?");
        EXPECT_EQ(in.dict.vars[0].name, "stra\xC3\x9F" "e");
        EXPECT_EQ(in.dict.vars[1].name, "p_is");
        EXPECT_EQ(in.dict.vars[1].label, "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(in.batches[0].string(0, 0), "\xC3\xBC?");
    }
    Fixture f;
    f.ctx.output_charset = "UTF-16LE";
    EXPECT_NE(write_dict(f, dir.path("wide.sav"), d, 1, fill).find("cannot declare the character set UTF-16LE"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path("wide.sav")));
    EXPECT_EQ(spss::spss_code_page("cp850"), 850);
    EXPECT_EQ(spss::spss_code_page("Windows-1251"), 1251);
    EXPECT_EQ(spss::spss_code_page("iso_8859-15"), 28605);
    EXPECT_EQ(spss::spss_code_page("system"), 65001);
    EXPECT_EQ(spss::spss_code_page("CP500"), 0);  // EBCDIC
}

// Strings as long as the release holds: 32767 bytes, or 255 before release 13 (cut with a warning,
// on a character boundary). readstat reads back one byte short a value that fills a variable of
// 32760 bytes or more, so our reader is checked below that, and PSPP checks the longest.
TEST(Spss, LongStringsByVersion) {
    const std::string longest = std::string(254, 'a') + "\xC3\xBC" + std::string(32767 - 256, 'b');
    const struct {
        int version;
        size_t length, kept, warnings;
    } cases[] = {{0, 32000, 32000, 0}, {18, 32000, 32000, 0}, {13, 32000, 32000, 0}, {12, 32000, 254, 1}, {0, 32767, 32767, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.length);
        TempDir dir;
        Fixture f;
        if (c.version != 0) f.options.set_code(77, c.version);
        Dictionary d;
        d.vars.push_back(var("text", kTString, 40000));
        const std::string path = dir.path("long.sav");
        const std::string text = longest.substr(0, c.length);
        auto w = spss::make_spss_writer();
        ASSERT_TRUE(w->open(path, d, f.ctx));
        RecordBatch b(1, 2);
        b.set_string(b.add_row(), 0, text);
        b.set_string(b.add_row(), 0, "short");
        ASSERT_TRUE(w->write(b, {0}, f.ctx));
        ASSERT_TRUE(w->finish(f.ctx));
        f.files.close_all();
        EXPECT_EQ(f.warnings.size(), c.warnings);
        if (c.length < 32760) {
            ReadResult in = read_all(path);
            ASSERT_TRUE(in.status) << in.status.message;
            ASSERT_EQ(in.rows, 2);
            const std::string_view got = in.batches[0].string(0, 0);
            ASSERT_EQ(got.size(), c.kept);
            EXPECT_TRUE(got == text.substr(0, c.kept));
            EXPECT_EQ(in.batches[0].string(1, 0), "short");
        } else if (have_pspp()) {
            // (PSPP warns that readstat gives the file's 8-byte segment names beyond the 36th twice.)
            const std::string listed = run_pspp("GET FILE='" + path + "'.\nCOMPUTE n = LENGTH(RTRIM(text)).\nLIST n.\n", dir);
            EXPECT_NE(listed.find("Table: Data List\nn\n32767.00\n5.00\n"), std::string::npos) << listed;
        }
    }
}

// Labels and missing values of dates and times are stored in SPSS seconds like the values: PSPP
// shows them as dates, and they come back as the engine's day values.
TEST(Spss, DateLabelsAndMissingValuesInFileUnits) {
    TempDir dir;
    Fixture f;
    Dictionary d;
    d.vars.push_back(var("day", kTDate));
    d.vars.push_back(var("at", kTTime));
    d.vars[0].label_set = 0;
    d.vars[0].user_missing.n_values = 1;
    d.vars[0].user_missing.values[0] = 36526;  // 1 January 2000
    d.vars[1].user_missing.has_range = true;   // 23:00 to 23:59:59
    d.vars[1].user_missing.low = 23 / 24.0;
    d.vars[1].user_missing.high = 86399 / 86400.0;
    d.label_sets.push_back(LabelSet{"days", false, {ValueLabel{false, 36526, 0, "", "New year"}}});
    const std::string path = dir.path("dates.sav");
    auto w = spss::make_spss_writer();
    ASSERT_TRUE(w->open(path, d, f.ctx));
    RecordBatch b(2, 2);
    size_t row = b.add_row();
    b.set_number(row, 0, 36526);
    b.set_number(row, 1, 23.5 / 24);
    row = b.add_row();
    b.set_number(row, 0, 36527);
    b.set_number(row, 1, 0.5);
    ASSERT_TRUE(w->write(b, {0, 1}, f.ctx));
    ASSERT_TRUE(w->finish(f.ctx));
    f.files.close_all();

    if (have_pspp()) {
        const std::string shown = run_pspp("GET FILE='" + path + "'.\nDISPLAY DICTIONARY.\n", dir);
        // (PSPP shows a label's value as a date, a missing value as the stored seconds.)
        for (const char *want : {"01-JAN-2000[a],New year", "DATE11,DATE11,13166064000", "TIME8.0,82800 THRU 86399"})
            EXPECT_NE(shown.find(want), std::string::npos) << want << "\n" << shown;
    }
    for (int mode : {2, 0}) {  // none, all: the values come as stored either way
        SCOPED_TRACE(mode);
        ReadResult in = read_all(path, Options{}, mode);
        ASSERT_TRUE(in.status) << in.status.message;
        EXPECT_EQ(label_of(in.dict, in.dict.vars[0], 36526), "New year");
        EXPECT_EQ(in.cell(0, 0).number, 36526.0);
        EXPECT_NEAR(in.cell(0, 1).number, 23.5 / 24, 1e-12);
        EXPECT_EQ(in.cell(1, 0).number, 36527.0);
        EXPECT_EQ(in.cell(1, 1).number, 0.5);
        EXPECT_EQ(in.dict.vars[0].user_missing.values[0], 36526.0);
        EXPECT_NEAR(in.dict.vars[1].user_missing.low, 23 / 24.0, 1e-12);
    }
}

// Rewinding starts the data again from the first record.
TEST(Spss, RewindReadsEveryRecordAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("big.sav");
    ASSERT_EQ(write_sample(f, path, 9000), "");
    Fixture r;
    Status st;
    auto reader = spss::open_spss_reader(path, r.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, r.ctx, 9000, b);
    reader.reset();
}

// Names beyond ASCII are kept; names SPSS cannot take are renamed (each with a warning), also
// when only their case tells them apart.
TEST(Spss, NamesInTheFile) {
    TempDir dir;
    Fixture f;
    Dictionary d;
    for (const char *name : {"gr\xC3\xB6\xC3\x9F" "e", "ALL", "Id", "ID", "2nd"}) d.vars.push_back(var(name, kTDouble));
    const std::string path = dir.path("names.sav");
    ASSERT_EQ(write_dict(f, path, d, 1, [](RecordBatch &b, size_t row, int64_t) {
                  for (size_t c = 0; c < 5; ++c) b.set_number(row, c, static_cast<double>(c));
              }),
              "");
    EXPECT_EQ(f.warnings.size(), 3u);
    ReadResult in = read_all(path);
    ASSERT_TRUE(in.status) << in.status.message;
    std::vector<std::string> names;
    for (const Variable &v : in.dict.vars) names.push_back(v.name);
    const std::vector<std::string> want = {"gr\xC3\xB6\xC3\x9F" "e", "VALL", "Id", "ID_1", "V2nd"};
    EXPECT_EQ(names, want);
    if (have_pspp()) {
        const std::string listed = run_pspp("GET FILE='" + path + "'.\nLIST.\n", dir);
        EXPECT_NE(listed.find("gr\xC3\xB6\xC3\x9F" "e,VALL,Id,ID_1,V2nd\n"), std::string::npos) << listed;
    }
}

}  // namespace
