/* dirs_panel.cpp - the "Default Directories" panel. */
#include "gui/shell/dirs_panel.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gbsizer.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"
#include "gui/shell/control_ids.h"
#include "gui/shell/dravonel10.h"
#include "gui/workflow/option_pages.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxPanel_ID_P_0_Preferences_2, wxPanel);

wxBEGIN_EVENT_TABLE(wxPanel_ID_P_0_Preferences_2, wxPanel)
    EVT_RADIOBUTTON(ID_RDB_IN_LAST_USED, wxPanel_ID_P_0_Preferences_2::OnRdbInLastUsedSelected)
    EVT_RADIOBUTTON(ID_RDB_IN_USER_DEF, wxPanel_ID_P_0_Preferences_2::OnRdbInUserDefSelected)
    EVT_BUTTON(ID_BTN_IN_DIR, wxPanel_ID_P_0_Preferences_2::OnBtnInDirClick)
    EVT_RADIOBUTTON(ID_RDB_OUT_SAME_AS_INPUT, wxPanel_ID_P_0_Preferences_2::OnRdbOutSameAsInputSelected)
    EVT_RADIOBUTTON(ID_RDB_OUT_LAST_USED, wxPanel_ID_P_0_Preferences_2::OnRdbOutLastUsedSelected)
    EVT_RADIOBUTTON(ID_RDB_OUT_USER_DEF, wxPanel_ID_P_0_Preferences_2::OnRdbOutUserDefSelected)
    EVT_BUTTON(ID_BUTTON_OUT_DIR, wxPanel_ID_P_0_Preferences_2::OnButtonOutDirClick)
wxEND_EVENT_TABLE()

wxPanel_ID_P_0_Preferences_2::wxPanel_ID_P_0_Preferences_2()
{
    Init();
}

wxPanel_ID_P_0_Preferences_2::wxPanel_ID_P_0_Preferences_2(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                                           const wxSize &size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

wxPanel_ID_P_0_Preferences_2::~wxPanel_ID_P_0_Preferences_2() = default;

bool wxPanel_ID_P_0_Preferences_2::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                          const wxSize &size, long style)
{
    wxPanel::Create(parent, id, pos, size, style, wxS("panel"));
    CreateControls();
    return true;
}

void wxPanel_ID_P_0_Preferences_2::Init()
{
    m_p_in_dir_last_used = nullptr;
    m_p_in_dir_fixed = nullptr;
    m_p_in_dir_box = nullptr;
    m_p_in_dir_text = nullptr;
    m_p_in_dir_browse = nullptr;
    m_p_out_dir_same_as_input = nullptr;
    m_p_out_dir_last_used = nullptr;
    m_p_out_dir_fixed = nullptr;
    m_p_out_dir_box = nullptr;
    m_p_out_dir_text = nullptr;
    m_p_out_dir_browse = nullptr;
}

bool wxPanel_ID_P_0_Preferences_2::ShowToolTips()
{
    return true;
}

wxBitmap wxPanel_ID_P_0_Preferences_2::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon wxPanel_ID_P_0_Preferences_2::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

