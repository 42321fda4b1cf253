// Stata files: our writer and reader against each other, against pandas, and against damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/stata/stata_internal.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

// Strings wider than 32 bytes go to strLs (option 110 at its usual value).
struct Fixture : stat_file_test::Fixture {
    Fixture() { options.set(110, 32); }
};

// A dictionary that exercises names, label sets shared by two variables, dates and strings.
Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("q1", kTByte));
    d.vars.push_back(var("q2", kTByte));
    d.vars.push_back(var("bad name", kTDouble));
    d.vars.push_back(var("if", kTInt));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars.push_back(var("note", kTString, 100));
    d.vars.push_back(var("clock", kTTime));
    d.vars[1].label = "Test score";
    d.vars[2].label_set = d.vars[3].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    ls.labels.push_back(ValueLabel{false, 2, 0, "", "Yes"});
    ls.labels.push_back(ValueLabel{false, 0, kMissingA + 3, "", "Refused"});  // .d
    d.label_sets.push_back(ls);
    return d;
}

// Row r of the sample: some cells missing, with system missing and .a to .z in turn.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) b.set_missing(row, 1, static_cast<uint8_t>(kSysMissing + (r / 7) % 27));
    else b.set_number(row, 1, r * 0.25);
    if (r % 5 == 4) b.set_missing(row, 2, kMissingA + 3);
    else b.set_number(row, 2, 1 + r % 2);
    b.set_number(row, 3, 2);
    b.set_number(row, 4, -1.5);
    b.set_number(row, 5, r % 30000);
    b.set_number(row, 6, 21916 + r);             // 1960-01-01 onwards
    b.set_number(row, 7, 43831.5 + r / 1440.0);  // 2020-01-01 12:00, one minute per row
    b.set_string(row, 8, r % 2 ? "Oslo" : "");
    b.set_string(row, 9, std::string(40 + r % 50, static_cast<char>('a' + r % 26)));
    b.set_number(row, 10, static_cast<double>(r * 7 % 86400) / 86400.0);  // a time of day, whole seconds
}

std::string write_sample(Fixture &f, const std::string &path, int64_t rows, int version = 0) {
    if (version != 0) f.options.set_code(77, version);
    return write_rows(*stata::make_stata_writer(), f, path, sample_dictionary(), rows, fill_row);
}

