// The two roads of one transfer through the engine's C interface, on delimited text: the windowed
// program's (batches with QX_TransferNRecords) and the console program's (record by record), with
// their failure paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/encoding_summary.h"
#include "engine/qxengn32.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own directory and deletes it, contents included, at the end of the scope. The
// tests declare it before their Env, so by reverse destruction the environment closes its files
// before the directory goes.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the generated name over the X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/qx-road-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Replaces whatever the path held. Binary mode keeps the bytes as given, and the stream closes on
// return, so the engine then opens a complete file.
void write_file(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as zero
// lines in the caller's check, not as an error here.
std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A closing newline adds no empty element: "old\n" gives one line. One trailing carriage return is
// cut from a line, so the expected texts hold for either line ending.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The tests count on these values: Bob has no income, Dee's name contains the delimiter inside
// quotes, and two incomes have fractions.
const char kPeople[] =
    "id,name,age,income\n"
    "1,Ann,34,5200.5\n"
    "2,Bob,19,\n"
    "3,Cid,52,7100\n"
    "4,\"Dee, Jr.\",27,3000\n"
    "5,Eve,61,4100.25\n";

// Owns one environment. Files are closed before the handle is given up, and a test may close them
// earlier itself, since closing with nothing open succeeds.
struct Env {
    int h;
    Env() : h(QX_OpenEnvironment()) {}
    ~Env() {
        QX_CloseFiles(h);
        QX_CloseEnvironment(h);
    }
};

// Fixed answers for the overwrite question. They ignore their arguments, so they can be registered
// with a null context; 0 declines and 1 agrees.
int answer_no(int, const char *, int, void *) { return 0; }
int answer_yes(int, const char *, int, void *) { return 1; }

// Opens a delimited input and reads its dictionary; returns the number of variables.
int open_delimited(int env, const std::string &path) {
    transfer_settings ts{};
    QX_SetTransferSettings(env, 18, &ts, 0);
    QX_SetOption(env, 83, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    // -100 cannot be mistaken for a variable count, so a failed open also fails the caller's
    // comparison.
    if (QX_OpenInputFile(env, 18, path.c_str()) != 0) return -100;
    int n = QX_ReadDict(env);
    QX_SelectAllVars(env);
    return n;
}

// Returns the first exact, case-sensitive match, or -1. Pass the n that open_delimited returned
// for this environment: a string cannot be built from the null that QX_GetVarName gives for a bad
// handle.
int var_index(int env, int n, const char *name) {
    for (int i = 0; i < n; ++i)
        if (std::string(QX_GetVarName(env, i)) == name) return i;
    return -1;
}

}  // namespace

// The filter and the dropped variable are set between reading the dictionary and opening the
// output. Age > 25 keeps Ann 34, Cid 52, Dee 27 and Eve 61 and leaves out Bob 19, hence 4 rows
// moved and 5 lines with the header.
TEST(TransferRoad, WindowedProgramRoadWithWhereAndDrop) {
    TempDir dir;
    std::string in = dir.file("people.csv"), out = dir.file("out.csv");
    write_file(in, kPeople);
    Env env;
    ASSERT_GE(env.h, 1);
    ASSERT_EQ(QX_CloseFiles(env.h), 0);  // nothing open: still fine
    int n = open_delimited(env.h, in);
    ASSERT_EQ(n, 4) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_FormatHasMembers(env.h), 0);
    // The -1 expected here is not a refusal: the next check finds income deselected.
    EXPECT_EQ(QX_DoVarSelect(env.h, "income", 1, 0), -1);  // drop income
    EXPECT_EQ(QX_GetVarSelect(env.h, var_index(env.h, n, "income")), 0);
    QX_SetOption(env.h, 15, 0, nullptr);
    int need = -1;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, 118, &need, nullptr, 0), 0);
    ASSERT_EQ(QX_ParseWhere(env.h, "Where age > 25", 1), 0) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    int moved = 0, r;
    // A batch shorter than 8 is the last one. The zero test covers a row count that is a multiple
    // of 8, and a negative result leaves the loop for the check below it.
    while ((r = QX_TransferNRecords(env.h, 8)) > 0) {
        moved += r;
        EXPECT_LE(QX_GetPercentTransferred(env.h), 100);
        if (r < 8) break;
    }
    EXPECT_GE(r, 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(moved, 4);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    auto lines = lines_of(read_file(out));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].find("income"), std::string::npos);
    EXPECT_NE(lines[2].find("Cid"), std::string::npos);
    EXPECT_NE(read_file(out).find("Dee, Jr."), std::string::npos);
}

