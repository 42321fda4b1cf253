// SAS transport libraries: our writer and reader against each other, libraries of several
// members, a library made by an independent writer (python), pandas as a reader of ours, and
// damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/api/api_test_support.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/xport_library.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// Names to rename, a long label, dates, datetimes, times and strings.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("bad name", kTDouble));
    d.vars.push_back(var("respondent_weight", kTDouble));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("clock", kTTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars.push_back(var("note", kTString, 100));
    d.vars[1].label = "Test score";
    d.vars[3].label = "A label that is longer than the forty bytes of a version 5 file";
    d.vars[1].format = "COMMA10.2";
    return d;
}

// Row r of the sample: system missing, .A to .Z and ._ in turn in column 1.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) {
        const int k = static_cast<int>(r / 7 % 28);  // 0 system missing, 1..26 .A-.Z, 27 ._
        b.set_missing(row, 1, static_cast<uint8_t>(k == 27 ? kMissingUnderscore : kSysMissing + k));
    } else {
        b.set_number(row, 1, r * 0.25 - 100.125);
    }
    b.set_number(row, 2, -1.5e-10 * static_cast<double>(r));
    b.set_number(row, 3, 1.0 / (1.0 + static_cast<double>(r)));
    b.set_number(row, 4, 21916 + r - 500);            // around 1960-01-01
    b.set_number(row, 5, 43831.5 + r / 86400.0 * 61);  // 2020-01-01 12:00, 61 seconds per row
    b.set_number(row, 6, static_cast<double>(r * 7 % 86400) / 86400.0);
    b.set_string(row, 7, r % 2 ? "Z\xC3\xBCrich" : "");
    b.set_string(row, 8, std::string(40 + r % 50, static_cast<char>('a' + r % 26)));
}

std::string write_file(Fixture &f, const std::string &path, const Dictionary &d, int64_t rows, RowFiller fill) {
    return write_rows(*xport::make_xport_writer(), f, path, d, rows, fill);
}

// A library's member as read, with the names of all its members.
struct ReadResult : stat_file_test::ReadResult {
    std::vector<std::string> members;
};

ReadResult read_all(const std::string &path, const std::string &member = "", int substitutions = 0) {
    Fixture f;
    f.counters.substitutions_left = substitutions;
    ReadResult out;
    auto reader = xport::open_xport_reader(path, f.ctx, out.status);
    if (!reader) return out;
    for (int i = 0; i < reader->member_count(); ++i) out.members.push_back(reader->member_name(i));
    if (!(out.status = reader->select_member(member))) return out;
    read_records(*reader, f.ctx, out);
    return out;
}

TEST(Xport, RoundTripKeepsValuesMissingAndDates) {
    const struct {
        const char *version;
        const char *renamed, *long_name;
        size_t label_length;
    } cases[] = {{"", "bad_name", "responde", 40}, {"8", "bad_name", "respondent_weight", 63}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        TempDir dir;
        Fixture f;
        f.options.set(0, c.version);
        const std::string path = dir.path("survey-2020.xpt");
        const int64_t rows = 9000;  // more than two of the reader's batches
        ASSERT_EQ(write_file(f, path, sample_dictionary(), rows, fill_row), "");

        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        EXPECT_EQ(in.members, std::vector<std::string>{in.dict.name});
        EXPECT_EQ(in.dict.name, std::string(c.version) == "8" ? "SURVEY_2020" : "SURVEY_2");
        ASSERT_EQ(in.rows, rows);
        EXPECT_EQ(in.dict.case_count, rows);
        EXPECT_EQ(in.dict.label, "Survey");
        ASSERT_EQ(in.dict.vars.size(), 9u);
        EXPECT_EQ(in.dict.vars[2].name, c.renamed);
        EXPECT_EQ(in.dict.vars[3].name, c.long_name);
        EXPECT_EQ(in.dict.vars[1].label, "Test score");
        EXPECT_EQ(in.dict.vars[1].format, "COMMA10.2");
        EXPECT_EQ(in.dict.vars[3].label.size(), c.label_length);
        EXPECT_EQ(in.dict.vars[4].target_type, kTDate);
        EXPECT_EQ(in.dict.vars[5].target_type, kTDateTime);
        EXPECT_EQ(in.dict.vars[6].target_type, kTTime);
        EXPECT_EQ(in.dict.vars[7].target_type, kTString);
        EXPECT_TRUE(in.dict.label_sets.empty());

        RecordBatch expect(9, 1);
        for (int64_t r = 0; r < rows; ++r) {
            size_t row = 0;
            const RecordBatch *b = in.batch_of(r, row);
            ASSERT_NE(b, nullptr);
            expect.clear();
            fill_row(expect, expect.add_row(), r);
            for (size_t col = 0; col < 9; ++col) {
                const Cell &got = b->cell(row, col), &want = expect.cell(0, col);
                ASSERT_EQ(got.missing, want.missing) << "row " << r << " col " << col;
                if (want.missing != kPresent) continue;
                if (col >= 7) {
                    ASSERT_EQ(b->string(row, col), expect.string(0, col)) << "row " << r;
                } else if (col == 5 || col == 6) {
                    ASSERT_NEAR(got.number, want.number, 0.5 / 86400) << "row " << r;  // to the second
                } else {
                    ASSERT_EQ(got.number, want.number) << "row " << r << " col " << col;
                }
            }
        }
    }
}

