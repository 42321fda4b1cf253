/* versions.cpp - the About tab's version lines as far as this platform knows them: the program's
 * own version, the engine's, and whether the ODBC driver manager is there ("No Info" when it is
 * but its version cannot be read, "Not Installed" when it is not). The Windows data-access
 * components do not exist here. */
#include "gui/workflow/versions.h"

#include <wx/filename.h>
#include <wx/stattext.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"

namespace {
void show(wxStaticText *line, const wxString &text)
{
    if (line != nullptr)
        line->SetLabel(text);
}

/* A version text is shown up to its first blank (a build note after it is left out). */
wxString version_word(const char *text)
{
    const wxString version = wxString::FromUTF8(text != nullptr ? text : "");
    return version.empty() ? wxString(_("No Info")) : version.BeforeFirst(' ');
}
}

void gm_report_versions(Dravonel10 *p_mform)
{
    odbc_helper_present = odbc_driver_manager_loadable();
    const wxString odbc = odbc_helper_present ? _("No Info") : _("Not Installed");
    show(p_mform->m_p_ver_menu_system, wxS("12.0.164.0701"));
    show(p_mform->m_p_ver_odbc_library, odbc);
    show(p_mform->m_p_ver_primary_library, version_word(QX_GetDLLVersion()));
    if (p_app != nullptr && p_mform->m_p_ver_primary_library != nullptr)
        p_app->wxs_engine_version = p_mform->m_p_ver_primary_library->GetLabel();
    show(p_mform->m_p_ver_odbc_mgr, odbc);
    show(p_mform->m_p_ver_ms_data_access, _("Not Installed"));
    show(p_mform->m_p_ver_ms_access_driver,
         wxFileName::FileExists(wxS("/usr/bin/mdb-export")) ? _("No Info") : _("Not Installed"));
}
