/* versions.cpp - the About tab's version lines on this platform. Our own parts tell their
 * versions (the program its own, the engine through QX_GetDLLVersion); the toolkit tells its
 * version at run time; unixODBC tells only "major.minor" at run time, so its full version is
 * the one the program was built against, shown only when its library can be loaded; ReadStat
 * tells none and shows the version it was built with. The Windows data-access components do not
 * exist here and read as a missing file does. */
#include "gui/workflow/versions.h"

#include <wx/clipbrd.h>
#include <wx/dynlib.h>
#include <wx/log.h>
#include <wx/platinfo.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"

#ifndef QX_BUILT_UNIXODBC_VERSION
#define QX_BUILT_UNIXODBC_VERSION ""
#endif
#ifndef QX_BUILT_READSTAT_VERSION
#define QX_BUILT_READSTAT_VERSION ""
#endif
#ifndef QX_BUILT_MDBTOOLS_VERSION
#define QX_BUILT_MDBTOOLS_VERSION ""
#endif

namespace {
void show(wxStaticText *line, const wxString &text, const wxString &tip = wxString())
{
    if (line == nullptr)
        return;
    line->SetLabel(text);
    if (!tip.empty())
        line->SetToolTip(tip);
}

/* A version text is shown up to its first blank (a build note after it is left out). */
wxString version_word(const char *text)
{
    const wxString version = wxString::FromUTF8(text != nullptr ? text : "");
    return version.empty() ? wxString(_("No Info")) : version.BeforeFirst(' ');
}

bool library_loadable(const char *name)
{
    wxLogNull quiet;
    wxDynamicLibrary library;
    return library.Load(name, wxDL_NOW | wxDL_QUIET);
}

wxString label_of(wxStaticText *line)
{
    return line != nullptr ? line->GetLabel() : wxString();
}
}

wxString toolkit_version_text()
{
    const wxVersionInfo info = wxGetLibraryVersionInfo();
    const wxPlatformInfo &platform = wxPlatformInfo::Get();
    return wxString::Format("%s (%s %d.%d)", info.GetVersionString(),
                            platform.GetPortIdShortName(), platform.GetToolkitMajorVersion(),
                            platform.GetToolkitMinorVersion());
}

wxString readstat_version_text()
{
    return version_word(QX_BUILT_READSTAT_VERSION);
}

wxString odbc_manager_version_text()
{
    if (!odbc_driver_manager_loadable())
        return _("Not Installed");
    return version_word(QX_BUILT_UNIXODBC_VERSION);
}

void gm_report_versions(Dravonel10 *p_mform)
{
    odbc_helper_present = odbc_driver_manager_loadable();
    const wxString engine = version_word(QX_GetDLLVersion());
    show(p_mform->m_p_ver_menu_system, wxS(QX_PROGRAM_VERSION), toolkit_version_text());
    show(p_mform->m_p_ver_primary_library, engine, wxS("ReadStat ") + readstat_version_text());
    if (p_app != nullptr)
        p_app->wxs_engine_version = label_of(p_mform->m_p_ver_primary_library);
    /* The engine holds the program's ODBC support; it works when the driver manager loads. */
    show(p_mform->m_p_ver_odbc_library, odbc_helper_present ? engine : wxString(_("Not Installed")));
    show(p_mform->m_p_ver_odbc_mgr, odbc_manager_version_text(), wxS("unixODBC"));
    show(p_mform->m_p_ver_ms_data_access, _("Not Installed"));
    show(p_mform->m_p_ver_ms_access_driver,
         library_loadable("libmdb.so.3") ? version_word(QX_BUILT_MDBTOOLS_VERSION)
                                         : wxString(_("Not Installed")),
         wxS("mdbtools"));
    if (!odbc_helper_present)
        log_internal(p_mform, L"gm_update_version: file %s does not exist.", L"libodbc.so.2");
}

void gm_copy_version_info(Dravonel10 *p_mform)
{
    const wxString text =
        _("Menu System:\t") + label_of(p_mform->m_p_ver_menu_system) + wxS("\r\n") +
        _("Primary Library:") + label_of(p_mform->m_p_ver_primary_library) + wxS("\r\n") +
        _("ODBC Library:\t") + label_of(p_mform->m_p_ver_odbc_library) + wxS("\r\n") +
        _("ODBC Driver Mgr:\t") + wxS("unixODBC ") + label_of(p_mform->m_p_ver_odbc_mgr) +
        wxS("\r\n") + _("Toolkit:\t") + toolkit_version_text() + wxS("\r\n") +
        _("ReadStat:\t") + readstat_version_text() + wxS("\r\n");
    if (wxTheClipboard->IsOpened())
        wxTheClipboard->Close();
    if (!wxTheClipboard->Open()) {
        show_error_plain(p_mform, L"Can't open clipboard.");
        return;
    }
    if (!wxTheClipboard->SetData(new wxTextDataObject(text)))
        show_error_plain(p_mform, L"Can't copy version information to the clipboard");
    else
        log_message(p_mform, L"The version information was copied to the clipboard.");
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
}
