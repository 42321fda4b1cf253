/* options_sas_value_labels.cpp - the two SAS value-label pages: where the formats of a SAS input
 * are read from, and whether a Proc Format program is written beside a SAS output. The source
 * choice relabels, fills and enables most of the reading page (the workflow's page rules). */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

namespace {
const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

wxStaticLine *rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC"));
}
}

void Dravonel10::build_sas_vl_read_page(wxPanel *page)
{
    m_p_page_sas_vl_read = page;
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("SAS Value Labels - Reading")), wxVERTICAL);
    page->SetSizer(sizer);
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    m_p_ch_sas_formats = make_choice(page, ID_CH_SAS_FORMATS, wxS("ID_CH_SAS_FORMATS"),
                                     {"Do not read formats", "Read directly from a catalog file (*.sas7bcat)",
                                      "Read from a catalog in CPORT library (*.qxc)",
                                      "Read a SAS datafile (*.sas7bdat) ",
                                      "Read from a dataset in a CPORT library (*.qxc)",
                                      "Read from a SAS Transport file (*.tpt)"});
    put(g, m_p_ch_sas_formats, 0, 0, 1, 3, wide);

    m_p_sas_fmt_file_box = new wxStaticBox(page, wxID_ANY, _("Filename"));
    wxStaticBoxSizer *file_box = new wxStaticBoxSizer(m_p_sas_fmt_file_box, wxHORIZONTAL);
    put(g, file_box, 1, 0, 1, 3, wide);
    m_p_textctrl_sas_fmt = make_text(page, ID_TEXTCTRL_SAS_FMT, wxS("ID_TEXTCTRL_SAS_FMT"));
    file_box->Add(m_p_textctrl_sas_fmt, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_btn_sas_fmt_browse = make_button(page, ID_BTN_SAS_FMT_BROWSE, wxS("ID_BTN_SAS_FMT_BROWSE"), wxS("Browse"));
    file_box->Add(m_p_btn_sas_fmt_browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    put(g, rule(page), 2, 0, 1, 3, wide);

    m_p_ch_use__def_names = make_check(page, ID_CH_USE__DEF_NAMES, wxS("ID_CH_USE__DEF_NAMES"), wxEmptyString);
    put(g, m_p_ch_use__def_names, 3, 0, 1, 3, wide);
    m_p_ch_without_cat = make_check(page, ID_CH_WITHOUT_CAT, wxS("ID_CH_WITHOUT_CAT"),
                                    wxS("Continue if the format file is not found"));
    put(g, m_p_ch_without_cat, 6, 0, 1, 3);
    m_p_checkbox15 = make_check(page, ID_CHECKBOX15, wxS("ID_CHECKBOX15"),
                                wxS("Continue if there is an error processing formats"));
    put(g, m_p_checkbox15, 7, 0, 1, 3);

    m_p_sas_lib_box = new wxStaticBox(page, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer *member_box = new wxStaticBoxSizer(m_p_sas_lib_box, wxHORIZONTAL);
    put(g, member_box, 4, 0, 1, 3, wide, 10);
    m_p_ch_sas_lib_member = make_choice(page, ID_CH_SAS_LIB_MEMBER, wxS("ID_CH_SAS_LIB_MEMBER"));
    member_box->Add(m_p_ch_sas_lib_member, 1, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    m_p_b_read_member = make_button(page, ID_B_READ_MEMBER, wxS("ID_B_READ_MEMBER"), wxS("&Read library"));
    member_box->Add(m_p_b_read_member, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    put(g, rule(page), 5, 0, 1, 3, wide);

    g->AddGrowableRow(7);
    for (size_t column = 0; column < 3; column++)
        g->AddGrowableCol(column);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
}

void Dravonel10::build_sas_vl_write_page(wxPanel *page)
{
    m_p_page_sas_vl_write = page;
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("SAS Value Labels - Writing")), wxVERTICAL);
    page->SetSizer(sizer);
    m_p_ch_opt_wr_sas_fmts = make_check(page, ID_CH_OPT_WR_SAS_FMTS, wxS("ID_CH_OPT_WR_SAS_FMTS"),
                                        wxS("Write a Proc Format program"));
    sizer->Add(m_p_ch_opt_wr_sas_fmts, 0, wxEXPAND | wxALL, 5);
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    m_p_sas_fmt_prog_label = make_label(page, wxS("Filename:"));
    row->Add(m_p_sas_fmt_prog_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_textctrl20 = make_text(page, ID_TEXTCTRL20, wxS("ID_TEXTCTRL20"));
    row->Add(m_p_textctrl20, 1, wxEXPAND | wxALL, 5);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
}
