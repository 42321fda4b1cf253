/* observ_panel.h - the Observations tab's page: the help pane that shows "select.html" (loaded
 * by the main window's creation; a missing page stops the start). */
#ifndef QX_GUI_OBSERV_PANEL_H
#define QX_GUI_OBSERV_PANEL_H

#include <wx/panel.h>

class wxHtmlWindow;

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

    wxHtmlWindow *m_p_help_html;

private:
    wxDECLARE_DYNAMIC_CLASS(QX_wxPanelObserv);
};

#endif
