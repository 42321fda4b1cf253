/* v1app_global_config.cpp - the start-up's part of the machine-wide settings file "dravonel12g"
 * in the program folder: who may check for updates, and where the update keys are read. */
#include "gui/shell/v1app.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui/shell/message_helpers.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/update_check.h"

namespace {
/* The two update keys into their option rows, from config. */
void read_update_keys(wxFileConfig *config)
{
    if (config == nullptr)
        return;
    option_record &interval = gui_option_table[GOR_CHECK_FOR_UPDATES];
    interval.value = static_cast<int32_t>(config->ReadLong(wxS("/Gen_Pref/check-for-updates"), 2));
    option_record &result = gui_option_table[GOR_CHECK_FOR_UPDATES_RESULT];
    gui_bound_text(result) = config->Read(wxS("/Gen_Pref/check-for-updates-result"), wxS("Y"));
}
}

void V1App::open_global_config()
{
    delete m_p_global_config;
    m_p_global_config = nullptr;
    wxs_global_config_file = wxPathForExecutable + wxS("/dravonel12g");
    log_internal(nullptr, L"Global file CH2,  %s", wxPathForExecutable.wc_str());
    log_internal(nullptr, L"Search of global file with settings in %s", wxs_global_config_file.wc_str());
    /* Anything in the file's place counts as existing (a folder there cannot be read either). */
    const bool exists = wxFileName::Exists(wxs_global_config_file);
    if (!exists)
        log_internal(nullptr, L"Global file with settings does not exist in %s",
                     wxs_global_config_file.wc_str());

    if (!wxFileName::IsFileReadable(wxs_global_config_file)) {
        i_app_flags |= APP_FLAG_UPDATE_ALLOWED;
        log_internal(nullptr, L"Global file with settings is not readable");
        read_update_keys(m_p_config);
        i_global_config_unreadable = exists ? 1 : 0;
        return;
    }

    log_internal(nullptr, L"Global file with settings is readable");
    m_p_global_config = new wxFileConfig(wxEmptyString, wxEmptyString, wxs_global_config_file,
                                         wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    i_app_flags |= APP_FLAG_GLOBAL_CONFIG_IN_USE;
    read_update_keys(m_p_global_config);

    wxString installer;
    if (!m_p_global_config->Read(wxS("/Gen_Pref/installer_name"), &installer))
        installer = m_p_global_config->Read(wxS("/installer_name"), wxS("all"));
    i_app_flags |= APP_FLAG_UPDATE_ALLOWED;
    if (installer.empty()) {
        log_internal(nullptr, L"Could not read from global file with settings");
        return;
    }
    if (installer.IsSameAs(wxS("all"), false) || installer.IsSameAs(wxGetUserId(), false)) {
        log_internal(nullptr, L"Name of installer is %s, allowed", installer.wc_str());
        if (wxFileName::IsFileWritable(wxs_global_config_file)) {
            i_app_flags |= APP_FLAG_GLOBAL_CONFIG_WRITABLE;
        } else {
            log_internal(nullptr, L"File with global settings is not writable.");
            if (m_p_config != nullptr)
                i_warn_cant_update_global_config = static_cast<int>(
                    m_p_config->ReadLong(wxS("/Gen_Pref/warn_cant_update_global_config"), 1));
        }
        return;
    }
    /* "none" and any other name: this user may not check. */
    i_app_flags &= ~APP_FLAG_UPDATE_ALLOWED;
    log_internal(nullptr, L"Name of installer is %s, prohibited", installer.wc_str());
}

void V1App::check_update_permission()
{
    Dravonel10 *frame = m_p_main_window;
    const wxString user = wxGetUserId();
    if (!(i_app_flags & APP_FLAG_GLOBAL_CONFIG_IN_USE)) {
        if (i_global_config_unreadable)
            show_error_plain(
                frame,
                L"The file with machine specific settings of Dravonel cannot be open for reading. "
                L"Information about the date of the last check for updates/interval for the check "
                L"will be read from the user-specific profile instead. If you need to use the "
                L"\"machine-wide\" information about updates, please allow \"read\" access for the "
                L"user \"%s\" to the file \"%s\"",
                user.wc_str(), wxs_global_config_file.wc_str());
    } else if (!(i_app_flags & APP_FLAG_UPDATE_ALLOWED)) {
        log_message(frame,
                    L"User \"%s\" isn't allowed to check for updates, the info about last update "
                    L"will be read from the file with global settings.",
                    user.wc_str());
    } else {
        log_message(frame, L"User \"%s\" is allowed to check for updates.", user.wc_str());
    }
    gm_check_for_updates(frame, 0);
}