// Joins transport files into one library: the first file whole, the members of the others.
std::string join_libraries(const TempDir &dir, const std::vector<std::string> &paths) {
    std::string all;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string bytes = text_test::slurp(paths[i]);
        all += i == 0 ? bytes : bytes.substr(240);
    }
    return dir.file("library.xpt", all);
}

void fill_numbers(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r) * 3);
    b.set_string(row, 1, "v" + std::to_string(r));
}

TEST(Xport, LibraryOfSeveralMembers) {
    for (const char *version : {"5", "8"}) {
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        f.options.set(0, version);
        Dictionary two;
        two.vars.push_back(var("n", kTDouble));
        two.vars.push_back(var("s", kTString, 12));
        // Members of 1 (a record of 8 + 9 bytes), 0 and 1000 records, and the rich sample.
        const std::string a = dir.path("first.xpt"), b = dir.path("empty.xpt"), c = dir.path("third.xpt"),
                          d = dir.path("rich.xpt");
        ASSERT_EQ(write_file(f, a, two, 1, fill_numbers), "");
        ASSERT_EQ(write_file(f, b, two, 0, fill_numbers), "");
        ASSERT_EQ(write_file(f, c, two, 1000, fill_numbers), "");
        ASSERT_EQ(write_file(f, d, sample_dictionary(), 333, fill_row), "");
        const std::string lib = join_libraries(dir, {a, b, c, d});

        const std::vector<std::string> names{"FIRST", "EMPTY", "THIRD", "RICH"};
        const int64_t counts[] = {1, 0, 1000, 333};
        for (size_t m = 0; m < names.size(); ++m) {
            SCOPED_TRACE(names[m]);
            // Names as given, in another case, and "" for the first member.
            std::string ask = m == 0 ? "" : m == 2 ? "third" : names[m];
            ReadResult in = read_all(lib, ask);
            ASSERT_TRUE(in.status) << in.status.message;
            EXPECT_EQ(in.members, names);
            EXPECT_EQ(in.dict.name, names[m]);
            ASSERT_EQ(in.rows, counts[m]);
            EXPECT_EQ(in.dict.case_count, counts[m]);
            if (m == 3) {
                EXPECT_EQ(in.dict.vars.size(), 9u);
                continue;
            }
            for (int64_t r = 0; r < in.rows; ++r) {
                size_t row = 0;
                const RecordBatch *batch = in.batch_of(r, row);
                ASSERT_EQ(batch->cell(row, 0).number, static_cast<double>(r) * 3);
                ASSERT_EQ(batch->string(row, 1), "v" + std::to_string(r));
            }
        }

        ReadResult unknown = read_all(lib, "NOSUCH");
        EXPECT_FALSE(unknown.status);
        EXPECT_NE(unknown.status.message.find("no member NOSUCH"), std::string::npos) << unknown.status.message;
        EXPECT_NE(unknown.status.message.find("FIRST, EMPTY, THIRD, RICH"), std::string::npos);
    }
}

// Records whose bytes spell header records: they stay data, and the next real member is found.
const char *const kLookalikes[] = {
    "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140  ",
    "HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000  ",
    "SAS     FAKE    SASDATA 9.4     X64_7PRO                        01JAN20:00:00:00",
    "01JAN20:00:00:00                                                                ",
    "HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!000000000100000000000000000000  ",
    "HEADER RECORD*******OBS     HEADER RECORD!!!!!!!000000000000000000000000000000  ",
};

