// SAS data sets: our writer and reader against each other, against pandas, formats catalogues,
// PROC FORMAT programs and damaged input.
#include <gtest/gtest.h>
#include <readstat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/qxengn32.h"
#include "tests/engine/formats/stat_file_test_support.h"
#include "tests/support/civil_days.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// Also records the questions the driver asks, answering each with `answer`.
struct Fixture : stat_file_test::Fixture {
    // Kind and name of each question in the order asked, so tests can check both that a question
    // was put and that none was.
    std::vector<std::pair<int, std::string>> questions;
    // 0 is a "no" and 1 lets the driver go on. Tests that leave it alone decline everything.
    int answer = 0;
    Fixture() {
        // The callback holds a pointer to this fixture, so a fixture must stay where it was built:
        // a copy's ctx would still record into the original.
        ctx.ask = [this](int kind, const std::string &name, int) {
            questions.emplace_back(kind, name);
            return answer;
        };
    }
};

const std::string kUnicode = "Z\xc3\xbcrich \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac";  // Zürich € 日本

// Names SAS must change, labels, a label set, dates, datetimes, times and strings up to the
// longest SAS allows.
Dictionary sample_dictionary() {
    // Column positions are a contract here: fill_row sets cells by index, and the tests look up
    // variables by the same numbers. Add new variables at the end and extend fill_row with them.
    Dictionary d;
    d.name = "survey";
    d.label = "Survey of 2024";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble, 10));
    d.vars.push_back(var("bad name", kTDouble));
    d.vars.push_back(var("Age", kTInt));
    // Differs from the variable before it only in case, which forces a rename to AGE_2 since SAS
    // ignores case in names.
    d.vars.push_back(var("AGE", kTInt));
    d.vars.push_back(var("1st_a_very_long_variable_name_beyond_32", kTByte));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("clock", kTTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars.push_back(var("note", kTString, 100));
    d.vars.push_back(var("q1", kTByte));
    d.vars.push_back(var("_n_", kTDouble));
    d.vars[1].label = "Test score";
    d.vars[1].decimals = 2;
    d.vars[10].label = "Note " + kUnicode;
    // Index into label_sets, so it points at the "agree" set pushed first below.
    d.vars[11].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    // The apostrophe is there to check that the PROC FORMAT program doubles quotes inside its
    // strings.
    ls.labels.push_back(ValueLabel{false, 2, 0, "", "Yes, it's so"});
    ls.labels.push_back(ValueLabel{false, 0, kMissingA + 3, "", "Refused"});  // .D
    d.label_sets.push_back(ls);
    return d;
}

// The missing code of row r's column 1: every SAS missing value in turn, else present.
uint8_t missing_of(int64_t r) {
    // Rows 3, 10, 17 and so on are missing; the other rows hold a number.
    if (r % 7 != 3) return kPresent;
    // Steps through 28 codes, one per missing row. Row 3 gives k = 0, the system missing value;
    // row 10 gives k = 1, .A; row 185 gives k = 26, .Z; row 192 gives k = 27, the underscore. A
    // full cycle takes 196 rows, so a 300 row file meets every code.
    const int k = static_cast<int>((r / 7) % 28);
    if (k == 0) return kSysMissing;
    return k == 27 ? static_cast<uint8_t>(kMissingUnderscore) : static_cast<uint8_t>(kMissingA + k - 1);
}

// Row 5 holds the longest string: 32767 bytes (the longest SAS allows) unless asked otherwise.
int64_t g_longest = 32767;

// Both the writing and the checking side call this, so the expected text is never stored. It
// depends on g_longest, which must therefore not change between writing a file and comparing it.
std::string note_of(int64_t r) {
    if (r == 5) return std::string(static_cast<size_t>(g_longest), 'x');
    if (r % 3 == 0) return kUnicode;
    // Lengths run from 40 to 89 bytes and the letter changes with the row, so a record read at the
    // wrong offset shows up as the wrong text.
    return std::string(static_cast<size_t>(40 + r % 50), static_cast<char>('a' + r % 26));
}

// The value of every cell follows from the row number r alone, while row is only the position
// inside the current batch. That lets a reader split the records into batches of a different size
// and still be checked.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    // The code goes in through set_missing, so the tests can tell .A from .B and not only missing
    // from present.
    if (missing_of(r) != kPresent) b.set_missing(row, 1, missing_of(r));
    else b.set_number(row, 1, r * 0.25);
    b.set_number(row, 2, -1.5);
    b.set_number(row, 3, r % 90);
    b.set_number(row, 4, r % 80);
    b.set_number(row, 5, r % 2);
    // 21916 is the engine's day number of 1960-01-01, the day on which SAS dates are 0, so row 0
    // is written at the SAS origin.
    b.set_number(row, 6, 21916 + r);                       // 1960-01-01 onwards
    // The division runs first and in floating point, then the 61 scales it. Row 2 adds 122 seconds
    // and gives 12:02:02, the time the pandas test expects.
    b.set_number(row, 7, 43831.5 + r / 86400.0 * 61);      // 2020-01-01 12:00, 61 seconds per row
    // A time is a fraction of a day. Seven seconds per row wrap at midnight: row 12343 gives 86401
    // seconds, which becomes 1.
    b.set_number(row, 8, static_cast<double>(r * 7 % 86400) / 86400.0);
    // Even rows hold an empty string, which must come back as an empty string.
    b.set_string(row, 9, r % 2 ? "Oslo" : "");
    b.set_string(row, 10, note_of(r));
    // Rows 4, 9, 14 and so on hold .D, the missing value that the "agree" set labels as Refused.
    if (r % 5 == 4) b.set_missing(row, 11, kMissingA + 3);
    else b.set_number(row, 11, 1 + r % 2);
    // Magnitudes near the top of the double range, with alternating sign, show that all eight
    // bytes of a number are kept.
    b.set_number(row, 12, 1e300 * (r % 2 ? 1 : -1));
}

// Returns an empty string on success and the error message otherwise. Each call makes a new
// writer, while warnings, questions and created files collect in the caller's fixture.
std::string write_sample(Fixture &f, const std::string &path, int64_t rows, int version = 9) {
    return write_rows(*sas::make_sas_writer(version), f, path, sample_dictionary(), rows, fill_row);
}

