/* character_sets.h - the character-set choices of the Encoding page. */
#ifndef QX_GUI_CHARACTER_SETS_H
#define QX_GUI_CHARACTER_SETS_H

class Dravonel10;
class wxChoice;
class wxWindow;

/* Fills choice with the character sets of region that the engine supports for side (1 input,
 * 2 output). */
void gm_fill_charset_list(wxWindow *window, int region, wxChoice *choice, int side);
void gm_use_system_codepage_in(Dravonel10 *p_mform, int checked);
void gm_use_system_codepage_out(Dravonel10 *p_mform, int checked);

#endif
