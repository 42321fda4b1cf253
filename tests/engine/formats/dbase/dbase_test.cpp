// dBASE and FoxPro tables: our writer and reader against each other, against dbfread and
// LibreOffice (our files read by them), against tables R and LibreOffice write (read by us), and
// against damaged tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/dbase/dbase_internal.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// The three probes run a harmless command through the shell and take exit status 0 as installed.
// Output goes to /dev/null, so a machine without the tool shows only a skipped test and no stray
// error text.
bool have_dbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0; }
bool have_r_foreign() { return std::system("Rscript -e 'library(foreign)' >/dev/null 2>&1") == 0; }
bool have_libreoffice() { return std::system("libreoffice --version >/dev/null 2>&1") == 0; }

// 300 bytes, past the 254 a dBASE character field holds, so any column containing it has to go to
// the memo file. fill_row appends the row number, which shows whether a memo came back to its own
// row.
const std::string kLong(300, 'x');

// Each oddity here sets off one of the warnings RoundTripEveryFlavour expects: a data set label, a
// name over ten characters, a variable label, and a label set tied to score by its index 0. Adding
// or reordering variables changes those counts and the column numbers used in fill_row and in the
// tests.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("a very long name", kTDouble));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars.push_back(var("notes", kTString, 20));
    d.vars[1].label = "Test score";
    d.vars[1].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    d.label_sets.push_back(ls);
    return d;
}

// Row r: score missing every 7th row (system missing, then .A, .B in turn); a third of the
// notes longer than a character field holds.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    // Row 3 gives 3 / 7 % 3 = 0, system missing; row 10 gives 1, .A; row 17 gives 2, .B; row 24
    // starts over.
    if (r % 7 == 3) b.set_missing(row, 1, static_cast<uint8_t>(kSysMissing + (r / 7) % 3));
    else b.set_number(row, 1, r * 0.25 - 3);
    // One third has no finite decimal form, so this column shows how many digits survive being
    // written as text.
    b.set_number(row, 2, 1.0 / 3.0);
    // Dates are day numbers in which 21916 is 1960-01-01, so row r falls r days later.
    b.set_number(row, 3, 21916 + r);             // 1960-01-01 onwards
    b.set_number(row, 4, 43831.5 + r / 1440.0);  // 2020-01-01 12:00, one minute a row
    // The literal is split after \xB8 because the b and e that follow are hex digits and would be
    // taken into the escape. In UTF-8 the name is exactly 10 bytes, the declared width of city.
    b.set_string(row, 5, r % 3 == 0 ? "" : r % 3 == 1 ? "K\xC3\xB8" "benhavn" : "Oslo");
    // Row 2 gets 300 x's and "2", 301 bytes; row 1997, the last long one among 2000 rows, gets
    // 304.
    b.set_string(row, 6, r % 3 == 2 ? kLong + std::to_string(r) : "short " + std::to_string(r));
}

// Reads a whole table into memory. Pass a fixture to set the input's character set beforehand or
// to look at the reader's warnings afterwards.
ReadResult read_all(const std::string &path, Fixture *fixture = nullptr) {
    return read_with(dbase::open_dbf_reader, path, fixture);
}

// One kind of table to write, with what its files must look like. The sample table always has a
// memo field, so first_byte and memo describe a table with memos.
struct Flavour {
    const char *name;
    bool foxpro;
    const char *version;  // the out-version record
    const char *memo;
    unsigned char first_byte;
};
// Some tests pick an entry by position, [1] for dBASE IV and [2] for FoxPro, so new entries belong
// at the end.
const Flavour kFlavours[] = {
    {"dBASE III", false, "y", ".dbt", 0x83},
    {"dBASE IV", false, "n", ".dbt", 0x8B},
    {"FoxPro", true, "", ".fpt", 0xF5},
};

