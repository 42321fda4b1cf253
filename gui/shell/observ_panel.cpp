/* observ_panel.cpp - the Observations tab's page. */
#include "gui/shell/observ_panel.h"

#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include "gui/shell/control_ids.h"

wxIMPLEMENT_DYNAMIC_CLASS(QX_wxPanelObserv, wxPanel);

QX_wxPanelObserv::QX_wxPanelObserv()
{
    Init();
}

QX_wxPanelObserv::QX_wxPanelObserv(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                   const wxSize &size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

QX_wxPanelObserv::~QX_wxPanelObserv() = default;

void QX_wxPanelObserv::Init()
{
    m_p_help_html = nullptr;
}

bool QX_wxPanelObserv::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                              const wxSize &size, long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxPanel::Create(parent, id, pos, size, style, wxS("p_Observations"));
    CreateControls();
    return true;
}

void QX_wxPanelObserv::CreateControls()
{
    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_p_help_html = new wxHtmlWindow(this, ID_HTMLWINDOW1, wxDefaultPosition, wxSize(400, 200),
                                     wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN, wxS("ID_HTMLWINDOW1"));
    sizer->Add(m_p_help_html, 1, wxEXPAND | wxALL, 5);
}
