/* odbc_panels.h - the two "Advanced ODBC Options" pages: user name and password, the Unicode
 * interface, the session encoding and a statement run first, for reading and for writing. Their
 * values are not stored: the transfer reads them when it starts. */
#ifndef QX_GUI_ODBC_PANELS_H
#define QX_GUI_ODBC_PANELS_H

#include <wx/panel.h>

class Dravonel10;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class wxPanel_ODBC_EXT_OPT : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(wxPanel_ODBC_EXT_OPT);
    wxDECLARE_EVENT_TABLE();

public:
    wxPanel_ODBC_EXT_OPT();
    wxPanel_ODBC_EXT_OPT(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    ~wxPanel_ODBC_EXT_OPT() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);
    void OnCheckbox8Click(wxCommandEvent &event);

    wxTextCtrl *m_p_odbc_uid;
    wxTextCtrl *m_p_odbc_pwd;
    wxStaticText *m_p_odbc_session_label;
    wxCheckBox *m_p_odbc_use_unicode;
    wxTextCtrl *m_p_odbc_session_encoding;
    wxTextCtrl *m_p_odbc_data_encoding;
    wxTextCtrl *m_p_odbc_sql_statement;
    Dravonel10 *m_p_mform = nullptr;
};

class wxPanel_ODBC_EXT_OPT_OUT : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(wxPanel_ODBC_EXT_OPT_OUT);
    wxDECLARE_EVENT_TABLE();

public:
    wxPanel_ODBC_EXT_OPT_OUT();
    wxPanel_ODBC_EXT_OPT_OUT(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    ~wxPanel_ODBC_EXT_OPT_OUT() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);
    void OnCheckbox7Click(wxCommandEvent &event);

    wxTextCtrl *m_p_odbc_uid;
    wxTextCtrl *m_p_odbc_pwd;
    wxTextCtrl *m_p_odbc_session_encoding;
    wxCheckBox *m_p_odbc_use_unicode;
    wxTextCtrl *m_p_odbc_data_encoding;
    wxStaticText *m_p_odbc_session_label;
    wxTextCtrl *m_p_odbc_sql_statement;
    Dravonel10 *m_p_mform = nullptr;
};

/* The most characters the reading page's statement takes. */
#define ODBC_READ_STATEMENT_LIMIT 4096

#endif