// Writes the sample table and returns the error text, empty on success. The version goes into
// option 0 before the writer opens, since the choice of writer alone does not tell dBASE III from
// dBASE IV.
std::string write_flavour(const Flavour &fl, Fixture &f, const std::string &path, int64_t rows) {
    f.options.set(0, std::string(fl.version));
    return write_rows(*dbase::make_dbf_writer(fl.foxpro), f, path, sample_dictionary(), rows, fill_row);
}

TEST(Dbase, RoundTripEveryFlavour) {
    for (const Flavour &fl : kFlavours) {
        SCOPED_TRACE(fl.name);
        TempDir dir;
        Fixture f;
        const std::string path = dir.path("ours.dbf");
        ASSERT_EQ(write_flavour(fl, f, path, 2000), "");
        EXPECT_TRUE(f.warned("1 variable name(s) changed")) ;
        EXPECT_TRUE(f.warned("a very long name as a_very_lon"));
        EXPECT_TRUE(f.warned("1 variable label(s) left out"));
        EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));
        EXPECT_TRUE(f.warned("data set label"));
        EXPECT_TRUE(f.warned("extended missing value(s)"));
        EXPECT_TRUE(f.warned("1 string variable(s) written as memo fields"));
        // The table's first byte tells readers which kind it is and that a memo file goes with it.
        EXPECT_EQ(static_cast<unsigned char>(text_test::slurp(path)[0]), fl.first_byte);
        EXPECT_TRUE(std::filesystem::exists(dir.path(std::string("ours") + fl.memo)));

        // A second fixture keeps the reader's options and warnings apart from those of the writer.
        Fixture rf;
        ReadResult r = read_all(path, &rf);
        ASSERT_TRUE(r.status) << r.status.message;
        ASSERT_EQ(r.rows, 2000);
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"id", "score", "a_very_lon", "born", "stamp", "city", "notes"}));
        EXPECT_EQ(r.dict.vars[3].target_type, kTDate);
        EXPECT_EQ(r.dict.vars[4].source_type, kVString);  // a date-time is text in a table
        // The declared width was 20; 304 is 300 x's plus the four digits of row 1997.
        EXPECT_EQ(r.dict.vars[6].width, 304);             // measured from the memos
        // Rows 0, 1 and 2 cover the three text cases, 3 is system missing, 10 was written as .A,
        // and 1999 is the last row.
        for (int64_t row : {0, 1, 2, 3, 10, 1999}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row));
            // Row 10 went in as .A and is expected back as plain system missing: the table keeps
            // that a value is missing but not which kind, hence the warning above.
            if (row % 7 == 3) EXPECT_EQ(r.cell(row, 1).missing, kSysMissing);
            else EXPECT_EQ(r.cell(row, 1).number, row * 0.25 - 3);
            EXPECT_NEAR(r.cell(row, 2).number, 1.0 / 3.0, 1e-15);
            EXPECT_EQ(r.cell(row, 3).number, 21916 + row);
            EXPECT_EQ(r.text(row, 5), row % 3 == 0 ? "" : row % 3 == 1 ? "K\xC3\xB8" "benhavn" : "Oslo");
            EXPECT_EQ(r.text(row, 6), row % 3 == 2 ? kLong + std::to_string(row) : "short " + std::to_string(row));
        }
        EXPECT_EQ(r.text(1, 4), "2020-01-01 12:01:00");
    }
}