// If the file cannot be opened the reader is null and out.status already carries the reason, so
// callers check status before they look at the dictionary or the batches.
ReadResult read_all(const std::string &path, Fixture &f, int code = QXF_SAS7) {
    ReadResult out;
    auto reader = sas::open_sas_reader(path, code, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

// Reads with a fixture of its own, which has no options set and so no formats file. Use the other
// overload when a test needs settings, warnings or questions.
ReadResult read_all(const std::string &path, int code = QXF_SAS7) {
    Fixture f;
    return read_all(path, f, code);
}

TEST(Sas, RoundTripKeepsNamesValuesMissingDatesAndStrings) {
    // Many records (several of the reader's batches), and a few with the longest string.
    for (const auto &[version, rows, longest] : {std::tuple{8, 20500, 1500}, std::tuple{9, 300, 32767}}) {
        // String columns take their full width in every record. The long run is therefore kept to
        // strings of 1500 bytes, and the 32767 byte string goes with only 300 rows; 20500 rows of
        // it would need about 670 MB.
        SCOPED_TRACE(version);
        // Must be set before the file is written, because the writing and the comparison below
        // both go through note_of.
        g_longest = longest;
        TempDir dir;
        Fixture f;
        const std::string path = dir.path("out.sas7bdat");
        ASSERT_EQ(write_sample(f, path, rows, version), "");
        EXPECT_TRUE(f.warned("Variable bad name was renamed bad_name"));
        EXPECT_TRUE(f.warned("Variable AGE was renamed AGE_2"));
        // The name gains a leading underscore, since it starts with a digit, and is then cut to 32
        // bytes.
        EXPECT_TRUE(f.warned("renamed _1st_a_very_long_variable_name_b"));
        EXPECT_TRUE(f.warned("Variable _n_ was renamed _n__ for SAS"));  // a name SAS keeps for itself
        // No program of formats was asked for in the options, so the labels of q1 have nowhere to
        // go and the writer must say so.
        EXPECT_TRUE(f.warned("The value labels of 1 variables were not written"));

        ReadResult got = read_all(path);
        ASSERT_TRUE(got.status) << got.status.message;
        ASSERT_EQ(got.rows, rows);
        const Dictionary &d = got.dict;
        EXPECT_EQ(d.case_count, rows);
        EXPECT_EQ(d.label, "Survey of 2024");
        ASSERT_EQ(d.vars.size(), 13u);
        const char *names[] = {"id",   "score", "bad_name", "Age",  "AGE_2", "_1st_a_very_long_variable_name_b",
                               "born", "stamp", "clock",    "city", "note",  "q1",  "_n__"};
        for (size_t i = 0; i < 13; ++i) EXPECT_EQ(d.vars[i].name, names[i]);
        EXPECT_EQ(d.vars[1].label, "Test score");
        // Built from width 10 and 2 decimals in the sample, then parsed back into the two fields
        // checked next.
        EXPECT_EQ(d.vars[1].format, "10.2");
        EXPECT_EQ(d.vars[1].width, 10);
        EXPECT_EQ(d.vars[1].decimals, 2);
        EXPECT_EQ(d.vars[0].format, "BEST12.");
        EXPECT_EQ(d.vars[6].format, "DATE9.");
        EXPECT_EQ(d.vars[7].format, "DATETIME20.");
        EXPECT_EQ(d.vars[8].format, "TIME8.");
        EXPECT_EQ(d.vars[10].label, "Note " + kUnicode);
        EXPECT_EQ(d.vars[6].target_type, kTDate);
        EXPECT_EQ(d.vars[7].target_type, kTDateTime);
        EXPECT_EQ(d.vars[8].target_type, kTTime);
        EXPECT_EQ(d.vars[9].target_type, kTString);
        // The dictionary declares 100 bytes, but the column is as wide as the longest value, so
        // row 5 is not cut.
        EXPECT_EQ(d.vars[10].width, longest);
        EXPECT_TRUE(d.label_sets.empty());  // value labels live in catalogues

        // Counts records across batches, because the values follow from the record number and not
        // from the position in a batch.
        int64_t r = 0;
        for (const RecordBatch &b : got.batches) {
            for (size_t row = 0; row < b.rows(); ++row, ++r) {
                // Exact comparison is right for whole numbers and for multiples of 0.25, which a
                // double holds without rounding. Only the times of day and datetimes, scaled
                // between days and seconds, need a tolerance.
                ASSERT_EQ(b.cell(row, 0).number, static_cast<double>(r));
                ASSERT_EQ(b.cell(row, 1).missing, missing_of(r)) << r;
                if (missing_of(r) == kPresent) {
                    ASSERT_EQ(b.cell(row, 1).number, r * 0.25);
                }
                ASSERT_EQ(b.cell(row, 3).number, static_cast<double>(r % 90));
                ASSERT_EQ(b.cell(row, 6).number, 21916.0 + static_cast<double>(r));
                // Half a second, expressed in days: enough for rounding on the way through
                // seconds, yet too small to hide a neighbouring row, which is 61 seconds away.
                ASSERT_NEAR(b.cell(row, 7).number, 43831.5 + r / 86400.0 * 61, 0.5 / 86400) << r;
                ASSERT_NEAR(b.cell(row, 8).number, static_cast<double>(r * 7 % 86400) / 86400.0, 1e-9);
                ASSERT_EQ(b.string(b.cell(row, 9)), r % 2 ? "Oslo" : "");
                ASSERT_EQ(b.string(b.cell(row, 10)), note_of(r)) << r;
                ASSERT_EQ(b.cell(row, 11).missing, r % 5 == 4 ? kMissingA + 3 : kPresent);
                ASSERT_EQ(b.cell(row, 12).number, 1e300 * (r % 2 ? 1 : -1));
            }
        }
    }
    g_longest = 32767;
}

// pandas (the Debian python3-pandas under /usr/bin/python3) as an independent reader.
TEST(Sas, PandasReadsOurFile) {
    // A machine without pandas skips this test and does not fail it.
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.sas7bdat");
    ASSERT_EQ(write_sample(f, path, 12), "");
    const std::string got = run_python(
        "import pandas as pd\n"
        "df = pd.read_sas('" + path + "', format='sas7bdat', encoding='utf-8')\n"
        "print(list(df.columns))\n"
        "print([int(v) for v in df['id']])\n"
        "print([str(v) for v in df['score']])\n"
        "print(df['born'].iloc[3].strftime('%Y-%m-%d'), df['stamp'].iloc[2].strftime('%Y-%m-%d %H:%M:%S'))\n"
        "print(repr(df['city'].iloc[1]), df['note'].iloc[0], len(df['note'].iloc[5]))\n",
        dir);
    // Rows 3 and 10 hold the system missing value and .A, and pandas shows both as nan. Row 3 is
    // three days after 1960-01-01. Row 1 is the first with a city, and the note of row 5 has the
    // full 32767 bytes.
    EXPECT_EQ(got,
              "['id', 'score', 'bad_name', 'Age', 'AGE_2', '_1st_a_very_long_variable_name_b', 'born', 'stamp', "
              "'clock', 'city', 'note', 'q1', '_n__']\n"
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n"
              "['0.0', '0.25', '0.5', 'nan', '1.0', '1.25', '1.5', '1.75', '2.0', '2.25', 'nan', '2.75']\n"
              "1960-01-04 2020-01-01 12:02:02\n"
              "'Oslo' " + kUnicode + " 32767\n");
}

// A data set whose variables name formats, written directly through readstat as SAS would
// write it, and a catalogue of two of those formats.
void write_formatted_data_set(const std::string &path) {
    // Bypasses the engine's writer, so the reader meets format names that the writer would not
    // produce. The result has 2 records and the variables answer, other, plain and code, in that
    // order.
    std::FILE *out = std::fopen(path.c_str(), "wb");
    // A fatal assertion in a helper leaves only the helper. The calling test goes on and fails
    // later, when it cannot read the file.
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    // readstat takes any result other than the full length as a failed write, so a short fwrite is
    // reported as -1. The lambda captures nothing, as a plain C function pointer requires, and the
    // FILE arrives through ctx.
    readstat_set_data_writer(w, [](const void *data, size_t len, void *ctx) -> ssize_t {
        return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
    });
    readstat_variable_t *a = readstat_add_variable(w, "answer", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(a, "YESNO");
    readstat_variable_t *b = readstat_add_variable(w, "other", READSTAT_TYPE_DOUBLE, 0);
    // Lower case, a width and a final dot, yet the same format as YESNO above. The label tests
    // rely on both variables ending up with one shared set.
    readstat_variable_set_format(b, "yesno5.");
    readstat_variable_t *c = readstat_add_variable(w, "plain", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(c, "BEST12.");
    readstat_variable_t *s = readstat_add_variable(w, "code", READSTAT_TYPE_STRING, 4);
    // The $ marks a character format. Only the formats data set defines it, so with the catalogue
    // this variable stays without labels.
    readstat_variable_set_format(s, "$SEXF");
    // The number of records is fixed here, before the first row, and must match the loop below.
    ASSERT_EQ(readstat_begin_writing_sas7bdat(w, out, 2), READSTAT_OK);
    for (int r = 0; r < 2; ++r) {
        readstat_begin_row(w);
        // The two variables run in opposite directions, 1 then 2 here and 2 then 1 in the next, so
        // swapped columns would be noticed.
        readstat_insert_double_value(w, a, 1 + r);
        readstat_insert_double_value(w, b, 2 - r);
        readstat_insert_double_value(w, c, 7);
        readstat_insert_string_value(w, s, "ab");
        readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    // The writer goes first and the FILE last, because the writer sends its output through that
    // FILE until readstat_end_writing has returned.
    readstat_writer_free(w);
    std::fclose(out);
}

// The label sets have to be added before writing begins, since a catalogue has no rows and
// consists of nothing else.
void write_catalogue(const std::string &path) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, [](const void *data, size_t len, void *ctx) -> ssize_t {
        return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
    });
    readstat_label_set_t *yn = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, "YESNO");
    readstat_label_double_value(yn, 1, "Yes");
    readstat_label_double_value(yn, 2, "No");
    // No variable names this format, which lets the test check that unused sets are left out of
    // the dictionary.
    readstat_label_set_t *other = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, "SPARE");
    readstat_label_double_value(other, 9, "Nine");
    ASSERT_EQ(readstat_begin_writing_sas7bcat(w, out), READSTAT_OK);
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

// A data set of formats as PROC FORMAT's CNTLOUT= writes it.
void write_formats_data_set(const std::string &path) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, [](const void *data, size_t len, void *ctx) -> ssize_t {
        return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
    });
    // The order must match the columns of the rows below, which are inserted by position.
    const char *names[] = {"FMTNAME", "START", "END", "LABEL", "TYPE", "HLO"};
    std::vector<readstat_variable_t *> vars;
    // All six columns are text, START and END included, so the reader has to turn "1" and ".A"
    // into a number and a missing code itself.
    for (const char *name : names) vars.push_back(readstat_add_variable(w, name, READSTAT_TYPE_STRING, 40));
    const std::vector<std::vector<const char *>> rows = {
        {"YESNO", "1", "1", "Yes", "N", ""},
        {"YESNO", "2", "2", "No", "N", ""},
        {"YESNO", ".A", ".A", "Refused", "N", ""},
        {"YESNO", "3", "9", "Three to nine", "N", ""},       // a range: kept on 3
        {"YESNO", "**OTHER**", "**OTHER**", "Else", "N", "O"},  // left out
        {"SEXF", "m", "m", "Male", "C", ""},
        {"SEXF", "f", "f", "Female", "C", ""},
        {"READIN", "1", "1", "x", "I", ""},  // an informat: not a value label
    };
    // Taken from the table, so a row can be added there without changing a count.
    ASSERT_EQ(readstat_begin_writing_sas7bdat(w, out, static_cast<long>(rows.size())), READSTAT_OK);
    for (const auto &row : rows) {
        readstat_begin_row(w);
        for (size_t c = 0; c < vars.size(); ++c) readstat_insert_string_value(w, vars[c], row[c]);
        readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

// Labels taken from a data set of formats instead of a catalogue, for a numeric and a character
// format at once.
TEST(Sas, FormatsDataSetLabelsNumericAndCharacterVariables) {
    TempDir dir;
    const std::string data = dir.path("data.sas7bdat");
    write_formatted_data_set(data);
    write_formats_data_set(dir.path("sas_fmts.sas7bdat"));
    Fixture f;
    // Setting 3 turns the formats file on and setting 4 names it. %ipath% stands for the folder of
    // the input file, so the name resolves next to data.sas7bdat.
    f.options.set(3, 1).set(4, std::string("%ipath%/sas_fmts.sas7bdat"));
    ReadResult got = read_all(data, f);
    ASSERT_TRUE(got.status) << got.status.message;
    // YESNO and $SEXF. The informat READIN adds no set.
    ASSERT_EQ(got.dict.label_sets.size(), 2u);
    const LabelSet *yesno = got.dict.labels_of(got.dict.vars[0]);
    const LabelSet *sex = got.dict.labels_of(got.dict.vars[3]);
    ASSERT_NE(yesno, nullptr);
    ASSERT_NE(sex, nullptr);
    // Compares addresses: both variables refer to one set, not to two equal copies.
    EXPECT_EQ(got.dict.labels_of(got.dict.vars[1]), yesno);
    // Seven rows are not seven labels: YESNO keeps 1, 2, .A and 3. The range 3 to 9 is stored on
    // its first value, and the **OTHER** row is dropped.
    ASSERT_EQ(yesno->labels.size(), 4u);
    EXPECT_EQ(yesno->labels[1].number, 2);
    EXPECT_EQ(yesno->labels[1].label, "No");
    EXPECT_EQ(yesno->labels[2].missing, kMissingA);
    EXPECT_EQ(yesno->labels[3].number, 3);
    // FMTNAME holds plain SEXF. The $ comes from TYPE C, and it is what lets the set match the
    // $SEXF format of the variable.
    EXPECT_EQ(sex->name, "$SEXF");
    EXPECT_TRUE(sex->is_string);
    ASSERT_EQ(sex->labels.size(), 2u);
    EXPECT_EQ(sex->labels[0].string_value, "m");
    EXPECT_EQ(sex->labels[0].label, "Male");
    // Within YESNO, two rows could not be kept whole: the range and the **OTHER** entry.
    EXPECT_TRUE(f.warned("2 value labels of"));

    // A data set without the columns of formats is refused as a formats file.
    Fixture g;
    // The data set is named as its own formats file: readable, but without FMTNAME, START and the
    // other columns.
    g.options.set(3, 1).set(4, data);
    ReadResult refused = read_all(data, g);
    EXPECT_NE(refused.status.message.find("is not a data set of formats"), std::string::npos) << refused.status.message;
}

// The match between a variable and a set goes by format name alone, without regard to case, width
// or the final dot.
TEST(Sas, CatalogueLabelsReachTheVariablesThatNameThem) {
    TempDir dir;
    const std::string data = dir.path("data.sas7bdat");
    write_formatted_data_set(data);
    write_catalogue(dir.path("formats.sas7bcat"));

    Fixture f;
    f.options.set(3, 1).set(4, std::string("%ipath%/formats.sas7bcat"));
    ReadResult got = read_all(data, f);
    ASSERT_TRUE(got.status) << got.status.message;
    ASSERT_EQ(got.dict.label_sets.size(), 1u);  // YESNO once, shared; SPARE unused
    const LabelSet &set = got.dict.label_sets[0];
    EXPECT_EQ(set.name, "YESNO");
    ASSERT_EQ(set.labels.size(), 2u);
    EXPECT_EQ(set.labels[0].number, 1);
    EXPECT_EQ(set.labels[0].label, "Yes");
    EXPECT_EQ(got.dict.vars[0].label_set, 0);
    EXPECT_EQ(got.dict.vars[1].label_set, 0);  // "yesno5." names the same format
    // The 5 is still taken as the display width, although it is ignored when the format is looked
    // up.
    EXPECT_EQ(got.dict.vars[1].width, 5);
    EXPECT_NE(got.dict.vars[0].source_type & kVValueLabel, 0);
    // BEST12. is no user format and $SEXF is not in this catalogue; -1 means no label set.
    EXPECT_EQ(got.dict.vars[2].label_set, -1);
    EXPECT_EQ(got.dict.vars[3].label_set, -1);
    EXPECT_EQ(got.rows, 2);

    // Without the setting, no labels and no sets named after formats.
    ReadResult plain = read_all(data);
    ASSERT_TRUE(plain.status) << plain.status.message;
    EXPECT_TRUE(plain.dict.label_sets.empty());
    EXPECT_EQ(plain.dict.vars[0].label_set, -1);
}

TEST(Sas, MissingOrUnusableFormatsFile) {
    TempDir dir;
    const std::string data = dir.path("data.sas7bdat");
    write_formatted_data_set(data);
    // The right extension with meaningless content, so the refusal has to come from looking at the
    // bytes.
    const std::string junk = dir.file("junk.sas7bcat", std::string(4096, 'j'));
    // Carries the opening of a transport library header and then blanks, so it is recognised as a
    // library but found to have no members.
    const std::string xport = dir.file("fmts.xpt", "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!" + std::string(200, ' '));
    const std::string cport = dir.file("fmts.qxc", std::string(40, ' ') + "**COMPRESSED** **COMPRESSED**" + std::string(40, ' '));
    const struct {
        std::string file;
        // go_on_missing goes to setting 49 and covers a file that is absent or unnamed.
        // go_on_error goes to setting 50 and covers one that exists but cannot be used. answer is
        // the reply to the question, if one is put.
        int go_on_missing, go_on_error, answer;
        // Only a named file that does not exist leads to a question, and only while setting 49 is
        // off. An unusable file or an empty name is decided by the settings alone.
        bool ok, asked;
        const char *message;
    } cases[] = {
        {dir.path("none.sas7bcat"), 0, 0, 0, false, true, "was not found"},
        {dir.path("none.sas7bcat"), 0, 0, 1, true, true, ""},
        {dir.path("none.sas7bcat"), 1, 0, 0, true, false, ""},
        {junk, 0, 0, 0, false, false, "is not a SAS format catalogue"},
        {junk, 0, 1, 0, true, false, ""},
        {xport, 0, 0, 0, false, false, "the library holds no members"},
        {cport, 0, 0, 0, false, false, "Formats in a SAS CPORT library"},
        {data, 0, 0, 0, false, false, "is not a data set of formats"},
        {"", 0, 0, 0, false, false, "No SAS formats file was named"},
        {"", 1, 0, 0, true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.go_on_missing) + std::to_string(c.go_on_error) +
                     std::to_string(c.answer));
        Fixture f;
        f.answer = c.answer;
        f.options.set(3, 1).set(4, c.file).set(49, c.go_on_missing).set(50, c.go_on_error);
        ReadResult got = read_all(data, f);
        EXPECT_EQ(static_cast<bool>(got.status), c.ok) << got.status.message;
        // The message matters only in the failing cases. When the driver goes on, the data must
        // still be read in full, which here is 2 records.
        if (!c.ok) EXPECT_NE(got.status.message.find(c.message), std::string::npos) << got.status.message;
        else EXPECT_EQ(got.rows, 2);
        EXPECT_EQ(!f.questions.empty(), c.asked);
        if (c.asked) {
            // Kind 2 is the question about a missing formats file, and it must carry the name of
            // the file.
            EXPECT_EQ(f.questions[0], std::make_pair(2, c.file));
        }
        if (c.ok) {
            // Going on without the labels is allowed but never silent: each such case has to leave
            // a warning.
            EXPECT_FALSE(f.warnings.empty());
        }
    }
}

// With setting 5 on, the value labels go into a SAS program next to the data set, since the data
// set itself cannot hold them.
TEST(Sas, ProcFormatProgramBuildsAndAttachesTheLabels) {
    TempDir dir;
    Fixture f;
    f.options.set(5, 1);
    f.ctx.input_path = dir.path("in.dta");
    const std::string path = dir.path("survey.sas7bdat");
    ASSERT_EQ(write_sample(f, path, 3), "");
    // Without setting 6 the program takes the name of the output, so survey.sas7bdat gives
    // survey.sas in the same folder.
    const std::string program = text_test::slurp(dir.path("survey.sas"));
    EXPECT_NE(program.find("LIBNAME qxout '" + dir.dir() + "';"), std::string::npos) << program;
    // Inside a SAS string a quote is written twice, so "it's" becomes it''s. The missing value .D
    // stands without quotes, as a number does.
    EXPECT_NE(program.find("  VALUE agree\n    1 = 'No'\n    2 = 'Yes, it''s so'\n    .D = 'Refused'\n  ;\n"),
              std::string::npos)
        << program;
    // Defining the format is not enough; this step ties it to the variable q1 in the data set.
    EXPECT_NE(program.find("MODIFY survey;\n    FORMAT q1 agree.;"), std::string::npos) << program;

    // The name comes from the settings, macros expanded; an existing program is kept on "no".
    Fixture g;
    // %opath% is the folder of the output and %iname% the input's name without its extension, so
    // in.dta gives in_fmt.sas.
    g.options.set(5, 1).set(6, std::string("%opath%/%iname%_fmt.sas"));
    g.ctx.input_path = dir.path("in.dta");
    ASSERT_EQ(write_sample(g, dir.path("two.sas7bdat"), 3), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path("in_fmt.sas")));
    Fixture h;
    // Resolves to the program that g has just written, while three.sas7bdat is new. The one
    // question recorded must therefore be about the program, and the default answer of 0 declines
    // it.
    h.options.set(5, 1).set(6, std::string("%opath%/%iname%_fmt.sas"));
    h.ctx.input_path = dir.path("in.dta");
    EXPECT_NE(write_sample(h, dir.path("three.sas7bdat"), 3).find("exists"), std::string::npos);
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(h.questions[0].first, 1);
}

