// MAT-files: our writer and reader against each other, against scipy (level 5) and h5py (7.3),
// and against damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/formats/matlab/matlab_internal.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

bool have_scipy() { return std::system("/usr/bin/python3 -c 'import scipy.io' >/dev/null 2>&1") == 0; }
bool have_h5py() { return std::system("/usr/bin/python3 -c 'import h5py' >/dev/null 2>&1") == 0; }

Dictionary sample_dictionary() {
    Dictionary d;
    d.label = "Survey";
    d.vars.push_back(var("id", kTLong));
    d.vars.push_back(var("score", kTDouble));
    d.vars.push_back(var("bad name", kTDouble));
    d.vars.push_back(var("born", kTDate));
    d.vars.push_back(var("stamp", kTDateTime));
    d.vars.push_back(var("city", kTString, 10));
    d.vars[1].label = "Test score";
    d.vars[1].label_set = 0;
    LabelSet ls{"agree", false, {}};
    ls.labels.push_back(ValueLabel{false, 1, 0, "", "No"});
    d.label_sets.push_back(ls);
    return d;
}

// Row r: score missing every 7th row (system missing, then .A, .B ... in turn), texts with
// non-ASCII characters, empty texts and trailing blanks.
void fill_row(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    if (r % 7 == 3) b.set_missing(row, 1, static_cast<uint8_t>(kSysMissing + (r / 7) % 3));
    else b.set_number(row, 1, r * 0.25);
    b.set_number(row, 2, -1.5e300);
    b.set_number(row, 3, 21916 + r);             // 1960-01-01 onwards
    b.set_number(row, 4, 43831.5 + r / 1440.0);  // 2020-01-01 12:00, one minute per row
    b.set_string(row, 5, r % 3 == 0 ? "" : r % 3 == 1 ? "K\xC3\xB8" "benhavn \xF0\x9F\x98\x80" : "Oslo  ");
}

std::string write_sample(Fixture &f, const std::string &path, int64_t rows, int version) {
    return write_rows(*matlab::make_mat_writer(version), f, path, sample_dictionary(), rows, fill_row);
}

ReadResult read_all(const std::string &path, Fixture *fixture = nullptr) {
    return read_with(matlab::open_mat_reader, path, fixture);
}

// Texts moved a few rows at a time while it lives, so that a small file spans many slices.
struct SmallSlices {
    explicit SmallSlices(size_t rows) { matlab::set_text_slice_rows(rows); }
    ~SmallSlices() { matlab::set_text_slice_rows(0); }
};