// Limits: more fields than dBASE III holds; a record longer than a dBASE table holds moves the
// widest strings to memos; a number too large for fixed notation.
TEST(Dbase, LimitsAreCheckedAndReported) {
    TempDir dir;
    {
        Fixture f;
        f.options.set(0, std::string("y"));
        Dictionary d;
        // One field more than dBASE III allows. The refusal must come from open, before any row is
        // written.
        for (int i = 0; i < 129; ++i) d.vars.push_back(var("v" + std::to_string(i), kTDouble));
        auto w = dbase::make_dbf_writer(false);
        Status st = w->open(dir.path("wide.dbf"), d, f.ctx);
        EXPECT_FALSE(st);
        EXPECT_NE(st.message.find("at most 128 fields"), std::string::npos) << st.message;
        f.options.set(0, std::string("n"));  // dBASE IV takes 255
        EXPECT_TRUE(dbase::make_dbf_writer(false)->open(dir.path("wide4.dbf"), d, f.ctx));
    }
    Fixture f;
    Dictionary d;
    // Neither the declared width of 250 nor the longest text, 219 bytes, needs a memo by itself.
    // Only the sum, 200 + 201 + ... + 219 = 4190 bytes, is too much for one record.
    for (int i = 0; i < 20; ++i) d.vars.push_back(var("s" + std::to_string(i), kTString, 250));
    d.vars.push_back(var("big", kTDouble));
    const std::string path = dir.path("long.dbf");
    ASSERT_EQ(write_rows(*dbase::make_dbf_writer(false), f, path, d, 3,
                         [](RecordBatch &b, size_t row, int64_t r) {
                             // Every column has its own letter and length, so a text read from the
                             // wrong field or memo cannot pass.
                             for (size_t c = 0; c < 20; ++c) b.set_string(row, c, std::string(200 + c, 'a' + c));
                             // In fixed notation the first value would take 301 digits; 42 shares
                             // the column to show that ordinary numbers still read back exactly.
                             b.set_number(row, 20, r == 0 ? -1.25e300 : 42.0);
                         }),
              "");
    EXPECT_TRUE(f.warned("written as memo fields")) << "20 x 219 bytes outgrow a record of 4000";
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    // The check is the same for columns kept in the record and columns moved to memos: the reader
    // must hide the difference.
    for (size_t c = 0; c < 20; ++c) EXPECT_EQ(r.text(2, c), std::string(200 + c, 'a' + c));
    EXPECT_EQ(r.cell(0, 20).number, -1.25e300);
    EXPECT_EQ(r.cell(1, 20).number, 42.0);
}

// The code-page byte names the output's set; the reader decodes by it, and the input's set,
// when given, wins.
TEST(Dbase, CodePages) {
    TempDir dir;
    Fixture f;
    f.ctx.output_charset = "CP866";
    Dictionary d;
    d.vars.push_back(var("name", kTString, 10));
    const std::string path = dir.path("ru.dbf");
    ASSERT_EQ(write_rows(*dbase::make_dbf_writer(true), f, path, d, 1,
                         [](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, "\xD0\x9C\xD0\xB8\xD1\x80"); }),
              "");
    // Byte 29 of the header holds the code-page mark, and 0x65 stands for code page 866.
    EXPECT_EQ(static_cast<unsigned char>(text_test::slurp(path)[29]), 0x65);
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    EXPECT_EQ(r.text(0, 0), "\xD0\x9C\xD0\xB8\xD1\x80");
    Fixture latin;
    latin.ctx.input_charset = "ISO-8859-1";
    // In CP866 the three letters are the bytes 8C A8 E0. Read as ISO-8859-1 they become U+008C,
    // U+00A8 and U+00E0, which is this UTF-8 text, so the given set did override the mark in the
    // file.
    EXPECT_EQ(read_all(path, &latin).text(0, 0), "\xC2\x8C\xC2\xA8\xC3\xA0");
    // The default set, Windows 1252, lacks Cyrillic: substituted and counted.
    Fixture plain;
    plain.counters.substitutions_left = 10;
    // This overwrites ru.dbf, so the checks on the CP866 table have to come before it.
    ASSERT_EQ(write_rows(*dbase::make_dbf_writer(false), plain, path, d, 1,
                         [](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, "\xD0\x9C" "x"); }),
              "");
    // One letter, in one row, has no place in the set; the x beside it is kept.
    EXPECT_EQ(plain.counters.output_data, 1);
    EXPECT_EQ(read_all(path).text(0, 0), "?x");
}