ReadResult read_all(const std::string &path, const std::string &charset = "") {
    Fixture f;
    f.ctx.input_charset = charset;
    ReadResult out;
    auto reader = stata::open_stata_reader(path, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

TEST(Stata, RoundTripKeepsValuesMissingLabelsAndDates) {
    for (int version : {0, 14, 13}) {  // the default (12) and releases with strL
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        f.options.set(63, 1);  // value-label sets and tags preserved
        const std::string path = dir.path("out.dta");
        const int64_t rows = 9000;  // more than two of the reader's batches
        ASSERT_EQ(write_sample(f, path, rows, version), "");
        EXPECT_EQ(f.warnings.size(), 2u);  // "bad name" and "if" renamed

        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, rows);
        EXPECT_EQ(in.dict.case_count, rows);
        EXPECT_EQ(in.dict.label, "Survey");
        ASSERT_EQ(in.dict.vars.size(), 11u);
        EXPECT_EQ(in.dict.vars[4].name, "bad_name");
        EXPECT_EQ(in.dict.vars[5].name, "if_");
        EXPECT_EQ(in.dict.vars[1].label, "Test score");
        EXPECT_EQ(in.dict.vars[6].target_type, kTDate);
        EXPECT_EQ(in.dict.vars[7].target_type, kTDateTime);
        EXPECT_EQ(in.dict.vars[8].target_type, kTString);
        EXPECT_EQ(in.dict.vars[10].target_type, kTTime);

        // One label set shared by q1 and q2, with its missing-value label.
        ASSERT_GE(in.dict.vars[2].label_set, 0);
        EXPECT_EQ(in.dict.vars[2].label_set, in.dict.vars[3].label_set);
        const LabelSet *ls = in.dict.labels_of(in.dict.vars[2]);
        ASSERT_NE(ls, nullptr);
        EXPECT_EQ(ls->name, "agree");
        ASSERT_EQ(ls->labels.size(), 3u);
        bool saw_refused = false;
        for (const ValueLabel &vl : ls->labels)
            if (vl.label == "Refused") saw_refused = vl.missing == kMissingA + 3;
        EXPECT_TRUE(saw_refused);

        RecordBatch expect(11, 1);
        int64_t r = 0;
        for (const RecordBatch &b : in.batches) {
            for (size_t row = 0; row < b.rows(); ++row, ++r) {
                expect.clear();
                fill_row(expect, expect.add_row(), r);
                for (size_t c = 0; c < 11; ++c) {
                    const Cell &got = b.cell(row, c), &want = expect.cell(0, c);
                    ASSERT_EQ(got.missing, want.missing) << "row " << r << " col " << c;
                    if (want.missing != kPresent) continue;
                    if (c == 8 || c == 9) {
                        ASSERT_EQ(b.string(row, c), expect.string(0, c)) << "row " << r;
                    } else if (c == 7 || c == 10) {
                        ASSERT_NEAR(got.number, want.number, 1e-6) << "row " << r;
                    } else {
                        ASSERT_EQ(got.number, want.number) << "row " << r << " col " << c;
                    }
                }
            }
        }
    }
}

// Stopping the producer: a reader destroyed or rewound in the middle of the data.
TEST(Stata, RewindAndCloseMidParse) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("big.dta");
    ASSERT_EQ(write_sample(f, path, 30000), "");
    Status st;
    auto reader = stata::open_stata_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    ASSERT_NO_FATAL_FAILURE(expect_rewind_reads_all_again(*reader, f.ctx, 30000, b));
    ASSERT_TRUE(reader->rewind(f.ctx));
    b.clear();
    ASSERT_EQ(reader->read(b, f.ctx, st), 100);
    reader.reset();  // the producer is blocked on a full queue here
}

// Damaged files: every cut and a run of corrupted bytes give an error or a clean result.
TEST(Stata, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.dta");
    ASSERT_EQ(write_sample(f, path, 40, 13), "");
    const std::string good = text_test::slurp(path);
    int errors = 0;
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        const std::string p = dir.file("cut.dta", good.substr(0, cut));
        ReadResult r = read_all(p);
        if (!r.status) {
            ++errors;
            EXPECT_NE(r.status.message.find("cut.dta"), std::string::npos) << r.status.message;
        }
    }
    EXPECT_GT(errors, 0);
    // Header cut short: a clear message.
    ReadResult half = read_all(dir.file("half.dta", good.substr(0, 100)));
    EXPECT_FALSE(half.status);
    EXPECT_FALSE(half.status.message.empty());

    for (size_t at = 0; at + 4 <= good.size(); at += 13) {
        std::string bad = good;
        for (size_t k = 0; k < 4; ++k) bad[at + k] = static_cast<char>(0xFF - k * 37);
        read_all(dir.file("bad.dta", bad));  // must not crash; the sanitizer build checks memory
    }
    ReadResult missing = read_all(dir.path("none.dta"));
    EXPECT_FALSE(missing.status);
}

// pandas (the Debian python3-pandas under /usr/bin/python3) as an independent reader and writer.
TEST(Stata, PandasReadsOurFile) {
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    Fixture f;
    f.options.set(63, 1);
    const std::string path = dir.path("ours.dta");
    ASSERT_EQ(write_sample(f, path, 12), "");
    const std::string got = run_python(
        "import pandas as pd\n"
        "p = '" + path + "'\n"
        "df = pd.read_stata(p, convert_missing=True, convert_categoricals=False)\n"
        "print(list(df.columns))\n"
        "print(df['id'].tolist())\n"
        "print([str(v) for v in df['score'].tolist()])\n"
        "print(df['born'].iloc[3].strftime('%Y-%m-%d'), df['stamp'].iloc[2].strftime('%Y-%m-%d %H:%M'))\n"
        "print(repr(df['city'].iloc[1]), len(df['note'].iloc[5]))\n"
        "r = pd.io.stata.StataReader(p)\n"
        "r.read()\n"
        "print(r.value_labels()['agree'])\n",
        dir);
    EXPECT_EQ(got,
              "['id', 'score', 'q1', 'q2', 'bad_name', 'if_', 'born', 'stamp', 'city', 'note', 'clock']\n"
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n"
              "['0.0', '0.25', '0.5', '.', '1.0', '1.25', '1.5', '1.75', '2.0', '2.25', '.a', '2.75']\n"
              "1960-01-04 2020-01-01 12:02\n"
              "'Oslo' 45\n"
              "{1: 'No', 2: 'Yes', 2147483625: 'Refused'}\n");  // .d as pandas sees it
}

