/* odbc_panels.cpp - the "Advanced ODBC Options" panels for reading and writing. */
#include "gui/shell/odbc_panels.h"

#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"
#include "gui/shell/control_ids.h"
#include "gui/workflow/option_pages.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxPanel_ODBC_EXT_OPT, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(wxPanel_ODBC_EXT_OPT_OUT, wxPanel);

wxBEGIN_EVENT_TABLE(wxPanel_ODBC_EXT_OPT, wxPanel)
    EVT_CHECKBOX(ID_CHECKBOX8, wxPanel_ODBC_EXT_OPT::OnCheckbox8Click)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(wxPanel_ODBC_EXT_OPT_OUT, wxPanel)
    EVT_CHECKBOX(ID_CHECKBOX7, wxPanel_ODBC_EXT_OPT_OUT::OnCheckbox7Click)
wxEND_EVENT_TABLE()

namespace {
wxStaticLine *rule(wxWindow *parent)
{
    return new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC"));
}

wxGridBagSizer *grid()
{
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    return g;
}

/* The statement box below the grid. */
wxTextCtrl *statement_box(wxWindow *panel, wxStaticBoxSizer *sizer, int id, const wxString &name)
{
    wxStaticBoxSizer *box = new wxStaticBoxSizer(
        new wxStaticBox(panel, wxID_ANY, _("SQL statement (Execute only - must not return any data)")), wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND | wxALL, 5);
    wxTextCtrl *text = make_text(panel, id, name, wxEmptyString, wxTE_MULTILINE);
    box->Add(text, 0, wxEXPAND | wxALL, 5);
    return text;
}

const wchar_t unicode_label[] = L"Use Unicode version of SQL API and SQL_C_WCHAR if possible";
}

wxPanel_ODBC_EXT_OPT::wxPanel_ODBC_EXT_OPT()
{
    Init();
}

wxPanel_ODBC_EXT_OPT::wxPanel_ODBC_EXT_OPT(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                                           long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

wxPanel_ODBC_EXT_OPT::~wxPanel_ODBC_EXT_OPT() = default;

bool wxPanel_ODBC_EXT_OPT::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxPanel::Create(parent, id, pos, size, style, wxS("panel"));
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->Fit(this);
    return true;
}

void wxPanel_ODBC_EXT_OPT::Init()
{
    m_p_odbc_uid = nullptr;
    m_p_odbc_pwd = nullptr;
    m_p_odbc_session_label = nullptr;
    m_p_odbc_use_unicode = nullptr;
    m_p_odbc_session_encoding = nullptr;
    m_p_odbc_data_encoding = nullptr;
    m_p_odbc_sql_statement = nullptr;
}

bool wxPanel_ODBC_EXT_OPT::ShowToolTips()
{
    return true;
}

wxBitmap wxPanel_ODBC_EXT_OPT::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon wxPanel_ODBC_EXT_OPT::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

void wxPanel_ODBC_EXT_OPT::CreateControls()
{
    SetName(wxS("ID_P_EXT_SETTINGS"));
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, _("Advanced ODBC Options - Reading")), wxVERTICAL);
    SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;
    put(g, make_label(this, wxS("User Name (UID):")), 0, 0);
    m_p_odbc_uid = make_text(this, ID_TEXTCTRL40, wxS("ID_TEXTCTRL40"));
    put(g, m_p_odbc_uid, 0, 1, 1, 1, wide);
    put(g, make_label(this, wxS("Password (PSW):")), 1, 0);
    m_p_odbc_pwd = make_text(this, ID_TEXTCTRL41, wxS("ID_TEXTCTRL41"), wxEmptyString, wxTE_PASSWORD);
    put(g, m_p_odbc_pwd, 1, 1, 1, 1, wide);
    put(g, rule(this), 2, 0, 1, 3, wide);
    m_p_odbc_session_label = make_label(this, wxS("Session encoding:"));
    put(g, m_p_odbc_session_label, 5, 1);
    m_p_odbc_use_unicode = make_check(this, ID_CHECKBOX8, wxS("ID_CHECKBOX8"), unicode_label);
    m_p_odbc_use_unicode->SetValue(true);
    put(g, m_p_odbc_use_unicode, 3, 0, 1, 3);
    m_p_odbc_session_encoding = make_text(this, ID_TEXTCTRL38, wxS("ID_TEXTCTRL38"));
    m_p_odbc_session_encoding->Disable();
    put(g, m_p_odbc_session_encoding, 5, 2);
    put(g, make_label(this, wxS("Data encoding type:")), 4, 1);
    put(g, rule(this), 6, 0, 1, 3, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL);
    m_p_odbc_data_encoding = make_text(this, ID_TEXTCTRL44, wxS("ID_TEXTCTRL44"));
    put(g, m_p_odbc_data_encoding, 4, 2);
    for (size_t column = 0; column < 3; column++)
        g->AddGrowableCol(column);
    m_p_odbc_sql_statement = statement_box(this, sizer, ID_TEXTCTRL46, wxS("ID_TEXTCTRL46"));
    /* The toolkit limits single-line texts only: the statement is held to its limit here. */
    m_p_odbc_sql_statement->Bind(wxEVT_TEXT, [this](wxCommandEvent &event) {
        const wxString text = m_p_odbc_sql_statement->GetValue();
        if (text.length() > ODBC_READ_STATEMENT_LIMIT) {
            m_p_odbc_sql_statement->ChangeValue(text.Left(ODBC_READ_STATEMENT_LIMIT));
            m_p_odbc_sql_statement->SetInsertionPointEnd();
        }
        event.Skip();
    });
    m_p_odbc_data_encoding->ChangeValue(wxS("UTF-16LE"));
}

