// SAS display formats and names: kinds, widths, the formats written and the renaming rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/dictionary.h"
#include "engine/formats/sas/sas_formats.h"

namespace {

using namespace qxe;
using rstat::ColumnKind;

// Case does not matter ("date" is a date format). Names are matched whole and not by prefix, so
// DATEX falls back to Number. The $ of a character format keeps $DATE. out of the date kinds.
// DTDATE9. counts as Seconds1960, because the value beneath it is a datetime even though its name
// ends in DATE.
TEST(SasFormats, KindOfFormat) {
    const struct {
        const char *format;
        ColumnKind kind;
    } cases[] = {
        {"DATE9.", ColumnKind::Days1960},        {"date", ColumnKind::Days1960},
        {"DDMMYYS10.", ColumnKind::Days1960},    {"MMDDYY8.", ColumnKind::Days1960},
        {"YYMMDDN8.", ColumnKind::Days1960},     {"E8601DA10.", ColumnKind::Days1960},
        {"WEEKDATE29.", ColumnKind::Days1960},   {"MONYY7.", ColumnKind::Days1960},
        {"YYQ6.", ColumnKind::Days1960},         {"JULIAN7.", ColumnKind::Days1960},
        {"NLDATE20.", ColumnKind::Days1960},     {"NLDATEW", ColumnKind::Days1960},
        {"DATETIME20.", ColumnKind::Seconds1960}, {"E8601DT19.", ColumnKind::Seconds1960},
        {"DATEAMPM22.", ColumnKind::Seconds1960}, {"NLDATM", ColumnKind::Seconds1960},
        {"NLDATMAP", ColumnKind::Seconds1960},   {"DTDATE9.", ColumnKind::Seconds1960},
        {"TIME8.", ColumnKind::TimeSeconds},     {"HHMM5.", ColumnKind::TimeSeconds},
        {"TOD8.", ColumnKind::TimeSeconds},      {"E8601TM8.", ColumnKind::TimeSeconds},
        {"HOUR2.", ColumnKind::TimeSeconds},     {"MMSS5.", ColumnKind::TimeSeconds},
        {"TIMEAMPM11.", ColumnKind::TimeSeconds}, {"BEST12.", ColumnKind::Number},
        {"COMMA12.2", ColumnKind::Number},       {"8.2", ColumnKind::Number},
        {"", ColumnKind::Number},                {"$DATE.", ColumnKind::Number},
        {"DATEX", ColumnKind::Number},           {"DOLLAR10.2", ColumnKind::Number},
    };
    for (const auto &c : cases) EXPECT_EQ(sas::sas_format_kind(c.format), c.kind) << c.format;
}

// The width is read only from the digits after the last letter, so E8601DA keeps its inner digits
// in the name and reports width 0. Surrounding blanks are dropped and the name comes back in upper
// case.
TEST(SasFormats, WidthAndDecimals) {
    const struct {
        const char *text, *name;
        int width, decimals;
    } cases[] = {
        {"DATE9.", "DATE", 9, 0},     {"COMMA12.2", "COMMA", 12, 2}, {"$CHAR20.", "$CHAR", 20, 0},
        {"8.2", "", 8, 2},            {"BEST", "BEST", 0, 0},        {"E8601DA10.", "E8601DA", 10, 0},
        {"E8601DA", "E8601DA", 0, 0}, {"$8.", "$", 8, 0},            {" date9. ", "DATE", 9, 0},
        {"F99999999999.3", "F", 32767, 3},
    };
    for (const auto &c : cases) {
        const sas::SasFormat f = sas::parse_sas_format(c.text);
        EXPECT_EQ(f.name, c.name) << c.text;
        // An oversized width is clamped, not wrapped: 99999999999 does not fit an int and comes
        // back as 32767, while its 3 decimals survive.
        EXPECT_EQ(f.width, c.width) << c.text;
        EXPECT_EQ(f.decimals, c.decimals) << c.text;
    }
}

TEST(SasFormats, FormatWrittenForTargetType) {
    const struct {
        int type, width, decimals;
        const char *format;
    } cases[] = {
        {kTDate, 10, 0, "DATE9."},   {kTDateTime, 8, 0, "DATETIME20."}, {kTTime, 8, 0, "TIME8."},
        {kTDouble, 8, 0, "BEST12."}, {kTDouble, 10, 3, "10.3"},         {kTFloat, 3, 2, "4.2"},
        {kTLong, 20, 0, "BEST20."},  {kTString, 40, 0, "$40."},         {kTDouble, 80, 40, "32.31"},
    };
    // Date and time types ignore the width passed in. A number with decimals gets room for a digit
    // and the point, so 3 wide with 2 decimals becomes 4.2. Both parts have ceilings, so 80 with
    // 40 becomes 32.31.
    for (const auto &c : cases) EXPECT_EQ(sas::sas_format_for(c.type, c.width, c.decimals), c.format);
    // Every format written reads back as the kind it was written for.
    EXPECT_EQ(sas::sas_format_kind(sas::sas_format_for(kTDate, 0, 0)), ColumnKind::Days1960);
    EXPECT_EQ(sas::sas_format_kind(sas::sas_format_for(kTDateTime, 0, 0)), ColumnKind::Seconds1960);
    EXPECT_EQ(sas::sas_format_kind(sas::sas_format_for(kTTime, 0, 0)), ColumnKind::TimeSeconds);
}

// Each character that is not allowed becomes one underscore, even when it takes several bytes, so
// the two bytes of é give a single one. A leading digit gets an underscore in front, and an empty
// name becomes "_".
TEST(SasFormats, NamesAndUniqueRenaming) {
    const struct {
        const char *name;
        size_t max;
        const char *out;
    } cases[] = {
        {"age", 32, "age"},   {"bad name", 32, "bad_name"},   {"1st", 32, "_1st"},   {"", 32, "_"},
        {"caf\xc3\xa9", 32, "caf_"}, {"a_very_long_name_that_goes_past_32_bytes", 32, "a_very_long_name_that_goes_past_"},
        {"abcdefghij", 8, "abcdefgh"}, {"x-y", 8, "x_y"},
    };
    for (const auto &c : cases) EXPECT_EQ(sas::sas_name(c.name, c.max), c.out) << c.name;

    // The table remembers the names it has handed out, so the result of each add depends on the
    // calls before it.
    sas::SasNameTable t(8);
    EXPECT_EQ(t.add("Age"), "Age");
    EXPECT_EQ(t.add("AGE"), "AGE_2");  // SAS names ignore case
    EXPECT_EQ(t.add("age"), "age_3");
    EXPECT_EQ(t.add("longname1"), "longname");
    // The suffix must fit inside the 8 bytes, so the stem is shortened first: "longname2" is cut
    // to "longname", which is taken, then to "longna" plus "_2".
    EXPECT_EQ(t.add("longname2"), "longna_2");
    // A name that looks like a generated one is checked too: AGE_2 was handed out above, so
    // "age_2" needs a suffix of its own.
    EXPECT_EQ(t.add("age_2"), "age_2_2");
}

}  // namespace