// Long strings (strL) of releases 117 and 118: empty ones among them, two strL variables, a text
// with a NUL, non-ASCII text converted for release 117, and a data set label that reads like the
// tag of the file's map. pandas and our reader both find every text at its cell.
void fill_long_strings(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r == 7) b.set_string(row, 1, std::string(100000, 'L'));  // beyond the reader's 64 KB window
    else b.set_string(row, 1, r % 3 == 0 ? std::string() : "Stra\xC3\x9F" "e " + std::string(40 + r % 50, static_cast<char>('a' + r % 26)));
    if (r % 4 == 1) b.set_missing(row, 2, kSysMissing);
    else b.set_string(row, 2, r == 2 ? std::string("cut\0here", 8) : std::string(33 + r % 7, 'z'));
}

TEST(Stata, LongStringsReadByPandasAndUs) {
    for (int version : {13, 14}) {
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        f.options.set_code(77, version);
        Dictionary d;
        d.label = "<map>";
        d.vars.push_back(var("id", kTLong));
        d.vars.push_back(var("note", kTString, 200));
        d.vars.push_back(var("more", kTString, 100));
        const std::string path = dir.path("strl.dta");
        const int64_t rows = 2500;
        ASSERT_EQ(write_rows(*stata::make_stata_writer(), f, path, d, rows, fill_long_strings), "");

        ReadResult in = read_all(path, "cp1252");
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, rows);
        EXPECT_EQ(in.dict.label, "<map>");
        int64_t r = 0;
        RecordBatch expect(3, 1);
        for (const RecordBatch &b : in.batches) {
            for (size_t row = 0; row < b.rows(); ++row, ++r) {
                expect.clear();
                fill_long_strings(expect, expect.add_row(), r);
                ASSERT_EQ(b.string(row, 1), expect.string(0, 1)) << r;
                const std::string more = r == 2 ? "cut" : expect.cell(0, 2).missing == kPresent ? std::string(expect.string(0, 2)) : "";
                ASSERT_EQ(b.string(row, 2), more) << r;
            }
        }

        if (!have_pandas()) continue;
        const std::string got = run_python(
            "import pandas as pd\n"
            "df = pd.read_stata('" + path + "')\n"
            "bad = []\n"
            "for r in range(len(df)):\n"
            "    note = '' if r % 3 == 0 else 'Stra\\u00dfe ' + chr(97 + r % 26) * (40 + r % 50)\n"
            "    note = 'L' * 100000 if r == 7 else note\n"
            "    more = '' if r % 4 == 1 else ('cut' if r == 2 else 'z' * (33 + r % 7))\n"
            "    if df['id'][r] != r or df['note'][r] != note or df['more'][r] != more: bad.append(r)\n"
            "print(len(df), bad[:5])\n",
            dir);
        EXPECT_EQ(got, "2500 []\n");
    }
}

