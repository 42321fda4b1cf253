/* observ_panel.cpp - the Observations tab's page. It handles no event itself: its controls'
 * commands travel up to the main window's event table. */
#include "gui/shell/observ_panel.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui/shell/control_ids.h"

// Registers the class with the toolkit's run-time type information, so it can be created by name.
// That path uses the default constructor, and Create must follow before the page is usable.
wxIMPLEMENT_DYNAMIC_CLASS(QX_wxPanelObserv, wxPanel);

QX_wxPanelObserv::QX_wxPanelObserv()
{
    Init();
}

// Init runs before Create because Create fills the pointers that Init sets to null; the reverse
// order would lose them.
QX_wxPanelObserv::QX_wxPanelObserv(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                   const wxSize &size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

// The controls are child windows, which the toolkit destroys with their parent, so nothing is
// deleted here.
QX_wxPanelObserv::~QX_wxPanelObserv() = default;

void QX_wxPanelObserv::Init()
{
    m_p_help_html = nullptr;
    m_p_var_list = nullptr;
    m_p_where_text = nullptr;
    m_p_preserve_where = nullptr;
    m_p_help_button = nullptr;
}

// The panel window must exist before CreateControls, which uses it as parent. The size hints come
// last because they are computed from the finished layout.
bool QX_wxPanelObserv::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                              const wxSize &size, long style)
{
    // The controls sit one level down, inside an inner panel; this style lets validation and data
    // transfer reach them there.
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    wxPanel::Create(parent, id, pos, size, style, wxS("panel"));
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    return true;
}

bool QX_wxPanelObserv::ShowToolTips()
{
    return true;
}

wxBitmap QX_wxPanelObserv::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon QX_wxPanelObserv::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

// Builds two layers: the page's sizer holds just the inner panel, and the inner panel's sizer
// stacks three rows. Controls are children of the inner panel, so they must be placed in its
// sizers and not in the page's.
void QX_wxPanelObserv::CreateControls()
{
    SetName(wxS("p_Observations"));
    wxBoxSizer *page_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(page_sizer);
    wxPanel *inner = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, wxS("ID_PANEL"));
    page_sizer->Add(inner, 1, wxEXPAND | wxALL, 5);
    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    inner->SetSizer(sizer);

    wxBoxSizer *top = new wxBoxSizer(wxHORIZONTAL);
    // The only row with a non-zero proportion, so it takes all the spare height; the rows below
    // keep their own.
    sizer->Add(top, 7, wxEXPAND | wxTOP | wxBOTTOM, 5);
    // The size is given in dialog units, so it follows the font instead of being fixed in pixels.
    m_p_help_html = new wxHtmlWindow(inner, ID_HTMLWINDOW1, wxDefaultPosition,
                                     inner->ConvertDialogToPixels(wxSize(200, 50)),
                                     wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL,
                                     wxS("ID_HTMLWINDOW1"));
    top->Add(m_p_help_html, 2, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
    // Starts with no entries. Its proportion of 1 against 2 for the help pane gives it about a
    // third of the row's width.
    m_p_var_list = new wxListBox(inner, ID_L_WVLIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxLB_SINGLE, wxDefaultValidator, wxS("ID_L_WVLIST"));
    top->Add(m_p_var_list, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);

    m_p_where_text = new wxTextCtrl(inner, ID_TEXTCTRL3, _("Where"), wxDefaultPosition,
                                    wxDefaultSize, wxTE_MULTILINE | wxHSCROLL, wxDefaultValidator,
                                    wxS("ID_TEXTCTRL3"));
    sizer->Add(m_p_where_text, 0, wxEXPAND | wxALL, 5);

    wxBoxSizer *bottom = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(bottom, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    m_p_preserve_where = new wxCheckBox(inner, ID_CHECKBOX4,
                                        _("Preserve expression between transfers"),
                                        wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                        wxS("ID_CHECKBOX4"));
    m_p_preserve_where->SetValue(false);
    bottom->Add(m_p_preserve_where, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // This spacer and the one after the button share the spare width 3 to 1: of 400 free pixels,
    // 300 go before the button and 100 after it.
    bottom->Add(8, 10, 3, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_help_button = new wxButton(inner, ID_B_HELP_OBS, _("&Help"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, wxS("b_help"));
    // Makes Help the button that Enter triggers when the focused control does not use the key
    // itself.
    m_p_help_button->SetDefault();
    bottom->Add(m_p_help_button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    bottom->Add(8, 10, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}