TEST(Dbase, TruncatedAndCorruptTablesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.dbf");
    ASSERT_EQ(write_flavour(kFlavours[1], f, path, 40), "");
    const std::string good = text_test::slurp(path);
    const std::string memo = text_test::slurp(dir.path("good.dbt"));
    // The cuts fall in an empty file, twice inside the 32-byte header (31 is one byte short),
    // among the field descriptors, in the middle of the records, and inside the last record.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{31}, size_t{100}, good.size() / 2, good.size() - 20}) {
        SCOPED_TRACE(cut);
        // There is no cut.dbt beside these files, but a missing memo file brings only a warning,
        // as shown further down, so the failure comes from the cut table itself.
        ReadResult r = read_all(dir.file("cut.dbf", good.substr(0, cut)));
        ASSERT_FALSE(r.status);
        EXPECT_NE(r.status.message.find("cut.dbf"), std::string::npos) << r.status.message;
    }
    std::string bad = good;
    // This is the low byte of the length, which then no longer agrees with the widths of the
    // fields.
    bad[10] = 0x7F;  // the record length
    ReadResult damaged = read_all(dir.file("bad.dbf", bad));
    EXPECT_FALSE(damaged.status);
    EXPECT_NE(damaged.status.message.find("a record is"), std::string::npos) << damaged.status.message;
    // A memo file cut short: the memo beyond its end is an error, not an empty text.
    dir.file("cutmemo.dbf", good);
    // The reader finds the memo file by the table's name, so the whole table and the shortened
    // memo file must share the name cutmemo.
    dir.file("cutmemo.dbt", memo.substr(0, memo.size() / 2));
    ReadResult cut_memo = read_all(dir.path("cutmemo.dbf"));
    EXPECT_FALSE(cut_memo.status);
    EXPECT_NE(cut_memo.status.message.find("cutmemo.dbt"), std::string::npos) << cut_memo.status.message;
    // No memo file at all: said, and the memos read empty.
    Fixture nf;
    dir.file("nomemo.dbf", good);
    ReadResult no_memo = read_all(dir.path("nomemo.dbf"), &nf);
    EXPECT_TRUE(no_memo.status) << no_memo.status.message;
    EXPECT_TRUE(nf.warned("memo file"));
    EXPECT_FALSE(read_all(dir.file("text.dbf", "not a table at all, just some text\n")).status);
    EXPECT_FALSE(read_all(dir.path("none.dbf")).status);
}

TEST(Dbase, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("r.dbf");
    // FoxPro is used so that the second pass has to fetch its memos again as well as its records.
    ASSERT_EQ(write_flavour(kFlavours[2], f, path, 250), "");
    Status st;
    auto reader = dbase::open_dbf_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 250, b);
}

TEST(Dbase, DbfreadReadsOurTables) {
    if (!have_dbfread()) GTEST_SKIP() << "dbfread is not installed";
    for (const Flavour &fl : kFlavours) {
        SCOPED_TRACE(fl.name);
        TempDir dir;
        Fixture f;
        const std::string path = dir.path("ours.dbf");
        ASSERT_EQ(write_flavour(fl, f, path, 12), "");
        const std::string got = run_python(
            "from dbfread import DBF\n"
            "t = DBF('" + path + "')\n"
            "print(t.field_names)\n"
            "rows = list(t)\n"
            "print([r['ID'.lower()] if 'id' in r else r['id'] for r in rows][:5])\n"
            "print([r['score'] for r in rows][:5])\n"
            "print(rows[1]['born'], rows[1]['city'], rows[1]['stamp'])\n"
            "print(len(rows[2]['notes']), rows[2]['notes'][-3:], rows[0]['notes'])\n",
            dir);
        // Row 3 is the missing score, shown as None. The long note of row 2 is 300 x's plus "2",
        // hence 301 and the ending xx2.
        EXPECT_EQ(got,
                  "['id', 'score', 'a_very_lon', 'born', 'stamp', 'city', 'notes']\n"
                  "[0, 1, 2, 3, 4]\n"
                  "[-3.0, -2.75, -2.5, None, -2.0]\n"
                  "1960-01-02 K\xC3\xB8" "benhavn 2020-01-01 12:01:00\n"
                  "301 xx2 short 0\n");
    }
}