TEST(Stata, WeReadPandasFile) {
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    const std::string path = dir.path("theirs.dta");
    ASSERT_EQ(run_python("import pandas as pd, numpy as np, datetime as dt\n"
                         "df = pd.DataFrame({'n': [1.5, np.nan, -3.0], 'k': np.array([1, 2, 3], dtype=np.int16),\n"
                         "  's': ['x', 'hello', ''], 'd': [dt.datetime(1960,1,1), dt.datetime(2000,2,29), dt.datetime(1899,12,30)]})\n"
                         "df.to_stata('" + path + "', write_index=False, convert_dates={'d': 'td'},\n"
                         "  value_labels={'k': {1: 'one', 3: 'three'}}, version=118)\n",
                         dir),
              "");
    ReadResult in = read_all(path);
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 3);
    ASSERT_EQ(in.dict.vars.size(), 4u);
    const RecordBatch &b = in.batches[0];
    EXPECT_EQ(b.cell(0, 0).number, 1.5);
    EXPECT_EQ(b.cell(1, 0).missing, kSysMissing);
    EXPECT_EQ(b.cell(2, 1).number, 3.0);
    EXPECT_EQ(b.string(1, 2), "hello");
    EXPECT_EQ(in.dict.vars[3].target_type, kTDate);
    EXPECT_EQ(b.cell(0, 3).number, 21916.0);
    EXPECT_EQ(b.cell(1, 3).number, 36585.0);
    EXPECT_EQ(b.cell(2, 3).number, 0.0);
    const LabelSet *ls = in.dict.labels_of(in.dict.vars[1]);
    ASSERT_NE(ls, nullptr);
    ASSERT_EQ(ls->labels.size(), 2u);
    EXPECT_EQ(ls->labels[1].label, "three");
}

// Every release pandas writes, in both byte orders: values, text beyond ASCII and, from release
// 117 on, long strings (strL; release 119 keys them with 3-byte variable numbers). pandas writes
// the strL blocks of a big-endian file in little-endian order (it cannot read them back itself),
// so its big-endian files go without strLs; and it writes the strLs of release 117 in UTF-8, the
// rest of the file in Latin 1, so those stay ASCII.
TEST(Stata, WeReadPandasReleasesAndByteOrders) {
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    ASSERT_EQ(run_python("import pandas as pd, numpy as np\n"
                         "df = pd.DataFrame({'n': [1.5, np.nan, -3.0], 'k': np.array([1, 2, 300], dtype=np.int16),\n"
                         "  's': ['x', 'hello', 'Z\\u00fcrich'], 'L': ['a' * 3000, '', 'Stra\\u00dfe']})\n"
                         "for v in (114, 117, 118, 119):\n"
                         "    for bo in ('little', 'big'):\n"
                         "        strl = v >= 117 and bo == 'little'\n"
                         "        d = df if strl else df.assign(L=df.L.str[:200])\n"
                         "        if v == 117: d = d.assign(L=d.L.str.replace('\\u00df', 'ss'))\n"
                         "        d.to_stata(f'" + dir.dir() + "/r{v}{bo[0]}.dta', write_index=False, version=v,\n"
                         "                   byteorder=bo, **({'convert_strl': ['L']} if strl else {}))\n",
                         dir),
              "");
    for (int release : {114, 117, 118, 119}) {
        for (char order : {'l', 'b'}) {
            SCOPED_TRACE(testing::Message() << release << order);
            const bool strl = release >= 117 && order == 'l';
            // pandas writes text of releases before 118 in Latin 1.
            ReadResult in = read_all(dir.path("r" + std::to_string(release) + order + ".dta"),
                                     release < 118 ? "ISO-8859-1" : "");
            ASSERT_TRUE(in.status) << in.status.message;
            ASSERT_EQ(in.rows, 3);
            const RecordBatch &b = in.batches[0];
            EXPECT_EQ(b.cell(0, 0).number, 1.5);
            EXPECT_EQ(b.cell(1, 0).missing, kSysMissing);
            EXPECT_EQ(b.cell(2, 1).number, 300.0);
            EXPECT_EQ(b.string(2, 2), "Z\xC3\xBCrich");
            EXPECT_EQ(b.string(0, 3), std::string(strl ? 3000 : 200, 'a'));
            EXPECT_EQ(b.string(1, 3), "");
            EXPECT_EQ(b.string(2, 3), release == 117 ? "Strasse" : "Stra\xC3\x9F" "e");
        }
    }
}