// A setting that cannot be met must stop the transfer before any output is created. The accepted
// ones are checked by reading the file back, through pandas as well where it is installed.
TEST(Sas, OutputSettingsReadStatCannotHonourAreRefused) {
    const struct {
        int representation;
        std::string charset;
        bool ok;
        std::string first_note;  // "Zürich € 日本" as it reads back
    } cases[] = {
        {0, "", true, kUnicode},
        {8, "", true, kUnicode},  // LINUX_32
        {5, "", false, ""},
        {16, "", false, ""},
        {0, "ISO-8859-1", true, "Z\xc3\xbcrich ? ??"},
        {0, "WINDOWS-1252", true, "Z\xc3\xbcrich \xe2\x82\xac ??"},
        {0, "UTF-16", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.representation) + " " + c.charset);
        TempDir dir;
        Fixture f;
        f.options.set(56, c.representation);
        f.ctx.output_charset = c.charset;
        // The allowance must exceed the replacements needed. Of the 40 rows, 14 hold the Unicode
        // note, so under Latin 1 the cells alone need 42. Windows 1252 has the €, which is why its
        // expected text loses only the last two characters.
        f.counters.substitutions_left = 100000;  // the € and 日本 of the sample are not in Latin 1
        const std::string path = dir.path("o.sas7bdat");
        const std::string message = write_sample(f, path, 40);
        if (!c.ok) {
            EXPECT_NE(message.find("not"), std::string::npos) << message;
            // The list of created files is what proves that the refusal came first; a message
            // alone could also follow a half written file.
            EXPECT_TRUE(f.files.created.empty());  // nothing written
            continue;
        }
        ASSERT_EQ(message, "");
        ReadResult got = read_all(path);
        ASSERT_TRUE(got.status) << got.status.message;
        EXPECT_EQ(got.rows, 40);
        if (!c.charset.empty()) {
            // An empty charset leaves the choice to the writer, so the encoding is compared only
            // when the case names one.
            EXPECT_EQ(got.dict.encoding, c.charset);
        }
        const RecordBatch &b = got.batches[0];
        EXPECT_EQ(b.string(b.cell(0, 10)), c.first_note);
        EXPECT_EQ(b.string(b.cell(1, 9)), "Oslo");
        EXPECT_EQ(b.cell(3, 1).missing, kSysMissing);
        if (have_pandas()) {
            const std::string encoding = c.charset.empty() ? "utf-8" : c.charset;
            // Row 39 is 39 days after 1960-01-01, which is 1960-02-09.
            EXPECT_EQ(run_python("import pandas as pd\n"
                                 "df = pd.read_sas('" + path + "', format='sas7bdat', encoding='" + encoding + "')\n"
                                 "print(len(df), df['note'].iloc[0], df['born'].iloc[39].strftime('%Y-%m-%d'))\n",
                                 dir),
                      "40 " + c.first_note + " 1960-02-09\n");
        }
    }
}

