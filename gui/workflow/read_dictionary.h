/* read_dictionary.h - opening the chosen input, listing its members or worksheet pages and
 * reading the dictionary of the member or page chosen. */
#ifndef QX_GUI_READ_DICTIONARY_H
#define QX_GUI_READ_DICTIONARY_H

#include "engine/qxengn32.h"

class Dravonel10;

/* The program's transfer settings record, whose address the engine keeps. */
extern transfer_settings gui_transfer_settings;

/* The reading of a new input: 0 (or the formats set-up's -1) when the dictionary was read; -1
 * when the dictionary could not be read, -2 when the listing failed, or the open's negative
 * result. */
int gt_read_dict(Dravonel10 *p_mform, int select_first);
void gt_set_read_options(Dravonel10 *p_mform);
int gt_set_input_options(Dravonel10 *p_mform);
int gt_fill_sheet_list(Dravonel10 *p_mform, int select_first);
int gt_fill_member_list(Dravonel10 *p_mform, int select_first);
/* The member choice: the chosen member's dictionary, then a new output proposal. */
void gm_after_member_choice(Dravonel10 *p_mform);
void gm_read_dictionary(Dravonel10 *p_mform);

#endif
