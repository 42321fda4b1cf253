// The same transfers by the real qx with one worker thread and with several: every output file
// byte for byte, the messages and the exit status alike. The generated input is a few batches
// long, so that several batches are in flight at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const std::string kCorpus = std::string(QX_SOURCE_DIR) + "/tests/engine/fixtures/corpus/";

// 10,000 records: integers, decimals of 15 digits, strings with the delimiter and quotes, empty
// fields, dates, and date-times of which some have milliseconds (that the default writing
// pattern does not show: one warning at the end of the transfer).
std::string big_csv()
{
    std::string text = "id,amount,name,day,stamp\n";
    char line[256];
    for (int i = 1; i <= 10000; ++i) {
        const char *name = i % 97 == 0 ? "\"a, \"\"quoted\"\" b\"" : i % 13 == 0 ? "" : "plain";
        std::snprintf(line, sizeof line, "%d,%s,%s%d,%04d-%02d-%02d,2021-05-%02d 07:08:%02d%s\n", i,
                      i % 11 == 0 ? "" : std::to_string(i * 1.37 / 3).c_str(), name, i % 7, 1990 + i % 30,
                      1 + i % 12, 1 + i % 28, 1 + i % 28, i % 60, i % 1000 == 0 ? ".250" : "");
        text += line;
    }
    return text;
}

// A file's bytes with the moment of writing blanked out: the statistical formats record it.
std::string without_timestamp(const std::string &name, std::string bytes)
{
    auto ends_with = [&name](const char *ext) {
        std::string e = ext;
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends_with(".sav") && bytes.size() > 109) bytes.replace(92, 17, 17, '#');  // date and time
    if (ends_with(".dta")) {
        size_t at = bytes.find("<timestamp>");
        size_t end = bytes.find("</timestamp>");
        if (at != std::string::npos && end != std::string::npos && end > at) bytes.erase(at, end - at);
        // Releases before 117: 18 bytes after the counts and the data set label.
        const auto release = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[0]);
        if (release >= 105 && release <= 115 && bytes.size() > 109) bytes.replace(91, 18, 18, '#');
    }
    return bytes;
}

// A Stata file of release 118 whose records hold the edge values of every storage type: the
// integers and floating-point bit patterns around the missing codes ".", ".a" to ".z" and beyond,
// infinities and NaNs, dates, texts with NULs inside, padding of spaces or NULs, UTF-8, and a
// long text column. pandas writes the file; its data section is then overwritten in place.
const char kEdgeStata[] = R"(import struct, sys
import numpy as np, pandas as pd
n = 600
out = sys.argv[1]
frame = pd.DataFrame({
    "b": np.zeros(n, np.int8), "i": np.zeros(n, np.int16), "l": np.zeros(n, np.int32),
    "f": np.zeros(n, np.float32), "d": np.zeros(n, np.float64), "day": pd.to_datetime(["2000-01-01"] * n),
    "s": ["x" * 12] * n, "w": ["y" * 300] * n})
frame.to_stata(out, write_index=False, version=118, convert_dates={"day": "td"})
data = bytearray(open(out, "rb").read())
data_at = struct.unpack_from("<14Q", data, data.find(b"<map>") + 5)[9] + 6
byte = list(range(-128, 128))
short = [-32768, -1, 0, 1, 32739, 32740, 32741, 32742, 32743, 32766, 32767]
long_ = [-2**31, -1, 0, 2147483619, 2147483620, 2147483621, 2147483622, 2147483646, 2147483647]
floats = [0x7effffff, 0x7f000000, 0x7f000001, 0x7f0007ff, 0x7f000800, 0x7f000801, 0x7f001000, 0x7f00c800,
          0x7f00d000, 0x7f00d800, 0x7f800000, 0x7fc00000, 0x7fffffff, 0xffc00000, 0xff800000, 0x3f800000, 0x80000000, 1]
doubles = [0x7fdfffffffffffff, 0x7fe0000000000000, 0x7fe0000000000001, 0x7fe0010000000000, 0x7fe0020000000000,
           0x7fe01a0000000000, 0x7fe01b0000000000, 0x7ff0000000000000, 0x7ff8000000000000, 0xfff8000000000000,
           0x7fe0ef0000000000, 0x3ff0000000000000, 0x8000000000000000, 1, 0x7fffffffffffffff]
