/* character_sets.h - the character-set choices of the Encoding page: the table of character sets
 * by region, the lists of the sets the engine can read or write, and the mapping from a list
 * position back to the set's name. */
#ifndef QX_GUI_CHARACTER_SETS_H
#define QX_GUI_CHARACTER_SETS_H

#include <wx/string.h>

class Dravonel10;
class wxChoice;
class wxWindow;

#define CHARSET_REGIONS 6
#define GUI_ENCODING_ROWS 71

enum charset_side { CHARSET_INPUT = 1, CHARSET_OUTPUT = 2 };

struct gui_encoding_entry {
    int region;
    const char *display_name;
    const char *charset_name;
    int position[2]; /* list position per side (input, output), -1 while not listed */
};

extern gui_encoding_entry gui_encoding_table[GUI_ENCODING_ROWS];

/* Fills choice (null: the side's own choice of the main window) with the character sets of
 * region that the engine supports for side (1 input, 2 output), the first selected; window is
 * the main window. */
void gm_fill_charset_list(wxWindow *window, int region, wxChoice *choice, int side);
/* The name of the set listed at position of region on side; empty when there is none. */
wxString enc_code_by_region(int region, int position, int side);
/* The name of the system code page as the engine gives it; empty when it gives none. */
wxString gm_system_code_page();
/* The side's "Use current system code page" state applied to its region and set choices and
 * its code-page label. */
void gm_use_system_codepage_in(Dravonel10 *p_mform, int checked);
void gm_use_system_codepage_out(Dravonel10 *p_mform, int checked);
/* The Encoding page as the settings give it: lists of the stored regions with the stored sets
 * chosen, and the enabled state of both sides. */
void gm_refresh_encoding_page(Dravonel10 *p_mform);

#endif
