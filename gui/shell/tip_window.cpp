/* tip_window.cpp - the popup tip and the view that lays out and paints its text. */
#include "gui/shell/tip_window.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

wxBEGIN_EVENT_TABLE(QX_Tip_Window, wxPopupTransientWindow)
    EVT_LEFT_DOWN(QX_Tip_Window::OnMouseClick)
    EVT_RIGHT_DOWN(QX_Tip_Window::OnMouseClick)
    EVT_MIDDLE_DOWN(QX_Tip_Window::OnMouseClick)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(QX_Tip_Window_View, wxWindow)
    EVT_PAINT(QX_Tip_Window_View::OnPaint)
    EVT_LEFT_DOWN(QX_Tip_Window_View::OnMouseClick)
    EVT_RIGHT_DOWN(QX_Tip_Window_View::OnMouseClick)
    EVT_MIDDLE_DOWN(QX_Tip_Window_View::OnMouseClick)
    EVT_MOTION(QX_Tip_Window_View::OnMouseMove)
wxEND_EVENT_TABLE()

QX_Tip_Window::QX_Tip_Window(wxWindow *parent, const wxString &text, wxCoord maxLength,
                             QX_Tip_Window **windowPtr, wxRect *rectBounds, int breakAnywhere)
    : wxPopupTransientWindow(parent, wxBORDER_NONE), m_height_line(0), m_p_view(nullptr),
      m_pp_window(nullptr), m_closing(false)
{
    SetTipWindowPtr(windowPtr);
    if (rectBounds != nullptr)
        SetBoundingRect(*rectBounds);
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    m_p_view = new QX_Tip_Window_View(this);
    m_p_view->Adjust(text, maxLength, breakAnywhere);
    m_p_view->SetFocus();
    wxPoint at = wxGetMousePosition();
    at.y += wxSystemSettings::GetMetric(wxSYS_CURSOR_Y) / 2;
    Position(at, wxSize(0, 0));
    Popup(m_p_view);
}

QX_Tip_Window::~QX_Tip_Window()
{
    if (m_pp_window != nullptr)
        *m_pp_window = nullptr;
}

void QX_Tip_Window::SetTipWindowPtr(QX_Tip_Window **windowPtr)
{
    m_pp_window = windowPtr;
}

void QX_Tip_Window::SetBoundingRect(const wxRect &rect)
{
    m_rect_bound = rect;
}

void QX_Tip_Window::Close()
{
    /* Hiding a transient popup dismisses it, which comes back here. */
    if (m_closing)
        return;
    m_closing = true;
    if (m_pp_window != nullptr) {
        *m_pp_window = nullptr;
        m_pp_window = nullptr;
    }
    Hide();
    Destroy();
}

void QX_Tip_Window::OnDismiss()
{
    Close();
}

void QX_Tip_Window::OnMouseClick(wxMouseEvent &)
{
    Close();
}

QX_Tip_Window_View::QX_Tip_Window_View(QX_Tip_Window *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxS("panel")),
      m_p_tip(parent)
{
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
}

QX_Tip_Window_View::~QX_Tip_Window_View() = default;

void QX_Tip_Window_View::Adjust(const wxString &text, wxCoord maxLength, int breakAnywhere)
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxCoord least_height = dc.GetCharHeight();
    wxArrayString &lines = m_p_tip->m_text_lines;
    lines.clear();
    wxCoord widest = 0;
    wxCoord &height_line = m_p_tip->m_height_line;
    height_line = 0;

    wxString current;
    bool must_break = false;
    auto measure = [&](const wxString &line) {
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(line, &w, &h);
        widest = std::max(widest, w);
        height_line = std::max(height_line, std::max(h, least_height));
        return w;
    };

    size_t i = 0;
    const size_t length = text.length();
    for (;;) {
        if (i == length || text[i] == wxS('\n')) {
            measure(current);
            lines.push_back(current);
            if (i == length)
                break;
            current.clear();
            must_break = false;
            i++;
            continue;
        }
        const wxUniChar c = text[i];
        if (must_break && (c == wxS(' ') || c == wxS('\t') || breakAnywhere != 0)) {
            /* The blank (or, breaking anywhere, the character) begins the next line. */
            lines.push_back(current);
            current.clear();
            must_break = false;
            continue;
        }
        current += c;
        if (measure(current) > maxLength)
            must_break = true;
        i++;
    }

    const wxSize size(widest + 8, static_cast<int>(lines.size()) * height_line + 8);
    m_p_tip->SetClientSize(size);
    SetSize(0, 0, size.x, size.y);
}

void QX_Tip_Window_View::OnPaint(wxPaintEvent &)
{
    wxPaintDC dc(this);
    const wxRect area(wxPoint(0, 0), GetClientSize());
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(area);
    dc.SetTextBackground(GetBackgroundColour());
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());
    wxCoord y = 3;
    for (const wxString &line : m_p_tip->m_text_lines) {
        dc.DrawText(line, 3, y);
        y += m_p_tip->m_height_line;
    }
}

void QX_Tip_Window_View::OnMouseClick(wxMouseEvent &)
{
    m_p_tip->Close();
}

void QX_Tip_Window_View::OnMouseMove(wxMouseEvent &event)
{
    const wxRect &bound = m_p_tip->m_rect_bound;
    if (bound.width != 0 && !bound.Contains(ClientToScreen(event.GetPosition()))) {
        m_p_tip->Close();
        return;
    }
    event.Skip();
}