TEST(TransferRoad, ConsoleRoadWithTypeChangeOptimiserAndSummary) {
    TempDir dir;
    std::string in = dir.file("people.csv"), out = dir.file("out.csv");
    write_file(in, kPeople);
    Env env;
    int n = open_delimited(env.h, in);
    ASSERT_EQ(n, 4) << QX_GetErrorMsg(env.h);

    QX_EngineControl(env.h, 6, 0, 1);
    EXPECT_EQ(QX_EngineControl(env.h, 6, 0, 0) & 1, 1);
    // Option 201 and QX_GetTType number the types differently: a string is 1 here but 0 in the
    // checks below, and a double is 6 here but 5 there.
    EXPECT_EQ(QX_SetOption(env.h, 201, 1, "id"), 0) << QX_GetErrorMsg(env.h);   // id becomes a string
    EXPECT_EQ(QX_SetOption(env.h, 201, 4, "nosuch"), -1);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "Invalid variable name: nosuch");
    // The filter also works without the leading word "Where". Bob's missing income does not pass
    // the comparison, and Dee's 3000 is too low.
    EXPECT_EQ(QX_ParseWhere(env.h, " income > 4000", 1), 0);
    EXPECT_EQ(QX_DoVarSelect(env.h, "keep id name income", 0, 1), -1);  // age dropped

    // Read before the optimiser runs and put back through option 125 after it, so that its pass
    // over the data does not change the value the transfer starts with.
    int saved = 0;
    ASSERT_EQ(QX_GetDatasetInfo(env.h, 121, &saved, nullptr, 0), 0);
    ASSERT_EQ(QX_OptimizeInitEx(env.h, 18, 1), 0) << QX_GetErrorMsg(env.h);
    // A full batch of 32 means there may be more records. The five rows here fit in the first
    // call, which ends the loop.
    while (QX_OptimizeDo(env.h, 32) == 32) {}
    QX_SetOption(env.h, 125, saved, nullptr);
    EXPECT_EQ(QX_GetTType(env.h, var_index(env.h, n, "id")), 0);        // forced string survives
    EXPECT_EQ(QX_GetTType(env.h, var_index(env.h, n, "income")), 5);    // non-integers stay double
    QX_EngineControl(env.h, 7, 0, 1);

    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    int written = 0;
    for (;;) {
        // -1 is the normal end of the data and any other non-zero result is a failure. The filter
        // acts inside the read, so rejected rows never reach QX_WriteRecord.
        int r = QX_ReadRecord(env.h);
        if (r == -1) break;
        ASSERT_EQ(r, 0) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_WriteRecord(env.h), 0) << QX_GetErrorMsg(env.h);
        ++written;
    }
    EXPECT_EQ(written, 3);  // Ann, Cid, Eve
    char summary[8192];
    EXPECT_EQ(format_encoding_error_summary(env.h, summary, 4, 100), 0);
    EXPECT_STREQ(summary, "");
    ASSERT_EQ(QX_CloseFiles(env.h), 0);
    QX_SetDictOption(env.h, 12, 0, nullptr, 0);
    auto lines = lines_of(read_file(out));
    ASSERT_EQ(lines.size(), 4u);
    // None of the kept names contains "age", so a plain search of the header is enough.
    EXPECT_EQ(lines[0].find("age"), std::string::npos);
    // id now is a string: its values are written as texts, not lost.
    EXPECT_EQ(lines[1], "\"1\",\"Ann\",5200.5");
    EXPECT_EQ(lines[3], "\"5\",\"Eve\",4100.25");
}

