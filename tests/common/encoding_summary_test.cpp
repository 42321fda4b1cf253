// Tests of the encoding-problem report and of the path helper. The engine's counters come
// from the stand-in QX_GetDatasetInfo below, which replaces the engine in this executable.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "common/encoding_summary.h"
#include "common/path_helper.h"
#include "engine/qxengn32.h"

namespace {

// Counters of the stand-in engine, per environment and code. A missing code fails the call.
std::map<std::pair<int, int>, int> g_counters;
int g_calls_with_text = 0;

}  // namespace

extern "C" int QX_GetDatasetInfo(int env, int code, int *inout, char *text, size_t text_size) {
    if (text != nullptr || text_size != 0) ++g_calls_with_text;
    auto it = g_counters.find({env, code});
    if (it == g_counters.end()) return -1;
    *inout = it->second;
    return 0;
}

namespace {

class EncodingSummary : public ::testing::Test {
protected:
    void SetUp() override {
        g_counters.clear();
        g_calls_with_text = 0;
        std::memset(out_, 'x', sizeof out_);
        out_[sizeof out_ - 1] = '\0';
    }
    void TearDown() override { EXPECT_EQ(g_calls_with_text, 0); }
    void set(int code, int value, int env = 7) { g_counters[{env, code}] = value; }