void fill_lookalike(RecordBatch &b, size_t row, int64_t r) {
    b.set_string(row, 0, kLookalikes[r % 6]);
}
void fill_lookalike_and_number(RecordBatch &b, size_t row, int64_t r) {
    b.set_string(row, 0, kLookalikes[r % 6]);
    b.set_number(row, 1, static_cast<double>(r));
}

TEST(Xport, RecordsThatLookLikeHeadersStayData) {
    TempDir dir;
    Fixture f;
    Dictionary one;  // records of exactly 80 bytes: each lookalike sits on a record boundary
    one.vars.push_back(var("text", kTString, 80));
    Dictionary two = one;  // records of 88 bytes
    two.vars.push_back(var("n", kTDouble));
    Dictionary tail;
    tail.vars.push_back(var("n", kTDouble));
    tail.vars.push_back(var("s", kTString, 12));
    const std::string a = dir.path("one.xpt"), b = dir.path("two.xpt"), c = dir.path("tail.xpt");
    ASSERT_EQ(write_file(f, a, one, 61, fill_lookalike), "");
    ASSERT_EQ(write_file(f, b, two, 61, fill_lookalike_and_number), "");
    ASSERT_EQ(write_file(f, c, tail, 5, fill_numbers), "");
    const std::string lib = join_libraries(dir, {a, b, c});

    ReadResult in = read_all(lib, "ONE");
    ASSERT_TRUE(in.status) << in.status.message;
    EXPECT_EQ(in.members, (std::vector<std::string>{"ONE", "TWO", "TAIL"}));
    ASSERT_EQ(in.rows, 61);
    for (int64_t r = 0; r < 61; ++r) {
        size_t row = 0;
        const RecordBatch *batch = in.batch_of(r, row);
        std::string want = kLookalikes[r % 6];
        while (!want.empty() && want.back() == ' ') want.pop_back();  // SAS strings lose trailing blanks
        ASSERT_EQ(batch->string(row, 0), want) << r;
    }
    in = read_all(lib, "TWO");
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 61);
    in = read_all(lib, "TAIL");
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 5);
}

void fill_blank_tail(RecordBatch &b, size_t row, int64_t r) {
    b.set_string(row, 0, r < 2 ? "kept" : "");
    b.set_string(row, 1, "");
}
void fill_zero_tail(RecordBatch &b, size_t row, int64_t r) { b.set_number(row, 0, r < 2 ? 1.0 : 0.0); }

// The records at the end of a member that look like padding: blanks are data when they lie before
// its last 80 bytes; zeros (NUL bytes) are always data.
TEST(Xport, RecordsAtTheEndThatLookLikePaddingAreKept) {
    TempDir dir;
    Fixture f;
    Dictionary strings;  // records of 100 blanks
    strings.vars.push_back(var("a", kTString, 60));
    strings.vars.push_back(var("b", kTString, 40));
    Dictionary zeros;  // records of 8 NULs
    zeros.vars.push_back(var("x", kTDouble));
    const struct {
        const Dictionary *dict;
        RowFiller fill;
    } cases[] = {{&strings, fill_blank_tail}, {&zeros, fill_zero_tail}};
    for (const auto &c : cases) {
        const std::string path = dir.path("tail.xpt");
        ASSERT_EQ(write_file(f, path, *c.dict, 7, c.fill), "");
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 7);
        EXPECT_EQ(in.dict.case_count, 7);
        RecordBatch expect(c.dict->vars.size(), 7);
        for (int64_t r = 0; r < 7; ++r) c.fill(expect, expect.add_row(), r);
        for (size_t r = 0; r < 7; ++r) {
            for (size_t col = 0; col < c.dict->vars.size(); ++col) {
                ASSERT_EQ(in.batches[0].cell(r, col).missing, kPresent);
                if (c.dict == &strings) EXPECT_EQ(in.batches[0].string(r, col), expect.string(r, col)) << r;
                else EXPECT_EQ(in.batches[0].cell(r, col).number, expect.cell(r, col).number) << r;
            }
        }
    }
}

// An independent writer: python builds a two-member version 5 library byte by byte.
const char kPythonLibrary[] = R"PY(
import math, struct, sys
def rec(s):
    s = s.encode('latin-1') if isinstance(s, str) else s
    assert len(s) <= 80
    return s + b' ' * (80 - len(s))
