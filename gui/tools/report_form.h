/* report_form.h - the problem-report form: the user's description, address and names, and what
 * the report holds. Its modal result: 0 send, 1 (or the toolkit's cancel) do not. */
#ifndef QX_GUI_REPORT_FORM_H
#define QX_GUI_REPORT_FORM_H

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

#define ID_QX_ERRORVIEWER 10148
#define ID_TCTRL_SEND_FILE 10185
#define ID_TCTRL_LAST_FIRST_NAME 10000
#define ID_TCTRL_MESSAGE 10164
#define ID_CHK_ENCRYPT_FILE 10189
#define ID_CHK_SEND_FILE 10190
#define ID_CHK_SEND_QXCMDPROG 10251
#define ID_CHECKBOX 10056
#define ID_B_SEND_DATA 10191
#define ID_B_CANCEL 10192
#define ID_TEXTCTRL28 10253

class QX_Error_Viewer : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(QX_Error_Viewer);
    wxDECLARE_EVENT_TABLE();

public:
    QX_Error_Viewer();
    QX_Error_Viewer(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                    const wxSize &size, long style);
    ~QX_Error_Viewer() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                const wxSize &size, long style);
    void Init();
    void CreateControls();
    void OnBSendDataClick(wxCommandEvent &event);
    void OnBCancelClick(wxCommandEvent &event);
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);
    static bool ShowToolTips();

    /* Ends the modal loop with rc, or, when the form is not modal, keeps rc as its result. */
    void finish(int rc);

    wxBoxSizer *m_p_top_sizer;
    wxTextCtrl *m_p_tctrl_send_file;
    wxTextCtrl *m_p_tctrl_last_first_name;
    wxTextCtrl *m_p_tctrl_message;
    wxCheckBox *m_p_chk_encrypt_file;
    wxCheckBox *m_p_chk_send_file;
    wxCheckBox *m_p_chk_send_qxcmdprog;
    wxCheckBox *m_p_checkbox;
    wxButton *m_p_b_send_data;
    wxButton *m_p_b_cancel;
};

/* The checks of "Send Report": ends the form with 0, or leaves it open. */
void gm_validate_report_form(QX_Error_Viewer *p_form);

#endif