// With no rows there is no longest string to size the columns by, yet all 13 variables must
// survive and the count must be 0, not unknown.
TEST(Sas, DataSetWithoutRecords) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("empty.sas7bdat");
    ASSERT_EQ(write_sample(f, path, 0), "");
    ReadResult got = read_all(path);
    ASSERT_TRUE(got.status) << got.status.message;
    EXPECT_EQ(got.rows, 0);
    EXPECT_EQ(got.dict.case_count, 0);
    EXPECT_EQ(got.dict.vars.size(), 13u);
}

TEST(Sas, LongLabelsAreCutOnCharacterBoundaries) {
    TempDir dir;
    Fixture f;
    Dictionary d;
    d.label = std::string(300, 'b');
    d.vars.push_back(var("x", kTDouble));
    // The label has 257 bytes. A plain cut at 256 would leave half of é, so the whole character
    // goes and 255 bytes remain.
    d.vars[0].label = std::string(255, 'a') + "\xc3\xa9";  // é would end at byte 257
    const std::string path = dir.path("labels.sas7bdat");
    auto w = sas::make_sas_writer(9);
    ASSERT_TRUE(w->open(path, d, f.ctx));
    RecordBatch b(1, 1);
    b.set_number(b.add_row(), 0, 1.5);
    ASSERT_TRUE(w->write(b, {0}, f.ctx));
    ASSERT_TRUE(w->finish(f.ctx));
    // This test drives the writer by hand, so it must finish the data set and close the files
    // itself before reading the path.
    f.files.close_all();
    // The label of the data set and those of the variables are reported separately. The first is
    // plain ASCII, so it keeps the full 256 bytes.
    EXPECT_TRUE(f.warned("data set label was cut to 256 bytes"));
    EXPECT_TRUE(f.warned("1 labels were cut to 256 bytes"));
    ReadResult got = read_all(path);
    ASSERT_TRUE(got.status) << got.status.message;
    EXPECT_EQ(got.dict.label, std::string(256, 'b'));
    EXPECT_EQ(got.dict.vars[0].label, std::string(255, 'a'));
    EXPECT_EQ(got.batches[0].cell(0, 0).number, 1.5);
}

