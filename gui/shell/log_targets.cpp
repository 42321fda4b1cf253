/* log_targets.cpp - the program's log targets. The toolkit's own classes format and store what
 * these let through; the box collector and the Log tab keep the toolkit's formatting (the Log
 * tab's time stamp, "Error: " and "Warning: "), the buffers build their lines themselves. */
#include "gui/shell/log_targets.h"

#include <ctime>
#include <cwchar>

#include <wx/textctrl.h>

#include "gui/shell/prompts.h"

wxLogLevel log_level_for_target(wxLogLevel word, int level_limit, unsigned own_flag)
{
    const long low = static_cast<long>(word & 0xFF);
    if (level_limit < low)
        return 0;
    if (word & own_flag)
        return 0;
    /* Level 0 (fatal) never reaches a target: the program does not use it, and the toolkit
     * would end the process. */
    const wxLogLevel level = word > 100 ? (word & 0xFF) : word;
    return level == 0 ? 0 : level;
}

/* ---- message-box collector ------------------------------------------------------------- */

qx_wxLogGui::qx_wxLogGui() : i_level_limit(100), i_keep_tabs(0) {}

qx_wxLogGui::~qx_wxLogGui() = default;

void qx_wxLogGui::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info)
{
    const wxLogLevel reduced = log_level_for_target(level, i_level_limit, LOGF_NOT_IN_BOX);
    if (reduced == 0)
        return;
    wxString text(msg);
    if (!i_keep_tabs)
        text.Replace(wxS("\t"), wxEmptyString);
    wxLogGui::DoLogRecord(reduced, text, info);
}

void qx_wxLogGui::Flush()
{
    if (!prompt_hook_is_set()) {
        wxLogGui::Flush();
        return;
    }
    if (!m_bHasMessages)
        return;
    m_bHasMessages = false;
    wxString text;
    for (size_t i = 0; i < m_aMessages.size(); i++) {
        if (i > 0)
            text += wxS('\n');
        text += m_aMessages[i];
    }
    const wxString title = GetTitle();
    const int style = GetSeverityIcon() | wxOK;
    Clear();
    prompt_log_box(text, title, style);
}

/* ---- buffers ----------------------------------------------------------------------------- */

qx_wxLogBuffer::qx_wxLogBuffer() : i_skip_empty(0), i_time_prefix(1), i_level_limit(100) {}

qx_wxLogBuffer::~qx_wxLogBuffer() = default;

void qx_wxLogBuffer::Flush() {}

void qx_wxLogBuffer::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &)
{
    wxLogLevel reduced = log_level_for_target(level, i_level_limit, LOGF_NOT_IN_BUFFERS);
    if (reduced == 0)
        return;
    if (i_skip_empty && msg.empty())
        return;

    wxString line;
    if (i_time_prefix) {
        /* The time the line is written, in the C library's "%c". */
        wchar_t stamp[256];
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        if (std::wcsftime(stamp, 256, L"%c", &local) == 0)
            stamp[0] = L'\0';
        line << stamp << wxS(": ");
    }
    if (reduced >= 6) {
        line << (reduced == 7 ? wxS("Trace: ") : wxS("Debug: "));
        reduced = wxLOG_Message;
    } else if (reduced == wxLOG_Error) {
        line << _("Error: ");
    } else if (reduced == wxLOG_Warning) {
        line << _("Warning: ");
    }
    line << msg;
    wxLogBuffer::DoLogTextAtLevel(reduced, line);
}

/* ---- Log tab ----------------------------------------------------------------------------- */

qx_wxLogTextCtrl::qx_wxLogTextCtrl(wxTextCtrl *text_control)
    : wxLogTextCtrl(text_control), i_level_limit(100)
{
}

qx_wxLogTextCtrl::~qx_wxLogTextCtrl() = default;

void qx_wxLogTextCtrl::DoLogRecord(wxLogLevel level, const wxString &msg,
                                   const wxLogRecordInfo &info)
{
    const wxLogLevel reduced = log_level_for_target(level, i_level_limit, LOGF_NOT_IN_LOG_TAB);
    if (reduced == 0)
        return;
    if (msg.empty()) {
        /* An empty line stands without a time stamp. */
        const wxString stamp = wxLog::GetTimestamp();
        wxLog::DisableTimestamp();
        wxLogTextCtrl::DoLogRecord(reduced, msg, info);
        wxLog::SetTimestamp(stamp);
        return;
    }
    if (reduced == wxLOG_Error)
        wxLogTextCtrl::DoLogRecord(reduced, wxS("\t") + msg, info);
    else
        wxLogTextCtrl::DoLogRecord(reduced, msg, info);
}