def ibm(x):
    if x == 0: return b'\0' * 8
    sign = 0x80 if x < 0 else 0
    m, e = math.frexp(abs(x))
    ex = (e + 3) // 4
    frac = int(round(m * 2.0 ** (e - 4 * ex) * 2 ** 56))
    return bytes([sign | (ex + 64)]) + frac.to_bytes(7, 'big')
def missing(tag): return tag.encode() + b'\0' * 7
def pad(b): return b + b' ' * (-len(b) % 80)
stamp = '01JAN20:10:11:12'
def member(name, label, variables, rows):
    out = rec('HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140')
    out += rec('HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!' + '0' * 30)
    out += rec('SAS     ' + name.ljust(8) + 'SASDATA 9.4     X64_7PRO' + ' ' * 24 + stamp)
    out += rec(stamp + ' ' * 16 + label.ljust(40))
    out += rec('HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!' + '00000%05d' % len(variables) + '0' * 20)
    ns, pos = b'', 0
    for i, (vname, char, width, vlabel, fmt, fw) in enumerate(variables):
        ns += struct.pack('>hhhh8s40s8shhh2s8shhl52s', 2 if char else 1, 0, width, i + 1,
                          vname.ljust(8).encode(), vlabel.ljust(40).encode(), fmt.ljust(8).encode(), fw, 0, 0,
                          b'\0\0', b' ' * 8, 0, 0, pos, b'\0' * 52)
        pos += width
    out += pad(ns)
    out += rec('HEADER RECORD*******OBS     HEADER RECORD!!!!!!!' + '0' * 30)
    return out + pad(b''.join(b''.join(row) for row in rows))
lib = rec('HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!' + '0' * 30)
lib += rec('SAS     SAS     SASLIB  9.4     X64_7PRO' + ' ' * 24 + stamp) + rec(stamp)
lib += member('CLASS', 'Pupils', [('NAME', True, 8, 'Given name', '', 0), ('AGE', False, 8, 'Age in years', '', 0),
                                  ('BORN', False, 8, '', 'DATE', 9), ('WHEN', False, 8, '', 'DATETIME', 20)],
              [[b'Alice   ', ibm(12), ibm(0), ibm(1e9)], [b'Bob     ', missing('A'), ibm(-1), ibm(0.5)],
               [b'Carl    ', missing('_'), missing('.'), ibm(86400 * 365.25)]])
lib += member('SCORES', '', [('X', False, 8, '', '', 0), ('CITY', True, 6, '', '', 0)],
              [[ibm(1.5), b'Z\xfcrich'], [ibm(-2.25), b'Oslo  '], [ibm(0.1), b'      '], [ibm(1e10), b'Bergen']])
open(sys.argv[1], 'wb').write(lib)
)PY";

TEST(Xport, WeReadALibraryMadeByAnotherWriter) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    const std::string path = dir.path("made.xpt");
    ASSERT_EQ(run_python(kPythonLibrary, dir, path), "");

    ReadResult in = read_all(path, "CLASS");
    ASSERT_TRUE(in.status) << in.status.message;
    EXPECT_EQ(in.members, (std::vector<std::string>{"CLASS", "SCORES"}));
    EXPECT_EQ(in.dict.label, "Pupils");
    ASSERT_EQ(in.rows, 3);
    ASSERT_EQ(in.dict.vars.size(), 4u);
    EXPECT_EQ(in.dict.vars[0].label, "Given name");
    EXPECT_EQ(in.dict.vars[2].target_type, kTDate);
    EXPECT_EQ(in.dict.vars[3].target_type, kTDateTime);
    const RecordBatch &b = in.batches[0];
    EXPECT_EQ(b.string(0, 0), "Alice");
    EXPECT_EQ(b.cell(0, 1).number, 12.0);
    EXPECT_EQ(b.cell(1, 1).missing, kMissingA);
    EXPECT_EQ(b.cell(2, 1).missing, kMissingUnderscore);
    EXPECT_EQ(b.cell(0, 2).number, 21916.0);  // 1960-01-01
    EXPECT_EQ(b.cell(1, 2).number, 21915.0);
    EXPECT_EQ(b.cell(2, 2).missing, kSysMissing);
    EXPECT_NEAR(b.cell(0, 3).number, 21916.0 + 1e9 / 86400.0, 1e-9);

    in = read_all(path, "SCORES");
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 4);
    const RecordBatch &s = in.batches[0];
    const double want[] = {1.5, -2.25, 0.1, 1e10};
    for (size_t r = 0; r < 4; ++r) EXPECT_NEAR(s.cell(r, 0).number, want[r], std::fabs(want[r]) * 1e-15);
    EXPECT_EQ(s.string(0, 1), "Z\xC3\xBCrich");  // Windows Latin 1 when the input names no set
    EXPECT_EQ(s.string(2, 1), "");
}