TEST(Matlab, RoundTripBothVersions) {
    for (int version : {5, 73}) {
        SCOPED_TRACE(version);
        TempDir dir;
        Fixture f;
        const std::string path = dir.path("ours.mat");
        ASSERT_EQ(write_sample(f, path, 5000, version), "");
        EXPECT_TRUE(f.warned("Variable bad name was renamed bad_name"));
        EXPECT_TRUE(f.warned("1 variable label(s) left out"));
        EXPECT_TRUE(f.warned("1 variable(s) lost their value labels"));
        EXPECT_TRUE(f.warned("data set label"));
        EXPECT_TRUE(f.warned("extended missing value(s)"));
        EXPECT_EQ(f.warned("text(s) ending in blanks"), version == 73);
        const std::string head = text_test::slurp(path).substr(0, 128);
        EXPECT_TRUE(matlab::looks_like_mat(reinterpret_cast<const unsigned char *>(head.data()), head.size()));

        ReadResult r = read_all(path);
        ASSERT_TRUE(r.status) << r.status.message;
        ASSERT_EQ(r.rows, 5000);
        // A level 5 file keeps the order written, a 7.3 file lists its variables by name.
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        const std::vector<std::string> written{"id", "score", "bad_name", "born", "stamp", "city"};
        const std::vector<std::string> by_name{"bad_name", "born", "city", "id", "score", "stamp"};
        EXPECT_EQ(names, version == 5 ? written : by_name);
        auto col = [&](const std::string &name) {
            return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        EXPECT_EQ(r.dict.vars[col("city")].source_type, kVString);
        for (int64_t row : {0, 1, 2, 3, 10, 4999}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(r.cell(row, col("id")).number, static_cast<double>(row));
            if (row % 7 == 3) EXPECT_EQ(r.cell(row, col("score")).missing, kSysMissing);  // .A became missing too
            else EXPECT_EQ(r.cell(row, col("score")).number, row * 0.25);
            EXPECT_EQ(r.cell(row, col("bad_name")).number, -1.5e300);
            EXPECT_EQ(r.cell(row, col("born")).number, 21916 + row + matlab::kDatenumOffset);
            EXPECT_EQ(r.cell(row, col("stamp")).number, 43831.5 + row / 1440.0 + matlab::kDatenumOffset);
            // Trailing blanks of a text survive in a cell of its own (level 5); a 7.3 file pads
            // its character matrix with blanks, and they go.
            EXPECT_EQ(r.text(row, col("city")), row % 3 == 0   ? ""
                                                    : row % 3 == 1 ? "K\xC3\xB8" "benhavn \xF0\x9F\x98\x80"
                                                    : version == 5 ? "Oslo  "
                                                                   : "Oslo");
        }
    }
}

TEST(Matlab, Version73WritesDatesAsTextOnRequest) {
    TempDir dir;
    Fixture f;
    f.options.set(67, 1);
    const std::string path = dir.path("dates.mat");
    ASSERT_EQ(write_sample(f, path, 3, 73), "");
    ReadResult r = read_all(path);
    ASSERT_TRUE(r.status) << r.status.message;
    // Listed by name: bad_name, born, city, id, score, stamp.
    EXPECT_EQ(r.dict.vars[1].source_type, kVString);
    EXPECT_EQ(r.text(2, 1), "1960-01-03");
    EXPECT_EQ(r.text(1, 5), "2020-01-01 12:01:00");
    // Level 5 outputs keep day numbers whatever the option says.
    ASSERT_EQ(write_sample(f, path, 3, 5), "");
    EXPECT_EQ(read_all(path).dict.vars[3].source_type, kVNumber);
}

TEST(Matlab, RewindReadsAllAgain) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("r.mat");
    ASSERT_EQ(write_sample(f, path, 250, 5), "");
    Status st;
    auto reader = matlab::open_mat_reader(path, f.ctx, st);
    ASSERT_TRUE(reader);
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 250, b);
}

TEST(Matlab, TruncatedAndCorruptFilesFailCleanly) {
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("good.mat");
    ASSERT_EQ(write_sample(f, path, 40, 5), "");
    const std::string good = text_test::slurp(path);
    int errors = 0;
    for (size_t cut : {size_t{0}, size_t{10}, size_t{127}, size_t{200}, good.size() / 2, good.size() - 100, good.size() - 1}) {
        SCOPED_TRACE(cut);
        ReadResult r = read_all(dir.file("cut.mat", good.substr(0, cut)));
        if (!r.status) {
            ++errors;
            EXPECT_NE(r.status.message.find("cut.mat"), std::string::npos) << r.status.message;
        } else {
            // What is read of a cut file is what was written.
            for (int64_t row = 0; row < r.rows; ++row)
                if (r.cell(row, 0).missing == kPresent) { EXPECT_EQ(r.cell(row, 0).number, static_cast<double>(row)); }
        }
    }
    EXPECT_GE(errors, 3);
    // A damaged size field: refused before the array is read.
    std::string big = good;
    const size_t dims_at = 128 + 8 + 16 + 8;  // first array: tag, flags, dims tag, then its rows
    big[dims_at + 3] = 0x7F;
    ReadResult huge = read_all(dir.file("huge.mat", big));
    EXPECT_FALSE(huge.status);
    EXPECT_FALSE(read_all(dir.path("none.mat")).status);
    ReadResult text = read_all(dir.file("text.mat", "not a MAT-file at all, just text\n"));
    EXPECT_FALSE(text.status);
    EXPECT_NE(text.status.message.find("text.mat"), std::string::npos);
}

