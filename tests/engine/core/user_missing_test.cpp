// What an output that cannot declare user-missing values gets of them (records 7, 55, 88), and
// the day values of the statistical files before 30 December 1899.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/day_values.h"
#include "engine/core/user_missing.h"

namespace {

using namespace qxe;

// x declares -9 thru -1 and -99; -9 and -99 carry the same label. s declares "NA".
Dictionary sample() {
    Dictionary d;
    Variable x;
    x.name = x.input_name = "x";
    x.label_set = 0;
    x.user_missing.has_range = true;
    x.user_missing.low = -9;
    x.user_missing.high = -1;
    x.user_missing.n_values = 1;
    x.user_missing.values[0] = -99;
    d.vars.push_back(x);
    Variable s;
    s.name = s.input_name = "s";
    s.source_type = kVString;
    s.target_type = kTString;
    s.user_missing.n_values = 1;
    s.user_missing.strings[0] = "NA  ";
    d.vars.push_back(s);
    LabelSet set{"x", false, {}};
    set.labels.push_back(ValueLabel{false, -9, 0, "", "Refused"});
    set.labels.push_back(ValueLabel{false, -99, 0, "", "Refused"});
    d.label_sets.push_back(set);
    return d;
}

TEST(UserMissing, OutputsWithoutDeclarationsGetWhatTheSettingsSay) {
    struct Case {
        UserMissingMode mode;
        bool extended, by_label;
        uint8_t minus5, minus99, na;  // the codes of -5, -99 and "NA"
        const char *x_report;
    } cases[] = {
        {UserMissingMode::All, false, false, kSysMissing, kSysMissing, kSysMissing,
         "Variable x: its user-missing values (-9 thru -1, -99) became system missing"},
        {UserMissingMode::First, false, false, kSysMissing, kPresent, kSysMissing,
         "Variable x: its first user-missing value (-9 thru -1) became system missing, the others (-99) as "
         "ordinary values"},
        {UserMissingMode::None, false, false, kPresent, kPresent, kPresent,
         "Variable x: its user-missing values (-9 thru -1, -99) were written as ordinary values"},
        {UserMissingMode::All, true, false, kMissingA, kMissingA + 1, kSysMissing,
         "Variable x: its user-missing values were written as extended missing values (-9 thru -1 as .a, -99 as .b)"},
        // The range has no label of its own: -99 keeps a code of its own even by label.
        {UserMissingMode::All, true, true, kMissingA, kMissingA + 1, kSysMissing, "as .b)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x_report);
        Dictionary d = sample();
        std::vector<std::string> reports;
        MissingPolicy policy;
        policy.mode = c.mode;
        policy.to_extended = c.extended;
        policy.by_label = c.by_label;
        const std::vector<ColumnMissing> plan = plan_user_missing(d, policy, reports);
        ASSERT_EQ(plan.size(), 2u);
        const uint8_t present = kPresent;
        EXPECT_EQ(plan[0].active() ? plan[0].code_for(-5.0) : present, c.minus5);
        EXPECT_EQ(plan[0].active() ? plan[0].code_for(-99.0) : present, c.minus99);
        EXPECT_EQ(plan[0].active() ? plan[0].code_for(-0.5) : present, present);  // beside the range
        EXPECT_EQ(plan[1].active() ? plan[1].code_for(std::string_view("NA")) : present, c.na);
        EXPECT_TRUE(d.vars[0].user_missing.empty() && d.vars[1].user_missing.empty()) << "declarations stay";
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_NE(reports[0].find(c.x_report), std::string::npos) << reports[0];
        // With extended codes, each code carries the label of the declared value it stands for.
        int coded = 0;
        for (const ValueLabel &vl : d.label_sets[0].labels) coded += vl.missing != kPresent && vl.label == "Refused";
        EXPECT_EQ(coded, c.extended ? 1 : 0);
    }
}

// -1.25 is 29 December 1899 at 06:00 as a day value and -0.75 days along the files' line.
TEST(DayValues, BeforeThe30thOfDecember1899TheTimeOfDayCountsForward) {
    struct Case {
        double line, day_value, day, time;
    } cases[] = {
        {0.25, 0.25, 0, 0.25},
        {-0.75, -1.25, -1, 0.25},
        {-0.25, -1.75, -1, 0.75},
        {-2.0, -2.0, -2, 0.0},
        {-72865.0 - 0.5, -72866.5, -72866, 0.5},
        {45000.125, 45000.125, 45000, 0.125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DOUBLE_EQ(day_value_from_linear(c.line), c.day_value);
        EXPECT_DOUBLE_EQ(linear_from_day_value(c.day_value), c.line);
        EXPECT_DOUBLE_EQ(day_of(c.day_value), c.day);
        EXPECT_DOUBLE_EQ(time_of_day(c.day_value), c.time);
    }
}

}  // namespace
