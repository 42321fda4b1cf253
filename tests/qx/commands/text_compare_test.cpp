// The text compare (tcomp) and the binary compare (bcomp): the line reader, both compares
// in-process on files of a temporary folder, and the statements through the real qx program.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qx/language/messages.h"
#include "tests/qx/qx_capture_support.h"
#include "tests/qx/qx_process_support.h"
#include "qx/commands/text_compare.h"

using qx_test::RunResult;
using qx_test::StreamCapture;
using qx_test::TempDir;

namespace {

// Checks the text and binary file compares at three levels: the line reader alone, each compare
// called in-process, and both run as statements of the qx program. For the in-process tests, Put
// writes the inputs into the test's folder, and Tcomp, TcompFiles and Bcomp run a compare and
// return its result, 0 for equal and -1 otherwise, together with what it wrote to standard error.
// The text compare also writes detail lines to a stream of their own, which TcompFiles reads back
// separately. The quiet level is shared program state, so the fixture sets it to 0 and restores it
// afterwards.
class TextCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no file is written to a path
        // built on an empty folder name.
        ASSERT_FALSE(dir_.path.empty());
        saved_quiet_ = quiet_level;
        quiet_level = 0;
    }
    void TearDown() override { quiet_level = saved_quiet_; }
    std::string Put(const std::string &name, const std::string &text)
    {
        qx_test::write_file(dir_ / name, text);
        return dir_ / name;
    }
    // Runs the text compare of two texts: its result, the detail lines and the messages.
    int Tcomp(const std::string &a, const std::string &b, std::string *detail, std::string *messages)
    {
        std::string pa = Put("a.txt", a), pb = Put("b.txt", b);
        return TcompFiles(pa, pb, detail, messages);
    }
    // Takes paths instead of texts, so that a test can also pass a missing file or a folder.
    int TcompFiles(const std::string &pa, const std::string &pb, std::string *detail, std::string *messages)
    {
        FILE *d = tmpfile();
        StreamCapture err(stderr);
        int result = compare_text_files(pa.c_str(), pb.c_str(), d);
        *messages = err.text();
        // The compare leaves the stream positioned after its last write, and C requires a
        // repositioning between writing and reading the same stream.
        rewind(d);
        // Callers reuse one string for several compares, so the details of the previous one must
        // go before the appends.
        detail->clear();
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, d)) > 0) detail->append(buffer, n);
        fclose(d);
        return result;
    }
    int Bcomp(std::vector<std::string> words, std::string *messages)
    {
        // The pointers lead into words, a by-value parameter: the compare gets writable strings
        // that stay alive until the return and are not the caller's own.
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        StreamCapture err(stderr);
        int result = binary_compare(argv.data(), static_cast<int>(argv.size()));
        *messages = err.text();
        return result;
    }
    TempDir dir_;
    int saved_quiet_ = 0;
};