// Files scipy writes, damaged where a reader that trusts the counts it reads goes wrong: the
// dimensions of a cell, a structure and a character array made larger than their data, inside
// plain and compressed elements, and a compressed element with a byte changed or its stream cut.
// Each is refused with a message before any array is read (such counts meant gigabytes allocated
// for the cells, or reading past a short character array).
TEST(Matlab, DamagedArraysAreRefusedBeforeTheyAreRead) {
    if (!have_scipy()) GTEST_SKIP() << "scipy is not installed";
    TempDir dir;
    const std::string made = run_python(
        "import scipy.io as sio, numpy as np, struct, zlib, sys, os\n"
        "d = {'v': np.arange(5.0), 'cell': np.array(['ab', 'cd'], dtype=object), 'st': {'x': np.arange(3.0)},\n"
        "     'ch': np.array(['ab', 'cd'])}\n"
        "os.chdir(sys.argv[1])\n"
        "for zipped in (False, True):\n"
        "    sio.savemat('good.mat', d, do_compression=zipped)\n"
        "    data = open('good.mat', 'rb').read()\n"
        "    elems, at = [], 128\n"
        "    while at + 8 <= len(data):\n"
        "        t, n = struct.unpack('<II', data[at:at + 8])\n"
        "        span = 8 + (n if t == 15 else (n + 7) // 8 * 8)\n"
        "        elems.append(data[at:at + span]); at += span\n"
        "    def inner(e):\n"
        "        return zlib.decompress(e[8:]) if zipped else e\n"
        "    def outer(raw):\n"
        "        if not zipped: return raw\n"
        "        z = zlib.compress(raw); return struct.pack('<II', 15, len(z)) + z\n"
        "    def name(e):\n"
        "        r = inner(e); tag = struct.unpack('<I', r[40:44])[0]\n"
        "        return r[44:44 + (tag >> 16)].decode() if tag >> 16 else r[48:48 + struct.unpack('<I', r[44:48])[0]].decode()\n"
        "    def write(label, which, change):\n"
        "        out = data[:128] + b''.join(outer(change(inner(e))) if name(e) == which else e for e in elems)\n"
        "        open(('zipped-' if zipped else 'plain-') + label + '.mat', 'wb').write(out)\n"
        "    rows = lambda n: (lambda r: r[:32] + struct.pack('<i', n) + r[36:])\n"
        "    write('cell-dims', 'cell', rows(0x10000000))\n"
        "    write('struct-dims', 'st', rows(0x08000000))\n"
        "    write('char-dims', 'ch', rows(200))\n"
        "    if zipped:\n"
        "        for e in elems:\n"
        "            if name(e) == 'cell':\n"
        "                flip = bytearray(e); flip[len(e) // 2] ^= 0x10\n"
        "                open('zipped-flipped.mat', 'wb').write(data.replace(e, bytes(flip)))\n"
        "                z = zlib.compress(inner(e)[:30])\n"
        "                open('zipped-cut.mat', 'wb').write(data.replace(e, struct.pack('<II', 15, len(z)) + z))\n"
        "print('made')\n",
        dir, dir.dir());
    ASSERT_NE(made.find("made"), std::string::npos) << made;
    EXPECT_TRUE(read_all(dir.path("good.mat")).status) << "the sound file reads";
    for (const char *name : {"plain-cell-dims", "plain-struct-dims", "plain-char-dims", "zipped-cell-dims",
                             "zipped-struct-dims", "zipped-char-dims", "zipped-flipped", "zipped-cut"}) {
        SCOPED_TRACE(name);
        ReadResult r = read_all(dir.path(std::string(name) + ".mat"));
        EXPECT_FALSE(r.status);
        EXPECT_NE(r.status.message.find(name), std::string::npos) << r.status.message;
        EXPECT_TRUE(r.status.message.find("damaged") != std::string::npos ||
                    r.status.message.find("cut short") != std::string::npos)
            << r.status.message;
    }
}

TEST(Matlab, ScipyReadsOurLevel5File) {
    if (!have_scipy()) GTEST_SKIP() << "scipy is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.mat");
    // Without the character of two UTF-16 units, which scipy cannot take.
    RowFiller fill = [](RecordBatch &b, size_t row, int64_t r) {
        fill_row(b, row, r);
        if (r % 3 == 1) b.set_string(row, 5, "K\xC3\xB8" "benhavn");
    };
    ASSERT_EQ(write_rows(*matlab::make_mat_writer(5), f, path, sample_dictionary(), 12, fill), "");
    const std::string got = run_python(
        // Matlab's characters are UTF-16 units: scipy decodes them with the codec it is given.
        "import scipy.io as sio, math\n"
        "m = sio.loadmat('" + path + "', uint16_codec='utf-16-le')\n"
        "print(sorted(k for k in m if not k.startswith('__')))\n"
        "print([int(v) for v in m['id'][:, 0]])\n"
        "print(['nan' if math.isnan(v) else v for v in m['score'][:, 0]])\n"
        "print(m['born'][2, 0] - 693960, m['bad_name'].shape)\n"
        "print([c[0] if c.size else '' for c in m['city'][:3, 0]])\n",
        dir);
    EXPECT_EQ(got,
              "['bad_name', 'born', 'city', 'id', 'score', 'stamp']\n"
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n"
              "[0.0, 0.25, 0.5, 'nan', 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 'nan', 2.75]\n"
              "21918.0 (12, 1)\n"
              "['', 'K\xC3\xB8" "benhavn', 'Oslo  ']\n");
}

