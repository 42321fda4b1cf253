// Tests of the date texts of the plain-text utility module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/plain_text_utils.h"
#include "tests/support/civil_days.h"

namespace {

constexpr double kChristmas2008 = 39807.0;  // 25 December 2008

double day_value(int year, int month, int day) { return test_days::day_value(year, month, day); }

const char *const kMonths[12] = {"January", "February", "March",     "April",
                                 "May",     "June",     "July",      "August",
                                 "September", "October", "November", "December"};

// A context whose writing patterns and names the tests set; the other fields stay zero.
class DictionaryDates : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&ctx_, 0, sizeof ctx_);
        for (int i = 0; i < 12; ++i) ctx_.dates.names.texts[i] = const_cast<char *>(kMonths[i]);
        set_patterns("%d.%m.%Y", "%0H:%0M", "%d %B %Y %0H:%0M:%0S");
    }
    void set_patterns(const char *date, const char *time, const char *both) {
        ctx_.dates.format_patterns[0] = const_cast<char *>(date);
        ctx_.dates.format_patterns[1] = const_cast<char *>(time);
        ctx_.dates.format_patterns[2] = const_cast<char *>(both);
    }
    // Formats into a heap block of exactly the variable's date width.
    std::string format(int type, int width, double value, const char *pattern, int *rc) {
        variable_record var{};
        var.type = static_cast<uint16_t>(type);
        var.date_width = width;
        auto *out = static_cast<char *>(std::malloc(width > 0 ? width : 1));
        *rc = pattern != nullptr ? format_variable_date_with(&ctx_, &var, &value, out, pattern)
                                 : format_variable_date(&ctx_, &var, &value, out);
        std::string text = width > 0 ? out : "(nothing)";
        std::free(out);
        return text;
    }

    dictionary_context ctx_;
};

TEST_F(DictionaryDates, FormatByVariableType) {
    const double value = kChristmas2008 + 0.75;
    int rc = 0;
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 11, value, nullptr, &rc), "25.12.2008");
    EXPECT_EQ(rc, 10);
    EXPECT_EQ(format(VARIABLE_TYPE_TIME, 6, value, nullptr, &rc), "18:00");
    EXPECT_EQ(rc, 5);
    EXPECT_EQ(format(VARIABLE_TYPE_DATETIME, 26, value, nullptr, &rc),
              "25 December 2008 18:00:00");
    EXPECT_EQ(rc, 25);
    EXPECT_EQ(format(5, 26, value, nullptr, &rc), "25 December 2008 18:00:00");  // other types
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 14, value, "%Y/%B", &rc), "2008/December");
}

TEST_F(DictionaryDates, TextIsCutToTheDateWidthAndTerminated) {
    int rc = 0;
    // "25 September 2008 ..." is longer than the room the reference date asked for.
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 6, kChristmas2008, nullptr, &rc), "25.12");
    EXPECT_EQ(rc, 5);
    const int width = date_text_width(&ctx_, VARIABLE_TYPE_DATETIME);
    EXPECT_EQ(width, 26);
    const std::string longer = format(VARIABLE_TYPE_DATETIME, width, day_value(2008, 9, 25), nullptr, &rc);
    EXPECT_EQ(longer, "25 September 2008 00:00:0");
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 1, kChristmas2008, nullptr, &rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 0, kChristmas2008, nullptr, &rc), "(nothing)");
    EXPECT_EQ(rc, -1);
}

TEST_F(DictionaryDates, MissingPatternFallsBackToTheKindDefault) {
    set_patterns(nullptr, nullptr, nullptr);
    int rc = 0;
    const double value = kChristmas2008 + 0.5;
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 32, value, nullptr, &rc), "12/25/2008");
    EXPECT_EQ(format(VARIABLE_TYPE_TIME, 32, value, nullptr, &rc), "12:00:00");
    EXPECT_EQ(format(VARIABLE_TYPE_DATETIME, 32, value, nullptr, &rc), "12/25/2008 12:00:00");
    EXPECT_EQ(format(2, 32, value, nullptr, &rc), "12/25/2008 12:00:00");
}

TEST_F(DictionaryDates, InvalidValueGivesEmptyText) {
    int rc = 0;
    EXPECT_EQ(format(VARIABLE_TYPE_DATE, 11, 3e6, nullptr, &rc), "");
    EXPECT_EQ(rc, -1);
    char out[8] = "x";
    variable_record var{};
    var.date_width = 8;
    EXPECT_EQ(format_variable_date(&ctx_, &var, nullptr, out), -1);
    EXPECT_STREQ(out, "");
}