TEST(Xport, PandasReadsOurFile) {
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.xpt");
    ASSERT_EQ(write_file(f, path, sample_dictionary(), 12, fill_row), "");
    const std::string got = run_python(
        "import pandas as pd\n"
        "df = pd.read_sas('" + path + "', format='xport', encoding='cp1252')\n"
        "print(list(df.columns))\n"
        // pandas reads the zero of a transport file (eight NUL bytes) as 5.4E-79
        "print([round(v, 9) for v in df['id'].tolist()])\n"
        "print([str(v) for v in df['score'].tolist()])\n"
        "print(int(df['born'].iloc[3]), int(df['stamp'].iloc[2]), int(df['clock'].iloc[5]))\n"
        "print(repr(df['city'].iloc[1]), repr(df['city'].iloc[0]), len(df['note'].iloc[5]))\n",
        dir);
    EXPECT_EQ(got,
              "['id', 'score', 'bad_name', 'responde', 'born', 'stamp', 'clock', 'city', 'note']\n"
              "[0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0]\n"
              "['-100.125', '-99.875', '-99.625', 'nan', '-99.125', '-98.875', '-98.625', '-98.375', '-98.125', "
              "'-97.875', 'nan', '-97.375']\n"
              // days since 1960; seconds since 1960 of 2020-01-01 12:02:02; seconds since midnight
              "-497 1893499322 35\n"
              "'Zürich' '' 45\n");
}

// Text in the output's character set when one is named, else Windows Latin 1.
TEST(Xport, CharacterSets) {
    const struct {
        const char *charset;
        std::string city_bytes;
    } cases[] = {{"", "Z\xFCrich"}, {"system", "Z\xFCrich"}, {"UTF-8", "Z\xC3\xBCrich"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charset);
        TempDir dir;
        Fixture f;
        f.ctx.output_charset = c.charset;
        Dictionary d;
        d.vars.push_back(var("city", kTString, 10));
        d.vars[0].label = "Ort \xC3\xBC";
        const std::string path = dir.path("cs.xpt");
        ASSERT_EQ(write_file(f, path, d, 2, [](RecordBatch &b, size_t row, int64_t) { b.set_string(row, 0, "Z\xC3\xBCrich"); }), "");
        EXPECT_NE(text_test::slurp(path).find(c.city_bytes), std::string::npos);
        Fixture r;
        r.ctx.input_charset = c.charset;
        Status st;
        auto reader = xport::open_xport_reader(path, r.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        Dictionary in;
        ASSERT_TRUE(st = reader->read_dictionary(in, r.ctx)) << st.message;
        EXPECT_EQ(in.vars[0].label, "Ort \xC3\xBC");
        RecordBatch b(1, 10);
        ASSERT_EQ(reader->read(b, r.ctx, st), 2);
        EXPECT_EQ(b.string(0, 0), "Z\xC3\xBCrich");
    }
}

// What a transport file cannot hold: numbers beyond the IBM range are written as system missing
// with a warning that names the first; long strings are cut with a warning; an unknown version is
// refused.
TEST(Xport, LimitsOfTheFormat) {
    TempDir dir;
    {
        Fixture f;
        Dictionary d;
        d.vars.push_back(var("big", kTDouble));
        const std::string path = dir.path("big.xpt");
        ASSERT_EQ(write_file(f, path, d, 3, [](RecordBatch &b, size_t row, int64_t r) {
                      // 2^249 and beyond come back infinite from readstat's writer.
                      b.set_number(row, 0, r == 0 ? 1e300 : r == 1 ? 9.0e74 : -0x1p249);
                  }),
                  "");
        ASSERT_EQ(f.warnings.size(), 1u);
        EXPECT_NE(f.warnings[0].find("2 numbers too large"), std::string::npos) << f.warnings[0];
        EXPECT_NE(f.warnings[0].find("variable big"), std::string::npos) << f.warnings[0];
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 3);
        EXPECT_EQ(in.batches[0].cell(0, 0).missing, kSysMissing);
        EXPECT_EQ(in.batches[0].cell(1, 0).missing, kPresent);
        EXPECT_EQ(in.batches[0].cell(1, 0).number, 9.0e74);
        EXPECT_EQ(in.batches[0].cell(2, 0).missing, kSysMissing);
    }
    {
        Fixture f;
        Dictionary d;
        d.vars.push_back(var("tiny", kTDouble));
        d.vars.push_back(var("text", kTString, 300));
        const std::string path = dir.path("limits.xpt");
        ASSERT_EQ(write_file(f, path, d, 1, [](RecordBatch &b, size_t row, int64_t) {
                      b.set_number(row, 0, 1e-300);
                      b.set_string(row, 1, std::string(300, 'x'));
                  }),
                  "");
        EXPECT_EQ(f.warnings.size(), 2u);
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        EXPECT_EQ(in.batches[0].cell(0, 0).number, 0.0);
        EXPECT_EQ(in.batches[0].string(0, 1).size(), 200u);
    }
    {
        Fixture f;
        f.options.set(0, "7");
        Dictionary d;
        d.vars.push_back(var("x", kTDouble));
        const std::string msg = write_file(f, dir.path("v7.xpt"), d, 1, fill_numbers);
        EXPECT_NE(msg.find("version"), std::string::npos) << msg;
    }
}

