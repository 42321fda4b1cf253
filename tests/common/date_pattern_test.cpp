// Tests of date pattern formatting, the preset layouts and date parsing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/date_pattern.h"
#include "common/day_number.h"

namespace {

// Checks date formatting, the seven preset layouts and the parsers against tables of expected
// texts, dates and return codes. english_names builds the block that the parser takes and
// name_list the pointer list that the formatter takes; dn and parts_of turn a calendar date into a
// day number or into filled parts. Table dates count months from 1, while date_parts counts them
// from 0, so the helpers convert. The round-trip tests feed formatter output back to the parser
// over many days, which ties the two halves together.
const char *const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char *const kMonthAbbrevs[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char *const kWeekdayAbbrevs[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// An English names block (texts not owned) with the given two-digit-year pivot.
date_names english_names(int pivot = 30) {
    // Starts with null texts; the loops and the two lines after them then fill 12 + 12 + 7 + 7 + 2
    // = 40 entries. The casts only satisfy the member type: tests replace pointers in the block
    // and do not write through them.
    date_names n{};
    for (int i = 0; i < 12; ++i) {
        n.texts[DATE_NAME_MONTHS + i] = const_cast<char *>(kMonths[i]);
        n.texts[DATE_NAME_MONTH_ABBREVS + i] = const_cast<char *>(kMonthAbbrevs[i]);
    }
    for (int i = 0; i < 7; ++i) {
        n.texts[DATE_NAME_WEEKDAYS + i] = const_cast<char *>(kWeekdays[i]);
        n.texts[DATE_NAME_WEEKDAY_ABBREVS + i] = const_cast<char *>(kWeekdayAbbrevs[i]);
    }
    n.texts[DATE_NAME_AM] = const_cast<char *>("AM");
    n.texts[DATE_NAME_PM] = const_cast<char *>("PM");
    n.two_digit_year_pivot = pivot;
    return n;
}

// The 40 texts in a heap list of exactly 40 entries, so that the sanitizer build catches a
// read beyond them.
std::vector<const char *> name_list(const date_names &n) {
    // Only the pointers are copied, so a temporary block will do, but the texts they point to must
    // outlive the list.
    return std::vector<const char *>(n.texts, n.texts + DATE_NAME_COUNT);
}

// Month comes in as 1 to 12 and is stored as 0 to 11: dn(2020, 3, 5) sets month 2.
int dn(int year, int month, int mday) {
    date_parts p{};
    p.year = year;
    p.month = month - 1;
    p.mday = mday;
    return date_parts_to_day_number(&p);
}

// Parts of a date and time as the conversions deliver them (no flags).
date_parts parts_of(int year, int month, int mday, int hour = 0, int minute = 0, int second = 0,
                    int ms = 0) {
    date_parts p{};
    int day = dn(year, month, mday);
    // The conversion supplies weekday and day of the year, which %A, %w, %j, %U and %W need. The
    // time is set after it, so nothing the conversion writes can replace the values asked for.
    EXPECT_EQ(day_number_to_date_parts(&day, &p), 0);
    p.hour = hour;
    p.minute = minute;
    p.second = second;
    p.millisecond = ms;
    return p;
}

std::string format(const char *pattern, date_parts p, const std::vector<const char *> &names) {
    char out[256];
    // Text that fills the whole size gets no terminator, so patterns used with this helper must
    // give fewer than 255 bytes for strlen to work.
    int n = format_date_parts(out, static_cast<int>(sizeof out) - 1, pattern, const_cast<const char **>(names.data()), &p);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(out)) << pattern;
    return out;
}

// ---- Formatting -------------------------------------------------------------------------

TEST(FormatDateParts, Directives) {
    auto names = name_list(english_names());
    date_parts thursday = parts_of(2020, 3, 5, 14, 7, 9, 250);
    // Numbers are padded only with a 0 after the %, so %H%M%S at 14:07:09 gives 1479. For %N the
    // digit after the 0 limits the length: 250 becomes 2 with %01N and 25 with %02N, while 3 and 9
    // leave it whole. Day 065 is 31 + 29 + 5, as 2020 is a leap year.
    struct Case {
        const char *pattern, *expected;
    } cases[] = {
        {"%0d.%0m.%Y %0H:%0M:%0S.%N", "05.03.2020 14:07:09.250"},
        {"%d/%m/%y %I:%M %p", "5/3/20 2:7 PM"},
        {"%p", "AM"},  // without %I or %h the flag of the parts stands
        {"%h:%0M %p", "2:07 PM"},
        {"%N|%0N|%01N|%02N|%03N|%09N", "250|250|2|25|250|250"},
        {"%03d|%0d|%d", "05|05|5"},  // the digit after %0 is read and ignored
        {"%A %a %B %b %3", "Thursday Thu March Mar Mar"},
        {"%j %w %x", "065 4 03/05/2020"},
        {"%Y %y %H%M%S", "2020 20 1479"},
        {"%%|%q|%Q|%", "%|||"},  // unknown directives and a final '%' write nothing
        {"100%0", "100"},
        {"%05", ""},
        {"%n", "0.000000"},  // the conversions set no flags
        {"", ""},
    };
    // Each row works on a fresh copy of thursday. That is why "%p" alone still gives AM after an
    // earlier row has set PM through %I.
    for (const Case &c : cases) EXPECT_EQ(format(c.pattern, thursday, names), c.expected) << c.pattern;

    date_parts flagged = thursday;
    // %n writes a day value only when the flags are set. Day 0 is 30 December 1899, so 5 March
    // 2020 is 43895, and noon adds 0.5.
    flagged.flags = DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME;
    flagged.hour = 12;
    flagged.minute = flagged.second = flagged.millisecond = 0;
    EXPECT_EQ(format("%n", flagged, names), "43895.500000");
    flagged.mday = 31;
    flagged.month = 3;  // 31 April: no day value, nothing written
    EXPECT_EQ(format("<%n>", flagged, names), "<>");

    // %3 keeps English whatever the block holds; missing names write nothing.
    date_names other = english_names();
    other.texts[DATE_NAME_MONTHS + 2] = const_cast<char *>("März");
    other.texts[DATE_NAME_MONTH_ABBREVS + 2] = nullptr;
    other.texts[DATE_NAME_PM] = nullptr;
    EXPECT_EQ(format("%B|%b|%3|%I%p", thursday, name_list(other)), "März||Mar|2");
    char out[32];
    // With no name list the four name directives write nothing, but the blanks between them stay:
    // four blanks and "5" make 5 bytes.
    EXPECT_EQ(format_date_parts(out, 31, "%B %b %A %p %d", nullptr, &thursday), 5);
    EXPECT_STREQ(out, "    5");
}

TEST(FormatDateParts, TwelveHourClock) {
    auto names = name_list(english_names());
    // Hours 0 and 12 both show as 12, the others modulo 12: hour 13 gives "1 PM 01".
    struct Case {
        int hour;
        const char *expected;
    } cases[] = {{0, "12 AM 12"}, {1, "1 AM 01"}, {11, "11 AM 11"}, {12, "12 PM 12"},
                 {13, "1 PM 01"}, {23, "11 PM 11"}};
    for (const Case &c : cases) {
        date_parts p = parts_of(2020, 3, 5, c.hour);
        p.pm = 1;  // stale flag: %I must set it either way
        EXPECT_EQ(format("%I %p %0h", p, names), c.expected) << c.hour;
    }
    date_parts p = parts_of(2020, 3, 5, 15);
    char out[16];
    // Called directly, not through format(), because the helper's copy of the parts would hide the
    // changed flag.
    format_date_parts(out, 15, "%I", nullptr, &p);
    EXPECT_EQ(p.pm, 1);  // the formatter reports the flag through the parts
}

// %U counts weeks from Monday, %W from Sunday; the week holding 2 January is week 0.
TEST(FormatDateParts, WeekOfYear) {
    auto names = name_list(english_names());
    // Take Monday 10 January 2022. The Monday week holding 2 January runs from 27 December to 2
    // January, so the 10th starts week 02; the Sunday week holding it runs from the 2nd to the
    // 8th, so the 10th falls in week 01. A day before week 0 gives -1, written without a padding
    // zero.
    struct Case {
        int year, month, mday;
        const char *expected;  // "%U %W"
    } cases[] = {
        {2022, 1, 1, "00 -1"},   // Saturday: last day of a Sunday week
        {2022, 1, 2, "00 00"},   // Sunday
        {2022, 1, 3, "01 00"},   // Monday
        {2022, 1, 10, "02 01"},
        {2024, 1, 1, "00 00"},   // Monday
        {2024, 12, 31, "52 52"},
        {2023, 1, 1, "-1 00"},   // Sunday: last day of a Monday week
        {2023, 12, 31, "51 52"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format("%U %W", parts_of(c.year, c.month, c.mday), names), c.expected)
            << c.year << "-" << c.month << "-" << c.mday;
}

TEST(FormatDateParts, ShortBufferCutsExactly) {
    auto names = name_list(english_names());
    date_parts thursday = parts_of(2020, 3, 5, 14, 7, 9, 250);
    // Size counts all the bytes that may be written. "2020-3" has 6 bytes: at size 6 it fits
    // without a terminator, at size 7 the terminator fits as well. Sizes of 0 and below must leave
    // the buffer alone.
    struct Case {
        const char *pattern;
        int size;
        const char *expected;  // the bytes written; terminated only when shorter than size
    } cases[] = {
        {"%Y-%m", 5, "2020-"}, {"%Y-%m", 6, "2020-3"}, {"%Y-%m", 7, "2020-3"},
        {"%B", 3, "Mar"},      {"%x", 4, "03/0"},      {"ab%B", 1, "a"},
        {"%%%%", 1, "%"},      {"%Y", 0, ""},          {"%Y", -5, ""},
    };
    for (const Case &c : cases) {
        char out[16];
        // The '#' filling shows which bytes were touched: the one after the text must be a
        // terminator or still '#', and the one after that still '#'.
        std::memset(out, '#', sizeof out);
        date_parts p = thursday;
        int n = format_date_parts(out, c.size, c.pattern, names.data(), &p);
        size_t len = std::strlen(c.expected);
        ASSERT_EQ(n, static_cast<int>(len)) << c.pattern << " size " << c.size;
        EXPECT_EQ(std::string(out, len), c.expected) << c.pattern << " size " << c.size;
        EXPECT_EQ(out[len], n < c.size ? '\0' : '#') << c.pattern << " size " << c.size;
        EXPECT_EQ(out[len + 1], '#');
    }
    EXPECT_EQ(format_date_parts(nullptr, 10, "%Y", names.data(), &thursday), 0);
    // A null pattern or null parts must empty the buffer as well as return 0, which the old "xyz"
    // makes visible.
    char out[4] = "xyz";
    EXPECT_EQ(format_date_parts(out, 3, nullptr, names.data(), &thursday), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "xyz");
    EXPECT_EQ(format_date_parts(out, 3, "%Y", names.data(), nullptr), 0);
    EXPECT_STREQ(out, "");
}

// Parts that no conversion makes: names are looked up only inside the list, numbers print.
TEST(FormatDateParts, OutOfRangePartsStayInsideTheNames) {
    auto names = name_list(english_names());
    date_parts p{};
    p.month = 40;
    p.wday = -3;
    p.pm = 7;
    p.year = INT_MIN;
    p.yday = INT_MAX;
    p.mday = INT_MAX;
    p.hour = INT_MIN;
    p.millisecond = INT_MAX;
    // Month 40 has no name but prints as 40 + 1 = 41, and any non-zero pm counts as PM. Day
    // INT_MAX prints one higher, 2147483648, so that sum needs a type wider than int.
    EXPECT_EQ(format("%B%b%A%a%3|%p|%m|%j", p, names), "|PM|41|2147483648");
    // Runs the directives on these extreme parts for the sake of the sanitizer build; the exact
    // text does not matter, only that there is some.
    std::string all = format("%d%H%I%h%j%M%m%N%02N%n%p%S%U%W%w%x%Y%y", p, names);
    EXPECT_FALSE(all.empty());
    // Now just outside the lists: month one below the first entry, weekday one above the last.
    p.month = -1;
    p.wday = 7;
    EXPECT_EQ(format("%B%b%A%a%3", p, names), "");
}

TEST(FormatDateValue, DefaultsAndFailures) {
    auto list = name_list(english_names());
    const char **names = list.data();
    // Kind matters only when the pattern is null: 0 gives the date, 1 the time, 2 and also -4
    // both. The result is the number of bytes written, or -1 for a value that is out of range or
    // not a number. A negative value takes its day from the whole part and its time from the size
    // of the fraction, so -1.25 is 06:00 on 29 December 1899.
    struct Case {
        double value;
        const char *pattern;
        int kind, size, rc;
        const char *expected;
    } cases[] = {
        {0.75, nullptr, 1, 31, 8, "18:00:00"},
        {0.75, nullptr, 0, 31, 10, "12/30/1899"},
        {0.75, nullptr, 2, 31, 19, "12/30/1899 18:00:00"},
        {0.75, nullptr, -4, 31, 19, "12/30/1899 18:00:00"},
        {43895.5, "%d %B %I %p", 0, 31, 13, "5 March 12 PM"},
        {-1.25, "%x %0H", 1, 31, 13, "12/29/1899 06"},
        {0.75, nullptr, 1, 4, 4, "18:0"},
        {0.75, nullptr, 1, 0, 0, ""},
        {DAY_VALUE_MAX + 1.0, nullptr, 1, 31, -1, ""},
        {DAY_VALUE_MIN - 1.0, "%Y", 1, 31, -1, ""},
        {std::nan(""), nullptr, 1, 31, -1, ""},
    };
    for (const Case &c : cases) {
        char out[32];
        std::memset(out, '#', sizeof out);
        int rc = format_date_value(&c.value, c.pattern, names, c.kind, out, c.size);
        EXPECT_EQ(rc, c.rc) << c.value;
        EXPECT_EQ(std::string(out, std::strlen(c.expected)), c.expected) << c.value;
        // When the text fills the size exactly, as "18:0" does at size 4, there is no terminator
        // to check.
        if (rc < c.size) {
            EXPECT_EQ(out[std::strlen(c.expected)], '\0') << c.value;
        }
    }
    char out[8] = "xyz";
    EXPECT_EQ(format_date_value(nullptr, nullptr, names, 0, out, 7), -1);
    EXPECT_STREQ(out, "");

    // The current local date and time.
    double now = DAY_VALUE_NOW;
    char text[32];
    // The day is read before and after the call, so the test still holds when midnight passes in
    // between.
    int before = today_day_number(nullptr);
    ASSERT_EQ(format_date_value(&now, "%Y %m %d", names, 0, text, 31), 10);
    int after = today_day_number(nullptr);
    int y = 0, m = 0, d = 0;
    ASSERT_EQ(std::sscanf(text, "%d %d %d", &y, &m, &d), 3);
    EXPECT_TRUE(dn(y, m, d) == before || dn(y, m, d) == after) << text;
}

// ---- Presets ------------------------------------------------------------------------------

TEST(DatePreset, FormatsEachLayout) {
    auto list = name_list(english_names());
    // Presets outside 1 to 7 and day numbers outside 1 to DAY_NUMBER_MAX give an empty text. Day 1
    // is 1 January of year 1. The year 100 is no leap year, so its last day is 365.
    struct Case {
        int day, preset;
        const char *expected;
    } cases[] = {
        {dn(2020, 3, 5), 1, "2020065"},   {dn(2020, 3, 5), 2, "03/05/2020"},
        {dn(2020, 3, 5), 3, "5-Mar-2020"}, {dn(2020, 3, 5), 4, "5/3/2020"},
        {dn(2020, 3, 5), 5, "20200305"},  {dn(2020, 3, 5), 6, "05032020"},
        {dn(2020, 3, 5), 7, "03052020"},  {dn(100, 12, 31), 1, "0100365"},
        {dn(100, 12, 31), 5, "01001231"}, {1, 3, "1-Jan-0001"},
        {dn(2020, 3, 5), 0, ""},          {dn(2020, 3, 5), 8, ""},
        {0, 2, ""},                       {DAY_NUMBER_MAX + 1, 2, ""},
    };
    for (const Case &c : cases) {
        // The old content proves that a refused preset or day empties the buffer; the function
        // must also return the buffer it was given.
        char out[DATE_PRESET_TEXT_SIZE] = "garbage";
        EXPECT_EQ(format_date_preset(out, c.day, c.preset, list.data()), out);
        EXPECT_STREQ(out, c.expected) << c.day << " preset " << c.preset;
    }
    // A long abbreviation is cut to 24 bytes and terminated.
    date_names longer = english_names();
    std::string abbrev(40, 'x');
    longer.texts[DATE_NAME_MONTH_ABBREVS + 2] = abbrev.data();
    char out[DATE_PRESET_TEXT_SIZE + 1];
    // A guard byte just past the size the function may use; it must survive the cut, which leaves
    // "5-" and 22 of the 40 letters.
    out[DATE_PRESET_TEXT_SIZE] = '#';
    format_date_preset(out, dn(2020, 3, 5), 3, name_list(longer).data());
    EXPECT_EQ(std::string(out), "5-" + std::string(22, 'x'));
    EXPECT_EQ(out[DATE_PRESET_TEXT_SIZE], '#');
}

TEST(DatePreset, Parses) {
    // Day 360 of 2008: the leap year has 366 days and six of them follow the 25th.
    const int christmas = dn(2008, 12, 25);
    // Separators are interchangeable, and blanks around the text are allowed. Years of one or two
    // digits turn at 80: 79 is 2079, 80 is 1980 and 1 is 2001, while 0100 stays 100. The layouts
    // without separators accept only exact lengths: preset 1 takes 7 or 5 digits, preset 5 takes 8
    // or 6. Day 366 passes in 2008 but not in 2007.
    struct Case {
        const char *text;
        int preset, expected;
    } cases[] = {
        {"2008360", 1, christmas},     {"08360", 1, christmas},      {"2008366", 1, dn(2008, 12, 31)},
        {"12/25/2008", 2, christmas},  {"12-25-2008", 2, christmas}, {" 12/25/2008 ", 2, christmas},
        {"+12/25/08", 2, christmas},   {"25-dec-2008", 3, christmas}, {"25 DEC 2008", 3, christmas},
        {"25/12/2008", 4, christmas},  {"20081225", 5, christmas},   {"081225", 5, christmas},
        {"25122008", 6, christmas},    {"12252008", 7, christmas},
        {"12/25/79", 2, dn(2079, 12, 25)}, {"12/25/80", 2, dn(1980, 12, 25)},
        {"2/29/2000", 2, dn(2000, 2, 29)}, {"1/1/1", 2, dn(2001, 1, 1)},
        {"12/31/9999", 2, DAY_NUMBER_MAX}, {"1-jan-0100", 3, dn(100, 1, 1)},
        // Not a date of the layout.
        {"02/30/2008", 2, -1},   {"2/29/2001", 2, -1},    {"13/25/2008", 2, -1},
        {"12/00/2008", 2, -1},   {"12/-5/2008", 2, -1},   {"-5/12/2008", 4, -1},
        {"12/25/-8", 2, -1},     {"12/25/2008x", 2, -1},  {"12/25", 2, -1},
        {"12/25/", 2, -1},       {"", 2, -1},             {"garbage", 2, -1},
        {"99999999999/1/2008", 2, -1}, {"12/25/10000", 2, -1},
        {"2007366", 1, -1},      {"2008000", 1, -1},      {"200836", 1, -1},
        {"20083601", 1, -1},     {"25-xyz-2008", 3, -1},  {"25-de", 3, -1},
        {"2008122", 5, -1},      {"200812250", 5, -1},    {"2512", 6, -1},
        {"12/25/2008", 0, -1},   {"12/25/2008", 8, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_date_preset(c.text, c.preset), c.expected) << c.text << " preset " << c.preset;
    EXPECT_EQ(parse_date_preset(nullptr, 2), -1);
}

// Every preset reads back what it writes, over the years 100 to 9999.
TEST(DatePreset, RoundTrip) {
    auto list = name_list(english_names());
    std::vector<int> days;
    // A step of 97 days matches no month or week length, so the samples drift through months and
    // weekdays.
    for (int day = dn(100, 1, 1); day <= DAY_NUMBER_MAX; day += 97) days.push_back(day);
    // Adds the first and last day of each month for years at the edges: leading zeros, century
    // years with and without a leap day, and both sides of the two-digit turn at 80.
    for (int year : {100, 999, 1000, 1899, 1900, 2000, 2079, 2080, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            days.push_back(dn(year, month, 1));
            // The last day of a month is the day before the next month's first; December is
            // written out because dn would otherwise get month 13.
            days.push_back(month == 12 ? dn(year, 12, 31) : dn(year, month + 1, 1) - 1);
        }
    }
    for (int preset = 1; preset <= 7; ++preset) {
        int failures = 0;
        for (int day : days) {
            char text[DATE_PRESET_TEXT_SIZE];
            format_date_preset(text, day, preset, list.data());
            int back = parse_date_preset(text, preset);
            // Only the first five failures are printed, but all are counted for the check after
            // the loop.
            if (back != day && ++failures <= 5) ADD_FAILURE() << "preset " << preset << ": " << day << " -> " << text << " -> " << back;
        }
        EXPECT_EQ(failures, 0) << "preset " << preset;
    }
}

// Running into the end of a before n characters gives -1 even when b ends there too, so "abc" and
// "ABC" match at 3 but not at 5. A count of 0 or less is a match. '[' and '{' differ only in the
// bit that separates upper from lower case, so folding must be limited to letters.
TEST(ComparePrefixNocase, Table) {
    struct Case {
        const char *a, *b;
        int n, expected;
    } cases[] = {
        {"abc", "ABC", 3, 0},  {"abc", "ABD", 3, -1}, {"abd", "ABC", 3, 1}, {"abc", "abX", 2, 0},
        {"abc", "ABC", 5, -1}, {"ab", "abc", 3, -1},  {"abc", "ab", 3, 1},  {"", "", 1, -1},
        {"x", "y", 0, 0},      {"x", "y", -3, 0},     {"[", "{", 1, -1},    {"DEC", "dec", 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compare_prefix_nocase(c.a, c.b, c.n), c.expected) << c.a << " " << c.b << " " << c.n;
}

// ---- Parsing ------------------------------------------------------------------------------

struct ParseCase {
    const char *pattern;  // NULL: the default pattern
    const char *text;
    int rc;
    // The zero defaults let a failing row end after its -1.
    int year = 0, month = 0, mday = 0, hour = 0, minute = 0, second = 0, ms = 0, flags = 0;  // month 1-12
};

void check_parse(const date_names *names, const ParseCase &c) {
    std::string pattern = c.pattern != nullptr ? c.pattern : "";
    std::string text = c.text;
    date_parts out;
    // Filled with non-zero bytes so that a field the parser forgets to set shows up, on failure as
    // well as on success.
    std::memset(&out, 0x55, sizeof out);
    int rc = parse_date_text(names, c.pattern != nullptr ? pattern.data() : nullptr, text.data(), &out);
    std::string where = std::string(c.pattern != nullptr ? c.pattern : "(default)") + " / " + c.text;
    EXPECT_EQ(rc, c.rc) << where;
    // Neither the pattern nor the text may be altered by the parse.
    EXPECT_EQ(pattern, c.pattern != nullptr ? c.pattern : "") << where;
    EXPECT_EQ(text, c.text) << where;
    date_parts expected{};
    if (c.rc == 0) {
        expected.year = c.year;
        expected.month = c.month - 1;
        expected.mday = c.mday;
        expected.hour = c.hour;
        expected.minute = c.minute;
        expected.second = c.second;
        expected.millisecond = c.ms;
        expected.flags = c.flags;
    }
    // Compares whole structures, so the fields no row lists, such as wday, yday and pm, must come
    // back as 0, and a failed parse must leave everything 0.
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0)
        << where << ": " << out.year << "-" << out.month + 1 << "-" << out.mday << " " << out.hour
        << ":" << out.minute << ":" << out.second << "." << out.millisecond << " flags " << out.flags;
}

constexpr int D = DATE_PARTS_HAS_DATE, T = DATE_PARTS_HAS_TIME;

TEST(ParseDateText, DefaultPattern) {
    date_names names = english_names(30);
    // A missing date becomes 1 January 1960 and a missing time midnight; the flags tell which half
    // was really read. Digits after the seconds are a decimal fraction, so .5 is 500 ms and .25 is
    // 250 ms. PM adds 12 except at 12, and 12 AM becomes hour 0. With the pivot at 30, 08 is 2008
    // and 30 is 1930. A zone such as EST or (EST) is read past.
    const ParseCase cases[] = {
        {nullptr, "12/25/2008 14:30:15.5", 0, 2008, 12, 25, 14, 30, 15, 500, D | T},
        {nullptr, "14:30", 0, 1960, 1, 1, 14, 30, 0, 0, T},
        {nullptr, "2:30 PM", 0, 1960, 1, 1, 14, 30, 0, 0, T},
        {nullptr, "12:05 am", 0, 1960, 1, 1, 0, 5, 0, 0, T},
        {nullptr, "12:05 PM", 0, 1960, 1, 1, 12, 5, 0, 0, T},
        {nullptr, "12/25/08", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {nullptr, "12/25/30", 0, 1930, 12, 25, 0, 0, 0, 0, D},
        {nullptr, "  12.25,2008  ", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {nullptr, "12/25/2008 14:30 (EST)", 0, 2008, 12, 25, 14, 30, 0, 0, D | T},
        {nullptr, "12/25/2008 2:30:15.25 pm EST", 0, 2008, 12, 25, 14, 30, 15, 250, D | T},
        {nullptr, "2/29/2000 23:59:59.999", 0, 2000, 2, 29, 23, 59, 59, 999, D | T},
        {nullptr, "12/25/2008   ", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        // Failures.
        {nullptr, "12/25/2008 x", -1},
        {nullptr, "12/25/2008 14:30 PM XYZW", -1},
        {nullptr, "", -1},
        {nullptr, "   ", -1},
        {nullptr, "garbage", -1},
        {nullptr, "02/30/2008", -1},
        {nullptr, "13/01/2008", -1},
        {nullptr, "25:00", -1},
        {nullptr, "12:60", -1},
        {nullptr, "12/25/2008 14:30:60", -1},
        {nullptr, "12/25/2008 14:30:15.", -1},
        {nullptr, "99999999999999999999/1/2008", -1},
    };
    for (const ParseCase &c : cases) check_parse(&names, c);
}

// %m takes a number or a month name. %N reads its digits as a fraction and %n as a plain number:
// "7" is 700 ms for %N but 7 ms for %n, and "123456" is cut to 123 ms. A number after the % fixes
// the width, which lets "20081225" be split without separators; %:/d reads up to the next '/'.
TEST(ParseDateText, Fields) {
    date_names names = english_names(30);
    // Square brackets enclose an optional group. For "[%d/]%m" and "12" the group reads 12 as the
    // day, finds no '/', and is undone; %m then reads the same 12 as December, and no date flag is
    // set.
    const ParseCase cases[] = {
        {"%d %m %Y", "25 December 2008", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {"%d %m %Y", "25 DEC 2008", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {"%m", "2", 0, 1960, 2, 1, 0, 0, 0, 0, 0},  // a month alone is no date field
        {"%4Y%2m%2d", "20081225", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {"%2d%2H", " 0123", 0, 1960, 1, 1, 23, 0, 0, 0, D | T},
        {"%:/d/%m/%Y", "25/12/2008", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {"%d/%m/%$Y", "25/12/2008", 0, 2008, 12, 25, 0, 0, 0, 0, D},
        {"%H:%M:%S.%n", "14:30:15.7", 0, 1960, 1, 1, 14, 30, 15, 7, T},
        {"%S.%N", "15.05", 0, 1960, 1, 1, 0, 0, 15, 50, T},
        {"%S.%N", "15.123456", 0, 1960, 1, 1, 0, 0, 15, 123, T},
        {"%N", "7", 0, 1960, 1, 1, 0, 0, 0, 700, T},
        {"%%%d", "%25", 0, 1960, 1, 25, 0, 0, 0, 0, D},
        {"%[%d%]", "[25]", 0, 1960, 1, 25, 0, 0, 0, 0, D},
        {"[%d/]%m", "12", 0, 1960, 12, 1, 0, 0, 0, 0, 0},  // the failed group leaves no trace
        {"%d[[/]%m]", "5/7", 0, 1960, 7, 5, 0, 0, 0, 0, D},
        {"%d%w", "25", 0, 1960, 1, 25, 0, 0, 0, 0, D},
        {"%d %w %Y", "25 Thursday 2008", 0, 2008, 1, 25, 0, 0, 0, 0, D},
        {"%Z %d", "Mon 25", 0, 1960, 1, 25, 0, 0, 0, 0, D},
        {"%d%c%m", "25x12", 0, 1960, 12, 25, 0, 0, 0, 0, D},
        {"%d%3c%m", "25abc12", 0, 1960, 12, 25, 0, 0, 0, 0, D},
        {"%m/%d/%y", "2/29/00", 0, 2000, 2, 29, 0, 0, 0, 0, D},
        {"%H %p", "12 PM", 0, 1960, 1, 1, 12, 0, 0, 0, T},
        // Failures.
        {"[%d", "25", -1},
        {"%d [%m", "25", -1},  // an unclosed group fails the parse even when unused
        {"%d [[%m]", "25", -1},
        {"%", "25", -1},
        {"%:", "25", -1},
        {"%:/d", "25", -1},   // separator not in the text
        {"%:2d", "25", -1},   // empty field
        {"%0d", "25", -1},
        {"%3d", "25", -1},    // beyond the text
        {"%99999999999999999999d", "25", -1},
        {"%q", "25", -1},
        {"%5q", "25", -1},
        {"%d", "123456789012345678901234567890", -1},
        {"%Y", "2008x", -1},
        {"%3Y", "2x0", -1},
        {"%m", "Decem", -1},
        {"%m", "", -1},
        {"%H %p", "2 XM", -1},
        {"%d", "-5", -1},
        {"%Y", "0", -1},  // year 0 would convert as year 1
        {"%Y", "1", 0, 1, 1, 1, 0, 0, 0, 0, D},
        {"%Y", "9999", 0, 9999, 1, 1, 0, 0, 0, 0, D},
        {"%Y", "10000", -1},
        {"%d%d", "25", -1},
        {"%dx", "25", -1},
    };
    for (const ParseCase &c : cases) check_parse(&names, c);

    // Without a names block: no names, the pivot 80.
    const ParseCase unnamed[] = {
        {"%y", "79", 0, 2079, 1, 1, 0, 0, 0, 0, D},
        {"%y", "80", 0, 1980, 1, 1, 0, 0, 0, 0, D},
        {"%m", "Dec", -1},
        {"%H %p", "2 PM", -1},
    };
    for (const ParseCase &c : unnamed) check_parse(nullptr, c);
}

TEST(ParseDateText, TwoDigitYearPivot) {
    // The pivot is the first year of a span of 100; one below 100 counts from 1900. Pivot 2050
    // covers 2050 to 2149, so "49" is 2149 and "50" is 2050. The value decides, not the number of
    // digits: "029" is still 2029, while "2008" is taken as it is. Negative pivots give 1905 for
    // "05", as pivot 0 does.
    struct Case {
        int pivot;
        const char *text;
        int year;  // -1: fails
    } cases[] = {
        {30, "29", 2029},     {30, "30", 1930},     {1930, "29", 2029},   {1930, "30", 1930},
        {2050, "49", 2149},   {2050, "50", 2050},   {0, "05", 1905},      {100, "05", 105},
        {30, "029", 2029},    {30, "2008", 2008},   {-7, "05", 1905},
        {INT_MAX, "05", -1},  {INT_MIN, "05", 1905},
    };
    for (const Case &c : cases) {
        date_names names = english_names(c.pivot);
        date_parts out{};
        int rc = parse_date_text(&names, "%y", c.text, &out);
        // Failure and year share one number, so a row needs no separate return code.
        EXPECT_EQ(rc == 0 ? out.year : -1, c.year) << c.pivot << " " << c.text;
    }
}

TEST(ParseDateText, GroupNesting) {
    date_names names = english_names();
    date_parts out{};
    // Groups may nest 64 deep; the next level must fail the parse.
    std::string deep = std::string(64, '[') + "%d" + std::string(64, ']');
    EXPECT_EQ(parse_date_text(&names, deep.c_str(), "7", &out), 0);
    EXPECT_EQ(out.mday, 7);
    std::string deeper = std::string(65, '[') + "%d" + std::string(65, ']');
    EXPECT_EQ(parse_date_text(&names, deeper.c_str(), "7", &out), -1);
    // A huge run of opening brackets has to come back as -1 without exhausting the stack.
    std::string unclosed(100000, '[');
    EXPECT_EQ(parse_date_text(&names, unclosed.c_str(), "7", &out), -1);
    std::string many;
    // The limit is on depth, not on the number of groups: the first one takes the "7", and the
    // other 9999 find nothing and are skipped.
    for (int i = 0; i < 10000; ++i) many += "[%d]";
    EXPECT_EQ(parse_date_text(&names, many.c_str(), "7", &out), 0);
    EXPECT_EQ(parse_date_text(&names, nullptr, nullptr, &out), -1);
    EXPECT_EQ(parse_date_text(&names, nullptr, "7", nullptr), -1);
}

// Formatting then parsing gives the parts back, through the default pattern and through
// names with the 12-hour clock.
TEST(ParseDateText, RoundTripWithFormatter) {
    date_names block = english_names(30);
    auto names = name_list(block);
    struct Pair {
        const char *format, *parse;
    } pairs[] = {
        {"%0m/%0d/%Y %0H:%0M:%0S.%N", nullptr},
        {"%d %B %Y %I:%0M:%0S.%N %p", "%d %m %Y %H:%M:%S.%N %p"},
        {"%b-%d-%Y %I %p %M", "%m-%d-%Y %H %p %M"},
    };
    for (const Pair &pair : pairs) {
        int failures = 0;
        long long ms = 0;
        for (int day = dn(100, 1, 1); day <= DAY_NUMBER_MAX; day += 997) {
            // Moves the clock time on by a little over two hours per step, wrapped at a day, so
            // morning and afternoon hours both occur.
            ms = (ms + 7777777) % MILLISECONDS_PER_DAY;
            date_parts in{};
            ASSERT_EQ(day_number_to_date_parts(&day, &in), 0);
            in.hour = static_cast<int>(ms / 3600000);
            in.minute = static_cast<int>(ms / 60000 % 60);
            in.second = static_cast<int>(ms / 1000 % 60);
            in.millisecond = static_cast<int>(ms % 1000);
            if (std::strstr(pair.format, "%S") == nullptr) in.second = in.millisecond = 0;
            std::string text = format(pair.format, in, names);
            date_parts out{};
            // The fields are compared only after a parse that returned 0. Weekday and day of the
            // year are left out, because the conversion fills them in the input and the parser
            // does not.
            bool ok = parse_date_text(&block, pair.parse, text.c_str(), &out) == 0 &&
                      out.year == in.year && out.month == in.month && out.mday == in.mday &&
                      out.hour == in.hour && out.minute == in.minute &&
                      out.second == in.second && out.millisecond == in.millisecond &&
                      out.flags == (DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME);
            if (!ok && ++failures <= 5) ADD_FAILURE() << pair.format << ": " << text;
        }
        EXPECT_EQ(failures, 0) << pair.format;
    }
}

}  // namespace
