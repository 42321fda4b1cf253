// What real files lose, or must not lose, on their way through qx: user-missing values, text
// beyond a character set, UTF-8 in files of a legacy set, date-times before 1900, fixed-format
// schemas and the print formats of whole numbers. The files are made by independent programs
// (PSPP syntax, R haven, pandas) and what qx writes is read back by them. A test whose program is
// not installed is skipped.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const char kPspp[] = "/usr/bin/pspp";
const char kPython[] = "/usr/bin/python3";
const char kRscript[] = "/usr/bin/Rscript";

bool installed(const char *program) { return qx_test::file_exists(program); }

bool have_pandas()
{
    TempDir d;
    return installed(kPython) &&
           qx_test::run_program(kPython, {"-c", "import pandas"}, d.path, {}).status == 0;
}

bool have_haven()
{
    TempDir d;
    return installed(kRscript) &&
           qx_test::run_program(kRscript, {"-e", "library(haven)"}, d.path, {}).status == 0;
}

// A PSPP syntax that makes m.sav: a number with a range and a value declared missing and value
// labels on some of them, a string with a missing value, a number with one missing value.
const char kMissingSyntax[] = "DATA LIST LIST /x (F8.0) s (A4) d (F8.2).\n"
                              "BEGIN DATA\n"
                              "1 a 1.5\n"
                              "-9 NA 2.25\n"
                              "-1 b -99\n"
                              "-99 NA 3\n"
                              "5 c 4\n"
                              "END DATA.\n"
                              "MISSING VALUES x (-9 THRU -1, -99) /s (\"NA\", \"NONE\") /d (-99).\n"
                              "VALUE LABELS x 1 \"Yes\" -9 \"Refused\" -99 \"No answer\" /s \"NA\" \"Not asked\".\n"
                              "VARIABLE LABELS x \"Answer\".\n"
                              "SAVE OUTFILE=\"m.sav\".\n";

class LossesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
        env_["LC_ALL"] = "C.UTF-8";
    }
    RunResult Qx(const std::vector<std::string> &args)
    {
        return qx_test::run_program(kQx, args, dir_.path, env_);
    }
    // Runs the statements as a command file (quit appended).
    RunResult Script(const std::string &statements, std::vector<std::string> args = {})
    {
        Put("job.qxcmd", statements + "quit\n");
        args.insert(args.begin(), "job.qxcmd");
        return Qx(args);
    }
    RunResult Run(const char *program, const std::vector<std::string> &args)
    {
        return qx_test::run_program(program, args, dir_.path, {{"LC_ALL", "C.UTF-8"}});
    }
    // Runs a PSPP syntax; its output as CSV tables.
    std::string Pspp(const std::string &syntax)
    {
        Put("job.sps", syntax);
        RunResult r = Run(kPspp, {"-O", "format=csv", "-o", "pspp.csv", "job.sps"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return Get("pspp.csv");
    }
    // The dictionary (variables, missing values, value labels) and the data of an SPSS file as
    // PSPP shows them.
    std::string PsppView(const std::string &file)
    {
        return Pspp("GET FILE=\"" + file + "\".\nDISPLAY DICTIONARY.\nLIST.\n");
    }
    std::string Python(const std::string &code)
    {
        RunResult r = Run(kPython, {"-c", code});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    std::string R(const std::string &code)
    {
        RunResult r = Run(kRscript, {"-e", code});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    void Put(const std::string &name, const std::string &text) { qx_test::write_file(dir_ / name, text); }
    std::string Get(const std::string &name) { return qx_test::read_file(dir_ / name); }
    void MakeMissingSav()
    {
        Put("make.sps", kMissingSyntax);
        RunResult r = Run(kPspp, {"make.sps"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string lower(std::string text)
{
    for (char &ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

// The text after the first header of a PSPP table listing ("Table: Title"), up to the next table.
std::string pspp_table(const std::string &csv, const std::string &title)
{
    size_t at = csv.find("Table: " + title);
    if (at == std::string::npos) return "<no table " + title + ">";
    size_t end = csv.find("\nTable: ", at + 1);
    return csv.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// ---- user-missing values --------------------------------------------------------------------

// SPSS to SPSS to SPSS keeps every value, declaration and label, whatever the user-missing
// settings say: PSPP sees the third file as it saw the first.
TEST_F(LossesTest, UserMissingValuesSurviveSpssToSpssToSpss)
{
    if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed";
    MakeMissingSav();
    const std::string original = PsppView("m.sav");
    ASSERT_TRUE(has(original, "-9 THRU -1")) << original;
    // The string widths are kept so that the whole dictionary can be compared.
    for (const char *settings : {"", "set map-miss-extended yes\n", "set user-missing first\n",
                                 "set map-miss-extended yes\nset map-miss-labels yes\n"}) {
        SCOPED_TRACE(settings);
        RunResult r = Script("set preserve-str-width yes\n" + std::string(settings) +
                             "copy m.sav m2.sav -y\ncopy m2.sav m3.sav -y\n" +
                             "copy m3.sav m4.por -y\ncopy m4.por m5.sav -y\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        // (A portable file holds names in upper case, as PSPP writes them too.)
        for (const char *copy : {"m3.sav", "m5.sav"}) {
            const std::string view = PsppView(copy);
            const bool through_por = std::string(copy) == "m5.sav";
            for (const char *table : {"Variables", "Value Labels", "Data List"})
                EXPECT_EQ(through_por ? lower(pspp_table(view, table)) : pspp_table(view, table),
                          through_por ? lower(pspp_table(original, table)) : pspp_table(original, table))
                    << copy;
        }
    }
    // Narrowed to its longest value (2 bytes), the string still declares "NONE" whole.
    RunResult r = Qx({"m.sav", "n.sav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string vars = pspp_table(PsppView("n.sav"), "Variables");
    EXPECT_TRUE(has(vars, "A4,A4,") && has(vars, "NONE")) << vars;
}

// An output that cannot declare user-missing values gets them as the setting says, with one
// warning per variable and the line after the summary at the default level.
TEST_F(LossesTest, UserMissingValuesToStataAsTheSettingsSay)
{
    if (!installed(kPspp) || !have_pandas()) GTEST_SKIP() << "pspp or pandas is not installed";
    MakeMissingSav();
    const std::string read_back =
        "import pandas as pd\n"
        "r = pd.read_stata('m.dta', convert_missing=True, convert_categoricals=False)\n"
        "print('|'.join(str(v) for v in r['x']))\n"
        "print('|'.join(repr(v) for v in r['s']))\n"
        "print('|'.join(str(v) for v in r['d']))\n";
    // Three variables declare missing values, and the text value labels are left out: 4 warnings;
    // with extended codes the label of .b too, unless value-label tags are preserved.
    struct Case {
        const char *settings;
        const char *x, *s, *d;
        const char *warnings;
    } cases[] = {
        {"", "1|.|.|.|5", "'a'|''|'b'|''|'c'", "1.5|2.25|.|3.0|4.0", "4 warnings"},
        {"set user-missing first\n", "1|.|.|-99|5", "'a'|''|'b'|''|'c'", "1.5|2.25|.|3.0|4.0", "4 warnings"},
        {"set user-missing none\n", "1|-9|-1|-99|5", "'a'|'NA'|'b'|'NA'|'c'", "1.5|2.25|-99.0|3.0|4.0", "4 warnings"},
        {"set map-miss-extended yes\n", "1|.a|.a|.b|5", "'a'|''|'b'|''|'c'", "1.5|2.25|.a|3.0|4.0", "5 warnings"},
        {"set map-miss-extended yes\nset preserve-tag-sets yes\n", "1|.a|.a|.b|5", "'a'|''|'b'|''|'c'",
         "1.5|2.25|.a|3.0|4.0", "4 warnings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        RunResult r = Script(std::string(c.settings) + "copy m.sav m.dta -y\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, std::string("The transfer gave ") + c.warnings)) << r.err;
        std::string out = Python(read_back);
        // pandas shows Stata's missing values as its own objects: "." and ".a" are what they print.
        EXPECT_EQ(out, std::string(c.x) + "\n" + c.s + "\n" + c.d + "\n");
    }
    // On the command line (quiet level 1) the line says how to see them.
    RunResult q = Qx({"m.sav", "m.dta", "-y"});
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.err, "The transfer gave 4 warnings: not everything was carried over as it was (-v shows them).\n");
    RunResult v = Qx({"m.sav", "m.dta", "-y", "-v"});
    EXPECT_TRUE(has(v.err, "Variable x: its user-missing values (-9 thru -1, -99) became system missing")) << v.err;
    EXPECT_TRUE(has(v.err, "Variable s: its user-missing values (\"NA\", \"NONE\") became blank")) << v.err;
    EXPECT_TRUE(has(v.err, "The transfer gave 4 warnings (above)")) << v.err;
}

// ---- character sets -------------------------------------------------------------------------

// Text a release before 118 cannot hold is substituted, counted in the encoding summary at the
// default level, and the warning names the release that keeps it; release 118 keeps it, and
// Stata 118 to Stata 118 reads back identical in pandas.
TEST_F(LossesTest, TextBeyondTheOutputSetIsCountedAndRelease118KeepsIt)
{
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    Put("tok.csv", "id,city\n1,\xE6\x9D\xB1\xE4\xBA\xAC\n2,Zo\xC3\xAB\n");
    RunResult r = Qx({"tok.csv", "tok.dta"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Total number of substituted bytes")) << r.err;
    EXPECT_TRUE(has(r.err, "1 warning:")) << r.err;
    r = Qx({"tok.csv", "tok.dta", "-y", "-v"});
    EXPECT_TRUE(has(r.err, "release 118 (set out-version 14) keeps all text")) << r.err;

    r = Script("set out-version 14\ncopy tok.csv a.dta -y\ncopy a.dta b.dta -y\ncopy b.dta c.dta -y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "substituted")) << r.err;
    const std::string show = "import pandas as pd\n"
                             "for f in ['a.dta', 'c.dta']:\n"
                             "    r = pd.read_stata(f)\n"
                             "    print(list(r['city']), list(r['id']))\n";
    EXPECT_EQ(Python(show), "['\xE6\x9D\xB1\xE4\xBA\xAC', 'Zo\xC3\xAB'] [1, 2]\n"
                            "['\xE6\x9D\xB1\xE4\xBA\xAC', 'Zo\xC3\xAB'] [1, 2]\n");
}

// Stata 118 with value labels, variable labels and extended missing values, written by pandas,
// through qx twice: pandas reads back the same.
TEST_F(LossesTest, Stata118ToStata118ReadsBackIdentical)
{
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    Python("import pandas as pd, numpy as np\n"
           "df = pd.DataFrame({'x': [1.0, 2.0, np.nan, 2.0], 'city': ['\xE6\x9D\xB1\xE4\xBA\xAC', 'K\xC3\xB6ln', "
           "'', 'Zo\xC3\xAB']})\n"
           "df.to_stata('p.dta', version=118, write_index=False, variable_labels={'x': 'Antwort \xE2\x80\x93 "
           "ja/nein', 'city': 'Stadt'}, value_labels={'x': {1: 'ja', 2: 'nein'}})\n");
    RunResult r = Script("set out-version 14\nset preserve-tag-sets yes\ncopy p.dta q.dta\ncopy q.dta s.dta\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string show = "import pandas as pd\n"
                             "for f in ['p.dta', 's.dta']:\n"
                             "    with pd.io.stata.StataReader(f) as rd:\n"
                             "        d = rd.read(convert_categoricals=False)\n"
                             "        print(d.to_dict('list'), rd.variable_labels(), rd.value_labels())\n";
    std::vector<std::string> lines;
    std::string out = Python(show);
    size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, nl + 1), out.substr(nl + 1)) << out;
}

// Texts of files that name no character set but hold UTF-8 (R haven writes UTF-8 into Stata
// release 117 and SAS transport files) are read as UTF-8; a byte the legacy set lacks is
// substituted and counted, the read goes on, and "stop" names the variable and the record.
TEST_F(LossesTest, Utf8InLegacyFilesIsReadAsUtf8)
{
    if (!have_haven()) GTEST_SKIP() << "R haven is not installed";
    R("library(haven)\n"
      "df <- data.frame(id=1:3, city=c('Zo\xC3\xAB', '\xE6\x9D\xB1\xE4\xBA\xAC', 'K\xC3\xB6ln'))\n"
      "attr(df$city, 'label') <- 'Stadt \xE2\x80\x93 Name'\n"
      "write_dta(df, 'h117.dta', version=13)\n"
      "write_xpt(df, 'h8.xpt', version=8)\n"
      "write_xpt(df, 'h5.xpt', version=5)\n");
    for (const char *file : {"h117.dta", "h8.xpt", "h5.xpt"}) {
        SCOPED_TRACE(file);
        RunResult r = Qx({file, "out.csv", "-y", "-v"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Get("out.csv"), "\"id\",\"city\"\n1,\"Zo\xC3\xAB\"\n2,\"\xE6\x9D\xB1\xE4\xBA\xAC\"\n"
                                  "3,\"K\xC3\xB6ln\"\n");
    }
    // The label reaches an SPSS file intact.
    RunResult r = Qx({"h117.dta", "h.sav", "-y"});
    ASSERT_EQ(r.status, 0) << r.err;
    if (installed(kPspp)) {
        EXPECT_TRUE(has(PsppView("h.sav"), "Stadt \xE2\x80\x93 Name"));
    }

    // A cell that is neither UTF-8 nor Windows-1252 text: "K\xC3\xB6ln" made "K\x81\xF6ln" (0x81
    // is no character of Windows-1252, 0xF6 is its o-umlaut).
    std::string bytes = Get("h117.dta");
    size_t at = bytes.find("K\xC3\xB6ln");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, "K\x81\xF6ln");
    Put("bad.dta", bytes);
    r = Qx({"bad.dta", "bad.csv", "-y"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("bad.csv"), "\"id\",\"city\"\n1,\"Zo\xC3\xAB\"\n2,\"\xE6\x9D\xB1\xE4\xBA\xAC\"\n"
                              "3,\"K?\xC3\xB6ln\"\n");
    EXPECT_TRUE(has(r.err, "Total number of substituted bytes")) << r.err;
    r = Script("set on-enc-error stop\ncopy bad.dta stop.csv\n");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "record 3")) << r.err;
    EXPECT_TRUE(has(r.err, "variable city")) << r.err;
}

// ---- dates before 1900 ----------------------------------------------------------------------

// A date-time before 30 December 1899 keeps its day and time of day from SPSS to text and from
// text to SPSS and Stata.
TEST_F(LossesTest, DateTimesBefore1900KeepTheirTimeOfDay)
{
    if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed";
    Pspp("DATA LIST LIST /t (DATETIME20) d (DATE11).\n"
         "BEGIN DATA\n"
         "\"29-DEC-1899 06:00:00\" 29-DEC-1899\n"
         "\"30-JUN-1700 06:30:00\" 30-JUN-1700\n"
         "\"31-DEC-1899 23:00:00\" 01-JAN-1900\n"
         "END DATA.\n"
         "SAVE OUTFILE=\"dt.sav\".\n");
    RunResult r = Qx({"dt.sav", "dt.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("dt.csv"), "\"t\",\"d\"\n12/29/1899 06:00:00,12/29/1899\n06/30/1700 06:30:00,06/30/1700\n"
                             "12/31/1899 23:00:00,01/01/1900\n");

    Put("in.csv", "id,t\n1,1899-12-29 06:00:00\n2,1700-06-30 06:30:00\n3,1899-12-30 00:00:01\n");
    r = Qx({"in.csv", "in.sav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string list = pspp_table(PsppView("in.sav"), "Data List");
    EXPECT_TRUE(has(list, "29-DEC-1899 06:00:00")) << list;
    EXPECT_TRUE(has(list, "30-JUN-1700 06:30:00")) << list;
    EXPECT_TRUE(has(list, "30-DEC-1899 00:00:01")) << list;
    if (have_pandas()) {
        r = Script("set out-version 14\ncopy in.csv in.dta\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Python("import pandas as pd\nprint([str(t) for t in pd.read_stata('in.dta')['t']])\n"),
                  "['1899-12-29 06:00:00', '1700-06-30 06:30:00', '1899-12-30 00:00:01']\n");
    }
}

// ---- text outputs and print formats -----------------------------------------------------------

// A fixed-format output with a QX schema holds every value exactly: widths and decimals come
// from the values, and the fields of the data file are the numbers pandas wrote, to the last bit.
TEST_F(LossesTest, FixedSchemaOutputHoldsEveryValueExactly)
{
    if (!have_pandas()) GTEST_SKIP() << "pandas is not installed";
    Python("import pandas as pd\n"
           "pd.DataFrame({'n': [1, 12345, -7], 'x': [1798.898741592, 0.1 + 0.2, -1e-07], "
           "'big': [1e300, 2.5, 123456789012.75]}).to_csv('p.csv', index=False)\n");
    RunResult r = Qx({"p.csv", "p.qxs"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Python("import pandas as pd\n"
                     "a = pd.read_csv('p.csv', float_precision='round_trip')\n"
                     "rows = [[float(f) for f in line.split()] for line in open('p.dat')]\n"
                     "print(rows == a.astype(float).values.tolist())\n"),
              "True\n");
    // qx reads the schema back to the same values: an SPSS file of them holds them too.
    r = Qx({"p.qxs", "back.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(Get("back.csv"), "12345,0.30000000000000004,2.5")) << Get("back.csv");
}

// Whole numbers of a text input get a print format without decimals in an SPSS file; numbers
// with decimals keep theirs.
TEST_F(LossesTest, WholeNumbersFromTextGetNoDecimalsInSpss)
{
    if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed";
    Put("ints.csv", "a,b,c\n1,2.5,-40\n5,3,1200\n");
    RunResult r = Qx({"ints.csv", "ints.sav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string vars = pspp_table(PsppView("ints.sav"), "Variables");
    EXPECT_TRUE(has(vars, "a,1,Scale,Input,8,Right,F1.0,F1.0")) << vars;
    EXPECT_TRUE(has(vars, "b,2,Scale,Input,8,Right,F3.1,F3.1")) << vars;
    EXPECT_TRUE(has(vars, "c,3,Scale,Input,8,Right,F4.0,F4.0")) << vars;
}

} // namespace
