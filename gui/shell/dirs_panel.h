/* dirs_panel.h - the "Default Directories" page: where the input and the output file dialogs
 * start (the folder last used, a fixed folder, or for outputs the input's folder). A panel class
 * with its own controls and handlers; the settings code moves its values. */
#ifndef QX_GUI_DIRS_PANEL_H
#define QX_GUI_DIRS_PANEL_H

#include <wx/panel.h>

class wxButton;
class wxRadioButton;
class wxStaticBox;
class wxTextCtrl;

class wxPanel_ID_P_0_Preferences_2 : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(wxPanel_ID_P_0_Preferences_2);
    wxDECLARE_EVENT_TABLE();

public:
    wxPanel_ID_P_0_Preferences_2();
    wxPanel_ID_P_0_Preferences_2(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    ~wxPanel_ID_P_0_Preferences_2() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    void OnRdbInLastUsedSelected(wxCommandEvent &event);
    void OnRdbInUserDefSelected(wxCommandEvent &event);
    void OnBtnInDirClick(wxCommandEvent &event);
    void OnRdbOutSameAsInputSelected(wxCommandEvent &event);
    void OnRdbOutLastUsedSelected(wxCommandEvent &event);
    void OnRdbOutUserDefSelected(wxCommandEvent &event);
    void OnButtonOutDirClick(wxCommandEvent &event);

    /* The folder dialog, started in path (backslashes read as slashes; the current folder when
     * path names none); on OK path becomes the chosen folder. */
    void SelectDirectory(wxString &path, const wxString &title);

    wxRadioButton *m_p_in_dir_last_used;
    wxRadioButton *m_p_in_dir_fixed;
    wxStaticBox *m_p_in_dir_box;
    wxTextCtrl *m_p_in_dir_text;
    wxButton *m_p_in_dir_browse;
    wxRadioButton *m_p_out_dir_same_as_input;
    wxRadioButton *m_p_out_dir_last_used;
    wxRadioButton *m_p_out_dir_fixed;
    wxStaticBox *m_p_out_dir_box;
    wxTextCtrl *m_p_out_dir_text;
    wxButton *m_p_out_dir_browse;
};

#endif