days = [0, -1, 2936549, -3652, 21915, 2958464]
texts = [b"ab\0cd   ", b"   \0xyz", b"x  ", b"", b" lead", b"\xc3\xa9t\xc3\xa9", b"\0" * 12, b"tab\t ", b"a" * 12]
for r in range(n):
    p = data_at + r * (1 + 2 + 4 + 4 + 8 + 8 + 12 + 300)
    struct.pack_into("<bhlLQd", data, p, byte[r % len(byte)], short[r % len(short)], long_[r % len(long_)],
                     floats[r % len(floats)], doubles[r % len(doubles)], days[r % len(days)] + 0.0)
    data[p + 27:p + 39] = texts[r % len(texts)].ljust(12, b"\0")
    data[p + 39:p + 339] = (("w%d " % r) * (r % 150)).encode()[:300].ljust(300, b" " if r % 2 else b"\0")
open(out, "wb").write(data)
)";

// The inputs the statistical cases share, made once: the edge-value Stata file and copies of
// statistical files cut short within their records.
struct StatInputs {
    TempDir dir;
    std::string edge, short_dta, short_sav, short_sas;
    StatInputs()
    {
        RunResult made = qx_test::run_program("/usr/bin/python3", {"-c", kEdgeStata, "edge.dta"}, dir.path, {});
        EXPECT_EQ(made.status, 0) << made.err;
        edge = dir / "edge.dta";
        auto cut = [this](const std::string &from, const char *name, double keep) {
            const std::string bytes = qx_test::read_file(from);
            qx_test::write_file(dir / name, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * keep)));
            return dir / name;
        };
        short_dta = cut(edge, "short.dta", 0.6);
        short_sav = cut(kCorpus + "spss/electric.sav", "short.sav", 0.7);
        short_sas = cut(kCorpus + "sas/productsales.sas7bdat", "short.sas7bdat", 0.7);
    }
};

struct Outcome {
    RunResult run;
    std::map<std::string, std::string> files;  // by name; "<missing>" when not written
};

