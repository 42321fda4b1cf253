/* settings_check.cpp - which stored values the option choices can show. */
#include "gui/workflow/settings_check.h"

#include "gui/workflow/option_tables.h"

namespace {
struct stored_choice {
    bool engine; /* engine record, else a row of gui_option_table */
    int index;
    int items;
    choice_mapping mapping;
};

/* Every record a choice or a radio group shows by its value. The delimiters (15, 25) hold character codes as
 * well as indexes and are not checked here. */
const stored_choice stored_choices[] = {
    {false, GOR_STATA_OUT_VER, 9, MAP_INDEX},
    {false, GOR_SPSS_OUT_VER, 7, MAP_INDEX},
    {false, GOR_CHKB_WKS_DATA_RANGE, 3, MAP_INDEX},
    {false, GOR_EXCEL_VAR_NAME_ROW, 4, MAP_INDEX},
    {false, GOR_ALOG_OVERWRITE, 3, MAP_INDEX},
    {false, GOR_READ_SAS_FORMATS_FROM, 6, MAP_INDEX},
    {false, GOR_CHECK_FOR_UPDATES, 6, MAP_INDEX},
    {true, QXOR_VAR_NAMES_RD, 3, MAP_INDEX},
    {true, QXOR_LINE_ENDINGS, 2, MAP_LINE_ENDINGS},
    {true, QXOR_WKS_BLANK_ROWS, 3, MAP_INDEX},
    {true, QXOR_COMBINE_BLANKS, 3, MAP_INDEX},
    {true, QXOR_SAS_DATA_REP, 16, MAP_SAS_DATA_REP},
    {true, QXOR_NAME_CASE_CI, 4, MAP_INDEX},
    {true, QXOR_NAME_CASE_CS, 4, MAP_INDEX},
    {false, GOR_PROCESS_SPACES, 3, MAP_INDEX},
    {false, GOR_PROCESS_INVALID_CHARS, 3, MAP_INDEX},
    {false, GOR_CONVERT_OUTPUT_NAMES, 4, MAP_INDEX},
    {true, QXOR_RATS_DATE_SOURCE, 3, MAP_INDEX},
    {true, QXOR_RATS_FREQUENCY, 6, MAP_INDEX},
    {true, QXOR_RATS_FREQ_START, 5, MAP_INDEX},
    {true, QXOR_GRETL_ROW_LABELS, 3, MAP_INDEX},
};
} // namespace

int choice_item_for_value(int value, int items, choice_mapping mapping)
{
    int item = value;
    switch (mapping) {
    case MAP_INDEX:
        break;
    case MAP_LINE_ENDINGS:
        item = value == 0 || value == 1 ? 0 : value == 2 ? 1 : -1;
        break;
    case MAP_SAS_DATA_REP:
        item = value == 0 ? items - 1 : value - 1;
        break;
    }
    return item >= 0 && item < items ? item : -1;
}

bool stored_settings_are_sound()
{
    for (const stored_choice &choice : stored_choices) {
        const int value = choice.engine ? engine_option_value(choice.index)
                                        : gui_option_table[choice.index].value;
        if (choice_item_for_value(value, choice.items, choice.mapping) < 0)
            return false;
    }
    return true;
}