    char out_[8192];
};

// Only the variable labels of the input had problems: 3 of them, 3 bytes substituted.
void set_label_problems() {
    g_counters[{7, 103}] = 3;
    g_counters[{7, 111}] = 0;
    g_counters[{7, 105}] = 3;
    g_counters[{7, 121}] = 97;
}

TEST_F(EncodingSummary, NoProblemLeavesTextEmpty) {
    set(103, 0);
    set(111, 0);
    set(105, 4);  // detail counters alone do not make a report
    EXPECT_EQ(format_encoding_error_summary(7, out_, 4, 100), 0);
    EXPECT_STREQ(out_, "");

    g_counters.clear();  // the engine answers nothing at all
    EXPECT_EQ(format_encoding_error_summary(7, out_, 2, 100), 0);
    EXPECT_STREQ(out_, "");
}

TEST_F(EncodingSummary, TotalNotAboveZeroIsReturnedAsIs) {
    set(103, 2);
    set(111, -5);
    EXPECT_EQ(format_encoding_error_summary(7, out_, 2, 100), -3);
    EXPECT_STREQ(out_, "");
}

TEST_F(EncodingSummary, PlainModeReport) {
    set_label_problems();
    EXPECT_EQ(format_encoding_error_summary(7, out_, 2, 100), 3);
    EXPECT_STREQ(out_,
                 "Number of encoding input variable labels errors:\t3\n"
                 "\n"
                 "Total number of encoding errors:\t\t3\n"
                 "Total number of substituted bytes:\t\t3\n"
                 "Total number of allowed  substitutions:\t\t100\n");
}

TEST_F(EncodingSummary, FramedModeReport) {
    set_label_problems();
    EXPECT_EQ(format_encoding_error_summary(7, out_, 4, 100), 3);
    EXPECT_STREQ(out_,
                 "----------------------------------------------------------\n"
                 "Number of encoding input variable labels errors:\t3\n"
                 "----------------------------------------------------------\n"
                 "Total number of encoding errors:\t\t3\n"
                 "Total number of substituted bytes:\t\t3\n"
                 "Total number of allowed  substitutions:\t\t100\n");
}

TEST_F(EncodingSummary, EveryCounterInItsOrderAndOnlyItsEnvironment) {
    // Distinct values for each detail counter; the report order differs from the code order.
    for (int code = 104; code <= 120; ++code) set(code, code - 100);
    set(103, 30);
    set(111, 12);
    set(121, 5);
    set(107, 0);   // zero and negative counters are left out
    set(114, -1);
    set(119, 88, 8);  // another environment's counters are not read
    g_counters.erase({7, 119});
    EXPECT_EQ(format_encoding_error_summary(7, out_, 1, 50), 45);
    EXPECT_STREQ(out_,
                 "Number of encoding input variable names errors:\t4\n"
                 "Number of encoding input variable labels errors:\t5\n"
                 "Number of encoding input value labels errors:\t6\n"
                 "Number of encoding input informats errors:\t9\n"
                 "Number of encoding input formats errors:\t8\n"
                 "Number of encoding input data records errors:\t10\n"
                 "Number of general output errors encoding errors:\t20\n"
                 "Number of encoding output variable names errors:\t12\n"
                 "Number of encoding output variable labels errors:\t13\n"
                 "Number of encoding output value values errors:\t15\n"
                 "Number of encoding output data records errors:\t16\n"
                 "\n"
                 "Total number of encoding errors:\t\t42\n"
                 "Total number of substituted bytes:\t\t45\n"
                 "Total number of allowed  substitutions:\t\t50\n");
}

TEST_F(EncodingSummary, GeneralInputLineComesFirst) {
    set(111, 1);
    set(119, 1);
    set(116, 2);
    EXPECT_EQ(format_encoding_error_summary(7, out_, 4, 0), 0);  // counter 121 missing: 0 left
    EXPECT_STREQ(out_,
                 "----------------------------------------------------------\n"
                 "Number of general input encoding errors:\t1\n"
                 "Number of encoding output data records errors:\t2\n"
                 "----------------------------------------------------------\n"
                 "Total number of encoding errors:\t\t1\n"
                 "Total number of substituted bytes:\t\t0\n"
                 "Total number of allowed  substitutions:\t\t0\n");
}

TEST_F(EncodingSummary, LargestReportFitsItsBound) {
    for (int code = 104; code <= 120; ++code) set(code, 2147483647);
    set(103, 2147483647);
    set(111, 2147483647);
    set(121, -2147483647 - 1);
    char out[ENCODING_SUMMARY_MAX];
    EXPECT_EQ(format_encoding_error_summary(7, out, 4, 2147483647), 2147483647);
    EXPECT_LT(std::strlen(out), sizeof out);
    EXPECT_NE(std::strstr(out, "Total number of encoding errors:\t\t2147483647\n"), nullptr);
    EXPECT_NE(std::strstr(out, "Total number of substituted bytes:\t\t2147483647\n"), nullptr);
}

TEST_F(EncodingSummary, NullOutput) {
    set(103, 1);
    EXPECT_EQ(format_encoding_error_summary(7, nullptr, 4, 10), 0);
}

// copy_path_to_dir

TEST(CopyPathToDir, Cases) {
    struct Case {
        const char *src;
        int to_dir;
        const char *expected;
    };
    const Case cases[] = {
        {"C:/data/file.sav", 1, "C:/data/"},
        {"C:/data/file.sav", 0, "C:/data/file.sav"},
        {"/home/u/x", 1, "/home/u/"},
        {"/home/u/", 1, "/home/u/"},
        {"file.sav", 1, "fi"},      // no separator: only the first two characters stay
        {"/file", 1, "/f"},         // the first two characters are never cleared
        {"a", 1, "a"},
        {"", 1, ""},
        {"C:\\data\\f.sav", 1, "C:"},  // only '/' separates
        {nullptr, 1, ""},
        {nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        char dst[32];
        std::memset(dst, 'x', sizeof dst);
        EXPECT_EQ(copy_path_to_dir(dst, sizeof dst, c.to_dir, c.src), 0);
        EXPECT_STREQ(dst, c.expected) << (c.src ? c.src : "(null)") << " to_dir " << c.to_dir;
        // Everything behind the text is cleared.
        for (size_t i = std::strlen(dst); i < sizeof dst; ++i) ASSERT_EQ(dst[i], '\0') << i;
    }
}

TEST(CopyPathToDir, StaysInsideItsBuffer) {
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    // Only the first 8 bytes are the destination; a longer src is cut and terminated.
    EXPECT_EQ(copy_path_to_dir(buf, 8, 0, "/a/very/long/path"), 0);
    EXPECT_STREQ(buf, "/a/very");
    EXPECT_EQ(buf[8], 'x');
    EXPECT_EQ(copy_path_to_dir(buf, 8, 1, "/a/very/long/path"), 0);
    EXPECT_STREQ(buf, "/a/");
    EXPECT_EQ(buf[8], 'x');

    buf[0] = 'q';
    EXPECT_EQ(copy_path_to_dir(buf, 0, 1, "/x"), 0);  // no room: untouched
    EXPECT_EQ(buf[0], 'q');
    EXPECT_EQ(copy_path_to_dir(nullptr, 8, 1, "/x"), 0);
}

}  // namespace