TEST(Matlab, H5pyReadsOur73File) {
    if (!have_h5py()) GTEST_SKIP() << "h5py is not installed";
    TempDir dir;
    Fixture f;
    const std::string path = dir.path("ours.mat");
    ASSERT_EQ(write_sample(f, path, 12, 73), "");
    const std::string got = run_python(
        "import h5py, math\n"
        "f = h5py.File('" + path + "', 'r')\n"
        "print(sorted(f.keys()))\n"
        "print([int(v) for v in f['id'][0]])\n"
        "print(['nan' if math.isnan(v) else v for v in f['score'][0][:5]])\n"
        "print(f['city'][:, 1].tobytes().decode('utf-16-le').rstrip())\n",
        dir);
    EXPECT_EQ(got,
              "['bad_name', 'born', 'city', 'id', 'score', 'stamp']\n"
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n"
              "[0.0, 0.25, 0.5, 'nan', 1.0]\n"
              "K\xC3\xB8" "benhavn \xF0\x9F\x98\x80\n");
}

// Texts written and read a few rows at a time (the slices of a long column): every row as the
// independent reader (scipy for level 5, h5py for 7.3) reads the same file, and as our reader does.
TEST(Matlab, TextsMoveInSlices) {
    const SmallSlices small(7);
    for (int version : {5, 73}) {
        SCOPED_TRACE(version);
        if (version == 5 && !have_scipy()) GTEST_SKIP() << "scipy is not installed";
        if (version == 73 && !have_h5py()) GTEST_SKIP() << "h5py is not installed";
        TempDir dir;
        Fixture f;
        const std::string path = dir.path("slices.mat");
        // Texts of every length up to 40 characters and more, non-ASCII ones, empty ones.
        RowFiller fill = [](RecordBatch &b, size_t row, int64_t r) {
            fill_row(b, row, r);
            b.set_string(row, 5, r % 11 == 0 ? std::string() : std::string(static_cast<size_t>(r % 41), static_cast<char>('a' + r % 26)) + "\xC3\xB8\xE2\x82\xAC" + std::to_string(r));
        };
        ASSERT_EQ(write_rows(*matlab::make_mat_writer(version), f, path, sample_dictionary(), 300, fill), "");
        const std::string theirs = run_python(
            version == 5 ? "import scipy.io as sio\n"
                           "m = sio.loadmat('" + path + "', uint16_codec='utf-16-le')\n"
                           "for c, i, s in zip(m['city'][:, 0], m['id'][:, 0], m['score'][:, 0]):\n"
                           "    print(c[0] if c.size else '', int(i), s)\n"
                         : "import h5py\n"
                           "f = h5py.File('" + path + "', 'r')\n"
                           "for r in range(f['city'].shape[1]):\n"
                           "    print(f['city'][:, r].tobytes().decode('utf-16-le').rstrip(' '), int(f['id'][0][r]), f['score'][0][r])\n",
            dir);
        const ReadResult r = read_all(path);
        ASSERT_TRUE(r.status) << r.status.message;
        ASSERT_EQ(r.rows, 300);
        const size_t city = version == 5 ? 5 : 2, id = version == 5 ? 0 : 3, score = version == 5 ? 1 : 4;
        std::string ours;
        for (int64_t row = 0; row < r.rows; ++row) {
            const Cell &s = r.cell(row, score);
            char num[32];
            std::snprintf(num, sizeof num, "%.17g", s.number);
            ours += r.text(row, city) + " " + std::to_string(static_cast<int64_t>(r.cell(row, id).number)) + " " +
                    (s.missing == kPresent ? std::string(num) : "nan") + "\n";
        }
        // Python prints the shortest form of a double; ours gives the same numbers.
        std::string theirs_norm;
        for (size_t at = 0; at < theirs.size();) {
            const size_t end = theirs.find('\n', at);
            std::string line = theirs.substr(at, end - at);
            const size_t sp = line.rfind(' ');
            const std::string v = line.substr(sp + 1);
            char num[32];
            std::snprintf(num, sizeof num, "%.17g", std::strtod(v.c_str(), nullptr));
            theirs_norm += line.substr(0, sp + 1) + (v == "nan" ? "nan" : num) + "\n";
            at = end + 1;
        }
        EXPECT_EQ(ours, theirs_norm);
        EXPECT_EQ(r.dict.vars[city].width, 40 + 2 + 3 + 3);  // the longest text, in UTF-8 bytes
    }
}

