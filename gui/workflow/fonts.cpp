/* fonts.cpp - reading, storing and applying the two fonts. */
#include "gui/workflow/fonts.h"

#include <wx/fileconf.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>
#include <memory>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/stattext.h>
#include <wx/treebook.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"

namespace {
/* The toolkit's 2.x weight numbers, which the settings file keeps. */
wxFontWeight weight_from_stored(long stored)
{
    switch (stored) {
    case 90: return wxFONTWEIGHT_NORMAL;
    case 91: return wxFONTWEIGHT_LIGHT;
    case 92: return wxFONTWEIGHT_BOLD;
    default: break;
    }
    // Newer weights are multiples of 100 and pass unchanged: 600 stays 600, while 650 or 95 falls
    // through to normal.
    if (stored >= 100 && stored <= 1000 && stored % 100 == 0)
        return static_cast<wxFontWeight>(stored);
    return wxFONTWEIGHT_NORMAL;
}

// The inverse of weight_from_stored: bold goes out as 92 and comes back as bold, and a weight
// without an old number, such as 600, is stored as it is.
long weight_to_stored(int weight)
{
    switch (weight) {
    case wxFONTWEIGHT_NORMAL: return 90;
    case wxFONTWEIGHT_LIGHT: return 91;
    case wxFONTWEIGHT_BOLD: return 92;
    default: return weight;
    }
}

// Both bounds are allowed, and a value outside is replaced rather than clamped: a stored size of
// 600 becomes 10, not 500.
long in_range(long value, long low, long high, long fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// Null while there is no application object or no settings store; readers then keep their defaults
// and writers do nothing.
wxConfigBase *store()
{
    return p_app != nullptr ? p_app->m_p_config : nullptr;
}
} // namespace

wxFont read_font_setting(const wxString &prefix, const wxString &default_face)
{
    // These starting values serve when there is no store, and they equal the defaults given to
    // each read below.
    long size = 10, family = 74, style = 90, weight = 90;
    wxString face = default_face;
    if (wxConfigBase *config = store()) {
        size = config->ReadLong(prefix + wxS("PointSize"), 10);
        family = config->ReadLong(prefix + wxS("Family"), 74);
        style = config->ReadLong(prefix + wxS("Style"), 90);
        weight = config->ReadLong(prefix + wxS("Weight"), 90);
        face = config->Read(prefix + wxS("FaceName"), default_face);
    }
    size = in_range(size, 1, 500, 10);
    family = in_range(family, wxFONTFAMILY_DEFAULT, wxFONTFAMILY_TELETYPE, 74);
    // Compared one by one because the style numbers have gaps: a range test from normal to slant
    // would also accept 91 and 92, which are weights.
    if (style != wxFONTSTYLE_NORMAL && style != wxFONTSTYLE_ITALIC && style != wxFONTSTYLE_SLANT)
        style = wxFONTSTYLE_NORMAL;
    return wxFont(static_cast<int>(size), static_cast<wxFontFamily>(family),
                  static_cast<wxFontStyle>(style), weight_from_stored(weight), false, face);
}

void write_font_setting(const wxString &prefix, const wxFont &font)
{
    wxConfigBase *config = store();
    // An invalid font leaves the stored one untouched, so the last good setting survives.
    if (config == nullptr || !font.IsOk())
        return;
    config->Write(prefix + wxS("PointSize"), static_cast<long>(font.GetPointSize()));
    config->Write(prefix + wxS("Family"), static_cast<long>(font.GetFamily()));
    config->Write(prefix + wxS("Style"), static_cast<long>(font.GetStyle()));
    config->Write(prefix + wxS("Weight"), weight_to_stored(font.GetWeight()));
    config->Write(prefix + wxS("FaceName"), font.GetFaceName());
    config->Write(prefix + wxS("Desc"), font.GetNativeFontInfoDesc());
}

// Sets the parent first, then goes down through its children. It overwrites the font of every
// window below, so controls with a font of their own must get it back afterwards, as
// main_window_fonts does.
void apply_font_to_children(wxWindow *window, const wxFont &font)
{
    if (window == nullptr || !font.IsOk())
        return;
    window->SetFont(font);
    for (wxWindow *child : window->GetChildren())
        apply_font_to_children(child, font);
}

namespace {
/* The main window's controls that keep a font of their own over the GUI font. */
void main_window_fonts(Dravonel10 *frame, const wxFont &font)
{
    if (wxStaticText *product = frame->m_p_product_label) {
        product->SetFont(wxFont(48, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, false, wxS("Arial")));
        /* Its least size follows the new font (measured with the font itself: the toolkit's own
         * measure still holds the old one until it is drawn), so that the name gets its room. */
        product->InvalidateBestSize();
        const wxSize text = product->GetTextExtent(product->GetLabelText());
        const wxSize best = product->GetBestSize();
        product->SetMinSize(wxSize(std::max(text.x + 4, best.x), std::max(text.y + 4, best.y)));
    }
    if (frame->m_p_out_member_text != nullptr) {
        wxFont smaller = font;
        // One point below the GUI font but never under 1: 10 gives 9, and 1 stays 1.
        smaller.SetPointSize(std::max(1, font.GetPointSize() - 1));
        frame->m_p_out_member_text->SetFont(smaller);
    }
    if (frame->m_p_observ_panel != nullptr && frame->m_p_observ_panel->m_p_help_html != nullptr) {
        const int s = font.GetPointSize();
        // SetFonts takes exactly seven sizes, one for each HTML font size. With a 10-point font
        // the first four are 10 and the last three 14.
        const int sizes[7] = {s, s, s, s, s + 4, s + 4, s + 4};
        frame->m_p_observ_panel->m_p_help_html->SetFonts(wxEmptyString, wxEmptyString, sizes);
    }
    if (frame->m_p_treebook != nullptr && frame->m_p_treebook->IsShownOnScreen())
        frame->m_p_treebook->Refresh();
    /* "Connect to Site" as wide as its label in the new font. */
    if (wxButton *site = frame->m_p_b_web_site) {
        const wxSize border = site->GetWindowBorderSize();
        // The label's width plus 8 pixels and the borders: a 90-pixel label with borders of 4 in
        // all gives 102. The minimum set below is still never narrower than the button's best
        // width.
        const int width = site->GetTextExtent(site->GetLabelText()).x + 8 + border.x;
        const wxSize size(width, site->GetSize().y);
        site->SetMinSize(wxSize(std::max(width, site->GetBestSize().x), size.y));
    }
}
} // namespace

// The font must already be in p_app->m_gui_font. At start-up it is only applied and laid out; with
// at_startup 0 the windows are also disabled under a busy message, the window is fitted to the new
// size and the font is stored.
void gm_set_gui_font(wxWindow *window, wxSizer *sizer, int at_startup)
{
    std::unique_ptr<wxWindowDisabler> disabled;
    std::unique_ptr<wxBusyInfo> busy;
    if (at_startup == 0) {
        disabled = std::make_unique<wxWindowDisabler>();
        busy = std::make_unique<wxBusyInfo>(_("New font will be set, please wait ..."), window);
    }
    apply_font_to_children(window, p_app->m_gui_font);
    // Null when window is not the main window; its special fonts are then skipped.
    Dravonel10 *frame = dynamic_cast<Dravonel10 *>(window);
    if (frame != nullptr)
        main_window_fonts(frame, p_app->m_gui_font);
    // Released here instead of at the end of the function, so that the message is gone and the
    // windows are enabled before the layout. The busy message goes first, the reverse of the order
    // of creation.
    busy.reset();
    disabled.reset();
    if (sizer != nullptr)
        sizer->Layout();
    if (at_startup == 0) {
        if (sizer != nullptr && window != nullptr) {
            // The false keeps SetSizer from deleting a sizer the window already had.
            window->SetSizer(sizer, false);
            sizer->Fit(window);
        }
        write_font_setting(wxS("/Gen_Pref/FontG/"), p_app->m_gui_font);
        log_internal(frame, L"New font: %s", p_app->m_gui_font.GetNativeFontInfoUserDesc().wc_str());
        if (frame != nullptr && frame->m_p_b_help_log != nullptr && frame->m_p_b_clear_log != nullptr)
            frame->m_p_b_help_log->SetSize(frame->m_p_b_clear_log->GetSize());
        if (wxConfigBase *config = store())
            config->Flush();
    }
}

// Stores p_app->m_viewer_font but gives it to no window here; only the layout of the given sizer
// is renewed.
void gm_save_viewer_font(wxWindow *window, wxSizer *sizer, int)
{
    if (sizer != nullptr && window != nullptr)
        sizer->Layout();
    write_font_setting(wxS("/Gen_Pref/FontD/"), p_app->m_viewer_font);
    if (wxConfigBase *config = store())
        config->Flush();
}