// Covers conversion in both directions with a row of missing values. Texts come out quoted and
// numbers bare, the blank before 3.25 is dropped, and a missing value stays an empty field without
// quotes even in a string column.
TEST(TransferRoad, ChangesOfKindKeepTheValues) {
    TempDir dir;
    std::string in = dir.file("kinds.csv"), out = dir.file("out.csv");
    write_file(in, "n,d,s\n7,2020-03-05,12\n-1.5,1999-12-31, 3.25\n,,\n");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 3) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_SetOption(env.h, 201, 1, "n"), 0) << QX_GetErrorMsg(env.h);  // number -> string
    ASSERT_EQ(QX_SetOption(env.h, 201, 1, "d"), 0) << QX_GetErrorMsg(env.h);  // date -> string
    ASSERT_EQ(QX_SetOption(env.h, 201, 6, "s"), 0) << QX_GetErrorMsg(env.h);  // string -> double
    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), 3) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_CloseFiles(env.h), 0) << QX_GetErrorMsg(env.h);
    auto lines = lines_of(read_file(out));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "\"7\",\"2020-03-05\",12");
    EXPECT_EQ(lines[2], "\"-1.5\",\"1999-12-31\",3.25");
    EXPECT_EQ(lines[3], ",,");

    // A text that is no number cannot become one: the transfer fails and writes nothing.
    std::string bad = dir.file("bad.csv"), out2 = dir.file("out2.csv");
    write_file(bad, "s,n\n1,1\nabc,2\n");
    ASSERT_EQ(open_delimited(env.h, bad), 2);
    // The type change itself is accepted; the failure comes only when the transfer has to convert
    // "abc".
    ASSERT_EQ(QX_SetOption(env.h, 201, 6, "s"), 0);
    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out2.c_str()), 0);
    EXPECT_LT(QX_TransferNRecords(env.h, 8), 0);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("abc"), std::string::npos) << QX_GetErrorMsg(env.h);
    // After a failed transfer the close reports failure too, and the output never appears under
    // its name.
    EXPECT_NE(QX_CloseFiles(env.h), 0);
    EXPECT_FALSE(fs::exists(out2));
}

TEST(TransferRoad, RefusedOverwriteKeepsTheOldFile) {
    TempDir dir;
    std::string in = dir.file("people.csv"), out = dir.file("out.csv");
    write_file(in, kPeople);
    write_file(out, "precious\n");
    Env env;
    ASSERT_EQ(open_delimited(env.h, in), 4);
    // The question is put while the output is being opened, so the callback has to be registered
    // before that call.
    QX_SetCallbackFunc(env.h, 3, nullptr, answer_no);
    EXPECT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), -6);
    // A declined overwrite is not a failed transfer, so this close succeeds.
    EXPECT_EQ(QX_CloseFiles(env.h), 0);
    EXPECT_EQ(read_file(out), "precious\n");

    // Yes replaces it, and only once the output is complete.
    ASSERT_EQ(open_delimited(env.h, in), 4);
    QX_SetCallbackFunc(env.h, 3, nullptr, answer_yes);
    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), 0);
    // Two of the five records are written and the old text is still in place; the close then
    // leaves the header and two rows, 3 lines.
    EXPECT_EQ(QX_TransferNRecords(env.h, 2), 2);
    EXPECT_EQ(read_file(out), "precious\n");
    ASSERT_EQ(QX_CloseFiles(env.h), 0);
    EXPECT_EQ(lines_of(read_file(out)).size(), 3u);  // a stopped transfer commits what it wrote
}

TEST(TransferRoad, ReadErrorMidFileCommitsNothing) {
    TempDir dir;
    std::string in = dir.file("big.csv"), out = dir.file("out.csv");
    std::string text = "a,b\n";
    for (int i = 0; i < 20000; ++i) text += std::to_string(i) + "," + std::to_string(i * 2) + "\n";
    text += "1,2,3,4,5\n";  // more fields than the header
    for (int i = 0; i < 100; ++i) text += "7,8\n";
    write_file(in, text);
    write_file(out, "old\n");
    Env env;
    // By default the dictionary pass examines the whole file and finds the bad line at once.
    EXPECT_LT(open_delimited(env.h, in), 1);
    EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("20002"), std::string::npos) << QX_GetErrorMsg(env.h);
    QX_CloseFiles(env.h);

    // Examining only the first lines, the bad line is met in the middle of the transfer.
    option_record *max_lines = QX_GetOptionDesc(21);
    ASSERT_NE(max_lines, nullptr);
    int saved_max_lines = max_lines->value;
    // The record is fetched without a handle, so the change is not tied to this environment. It is
    // put back right after the open and before the assertion, which could otherwise leave the test
    // with 100 still set.
    max_lines->value = 100;
    int n = open_delimited(env.h, in);
    max_lines->value = saved_max_lines;
    ASSERT_EQ(n, 2) << QX_GetErrorMsg(env.h);
    ASSERT_EQ(QX_OpenOutFile(env.h, 18, out.c_str()), 0);
    int r;
    // The 20000 good rows make exactly 2500 full batches, so the next call starts at the bad line
    // and returns -2.
    while ((r = QX_TransferNRecords(env.h, 8)) == 8) {}
    EXPECT_EQ(r, -2);
    EXPECT_STRNE(QX_GetErrorMsg(env.h), "");
    EXPECT_NE(QX_CloseFiles(env.h), 0);
    EXPECT_EQ(read_file(out), "old\n");
    // Looks through the output's directory as well, because a partial file could remain there
    // under another name.
    for (const auto &entry : fs::directory_iterator(fs::path(out).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".qxtmp"), std::string::npos) << entry.path();
}