// Files scipy writes: vectors of every class, a matrix, a character matrix, a cell of texts, a
// shorter vector, and a structure we leave out; plain and compressed. Texts are read three rows
// at a time, so that every text array spans two slices.
TEST(Matlab, WeReadScipyFiles) {
    if (!have_scipy()) GTEST_SKIP() << "scipy is not installed";
    const SmallSlices small(3);
    TempDir dir;
    ASSERT_EQ(run_python("import scipy.io as sio, numpy as np\n"
                         "d = {'x': np.array([1.5, np.nan, -2.0, 1e300]),\n"
                         "     'n': np.array([[1, 2, 3, 4]], dtype=np.int16),\n"
                         "     'u': np.array([200, 0, 255, 7], dtype=np.uint8),\n"
                         "     'b': np.array([True, False, True, True]),\n"
                         "     'm': np.array([[1, 10], [2, 20], [3, 30], [4, 40]], dtype=np.float32),\n"
                         "     'c': np.array(['ab', 'c ', 'de', 'fg']),\n"
                         "     't': np.array(['\\u00e9t\\u00e9', '', 'long text here', 'z'], dtype=object),\n"
                         "     's': np.array([7.0, 8.0]),\n"
                         "     'st': {'f': 1}}\n"
                         "sio.savemat('" + dir.path("plain.mat") + "', d)\n"
                         "sio.savemat('" + dir.path("zipped.mat") + "', d, do_compression=True)\n",
                         dir),
              "");
    for (const char *name : {"plain.mat", "zipped.mat"}) {
        SCOPED_TRACE(name);
        Fixture f;
        ReadResult r = read_all(dir.path(name), &f);
        ASSERT_TRUE(r.status) << r.status.message;
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"x", "n", "u", "b", "m_1", "m_2", "c", "t", "s"}));
        ASSERT_EQ(r.rows, 4);
        EXPECT_EQ(r.cell(0, 0).number, 1.5);
        EXPECT_EQ(r.cell(1, 0).missing, kSysMissing);
        EXPECT_EQ(r.cell(3, 0).number, 1e300);
        EXPECT_EQ(r.cell(3, 1).number, 4.0);
        EXPECT_EQ(r.cell(0, 2).number, 200.0);
        EXPECT_EQ(r.cell(1, 3).number, 0.0);
        EXPECT_EQ(r.cell(2, 4).number, 3.0);
        EXPECT_EQ(r.cell(2, 5).number, 30.0);
        EXPECT_EQ(r.text(1, 6), "c");  // a character matrix pads its rows with blanks
        EXPECT_EQ(r.text(0, 7), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(r.text(2, 7), "long text here");
        EXPECT_EQ(r.cell(1, 8).number, 8.0);
        EXPECT_EQ(r.cell(2, 8).missing, kSysMissing);  // padded
        std::string all;
        for (const std::string &w : f.warnings) all += w + "\n";
        EXPECT_TRUE(f.warned("1 Matlab variable(s) left out")) << all;
        EXPECT_TRUE(f.warned("1 Matlab column(s) shorter"));
    }
}

// Every row of what our reader read, a line each: numbers as %.17g ("nan" when missing), texts as
// they are, the columns in the dictionary's order and parted by '|'.
std::string rows_as_text(const ReadResult &r) {
    std::string out;
    for (int64_t row = 0; row < r.rows; ++row) {
        for (size_t c = 0; c < r.dict.vars.size(); ++c) {
            if (c > 0) out += '|';
            if (r.dict.vars[c].source_type == kVString) {
                out += r.text(row, c);
                continue;
            }
            const Cell &cell = r.cell(row, c);
            char num[32];
            std::snprintf(num, sizeof num, "%.17g", cell.number);
            out += cell.missing == kPresent ? num : "nan";
        }
        out += '\n';
    }
    return out;
}

