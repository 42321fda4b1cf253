/* options_worksheet_jmp_r.cpp - the option pages of worksheet input and output, JMP output and
 * R and S-PLUS factors. */
#include "gui/shell/dravonel10.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

namespace {
const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

wxStaticBoxSizer *boxed(wxWindow *page, const wxString &title)
{
    return new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
}

wxStaticLine *rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC"));
}
}

void Dravonel10::build_worksheets_page(wxPanel *page)
{
    m_p_page_worksheets = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("Input Worksheets"));
    page->SetSizer(sizer);
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    put(g, make_label(page, wxS("Data range:")), 0, 0);
    m_p_ch_opt_wks_rng_mode = make_choice(page, ID_CH_OPT_WKS_RNG_MODE, wxS("ID_CH_OPT_WKS_RNG_MODE"),
                                          {"AutoSense", "Specify Named Range", "Specify Explicit Range"});
    put(g, m_p_ch_opt_wks_rng_mode, 0, 1, 1, 1, wide);
    m_p_wks_range_label = make_label(page, wxS("Range:"));
    put(g, m_p_wks_range_label, 1, 0);
    put(g, make_label(page, wxS("Field name row:")), 2, 0);
    m_p_wks_row_label = make_label(page, wxS("Row:"));
    put(g, m_p_wks_row_label, 3, 0);
    put(g, make_label(page, wxS("Blank rows:")), 5, 0);
    put(g, make_label(page, wxS("Numeric missing value:")), 6, 0);
    m_p_checkbox17 = make_check(page, ID_CHECKBOX17, wxS("ID_CHECKBOX17"), wxS("Concatenate worksheet pages"));
    put(g, m_p_checkbox17, 7, 1);
    m_p_textctrl21 = make_text(page, ID_TEXTCTRL21, wxS("ID_TEXTCTRL21"));
    put(g, m_p_textctrl21, 1, 1);
    m_p_ch_opt_wks_name_mode = make_choice(page, ID_CH_OPT_WKS_NAME_MODE, wxS("ID_CH_OPT_WKS_NAME_MODE"),
                                           {"AutoSense", "First Non-Blank Row", "No Names in Worksheet",
                                            "Specify Row Explicitly"});
    put(g, m_p_ch_opt_wks_name_mode, 2, 1, 1, 1, wide);
    m_p_textctrl22 = make_text(page, ID_TEXTCTRL22, wxS("ID_TEXTCTRL22"), wxS("1"));
    put(g, m_p_textctrl22, 3, 1);
    m_p_choice13 = make_choice(page, ID_CHOICE13, wxS("ID_CHOICE13"),
                               {"Stop Reading", "Skip Blank Rows", "Retain Blank Rows"});
    put(g, m_p_choice13, 5, 1, 1, 1, wide);
    m_p_textctrl23 = make_text(page, ID_TEXTCTRL23, wxS("ID_TEXTCTRL23"));
    put(g, m_p_textctrl23, 6, 1);
    m_p_checkbox6 = make_check(page, ID_CHECKBOX6, wxS("ID_CHECKBOX6"), wxS("Read variable labels from second row"));
    put(g, m_p_checkbox6, 4, 1);
    g->AddGrowableCol(1);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
    m_p_chkb_wks_wr_vnames = make_check(page, ID_CHKB_WKS_WR_VNAMES, wxS("ID_CHKB_WKS_WR_VNAMES"),
                                        wxS("Write a fieldname row in worksheet output"));
    sizer->Add(m_p_chkb_wks_wr_vnames, 0, wxALL, 5);
    m_p_chkb_wks_wr_vlabs_to_sec_row = make_check(page, ID_CHKB_WKS_WR_VLABS_TO_SEC_ROW,
                                                  wxS("ID_CHKB_WKS_WR_VLABS_TO_SEC_ROW"),
                                                  wxS("Write variable labels to the second row"));
    sizer->Add(m_p_chkb_wks_wr_vlabs_to_sec_row, 0, wxALL, 5);
}

void Dravonel10::build_jmp_page(wxPanel *page)
{
    m_p_page_jmp = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("JMP Options"));
    page->SetSizer(sizer);
    m_p_checkbox22 = make_check(page, ID_CHECKBOX22, wxS("ID_CHECKBOX22"), wxS("Write value labels to JMP files"));
    sizer->Add(m_p_checkbox22, 0, wxALL, 5);
    m_p_checkbox23 = make_check(page, ID_CHECKBOX23, wxS("ID_CHECKBOX23"), wxS("Use custom properties as variable labels"));
    sizer->Add(m_p_checkbox23, 0, wxEXPAND | wxALL, 5);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
}

void Dravonel10::build_r_splus_page(wxPanel *page)
{
    m_p_page_r_splus = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("R and SPLUS Options"));
    page->SetSizer(sizer);
    wxStaticBoxSizer *factors = boxed(page, wxS("Convert R and S-PLUS factors to"));
    sizer->Add(factors, 0, wxEXPAND | wxALL, 5);
    m_p_radiobutton16 = make_radio(page, ID_RADIOBUTTON16, wxS("ID_RADIOBUTTON16"),
                                   wxS("&Numeric variables with labeled values"), true);
    factors->Add(m_p_radiobutton16, 0, wxALL, 5);
    m_p_radiobutton17 = make_radio(page, ID_RADIOBUTTON17, wxS("ID_RADIOBUTTON17"), wxS("&String variables"), false);
    m_p_radiobutton17->SetValue(true);
    factors->Add(m_p_radiobutton17, 0, wxALL, 5);
    m_p_chkb_r_missing_values = make_check(page, ID_CHKB_R_MISSING_VALUES, wxS("ID_CHKB_R_MISSING_VALUES"),
                                           wxS("Write Version One string missing"));
    sizer->Add(m_p_chkb_r_missing_values, 0, wxALL, 5);
}
