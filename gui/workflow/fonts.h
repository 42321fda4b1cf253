/* fonts.h - the GUI font and the data-viewer font: read from and stored under "/Gen_Pref/FontG/"
 * and "/Gen_Pref/FontD/" (point size, family, style and weight as the toolkit's 2.x numbers:
 * family 74 swiss, style 90 normal, weight 90 normal; face name). */
#ifndef QX_GUI_FONTS_H
#define QX_GUI_FONTS_H

class wxFont;
class wxSizer;
class wxString;
class wxWindow;

/* The font stored under prefix ("/Gen_Pref/FontG/"); defaults 10 points, swiss, normal, and
 * default_face. A stored value the toolkit cannot take (size, family, style or weight out of
 * range) is replaced by its default. */
wxFont read_font_setting(const wxString &prefix, const wxString &default_face);
/* Stores font under prefix. */
void write_font_setting(const wxString &prefix, const wxFont &font);
/* Gives font to window and every window inside it. */
void apply_font_to_children(wxWindow *window, const wxFont &font);
/* Applies the application's GUI font to window and its children and lays it out; at_startup 0
 * also stores the font. */
void gm_set_gui_font(wxWindow *window, wxSizer *sizer, int at_startup);
/* Lays window out again and stores the application's data-viewer font. */
void gm_save_viewer_font(wxWindow *window, wxSizer *sizer, int unused);

#endif
