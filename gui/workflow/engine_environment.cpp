/* engine_environment.cpp - opening and closing the engine environment, and the callbacks
 * through which the engine asks questions and reports messages. Engine texts reach the log
 * helpers as arguments, never as patterns. */
#include "gui/workflow/engine_environment.h"

#include <cstdlib>
#include <cstring>

#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/tooltip.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <string>

#include "common/path_helper.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"

// Opens and closes the engine environment kept in p_app->i_env_handle and serves its callbacks:
// questions become Yes/No boxes whose answer goes back to the engine, and messages are sorted by
// kind and class bits to the log helpers. Both callbacks are registered when the environment
// opens. The Log tab's level handlers then change the class mask in gui_info_filter and register
// the information callback again. The two registration helpers also fill the filter's other two
// fields from the engine options, so an option change shows in the filter only after the helper
// has run again.
info_filter gui_info_filter = {{0, 0, 0}};
int i_info_mask = 0;
unsigned char is_overwrite_declined = 0;

namespace {

// Gives 3 normally and 1 when missing formats are to be ignored; register_question_callback reads
// the 1 as leave to go on without the format file.
int question_mask()
{
    return engine_option_value(QXOR_IGNORE_FMT_MISSING) != 0 ? 1 : 3;
}

void register_info_callback(Dravonel10 *p_mform)
{
    gui_info_filter.field[QXIF_CONTINUE_FORMAT_ERRORS] =
        engine_option_value(QXOR_IGNORE_FMT_ERRORS) != 0 ? 1 : 0;
    // The window passed here comes back as the context that gm_on_engine_info casts to Dravonel10,
    // so it must be that type and outlive the registration.
    QX_SetInfoCallback(p_app->i_env_handle, QXN_USER | QXN_DIAGNOSTIC, &gui_info_filter, 0,
                       p_mform, gm_on_engine_info);
}

void register_question_callback(void *context)
{
    // Read once, so that the mask given to the engine and the filter field below cannot disagree.
    const int mask = question_mask();
    QX_SetCallbackFunc(p_app->i_env_handle, mask, context, gm_on_engine_question);
    gui_info_filter.field[QXIF_CONTINUE_NO_CATALOG] = mask == 1 ? 1 : 0;
}

// A null context stays null and gives a box without a parent; otherwise the box belongs to the
// window itself or to its top-level window.
wxWindow *question_parent(void *context, bool top_level)
{
    wxWindow *window = static_cast<wxWindow *>(context);
    if (window == nullptr)
        return nullptr;
    return top_level ? wxGetTopLevelParent(window) : window;
}

/* Asks text with Yes/No; logs it with its question mark replaced by "(y/n)?  y" or "n". */
bool ask_and_log(const std::wstring &question, wxWindow *parent)
{
    wxBell();
    const int answer = gm_message_box(question, wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, parent);
    const bool yes = answer == wxYES;
    // Cuts the last character whatever it is, so a question has to end in its question mark: "...
    // overwrite it?" is logged as "... overwrite it(y/n)?  y".
    std::wstring logged = question.substr(0, question.empty() ? 0 : question.size() - 1);
    logged += yes ? L"(y/n)?  y" : L"(y/n)?  n";
    log_transfer_message(nullptr, L"%s", logged.c_str());
    return yes;
}

void set_level(Dravonel10 *p_mform, int mask, int limit)
{
    // Kept apart from the filter as well, because gm_set_question_mode restores the filter's mask
    // from it.
    i_info_mask = mask;
    gui_info_filter.field[QXIF_CLASS_MASK] = mask;
    register_info_callback(p_mform);
    if (p_app->m_p_qx_LogWindows != nullptr)
        p_app->m_p_qx_LogWindows->i_level_limit = limit;
}

} // namespace

