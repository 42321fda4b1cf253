// The same transfers by the real qx with one worker thread and with several: every output file
// byte for byte, the messages and the exit status alike. The generated input is a few batches
// long, so that several batches are in flight at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

// Runs a command file in a folder of its own that holds big.csv; `stretch`, when given, sets
// the bytes of the stretches the readers' workers take (QX_DELIMITED_CHUNK, QX_XLSX_STRETCH).
Outcome run_with(const char *workers, const std::string &statements, const std::vector<std::string> &outputs,
                 const std::map<std::string, std::string> &stretch = {})
{
    TempDir dir;
    qx_test::write_file(dir / "big.csv", big_csv());
    qx_test::write_file(dir / "job.qxcmd", statements + "quit\n");
    std::map<std::string, std::string> env = {{"QX_WORKERS", workers},
                                              {"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    env.insert(stretch.begin(), stretch.end());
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
            Outcome many = run_with(workers, c.statements, c.outputs,
                                    *chunk != '\0' ? std::map<std::string, std::string>{{"QX_DELIMITED_CHUNK", chunk}}
                                                    : std::map<std::string, std::string>{});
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

// ---- Workbooks ---------------------------------------------------------------------------------

const char kZipFolder[] = R"(import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
for root, _, files in os.walk(src):
    for f in sorted(files):
        p = os.path.join(root, f)
        z.write(p, os.path.relpath(p, src))
z.close()
)";

// An .xlsx of one sheet, `sheet` the whole XML of its part: shared texts 0-5; cell style 1 a
// date, 2 a date-time, 3 a time of day.
std::string write_xlsx(const TempDir &dir, const std::string &name, const std::string &sheet, bool date1904)
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string rels = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const std::map<std::string, std::string> parts = {
        {"_rels/.rels", "<Relationships " + rels + "><Relationship Id=\"r1\" Type=\"" + rel +
                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships " + rels + "><Relationship Id=\"r1\" Type=\"" + rel +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"r2\" Type=\"" + rel +
             "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"r3\" Type=\"" + rel +
             "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel.substr(0, rel.size() - 1) + "\"><workbookPr" +
                                (date1904 ? " date1904=\"1\"" : "") +
                                "/><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/sharedStrings.xml", "<sst " + ns + "><si><t>alpha</t></si><si><t>beta, \"b\"</t></si><si><t>gamma</t></si>"
                                 "<si><r><t>del</t></r><r><t>ta</t></r></si><si><t>x_x0041_y</t></si><si><t></t></si></sst>"},
        {"xl/styles.xml", "<styleSheet " + ns + "><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                          "formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                          "<xf numFmtId=\"164\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    const std::string folder = dir / (name + ".parts");
    for (const auto &[part, xml] : parts) {
        const std::string path = folder + "/" + part;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        qx_test::write_file(path, xml);
    }
    const std::string book = dir / name;
    RunResult zipped = qx_test::run_program("/usr/bin/python3", {"-c", kZipFolder, folder, book}, dir.path, {});
    EXPECT_EQ(zipped.status, 0) << zipped.err;
    return book;
}

// A sheet of a names row and 240 rows, written in the ways workbooks write them: rows and cells
// with and without addresses, gaps, a row out of order, empty rows, shared and inline texts
// (with a phonetic guide and escapes), dates by their styles, booleans, errors, a text where a
// column has numbers; LF and CR LF between rows, line ends inside some rows, a part after the
// rows. `p` prefixes every element name; `extra` is put before row `at` (-1: a sheet without rows).
std::string sheet_xml(const std::string &p, int at, const std::string &extra)
{
    const std::string ns = p.empty() ? "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
                                     : "xmlns:" + p.substr(0, p.size() - 1) +
                                           "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + p + "worksheet " + ns +
                    ">\n<" + p + "dimension ref=\"A1:H300\"/>\n<" + p + "sheetData>\n<" + p + "row r=\"1\">";
    for (const char *name : {"id", "name", "note", "born", "stamp", "flag", "ratio", "clock"})
        s += "<" + p + "c t=\"inlineStr\"><" + p + "is><" + p + "t>" + name + "</" + p + "t></" + p + "is></" + p + "c>";
    s += "</" + p + "row>\n";
    int64_t r = 2;
    for (int i = 1; i <= 240; ++i, ++r) {
        if (i == at) s += extra;
        if (i % 37 == 0) r += 3;                                  // a gap of blank rows
        if (i % 41 == 0) s += "<" + p + "row r=\"" + std::to_string(r++) + "\"/>";  // an empty row
        const bool addressed = i % 3 != 0;
        auto cell = [&](const char *col, const std::string &attrs, const std::string &inner) {
            const std::string ref = addressed ? std::string(" r=\"") + col + std::to_string(r) + "\"" : "";
            return "<" + p + "c" + ref + attrs + ">" + inner + "</" + p + "c>";
        };
        auto v = [&](const std::string &text) { return "<" + p + "v>" + text + "</" + p + "v>"; };
        std::string row = "<" + p + "row" + (i % 5 == 0 ? std::string() : " r=\"" + std::to_string(i == 77 ? 5 : r) + "\"") +
                          " spans=\"1:8\">";
        row += cell("A", "", v(std::to_string(i)));
        row += cell("B", " t=\"s\"", v(std::to_string(i % 6)));
        if (i % 4 == 0)
            row += cell("C", " t=\"str\"", v("tab_x0009_" + std::to_string(i)));
        else if (i % 7 != 0 || !addressed)
            row += cell("C", " t=\"inlineStr\"", "<" + p + "is><" + p + "t>in " + std::to_string(i) + "</" + p + "t><" + p +
                                                   "rPh><" + p + "t>ph</" + p + "t></" + p + "rPh></" + p + "is>");
        if (i % 13 == 0) row += "\n";
        row += cell("D", " s=\"1\"", v(std::to_string(20000 + i * 37)));
        row += cell("E", " s=\"2\"", v(std::to_string(40000 + i) + "." + std::to_string(i * 7 % 100) + "25"));
        row += cell("F", " t=\"b\"", v(std::to_string(i % 2)));
        row += i % 11 == 0 ? cell("G", " t=\"e\"", v("#N/A")) : cell("G", "", v(std::to_string(i * 0.125 - 3)));
        row += i == 200 ? cell("H", " t=\"str\"", v("late text")) : cell("H", " s=\"3\"", v(std::to_string(i % 24) + "e-2"));
        s += row + "</" + p + "row>" + (i % 2 ? "\n" : "\r\n");
    }
    s += "</" + p + "sheetData>\n<" + p + "mergeCells count=\"1\"><" + p + "mergeCell ref=\"A1:B1\"/></" + p +
         "mergeCells>\n</" + p + "worksheet>\n";
    return s;
}

// A sheet's rows are parsed on the workers in stretches that end at a row's end (one row each,
// some 700 bytes, and the reader's own lengths); what a stretch cannot hold (comments, CDATA,
// processing instructions) and every fault are read in order. The schema (types, widths, case
// count), the records, the messages and the lines or records they name are the same as with one
// worker.
TEST(WorkerOutputs, WorkbookSheetsReadOnWorkersAsInOrder)
{
    TempDir dir;
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<x>";
    for (int i = 0; i < 300; ++i) deep += "</x>";
    const struct Case {
        const char *what;
        std::string prefix;
        bool date1904;
        int at;
        std::string extra;
        std::string message;  // of a failure; "" when the copy succeeds
    } cases[] = {
        {"plain", "", false, 0, "", ""},
        {"prefixed names, the 1904 system", "x:", true, 0, "", ""},
        {"a comment, CDATA and a processing instruction among the rows", "", false, 100,
         "<!-- </row> -->\n<row><c><v><![CDATA[42]]></v></c></row><?note </row>?>", ""},
        {"broken XML", "", false, 150, "<row><c><v>1</v></row>\n", "is not well-formed XML: mismatched tag"},
        {"a cell address that is none", "", false, 150, "<row><c r=\"1A\"><v>1</v></c></row>",
         "a cell has the address \"1A\""},
        {"elements nested too deeply", "", false, 150, deep, "nests its elements too deeply"},
        {"a shared text the workbook does not have", "", false, 150, "<row><c t=\"s\"><v>999</v></c></row>",
         "a cell names shared text 999"},
        {"no number where one belongs", "", false, 150, "<row><c><v>12abc</v></c></row>", "where a number belongs"},
        {"the sheet's deflated bytes damaged", "", false, 0, "", "xl/worksheets/sheet1.xml"},
        {"a sheet without rows (an empty sheetData element)", "", false, -1, "", "holds no data"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book =
            write_xlsx(dir, "b" + std::to_string(n++) + ".xlsx",
                       c.at >= 0 ? sheet_xml(c.prefix, c.at, c.extra)
                                 : "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<sheetData/><pageMargins left=\"0.7\"/></worksheet>",
                       c.date1904);
        if (c.message == "xl/worksheets/sheet1.xml") {
            std::string bytes = qx_test::read_file(book);
            const size_t at = bytes.find("xl/worksheets/sheet1.xml") + 2000;
            ASSERT_LT(at + 64, bytes.size());
            for (size_t i = at; i < at + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
            qx_test::write_file(book, bytes);
        }
        const std::string statements = "set wks-blank-rows retain\ncopy " + book + " out.qxsd -y -m\n";
        const std::vector<std::string> outputs = {"out.qxsd", "out.csv"};
        Outcome one = run_with("1", statements, outputs);
        if (c.message.empty()) {
            EXPECT_EQ(one.run.status, 0) << one.run.out << one.run.err;
            EXPECT_NE(one.files["out.csv"].find("in 239"), std::string::npos);
            EXPECT_NE(one.files["out.csv"].find("late text"), std::string::npos);
        } else {
            EXPECT_NE(one.run.status, 0);
            EXPECT_NE((one.run.out + one.run.err).find(c.message), std::string::npos) << one.run.out << one.run.err;
        }
        for (const char *stretch : {"1", "700", ""}) {
            SCOPED_TRACE(std::string("stretches of ") + (*stretch != '\0' ? stretch : "the reader's") + " bytes");
            Outcome many = run_with("4", statements, outputs,
                                    *stretch != '\0' ? std::map<std::string, std::string>{{"QX_XLSX_STRETCH", stretch}}
                                                     : std::map<std::string, std::string>{});
            EXPECT_EQ(one.run.status, many.run.status);
            EXPECT_EQ(one.run.out, many.run.out);
            EXPECT_EQ(one.run.err, many.run.err);
            for (const std::string &name : outputs) EXPECT_TRUE(one.files[name] == many.files[name]) << name << " differs";
        }
    }
}

}  // namespace
