/* control_factory.cpp - makers of the main window's named controls. */
#include "gui/shell/control_factory.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxStaticText *make_label(wxWindow *parent, const wxString &text, int id, const wxString &name)
{
    return new wxStaticText(parent, id, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize,
                            0, name);
}

wxButton *make_button(wxWindow *parent, int id, const wxString &name, const wxString &label,
                      long style)
{
    return new wxButton(parent, id, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize,
                        style, wxDefaultValidator, name);
}

wxCheckBox *make_check(wxWindow *parent, int id, const wxString &name, const wxString &label)
{
    wxCheckBox *box = new wxCheckBox(parent, id, wxGetTranslation(label), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, name);
    box->SetValue(false);
    return box;
}

wxChoice *make_choice(wxWindow *parent, int id, const wxString &name,
                      std::initializer_list<const char *> items)
{
    wxArrayString texts;
    for (const char *item : items)
        texts.Add(wxGetTranslation(wxString::FromUTF8(item)));
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, texts, 0,
                        wxDefaultValidator, name);
}

wxTextCtrl *make_text(wxWindow *parent, int id, const wxString &name, const wxString &value,
                      long style)
{
    return new wxTextCtrl(parent, id, value.empty() ? value : wxGetTranslation(value),
                          wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, name);
}

wxRadioButton *make_radio(wxWindow *parent, int id, const wxString &name, const wxString &label,
                          bool first)
{
    return new wxRadioButton(parent, id, wxGetTranslation(label), wxDefaultPosition,
                             wxDefaultSize, first ? wxRB_GROUP : 0, wxDefaultValidator, name);
}

void put(wxGridBagSizer *grid, wxWindow *window, int row, int column, int rows, int columns,
         int flags, int border)
{
    grid->Add(window, wxGBPosition(row, column), wxGBSpan(rows, columns), flags, border);
}

void put(wxGridBagSizer *grid, wxSizer *sizer, int row, int column, int rows, int columns,
         int flags, int border)
{
    grid->Add(sizer, wxGBPosition(row, column), wxGBSpan(rows, columns), flags, border);
}

void put_spacer(wxGridBagSizer *grid, int row, int column)
{
    grid->Add(8, 10, wxGBPosition(row, column), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL,
              5);
}