int gm_open_environment(Dravonel10 *p_mform)
{
    wxToolTip::Enable(true);
    char folder[260];
    copy_path_to_dir(folder, sizeof folder, 1, nullptr);
    // These two options go to handle 0 because no environment exists yet; they have to be set
    // before QX_OpenEnvironment.
    QX_SetOption(0, QXO_DATA_PATH, 0, folder);
    QX_SetOption(0, QXO_STARTUP, 0, nullptr);

    p_app->i_env_handle = QX_OpenEnvironment();
    if (p_app->i_env_handle < 0) {
        show_error_plain(p_mform,
                         L"The necessary environment was not allocated, the program will be stopped.");
        // Leaves before any callback is registered or any window state is reset; the negative
        // handle stays in p_app.
        return -1;
    }
    const int env = p_app->i_env_handle;
    QX_SetWindowHandle(env, p_mform->GetHandle());
    QX_SetWksReadMode(env, 2);
    QX_SetOption(env, QXO_CALLER_KIND, 2, nullptr);
    register_question_callback(p_mform);
    register_info_callback(p_mform);

    p_mform->wxs_gen_prog_name.clear();
    p_mform->i_gen_prog_mode = 0;
    p_mform->m_gen_prog_lines.Clear();
    gm_reset_input(p_mform);
    gm_read_output_paths(p_mform);
    gm_enable_odbc_write_options(p_mform, 1);
    gm_enable_odbc_read_options(p_mform, 1);
    gm_set_gretl_label_mode(p_mform, 240);

    // Only the presence of the variable counts: set to an empty value it still switches the check
    // off.
    const bool no_check = std::getenv("QX_DISABLE_OPT_CHECK") != nullptr;
    if (option_record *check = QX_GetOptionDesc(QXOR_NO_OPT_CHECK))
        check->value = no_check ? 1 : 0;
    QX_SetOption(env, QXO_SKIP_OPTION_CHECK, no_check ? 1 : 0, nullptr);
    return 0;
}

// Any close_engine other than 1 leaves the engine open, but the log targets are replaced in either
// case.
void gm_close_environment(Dravonel10 *, int close_engine)
{
    if (close_engine == 1) {
        // Needs the handle, so it comes before the environment itself is closed.
        QX_CloseFiles(p_app->i_env_handle);
        QX_CloseEnvironment(p_app->i_env_handle);
    }
    /* The toolkit's chain link, when deleted, makes its previous target active again instead
     * of deleting it: the links are taken down one by one until none is left. */
    while (wxLog *active = wxLog::SetActiveTarget(nullptr)) {
        active->Flush();
        delete active;
    }
    // The targets behind these pointers went with the loop; set_level tests the log window pointer
    // for null before using it.
    p_app->m_p_log_chain = nullptr;
    p_app->m_p_qx_pLogGui = nullptr;
    p_app->m_p_qx_LogBuffer = nullptr;
    p_app->m_p_qx_UserLogBuffer = nullptr;
    p_app->m_p_qx_LogWindows = nullptr;
    /* What is logged from here to the end (a settings file that cannot be written) still
     * reaches the user as a box; the internal lines of the shut-down do not. */
    qx_wxLogGui *closing = new qx_wxLogGui;
    closing->wxs_target_name = wxS("closing");
    closing->i_level_limit = wxLOG_Warning;
    wxLog::SetActiveTarget(closing);
}

// Returns 1 to go on and 0 to refuse; a kind not handled here gets 0, and a null name is shown as
// empty text.
int gm_on_engine_question(int kind, const char *name, int what, void *context)
{
    const wxString subject = wxString::FromUTF8(name != nullptr ? name : "");
    if (kind == QXQ_OUTPUT_EXISTS) {
        // With this option at 0 the answer is yes without a box, and is_overwrite_declined keeps
        // its value.
        if (gui_option_table[1].value == 0)
            return 1;
        const wchar_t *noun = what == QXQ_WHAT_SAS_PROGRAM ? L"SAS program file"
                              : what == QXQ_WHAT_TABLE     ? L"table"
                                                           : L"file";
        const std::wstring question = format_log_text(
            L"The %s: %s exists. Is it ok to overwrite it?", noun, subject.wc_str());
        const bool yes = ask_and_log(question, question_parent(context, true));
        // Written for both answers, so that a yes clears an earlier refusal.
        is_overwrite_declined = yes ? 0 : 1;
        return yes ? 1 : 0;
    }
    if (kind == QXQ_FORMATS_MISSING) {
        const std::wstring question = format_log_text(
            L"Cannot find SAS format file: %s.  Do you want to proceed without it?",
            subject.wc_str(), nullptr);
        return ask_and_log(question, question_parent(context, false)) ? 1 : 0;
    }
    return 0;
}