namespace {
/* One side: an inner panel with its box, radio buttons and the "Directory" box with the text
 * and "Browse". */
wxPanel *directory_side(wxWindow *parent, int id, const wxString &name, const wxString &title,
                        wxStaticBoxSizer **box_sizer)
{
    wxPanel *side = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    *box_sizer = new wxStaticBoxSizer(new wxStaticBox(side, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
    side->SetSizer(*box_sizer);
    return side;
}
}

void wxPanel_ID_P_0_Preferences_2::CreateControls()
{
    SetName(wxS("p_o_Preferences_2"));
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Default Directories")), wxVERTICAL);
    SetSizer(sizer);
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *in_sizer = nullptr;
    wxPanel *in_side = directory_side(this, ID_PANEL15, wxS("ID_PANEL15"), wxS("Input File Directory "), &in_sizer);
    put(g, in_side, 0, 0, 1, 1, wxEXPAND | wxALL);
    m_p_in_dir_last_used = make_radio(in_side, ID_RDB_IN_LAST_USED, wxS("ID_RDB_IN_LAST_USED"), wxS("Last used"), true);
    m_p_in_dir_fixed = make_radio(in_side, ID_RDB_IN_USER_DEF, wxS("ID_RDB_IN_USER_DEF"), wxS("Fixed directory"), false);
    in_sizer->Add(m_p_in_dir_last_used, 0, wxALL, 5);
    in_sizer->Add(m_p_in_dir_fixed, 0, wxALL, 5);
    m_p_in_dir_box = new wxStaticBox(in_side, wxID_ANY, _("Directory"));
    wxStaticBoxSizer *in_dir = new wxStaticBoxSizer(m_p_in_dir_box, wxHORIZONTAL);
    in_sizer->Add(in_dir, 1, wxEXPAND | wxALL, 5);
    m_p_in_dir_text = make_text(in_side, ID_TEXTCTRL_IN_DIR, wxS("ID_TEXTCTRL_IN_DIR"));
    in_dir->Add(m_p_in_dir_text, 1, wxEXPAND | wxALL, 5);
    m_p_in_dir_browse = make_button(in_side, ID_BTN_IN_DIR, wxS("ID_BTN_IN_DIR"), wxS("Browse"));
    in_dir->Add(m_p_in_dir_browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxStaticBoxSizer *out_sizer = nullptr;
    wxPanel *out_side = directory_side(this, ID_PANEL14, wxS("ID_PANEL14"), wxS("Output File Directory "), &out_sizer);
    put(g, out_side, 1, 0, 1, 1, wxEXPAND | wxALL);
    m_p_out_dir_same_as_input = make_radio(out_side, ID_RDB_OUT_SAME_AS_INPUT, wxS("ID_RDB_OUT_SAME_AS_INPUT"),
                                           wxS("Same as input"), true);
    m_p_out_dir_last_used = make_radio(out_side, ID_RDB_OUT_LAST_USED, wxS("ID_RDB_OUT_LAST_USED"), wxS("Last used"), false);
    m_p_out_dir_fixed = make_radio(out_side, ID_RDB_OUT_USER_DEF, wxS("ID_RDB_OUT_USER_DEF"), wxS("Fixed directory"), false);
    for (wxRadioButton *button : {m_p_out_dir_same_as_input, m_p_out_dir_last_used, m_p_out_dir_fixed})
        out_sizer->Add(button, 0, wxALL, 5);
    m_p_out_dir_box = new wxStaticBox(out_side, wxID_ANY, _("Directory"));
    wxStaticBoxSizer *out_dir = new wxStaticBoxSizer(m_p_out_dir_box, wxHORIZONTAL);
    out_sizer->Add(out_dir, 1, wxEXPAND | wxALL, 5);
    m_p_out_dir_text = make_text(out_side, ID_TEXTCTRL_OUT_DIR, wxS("ID_TEXTCTRL_OUT_DIR"));
    out_dir->Add(m_p_out_dir_text, 1, wxEXPAND | wxALL, 5);
    m_p_out_dir_browse = make_button(out_side, ID_BUTTON_OUT_DIR, wxS("ID_BUTTON_OUT_DIR"), wxS("Browse"));
    out_dir->Add(m_p_out_dir_browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    g->AddGrowableCol(0);
}

namespace {
Dravonel10 *main_window_of(wxWindow *window)
{
    return dynamic_cast<Dravonel10 *>(wxGetTopLevelParent(window));
}

void enable_output_side(wxPanel_ID_P_0_Preferences_2 *panel, bool enable)
{
    panel->m_p_out_dir_text->Enable(enable);
    panel->m_p_out_dir_browse->Enable(enable);
}
}

void wxPanel_ID_P_0_Preferences_2::OnRdbInLastUsedSelected(wxCommandEvent &event)
{
    if (Dravonel10 *frame = main_window_of(this))
        gm_enable_default_dirs_controls(frame, 0);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnRdbInUserDefSelected(wxCommandEvent &event)
{
    if (Dravonel10 *frame = main_window_of(this))
        gm_enable_default_dirs_controls(frame, 1);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnBtnInDirClick(wxCommandEvent &event)
{
    wxString path = m_p_in_dir_text->GetValue();
    SelectDirectory(path, _("Please select the default input directory"));
    if (!path.empty())
        m_p_in_dir_text->ChangeValue(path);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnRdbOutSameAsInputSelected(wxCommandEvent &event)
{
    enable_output_side(this, false);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnRdbOutLastUsedSelected(wxCommandEvent &event)
{
    enable_output_side(this, false);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnRdbOutUserDefSelected(wxCommandEvent &event)
{
    enable_output_side(this, true);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::OnButtonOutDirClick(wxCommandEvent &event)
{
    wxString path = m_p_out_dir_text->GetValue();
    SelectDirectory(path, _("Please select the default output directory"));
    if (!path.empty())
        m_p_out_dir_text->ChangeValue(path);
    event.Skip();
}

void wxPanel_ID_P_0_Preferences_2::SelectDirectory(wxString &path, const wxString &title)
{
    wxDirDialog dialog(wxTheApp->GetTopWindow(), title, wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                       wxDefaultSize, wxS("wxDirCtrl"));
    wxString start = path;
    start.Replace(wxS("\\"), wxS("/"));
    if (!wxFileName::DirExists(start))
        start = wxGetCwd();
    if (!start.empty())
        dialog.SetPath(start);
    if (dialog.ShowModal() == wxID_OK)
        path = dialog.GetPath();
}
