/* output1_panel.h - the "Output Options (1)" page: a panel class that builds its own controls
 * (SAS data representation, Stata version and strl threshold, SPSS version, MATLAB dates,
 * Statistica value-label descriptions, DDI agency). The main window fills the SPSS versions and
 * moves the settings. */
#ifndef QX_GUI_OUTPUT1_PANEL_H
#define QX_GUI_OUTPUT1_PANEL_H

#include <wx/panel.h>

class wxCheckBox;
class wxChoice;
class wxStaticLine;
class wxTextCtrl;

/* Items of the SAS data representation choice; the record holds the item plus 1, 0 for the
 * platform the program runs on. */
#define SAS_DATA_REP_ITEMS 16

class qx_wxPanel_output1 : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(qx_wxPanel_output1);

public:
    qx_wxPanel_output1();
    qx_wxPanel_output1(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    ~qx_wxPanel_output1() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    wxChoice *m_p_spss_version;
    wxChoice *m_p_sas_data_rep;
    wxCheckBox *m_p_matlab_datetime_strings;
    wxCheckBox *m_p_stat7_value_label_desc;
    wxTextCtrl *m_p_ddi_agency;
    wxChoice *m_p_stata_version;
    wxTextCtrl *m_p_stata_strl_threshold;
    wxStaticLine *m_p_static_st7;
};

#endif