int gm_on_engine_info(int kind, const char *text, int flags, void *context)
{
    if (p_app->i_suppress_engine_info != 0 || text == nullptr)
        return 0;
    /* A transfer's records move on a worker thread: its messages reach the window through the
     * GUI thread's queue, in order. */
    if (!wxThread::IsMain()) {
        // The queued call runs after this one has returned, so it carries its own copy of the
        // text. The context travels as a bare pointer and must still be valid then. Suppression is
        // tested again when the queued call runs, so a message may still be dropped there.
        const std::string copy(text);
        wxTheApp->CallAfter([kind, copy, flags, context] { gm_on_engine_info(kind, copy.c_str(), flags, context); });
        return 0;
    }
    Dravonel10 *p_mform = static_cast<Dravonel10 *>(context);
    const unsigned bits = static_cast<unsigned>(flags);
    const wxString message = wxString::FromUTF8(text);
    // The first matching branch wins: a user message with both the error and the warning bit is
    // shown as an error only. A message that fits no branch is dropped.
    if (kind == QXN_DIAGNOSTIC && (bits & 1)) {
        log_internal(p_mform, L"%s", message.wc_str());
    } else if (kind == QXN_USER && (bits & QXN_CLASS_LOG)) {
        log_transfer_message(p_mform, L"%s", message.wc_str());
    } else if (kind == QXN_USER && (bits & QXN_CLASS_ERROR)) {
        wxString shown = message;
        // The tag is 7 characters with its tab, so "Error:\tdisk full" becomes "disk full"; text
        // in front of the tag goes too.
        const int at = shown.Find(wxS("Error:\t"));
        if (at != wxNOT_FOUND)
            shown = shown.Mid(static_cast<size_t>(at) + 7);
        show_transfer_error(p_mform, L"%s", shown.wc_str());
    } else if (kind == QXN_USER && (bits & QXN_CLASS_WARNING)) {
        wxString shown = message;
        const int at = shown.Find(wxS("Warning:"));
        if (at != wxNOT_FOUND)
            shown = shown.Mid(static_cast<size_t>(at) + 8);
        log_warning(p_mform, L"%s", shown.wc_str());
    } else if (kind == QXN_USER && (bits & QXN_CLASS_INFO)) {
        // FromUTF8 gives an empty string for bytes that are not valid UTF-8; such a text is read
        // again as ISO 8859-1, where every byte is a character.
        const wxString shown = message.empty() && text[0] != '\0' ? wxString(text, wxConvISO8859_1)
                                                                  : message;
        log_message(p_mform, L"%s", shown.wc_str());
    }
    return 0;
}

void gm_set_question_mode(Dravonel10 *p_mform)
{
    // The null context makes later question boxes appear without a parent window.
    register_question_callback(nullptr);
    gui_info_filter.field[QXIF_CLASS_MASK] = i_info_mask;
    register_info_callback(p_mform);
}

// The three level handlers pair an engine mask with a log window limit: verbose with 3,
// information with 2, errors with 1. Both have to change together, or one side would hold back
// what the other lets through.
void gm_set_msg_level_all(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rb_all_mess->GetValue())
        set_level(p_mform, QXN_FILTER_VERBOSE, 3);
}

void gm_set_msg_level_warn(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rb_warns_errors->GetValue())
        set_level(p_mform, QXN_FILTER_INFO, 2);
}

void gm_set_msg_level_err(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rb_error_only->GetValue())
        set_level(p_mform, QXN_FILTER_ERRORS, 1);
}