TEST_F(TextCompareTest, ReadTextLine)
{
    // CR LF, a lone LF and a lone CR each end one line, and a last line without an end still
    // counts. Trailing blanks go, but a line of blanks alone keeps one and so differs from an
    // empty line. The length 7 covers six written characters plus the literal's terminating NUL:
    // NUL and 0x1A vanish inside the line, and the NUL after the line end makes no further line.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"x  \n   \n\n", {"x", " ", ""}},
        {std::string("n\0u\x1al\n", 7), {"nul"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        std::string path = Put("lines.txt", c.text);
        FILE *f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[16];
        // No line has this length, so the check in the loop fails if the reader does not set it.
        int length = -7;
        std::vector<std::string> got;
        // The limit of 15 is one below the buffer's size, which leaves a byte for the terminator.
        while (read_text_line(f, buffer, 15, &length) == TEXT_LINE_READ) {
            EXPECT_EQ(length, static_cast<int>(strlen(buffer)));
            got.push_back(buffer);
        }
        fclose(f);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST_F(TextCompareTest, EqualTexts)
{
    std::string detail, messages;
    // Differences that must not count: the kind of line end, trailing blanks, NUL and 0x1A bytes,
    // and a missing end on the last line. The length 11 again includes the literal's own
    // terminator, so that text ends in a stray NUL after its last line end.
    const std::string pairs[][2] = {
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"one  \ntwo\n", "one\ntwo  \n"},
        {std::string("o\0ne\ntwo\x1a\n", 11), "one\ntwo\n"},
        {"one\ntwo", "one\ntwo\n"},
        {"", ""},
    };
    for (auto &p : pairs) {
        EXPECT_EQ(Tcomp(p[0], p[1], &detail, &messages), 0) << p[0] << detail;
        EXPECT_EQ(detail, "");
        EXPECT_NE(messages.find("compared ok"), std::string::npos) << messages;
    }
}

TEST_F(TextCompareTest, DifferentLines)
{
    std::string detail, messages;
    // A line that is the beginning of the other is a different line.
    EXPECT_EQ(Tcomp("x\nabc\n", "x\nabcdef\n", &detail, &messages), -1);
    // Lines and columns count from 1. "abc" matches the first three characters of "abcdef", so the
    // difference is at column 4, just past the shorter line. LN1 is the line of the first file,
    // LN2 that of the second, whose name is reported.
    EXPECT_EQ(detail, "Compare failed: " + (dir_ / "b.txt") + " at line 2 - col 4\nLN1: abc\nLN2: abcdef\n");
    EXPECT_EQ(messages, "**** ASCII Files[" + (dir_ / "a.txt") + "][" + (dir_ / "b.txt") + "] compare error ****\n");

    EXPECT_EQ(Tcomp("abc\n", "abd\n", &detail, &messages), -1);
    EXPECT_EQ(detail, "Compare failed: " + (dir_ / "b.txt") + " at line 1 - col 3\nLN1: abc\nLN2: abd\n");

    EXPECT_EQ(Tcomp("ABC\n", "abc\n", &detail, &messages), -1) << "case counts";

    // The last line without a line end is still compared.
    EXPECT_EQ(Tcomp("a\nlast", "a\nlase", &detail, &messages), -1);
    EXPECT_NE(detail.find("at line 2 - col 4"), std::string::npos) << detail;
}

TEST_F(TextCompareTest, FileEndsFirst)
{
    std::string detail, messages;
    EXPECT_EQ(Tcomp("a\nbb\nccc\n", "a\nbb\n", &detail, &messages), -1);
    // The codes are printed as unsigned hex: 0 for the file that still gave a line, 0xffffffff,
    // which is -1, for the one that had ended. The column is one past the line that was read:
    // "ccc" has three characters, hence 4.
    EXPECT_EQ(detail, "Reading of the files failed, err_code_1:0x0, err_code_2:0xffffffff,\nline:3, column:4\n");
    EXPECT_EQ(Tcomp("a\n", "a\nbb\n", &detail, &messages), -1);
    EXPECT_EQ(detail, "Reading of the files failed, err_code_1:0xffffffff, err_code_2:0x0,\nline:2, column:3\n");
}

TEST_F(TextCompareTest, LongLines)
{
    std::string detail, messages;
    // The longest line the reader accepts; one more character makes it too long.
    std::string longest(TEXT_COMPARE_LINE_MAX, 'x');
    EXPECT_EQ(Tcomp(longest + "\n", longest + "\n", &detail, &messages), 0) << detail;
    // Dropping the first x and adding a y keeps the length and changes only the last character, so
    // the column equals the limit, 80000.
    EXPECT_EQ(Tcomp(longest + "\n", longest.substr(1) + "y\n", &detail, &messages), -1);
    EXPECT_NE(detail.find("col 80000"), std::string::npos);
    // Equal lines beyond the limit must still fail, because they cannot be compared in full.
    EXPECT_EQ(Tcomp(longest + "x\n", longest + "x\n", &detail, &messages), -1);
    EXPECT_EQ(detail, "Line too long \n");
    // When only one line is too long, the report is a reading failure; 0xfffffffd is -3, a
    // different code from the -1 of a file that ended.
    EXPECT_EQ(Tcomp(longest + "x\n", "short\n", &detail, &messages), -1);
    EXPECT_NE(detail.find("err_code_1:0xfffffffd, err_code_2:0x0"), std::string::npos) << detail;
}

TEST_F(TextCompareTest, FilesThatCannotBeRead)
{
    std::string detail, messages;
    std::string there = Put("there.txt", "a\n");
    // The first path is reported as the reference file, the second as the test file.
    EXPECT_EQ(TcompFiles(dir_ / "none.txt", there, &detail, &messages), -1);
    EXPECT_EQ(detail, "Cannot open reference file: " + (dir_ / "none.txt") + "\n");
    EXPECT_NE(messages.find("compare error"), std::string::npos);
    EXPECT_EQ(TcompFiles(there, dir_ / "none.txt", &detail, &messages), -1);
    EXPECT_EQ(detail, "Cannot open test file: " + (dir_ / "none.txt") + "\n");
    // A folder opens but cannot be read: never equal to an empty file.
    std::string empty = Put("empty.txt", "");
    EXPECT_EQ(TcompFiles(dir_.path, empty, &detail, &messages), -1);
}

TEST_F(TextCompareTest, BinaryCompare)
{
    // The explicit length is needed because of the NUL at offset 10; without it the string would
    // stop after ten bytes. Against this file, early differs at offset 2 and late at offsets 2 and
    // 15.
    std::string a = Put("a.bin", std::string("0123456789\0abcdef", 17));
    std::string same = Put("same.bin", std::string("0123456789\0abcdef", 17));
    std::string early = Put("early.bin", std::string("01x3456789\0abcdef", 17));
    std::string late = Put("late.bin", std::string("01x3456789\0abcdXf", 17));
    std::string shorter = Put("short.bin", "0123456789");
    std::string empty1 = Put("e1.bin", ""), empty2 = Put("e2.bin", "");
    std::string messages;

    EXPECT_EQ(Bcomp({a, same}, &messages), 0);
    EXPECT_EQ(messages, "Comparing " + a + " to " + same + "\nBinary compare ok\n");
    EXPECT_EQ(Bcomp({a, early}, &messages), -1);
    EXPECT_NE(messages.find("difference at position 2\n"), std::string::npos) << messages;
    // Skipped bytes are never compared; the offset still counts from the start of the file.
    EXPECT_EQ(Bcomp({a, early, "10"}, &messages), 0) << messages;
    // Skipping ten bytes passes the difference at 2, and the next one is reported as 15, not as 5.
    EXPECT_EQ(Bcomp({a, late, "10"}, &messages), -1);
    EXPECT_NE(messages.find("difference at position 15\n"), std::string::npos) << messages;
    // A negative count does not move the start past offset 2, so the first difference is found.
    EXPECT_EQ(Bcomp({a, late, "-4"}, &messages), -1);
    EXPECT_NE(messages.find("difference at position 2\n"), std::string::npos) << messages;
    // The ten bytes of the short file all match; only its early end makes the files different.
    EXPECT_EQ(Bcomp({a, shorter}, &messages), -1);
    EXPECT_NE(messages.find("premature end of file\n"), std::string::npos) << messages;
    EXPECT_EQ(Bcomp({shorter, a, "12"}, &messages), -1) << "only one file is that short";
    EXPECT_NE(messages.find("premature end of file\n"), std::string::npos) << messages;
    EXPECT_EQ(Bcomp({shorter, a, "100"}, &messages), 0) << "both files end within the skipped bytes";
    EXPECT_EQ(Bcomp({empty1, empty2}, &messages), 0);
    EXPECT_NE(messages.find("Binary compare ok"), std::string::npos);
    // The count is too large for 64 bits and must be accepted without an error. The file is
    // compared with itself, so the result is 0 however much is skipped.
    EXPECT_EQ(Bcomp({a, a, "99999999999999999999"}, &messages), 0);

    EXPECT_EQ(Bcomp({a}, &messages), -1);
    EXPECT_EQ(messages, "Binary compare must have two arguments\n");
    EXPECT_EQ(Bcomp({dir_ / "none.bin", a}, &messages), -1);
    // The exact match also shows that no "Comparing" line is written when a file cannot be opened.
    EXPECT_EQ(messages, "Cannot open file " + (dir_ / "none.bin") + "\n");
    EXPECT_EQ(Bcomp({a, dir_ / "none.bin"}, &messages), -1);
    EXPECT_EQ(messages, "Cannot open file " + (dir_ / "none.bin") + "\n");
    EXPECT_EQ(Bcomp({dir_.path, empty1}, &messages), -1) << "a folder is never equal to an empty file";
}

// The statements through qx: tcomp's detail lines go to standard output without a log, and
// to the log with one.
TEST(CompareStatements, TcompAndBcompThroughQx)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::map<std::string, std::string> env{{"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    qx_test::write_file(dir / "a.txt", "alpha\nbeta\n");
    qx_test::write_file(dir / "b.txt", "alpha\r\nbeta  \r\n");
    qx_test::write_file(dir / "c.txt", "alpha\nbet\n");
    qx_test::write_file(dir / "job.qxcmd", "tcomp a.txt b.txt\n"
                                           "tcomp a.txt c.txt\n"
                                           "tcomp a.txt\n"
                                           "tcomp a.txt gone.txt\n"
                                           "bcomp a.txt a.txt\n"
                                           "bcomp a.txt c.txt\n"
                                           "bcomp a.txt gone.txt\n"
                                           "log using run.log\n"
                                           "tcomp a.txt c.txt\n"
                                           "quit\n");
    RunResult r = qx_test::run_program(QX_BINARY, {"job.qxcmd"}, dir.path, env);
    // Differences, missing files and a missing argument all occur in this job, yet none of them
    // changes the exit status.
    EXPECT_EQ(r.status, 0) << "compare results are not errors\n" << r.err;
    EXPECT_NE(r.err.find("ASCII Files [a.txt][b.txt] compared ok"), std::string::npos) << r.err;
    // The same compare runs twice, the second time after the log was opened. Exactly one copy on
    // standard output shows that the second went to the log alone.
    EXPECT_EQ(qx_test::count_of(r.out, "Compare failed: c.txt at line 2 - col 4\nLN1: beta\nLN2: bet\n"), 1)
        << r.out;
    EXPECT_NE(r.err.find("Two arguments were not supplied to the text compare function"), std::string::npos);
    EXPECT_NE(r.out.find("Cannot open test file: gone.txt\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Comparing a.txt to a.txt\nBinary compare ok\n"), std::string::npos) << r.err;
    // Binary positions count from 0: "alpha" and its line end take 0 to 5, "bet" 6 to 8, and at 9
    // an "a" meets a line end.
    EXPECT_NE(r.err.find("difference at position 9\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Cannot open file gone.txt"), std::string::npos) << r.err;
    std::string log = qx_test::read_file(dir / "run.log");
    EXPECT_NE(log.find("Compare failed: c.txt at line 2 - col 4\n"), std::string::npos) << log;
}

} // namespace