// The same in Python, for the independent reader's side of a comparison.
const char *const kPythonRows =
    "def num(v):\n"
    "    v = float(v)\n"
    "    return 'nan' if v != v else '%.17g' % v\n"
    "def show(cols):\n"
    "    for row in zip(*cols):\n"
    "        print('|'.join(row))\n";

// A file scipy writes of every kind of array the reader takes, 300 rows, plain and compressed:
// a column vector of doubles, a row vector of int32, a 1-D uint8 array (a row), logicals, a
// single-precision matrix, a character matrix of texts of many widths, a cell column of the same
// texts. Read by us a few rows at a time (a compressed vector inflated on the way, a compressed
// matrix and character matrix from a scratch file), every row as scipy reads it, and again after
// a rewind.
TEST(Matlab, EveryKindOfLevel5ArrayAsScipyReadsIt) {
    if (!have_scipy()) GTEST_SKIP() << "scipy is not installed";
    const SmallSlices small(7);
    TempDir dir;
    for (const char *zipped : {"0", "1"}) {
        SCOPED_TRACE(zipped);
        const std::string path = dir.path(std::string("kinds") + zipped + ".mat");
        const std::string theirs = run_python(
            std::string(kPythonRows) +
                "import scipy.io as sio, numpy as np, sys\n"
                "n = 300\n"
                "r = np.arange(n)\n"
                "texts = ['' if i % 11 == 0 else 'x' * (i % 37) + '\\u00e9\\u20ac' + str(i) for i in range(n)]\n"
                "d = {'f': np.where(r % 7 == 3, np.nan, r * 0.25).reshape(-1, 1),\n"
                "     'row': (r * 3 - 400).astype(np.int32).reshape(1, -1),\n"
                "     'u': (r % 256).astype(np.uint8),\n"
                "     'b': r % 3 == 0,\n"
                "     'm': np.stack([r * 1.5, -r, r % 5], axis=1).astype(np.float32),\n"
                "     'c': np.array(texts),\n"
                "     't': np.array(texts, dtype=object).reshape(-1, 1)}\n"
                "sio.savemat(sys.argv[1], d, do_compression=sys.argv[2] == '1')\n"
                "m = sio.loadmat(sys.argv[1], uint16_codec='utf-16-le')\n"
                "show([[num(v) for v in m['f'][:, 0]], [num(v) for v in m['row'][0]], [num(v) for v in m['u'][0]],\n"
                "      [num(v) for v in m['b'][0]]] + [[num(v) for v in m['m'][:, j]] for j in range(3)] +\n"
                "     [[s.rstrip(' ') for s in m['c']], [c[0] if c.size else '' for c in m['t'][:, 0]]])\n",
            dir, path + " " + zipped);
        ASSERT_NE(theirs.find("nan"), std::string::npos) << theirs;
        Fixture f;
        const ReadResult r = read_all(path, &f);
        ASSERT_TRUE(r.status) << r.status.message;
        std::vector<std::string> names;
        for (const Variable &v : r.dict.vars) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"f", "row", "u", "b", "m_1", "m_2", "m_3", "c", "t"}));
        EXPECT_EQ(rows_as_text(r), theirs);
        EXPECT_EQ(r.dict.vars[3].target_type, kTByte);
        EXPECT_EQ(r.dict.vars[8].width, 36 + 2 + 3 + 3);  // the longest text, in UTF-8 bytes
        Status st;
        auto reader = matlab::open_mat_reader(path, f.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        RecordBatch b;
        expect_rewind_reads_all_again(*reader, f.ctx, 300, b);
    }
}

