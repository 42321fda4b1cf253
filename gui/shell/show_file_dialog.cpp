/* show_file_dialog.cpp - the text-file viewer: the text across the whole width on top, growing
 * with the dialog; below it the font label and picker pushed to the right; a line; OK. */
#include "gui/shell/show_file_dialog.h"

#include <wx/button.h>
#include <wx/fontpicker.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_ids.h"

wxIMPLEMENT_DYNAMIC_CLASS(Qx_ShowFile, wxDialog);

wxBEGIN_EVENT_TABLE(Qx_ShowFile, wxDialog)
    EVT_FONTPICKER_CHANGED(ID_FONTCTRL, Qx_ShowFile::OnFontChanged)
wxEND_EVENT_TABLE()

Qx_ShowFile::Qx_ShowFile()
{
    Init();
}

Qx_ShowFile::Qx_ShowFile(wxWindow *parent, wxWindowID id, const wxString &caption,
                         const wxPoint &pos, const wxSize &size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

Qx_ShowFile::~Qx_ShowFile() = default;

void Qx_ShowFile::Init()
{
    m_p_main_sizer = nullptr;
    m_p_grid_sizer = nullptr;
    m_p_font_label = nullptr;
    m_p_font_ctrl = nullptr;
    m_p_text_ctrl = nullptr;
}

bool Qx_ShowFile::Create(wxWindow *parent, wxWindowID id, const wxString &caption,
                         const wxPoint &pos, const wxSize &size, long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog"));
    CreateControls();
    SetName(wxS("ID_QX_SHOWFILE"));
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void Qx_ShowFile::CreateControls()
{
    SetName(wxS("ID_QX_SHOWFILE"));
    m_p_main_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_p_main_sizer);

    wxPanel *panel = new wxPanel(this, ID_PANEL13, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, wxS("ID_PANEL13"));
    panel->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    m_p_main_sizer->Add(panel, 1, wxGROW | wxALL, 5);

    m_p_grid_sizer = new wxGridBagSizer(0, 0);
    m_p_grid_sizer->SetEmptyCellSize(wxSize(10, 20));
    panel->SetSizer(m_p_grid_sizer);

    m_p_font_label = new wxStaticText(panel, wxID_STATIC, _("Change font size if required:"),
                                      wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE | wxFULL_REPAINT_ON_RESIZE, wxS("wxID_STATIC"));
    m_p_grid_sizer->Add(m_p_font_label, wxGBPosition(1, 1), wxGBSpan(1, 1),
                        wxALIGN_CENTER | wxALL, 5);
    m_p_font_ctrl = new wxFontPickerCtrl(panel, ID_FONTCTRL, wxNullFont, wxDefaultPosition,
                                         wxDefaultSize, wxFNTP_USE_TEXTCTRL, wxDefaultValidator,
                                         wxS("ID_FONTCTRL"));
    m_p_grid_sizer->Add(m_p_font_ctrl, wxGBPosition(1, 2), wxGBSpan(1, 1),
                        wxALIGN_CENTER | wxALL, 5);
    wxStaticLine *line = new wxStaticLine(panel, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                          wxLI_HORIZONTAL, wxS("wxID_STATIC"));
    m_p_grid_sizer->Add(line, wxGBPosition(2, 0), wxGBSpan(1, 4), wxGROW | wxALL, 5);

    wxStdDialogButtonSizer *buttons = new wxStdDialogButtonSizer;
    m_p_grid_sizer->Add(buttons, wxGBPosition(3, 0), wxGBSpan(1, 4), wxALIGN_CENTER | wxALL, 5);
    wxButton *ok = new wxButton(panel, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxS("wxID_OK"));
    buttons->AddButton(ok);
    buttons->Realize();

    m_p_text_ctrl = new wxTextCtrl(panel, ID_TEXTCTRL48, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH |
                                       wxFULL_REPAINT_ON_RESIZE | wxBORDER_SIMPLE,
                                   wxDefaultValidator, wxS("ID_TEXTCTRL48"));
    m_p_text_ctrl->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                  false, wxS("Courier")));
    m_p_grid_sizer->Add(m_p_text_ctrl, wxGBPosition(0, 0), wxGBSpan(1, 4), wxGROW | wxALL, 5);
    m_p_grid_sizer->AddGrowableRow(0);
    m_p_grid_sizer->AddGrowableCol(0);
}

void Qx_ShowFile::OnFontChanged(wxFontPickerEvent &event)
{
    m_p_text_ctrl->SetFont(m_p_font_ctrl->GetSelectedFont());
    m_p_text_ctrl->ShowPosition(0);
    event.Skip();
}

wxBitmap Qx_ShowFile::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon Qx_ShowFile::GetIconResource(const wxString &)
{
    return wxNullIcon;
}
