/* v1app.h - the application object of qx32w: start-up, shut-down and everything that lives as
 * long as the process (engine environment, log targets, settings, folders, fonts, the current
 * specifications, the help controller and the single-instance guard). All of the program's own
 * code reaches it through p_app. */
#ifndef QX_GUI_V1APP_H
#define QX_GUI_V1APP_H

#include <wx/app.h>
#include <wx/font.h>
#include <wx/string.h>

class Dravonel10;
class qx_wxLogBuffer;
class qx_wxLogGui;
class qx_wxLogTextCtrl;
class wxCSConv;
class wxFileConfig;
class wxHtmlHelpController;
class wxIdleEvent;
class wxLocale;
class wxLogChain;
class wxSingleInstanceChecker;
class wxStandardPaths;

/* Bits of i_app_flags set by the start-up and read by the update check. */
#define APP_FLAG_UPDATE_ALLOWED         0x4000
#define APP_FLAG_GLOBAL_CONFIG_IN_USE   0x8000
#define APP_FLAG_GLOBAL_CONFIG_WRITABLE 0x10000

/* The same in every copy of the program: the single-instance guard's name. */
#define QX_INSTANCE_NAME "6A0F3C5E9B2D48E1A7C4D03F5B8E2A91"

class V1App : public wxApp {
public:
    V1App();
    ~V1App() override;

    bool OnInit() override;
    int OnExit() override;
    void OnFatalException() override;
    void OnIdle(wxIdleEvent &event);

    /* The steps of OnInit, in order; tests run them one by one. */
    bool acquire_single_instance();
    void open_global_config();
    bool create_main_window();
    void finish_main_window();
    void check_update_permission();
    /* OnExit's own work: the pending log messages, the help controller, the guard. */
    void release_process_objects();

    wxLocale *m_p_locale;
    int i_lang_used;
    qx_wxLogBuffer *m_p_qx_LogBuffer;
    qx_wxLogBuffer *m_p_qx_UserLogBuffer;
    qx_wxLogGui *m_p_qx_pLogGui;
    qx_wxLogTextCtrl *m_p_qx_LogWindows;
    wxLogChain *m_p_log_chain;
    wxFileConfig *m_p_config;
    wxFileConfig *m_p_global_config;
    wxStandardPaths *m_p_std_paths;
    wxString wxOSDesc;
    int i_os_id, i_os_major, i_os_minor;
    wxString wxs_engine_version;
    wxString wxPathForSettings;
    wxString wxs_config_file;
    wxString wxPathForCMD;
    wxString wxPathForExecutable;
    wxString wxPathForFiles;
    wxString wxs_documents_dir;
    wxHtmlHelpController *m_p_help;
    wxString wxs_in_spec, wxs_in_dir, wxs_in_name, wxs_in_ext;
    wxString wxs_out_spec, wxs_out_dir, wxs_out_name, wxs_out_ext;
    wxString wxs_in_member;
    wxString wxs_dataframe_name;
    wxString wxForbChars;
    wxFont m_gui_font, m_viewer_font;
    wxString wxs_gen_prog_file;
    wxString wxs_log_file;
    int i_fs_case_sensitive;
    int i_env_handle;
    int i_suppress_engine_info;
    Dravonel10 *m_p_main_window;
    wxString wxs_log_file_name;
    wxCSConv *m_p_utf16_conv;
    int i_app_flags;
    int i_warn_cant_update_global_config;
    wxString wxs_global_config_file;
    wxSingleInstanceChecker *m_p_instance_checker;

    /* 1 when the per-user settings file exists but could not be read: the program then keeps
     * its settings in memory and leaves that file as it is. */
    int i_config_unreadable;

private:
    void reset_members();
    /* Step 12's outcome of the machine-wide file: 1 it exists but could not be read. */
    int i_global_config_unreadable;

    wxDECLARE_EVENT_TABLE();
};

extern V1App *p_app;

#endif