TEST(Dbase, LibreOfficeReadsOurTables) {
    if (!have_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    std::string files;
    for (const Flavour &fl : kFlavours) {
        Fixture f;
        // The converted files take their names from the tables and land in one directory, so each
        // flavour needs a name of its own.
        const std::string name = std::string(fl.foxpro ? "fox" : fl.version[0] == 'y' ? "db3" : "db4");
        ASSERT_EQ(write_flavour(fl, f, dir.path(name + ".dbf"), 4), "");
        files += " " + dir.path(name + ".dbf");
    }
    // HOME points into the temporary directory so that LibreOffice keeps its profile there and not
    // in the user's own. Its messages are dropped, and only the three converted files, in a fixed
    // order, come back as output.
    const std::string got = run("cd " + dir.path("") + " && HOME=" + dir.path("") +
                                    " libreoffice --headless --infilter=dBase:1 --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                                    dir.path("csv") + files + " >/dev/null 2>&1; cat " + dir.path("csv/db3.csv") + " " +
                                    dir.path("csv/db4.csv") + " " + dir.path("csv/fox.csv"),
                                dir);
    // LibreOffice takes no code-page byte: it is told the set (1 = Windows 1252).
    // Each table: a header line of LibreOffice's own (name,type,width,decimals) and 4 records.
    size_t lines = 0;
    for (char ch : got) lines += ch == '\n' ? 1 : 0;
    // Three tables of one header and four records make 15 lines; none of the texts contains a line
    // break that would add to them.
    EXPECT_EQ(lines, 15u) << got;
    EXPECT_NE(got.find("1,-2.75,"), std::string::npos) << got;
    EXPECT_NE(got.find("K\xC3\xB8" "benhavn"), std::string::npos) << got;
    EXPECT_NE(got.find(kLong + "2"), std::string::npos) << "the memo, read from the memo file: " << got;
}

// Tables R's foreign package writes: numbers, integers, texts, dates, logicals and NA.
TEST(Dbase, WeReadTablesRWrites) {
    if (!have_r_foreign()) GTEST_SKIP() << "R's foreign package is not installed";
    TempDir dir;
    const std::string path = dir.path("r.dbf");
    // Each column has an NA, so missing values are tested for every field type R writes here.
    ASSERT_EQ(run("Rscript -e \"library(foreign); d <- data.frame(x = c(1.5, NA, -2.25), n = c(1L, 20L, NA), "
                  "s = c('ab', NA, 'longer text'), d = as.Date(c('2001-02-03', NA, '1960-01-01')), "
                  "b = c(TRUE, FALSE, NA), stringsAsFactors = FALSE); write.dbf(d, '" + path + "')\"",
                  dir),
              "");
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 3);
    std::vector<std::string> names;
    for (const Variable &v : r.dict.vars) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "n", "s", "d", "b"}));
    EXPECT_EQ(r.cell(0, 0).number, 1.5);
    EXPECT_EQ(r.cell(1, 0).missing, kSysMissing);
    EXPECT_EQ(r.cell(2, 0).number, -2.25);
    EXPECT_EQ(r.cell(1, 1).number, 20.0);
    EXPECT_EQ(r.cell(2, 1).missing, kSysMissing);
    EXPECT_EQ(r.text(2, 2), "longer text");
    // A character field has no mark for missing, so R's NA text reads as empty.
    EXPECT_EQ(r.text(1, 2), "");
    EXPECT_EQ(r.dict.vars[3].target_type, kTDate);
    EXPECT_EQ(r.cell(0, 3).number, 36925.0);  // 3 February 2001
    EXPECT_EQ(r.cell(1, 3).missing, kSysMissing);
    EXPECT_EQ(r.cell(2, 3).number, 21916.0);
    // Logical fields become numbers: true is 1, false is 0, and an unset one is missing.
    EXPECT_EQ(r.cell(0, 4).number, 1.0);
    EXPECT_EQ(r.cell(1, 4).number, 0.0);
    EXPECT_EQ(r.cell(2, 4).missing, kSysMissing);
}