void wxPanel_ODBC_EXT_OPT::OnCheckbox8Click(wxCommandEvent &event)
{
    if (m_p_mform != nullptr)
        gm_enable_odbc_read_options(m_p_mform, event.IsChecked() ? 1 : 0);
    event.Skip();
}

wxPanel_ODBC_EXT_OPT_OUT::wxPanel_ODBC_EXT_OPT_OUT()
{
    Init();
}

wxPanel_ODBC_EXT_OPT_OUT::wxPanel_ODBC_EXT_OPT_OUT(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                                   const wxSize &size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

wxPanel_ODBC_EXT_OPT_OUT::~wxPanel_ODBC_EXT_OPT_OUT() = default;

bool wxPanel_ODBC_EXT_OPT_OUT::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                                      long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxPanel::Create(parent, id, pos, size, style, wxS("panel"));
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->Fit(this);
    return true;
}

void wxPanel_ODBC_EXT_OPT_OUT::Init()
{
    m_p_odbc_uid = nullptr;
    m_p_odbc_pwd = nullptr;
    m_p_odbc_session_encoding = nullptr;
    m_p_odbc_use_unicode = nullptr;
    m_p_odbc_data_encoding = nullptr;
    m_p_odbc_session_label = nullptr;
    m_p_odbc_sql_statement = nullptr;
}

bool wxPanel_ODBC_EXT_OPT_OUT::ShowToolTips()
{
    return true;
}

wxBitmap wxPanel_ODBC_EXT_OPT_OUT::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon wxPanel_ODBC_EXT_OPT_OUT::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

void wxPanel_ODBC_EXT_OPT_OUT::CreateControls()
{
    SetName(wxS("ID_PANEL9"));
    wxStaticBoxSizer *sizer = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, _("Advanced ODBC Options - Writing")), wxVERTICAL);
    SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxALL, 5);
    const int centred = wxALIGN_CENTER_VERTICAL | wxALL;
    put(g, make_label(this, wxS("User Name (UID):")), 0, 0);
    m_p_odbc_uid = make_text(this, ID_TEXTCTRL42, wxS("ID_TEXTCTRL42"));
    put(g, m_p_odbc_uid, 0, 1, 1, 1, centred);
    put(g, make_label(this, wxS("Password (PSW):")), 1, 0);
    m_p_odbc_pwd = make_text(this, ID_TEXTCTRL43, wxS("ID_TEXTCTRL43"), wxEmptyString, wxTE_PASSWORD);
    put(g, m_p_odbc_pwd, 1, 1, 1, 1, centred);
    m_p_odbc_session_encoding = make_text(this, ID_TEXTCTRL39, wxS("ID_TEXTCTRL39"));
    put(g, m_p_odbc_session_encoding, 5, 2);
    put(g, rule(this), 2, 0, 1, 3, wxEXPAND | centred);
    m_p_odbc_use_unicode = make_check(this, ID_CHECKBOX7, wxS("ID_CHECKBOX7"), unicode_label);
    m_p_odbc_use_unicode->SetValue(true);
    put(g, m_p_odbc_use_unicode, 3, 0, 1, 3);
    put(g, make_label(this, wxS("Data encoding type:")), 4, 1);
    m_p_odbc_data_encoding = make_text(this, ID_TEXTCTRL47, wxS("ID_TEXTCTRL47"));
    put(g, m_p_odbc_data_encoding, 4, 2);
    m_p_odbc_session_label = make_label(this, wxS("Session encoding:"));
    put(g, m_p_odbc_session_label, 5, 1);
    put(g, rule(this), 6, 0, 1, 3, wxEXPAND | centred);
    m_p_odbc_sql_statement = statement_box(this, sizer, ID_TEXTCTRL45, wxS("ID_TEXTCTRL45"));
    m_p_odbc_data_encoding->ChangeValue(wxS("UTF-16LE"));
}

void wxPanel_ODBC_EXT_OPT_OUT::OnCheckbox7Click(wxCommandEvent &event)
{
    if (m_p_mform != nullptr)
        gm_enable_odbc_write_options(m_p_mform, event.IsChecked() ? 1 : 0);
    event.Skip();
}