// The long strings are read from the file by their cells' keys: pandas stores equal strings once
// (later cells point back to the first block), the blocks may come in any order, and a cell whose
// block is missing fails the read with a clear message.
TEST(Stata, LongStringsFoundByTheirKeys) {
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    TempDir dir;
    ASSERT_EQ(run_python("import pandas as pd, struct\n"
                         "df = pd.DataFrame({'a': ['x' * 50, 'y' * 60, 'x' * 50, 'z' * 70, 'y' * 60],\n"
                         "                   'b': ['y' * 60, 'q' * 40, 'x' * 50, '', 'w' * 45]})\n"
                         "d = '" + dir.dir() + "/'\n"
                         "df.to_stata(d + 'shared.dta', write_index=False, version=118, convert_strl=['a', 'b'])\n"
                         "b = open(d + 'shared.dta', 'rb').read()\n"
                         "i = b.find(b'<map>')\n"
                         "m = struct.unpack('<14Q', b[i + 5:i + 5 + 112])\n"
                         "s = b[m[10] + 7:m[11] - 8]\n"
                         "blocks, at = [], 0\n"
                         "while at < len(s):\n"
                         "    n = struct.unpack('<I', s[at + 16:at + 20])[0]\n"
                         "    blocks.append(s[at:at + 20 + n])\n"
                         "    at += 20 + n\n"
                         "assert b''.join(blocks) == s and len(blocks) == 5\n"
                         "out = lambda name, bl: open(d + name, 'wb').write(b[:m[10] + 7] + b''.join(bl) + b[m[11] - 8:])\n"
                         "out('reversed.dta', blocks[::-1])\n"
                         "out('orphan.dta', [blocks[0][:3] + struct.pack('<I', 9) + blocks[0][7:]] + blocks[1:])\n",
                         dir),
              "");
    const char *const want[5][2] = {{"x", "y"}, {"y", "q"}, {"x", "x"}, {"z", ""}, {"y", "w"}};
    const size_t length[] = {50, 60, 70, 40, 45};
    auto text = [&](const char *letter) {
        const std::string letters = "xyzqw";
        return *letter == '\0' ? std::string() : std::string(length[letters.find(*letter)], *letter);
    };
    for (const char *name : {"shared.dta", "reversed.dta"}) {
        SCOPED_TRACE(name);
        ReadResult in = read_all(dir.path(name));
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 5);
        for (size_t r = 0; r < 5; ++r)
            for (size_t c = 0; c < 2; ++c) EXPECT_EQ(in.batches[0].string(r, c), text(want[r][c])) << r << " " << c;
    }
    ReadResult orphan = read_all(dir.path("orphan.dta"));
    EXPECT_FALSE(orphan.status);
    EXPECT_NE(orphan.status.message.find(
                  "orphan.dta, record 1: the long strings of the file are damaged (the record points to no long string)"),
              std::string::npos)
        << orphan.status.message;
}

// A file of Stata/MP (release 119: 32,999 variables, a long string), from pandas' test data
// (tests/engine/fixtures/corpus, gzip-compressed there: 21 MB as it is).
TEST(Stata, ReadsAStataMpFileOfRelease119) {
    TempDir dir;
    const std::string gz = (std::filesystem::path(QX_ENGINE_FIXTURES) / "corpus/stata/stata1_119.dta.gz").string();
    const std::string path = dir.path("stata1_119.dta");
    ASSERT_EQ(run("(gzip -dc '" + gz + "' > '" + path + "')", dir), "");
    ReadResult in = read_all(path);
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 1);
    ASSERT_EQ(in.dict.vars.size(), 32999u);
    EXPECT_EQ(in.dict.vars[32998].name, "var32999");
    const RecordBatch &b = in.batches[0];
    for (size_t c = 0; c < 6; ++c) EXPECT_NEAR(b.cell(0, c).number, 41264.883576388886, 1e-8) << c;  // 2012-12-21 21:12:21
    EXPECT_EQ(b.string(0, 6), std::string(3000, 'A'));
    EXPECT_EQ(b.cell(0, 7).number, 3.14);
    for (int k = 0; k <= 30; ++k) EXPECT_EQ(b.cell(0, 8 + static_cast<size_t>(k)).number, std::ldexp(1.0, k) - 1) << k;
    EXPECT_EQ(b.cell(0, 32998).number, 1.0);
}