// The bytes of a library of two members: A of two columns and 30 records, B the sample's 20.
void write_two_members(const TempDir &dir, std::string &bytes) {
    Fixture f;
    Dictionary two;
    two.vars.push_back(var("n", kTDouble));
    two.vars.push_back(var("s", kTString, 12));
    const std::string a = dir.path("a.xpt"), b = dir.path("b.xpt");
    ASSERT_EQ(write_file(f, a, two, 30, fill_numbers), "");
    ASSERT_EQ(write_file(f, b, sample_dictionary(), 20, fill_row), "");
    bytes = text_test::slurp(join_libraries(dir, {a, b}));
}

// Headers whose timestamps are not ddMMMyy:hh:mm:ss (readstat reads memory it never set on a NUL
// there) and files that end inside a record are refused before readstat sees them; a record cut
// off would otherwise be lost without a word.
TEST(Xport, DamagedTimestampsAndCutRecordsAreErrors) {
    TempDir dir;
    std::string good;
    ASSERT_NO_FATAL_FAILURE(write_two_members(dir, good));
    const size_t second = good.find("HEADER RECORD*******MEMBER", 240 + 80);
    ASSERT_NE(second, std::string::npos);
    auto with = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char *what;
        std::string bytes;
        const char *error;  // "" when the file reads
    };
    const Case cases[] = {
        {"as written", good, ""},
        {"a blank for the day's first digit", with(80 + 64, " 1JAN26:10:00:00"), ""},
        {"library created stamp starts with a NUL", with(80 + 64, std::string(1, '\0')), "library header's timestamps"},
        {"library modified stamp starts with a NUL", with(160, std::string(1, '\0')), "library header's timestamps"},
        {"library modified stamp of blanks", with(160, std::string(16, ' ')), "library header's timestamps"},
        {"library modified stamp without colons", with(160, "01JAN26 10 00 00"), "library header's timestamps"},
        {"first member's created stamp", with(240 + 2 * 80 + 64, "01JAN2610:00:00 "), "member A has timestamps"},
        {"second member's modified stamp", with(second + 3 * 80, std::string(1, '\0')), "member B has timestamps"},
        {"the last 100 bytes cut off", good.substr(0, good.size() - 100), "cut short"},
        {"cut inside the last record", good.substr(0, good.size() - 80 - 3), "cut short"},
        {"one byte too many", good + "x", "cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = read_all(dir.file("damaged.xpt", c.bytes), "B");
        if (*c.error == '\0') {
            EXPECT_TRUE(r.status) << r.status.message;
            EXPECT_EQ(r.rows, 20);
        } else {
            EXPECT_FALSE(r.status);
            EXPECT_NE(r.status.message.find(c.error), std::string::npos) << r.status.message;
            EXPECT_NE(r.status.message.find("damaged.xpt"), std::string::npos) << r.status.message;
        }
    }
}

