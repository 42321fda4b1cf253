/* fonts.cpp - reading, storing and applying the two fonts. */
#include "gui/workflow/fonts.h"

#include <wx/fileconf.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/window.h>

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
    if (stored >= 100 && stored <= 1000 && stored % 100 == 0)
        return static_cast<wxFontWeight>(stored);
    return wxFONTWEIGHT_NORMAL;
}

long weight_to_stored(int weight)
{
    switch (weight) {
    case wxFONTWEIGHT_NORMAL: return 90;
    case wxFONTWEIGHT_LIGHT: return 91;
    case wxFONTWEIGHT_BOLD: return 92;
    default: return weight;
    }
}

long in_range(long value, long low, long high, long fallback)
{
    return value >= low && value <= high ? value : fallback;
}

wxConfigBase *store()
{
    return p_app != nullptr ? p_app->m_p_config : nullptr;
}
} // namespace

wxFont read_font_setting(const wxString &prefix, const wxString &default_face)
{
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
    if (style != wxFONTSTYLE_NORMAL && style != wxFONTSTYLE_ITALIC && style != wxFONTSTYLE_SLANT)
        style = wxFONTSTYLE_NORMAL;
    return wxFont(static_cast<int>(size), static_cast<wxFontFamily>(family),
                  static_cast<wxFontStyle>(style), weight_from_stored(weight), false, face);
}

void write_font_setting(const wxString &prefix, const wxFont &font)
{
    wxConfigBase *config = store();
    if (config == nullptr || !font.IsOk())
        return;
    config->Write(prefix + wxS("PointSize"), static_cast<long>(font.GetPointSize()));
    config->Write(prefix + wxS("Family"), static_cast<long>(font.GetFamily()));
    config->Write(prefix + wxS("Style"), static_cast<long>(font.GetStyle()));
    config->Write(prefix + wxS("Weight"), weight_to_stored(font.GetWeight()));
    config->Write(prefix + wxS("FaceName"), font.GetFaceName());
    config->Write(prefix + wxS("Desc"), font.GetNativeFontInfoDesc());
}

void apply_font_to_children(wxWindow *window, const wxFont &font)
{
    if (window == nullptr || !font.IsOk())
        return;
    window->SetFont(font);
    for (wxWindow *child : window->GetChildren())
        apply_font_to_children(child, font);
}

void gm_set_gui_font(wxWindow *window, wxSizer *sizer, int at_startup)
{
    apply_font_to_children(window, p_app->m_gui_font);
    if (sizer != nullptr)
        sizer->Layout();
    if (at_startup == 0) {
        write_font_setting(wxS("/Gen_Pref/FontG/"), p_app->m_gui_font);
        if (wxConfigBase *config = store())
            config->Flush();
    }
}

void gm_save_viewer_font(wxWindow *window, wxSizer *sizer, int)
{
    if (sizer != nullptr && window != nullptr)
        sizer->Layout();
    write_font_setting(wxS("/Gen_Pref/FontD/"), p_app->m_viewer_font);
    if (wxConfigBase *config = store())
        config->Flush();
}