// Text of releases before 118 is in the input's character set (the file does not declare one),
// long strings (strL, from release 117) included; release 118 is UTF-8.
TEST(Stata, CharacterSets) {
    const std::string long_text = "Stra\xC3\x9F" "e " + std::string(40, 'x') + " \xE2\x82\xAC";  // ß, €
    for (int version : {12, 13, 14}) {
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        f.options.set_code(77, version);
        Dictionary d;
        d.vars.push_back(var("city", kTString, 10));
        d.vars.push_back(var("long", kTString, 100));  // a strL from release 117 on
        d.vars[0].label = "Ort \xC3\xBC";
        const std::string path = dir.path("cs.dta");
        auto w = stata::make_stata_writer();
        ASSERT_TRUE(w->open(path, d, f.ctx));
        RecordBatch b(2, 1);
        const size_t row = b.add_row();
        b.set_string(row, 0, "Z\xC3\xBCrich");
        b.set_string(row, 1, long_text);
        ASSERT_TRUE(w->write(b, {0, 1}, f.ctx));
        ASSERT_TRUE(w->finish(f.ctx));
        f.files.close_all();
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 1);
        EXPECT_EQ(in.batches[0].string(0, 0), "Z\xC3\xBCrich");
        EXPECT_EQ(in.batches[0].string(0, 1), long_text);
        EXPECT_EQ(in.dict.vars[0].label, "Ort \xC3\xBC");
        // The input character set by the user's name for it, as the option records hold it;
        // "system" (the default) reads the releases that name no set as Windows Latin 1.
        ReadResult named = read_all(path, version == 12 ? " cp1252 " : "system");
        ASSERT_TRUE(named.status) << named.status.message;
        EXPECT_EQ(named.batches[0].string(0, 1), long_text);
    }
}

// Releases before 118 name no character set, yet some writers put UTF-8 there: texts that are
// UTF-8 are read as UTF-8 (said once, as information), the others in the legacy set, and a byte
// that set lacks (0x81 in Windows-1252) is substituted and counted; "stop" names the variable
// and the record. The file is written with record 70 on, which copies the bytes as they are.
TEST(Stata, Utf8InReleasesBefore118) {
    for (int version : {12, 13}) {
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        f.options.set_code(77, version).set(70, 1);
        Dictionary d;
        d.vars.push_back(var("city", kTString, 10));
        d.vars.push_back(var("long", kTString, 100));  // a strL in release 117
        d.vars[0].label = "Ort \xC3\xBC";
        const std::string path = dir.path("u.dta");
        auto w = stata::make_stata_writer();
        ASSERT_TRUE(w->open(path, d, f.ctx));
        RecordBatch b(2, 3);
        const char *const cities[] = {"Z\xC3\xBCrich", "\xE6\x9D\xB1\xE4\xBA\xAC", "K\x81\xF6ln"};
        for (const char *city : cities) {
            const size_t row = b.add_row();
            b.set_string(row, 0, city);
            b.set_string(row, 1, std::string(city) + std::string(40, 'x'));
        }
        ASSERT_TRUE(w->write(b, {0, 1}, f.ctx));
        ASSERT_TRUE(w->finish(f.ctx));
        f.files.close_all();

        Fixture r;
        r.counters.substitutions_left = 10;
        std::vector<std::string> info;
        r.ctx.info = [&](const std::string &t) { info.push_back(t); };
        ReadResult in;
        Status st;
        auto reader = stata::open_stata_reader(path, r.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        read_records(*reader, r.ctx, in);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 3);
        EXPECT_EQ(in.dict.vars[0].label, "Ort \xC3\xBC");
        EXPECT_EQ(in.batches[0].string(0, 0), "Z\xC3\xBCrich");
        EXPECT_EQ(in.batches[0].string(1, 0), "\xE6\x9D\xB1\xE4\xBA\xAC");
        EXPECT_EQ(in.batches[0].string(2, 0), "K?\xC3\xB6ln");
        EXPECT_EQ(in.batches[0].string(2, 1), "K?\xC3\xB6ln" + std::string(40, 'x'));
        EXPECT_EQ(r.counters.input_data, 2);
        EXPECT_EQ(r.counters.substitutions_left, 8);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_NE(info[0].find("read as UTF-8"), std::string::npos) << info[0];

        Fixture stop;
        stop.options.set(93, 0);
        ReadResult failed;
        reader = stata::open_stata_reader(path, stop.ctx, st);
        ASSERT_TRUE(reader);
        read_records(*reader, stop.ctx, failed);
        EXPECT_FALSE(failed.status);
        EXPECT_NE(failed.status.message.find("record 3"), std::string::npos) << failed.status.message;
        EXPECT_NE(failed.status.message.find("variable city"), std::string::npos) << failed.status.message;
    }
}

