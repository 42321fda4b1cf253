/* observ_panel.h - the Observations tab's page: the help pane that shows "select.html" (loaded
 * by the main window's creation; a missing page stops the start), the variable names, the
 * where expression and its keep box. Its controls' events go to the main window. */
#ifndef QX_GUI_OBSERV_PANEL_H
#define QX_GUI_OBSERV_PANEL_H

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxHtmlWindow;
class wxListBox;
class wxTextCtrl;

class QX_wxPanelObserv : public wxPanel {
public:
    QX_wxPanelObserv();
    QX_wxPanelObserv(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                     long style);
    ~QX_wxPanelObserv() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                long style);
    void Init();
    void CreateControls();

    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    wxHtmlWindow *m_p_help_html;
    wxListBox *m_p_var_list;
    wxTextCtrl *m_p_where_text;
    wxCheckBox *m_p_preserve_where;
    wxButton *m_p_help_button;

private:
    wxDECLARE_DYNAMIC_CLASS(QX_wxPanelObserv);
};

#endif