// Damage may lead to an error or to a readable file, but not to a crash, an empty message or extra
// records.
TEST(Sas, DamagedFilesFailWithAMessage) {
    // Records of a few hundred bytes: many pages, in a file small enough to copy a dozen times
    // (with the longest string every record takes 32 KB and the file 200 MB).
    g_longest = 200;
    // Puts the length back when the test ends, including when an ASSERT leaves it early. The tests
    // that follow count on 32767.
    struct Restore {
        ~Restore() { g_longest = 32767; }
    } restore;
    TempDir dir;
    Fixture f;
    const std::string good = dir.path("good.sas7bdat");
    ASSERT_EQ(write_sample(f, good, 3000), "");
    const std::string bytes = text_test::slurp(good);
    std::vector<std::pair<std::string, std::string>> damaged;
    // The cuts range from an empty file, through the first few kilobytes, to a file that lacks
    // only its last byte.
    for (size_t size : {size_t{0}, size_t{31}, size_t{100}, size_t{1000}, size_t{8192}, size_t{9000}, bytes.size() / 2,
                        bytes.size() - 1})
        damaged.emplace_back("cut at " + std::to_string(size), bytes.substr(0, size));
    for (size_t at : {size_t{200}, size_t{8192 + 40}, size_t{8192 + 100}, bytes.size() / 3}) {
        std::string b = bytes;
        // The inner bound keeps the 64 byte run inside the string, so the file keeps its length
        // and only its content is damaged.
        for (size_t i = at; i < at + 64 && i < b.size(); ++i) b[i] = static_cast<char>(0xFF);
        damaged.emplace_back("overwritten at " + std::to_string(at), b);
    }
    for (const auto &[what, content] : damaged) {
        SCOPED_TRACE(what);
        const std::string path = dir.file("bad.sas7bdat", content);
        ReadResult got = read_all(path);
        if (got.status) {
            // A change readstat cannot see may still read, but never as more records than written.
            EXPECT_LE(got.rows, 3000);
        } else {
            EXPECT_FALSE(got.status.message.empty());
        }
    }
    // A file that is not a SAS data set at all, for both input codes.
    const std::string text = dir.file("text.sas7bdat", "id,name\n1,x\n");
    ReadResult as38 = read_all(text, QXF_SAS7);
    EXPECT_NE(as38.status.message.find("is not a SAS data set"), std::string::npos) << as38.status.message;
    ReadResult as20 = read_all(text, QXF_SAS6);
    // Unreadable content gets a different explanation under code 20, where the user may really
    // have a version 6 file. The code changes the message but does not keep a newer data set from
    // being read, as the next case shows.
    EXPECT_NE(as20.status.message.find("version 6 data files"), std::string::npos) << as20.status.message;
    ReadResult ours20 = read_all(good, QXF_SAS6);  // version 7+ content under code 20 is read
    EXPECT_TRUE(ours20.status) << ours20.status.message;
    EXPECT_EQ(ours20.rows, 3000);
}

