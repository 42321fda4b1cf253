/* settings_store.cpp - start-up of logs and settings, the settings folder and the exit clean-up.
 */
#include "gui/workflow/settings_store.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/convauto.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>
#include <wx/strconv.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/workflow/option_lock.h"
#include "gui/shell/v1app.h"
#include "gui/tools/run_program.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_tables.h"
#include "platform/machine_settings.h"
#include "platform/program_folder.h"

namespace {

// An unset variable and one set to nothing both come back as an empty text, so callers test
// empty() alone.
wxString env_text(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? wxString::FromUTF8(value) : wxString();
}

// The folder is made first and looked at afterwards, so one that another process makes in between
// still counts. EEXIST alone is not enough, because a plain file of that name gives it too. The
// mode 0700 applies to a new folder, while an existing one keeps its own. mkdir makes a single
// level, so the parent must already exist.
bool make_private_folder(const wxString &path)
{
    return ::mkdir(path.utf8_str(), 0700) == 0 || (errno == EEXIST && wxDirExists(path));
}

/* True when path names something that exists but cannot be read as a file. */
bool exists_unreadable(const wxString &path)
{
    struct stat info;
    // A path that stat cannot reach counts as not there, as on a first start;
    // gm_init_logs_and_config then hands the name to wxFileConfig as usual.
    if (::stat(path.utf8_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    const int fd = ::open(path.utf8_str(), O_RDONLY);
    if (fd < 0)
        return true;
    // Opening can succeed where reading fails, so one byte is read as proof. An empty file returns
    // 0 here and counts as readable.
    char byte;
    const bool unreadable = ::read(fd, &byte, 1) < 0;
    ::close(fd);
    return unreadable;
}

/* One candidate: "dravonel12" inside base, made when missing. 0, or fail_code. */
int settle_in(const wxString &base, int candidate, int fail_code)
{
    const wxString folder = base + wxS("/dravonel12");
    // The candidate number becomes part of the log tag: candidate 1 logs "PF41 exists" for a
    // folder that was found and "PF410 created" for a new one.
    const wxString number = wxString::Format(wxS("%d"), candidate);
    if (wxDirExists(folder)) {
        log_internal(nullptr, (wxS("PF4") + number + wxS(" exists: %s")).wc_str(), folder.wc_str());
    } else if (make_private_folder(folder)) {
        log_internal(nullptr, (wxS("PF4") + number + wxS("0 created: %s")).wc_str(), folder.wc_str());
    } else {
        log_internal(nullptr, L"PF4: The directory %s does not exist, Dravonel failed to create it.",
                     folder.wc_str());
        return fail_code;
    }
    // The path is stored on success alone, so a candidate that fails leaves it untouched for the
    // next one.
    p_app->wxPathForSettings = folder;
    return 0;
}

/* The profile candidate: ~/.config, made when missing (as the shell makes its folder). */
int profile_candidate()
{
    // The code returned tells the failures apart: -4 when there is no usable home folder, -6 when
    // ~/.config is missing and cannot be made, -5 when settle_in fails inside it. HOME comes
    // first; the toolkit is asked when HOME is empty.
    wxString home = env_text("HOME");
    if (home.empty())
        home = wxGetHomeDir();
    log_internal(nullptr, L"PF1: %s", home.wc_str());
    if (home.empty() || !wxDirExists(home))
        return -4;
    const wxString config = home + wxS("/.config");
    log_internal(nullptr, L"PF2: %s", config.wc_str());
    if (!wxDirExists(config) && !make_private_folder(config))
        return -6;
    // These bits are set before settle_in runs, so they stay set even if it returns -5 and a later
    // candidate is taken.
    p_app->i_app_flags |= 0x10 | 0x20;
    return settle_in(config, 1, -5);
}

// Cuts the hive name off the front, so QX_PRODUCT_KEY becomes "SOFTWARE\Orlenby\Dravonel12\" with
// its last backslash kept. A path without that hive passes through unchanged.
wxString machine_key_section(const wxString &key_path)
{
    wxString section = key_path;
    section.StartsWith(wxS("HKEY_LOCAL_MACHINE\\"), &section);
    return section;
}

} // namespace

// Tries up to three candidates and stops at the first that gives 0: the home profile, then
// XDG_CONFIG_HOME, then APPDATA. An empty variable is passed over and leaves the earlier code
// standing. With no home folder (-4), XDG_CONFIG_HOME empty and APPDATA naming a missing folder,
// the result is -10.
int find_settings_directory()
{
    const wxString from_env = env_text("APPDATA");
    log_internal(nullptr, L"PF_ENV: %s", from_env.wc_str());
    const wxString from_shell = env_text("XDG_CONFIG_HOME");
    log_internal(nullptr, L"PF_SH: %s", from_shell.wc_str());

    int code = profile_candidate();
    if (code != 0) {
        log_internal(nullptr, L"PF11: %s", wxString::Format(wxS("%d"), code).wc_str());
        if (!from_shell.empty()) {
            // Unlike ~/.config, a folder named by a variable must already exist; just the
            // "dravonel12" folder inside it is made.
            if (!wxDirExists(from_shell)) {
                code = -8;
            } else {
                p_app->i_app_flags |= 0x20000;
                code = settle_in(from_shell, 2, -7);
            }
        }
    }
    if (code != 0) {
        log_internal(nullptr, L"PF12: %s", wxString::Format(wxS("%d"), code).wc_str());
        if (!from_env.empty()) {
            if (!wxDirExists(from_env)) {
                code = -10;
            } else {
                p_app->i_app_flags |= 0x20000;
                code = settle_in(from_env, 3, -9);
            }
        }
    }
    if (code == 0) {
        p_app->wxs_config_file = p_app->wxPathForSettings + wxS("/dravonel12");
    } else {
        // Both texts are emptied together, and gm_init_logs_and_config, which ignores the code
        // returned here, tests them for empty before it uses them.
        p_app->wxPathForSettings.clear();
        p_app->wxs_config_file.clear();
        log_internal(nullptr, L"PF13: %s", wxString::Format(wxS("%d"), code).wc_str());
        gm_message_box(
            _("Dravonel failed to create the directory for storing local settings. Sometimes it "
              "can happen on non-English versions of WINDOWS or in case of use of roaming "
              "profiles. Please use the tab \"Log\" to send us the error report in order we "
              "could look into the problem."),
            wxS("Dravonel 12"), wxOK | wxICON_ERROR, nullptr);
    }
    log_internal(nullptr, L"195: %s",
                 wxString::Format(wxS("0x%x::%d"), p_app->i_app_flags, code).wc_str());
    return code;
}

// The steps depend on each other: the names are set before the toolkit is asked for folders, the
// log targets stand before the first log line, the settings folder is found before the settings
// file is opened, and the file is open before read_options runs.
int gm_init_logs_and_config()
{
    V1App *app = p_app;
    app->SetVendorName(wxS("Orlenby"));
    app->SetAppName(wxS("Dravonel12"));

    // SetActiveTarget hands back the former target, which then belongs to the caller and must be
    // deleted here.
    delete wxLog::SetActiveTarget(nullptr);
    wxLog::SetVerbose(true);
    wxLog::SetLogLevel(0xFFFF);
    app->m_p_qx_pLogGui = new qx_wxLogGui;
    app->m_p_qx_pLogGui->wxs_target_name = wxS("m_p_qx_pLogGui");
    app->m_p_qx_pLogGui->i_level_limit = 3;
    wxLog::SetActiveTarget(app->m_p_qx_pLogGui);
    app->m_p_qx_LogBuffer = new qx_wxLogBuffer;
    app->m_p_qx_LogBuffer->wxs_target_name = wxS("m_p_qx_LogBuffer");
    app->m_p_qx_LogBuffer->i_skip_empty = 1;
    // The chain installs itself as the active target and passes messages on to both the buffer and
    // the target set before it, so m_p_qx_pLogGui must already be active. The toolkit keeps the
    // pointer, which is why the result of new is not stored.
    new wxLogChain(app->m_p_qx_LogBuffer);
    app->m_p_qx_LogBuffer->i_level_limit = 100;
    wxLog::AddTraceMask(wxS("_fileconf"));
    wxLog::AddTraceMask(wxS("ftp"));

    log_internal(nullptr, L"(%s) Writing log file began.", L"254492445");
    log_internal(nullptr, L"ARGC: %s", wxString::Format(wxS("%d"), app->argc).wc_str());
    for (int i = 0; i < app->argc; i++)
        log_internal(nullptr, L"ARGV[%s]: %s", wxString::Format(wxS("%d"), i).wc_str(),
                     app->argv[i].wc_str());

    char folder[4096];
    // If the folder cannot be found, wxPathForExecutable stays as it was and wxPathForFiles copies
    // it below. A closing slash is removed, but a path that is just "/" keeps it.
    if (get_program_folder(folder, sizeof folder) == 0) {
        app->wxPathForExecutable = wxString::FromUTF8(folder);
        if (app->wxPathForExecutable.length() > 1 && app->wxPathForExecutable.EndsWith(wxS("/")))
            app->wxPathForExecutable.RemoveLast();
    }
    app->wxPathForCMD = wxStandardPaths::Get().GetConfigDir();
    app->wxPathForFiles = app->wxPathForExecutable;

    find_settings_directory();
    app->wxs_documents_dir = wxStandardPaths::Get().GetDocumentsDir();
    if (!wxDirExists(app->wxPathForCMD) && !wxFileName::Mkdir(app->wxPathForCMD, 0777))
        show_error(nullptr,
                   L"The directory %s does not exist, Dravonel failed to create it.\n  "
                   L"Continuation is not possible, please check the user's access rights.",
                   app->wxPathForCMD.wc_str());

    if (!app->wxs_config_file.empty() && exists_unreadable(app->wxs_config_file)) {
        /* Kept in memory only: the file that cannot be read is never overwritten. */
        app->i_config_unreadable = 1;
        wxStringInputStream nothing(wxEmptyString);
        app->m_p_config = new wxFileConfig(nothing);
        show_error_plain(nullptr,
                         L"The settings file %s cannot be read. Dravonel starts with its default "
                         L"settings and leaves that file unchanged.",
                         app->wxs_config_file.wc_str());
    } else {
        app->m_p_config = new wxFileConfig(wxEmptyString, wxEmptyString, app->wxs_config_file,
                                           wxEmptyString,
                                           wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                           wxConvAuto());
    }
    log_internal(nullptr, L"Config file [%s] was open.", app->wxs_config_file.wc_str());
    app->wxs_log_file_name = wxS("Dravonel12.log");
    // This makes the object the one that wxConfigBase::Get() returns. Ownership stays with the
    // application, and gm_on_exit_cleanup deletes it.
    wxConfigBase::Set(app->m_p_config);

    const wxString settings = app->wxPathForSettings;
    // Case counts as significant unless proved otherwise. If "/home/u/x", "/HOME/U/X" and
    // "/home/u/x" in lower case all exist, the names are taken as one folder and the flag becomes
    // 0. Without a settings folder it stays 1.
    app->i_fs_case_sensitive = 1;
    if (!settings.empty() && wxDirExists(settings) && wxDirExists(settings.Upper()) &&
        wxDirExists(settings.Lower()))
        app->i_fs_case_sensitive = 0;
    log_internal(nullptr, L"FS is case sensitive: %s\n",
                 wxString::Format(wxS("%d"), app->i_fs_case_sensitive).wc_str());
    log_internal(nullptr, L"System Encoding Name: %s\n", wxLocale::GetSystemEncodingName().wc_str());
    // With a null second argument setlocale just reports the current locale and changes nothing.
    const char *locale_name = std::setlocale(LC_ALL, nullptr);
    log_internal(nullptr, L"System Name: %s\n",
                 wxString::FromUTF8(locale_name != nullptr ? locale_name : "").wc_str());

    app->i_lang_used = static_cast<int>(app->m_p_config->ReadLong(wxS("/Gen_Pref/lang-used"), 0));
    read_options(0);

    // The control characters 1 to 31 are added to the toolkit's own list, because they would be
    // invisible in a file name. The log line below shows the toolkit's list without them.
    app->wxForbChars = wxFileName::GetForbiddenChars();
    for (wxChar c = 1; c < 32; c++)
        app->wxForbChars += c;
    log_internal(nullptr, L"Prohibited chars::%s", wxFileName::GetForbiddenChars().wc_str());
    log_internal(nullptr, L"sizeof INT*::%s",
                 wxString::Format(wxS("%d"), static_cast<int>(sizeof(int *))).wc_str());
    return 0;
}

void gm_create_locale(int)
{
    p_app->m_p_locale = new wxLocale;
}

// Every failure of the read gives 5 and is logged with key and name. The value is emptied before
// the read, so a caller that ignores the code sees an empty text and not an old one.
int gm_read_registry_data(const wxString &key_path, const wxString &value_name, wxString *value)
{
    value->clear();
    char buffer[4096];
    size_t size = sizeof buffer;
    if (read_hklm_value(machine_key_section(key_path).utf8_str(), value_name.utf8_str(), buffer,
                        &size) != 0) {
        log_internal(nullptr, L"gm_read_registry_data: %s//%s", key_path.wc_str(), value_name.wc_str());
        return 5;
    }
    *value = wxString::FromUTF8(buffer);
    return 0;
}

// The order matters. The controls are read back while the option tables still hold their values,
// and the tables are freed after that. The pointers are set to null once deleted, so later code
// can test them.
void gm_on_exit_cleanup(Dravonel10 *p_mform)
{
    gm_stop_program(p_mform);
    gm_transfer_DataFromWindow(p_mform);
    gm_forget_option_lock();
    free_option_values(gui_option_table, GUI_OPTION_COUNT);
    free_engine_option_values(QX_OPTION_COUNT);
    delete p_mform->m_p_output_paths;
    p_mform->m_p_output_paths = nullptr;
    delete p_mform->m_p_table_names;
    p_mform->m_p_table_names = nullptr;
    // The toolkit's default is detached before the object is deleted; otherwise
    // wxConfigBase::Get() would go on returning a dead pointer.
    wxConfigBase::Set(nullptr);
    delete p_app->m_p_config;
    p_app->m_p_config = nullptr;
    delete p_app->m_p_locale;
    p_app->m_p_locale = nullptr;
    delete p_app->m_p_utf16_conv;
    p_app->m_p_utf16_conv = nullptr;
}
