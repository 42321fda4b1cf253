/* v1app.cpp - the application object: constructor, start-up (OnInit), shut-down (OnExit) and
 * the crash handler. The machine-wide settings file and the update permission are in
 * v1app_global_config.cpp. */
#include "gui/shell/v1app.h"

#include <clocale>
#include <cstdio>

#include <wx/debugrpt.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/fs_inet.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/settings_store.h"

V1App *p_app = nullptr;

wxBEGIN_EVENT_TABLE(V1App, wxApp)
    EVT_IDLE(V1App::OnIdle)
wxEND_EVENT_TABLE()

V1App::V1App()
    : m_p_locale(nullptr), i_lang_used(0), m_p_qx_LogBuffer(nullptr),
      m_p_qx_UserLogBuffer(nullptr), m_p_qx_pLogGui(nullptr), m_p_qx_LogWindows(nullptr),
      m_p_log_chain(nullptr), m_p_config(nullptr), m_p_global_config(nullptr),
      m_p_std_paths(nullptr), i_os_id(0), i_os_major(0), i_os_minor(0), m_p_help(nullptr),
      i_fs_case_sensitive(0), i_env_handle(-1), i_suppress_engine_info(0),
      m_p_main_window(nullptr), m_p_utf16_conv(nullptr), i_app_flags(0),
      i_warn_cant_update_global_config(0), m_p_instance_checker(nullptr),
      i_config_unreadable(0), i_global_config_unreadable(0)
{
    /* The toolkit leaves the process in the C locale, where texts from the environment and
     * the file system that are not ASCII would convert to nothing; numbers stay in "C". */
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_NUMERIC, "C");

    wxString no_handling;
    wxHandleFatalExceptions(!wxGetEnv(wxS("QX_NOEH"), &no_handling) || no_handling.empty());
    wxFileSystem::AddHandler(new wxInternetFSHandler);
    m_p_std_paths = &wxStandardPaths::Get();
    p_app = this;
}

/* The machine-wide settings object lives as long as the process. */
V1App::~V1App()
{
    delete m_p_global_config;
}

void V1App::reset_members()
{
    m_p_locale = nullptr;
    i_lang_used = 0;
    m_p_config = nullptr;
    m_p_log_chain = nullptr;
    i_app_flags = 0;
    i_os_major = 0;
    i_os_minor = 0;
    i_fs_case_sensitive = 0;
    i_suppress_engine_info = 0;
    i_warn_cant_update_global_config = 0;
    i_config_unreadable = 0;
    i_global_config_unreadable = 0;
    wxs_in_dir.clear();
    wxs_in_ext.clear();
    wxs_in_name.clear();
}

bool V1App::OnInit()
{
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    reset_members();
    if (!acquire_single_instance())
        return false;
    m_p_utf16_conv = new wxCSConv(wxS("UTF-16LE"));
    gm_init_logs_and_config();
    open_global_config();
    gm_create_locale(1);
    if (!create_main_window())
        return false;
    finish_main_window();
    check_update_permission();
    return true;
}

bool V1App::acquire_single_instance()
{
    m_p_instance_checker = new wxSingleInstanceChecker;
    m_p_instance_checker->Create(wxS(QX_INSTANCE_NAME), wxEmptyString);
    if (!m_p_instance_checker->IsAnotherRunning())
        return true;
    const wxString text =
        wxGetTranslation("You cannot run 2 or more copies of the Dravonel GUI simultaneously.");
    std::fprintf(stderr, "%s\n", static_cast<const char *>(text.utf8_str()));
    wxLogError(wxS("%s"), text);
    wxLog::FlushActive();
    delete m_p_instance_checker;
    m_p_instance_checker = nullptr;
    return false;
}

bool V1App::create_main_window()
{
    int status = 0;
    m_p_main_window = new Dravonel10(nullptr, ID_DRAVONEL10, &status, wxGetTranslation("Dravonel"),
                                     wxDefaultPosition, wxDefaultSize, 0x20001E40);
    if (status != -1)
        return true;
    log_internal(nullptr, L"something is really wrong, select.html was not found, we are closing the log");
    gm_close_environment(m_p_main_window, 0);
    delete m_p_instance_checker;
    m_p_instance_checker = nullptr;
    return false;
}

void V1App::finish_main_window()
{
    Dravonel10 *frame = m_p_main_window;
    frame->i_startup_complete = 1;
    frame->Show(true);
    frame->Update();

    wxOSDesc = wxGetOsDescription();
    i_os_id = wxGetOsVersion(&i_os_major, &i_os_minor);
    gm_set_input_spec(frame, 1);
    if (gui_option_table[GOR_ADD_TIMESTAMP].value)
        wxLog::SetTimestamp(wxS("%c"));
    else
        wxLog::DisableTimestamp();

    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    m_p_help = new wxHtmlHelpController(0x7F, nullptr);
    m_p_help->UseConfig(m_p_config, wxEmptyString);
    m_p_help->SetTempDir(wxPathForSettings);
    const wxString book = wxPathForExecutable + wxS("/qx.htb");
    m_p_help->AddBook(wxFileName(book), false);
    log_internal(nullptr, L"Help file is located in %s", book.wc_str());
    log_internal(nullptr, L"wxOSDesc: %s", wxOSDesc.wc_str());
    log_internal(nullptr, L"majorVsn: %s; minorVsn: %s", wxString::Format("%d", i_os_major).wc_str(),
                 wxString::Format("%d", i_os_minor).wc_str());
    frame->i_help_context = 17;

    gm_enable_map_to_extended(frame);
    gm_enable_hide_var_info(frame);
    gm_enable_hide_long_string(frame);
    gm_enable_enc_error_limits(frame, engine_option_value(QXOR_ON_ENC_ERROR));
}

int V1App::OnExit()
{
    release_process_objects();
    return wxApp::OnExit();
}

void V1App::release_process_objects()
{
    wxLog::FlushActive();
    delete m_p_help;
    m_p_help = nullptr;
    delete m_p_instance_checker;
    m_p_instance_checker = nullptr;
}

void V1App::OnFatalException()
{
    delete m_p_instance_checker;
    m_p_instance_checker = nullptr;
    wxString report_off;
    if (!wxGetEnv(wxS("QX_DBGRPT_OFF"), &report_off) || report_off.empty()) {
        wxDebugReport report;
        report.AddExceptionContext();
        wxDebugReportPreviewStd preview;
        if (preview.Show(report))
            report.Process();
        return;
    }
    wxMessageBox(wxS("Dravonel has encountered an unrecoverable error and will be terminated.\n")
                     wxS("Please go to ") + support_address() + wxS(" to obtain further support."),
                 wxS("Dravonel 12"), wxOK | wxICON_HAND, nullptr);
}

void V1App::OnIdle(wxIdleEvent &event)
{
    event.Skip();
}
