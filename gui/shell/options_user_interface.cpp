/* options_user_interface.cpp - the User Interface Options page: the value-label browser and its
 * orientation, the history length, the log's time stamps and clearing, the program's font and
 * the encodings on the Transfer tab. The language choice is kept hidden. */
#include "gui/shell/dravonel10.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fontpicker.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "gui/shell/control_factory.h"

namespace {
wxStaticLine *bordered_rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                            wxLI_HORIZONTAL | wxBORDER_STATIC, wxS("wxID_STATIC"));
}
}

void Dravonel10::build_user_interface_page(wxPanel *page)
{
    m_p_page_user_interface = page;
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("User Interface Options")), wxVERTICAL);
    page->SetSizer(sizer);
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    wxStaticText *language = make_label(page, wxS("Choose your language:"));
    language->Hide();
    put(g, language, 8, 0);
    m_p_choice2 = make_choice(page, ID_CHOICE2, wxS("ID_CHOICE2"), {"English", "Germany", "French", "Russian"});
    m_p_choice2->SetSelection(0);
    m_p_choice2->Hide();
    put(g, m_p_choice2, 9, 1, 1, 1, wxEXPAND | wxALL);

    wxStaticBoxSizer *browser = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Value Lables Browser")), wxVERTICAL);
    put(g, browser, 0, 0, 1, 2, wxEXPAND | wxALL);
    m_p_ch_enable_val_browse = make_check(page, ID_CH_ENABLE_VAL_BROWSE, wxS("ID_CH_ENABLE_VAL_BROWSE"),
                                          wxS("Enable Value Labels Browser"));
    browser->Add(m_p_ch_enable_val_browse, 0, wxEXPAND | wxALL, 5);
    m_p_orientation_box = new wxStaticBox(page, wxID_ANY, _("Orientation"));
    wxStaticBoxSizer *orientation = new wxStaticBoxSizer(m_p_orientation_box, wxHORIZONTAL);
    browser->Add(orientation, 0, wxEXPAND | wxALL, 5);
    m_p_radiobutton26 = make_radio(page, ID_RADIOBUTTON26, wxS("ID_RADIOBUTTON26"), wxS("Vertical"), true);
    m_p_radiobutton27 = make_radio(page, ID_RADIOBUTTON27, wxS("ID_RADIOBUTTON27"), wxS("Horizontal"), false);
    orientation->Add(m_p_radiobutton26, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    orientation->Add(m_p_radiobutton27, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    put(g, make_label(page, wxS("File history Length:")), 1, 0);
    m_p_spinctrl1 = new wxSpinCtrl(page, ID_SPINCTRL1, wxS("5"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 5, 100, 5, wxS("ID_SPINCTRL1"));
    put(g, m_p_spinctrl1, 1, 1, 1, 1, wxEXPAND | wxALL);
    put(g, bordered_rule(page), 2, 0, 1, 2, wxEXPAND | wxALL, 9);
    m_p_ch_add_timestamp = make_check(page, ID_CH_ADD_TIMESTAMP, wxS("ID_CH_ADD_TIMESTAMP"),
                                      wxS("Add time and date to log messages"));
    put(g, m_p_ch_add_timestamp, 3, 0, 1, 2);
    m_p_checkbox28 = make_check(page, ID_CHECKBOX28, wxS("ID_CHECKBOX28"), wxS("Clear log before opening input file"));
    put(g, m_p_checkbox28, 4, 0, 1, 2);
    put(g, bordered_rule(page), 5, 0, 1, 3, wxEXPAND | wxALL, 9);

    wxStaticBoxSizer *font_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Dravonel GUI font")), wxVERTICAL);
    put(g, font_box, 6, 0, 1, 2, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM);
    m_p_fontpickerctrl_gui = new wxFontPickerCtrl(page, ID_FONTPICKERCTRL_GUI, wxNullFont, wxDefaultPosition,
                                                  wxDefaultSize, wxFNTP_DEFAULT_STYLE | wxFNTP_USE_TEXTCTRL | wxBORDER_STATIC,
                                                  wxDefaultValidator, wxS("ID_FONTPICKERCTRL_GUI"));
    font_box->Add(m_p_fontpickerctrl_gui, 0, wxEXPAND | wxALL, 5);
    m_p_chkb_show_enc_names = make_check(page, ID_CHKB_SHOW_ENC_NAMES, wxS("ID_CHKB_SHOW_ENC_NAMES"),
                                         wxS("Display input and output encodings on Transfer screen"));
    put(g, m_p_chkb_show_enc_names, 7, 0, 1, 2);
    g->AddGrowableRow(7);
    g->AddGrowableCol(1);
}