// Real SAS data sets and the values an independent reader (pandas) found in them.
std::string corpus_dir() { return (std::filesystem::path(QX_ENGINE_FIXTURES) / "corpus").string(); }

// Reads the whole text one character at a time. Inside quotes, commas and line ends belong to the
// cell and a doubled quote stands for one. The line a,"b,""c""" gives the two cells a and b,"c".
std::vector<std::vector<std::string>> read_csv(const std::string &path) {
    const std::string text = text_test::slurp(path);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    // any is true while the current line holds something not yet stored. It lets the last line
    // count even without a final newline, and keeps a final newline from adding an empty row.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += text[++i];
            else if (ch == '"') quoted = false;
            else cell += ch;
        } else if (ch == '"') {
            quoted = any = true;
        } else if (ch == ',') {
            row.push_back(std::move(cell));
            // A string that was moved from has no specified content, so it must be cleared before
            // the next cell is collected.
            cell.clear();
            any = true;
        } else if (ch == '\n') {
            // An empty line still yields a row with one empty cell, which is how a missing value
            // looks in a file with a single column.
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else if (ch != '\r') {
            cell += ch;
            any = true;
        }
    }
    if (any) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The engine's day value of a civil date.
double day_value(int y, int m, int d) { return test_days::day_value(y, m, d); }

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.ffffff]" or "HH:MM:SS[.ffffff]" as an engine value.
bool parse_stamp(const std::string &s, double &value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    // The longest form is tried first and must fill all six fields. A plain date stops after three
    // and falls through to the next test.
    if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) == 6) {
        value = test_days::day_value(y, mo, d, h, mi, sec);
        return true;
    }
    // The length check keeps out a date followed by other text, which sscanf would accept because
    // it ignores what remains.
    if (s.size() == 10 && std::sscanf(s.c_str(), "%d-%d-%d", &y, &mo, &d) == 3) {
        value = day_value(y, mo, d);
        return true;
    }
    if (std::sscanf(s.c_str(), "%d:%d:%lf", &h, &mi, &sec) == 3) {
        // A time alone becomes a fraction of a day, so 12:00:00 gives 0.5. Text in none of the
        // three forms returns false with value unchanged, and the caller counts that as a
        // mismatch.
        value = (h * 3600 + mi * 60 + sec) / 86400.0;
        return true;
    }
    return false;
}

