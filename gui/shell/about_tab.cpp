/* about_tab.cpp - the About tab: the product name, the maker's contact lines, Copy Info and the
 * third-party notices, the update interval with the last check, and the versions of the
 * components. The version values stay "Static text" until the start-up's version report
 * writes them. */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/font.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "gui/shell/control_factory.h"

namespace {
wxStaticLine *line(wxWindow *page, long style)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, style, wxS("wxID_STATIC"));
}

wxStaticText *version_value(wxWindow *parent)
{
    return new wxStaticText(parent, wxID_STATIC, _("Static text"), wxDefaultPosition, wxDefaultSize,
                            wxALIGN_CENTRE_HORIZONTAL, wxS("wxID_STATIC"));
}
}

void Dravonel10::create_about_page()
{
    m_p_about_page = create_page(ID_P_ABOUT, wxS("p_About"));
    wxPanel *page = m_p_about_page;
    m_p_about_sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(m_p_about_sizer);

    wxGridBagSizer *title = new wxGridBagSizer(0, 0);
    title->SetEmptyCellSize(wxSize(1, 1));
    m_p_about_sizer->Add(title, 1, wxEXPAND | wxALL, 5);
    title->Add(8, 2, wxGBPosition(0, 0), wxGBSpan(1, 1), wxEXPAND, 0);
    m_p_product_label = make_label(page, wxS("Dravonel"));
    m_p_product_label->SetFont(wxFont(48, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxS("Arial")));
    title->Add(m_p_product_label, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_p_product_label->Bind(wxEVT_RIGHT_DCLICK, &Dravonel10::OnProductLabelRightDClick, this);
    title->Add(8, 2, wxGBPosition(2, 0), wxGBSpan(1, 1), wxEXPAND, 0);
    title->AddGrowableRow(0);
    title->AddGrowableRow(2);
    title->AddGrowableCol(0);

    m_p_about_sizer->Add(line(page, wxLI_HORIZONTAL | wxBORDER_STATIC), 0, wxEXPAND | wxLEFT | wxRIGHT, 9);

    wxGridBagSizer *contact = new wxGridBagSizer(0, 0);
    contact->SetEmptyCellSize(wxSize(10, 20));
    m_p_about_sizer->Add(contact, 0, wxEXPAND | wxALL, 5);
    m_p_s_info1 = make_label(page, wxS("Dravonel Data Transfer, 12 Harbour Lane, Portwick"), wxID_S_INFO1, wxS("wxID_S_INFO1"));
    put(contact, m_p_s_info1, 0, 0, 1, 3);
    m_p_s_info2 = make_label(page, wxS("Copyright 2008-2026 Dravonel Data Transfer. All rights reserved."), wxID_S_INFO2, wxS("wxID_S_INFO2"));
    put(contact, m_p_s_info2, 1, 0, 1, 3);
    m_p_s_info3 = make_label(page, wxS("Sales: see the help book for the address"), wxID_S_INFO3, wxS("wxID_S_INFO3"));
    put(contact, m_p_s_info3, 2, 0);
    m_p_s_info4 = make_label(page, wxS("Phone and fax: see the help book"), wxID_S_INFO4, wxS("wxID_S_INFO4"));
    put(contact, m_p_s_info4, 3, 0);
    m_p_button1 = make_button(page, ID_BUTTON1, wxS("ID_BUTTON1"), wxS("Copy Info"));
    put(contact, m_p_button1, 0, 3, 2, 1, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM | wxALL);
    m_p_but_open_src = make_button(page, ID_BUT_OPEN_SRC, wxS("ID_BUT_OPEN_SRC"), wxS("Third Party Notices"));
    put(contact, m_p_but_open_src, 2, 3, 2, 1, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM | wxALL);
    contact->Add(8, 10, wxGBPosition(0, 4), wxGBSpan(4, 1), wxALL, 5);
    contact->AddGrowableCol(0);
    contact->AddGrowableCol(1);

    m_p_about_sizer->Add(line(page, wxLI_HORIZONTAL | wxBORDER_STATIC), 0, wxEXPAND | wxALL, 9);

    m_p_update_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_p_about_sizer->Add(m_p_update_sizer, 0, wxEXPAND | wxALL, 5);
    m_p_check_updates_label = make_label(page, wxS("Check For Updates:"));
    m_p_update_sizer->Add(m_p_check_updates_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->Add(8, 10, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_c_check_for_updates = make_choice(page, ID_C_CHECK_FOR_UPDATES, wxS("ID_C_CHECK_FOR_UPDATES"),
                                          {"Right Now", "Every Day", "Every Week", "Every Month",
                                           "Every Three Months", "Never"});
    m_p_c_check_for_updates->SetSelection(2);
    m_p_update_sizer->Add(m_p_c_check_for_updates, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_p_btn_check_for_updates = make_button(page, ID_BTN_CHECK_FOR_UPDATES, wxS("ID_BTN_CHECK_FOR_UPDATES"),
                                            wxS("?"), wxBU_EXACTFIT);
    m_p_btn_check_for_updates->SetMinSize(m_p_btn_check_for_updates->GetBestSize());
    m_p_update_sizer->Add(m_p_btn_check_for_updates, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->AddStretchSpacer(1);
    m_p_b_web_site = make_button(page, ID_B_WEB_SITE, wxS("ID_B_WEB_SITE"), wxS("Connect to Site"));
    m_p_b_web_site->SetMinSize(m_p_b_web_site->GetBestSize());
    m_p_update_sizer->Add(m_p_b_web_site, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->Add(8, 10, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->Add(line(page, wxLI_VERTICAL), 0, wxEXPAND | wxALL, 5);
    m_p_update_sizer->Add(8, 10, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->Add(make_label(page, wxS("Last  check:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_last_check_label = make_label(page, wxS("01/01/2008"));
    m_p_update_sizer->Add(m_p_last_check_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_update_sizer->Add(8, 10, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxStaticLine *hidden_rule = line(page, wxLI_VERTICAL);
    hidden_rule->Hide();
    m_p_update_sizer->Add(hidden_rule, 0, wxEXPAND | wxALL, 5);

    m_p_versions_box = new wxStaticBox(page, wxID_ANY, _("Versions"));
    wxStaticBoxSizer *versions = new wxStaticBoxSizer(m_p_versions_box, wxVERTICAL);
    m_p_about_sizer->Add(versions, 0, wxEXPAND | wxALL, 5);
    wxFlexGridSizer *grid = new wxFlexGridSizer(3, 4, 0, 0);
    versions->Add(grid, 1, wxEXPAND, 0);
    struct Row {
        const char *left;
        wxStaticText *Dravonel10::*left_value;
        const char *right;
        wxStaticText *Dravonel10::*right_value;
    };
    const Row rows[] = {
        {"Menu System:", &Dravonel10::m_p_ver_menu_system, "ODBC Driver Mgr:", &Dravonel10::m_p_ver_odbc_mgr},
        {"Primary Library: ", &Dravonel10::m_p_ver_primary_library, "MS Data Access:", &Dravonel10::m_p_ver_ms_data_access},
        {"ODBC Library:  ", &Dravonel10::m_p_ver_odbc_library, "MS Access Driver:", &Dravonel10::m_p_ver_ms_access_driver},
    };
    for (const Row &row : rows) {
        grid->Add(make_label(page, wxString::FromUTF8(row.left)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        this->*row.left_value = version_value(page);
        grid->Add(this->*row.left_value, 0, wxEXPAND | wxALL, 5);
        grid->Add(make_label(page, wxString::FromUTF8(row.right)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        this->*row.right_value = version_value(page);
        grid->Add(this->*row.right_value, 0, wxEXPAND | wxALL, 5);
    }
    for (size_t i = 0; i < 3; i++)
        grid->AddGrowableRow(i);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
}