// A level 5 file in the other byte order ("MI"), laid out here byte by byte, plain and with every
// array compressed: doubles, int16, singles, a uint8 vector kept in its tag, a character matrix,
// a cell column with an empty text. Every row as scipy reads the same file.
TEST(Matlab, OtherByteOrderAsScipyReadsIt) {
    if (!have_scipy()) GTEST_SKIP() << "scipy is not installed";
    TempDir dir;
    for (const char *zipped : {"0", "1"}) {
        SCOPED_TRACE(zipped);
        const std::string path = dir.path(std::string("big") + zipped + ".mat");
        const std::string theirs = run_python(
            std::string(kPythonRows) +
                "import struct, sys, zlib, scipy.io as sio\n"
                "def tag(t, n): return struct.pack('>II', t, n)\n"
                "def elem(t, data): return tag(t, len(data)) + data + b'\\0' * (-len(data) % 8)\n"
                "def array(cls, dims, name, *parts):\n"
                "    body = elem(6, struct.pack('>II', cls, 0)) + elem(5, struct.pack('>%di' % len(dims), *dims)) + \\\n"
                "        elem(1, name.encode()) + b''.join(parts)\n"
                "    return tag(14, len(body)) + body\n"
                "def top(raw):\n"
                "    if sys.argv[2] == '0': return raw\n"
                "    z = zlib.compress(raw)\n"
                "    return tag(15, len(z)) + z\n"
                "def chars(dims, text):\n"
                "    return array(4, dims, '', elem(4, struct.pack('>%dH' % len(text), *map(ord, text))))\n"
                "out = b'MATLAB 5.0 MAT-file, other byte order'.ljust(116) + b'\\0' * 8 + b'\\x01\\x00MI'\n"
                "out += top(array(6, [4, 1], 'x', elem(9, struct.pack('>4d', 1.5, float('nan'), -2.0, 1e300))))\n"
                "out += top(array(10, [1, 4], 'n', elem(3, struct.pack('>4h', 1, -2, 300, -32768))))\n"
                "out += top(array(7, [4, 1], 's', elem(7, struct.pack('>4f', 0.1, 2.5, -3.0, 1e30))))\n"
                "out += top(array(9, [4, 1], 'u', struct.pack('>I', 4 << 16 | 2) + bytes([200, 0, 255, 7])))\n"
                "out += top(array(4, [4, 2], 'c', elem(4, struct.pack('>8H', *map(ord, 'acdfb eg')))))\n"
                "out += top(array(1, [4, 1], 't', chars([1, 2], 'ab'), chars([0, 0], ''), chars([1, 3], '\\u00e9 z'),\n"
                "                 chars([1, 1], 'q')))\n"
                "open(sys.argv[1], 'wb').write(out)\n"
                "m = sio.loadmat(sys.argv[1], uint16_codec='utf-16-be')\n"
                "show([[num(v) for v in m['x'][:, 0]], [num(v) for v in m['n'][0]], [num(v) for v in m['s'][:, 0]],\n"
                "      [num(v) for v in m['u'][:, 0]], [s.rstrip(' ') for s in m['c']],\n"
                "      [c[0] if c.size else '' for c in m['t'][:, 0]]])\n",
            dir, path + " " + zipped);
        ASSERT_NE(theirs.find("nan"), std::string::npos) << theirs;
        const ReadResult r = read_all(path);
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(rows_as_text(r), theirs);
    }
}

