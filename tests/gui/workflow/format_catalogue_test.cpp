/* format_catalogue_test.cpp - which formats each format choice offers, against the input and
 * the presence of the ODBC driver manager, and the small queries on rows. */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "gui/workflow/format_catalogue.h"

namespace {

// Checks which rows of gui_format_table are offered as inputs and as outputs, and the small
// queries on single rows. list_format_rows fills an array with row numbers; the tests turn them
// into display names or look at the numbers themselves. The lists depend on the side, on the
// chosen input row and on the global odbc_helper_present, which tests set before they ask for a
// list. Names are turned into rows by row_named, so most cases do not depend on row numbers.
std::set<std::string> listed_names(format_side side, int input_row)
{
    // One place more than there are rows, for the -1 that ends the list.
    int16_t rows[GUI_FORMAT_ROWS + 1];
    const int count = list_format_rows(side, input_row, rows);
    // A set, so each count() below is 0 or 1 and the order of the rows plays no part.
    std::set<std::string> names;
    for (int i = 0; i < count; i++)
        names.insert(gui_format_table[rows[i]].display_name);
    return names;
}

// The whole name must match, with any blank at its end. The result is -1 when no row has it, which
// must not be used as an index.
int row_named(const char *name)
{
    for (int row = 0; row < GUI_FORMAT_ROWS; row++)
        if (std::string(gui_format_table[row].display_name) == name)
            return row;
    return -1;
}

// The tests change two globals that the catalogue reads; TearDown puts them back so that no test
// depends on the one before it.
class FormatCatalogue : public ::testing::Test {
protected:
    void TearDown() override
    {
        odbc_helper_present = saved_;
        i_out_format_row = 0;
    }
    // Read when the fixture is built, before a test body can change the global.
    int saved_ = odbc_helper_present;
};

TEST_F(FormatCatalogue, TableHasItsRowsAndEndRow)
{
    // The end row sits at index GUI_FORMAT_ROWS, behind the last real row, and no row before it
    // may carry the end code, or a scan for that code would stop early.
    EXPECT_EQ(gui_format_table[GUI_FORMAT_ROWS].engine_code, FORMAT_END_CODE);
    for (int row = 0; row < GUI_FORMAT_ROWS; row++)
        EXPECT_NE(gui_format_table[row].engine_code, FORMAT_END_CODE) << row;
    EXPECT_STREQ(gui_format_table[54].display_name, "S-PLUS for Windows ");
    EXPECT_STREQ(gui_format_table[8].file_patterns, "QXS*");
    EXPECT_EQ(gui_format_table[70].help_topic, 1400);
    EXPECT_EQ(gui_format_table[50].flags, 0x124102u);
}

TEST_F(FormatCatalogue, DatabaseRowsNeedTheDriverManager)
{
    odbc_helper_present = 0;
    for (format_side side : {FORMAT_INPUT, FORMAT_OUTPUT})
        for (const char *name : {"Access", "Access - 2007", "ODBC Data Source"})
            EXPECT_EQ(listed_names(side, 0).count(name), 0u) << name;

    odbc_helper_present = 1;
    const auto in = listed_names(FORMAT_INPUT, 0);
    const auto out = listed_names(FORMAT_OUTPUT, 0);
    EXPECT_EQ(in.count("Access"), 1u);
    EXPECT_EQ(out.count("Access"), 0u);
    /* The Access outputs are rows of their own, but the engine only reads Access files. */
    for (const char *name : {"Access - Version 2", "Access - 95-97", "Access - 2000-03", "Access - 2007"}) {
        EXPECT_EQ(in.count(name), 0u) << name;
        EXPECT_EQ(out.count(name), 0u) << name;
    }
    EXPECT_EQ(in.count("ODBC Data Source"), 1u);
    EXPECT_EQ(out.count("ODBC Data Source"), 1u);
}

TEST_F(FormatCatalogue, SidesAndNeverListedRows)
{
    odbc_helper_present = 1;
    const auto in = listed_names(FORMAT_INPUT, 0);
    // An output list depends on the input, so an input is chosen whose family leaves out none of
    // the outputs looked up here.
    const auto out = listed_names(FORMAT_OUTPUT, row_named("SPSS Data File"));
    EXPECT_EQ(in.count("XML Data"), 0u);
    EXPECT_EQ(out.count("XML Data"), 0u);
    for (const char *both : {"gretl", "Epi Info", "1-2-3"}) {
        EXPECT_EQ(in.count(both), 1u) << both;
        EXPECT_EQ(out.count(both), 1u) << both;
    }
    EXPECT_EQ(in.count("JMP - Versions 4+"), 1u);
    EXPECT_EQ(out.count("JMP - Versions 4+"), 0u);
    /* Rows of both sides whose format the engine does not write are offered as inputs only. */
    for (const char *unwritten : {"JMP - Version 3", "RATS", "Paradox"}) {
        EXPECT_EQ(in.count(unwritten), 1u) << unwritten;
        EXPECT_EQ(out.count(unwritten), 0u) << unwritten;
    }
    /* And outputs only the engine writes are offered, every one of them. */
    for (const char *written : {"Excel 2007", "SAS - V9", "SPSS for Windows", "HTML Table", "Stata/SE"})
        EXPECT_EQ(out.count(written), 1u) << written;
    // Some formats are rows for one side only; this one is offered as an output and never as an
    // input.
    EXPECT_EQ(in.count("Stata (Standard)"), 0u);
    EXPECT_EQ(out.count("Stata (Standard)"), 1u);
}

/* An output of the input's own reader family is not offered; other pairs of a family are. */
TEST_F(FormatCatalogue, OutputsOfTheInputsOwnFamilyAreLeftOut)
{
    struct Case {
        const char *input;
        const char *output;
        bool listed;
    };
    // The dBASE and FoxPro rows count as one family. Excel leaves out "Excel 2.1" but keeps the
    // later Excel rows, and a format can be its own output, as Quattro Pro is, while 1-2-3 cannot.
    const Case cases[] = {
        {"dBASE or Compatible", "dBASE IV or Compatible", false},
        {"dBASE or Compatible", "FoxPro", false},
        {"FoxPro", "dBASE III or Compatible", false},
        {"Excel", "Excel 2.1", false},
        {"Excel", "Excel '97-2003", true},
        {"Excel", "Excel 2007", true},
        {"1-2-3", "1-2-3", false},
        {"Quattro Pro", "Quattro Pro", true},
        {"Open Document SS", "Open Document SS", true},
        {"SPSS Data File", "FoxPro", true},
        {"SPSS Data File", "Excel 2.1", true},
    };
    for (const Case &c : cases) {
        const int in = row_named(c.input);
        // Stops before -1 could be handed on as the input row.
        ASSERT_GE(in, 0) << c.input;
        EXPECT_EQ(listed_names(FORMAT_OUTPUT, in).count(c.output), c.listed ? 1u : 0u)
            << c.input << " -> " << c.output;
    }
}

TEST_F(FormatCatalogue, PositionsMapToRowsInTableOrder)
{
    odbc_helper_present = 0;
    int16_t rows[GUI_FORMAT_ROWS + 1];
    const int count = list_format_rows(FORMAT_INPUT, 0, rows);
    ASSERT_GT(count, 2);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 7) << "rows 1 to 6 are outputs or databases";
    EXPECT_EQ(rows[count], -1);
    // The rows rise strictly, so a position in a choice maps to one row and no row comes twice.
    for (int i = 1; i < count; i++)
        EXPECT_LT(rows[i - 1], rows[i]);
}

TEST_F(FormatCatalogue, RowQueries)
{
    EXPECT_EQ(gm_member_word(52), "Member");
    EXPECT_EQ(gm_member_word(16), "Sheet");
    EXPECT_EQ(gm_member_word(2), "Table");
    // A row number past the table gets the general word instead of reading beyond its end.
    EXPECT_EQ(gm_member_word(GUI_FORMAT_ROWS + 5), "Table");
    for (int code : {12, 20, 38, 49, 62})
        EXPECT_EQ(gm_is_sas_format(code), 1) << code;
    for (int code : {0, 14, 22, 40})
        EXPECT_EQ(gm_is_sas_format(code), 0) << code;
    // gm_output_format_variant takes no argument and reads this global, so it has to be set before
    // each call.
    i_out_format_row = row_named("Stata/SE");
    EXPECT_EQ(gm_output_format_variant(), 1);
    i_out_format_row = row_named("Stata (Standard)");
    EXPECT_EQ(gm_output_format_variant(), 0);
}

} // namespace