TEST(Sas, ReadsRealDataSetsAsAnIndependentReaderDoes) {
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus_dir() + "/sas")) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".sas7bdat") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        // The expected values lie beside each data set. Row 0 holds the variable names, so there
        // is one row more than there are records.
        const auto expected = read_csv(path + ".expected.csv");
        ReadResult got = read_all(path);
        if (entry.path().filename() == "zero_variables.sas7bdat") {
            EXPECT_NE(got.status.message.find("has no variables"), std::string::npos) << got.status.message;
            continue;
        }
        EXPECT_TRUE(got.status) << got.status.message;
        const Dictionary &d = got.dict;
        // The order of the tests matters: expected[0] may be looked at only once expected is known
        // not to be empty.
        if (!got.status || expected.empty() || expected[0].size() != d.vars.size()) {
            ADD_FAILURE() << "the variables differ";
            continue;
        }
        if (entry.path().filename() == "productsales.sas7bdat") {
            EXPECT_EQ(d.vars[0].format, "DOLLAR12.2");
            EXPECT_EQ(d.vars[0].width, 12);
            EXPECT_EQ(d.vars[0].decimals, 2);
            EXPECT_EQ(d.vars[2].format, "$CHAR10.");
            EXPECT_EQ(d.vars[9].format, "MONNAME3.");
            EXPECT_EQ(d.vars[9].target_type, kTDate);
        }
        for (size_t i = 0; i < d.vars.size(); ++i) EXPECT_EQ(d.vars[i].name, expected[0][i]);
        // Must come before the comparison, which indexes expected by record number and would run
        // past its end if the counts differed. The loop goes on with the next file.
        if (static_cast<size_t>(got.rows) != expected.size() - 1) {
            ADD_FAILURE() << got.rows << " records read, " << expected.size() - 1 << " expected";
            continue;
        }
        // Starts at 1 to step over the row of names, and runs on across batches.
        size_t r = 1;
        int mismatches = 0;
        for (const RecordBatch &b : got.batches) {
            for (size_t row = 0; row < b.rows(); ++row, ++r) {
                // At most five mismatches are printed for one file. After that the cells are
                // skipped, but the loops over rows keep r in step.
                for (size_t i = 0; i < d.vars.size() && mismatches < 5; ++i) {
                    const std::string &e = expected[r][i];
                    const Cell &c = b.cell(row, i);
                    const Variable &v = d.vars[i];
                    bool same = false;
                    std::string ours;
                    if (c.missing != kPresent) {
                        ours = "(missing)";
                        // The expected files show a missing value either as an empty cell or as
                        // text that starts with a dot.
                        same = e.empty() || e[0] == '.';
                    } else if (is_string_type(v.target_type)) {
                        ours = std::string(b.string(c));
                        while (!ours.empty() && ours.back() == ' ') ours.pop_back();
                        same = ours == e;
                    } else if (v.target_type == kTTime && !e.empty() && e.find(':') == std::string::npos) {
                        // many_columns: pandas misses the TIME format of three columns and gives
                        // their seconds.
                        ours = std::to_string(c.number * 86400.0);
                        same = std::fabs(std::strtod(e.c_str(), nullptr) - c.number * 86400.0) < 1e-6;
                    } else if (is_date_kind(v.target_type)) {
                        double want = 0;
                        ours = std::to_string(c.number);
                        // Two milliseconds, expressed in days, allow for the rounding between
                        // seconds and fractions of a day. Text that cannot be parsed counts as
                        // different.
                        same = parse_stamp(e, want) && std::fabs(want - c.number) <= 2e-3 / 86400.0;
                    } else {
                        char buf[40];
                        std::snprintf(buf, sizeof buf, "%.17g", c.number);
                        ours = buf;
                        // Other numbers must match to the last bit. The 17 digits in ours are
                        // enough to tell any two doubles apart in the failure message.
                        same = !e.empty() && std::strtod(e.c_str(), nullptr) == c.number;
                    }
                    if (!same) {
                        ++mismatches;
                        ADD_FAILURE() << "record " << r << " " << v.name << ": expected [" << e << "], read [" << ours << "]";
                    }
                }
            }
        }
    }
    // Guards against a test that passes because the folder was empty or the data sets were not
    // found.
    EXPECT_GE(files, 20);
}

TEST(Sas, CorpusDamagedDataSetFails) {
    const std::string path = corpus_dir() + "/bad/corrupt.sas7bdat";
    // Without this, an absent file would also fail to read and could pass for a damaged one.
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    ReadResult got = read_all(path);
    EXPECT_FALSE(got.status);
    EXPECT_NE(got.status.message.find("Cannot read"), std::string::npos) << got.status.message;
    EXPECT_FALSE(got.status.message.empty());
    EXPECT_EQ(got.rows, 0);
}

struct Asked {
    int calls = 0, kind = 0, answer = 0;
    std::string name;
};

// Has the plain function signature that the engine's interface expects and finds its state through
// context, the Asked registered with it. The name is copied into a string, and a null one becomes
// empty.
int ask(int kind, const char *name, int, void *context) {
    auto *a = static_cast<Asked *>(context);
    ++a->calls;
    a->kind = kind;
    a->name = name != nullptr ? name : "";
    return a->answer;
}

