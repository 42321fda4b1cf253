// What a transfer leaves when it is killed, stopped, refused or runs out of room, through the real
// qx program: the old output intact and no temporary beside it, links written through, devices
// and read-only files refused, a schema and its data file replaced only together.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "tests/qx/qx_process_support.h"

using qx_test::Child;
using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;

const char kSmall[] = "id,name,score\n1,Ann,2.5\n2,Bob,\n";

class OutputSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
        Put("in.csv", kSmall);
    }
    RunResult Qx(const std::vector<std::string> &args, const std::string &input = "")
    {
        return qx_test::run_program(kQx, args, dir_.path, env_, input);
    }
    void Put(const std::string &name, const std::string &text) { qx_test::write_file(dir_ / name, text); }
    std::string Get(const std::string &name) { return qx_test::read_file(dir_ / name); }
    std::vector<std::string> Listing()
    {
        std::vector<std::string> names;
        DIR *d = opendir(dir_.path.c_str());
        while (struct dirent *e = d != nullptr ? readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        if (d != nullptr) closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    // A delimited input of rows records, large enough that a transfer of it takes a while.
    void PutRows(const std::string &name, int rows)
    {
        std::string text = "id,name,score\n";
        text.reserve(static_cast<size_t>(rows) * 24);
        char line[64];
        for (int i = 1; i <= rows; i++) {
            snprintf(line, sizeof line, "%d,name%d,%d.25\n", i, i % 977, i % 1000);
            text += line;
        }
        Put(name, text);
    }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

int count_lines(const std::string &text) { return qx_test::count_of(text, "\n"); }

TEST_F(OutputSafetyTest, LinkAsOutputWritesItsTarget)
{
    ASSERT_EQ(mkdir((dir_ / "keep").c_str(), 0755), 0);
    Put("keep/target.csv", "old\n");
    ASSERT_EQ(symlink("keep/target.csv", (dir_ / "out.csv").c_str()), 0);
    RunResult r = Qx({"in.csv", "out.csv", "-y"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(lstat((dir_ / "out.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_NE(Get("keep/target.csv").find("\"Ann\""), std::string::npos) << Get("keep/target.csv");
}

TEST_F(OutputSafetyTest, OutputsThatMustNotBeReplacedAreRefused)
{
    ASSERT_EQ(mkfifo((dir_ / "pipe.csv").c_str(), 0644), 0);
    RunResult pipe = Qx({"in.csv", "pipe.csv", "-y"});
    EXPECT_NE(pipe.status, 0);
    EXPECT_NE(pipe.err.find("not a regular file"), std::string::npos) << pipe.err;
    struct stat st;
    ASSERT_EQ(lstat((dir_ / "pipe.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    Put("locked.csv", "keep me\n");
    ASSERT_EQ(chmod((dir_ / "locked.csv").c_str(), 0444), 0);
    RunResult locked = Qx({"in.csv", "locked.csv", "-y"});
    EXPECT_NE(locked.status, 0);
    EXPECT_NE(locked.err.find("Permission denied"), std::string::npos) << locked.err;
    EXPECT_EQ(Get("locked.csv"), "keep me\n");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "locked.csv", "pipe.csv"}));
}

TEST_F(OutputSafetyTest, LongestOutputNamesAndStaleTemporaries)
{
    // A name of 255 bytes, the longest the folder takes: its temporary fits too.
    std::string longest = std::string(251, 'x') + ".sav";
    RunResult r = Qx({"in.csv", longest, "-y"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", longest}));

    // Temporaries of writers killed earlier (this version's and earlier versions' names) go at
    // the next write of the same output; a file of another name stays.
    Put(".out.csv.qxtmp-Ab12Cd", "stale");
    Put(".~Zz9Qa", "stale");
    Put(".~other-file", "not ours");
    RunResult again = Qx({"in.csv", "out.csv", "-y"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Listing(), (std::vector<std::string>{".~other-file", "in.csv", "out.csv", longest}));
}

TEST_F(OutputSafetyTest, SchemaAndDataAreReplacedOnlyTogether)
{
    struct Case {
        const char *schema, *data;
    };
    for (Case c : {Case{"ex.qxs", "ex.dat"}, Case{"ex.qxsd", "ex.csv"}}) {
        SCOPED_TRACE(c.schema);
        unlink((dir_ / c.schema).c_str());
        Put(c.data, "someone's data\n");
        RunResult no = Qx({"in.csv", c.schema}, "n\n");
        EXPECT_NE(no.err.find(std::string("The file: ") + c.data + " exists"), std::string::npos) << no.err;
        EXPECT_EQ(Get(c.data), "someone's data\n");
        EXPECT_FALSE(qx_test::file_exists(dir_ / c.schema));

        RunResult yes = Qx({"in.csv", c.schema}, "y\n");
        EXPECT_EQ(yes.status, 0) << yes.err;
        EXPECT_NE(Get(c.data).find("Ann"), std::string::npos);
        EXPECT_TRUE(qx_test::file_exists(dir_ / c.schema));
    }
}

// Two runs that write the same schema and data at once: each pair that lands is one run's.
TEST_F(OutputSafetyTest, ConcurrentWritersNeverMixASchemaPair)
{
    PutRows("a.csv", 999);
    PutRows("b.csv", 1999);
    for (int round = 0; round < 15; round++) {
        Child a, b;
        ASSERT_TRUE(a.start(kQx, {"a.csv", "ex.qxs", "-y"}, dir_.path, env_));
        ASSERT_TRUE(b.start(kQx, {"b.csv", "ex.qxs", "-y"}, dir_.path, env_));
        ASSERT_TRUE(a.finish());
        ASSERT_TRUE(b.finish());
        ASSERT_EQ(a.status, 0) << a.err_text;
        ASSERT_EQ(b.status, 0) << b.err_text;
        std::string schema = Get("ex.qxs");
        int records = count_lines(Get("ex.dat"));
        ASSERT_TRUE(records == 999 || records == 1999) << records;
        EXPECT_NE(schema.find(std::to_string(records)), std::string::npos)
            << "round " << round << ": " << records << " records under the schema\n" << schema;
    }
}

TEST_F(OutputSafetyTest, BreakKeepsTheRecordsWrittenAndSaysSo)
{
    PutRows("big.csv", 600000);
    Put("old.csv", "old\n");
    Put("job.qxcmd", "copy big.csv old.csv -y\nquit\n");
    // One worker: with a worker a processor the transfer can end before the break comes.
    std::map<std::string, std::string> env = env_;
    env["QX_WORKERS"] = "1";
    Child child;
    ASSERT_TRUE(child.start(kQx, {"job.qxcmd"}, dir_.path, env));
    ASSERT_TRUE(child.wait_for_error_text("Transferring to"));
    child.pump(20);
    // The break key until the program ends: the first that meets the record loop stops it.
    for (int i = 0; i < 400 && child.err >= 0; i++) {
        kill(child.pid, SIGINT);
        child.pump(20);
    }
    ASSERT_TRUE(child.finish());
    const std::string marker = "old.csv holds the first ";
    size_t at = child.err_text.find(marker);
    ASSERT_NE(at, std::string::npos) << "the transfer ended before the break:\n" << child.err_text;
    EXPECT_NE(child.err_text.find("is incomplete", at), std::string::npos) << child.err_text;
    int said = atoi(child.err_text.c_str() + at + marker.size());
    EXPECT_LT(said, 600000);
    EXPECT_EQ(count_lines(Get("old.csv")), said + 1) << "the names line and the records said";
    EXPECT_EQ(Listing(), (std::vector<std::string>{"big.csv", "in.csv", "job.qxcmd", "old.csv"}));
}

// A file-size limit met only as the output is completed (a small output is written whole when it
// is closed, by the writer or from its spool): the failure is said as an error writing, like one
// met in the record loop, and counted once (the exit status is minus the errors); the old output
// stays. With one worker and with several, whose writers hold their batches until the close.
TEST_F(OutputSafetyTest, FullAtCloseIsAnErrorWritingCountedOnce)
{
    for (const char *out : {"old.csv", "old.sav"}) {
        for (const char *workers : {"1", "4"}) {
            SCOPED_TRACE(std::string(out) + ", " + workers + " workers");
            Put(out, "old\n");
            env_["QX_WORKERS"] = workers;
            Child limited;
            ASSERT_TRUE(limited.start("/usr/bin/prlimit", {"--fsize=16", kQx, "in.csv", out, "-y"}, dir_.path, env_));
            ASSERT_TRUE(limited.finish());
            const std::string said = limited.out_text + limited.err_text;
            EXPECT_EQ(limited.status, 255) << said;
            EXPECT_EQ(qx_test::count_of(said, "Error Writing: Cannot write "), 1) << said;
            EXPECT_NE(said.find("File too large"), std::string::npos) << said;
            EXPECT_EQ(Get(out), "old\n");
            unlink((dir_ / out).c_str());
        }
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.csv"});
}

// An output format as qx writes it: its engine code, the tag that names it before the output
// (none: the extension does), the output and its companion, the input, and how a finished output
// is told whole: read back by qx (from the output, or from the words in `read_back`), or, for an
// output qx does not read, by its last text.
struct KillCase {
    int code;
    const char *tag;
    std::vector<std::string> files;
    const char *input;
    std::vector<std::string> read_back = {};
    const char *last_text = nullptr;
};

const int kBigRows = 150000, kSheetRows = 8000;  // the input of sheets that hold fewer rows

std::vector<KillCase> kill_cases()
{
    return {
        {QXF_DELIMITED, "", {"out.csv"}, "big.csv"},
        {QXF_SCHEMA_FIXED, "", {"out.qxs", "out.dat"}, "big.csv"},
        {QXF_SCHEMA_DELIMITED, "", {"out.qxsd", "out.csv"}, "big.csv"},
        {QXF_SCHEMA_DATA, "qxs-dat", {"out.dat", "out.qxs"}, "big.csv", {"out.qxs"}},
        {QXF_FIXED, "fixed", {"out.fix", "out.qxs"}, "big.csv", {}, "\n"},  // with its schema
        {QXF_HTML, "", {"out.html"}, "big.csv", {}, "</html>\n"},
        {QXF_SPSS, "", {"out.sav"}, "big.csv"},
        {QXF_SPSS_PORTABLE, "", {"out.por"}, "big.csv"},
        {QXF_STATA, "", {"out.dta"}, "big.csv"},
        {QXF_SAS9, "", {"out.sas7bdat"}, "big.csv"},
        {QXF_SAS7, "sas8", {"out.sas7bdat"}, "big.csv"},
        {QXF_SAS_XPORT, "", {"out.xpt"}, "big.csv"},
        {QXF_EXCEL2007, "", {"out.xlsx"}, "big.csv"},
        {QXF_ODS, "", {"out.ods"}, "big.csv"},
        {QXF_EXCEL97, "", {"out.xls"}, "sheet.csv"},
        {QXF_EXCEL, "excel2", {"out.xls"}, "sheet.csv"},
        {QXF_123, "", {"out.wk1"}, "sheet.csv"},
        {QXF_QUATTRO, "", {"out.wq1"}, "sheet.csv"},
        {QXF_MATLAB, "", {"out.mat"}, "big.csv"},
        {QXF_MATLAB7, "matlab7", {"out.mat"}, "big.csv"},
        {QXF_RDATA, "", {"out.rdata"}, "big.csv"},
        {QXF_GRETL, "", {"out.gdt"}, "big.csv"},
        {QXF_DBASE, "", {"out.dbf"}, "big.csv"},
        {QXF_EPI_INFO, "", {"out.rec"}, "big.csv"},
        {QXF_SYSTAT, "", {"out.syd"}, "big.csv"},
        {QXF_SPLUS, "splus", {"out.sdd"}, "big.csv", {"splus", "out.sdd"}},
    };
}

// Written formats with no case of their own: the database servers write no file, and FoxPro
// tables come from the dBASE writer under a code that qx names no tag for.
const std::vector<int> kNoKillCase = {QXF_ODBC,   QXF_RSYBASE,   QXF_RORACLE, QXF_RINFORMIX, QXF_RMSSQL, QXF_ORACLE,
                                      QXF_SQLSERVER, QXF_DB2, QXF_SYBASE,  QXF_FOXPRO};

TEST(OutputSafetyCases, EveryWrittenFormatHasAKillCase)
{
    std::vector<int> covered = kNoKillCase;
    for (const KillCase &k : kill_cases()) covered.push_back(k.code);
    for (int code = 0; code < 256; code++) {
        if ((QX_EngineControl(0, QXC_FORMAT_SUPPORT, code, 0) & QXFS_WRITE) == 0) continue;
        EXPECT_NE(std::find(covered.begin(), covered.end(), code), covered.end())
            << "the engine writes format " << code << ": give it a case in kill_cases()";
    }
}

// Every output format, killed part-way at several points and run out of room: the old output is
// there as it was and nothing else is, beside it or in the temporary folder.
TEST_F(OutputSafetyTest, KilledOrFullTransfersLeaveTheOldOutput)
{
    PutRows("big.csv", kBigRows);
    PutRows("sheet.csv", kSheetRows);
    TempDir scratch;
    env_["TMPDIR"] = scratch.path;
    auto scratch_is_empty = [&] {
        DIR *d = opendir(scratch.path.c_str());
        int entries = 0;
        while (struct dirent *e = d != nullptr ? readdir(d) : nullptr) entries += e->d_name[0] != '.' ? 1 : 0;
        if (d != nullptr) closedir(d);
        return entries == 0;
    };
    for (const KillCase &f : kill_cases()) {
        SCOPED_TRACE(std::to_string(f.code) + " " + f.files[0]);
        for (const std::string &file : f.files) Put(file, "old " + file + "\n");
        std::vector<std::string> expected = {"big.csv", "in.csv", "sheet.csv"};
        expected.insert(expected.end(), f.files.begin(), f.files.end());
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> args = {f.input};
        if (*f.tag != '\0') args.push_back(f.tag);
        args.insert(args.end(), {f.files[0], "-y"});
        const int rows = std::string(f.input) == "big.csv" ? kBigRows : kSheetRows;
        // Early (reading), later (most formats still spooling, small sheets finishing) and late.
        const struct {
            int signal_number, delay_ms;
        } kills[] = {{SIGKILL, 40}, {SIGTERM, 150}, {SIGKILL, 300}};
        for (const auto [signal_number, delay_ms] : kills) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay_ms));
            Child child;
            ASSERT_TRUE(child.start(kQx, args, dir_.path, env_));
            long until = qx_test::now_ms() + delay_ms;
            while (qx_test::now_ms() < until) child.pump(5);
            kill(child.pid, signal_number);
            ASSERT_TRUE(child.finish());
            // A scratch file that a library opens by name (the 7.3 MAT-file's) outlives SIGKILL,
            // which no handler sees; the next write of the output removes it (checked after the
            // file-size-limited run below).
            std::vector<std::string> listing = Listing();
            if (signal_number == SIGKILL)
                listing.erase(std::remove_if(listing.begin(), listing.end(),
                                             [](const std::string &n) { return n.rfind(".~", 0) == 0; }),
                              listing.end());
            EXPECT_EQ(listing, expected);
            EXPECT_TRUE(scratch_is_empty());
            bool old = true;
            for (const std::string &file : f.files) old = old && Get(file) == "old " + file + "\n";
            if (!old) {
                // The signal came after the output was committed: it is the new one, whole.
                std::string out = Get(f.files[0]);
                if (f.last_text != nullptr) {
                    EXPECT_TRUE(out.size() > 1000 && out.compare(out.size() - strlen(f.last_text), std::string::npos,
                                                                 f.last_text) == 0);
                } else {
                    std::vector<std::string> back = f.read_back;
                    if (back.empty()) back.push_back(f.files[0]);
                    back.insert(back.end(), {"back.csv", "-y"});
                    RunResult r = Qx(back);
                    EXPECT_EQ(r.status, 0) << r.err;
                    EXPECT_EQ(count_lines(Get("back.csv")), rows + 1);
                    unlink((dir_ / "back.csv").c_str());
                }
                for (const std::string &file : f.files) Put(file, "old " + file + "\n");
            }
        }
        // A file-size limit (a small file system where none can be mounted): the transfer fails
        // and says why.
        std::vector<std::string> limited_args = {"--fsize=20000", kQx};
        limited_args.insert(limited_args.end(), args.begin(), args.end());
        Child limited;
        ASSERT_TRUE(limited.start("/usr/bin/prlimit", limited_args, dir_.path, env_));
        ASSERT_TRUE(limited.finish(60000));
        EXPECT_NE(limited.status, 0);
        EXPECT_NE(limited.err_text.find("File too large"), std::string::npos) << limited.err_text;
        EXPECT_EQ(Listing(), expected);
        EXPECT_TRUE(scratch_is_empty());
        for (const std::string &file : f.files) EXPECT_TRUE(Get(file) == "old " + file + "\n") << file;
        for (const std::string &file : f.files) unlink((dir_ / file).c_str());
    }
}

// An .xlsx whose rows fit under a file-size limit but whose parts, made when the workbook is
// closed, do not (its theme part alone has 6,995 bytes; the zipped package about 5,000): the
// transfer fails and says why, and the old output stays.
TEST_F(OutputSafetyTest, XlsxPartCutShortWhileClosingFailsTheOutput)
{
    Put("out.xlsx", "old\n");
    Child limited;
    ASSERT_TRUE(limited.start("/usr/bin/prlimit", {"--fsize=6000", kQx, "in.csv", "out.xlsx", "-y"}, dir_.path, env_));
    ASSERT_TRUE(limited.finish(60000));
    EXPECT_NE(limited.status, 0);
    EXPECT_NE(limited.err_text.find("the workbook could not be completed: its part xl/theme/theme1.xml was cut short: "
                                    "File too large"),
              std::string::npos)
        << limited.err_text;
    EXPECT_EQ(Get("out.xlsx"), "old\n");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "out.xlsx"}));
    // Without the limit the same transfer writes it.
    RunResult r = Qx({"in.csv", "out.xlsx", "-y"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(Get("out.xlsx").size(), 4000u);
}

} // namespace
