// QX_FormatIDate with the patterns of the log headers and trailers, and sub_macro's file-name
// macros.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/engine/api/api_test_support.h"

using namespace api_test;

namespace {

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// "%B %d, %Y at %h:%0M %p" and "%h:%0M %p" written out by hand.
std::string log_header(int y, int m, int d, int hour, int minute) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %d, %d at %d:%02d %s", kMonths[m - 1], d, y, hour % 12 == 0 ? 12 : hour % 12,
                  minute, hour < 12 ? "AM" : "PM");
    return buf;
}

std::string log_trailer(int hour, int minute) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
    return buf;
}

std::string format(double v, const char *pattern, size_t size = 256, int *result = nullptr) {
    std::string buf(size, 'x');
    int r = QX_FormatIDate(0, v, pattern, buf.data(), size);
    if (result != nullptr) *result = r;
    return r == 0 ? std::string(buf.c_str()) : "<" + std::to_string(r) + ":" + buf.c_str() + ">";
}

}  // namespace

TEST(DatesMacrosApi, LogPatternsOnKnownDays) {
    const struct {
        int y, m, d, hour, minute;
    } cases[] = {
        {2020, 3, 5, 14, 5},  {2020, 3, 5, 0, 0},    {2000, 2, 29, 12, 0}, {1999, 12, 31, 23, 59},
        {1899, 12, 30, 9, 7}, {1900, 3, 1, 0, 30},   {2024, 1, 1, 11, 59}, {9999, 12, 31, 12, 1},
        {1970, 7, 4, 1, 0},   {2038, 1, 19, 3, 14},
    };
    for (const auto &c : cases) {
        double v = day_value(c.y, c.m, c.d, c.hour, c.minute);
        SCOPED_TRACE(v);
        EXPECT_EQ(format(v, "%B %d, %Y at %h:%0M %p"), log_header(c.y, c.m, c.d, c.hour, c.minute));
        EXPECT_EQ(format(v, "%h:%0M %p"), log_trailer(c.hour, c.minute));
    }
    // A value between minutes shows the minute it is in: 0.5868 of a day is 14:04:59.5.
    EXPECT_EQ(format(43895.5868, "%B %d, %Y at %h:%0M %p"), "March 5, 2020 at 2:04 PM");
    EXPECT_EQ(format(43895.5868, "%h:%0M %p"), "2:04 PM");
    // env is not needed; a real one works the same.
    Env env;
    char buf[64];
    ASSERT_EQ(QX_FormatIDate(env.h, day_value(2020, 3, 5, 14, 5), "%h:%0M %p", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "2:05 PM");
}

TEST(DatesMacrosApi, NowAndBufferSizes) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::string now = format(-1000000.0, "%B %d, %Y at %h:%0M %p");
    EXPECT_NE(now.find(std::to_string(local.tm_year + 1900)), std::string::npos) << now;
    EXPECT_NE(now.find(kMonths[local.tm_mon]), std::string::npos) << now;
    EXPECT_NE(now.find(" at "), std::string::npos) << now;

    // The size is the whole buffer: the text and its terminator must fit; nothing is cut.
    const double v = day_value(2020, 3, 5, 14, 5);
    const std::string text = "March 5, 2020 at 2:05 PM";
    int r = 1;
    EXPECT_EQ(format(v, "%B %d, %Y at %h:%0M %p", text.size() + 1, &r), text);
    EXPECT_EQ(r, 0);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(QX_FormatIDate(0, v, "%B %d, %Y at %h:%0M %p", buf, text.size()), QXR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(QX_FormatIDate(0, v, "%h:%0M %p", buf, 1), QXR_BUFFER_TOO_SMALL);
    EXPECT_EQ(QX_FormatIDate(0, v, "%h:%0M %p", nullptr, 0), QXR_BUFFER_TOO_SMALL);
    EXPECT_EQ(QX_FormatIDate(0, v, "%h:%0M %p", buf, 0), QXR_BUFFER_TOO_SMALL);

    // A long text fits a long buffer.
    std::string pattern(3000, '-');
    pattern += "%Y";
    std::string long_text = format(v, pattern.c_str(), 4096, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(long_text, std::string(3000, '-') + "2020");

    // Values that are no dates fail.
    for (double bad : {1e12, -1e12, std::nan("")}) {
        EXPECT_LT(QX_FormatIDate(0, bad, "%Y", buf, sizeof buf), 0) << bad;
        EXPECT_STREQ(buf, "");
    }
}

TEST(DatesMacrosApi, SubMacro) {
    const char *in = "/data/in/survey.sav", *out = "/data/out/result.v2.csv";
    const struct {
        const char *in, *out, *text, *expanded;
        int result;  // 0, or < 0 for a failure
    } cases[] = {
        {in, out, "%ipath%/formats.sas7bcat", "/data/in/formats.sas7bcat", 0},
        {in, out, "%ipath%/%iname%.qxc", "/data/in/survey.qxc", 0},
        {in, out, "%opath%/%oname%.qxcmd", "/data/out/result.v2.qxcmd", 0},
        {in, out, "%IPATH%/%IName%-%OPath%/%ONAME%", "/data/in/survey-/data/out/result.v2", 0},
        {in, out, "%x%/%ipath%/%iname", "%x%//data/in/%iname", 0},
        {in, out, "100% %%ipath%%", "100% %/data/in%", 0},
        {in, out, "plain", "plain", 0},
        {in, out, "", "", 0},
        {"survey.sav", "archive.tar.gz", "%iname%|%oname%", "survey|archive.tar", 0},
        {"", out, "%oname%.log", "result.v2.log", 0},
        {"", out, "%ipath%/%oname%.log", nullptr, -1},
        {in, "", "%ipath%/%oname%", nullptr, -1},
        {nullptr, out, "%iname%", nullptr, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char text[260] = {};
        std::strcpy(text, c.text);
        int r = sub_macro(c.in, c.out, text, sizeof text);
        if (c.result == 0) {
            EXPECT_GE(r, 0);
            EXPECT_STREQ(text, c.expanded);
        } else {
            EXPECT_LT(r, 0);
        }
    }
    // The partly expanded text: what could be expanded is.
    char text[260] = "%ipath%/%oname%.log";
    EXPECT_LT(sub_macro("", out, text, sizeof text), 0);
    EXPECT_NE(std::strstr(text, "result.v2.log"), nullptr) << text;

    // A result that does not fit leaves the text as it was.
    char small[10] = "%ipath%/x";  // "/data/in/x" needs 11 bytes
    EXPECT_EQ(sub_macro(in, out, small, sizeof small), QXR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "%ipath%/x");
    char exact[11] = "%ipath%/ab";  // "/data/in/ab" needs 12 bytes
    EXPECT_EQ(sub_macro(in, out, exact, sizeof exact), QXR_BUFFER_TOO_SMALL);
    char fits[12] = "%ipath%/ab";
    EXPECT_GE(sub_macro(in, out, fits, sizeof fits), 0);
    EXPECT_STREQ(fits, "/data/in/ab");
    EXPECT_LT(sub_macro(in, out, nullptr, 10), 0);
}