TEST_F(DictionaryDates, DateTextWidthOfTheReferenceDate) {
    EXPECT_EQ(date_text_width(&ctx_, VARIABLE_TYPE_DATE), 11);      // 31.12.1998
    EXPECT_EQ(date_text_width(&ctx_, VARIABLE_TYPE_TIME), 6);       // 11:55
    set_patterns("%a", "%0H:%0M:%0S.%N", "%j");
    EXPECT_EQ(date_text_width(&ctx_, VARIABLE_TYPE_DATE), 1);       // no weekday names: empty
    EXPECT_EQ(date_text_width(&ctx_, VARIABLE_TYPE_TIME), 13);      // 11:55:55.000
    EXPECT_EQ(date_text_width(&ctx_, 0), 4);                        // 365
    const std::string huge(400, 'y');
    set_patterns(huge.c_str(), nullptr, nullptr);
    EXPECT_EQ(date_text_width(&ctx_, VARIABLE_TYPE_DATE), 255);
    EXPECT_EQ(date_text_width(nullptr, VARIABLE_TYPE_DATE), -1);
}

TEST(DayValueTexts, MdyAndYyyymmdd) {
    dictionary_context four{};
    four.four_digit_year = 1;
    dictionary_context two{};
    struct Case {
        double value;
        const char *two_digit;
        const char *four_digit;
        const char *yyyymmdd;
    };
    const Case cases[] = {
        {kChristmas2008, "12/25/08", "12/25/2008", "20081225"},
        {kChristmas2008 + 0.99, "12/25/08", "12/25/2008", "20081225"},
        {day_value(2008, 3, 5), " 3/05/08", " 3/05/2008", "20080305"},
        {day_value(2000, 1, 1), " 1/01/00", " 1/01/2000", "20000101"},
        {day_value(2108, 7, 4), " 7/04/08", " 7/04/2108", "21080704"},  // two digits after 2099
        {day_value(1850, 11, 30), "11/30/50", "11/30/1850", "18501130"},
        {0.0, "12/30/99", "12/30/1899", "18991230"},
        {-693593.0, " 1/01/01", " 1/01/0001", "   10101"},
        {2958465.0, "12/31/99", "12/31/9999", "99991231"},
    };
    for (const Case &c : cases) {
        char out[DAY_VALUE_TEXT_SIZE];
        EXPECT_STREQ(format_day_value_mdy(nullptr, &c.value, out), c.two_digit) << c.value;
        EXPECT_STREQ(format_day_value_mdy(&two, &c.value, out), c.two_digit) << c.value;
        EXPECT_STREQ(format_day_value_mdy(&four, &c.value, out), c.four_digit) << c.value;
        EXPECT_STREQ(format_day_value_yyyymmdd(&c.value, out), c.yyyymmdd) << c.value;
    }
    for (double bad : {2958466.0, -693594.0, 1e12}) {
        char out[DAY_VALUE_TEXT_SIZE] = "x";
        EXPECT_STREQ(format_day_value_mdy(&four, &bad, out), "");
        std::strcpy(out, "x");
        EXPECT_STREQ(format_day_value_yyyymmdd(&bad, out), "");
    }
}

TEST(DayValueTexts, Cyymmdd) {
    double out = 0;
    EXPECT_EQ(day_value_to_cyymmdd(&kChristmas2008, &out), 0);
    EXPECT_EQ(out, 1081225.0);
    const double v1999 = day_value(1999, 12, 31);
    EXPECT_EQ(day_value_to_cyymmdd(&v1999, &out), 0);
    EXPECT_EQ(out, 991231.0);
    const double v1899 = 0.0;  // 30 December 1899
    EXPECT_EQ(day_value_to_cyymmdd(&v1899, &out), 0);
    EXPECT_EQ(out, -10000.0 + 1230.0);
    out = 7;
    const double bad = 2958466.0;
    EXPECT_EQ(day_value_to_cyymmdd(&bad, &out), -1);
    EXPECT_EQ(out, 7.0);
}

TEST(DayValueTexts, ReadEightDigits) {
    struct Case {
        const char *text;
        int rc;
        double value;
    };
    const Case cases[] = {
        {"20081225", 0, kChristmas2008}, {"20000229", 0, day_value(2000, 2, 29)},
        {"18991230", 0, 0.0},            {"20070229", -1, 0}, {"20081232", -1, 0},
        {"20081301", -1, 0},             {"20080001", -1, 0}, {"2008122", -1, 0},
        {"200812250", -1, 0},            {"2008-1-1", -1, 0}, {" 2008122", -1, 0},
        {"", -1, 0},
    };
    for (const Case &c : cases) {
        double out = -5;
        EXPECT_EQ(yyyymmdd_to_day_value(c.text, &out), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    double out = 0;
    EXPECT_EQ(yyyymmdd_to_day_value(nullptr, &out), -1);
}

TEST(TodayMdy, MatchesTheLocalClock) {
    int month = -1, day = -1, year = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {  // again when midnight passed in between
        const time_t before = std::time(nullptr);
        ASSERT_EQ(today_mdy(&month, &day, &year), 0);
        struct tm local;
        localtime_r(&before, &local);
        if (local.tm_mday == day) {
            EXPECT_EQ(month, local.tm_mon);
            EXPECT_EQ(year, local.tm_year % 100);
            return;
        }
    }
    ADD_FAILURE() << "day of month " << day << " differs from the clock";
}

}  // namespace
