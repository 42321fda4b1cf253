/* settings_check.h - the start-up check of stored settings: every value that a choice shows must
 * name one of its items (after the record's display mapping). A value outside makes the start
 * reset every setting to its default. */
#ifndef QX_GUI_SETTINGS_CHECK_H
#define QX_GUI_SETTINGS_CHECK_H

/* How a record's value becomes the index of the item its choice shows. */
enum choice_mapping {
    MAP_INDEX,        /* the value is the index */
    MAP_LINE_ENDINGS, /* 0 and 1 show "Windows" (0), 2 "Unix & OS-X" (1) */
    MAP_SAS_DATA_REP  /* 0 shows the last item, v the item v - 1 */
};

/* The item index a value shows, or -1 when it shows none of the items. */
int choice_item_for_value(int value, int items, choice_mapping mapping);

/* Checks the option tables as they were read. */
bool stored_settings_are_sound();

#endif