// Runs a command file in a folder of its own that holds big.csv; `chunk`, when given, the bytes of
// the stretches the delimited reader's workers take.
Outcome run_with(const char *workers, const std::string &statements, const std::vector<std::string> &outputs,
                 const char *chunk = "")
{
    TempDir dir;
    qx_test::write_file(dir / "big.csv", big_csv());
    qx_test::write_file(dir / "job.qxcmd", statements + "quit\n");
    std::map<std::string, std::string> env = {{"QX_WORKERS", workers},
                                              {"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    if (*chunk != '\0') env["QX_DELIMITED_CHUNK"] = chunk;
    Outcome o{qx_test::run_program(kQx, {"job.qxcmd"}, dir.path, env), {}};
    for (const std::string &name : outputs) o.files[name] = without_timestamp(name, qx_test::read_file(dir / name));
    return o;
}

TEST(WorkerOutputs, OneWorkerAndFourWriteTheSame)
{
    const StatInputs in;
    const struct Case {
        const char *what;
        std::string statements;
        std::vector<std::string> outputs;
        bool fails;
        int time_warnings;  // times of the warning about milliseconds not shown
    } cases[] = {
        {"text to text, fixed, SPSS and Stata",
         "copy big.csv out.csv -y -v -m\ncopy big.csv fixed out.fix -y -v -m\ncopy big.csv out.sav -y -v -m\n"
         "copy big.csv out.dta -y -v -m\n",
         {"out.csv", "out.fix", "out.qxs", "out.sav", "out.dta"}, false, -1},
        {"text with a where filter, tabs and a missing-value text",
         "set delimiter-wr tab\nset missing-value-wr NA\ncopy big.csv out.txt -y -v -m where id > 3000\n",
         {"out.txt"}, false, 1},
        {"text into another character set", "set encoding-wr ISO-8859-1\ncopy big.csv out.csv -y -v -m\n",
         {"out.csv"}, false, 1},
        {"statistical files to text",
         "copy big.csv stat.sav -y -m\ncopy big.csv stat.dta -y -m\ncopy stat.sav a.csv -y -v -m\n"
         "copy stat.dta b.csv -y -v -m\ncopy " + kCorpus + "sas/productsales.sas7bdat c.csv -y -v -m\ncopy " +
             kCorpus + "spss/electric.sav d.csv -y -v -m\n",
         {"a.csv", "b.csv", "c.csv", "d.csv"}, false, -1},
        // Stata files of release 118 are read in blocks on the workers: records across blocks
        // (with strL cells, texts longer than 4 bytes), every edge value, and the texts of the
        // files in the corpus, to text and to the statistical formats (release 118 again, so
        // the copy is read back the same way).
        {"Stata files of release 117 on",
         "set out-version 14\nset stata-strl-limit 4\ncopy big.csv s.dta -y -m\ncopy s.dta a.csv -y -v -m\ncopy s.dta a.sav -y -m\n"
         "copy " + in.edge + " b.csv -y -v -m\ncopy " + in.edge + " b.sav -y -m\ncopy " + in.edge + " b.dta -y -m\n"
         "copy b.dta c.csv -y -v -m\ncopy " + kCorpus + "stata/stata8_117.dta d.dta -y -m\ncopy " + kCorpus +
             "stata/stata16_118.dta e.csv -y -v -m\ncopy " + kCorpus + "stata/stata6_117.dta f.sav -y -m\n",
         {"a.csv", "a.sav", "b.csv", "b.sav", "b.dta", "c.csv", "d.dta", "e.csv", "f.sav"}, false, -1},
        {"SPSS and SAS files to the statistical formats",
         "copy " + kCorpus + "spss/labelled-num-na.sav a.dta -y -m\ncopy " + kCorpus +
             "spss/electric.sav a.sav -y -m\ncopy " + kCorpus + "spss/llz.zsav b.dta -y -m\ncopy " + kCorpus +
             "sas/productsales.sas7bdat b.sav -y -m\ncopy " + kCorpus + "sas/productsales.sas7bdat c.dta -y -m\n",
         {"a.dta", "a.sav", "b.dta", "b.sav", "c.dta"}, false, -1},
        // A file cut short within its records fails at the same place with the same message.
        {"a Stata file cut short", "copy " + in.short_dta + " t.csv -y -v -m\n", {"t.csv"}, true, -1},
        {"an SPSS file cut short", "copy " + in.short_sav + " t.dta -y -v -m\n", {"t.dta"}, true, -1},
        {"a SAS file cut short", "copy " + in.short_sas + " t.sav -y -v -m\n", {"t.sav"}, true, -1},
        // Without a quote character a value holding the delimiter cannot be written: the transfer
        // stops at the same record with the same message, and leaves no output.
        {"a value the output cannot hold", "set quote-char-wr \"\"\ncopy big.csv bad.csv -y -v -m\n", {"bad.csv"},
         true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome one = run_with("1", c.statements, c.outputs);
        EXPECT_EQ(one.run.status != 0, c.fails) << one.run.out << one.run.err;
        for (const auto &[workers, chunk] : {std::pair<const char *, const char *>{"4", ""}, {"2", "4093"}}) {
            // Two workers on stretches of 4 KB: the reader's and the writer's jobs (three batches
            // of output) are in flight at once, each pool with fewer slots than there are jobs.
            SCOPED_TRACE(std::string(workers) + " workers" + (*chunk != '\0' ? ", small stretches" : ""));
            Outcome many = run_with(workers, c.statements, c.outputs, chunk);
            EXPECT_EQ(one.run.status, many.run.status);
            EXPECT_EQ(one.run.out, many.run.out);
            EXPECT_EQ(one.run.err, many.run.err);
            if (c.time_warnings >= 0) {
                EXPECT_EQ(qx_test::count_of(many.run.out + many.run.err, "fractions of a second"), c.time_warnings)
                    << many.run.out << many.run.err;
            }
            for (const std::string &name : c.outputs) {
                EXPECT_EQ(one.files[name] == "<missing>", c.fails) << name;
                EXPECT_TRUE(one.files[name] == many.files[name]) << name << " differs";
            }
        }
    }
}

}  // namespace
