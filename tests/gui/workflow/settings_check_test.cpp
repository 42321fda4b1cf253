/* settings_check_test.cpp - which stored values a choice can show. */
#include "gui/workflow/settings_check.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of stored values through choice_item_for_value, with the edges of each mapping; -1
// means no item shows the value.
TEST(SettingsCheck, ValuesMapToTheItemTheChoiceShows)
{
    struct Case {
        int value, items;
        choice_mapping mapping;
        int item;
    };
    // With line endings 0 and 1 share item 0 and 2 gives item 1; with 16 data representations 1
    // gives item 0, and 0 and 16 both give 15.
    const Case cases[] = {
        {0, 7, MAP_INDEX, 0},         {6, 7, MAP_INDEX, 6},         {7, 7, MAP_INDEX, -1},
        {-1, 7, MAP_INDEX, -1},       {0, 2, MAP_LINE_ENDINGS, 0},  {1, 2, MAP_LINE_ENDINGS, 0},
        {2, 2, MAP_LINE_ENDINGS, 1},  {3, 2, MAP_LINE_ENDINGS, -1}, {-1, 2, MAP_LINE_ENDINGS, -1},
        {0, 16, MAP_SAS_DATA_REP, 15}, {1, 16, MAP_SAS_DATA_REP, 0}, {16, 16, MAP_SAS_DATA_REP, 15},
        {17, 16, MAP_SAS_DATA_REP, -1}, {-1, 16, MAP_SAS_DATA_REP, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choice_item_for_value(c.value, c.items, c.mapping), c.item)
            << c.value << " of " << c.items << " mapping " << c.mapping;
}

} // namespace