// Damaged files: every cut and runs of corrupted bytes give an error or a clean result.
TEST(Xport, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    std::string good;
    ASSERT_NO_FATAL_FAILURE(write_two_members(dir, good));
    int errors = 0;
    for (size_t cut = 0; cut < good.size(); cut += 11) {
        const std::string p = dir.file("cut.xpt", good.substr(0, cut));
        for (const char *member : {"", "B"}) {
            ReadResult r = read_all(p, member);
            if (!r.status) {
                ++errors;
                EXPECT_NE(r.status.message.find("cut.xpt"), std::string::npos) << r.status.message;
            }
        }
    }
    EXPECT_GT(errors, 0);
    // A label byte that is no Windows Latin 1 character (0x90): substituted within the allowance
    // and the read goes on; without any allowance the variable is named.
    std::string odd = good;
    odd[240 + 5 * 80 + 16] = '\x90';
    ReadResult label = read_all(dir.file("label.xpt", odd));
    EXPECT_NE(label.status.message.find("the label of variable n is not text in WINDOWS-1252"), std::string::npos)
        << label.status.message;
    label = read_all(dir.file("label.xpt", odd), "", 10);
    EXPECT_TRUE(label.status) << label.status.message;
    ASSERT_FALSE(label.dict.vars.empty());
    EXPECT_EQ(label.dict.vars[0].label.substr(0, 1), "?") << label.dict.vars[0].label;
    ReadResult header = read_all(dir.file("header.xpt", good.substr(0, 240)));
    EXPECT_NE(header.status.message.find("no members"), std::string::npos) << header.status.message;
    ReadResult other = read_all(dir.file("other.xpt", "**COMPRESSED** **COMPRESSED** and then some more bytes........"));
    EXPECT_FALSE(other.status);
    EXPECT_NE(other.status.message.find("not a SAS transport"), std::string::npos) << other.status.message;

    for (size_t at = 0; at + 4 <= good.size(); at += 13) {
        std::string bad = good;
        for (size_t k = 0; k < 4; ++k) bad[at + k] = static_cast<char>(0xFF - k * 37);
        read_all(dir.file("bad.xpt", bad), "B");  // must not crash; the sanitizer build checks memory
    }
    EXPECT_FALSE(read_all(dir.path("none.xpt")).status);
}

