// Numbers as text: every double is written so that it reads back as itself, with the text of 15
// significant digits wherever those hold the value, and ISO dates written into a buffer.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/record_batch.h"
#include "engine/core/text_numbers.h"
#include "engine/core/value_convert.h"

namespace {

using namespace qxe;

std::string exact(double v, int digits = 15) {
    char buf[kNumberTextSize];
    return std::string(buf, format_number_exact(v, digits, buf, sizeof buf));
}

TEST(TextNumbers, ExactTextsKeepEveryDigitAndNothingMore) {
    const struct {
        double v;
        const char *text;
    } cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},  // 15 digits would give 0.3
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0 * 1e-7, "6.666666666666665e-08"},
        {1.8518518351851852e16, "18518518351851852"},
        {-1234.5, "-1234.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e20, "1e+20"},
        {1.5e300, "1.5e+300"},
        {123456789012.5, "123456789012.5"},
        {4.9406564584124654e-324, "4.94065645841247e-324"},  // below the normal range: as before
        {-0.0, "-0"},
        {42.0, "42"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto &c : cases) EXPECT_EQ(exact(c.v), c.text) << c.text;
}

// Random doubles of several shapes: each text reads back as its value, and is the 15-digit text
// wherever that one reads back too.
TEST(TextNumbers, ExactTextsReadBackAndChangeOnlyWhatWasLost) {
    std::mt19937_64 random(7);
    int changed = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double v;
        switch (i % 4) {
            case 0: std::memcpy(&v, &bits, sizeof v); break;
            case 1: v = static_cast<double>(bits % 2000000001) / std::pow(10.0, static_cast<int>(bits >> 60)); break;
            case 2: v = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 90)); break;
            default: v = static_cast<double>(bits % 100000) / 100.0 + 0.1 * static_cast<double>(bits >> 62); break;
        }
        if (!std::isfinite(v)) continue;
        char text[kNumberTextSize], old[kNumberTextSize];
        const size_t n = format_number_exact(v, 15, text, sizeof text);
        double back = 0.0;
        ASSERT_TRUE(std::from_chars(text, text + n, back).ec == std::errc() && back == v) << std::string(text, n);
        const size_t m = format_number_digits(v, 15, old, sizeof old);
        double old_back = 0.0;
        std::from_chars(old, old + m, old_back);
        if (old_back == v) {
            ASSERT_EQ(std::string(text, n), std::string(old, m));
        } else {
            ++changed;
        }
    }
    EXPECT_GT(changed, 1000) << "the sample holds values that need 16 or 17 digits";
}

TEST(TextNumbers, IsoDaysIntoABuffer) {
    const double day = 43895.0;  // 2020-03-05
    const struct {
        double v;
        int type;
        const char *text;
    } cases[] = {
        {day, kTDate, "2020-03-05"},
        {day + 0.5, kTDateTime, "2020-03-05 12:00:00"},
        {day + (3600.0 * 14 + 7 * 60 + 9.25) / 86400.0, kTDateTime, "2020-03-05 14:07:09.250"},
        {(3600.0 * 9 + 5) / 86400.0, kTTime, "09:00:05"},
        {-1.25, kTDateTime, "1899-12-29 06:00:00"},
        {-693593.0, kTDate, "0001-01-01"},
        {1e300, kTDate, "1e+300"},  // outside the calendar: the number
    };
    for (const auto &c : cases) {
        char buf[kIsoDayTextSize];
        EXPECT_EQ(std::string(buf, format_iso_day_text(c.v, c.type, buf)), c.text) << c.text;
        EXPECT_EQ(format_iso_day_value(c.v, c.type), c.text);
    }
}

}  // namespace