// R reads ours: read.dbf sees the same values, NA where we wrote missing.
TEST(Dbase, RReadsOurTables) {
    if (!have_r_foreign()) GTEST_SKIP() << "R's foreign package is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.dbf");
    ASSERT_EQ(write_flavour(kFlavours[1], f, path, 5), "");
    // The doubled backslash leaves \$ for the shell, which would otherwise expand $id and the
    // others inside the double quotes. cat puts a space before the newline, hence the space at the
    // end of the expected lines.
    EXPECT_EQ(run("Rscript -e \"library(foreign); d <- read.dbf('" + path + "', as.is = TRUE); "
                  "cat(names(d), '\\n'); cat(d\\$id, '\\n'); cat(d\\$score, '\\n'); cat(format(d\\$born), '\\n')\"",
                  dir),
              "id score a_very_lon born stamp city notes \n"
              "0 1 2 3 4 \n"
              "-3 -2.75 -2.5 NA -2 \n"
              "1960-01-01 1960-01-02 1960-01-03 1960-01-04 1960-01-05 \n");
}

// LibreOffice's own dBASE export: a table of another writer, with its code-page byte.
TEST(Dbase, WeReadTablesLibreOfficeWrites) {
    if (!have_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    // The second record leaves day empty, to see a blank date field come back as missing.
    dir.file("lo.csv", "name,amount,day\nK\xC3\xB8" "benhavn,1.5,2001-02-03\nOslo,-20,\n");
    // LibreOffice's output is discarded, so the closing test -f makes the command's exit status
    // say whether the table was made.
    ASSERT_EQ(run("cd " + dir.path("") + " && HOME=" + dir.path("") +
                      " libreoffice --headless --infilter=CSV:44,34,76,1 --convert-to dbf:dBase:76 --outdir " +
                      dir.path("out") + " " + dir.path("lo.csv") + " >/dev/null 2>&1; test -f " + dir.path("out/lo.dbf"),
                  dir),
              "");
    ReadResult r = read_all(dir.path("out/lo.dbf"));
    ASSERT_TRUE(r.status) << r.status.message;
    ASSERT_EQ(r.rows, 2);
    EXPECT_EQ(r.text(0, 0), "K\xC3\xB8" "benhavn");
    EXPECT_EQ(r.cell(0, 1).number, 1.5);
    EXPECT_EQ(r.cell(1, 1).number, -20.0);
    EXPECT_EQ(r.dict.vars[2].target_type, kTDate);
    EXPECT_EQ(r.cell(0, 2).number, 36925.0);
    EXPECT_EQ(r.cell(1, 2).missing, kSysMissing);
}

// Through the engine's interface: the table and its memo file both reach their places.
TEST(Dbase, TableAndMemoThroughTheEnginesOutputFiles) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    // The 300-byte text in the first row forces a memo file; the short one in the second shares
    // its column.
    api_test::write_file(in, "x,s\n1," + kLong + "\n2.5,cd\n");
    for (int code : {QXF_DBASE, QXF_FOXPRO}) {
        SCOPED_TRACE(code);
        // The format code is part of the name, so the second format does not overwrite the first
        // one's table.
        const std::string out = dir.path("out" + std::to_string(code) + ".dbf");
        api_test::Env env;
        ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_OpenOutFile(env.h, code, out.c_str()), 0) << QX_GetErrorMsg(env.h);
        // Ten records are asked for and the input has two, so the call returns the number really
        // transferred.
        EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
        // The files are looked at only after closing, when the output is complete and both parts
        // must be in place.
        ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
        EXPECT_TRUE(std::filesystem::exists(dbase::memo_path(out, code == QXF_DBASE ? ".dbt" : ".fpt")));
        const ReadResult back = read_all(out);
        ASSERT_TRUE(back.status) << back.status.message;
        EXPECT_EQ(back.rows, 2);
        EXPECT_EQ(back.text(0, 1), kLong);
        EXPECT_EQ(back.cell(1, 0).number, 2.5);
    }
}

}  // namespace