// The failure value depends on the call. QX_ReadRecord uses -2 for an unknown handle because -1
// already means the end of the data, which is also why a read without input must give less than
// -1.
TEST(TransferRoad, BadHandlesAndCallsOutOfOrder) {
    const int bad = 987654;
    EXPECT_EQ(QX_OpenInputFile(bad, 18, "/nonexistent"), -1);
    EXPECT_EQ(QX_ReadDict(bad), -1);
    EXPECT_EQ(QX_TransferNRecords(bad, 8), -4);
    EXPECT_EQ(QX_ReadRecord(bad), -2);
    EXPECT_EQ(QX_GetVarName(bad, 0), nullptr);
    EXPECT_EQ(QX_CloseEnvironment(bad), -1);
    EXPECT_STRNE(QX_GetErrorMsg(bad), "");

    Env env;
    EXPECT_LT(QX_ReadDict(env.h), 1);                      // no input
    EXPECT_NE(QX_OpenOutFile(env.h, 18, "/tmp/x.csv"), 0); // no dictionary
    EXPECT_EQ(QX_TransferNRecords(env.h, 8), -4);         // no output
    EXPECT_LT(QX_ReadRecord(env.h), -1);
    EXPECT_EQ(QX_WriteRecord(env.h) != 0, true);
    EXPECT_EQ(QX_GetVarSelect(env.h, 3), -1);
    // The refused calls above leave nothing half done, so closing still succeeds.
    EXPECT_EQ(QX_CloseFiles(env.h), 0);
    EXPECT_EQ(QX_OpenInputFile(env.h, 18, "/nonexistent/file.csv"), -1);
    EXPECT_EQ(QX_OpenInputFile(env.h, 18, "/tmp"), -1);
    // An unsupported format has its own result, -5, apart from the -1 of an input that cannot be
    // opened.
    EXPECT_EQ(QX_OpenInputFile(env.h, 21, "/etc/hostname"), -5);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "SigmaPlot File is not supported");
}

// The inputs differ in names and number of variables, so a mix-up would show. Closing the second
// must leave the first one readable.
TEST(TransferRoad, EnvironmentsAreIndependent) {
    TempDir dir;
    std::string a = dir.file("a.csv"), b = dir.file("b.csv");
    write_file(a, "x\n1\n2\n");
    write_file(b, "y,z\n1,2\n");
    Env e1, e2;
    ASSERT_NE(e1.h, e2.h);
    ASSERT_EQ(open_delimited(e1.h, a), 1);
    ASSERT_EQ(open_delimited(e2.h, b), 2);
    EXPECT_STREQ(QX_GetVarName(e1.h, 0), "x");
    EXPECT_STREQ(QX_GetVarName(e2.h, 1), "z");
    QX_CloseFiles(e2.h);
    EXPECT_EQ(QX_ReadRecord(e1.h), 0);
}

TEST(TransferRoad, OutputsNotBuiltYetFailClearlyAndWriteNothing) {
    TempDir dir;
    std::string in = dir.file("people.csv");
    write_file(in, kPeople);
    struct Case {
        int code;
        int program_mask;  // code 13
        const char *path;
        const char *message;
    } cases[] = {
        {47, 0, "all.fix", "ASCII/Text File - Fixed Format (All Schemas) is not supported"},
        {21, 0, "out.jnb", "SigmaPlot File is not supported"},
        {46, 1, "out.qxs", "ASCII/Text File - Fixed Format (QX Schema) with SAS, SPSS or Stata programs is not supported"},
        {55, 7, "out.qxsd", "ASCII/Text File - Delimited (QX Schema) with SAS, SPSS or Stata programs is not supported"},
    };
    for (const auto &c : cases) {
        // A new environment for each case keeps the option 13 value of one case out of the next.
        Env env;
        ASSERT_EQ(open_delimited(env.h, in), 4);
        if (c.program_mask != 0) {
            ASSERT_EQ(QX_SetOption(env.h, 13, c.program_mask, nullptr), 0);
        }
        EXPECT_EQ(QX_OpenOutFile(env.h, c.code, dir.file(c.path).c_str()), -5) << c.code;
        EXPECT_STREQ(QX_GetErrorMsg(env.h), c.message);
        EXPECT_EQ(QX_CloseFiles(env.h), 0);
        EXPECT_FALSE(fs::exists(dir.file(c.path)));
    }
    // Listing the whole directory also catches files left under names other than the requested
    // one.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(fs::path(in).parent_path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"people.csv"});
}
