/* tip_window.h - a small borderless popup that shows a multi-line text below the mouse pointer
 * and goes away at the first click, when the toolkit dismisses it, or when the pointer leaves a
 * given screen rectangle. Its creator keeps one pointer to it, which the tip clears whenever it
 * goes away, so the creator never holds a pointer to a destroyed tip. */
#ifndef QX_GUI_TIP_WINDOW_H
#define QX_GUI_TIP_WINDOW_H

#include <wx/arrstr.h>
#include <wx/popupwin.h>

class QX_Tip_Window_View;

class QX_Tip_Window : public wxPopupTransientWindow {
public:
    /* maxLength: the line width in pixels beyond which a line is broken (at the next blank or
     * tab; at any character with breakAnywhere not 0). windowPtr and rectBounds may be null. */
    QX_Tip_Window(wxWindow *parent, const wxString &text, wxCoord maxLength,
                  QX_Tip_Window **windowPtr, wxRect *rectBounds, int breakAnywhere);
    ~QX_Tip_Window() override;

    void SetTipWindowPtr(QX_Tip_Window **windowPtr);
    void SetBoundingRect(const wxRect &rect);
    void Close();

    wxArrayString m_text_lines;
    wxCoord m_height_line;
    QX_Tip_Window_View *m_p_view;
    QX_Tip_Window **m_pp_window;
    wxRect m_rect_bound;

protected:
    void OnDismiss() override;
    void OnMouseClick(wxMouseEvent &event);

private:
    bool m_closing;
    wxDECLARE_EVENT_TABLE();
};

class QX_Tip_Window_View : public wxWindow {
public:
    explicit QX_Tip_Window_View(QX_Tip_Window *parent);
    ~QX_Tip_Window_View() override;

    /* Lays text out into the tip's lines and sizes the tip: a margin of 3 pixels inside a
     * 1-pixel border, so the tip is 8 pixels wider and taller than its text. */
    void Adjust(const wxString &text, wxCoord maxLength, int breakAnywhere);
    void OnPaint(wxPaintEvent &event);
    void OnMouseClick(wxMouseEvent &event);
    void OnMouseMove(wxMouseEvent &event);

    QX_Tip_Window *m_p_tip;

private:
    wxDECLARE_EVENT_TABLE();
};

#endif