// A label in Windows-1252 that is not UTF-8 shows the file's set: then a value that happens to
// form UTF-8 ("\xC3\xA9", Windows-1252 for "Ã©") is read in that set too.
TEST(Stata, LegacyTextInTheDictionaryDecidesForTheWholeFile) {
    TempDir dir;
    Fixture f;
    f.options.set_code(77, 12).set(70, 1);
    Dictionary d;
    d.vars.push_back(var("city", kTString, 10));
    d.vars[0].label = "Ort \xFC";
    const std::string path = dir.path("l.dta");
    auto w = stata::make_stata_writer();
    ASSERT_TRUE(w->open(path, d, f.ctx));
    RecordBatch b(1, 2);
    b.set_string(b.add_row(), 0, "\xC3\xA9");
    b.set_string(b.add_row(), 0, "K\xF6ln");
    ASSERT_TRUE(w->write(b, {0}, f.ctx));
    ASSERT_TRUE(w->finish(f.ctx));
    f.files.close_all();
    ReadResult in = read_all(path);
    ASSERT_TRUE(in.status) << in.status.message;
    EXPECT_EQ(in.dict.vars[0].label, "Ort \xC3\xBC");
    EXPECT_EQ(in.batches[0].string(0, 0), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(in.batches[0].string(1, 0), "K\xC3\xB6ln");
}

// Values beyond what a release or a declared type holds: long strings become strL where the
// release has it and are cut (with a warning) where it has not; integers out of a declared
// type's range widen the stored type instead of wrapping.
TEST(Stata, LongStringsAndWideNumbers) {
    const struct {
        int version;
        size_t kept;
        size_t warnings;
    } cases[] = {{10, 244, 1}, {12, 244, 1}, {13, 3000, 0}, {14, 3000, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        TempDir dir;
        Fixture f;
        f.options.set_code(77, c.version);
        Dictionary d;
        d.vars.push_back(var("text", kTString, 3000));
        d.vars.push_back(var("small", kTByte));
        d.vars.push_back(var("mid", kTInt));
        const std::string path = dir.path("long.dta");
        auto w = stata::make_stata_writer();
        ASSERT_TRUE(w->open(path, d, f.ctx));
        RecordBatch b(3, 2);
        size_t row = b.add_row();
        b.set_string(row, 0, std::string(3000, 'x'));
        b.set_number(row, 1, 200);
        b.set_number(row, 2, 2.5);
        row = b.add_row();
        b.set_string(row, 0, "short");
        b.set_number(row, 1, -5);
        b.set_number(row, 2, 70000);
        ASSERT_TRUE(w->write(b, {0, 1, 2}, f.ctx));
        ASSERT_TRUE(w->finish(f.ctx));
        f.files.close_all();
        EXPECT_EQ(f.warnings.size(), c.warnings);
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        ASSERT_EQ(in.rows, 2);
        const RecordBatch &got = in.batches[0];
        EXPECT_EQ(got.string(0, 0).size(), c.kept);
        EXPECT_EQ(got.string(1, 0), "short");
        EXPECT_EQ(got.cell(0, 1).number, 200.0);
        EXPECT_EQ(got.cell(1, 1).number, -5.0);
        EXPECT_EQ(got.cell(0, 2).number, 2.5);
        EXPECT_EQ(got.cell(1, 2).number, 70000.0);
    }
}

// Doubles beyond Stata's largest are its missing codes: such a value is written as missing and
// counted, and the rest of the output is written. A float target beyond the float range widens.
TEST(Stata, NumbersBeyondStataRange) {
    TempDir dir;
    Fixture f;
    Dictionary d;
    d.vars.push_back(var("f", kTFloat));
    d.vars.push_back(var("d", kTDouble));
    const double rows[][2] = {{3e38, 1.5e308}, {-2.5, 8.98e307}, {1.0, -1e308}, {0.5, -HUGE_VAL}};
    const std::string path = dir.path("range.dta");
    auto w = stata::make_stata_writer();
    ASSERT_TRUE(w->open(path, d, f.ctx));
    RecordBatch b(2, 4);
    for (const auto &row : rows) {
        const size_t r = b.add_row();
        b.set_number(r, 0, row[0]);
        b.set_number(r, 1, row[1]);
    }
    ASSERT_TRUE(w->write(b, {0, 1}, f.ctx));
    Status st = w->finish(f.ctx);
    ASSERT_TRUE(st) << st.message;
    f.files.close_all();
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_EQ(f.warnings[0].rfind("3 numbers beyond the range", 0), 0u) << f.warnings[0];
    ReadResult in = read_all(path);
    ASSERT_TRUE(in.status) << in.status.message;
    ASSERT_EQ(in.rows, 4);
    const RecordBatch &got = in.batches[0];
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(got.cell(r, 0).number, rows[r][0]) << r;
    EXPECT_EQ(got.cell(0, 1).missing, kSysMissing);
    EXPECT_EQ(got.cell(1, 1).number, 8.98e307);
    EXPECT_EQ(got.cell(2, 1).missing, kSysMissing);
    EXPECT_EQ(got.cell(3, 1).missing, kSysMissing);
}

// Record 63 on: the input's label sets keep their names and sharing and the labels of .a to .z.
// Off (the default): each labelled variable has a set of its own, named after it, and the labels
// of .a to .z are left out with a warning; the missing values themselves stay.
TEST(Stata, ValueLabelSetsAndTagsFollowTheOption) {
    const struct {
        int preserve;
        const char *q1_set, *q2_set;
        size_t labels, warnings;
    } cases[] = {{1, "agree", "agree", 3, 2}, {0, "q1", "q2", 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preserve);
        TempDir dir;
        Fixture f;
        f.options.set(63, c.preserve);
        const std::string path = dir.path("sets.dta");
        ASSERT_EQ(write_sample(f, path, 10), "");
        EXPECT_EQ(f.warnings.size(), c.warnings);  // the two renames, and the labels left out
        ReadResult in = read_all(path);
        ASSERT_TRUE(in.status) << in.status.message;
        const LabelSet *q1 = in.dict.labels_of(in.dict.vars[2]), *q2 = in.dict.labels_of(in.dict.vars[3]);
        ASSERT_NE(q1, nullptr);
        ASSERT_NE(q2, nullptr);
        EXPECT_EQ(q1->name, c.q1_set);
        EXPECT_EQ(q2->name, c.q2_set);
        EXPECT_EQ(q1 == q2, c.preserve == 1);
        for (const LabelSet *ls : {q1, q2}) {
            ASSERT_EQ(ls->labels.size(), c.labels);
            EXPECT_EQ(ls->labels[0].label, "No");
            EXPECT_EQ(ls->labels[1].label, "Yes");
        }
        EXPECT_EQ(in.batches[0].cell(4, 2).missing, kMissingA + 3);  // .d stays a missing value
    }
}

TEST(Stata, NamesAndReleases) {
    const struct {
        const char *in, *out;
    } names[] = {{"ok_1", "ok_1"}, {"1abc", "_1abc"}, {"a b-c", "a_b_c"}, {"in", "in_"}, {"", "_"},
                 {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"}};
    for (const auto &n : names) EXPECT_EQ(stata::stata_name(n.in), n.out) << n.in;
    EXPECT_EQ(stata::stata_release(12), 115);
    EXPECT_EQ(stata::stata_release(13), 117);
    EXPECT_EQ(stata::stata_release(10), 114);
}

}  // namespace
