/* output1_panel.cpp - the "Output Options (1)" panel and its controls. */
#include "gui/shell/output1_panel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"
#include "gui/shell/control_ids.h"

wxIMPLEMENT_DYNAMIC_CLASS(qx_wxPanel_output1, wxPanel);

qx_wxPanel_output1::qx_wxPanel_output1()
{
    Init();
}

qx_wxPanel_output1::qx_wxPanel_output1(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                       const wxSize &size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

qx_wxPanel_output1::~qx_wxPanel_output1() = default;

bool qx_wxPanel_output1::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                const wxSize &size, long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxPanel::Create(parent, id, pos, size, style, wxS("panel"));
    CreateControls();
    return true;
}

void qx_wxPanel_output1::Init()
{
    m_p_spss_version = nullptr;
    m_p_sas_data_rep = nullptr;
    m_p_matlab_datetime_strings = nullptr;
    m_p_stat7_value_label_desc = nullptr;
    m_p_ddi_agency = nullptr;
    m_p_stata_version = nullptr;
    m_p_stata_strl_threshold = nullptr;
    m_p_static_st7 = nullptr;
}

bool qx_wxPanel_output1::ShowToolTips()
{
    return true;
}

wxBitmap qx_wxPanel_output1::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon qx_wxPanel_output1::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

namespace {
wxStaticLine *line(wxWindow *parent, long style)
{
    return new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize, style, wxS("wxID_STATIC"));
}
}

void qx_wxPanel_output1::CreateControls()
{
    SetName(wxS("p_o_SAS_OutputOpt"));
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, _("Output Options (1)")), wxVERTICAL);
    SetSizer(sizer);
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    put(g, line(this, wxLI_HORIZONTAL | wxBORDER_STATIC), 5, 0, 1, 2, wxEXPAND | wxALL, 9);
    put(g, make_label(this, wxS("SPSS version:")), 6, 0);
    m_p_spss_version = make_choice(this, ID_CHOICE, wxS("ID_CHOICE"));
    put(g, m_p_spss_version, 6, 1, 1, 1, wxEXPAND | wxALL);
    put(g, line(this, wxLI_HORIZONTAL), 7, 0, 1, 2, wxEXPAND | wxALL);
    put(g, line(this, wxLI_HORIZONTAL | wxBORDER_STATIC), 9, 0, 1, 2, wxEXPAND | wxALL, 9);

    wxStaticBoxSizer *sas = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, _("SAS data representation")), wxVERTICAL);
    put(g, sas, 0, 0, 1, 2, wxEXPAND | wxALL);
    m_p_sas_data_rep = make_choice(this, ID_CHOICE14, wxS("ID_CHOICE14"),
                                   {"ALPHA_TRUE64 - Compaq Tru64 UNIX", "ALPHA_VMS_32 - OpenVMS Alpha 32-bit",
                                    "ALPHA_VMS_64 - OpenVMS Alpha 64-bit", "ALPHA_IA64 - HP-UX on Itanium 64-bit",
                                    "HP_UX_32 - HP-UX 32-bit", "HP_UX_64 - HP-UX 64-bit",
                                    "INTEL_ABI - ABI Unix on Intel 32-bit", "LINUX_32 - Linux for Intel 32-bit",
                                    "MIPS_ABI - ABI Unix 32 bit MIPS", "OS2 - OS/2 On Intel 32 bit",
                                    "RS_6000_AIX_32 - AIX  32-bit RS/6000", "RS_6000_AIX_64 - AIX 64-bit RS/6000",
                                    "SOLARIS_32 - Sun Solaris 32-bit", "SOLARIS_64 - Sun Solaris 64-bit",
                                    "WINDOWS_32 - Windows 32-bit", "WINDOWS_64 - Windows 64-bit"});
    sas->Add(m_p_sas_data_rep, 0, wxEXPAND | wxALL, 5);
    m_p_matlab_datetime_strings = make_check(this, ID_CHKB_MATLAB_DATIME_STRINGS, wxS("ID_CHKB_MATLAB_DATIME_STRINGS"),
                                             wxS("Write MATLAB DATE/TIME as strings"));
    put(g, m_p_matlab_datetime_strings, 8, 0, 1, 2, wxEXPAND | wxALL);
    m_p_stat7_value_label_desc = make_check(this, ID_CHKB_STAT7_ADD_DESC_TO_VLABELS, wxS("ID_CHKB_STAT7_ADD_DESC_TO_VLABELS"),
                                            wxS("Add descriptions to value labels (/) for Statistica 7+ files"));
    put(g, m_p_stat7_value_label_desc, 10, 0, 1, 2, wxEXPAND | wxALL);
    put(g, line(this, wxLI_HORIZONTAL | wxBORDER_STATIC), 11, 0, 1, 2, wxEXPAND | wxALL, 9);
    put(g, make_label(this, wxS("DDI agency:")), 12, 0);
    m_p_ddi_agency = make_text(this, ID_TEXTCTRL29, wxS("ID_TEXTCTRL29"));
    m_p_ddi_agency->SetMaxLength(35);
    put(g, m_p_ddi_agency, 12, 1, 1, 1, wxEXPAND | wxALL);

    wxStaticBoxSizer *stata = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, _("Stata Output Options")), wxVERTICAL);
    put(g, stata, 1, 0, 4, 2, wxEXPAND | wxALL);
    wxBoxSizer *version_row = new wxBoxSizer(wxHORIZONTAL);
    stata->Add(version_row, 1, wxEXPAND, 0);
    version_row->Add(make_label(this, wxS("Stata version:")), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_stata_version = make_choice(this, ID_CHOICE15, wxS("ID_CHOICE15"),
                                    {"Version 13", "Version 12", "Version 11", "Version 10", "Version 9",
                                     "Version 8", "Version 7", "Version 6", "Versions 4-5"});
    version_row->Add(m_p_stata_version, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxBoxSizer *strl_row = new wxBoxSizer(wxHORIZONTAL);
    stata->Add(strl_row, 0, wxEXPAND, 0);
    strl_row->Add(make_label(this, wxS("Stata strl threshold:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_stata_strl_threshold = make_text(this, ID_TEXTCTRL_STATA_STRL, wxS("ID_TEXTCTRL_STATA_STRL"), wxS("32"));
    strl_row->Add(m_p_stata_strl_threshold, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    g->AddGrowableCol(1);

    m_p_static_st7 = new wxStaticLine(this, wxID_STATIC_ST7, wxDefaultPosition, wxDefaultSize,
                                      wxLI_HORIZONTAL, wxS("wxID_STATIC_ST7"));
    sizer->Add(m_p_static_st7, 0, wxEXPAND | wxALL, 5);
}