// Discards every message. The test needs a callback here only so that it can pass the information
// filter along with it.
int no_messages(int, const char *, int, void *) { return 0; }

// Through the engine's interface: the missing catalogue is asked about with the question
// callback, or passed over as the information filter says, and a SAS output reads back.
TEST(Sas, EngineAsksAboutAMissingCatalogueAndWritesSas) {
    TempDir dir;
    const std::string data = dir.path("data.sas7bdat");
    write_formatted_data_set(data);
    api_test::RecordChange use(3), file(4);
    use.value(1);
    file.text("%ipath%/absent.sas7bcat");
    // The filter decides only when no question callback is set. The last case shows the order of
    // rank: the callback's "no" stands even though the filter says to go on.
    const struct {
        bool callback;
        int answer, filter_go_on;
        bool ok;
    } cases[] = {
        {false, 0, 0, false}, {false, 0, 1, true}, {true, 0, 0, false}, {true, 1, 0, true}, {true, 0, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.callback) + std::to_string(c.answer) + std::to_string(c.filter_go_on));
        api_test::Env env;
        Asked asked;
        asked.answer = c.answer;
        info_filter filter{};
        filter.field[1] = c.filter_go_on;
        ASSERT_EQ(QX_SetInfoCallback(env.h, QXN_USER, &filter, 0, nullptr, no_messages), 0);
        if (c.callback) {
            ASSERT_EQ(QX_SetCallbackFunc(env.h, QXQ_FORMATS_MISSING, &asked, ask), 0);
        }
        // Opening the data set succeeds even with the catalogue absent; the question is put, and
        // the failure reported, when the dictionary is read.
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_SAS7, data.c_str()), 0) << QX_GetErrorMsg(env.h);
        const int n = QX_ReadDict(env.h);
        EXPECT_EQ(n > 0, c.ok) << QX_GetErrorMsg(env.h);
        if (!c.ok) {
            EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("absent.sas7bcat was not found"), std::string::npos);
        }
        EXPECT_EQ(asked.calls, c.callback ? 1 : 0);
        if (c.callback) {
            EXPECT_EQ(asked.kind, QXQ_FORMATS_MISSING);
            // The callback sees the full path, with %ipath% already replaced.
            EXPECT_EQ(asked.name, dir.dir() + "/absent.sas7bcat");
        }
    }

    // A transfer to a version 9 data set, read back as any SAS input.
    use.value(0);
    const std::string out = dir.path("copy.sas7bdat");
    {
        api_test::Env env;
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_SAS7, data.c_str()), 0);
        ASSERT_EQ(QX_ReadDict(env.h), 4) << QX_GetErrorMsg(env.h);
        QX_SelectAllVars(env.h);
        ASSERT_EQ(QX_OpenOutFile(env.h, QXF_SAS9, out.c_str()), 0) << QX_GetErrorMsg(env.h);
        // Asks for more records than there are. The return value is the number transferred, 2.
        EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    }
    ReadResult got = read_all(out, QXF_SAS6);
    ASSERT_TRUE(got.status) << got.status.message;
    EXPECT_EQ(got.rows, 2);
    EXPECT_EQ(got.batches[0].cell(1, 0).number, 2);
    EXPECT_EQ(got.batches[0].string(got.batches[0].cell(1, 3)), "ab");

    // An existing PROC FORMAT program is overwritten unless the question callback says no.
    api_test::RecordChange program(5);
    program.value(1);
    const std::string sas_program = dir.path("labelled.sas");
    for (const auto &[callback, answer] : {std::pair{false, 0}, std::pair{true, 1}, std::pair{true, 0}}) {
        SCOPED_TRACE(std::to_string(callback) + std::to_string(answer));
        api_test::write_file(sas_program, "old");
        // The data set of the previous round must go, so that the program is the only output
        // already there and exactly one question can be asked.
        std::filesystem::remove(dir.path("labelled.sas7bdat"));
        api_test::Env env;
        Asked asked;
        asked.answer = answer;
        if (callback) {
            ASSERT_EQ(QX_SetCallbackFunc(env.h, QXQ_OUTPUT_EXISTS, &asked, ask), 0);
        }
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_SAS7, data.c_str()), 0);
        ASSERT_EQ(QX_ReadDict(env.h), 4) << QX_GetErrorMsg(env.h);
        QX_SelectAllVars(env.h);
        const int rc = QX_OpenOutFile(env.h, QXF_SAS7, dir.path("labelled.sas7bdat").c_str());
        // With no callback to object, the old program is simply replaced. An answer of 0 gives
        // QXR_DECLINED before any record is transferred.
        EXPECT_EQ(rc, callback && answer == 0 ? QXR_DECLINED : 0) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(asked.calls, callback ? 1 : 0);
        if (rc == 0) {
            EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2);
        }
        EXPECT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
        // The old text must survive exactly when the opening was declined, and the next check asks
        // the same of the data set: no half finished output may remain.
        EXPECT_EQ(api_test::read_file(sas_program) == "old", rc != 0);
        EXPECT_EQ(std::filesystem::exists(dir.path("labelled.sas7bdat")), rc == 0);  // nothing left on "no"
    }
    program.value(0);

    // Formats the drivers do not read or write: SAS PC/DOS files, version 6 data sets.
    api_test::Env env;
    EXPECT_NE(QX_OpenInputFile(env.h, QXF_SAS_DOS, data.c_str()), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("not supported"), std::string::npos) << QX_GetErrorMsg(env.h);
    // The same handle is used again after a refused open, so the failure must not leave it
    // unusable.
    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_SAS7, data.c_str()), 0);
    ASSERT_EQ(QX_ReadDict(env.h), 4) << QX_GetErrorMsg(env.h);
    QX_SelectAllVars(env.h);
    const std::string v6 = dir.path("old.sd2");
    // Version 6 is refused as an output when the file is opened, after a normal read of the
    // dictionary, and must leave nothing on disk.
    EXPECT_NE(QX_OpenOutFile(env.h, QXF_SAS6, v6.c_str()), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("not supported"), std::string::npos) << QX_GetErrorMsg(env.h);
    EXPECT_FALSE(std::filesystem::exists(v6));
}

}  // namespace