// A 7.3 file laid out as Matlab lays it out, made by h5py: vectors and a matrix of numbers (one
// counting the rows), a character matrix, a cell column of texts (references to character arrays
// in "#refs#", empty texts marked empty, blanks kept), a structure and a cell holding a number
// (both left out). Read by us a few rows at a time, every row as h5py reads the same file.
TEST(Matlab, Version73CellsAndNumbersAsH5pyReadsThem) {
    if (!have_h5py()) GTEST_SKIP() << "h5py is not installed";
    const SmallSlices small(7);
    TempDir dir;
    const std::string path = dir.path("cells73.mat");
    const std::string theirs = run_python(
        std::string(kPythonRows) +
            "import h5py, numpy as np, sys\n"
            "n = 300\n"
            "r = np.arange(n)\n"
            "texts = ['' if i % 11 == 0 else 'y' * (i % 23) + ' \\u00e9\\u20ac ' + str(i) + ' ' * (i % 3) for i in range(n)]\n"
            "f = h5py.File(sys.argv[1], 'w', userblock_size=512)\n"
            "def put(name, data, cls, where=f):\n"
            "    ds = where.create_dataset(name, data=data)\n"
            "    ds.attrs['MATLAB_class'] = np.bytes_(cls)\n"
            "    return ds\n"
            "put('a', r.astype(np.uint16).reshape(1, -1), 'uint16')\n"
            "put('f', np.where(r % 7 == 3, np.nan, r * 0.25).reshape(1, -1), 'double')\n"  // n x 1
            "put('row', (r * 3 - 400).astype(np.int32).reshape(-1, 1), 'int32')\n"          // 1 x n
            "put('b', (r % 3 == 0).astype(np.uint8).reshape(1, -1), 'logical')\n"
            "put('m', np.stack([r * 1.5, -r, r % 5]), 'double')\n"                          // n x 3
            "w = max(len(t) for t in texts)\n"
            "chars = np.array([[ord(ch) for ch in t.ljust(w)] for t in texts], dtype=np.uint16)\n"
            "put('c', chars.T.copy(), 'char').attrs['MATLAB_int_decode'] = np.int32(2)\n"
            "refs = f.create_group('#refs#')\n"
            "cells = []\n"
            "for i, t in enumerate(texts):\n"
            "    if t:\n"
            "        ds = put('t%d' % i, np.array([[ord(ch)] for ch in t], dtype=np.uint16), 'char', refs)\n"
            "        ds.attrs['MATLAB_int_decode'] = np.int32(2)\n"
            "    else:\n"
            "        ds = put('t%d' % i, np.array([1, 0], dtype=np.uint64), 'char', refs)\n"
            "        ds.attrs['MATLAB_empty'] = np.uint8(1)\n"
            "    cells.append(ds.ref)\n"
            "put('t', np.array([cells], dtype=h5py.ref_dtype), 'cell')\n"
            "put('mixed', np.array([[put('num', np.array([[1.0]]), 'double', refs).ref]], dtype=h5py.ref_dtype), 'cell')\n"
            "s = f.create_group('st')\n"
            "s.attrs['MATLAB_class'] = np.bytes_('struct')\n"
            "put('x', np.array([[1.0]]), 'double', s)\n"
            "f.close()\n"
            "with open(sys.argv[1], 'r+b') as out:\n"
            "    out.write(b'MATLAB 7.3 MAT-file'.ljust(124) + b'\\x00\\x02IM')\n"
            "g = h5py.File(sys.argv[1], 'r')\n"
            "def text(ds):\n"
            "    return '' if 'MATLAB_empty' in ds.attrs else ds[()].astype('<u2').tobytes().decode('utf-16-le')\n"
            "show([[num(v) for v in g['a'][0]], [num(v) for v in g['b'][0]], [g['c'][:, i].astype('<u2').tobytes().decode('utf-16-le').rstrip(' ') for i in range(n)],\n"
            "      [num(v) for v in g['f'][0]]] + [[num(v) for v in g['m'][j]] for j in range(3)] +\n"
            "     [[num(v) for v in g['row'][:, 0]], [text(g[ref]) for ref in g['t'][0]]])\n",
        dir, path);
    ASSERT_NE(theirs.find("nan"), std::string::npos) << theirs;
    Fixture f;
    const ReadResult r = read_all(path, &f);
    ASSERT_TRUE(r.status) << r.status.message;
    std::vector<std::string> names;
    for (const Variable &v : r.dict.vars) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "f", "m_1", "m_2", "m_3", "row", "t"}));
    EXPECT_EQ(rows_as_text(r), theirs);
    EXPECT_EQ(r.dict.vars[1].target_type, kTByte);
    EXPECT_TRUE(f.warned("2 Matlab variable(s) left out")) << (f.warnings.empty() ? "" : f.warnings[0]);
    Status st;
    auto reader = matlab::open_mat_reader(path, f.ctx, st);
    ASSERT_TRUE(reader) << st.message;
    RecordBatch b;
    expect_rewind_reads_all_again(*reader, f.ctx, 300, b);
}

}  // namespace

namespace {

// Through the engine's interface, as the programs write: the output goes through the engine's own
// output files (a temporary that may have no name until the transfer ends).
TEST(Matlab, BothVersionsThroughTheEnginesOutputFiles) {
    TempDir dir;
    const std::string in = dir.path("in.csv");
    api_test::write_file(in, "x,s\n1,ab\n2.5,cd\n");
    for (int code : {QXF_MATLAB, QXF_MATLAB7}) {
        SCOPED_TRACE(code);
        const std::string out = dir.path("out" + std::to_string(code) + ".mat");
        api_test::Env env;
        ASSERT_EQ(api_test::open_delimited(env.h, in), 2) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_OpenOutFile(env.h, code, out.c_str()), 0) << QX_GetErrorMsg(env.h);
        EXPECT_EQ(QX_TransferNRecords(env.h, 10), 2) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
        const ReadResult back = read_all(out);
        ASSERT_TRUE(back.status) << back.status.message;
        EXPECT_EQ(back.rows, 2);
        size_t s = 0;  // a 7.3 file lists its variables by name
        while (s < back.dict.vars.size() && back.dict.vars[s].name != "s") ++s;
        ASSERT_LT(s, back.dict.vars.size());
        EXPECT_EQ(back.text(1, s), "cd");
    }
}

}  // namespace
