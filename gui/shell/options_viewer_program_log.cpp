/* options_viewer_program_log.cpp - three option pages: the data viewer's pop-up viewers and font,
 * the command file written after each transfer, and the automatic transfer log. */
#include "gui/shell/dravonel10.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fontpicker.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

namespace {
const int cell = wxALIGN_CENTER_VERTICAL | wxALL;

wxGridBagSizer *grid()
{
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    return g;
}

wxStaticBoxSizer *boxed(wxWindow *page, const wxString &title)
{
    return new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
}

wxStaticLine *bordered_rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                            wxLI_HORIZONTAL | wxBORDER_STATIC, wxS("wxID_STATIC"));
}

wxSpinCtrl *spin(wxWindow *page, int id, const wxString &name, int least, int most, int value)
{
    return new wxSpinCtrl(page, id, wxString::Format(wxS("%d"), value), wxDefaultPosition,
                          wxDefaultSize, wxSP_ARROW_KEYS, least, most, value, name);
}
}

void Dravonel10::build_data_viewer_page(wxPanel *page)
{
    m_p_page_data_viewer = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("Data Viewer Options"));
    page->SetSizer(sizer);

    wxStaticBoxSizer *long_box = boxed(page, wxS("Long String Viewer"));
    sizer->Add(long_box, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    wxGridBagSizer *g1 = grid();
    long_box->Add(g1, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_p_chkb_show_long_string_viewer = make_check(page, ID_CHKB_SHOW_LONG_STRING_VIEWER,
                                                  wxS("ID_CHKB_SHOW_LONG_STRING_VIEWER"), wxS("Show Long String Viewer"));
    m_p_chkb_show_long_string_viewer->SetValue(true);
    put(g1, m_p_chkb_show_long_string_viewer, 0, 0, 1, 3);
    put_spacer(g1, 1, 0);
    m_p_checkbox13 = make_check(page, ID_CHECKBOX13, wxS("ID_CHECKBOX13"), wxS("Hide automatically"));
    m_p_checkbox13->SetValue(true);
    put(g1, m_p_checkbox13, 1, 1, 1, 2);
    m_p_spc_width = spin(page, ID_SPC_WIDTH, wxS("ID_SPC_WIDTH"), 10, 1280, 100);
    put(g1, m_p_spc_width, 3, 3, 1, 1, wxEXPAND | wxALL);
    put(g1, make_label(page, wxS("Long String Viewer width:")), 3, 0, 1, 3);
    put(g1, make_label(page, wxS("Maxumum length displayed:")), 4, 0, 1, 3);
    m_p_spc_len = spin(page, ID_SPC_LEN, wxS("ID_SPC_LEN"), 1, 65535, 32767);
    put(g1, m_p_spc_len, 4, 3, 1, 1, wxEXPAND | wxALL);
    put(g1, new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                             wxS("wxID_STATIC")),
        2, 0, 1, 4, wxEXPAND | wxALL);
    g1->AddGrowableCol(2);

    wxStaticBoxSizer *info_box = boxed(page, wxS("Variable Info Viewer"));
    sizer->Add(info_box, 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g2 = grid();
    info_box->Add(g2, 0, wxEXPAND | wxALL, 5);
    m_p_chkb_show_var_info_viewer = make_check(page, ID_CHKB_SHOW_VAR_INFO_VIEWER,
                                               wxS("ID_CHKB_SHOW_VAR_INFO_VIEWER"), wxS("Show Variable Info Viewer"));
    put(g2, m_p_chkb_show_var_info_viewer, 0, 0, 1, 2, wxEXPAND | wxALL);
    put_spacer(g2, 1, 0);
    m_p_checkbox24 = make_check(page, ID_CHECKBOX24, wxS("ID_CHECKBOX24"), wxS("Hide automatically"));
    put(g2, m_p_checkbox24, 1, 1, 1, 1, wxEXPAND | wxALL);
    g2->AddGrowableCol(1);

    m_p_checkbox14 = make_check(page, ID_CHECKBOX14, wxS("ID_CHECKBOX14"), wxS("Autosize column names"));
    sizer->Add(m_p_checkbox14, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *font_box = boxed(page, wxS("Data Viewer Font"));
    sizer->Add(font_box, 0, wxEXPAND | wxALL, 5);
    m_p_fontpickerctrl = new wxFontPickerCtrl(page, ID_FONTPICKERCTRL, wxNullFont, wxDefaultPosition,
                                              wxDefaultSize, wxFNTP_DEFAULT_STYLE | wxFNTP_USE_TEXTCTRL | wxBORDER_STATIC,
                                              wxDefaultValidator, wxS("ID_FONTPICKERCTRL"));
    font_box->Add(m_p_fontpickerctrl, 0, wxEXPAND | wxALL, 5);
}

void Dravonel10::build_program_generation_page(wxPanel *page)
{
    m_p_page_program_generation = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("Dravonel Program Generation"));
    page->SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    m_p_ch_generate_prog = make_check(page, ID_CH_GENERATE_PROG, wxS("ID_CH_GENERATE_PROG"),
                                      wxS("Automatically generate command processor programs"));
    put(g, m_p_ch_generate_prog, 0, 0, 1, 2);
    put(g, make_label(page, wxS("Filename:")), 1, 0);
    m_p_textctrl24 = make_text(page, ID_TEXTCTRL24, wxS("ID_TEXTCTRL24"));
    put(g, m_p_textctrl24, 1, 1, 1, 1, wxEXPAND | wxALL);
    put(g, bordered_rule(page), 2, 0, 1, 3, wxEXPAND | wxALL, 9);
    put(g, make_label(page, wxS("Ask permission before overwriting:")), 3, 0, 1, 2);
    m_p_checkbox25 = make_check(page, ID_CHECKBOX25, wxS("ID_CHECKBOX25"), wxS("The program file"));
    put(g, m_p_checkbox25, 4, 1);
    m_p_checkbox26 = make_check(page, ID_CHECKBOX26, wxS("ID_CHECKBOX26"), wxS("The output file"));
    put(g, m_p_checkbox26, 5, 1);
    put(g, bordered_rule(page), 6, 0, 1, 3, wxEXPAND | wxALL, 9);
    m_p_checkbox27 = make_check(page, ID_CHECKBOX27, wxS("ID_CHECKBOX27"), wxS("Insert \"Quit\" at end of program"));
    put(g, m_p_checkbox27, 7, 0, 1, 2);
    g->AddGrowableCol(1);
    sizer->Add(new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                wxS("wxID_STATIC")),
               0, wxEXPAND | wxALL, 5);
}

void Dravonel10::build_transfer_logging_page(wxPanel *page)
{
    m_p_p_o_auto_trans_log = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("Automatic Transfer Logging"));
    page->SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    m_p_checkbox2 = make_check(page, ID_CHECKBOX2, wxS("ID_CHECKBOX2"), wxS("Always write a log file"));
    put(g, m_p_checkbox2, 0, 0, 1, 2);
    put(g, make_label(page, wxS("Filename:")), 1, 0);
    m_p_textctrl1 = make_text(page, ID_TEXTCTRL1, wxS("ID_TEXTCTRL1"));
    put(g, m_p_textctrl1, 1, 1, 1, 1, wxEXPAND | wxALL);
    put(g, make_label(page, wxS("If log file exists:")), 2, 0);
    m_p_choice18 = make_choice(page, ID_CHOICE18, wxS("ID_CHOICE18"),
                               {"Prompt before overwriting", "Overwrite without asking", "Append to existing log"});
    put(g, m_p_choice18, 2, 1, 1, 1, wxEXPAND | wxALL);
    g->AddGrowableCol(1);
    sizer->Add(new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                wxS("wxID_STATIC")),
               0, wxEXPAND | wxALL, 5);
}
