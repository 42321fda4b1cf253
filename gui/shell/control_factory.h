/* control_factory.h - makers of the main window's named controls. Each makes one control with
 * its identifier and window name (the identifier's text), passes the label through the
 * translation lookup and returns it; where a grid cell is given, the control is added there.
 * Static texts without an identifier of their own are named "wxID_STATIC". */
#ifndef QX_GUI_CONTROL_FACTORY_H
#define QX_GUI_CONTROL_FACTORY_H

#include <initializer_list>

#include <wx/gbsizer.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

wxStaticText *make_label(wxWindow *parent, const wxString &text, int id = wxID_STATIC,
                         const wxString &name = wxS("wxID_STATIC"));
wxButton *make_button(wxWindow *parent, int id, const wxString &name, const wxString &label,
                      long style = 0);
wxCheckBox *make_check(wxWindow *parent, int id, const wxString &name, const wxString &label);
/* A choice with the translated items and nothing selected. */
wxChoice *make_choice(wxWindow *parent, int id, const wxString &name,
                      std::initializer_list<const char *> items = {});
wxTextCtrl *make_text(wxWindow *parent, int id, const wxString &name,
                      const wxString &value = wxString(), long style = 0);
/* first starts a new radio group. */
wxRadioButton *make_radio(wxWindow *parent, int id, const wxString &name, const wxString &label,
                          bool first);

/* window or sizer item at (row, column) spanning rows x columns of grid. */
void put(wxGridBagSizer *grid, wxWindow *window, int row, int column, int rows = 1,
         int columns = 1, int flags = wxALIGN_CENTER_VERTICAL | wxALL, int border = 5);
void put(wxGridBagSizer *grid, wxSizer *sizer, int row, int column, int rows = 1,
         int columns = 1, int flags = wxALIGN_CENTER_VERTICAL | wxALL, int border = 5);
/* A spacer of 8 by 10 pixels at (row, column). */
void put_spacer(wxGridBagSizer *grid, int row, int column);

#endif