TEST(Xport, VersionsCharsetsAndNames) {
    const struct {
        const char *text;
        int version;
    } versions[] = {{"", 5}, {"5", 5}, {"y", 5}, {"8", 8}, {" N ", 8}, {"7", 0}, {"v8", 0}};
    for (const auto &v : versions) EXPECT_EQ(xport::xport_version(v.text), v.version) << v.text;
    EXPECT_EQ(xport::xport_charset(""), "WINDOWS-1252");
    EXPECT_EQ(xport::xport_charset("System"), "WINDOWS-1252");
    EXPECT_EQ(xport::xport_charset("ISO-8859-15"), "ISO-8859-15");
    EXPECT_EQ(xport::xport_dataset_name("/x/my data.v2.xpt", 5), "MY_DATA_");
    EXPECT_EQ(xport::xport_dataset_name("/x/2020.xpt", 8), "_2020");
    const unsigned char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_GT(xport::ibm_to_double(blanks, 8), 0.0);
    const unsigned char one[8] = {0x41, 0x10, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(xport::ibm_to_double(one, 8), 1.0);
    const unsigned char minus_half[8] = {0xC0, 0x80, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(xport::ibm_to_double(minus_half, 8), -0.5);
}

// The engine's road: delimited text to a transport file, then the library read back through the
// member calls.
TEST(Xport, ThroughTheEngineInterface) {
    api_test::TempDir dir;
    const std::string csv = dir.file("people.csv"), xpt = dir.file("people.xpt"), back = dir.file("back.csv");
    api_test::write_file(csv, "name,age,born\nAnn,34,1990-05-17\nBo,,2001-12-31\n");
    api_test::Env env;
    ASSERT_EQ(api_test::open_delimited(env.h, csv), 3) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_SAS_XPORT, xpt.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);

    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_SAS_XPORT, xpt.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_NE(QX_FormatHasMembers(env.h), 0);
    ASSERT_EQ(QX_ReadMembers(env.h), 1);
    char name[64] = {};
    ASSERT_EQ(QX_GetMemberName(env.h, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "PEOPLE");
    EXPECT_NE(QX_GetMemberName(env.h, 1, name, sizeof name), 0);
    EXPECT_NE(QX_SetMember(env.h, "OTHER"), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("no member OTHER"), std::string::npos) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_SetMember(env.h, "people"), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_ReadDict(env.h), 3) << QX_GetErrorMsg(env.h);
    QX_SelectAllVars(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, QXF_DELIMITED, back.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    const std::vector<std::string> lines = api_test::lines_of(api_test::read_file(back));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "\"Ann\",34,05/17/1990");  // the date stays a date
    EXPECT_EQ(lines[2], "\"Bo\",,12/31/2001");
}

// Names SAS accepts, distinct without regard to case, none of SAS's reserved names.
TEST(Xport, NamesAreMadeValid) {
    const struct {
        const char *version;
        std::vector<std::string> names;
    } cases[] = {{"5", {"_n__", "Age", "AGE_2", "bad_name", "_1st", "a_very_l", "_ALL__"}},
                 {"8", {"_n__", "Age", "AGE_2", "bad_name", "_1st", "a_very_long_name", "_ALL__"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        TempDir dir;
        Fixture f;
        f.options.set(0, c.version);
        Dictionary d;
        for (const char *n : {"_n_", "Age", "AGE", "bad name", "1st", "a_very_long_name", "_ALL_"}) d.vars.push_back(var(n, kTDouble));
        const std::string path = dir.path("names.xpt");
        ASSERT_EQ(write_file(f, path, d, 1, [](RecordBatch &b, size_t row, int64_t) {
                      for (size_t i = 0; i < 7; ++i) b.set_number(row, i, static_cast<double>(i));
                  }),
                  "");
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        std::vector<std::string> got;
        for (const Variable &v : in.dict.vars) got.push_back(v.name);
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(in.batches[0].cell(0, 6).number, 6.0);
    }
}

// A library of two SAS-written members (the second with numbers stored in fewer than 8 bytes),
// against the values pandas reads from each member on its own.
TEST(Xport, PublicLibraryOfTwoMembers) {
    const std::string dir = std::string(QX_ENGINE_FIXTURES) + "/xport/";
    const std::string lib = dir + "paxraw_d_short+SSHSV1_A.xpt";
    for (const std::string member : {"PAXRAWS", "SSHSV1_A"}) {
        SCOPED_TRACE(member);
        ReadResult in = read_all(lib, member);
        ASSERT_TRUE(in.status) << in.status.message;
        EXPECT_EQ(in.members, (std::vector<std::string>{"PAXRAWS", "SSHSV1_A"}));
        const std::vector<std::string> lines = api_test::lines_of(text_test::slurp(lib + "." + member + ".expected.csv"));
        ASSERT_EQ(in.rows + 1, static_cast<int64_t>(lines.size()));
        EXPECT_EQ(in.dict.case_count, in.rows);
        auto cells = [](const std::string &line) {
            std::vector<std::string> out(1);
            for (char ch : line) {
                if (ch == ',') out.emplace_back();
                else out.back() += ch;
            }
            return out;
        };
        const std::vector<std::string> header = cells(lines[0]);
        ASSERT_EQ(header.size(), in.dict.vars.size());
        for (size_t c = 0; c < header.size(); ++c) EXPECT_EQ(in.dict.vars[c].name, header[c]);
        for (int64_t r = 0; r < in.rows; ++r) {
            size_t row = 0;
            const RecordBatch *b = in.batch_of(r, row);
            const std::vector<std::string> want = cells(lines[static_cast<size_t>(r) + 1]);
            ASSERT_EQ(want.size(), header.size());
            for (size_t c = 0; c < want.size(); ++c) {
                const Cell &got = b->cell(row, c);
                if (want[c].empty()) {
                    ASSERT_EQ(got.missing, kSysMissing) << "row " << r << " col " << c;
                    continue;
                }
                ASSERT_EQ(got.missing, kPresent) << "row " << r << " col " << c;
                const double w = std::stod(want[c]);
                ASSERT_NEAR(got.number, w, 1e-9 * std::max(1.0, std::fabs(w))) << "row " << r << " col " << c;
            }
        }
    }
}

}  // namespace
