/* message_helpers.cpp - the message and log helpers. Each fixes a level word and, for one call,
 * raises or lowers the limits of the log targets; every change is undone before it returns
 * (the transfer log goes back to 0, its usual limit). A target that does not exist yet, or no
 * longer, is left alone; the message is logged in every case. */
#include "gui/shell/message_helpers.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/statusbr.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/transfer_button.h"

namespace {

// Returns null before the application object exists or while it has no Log tab; callers take null
// as "leave the target alone".
qx_wxLogTextCtrl *log_tab()
{
    return p_app != nullptr ? p_app->m_p_qx_LogWindows : nullptr;
}

qx_wxLogBuffer *transfer_log()
{
    return p_app != nullptr ? p_app->m_p_qx_UserLogBuffer : nullptr;
}

// The option table is read on each call, so a change of the setting takes effect with the next
// message.
bool auto_log_on()
{
    return gui_option_table[GOR_AUTO_LOG].value != 0;
}

// Hands the messages collected so far to the log chain for display. Without a chain they stay
// where they are.
void flush_chain()
{
    if (p_app != nullptr && p_app->m_p_log_chain != nullptr)
        p_app->m_p_log_chain->Flush();
}

/* The Log tab's limit for one call. */
class log_tab_limit {
public:
    // The pointer is fetched once, so the limit is put back on the same control it was taken from.
    // That control must outlive the guard.
    explicit log_tab_limit(int limit) : target_(log_tab())
    {
        if (target_ != nullptr) {
            saved_ = target_->i_level_limit;
            target_->i_level_limit = limit;
        }
    }
    ~log_tab_limit()
    {
        if (target_ != nullptr)
            target_->i_level_limit = saved_;
    }
    int saved() const { return target_ != nullptr ? saved_ : 0; }
    // A copy would restore the limit a second time, possibly while another guard still relies on
    // its own value.
    log_tab_limit(const log_tab_limit &) = delete;
    log_tab_limit &operator=(const log_tab_limit &) = delete;

private:
    qx_wxLogTextCtrl *target_;
    int saved_ = 0;
};

/* The transfer log open at limit for one call when "auto-log" is on; closed (0) afterwards. */
class transfer_log_open {
public:
    // The option is read only here: if it changes during the call, the destructor still closes
    // what was opened. Guards must not be nested, because the inner one sets the limit to 0 and
    // closes the log for the outer one.
    explicit transfer_log_open(int limit) : target_(auto_log_on() ? transfer_log() : nullptr)
    {
        if (target_ != nullptr)
            target_->i_level_limit = limit;
    }
    ~transfer_log_open()
    {
        if (target_ != nullptr)
            target_->i_level_limit = 0;
    }
    transfer_log_open(const transfer_log_open &) = delete;
    transfer_log_open &operator=(const transfer_log_open &) = delete;

private:
    qx_wxLogBuffer *target_;
};

// The finished line goes in as an argument of "%s", so a '%' in a translation or an address is not
// read as a format.
void log_advice_line(const wxString &line)
{
    wxLogGeneric(QX_LOG_ADVICE, wxS("%s"), line);
}

/* Advice lines reach only the box collector, which takes level 5 just for them. */
class box_takes_advice {
public:
    box_takes_advice() : target_(p_app != nullptr ? p_app->m_p_qx_pLogGui : nullptr)
    {
        if (target_ != nullptr) {
            saved_ = target_->i_level_limit;
            target_->i_level_limit = 5;
        }
    }
    ~box_takes_advice()
    {
        if (target_ != nullptr)
            target_->i_level_limit = saved_;
    }
    box_takes_advice(const box_takes_advice &) = delete;
    box_takes_advice &operator=(const box_takes_advice &) = delete;

private:
    qx_wxLogGui *target_;
    int saved_ = 0;
};

} // namespace

// Builds the text without printf, so arguments are copied verbatim. For example "Copy %s: 100%%"
// with "a%s.txt" gives "Copy a%s.txt: 100%". A null text counts as empty.
std::wstring format_log_text(const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    const std::wstring pattern = text != nullptr ? text : L"";
    // Plain texts get the arguments appended without a separator: "Opened " with "x.csv" gives
    // "Opened x.csv". The second argument counts only when the first is present.
    if (pattern.find(L'%') == std::wstring::npos) {
        std::wstring joined = pattern;
        if (a1 != nullptr)
            joined += a1;
        if (a1 != nullptr && a2 != nullptr)
            joined += a2;
        return joined;
    }
    // A null first argument also hides the second, the same rule as in the branch without '%'.
    const wchar_t *args[2] = {a1, a1 != nullptr ? a2 : nullptr};
    int next = 0;
    std::wstring out;
    out.reserve(pattern.size() + 64);
    for (size_t i = 0; i < pattern.size(); i++) {
        // A '%' in the last position has no partner and falls through to be copied as it stands.
        if (pattern[i] == L'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == L'%') {
                out += L'%';
                i++;
                continue;
            }
            if (pattern[i + 1] == L's') {
                if (next < 2 && args[next] != nullptr)
                    out += args[next];
                // Counts even when nothing was inserted, so a missing argument or a third "%s"
                // leaves an empty place and the marker itself disappears.
                next++;
                i++;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// The text is fully formatted before it reaches the toolkit, and "%s" keeps the toolkit from
// interpreting it again. The flags stay in the level word, since each target tests its own flag
// there.
void log_text(unsigned level, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    const std::wstring line = format_log_text(text, a1, a2);
    wxLogGeneric(static_cast<wxLogLevel>(level), wxS("%s"), wxString(line));
}

// The guard lives until the function returns, so the raised limit covers the advice lines and is
// gone before show_message logs the real text.
void log_error_advice()
{
    box_takes_advice box;
    log_advice_line(wxGetTranslation(
        "If you cannot solve this problem after reviewing the documentation,"));
    log_advice_line(wxGetTranslation(
        "please go to the \"Log\" tab to send an error report to Orlenby"));
}

void log_warning_advice()
{
    box_takes_advice box;
    log_advice_line(wxGetTranslation("You might want to save the warning message and complete"));
    log_advice_line(wxGetTranslation("our help form at ") + help_form_address());
    log_advice_line(wxString(wxS('*'), 51));
}

void log_info_advice()
{
    box_takes_advice box;
    log_advice_line(wxGetTranslation("You might want to save the info message"));
}

// Core of the box functions. Advice is logged first, so it stands ahead of the text in the
// collector; the flush comes last, so both appear together.
void show_message(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1, const wchar_t *a2,
                  unsigned level, int flush, int advice)
{
    // A word barred from the box collector opens no box for this text, so the cursor is left as it
    // is.
    if (!(level & LOGF_NOT_IN_BOX))
        gm_set_cursor(p_mform, 0);
    if (advice != 0) {
        // The mask strips the target flags: 0x4001 & 7 is 1, an error. Levels other than 1 to 3
        // have no advice.
        switch (level & 7) {
        case 1: log_error_advice(); break;
        case 2: log_warning_advice(); break;
        case 3: log_info_advice(); break;
        default: break;
        }
    }
    log_text(level, text, a1, a2);
    // With any value other than 1 the text stays collected until something else flushes the chain.
    if (flush == 1)
        flush_chain();
}

void log_internal(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    log_text(QX_LOG_INTERNAL, text, a1, a2);
}

void log_message(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    log_text(QX_LOG_MESSAGE, text, a1, a2);
}

// Earlier collected messages are flushed first. The Log tab then takes level 3 for this line even
// if its usual limit is lower, and gets its old limit back on return.
void log_message_always(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    flush_chain();
    log_tab_limit tab(3);
    log_text(QX_LOG_MESSAGE, text, a1, a2);
}

// As log_message_always, but the line also enters the transfer log when auto-log is on. Both
// guards must stay alive until log_text has returned.
void log_transfer_message(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    flush_chain();
    log_tab_limit tab(3);
    transfer_log_open transfer(3);
    log_text(QX_LOG_MESSAGE, text, a1, a2);
}

// The transfer log borrows the Log tab's current limit, so both keep or drop the warning alike:
// limit 1 drops level 2, limit 3 admits it. Without a Log tab the limit is 0 and the transfer log
// takes nothing.
void log_warning(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    flush_chain();
    qx_wxLogTextCtrl *tab = log_tab();
    transfer_log_open transfer(tab != nullptr ? tab->i_level_limit : 0);
    log_text(QX_LOG_WARNING, text, a1, a2);
}

void log_error(Dravonel10 *, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    flush_chain();
    qx_wxLogTextCtrl *tab = log_tab();
    transfer_log_open transfer(tab != nullptr ? tab->i_level_limit : 0);
    log_text(QX_LOG_ERROR, text, a1, a2);
}

void show_error(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 1, 1, 1);
}

// Limit 1 admits just the error itself to the transfer log; the advice lines carry the flag that
// bars them from buffers.
void show_transfer_error(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1,
                         const wchar_t *a2)
{
    transfer_log_open transfer(1);
    show_message(p_mform, text, a1, a2, 1, 1, 1);
}

void show_error_plain(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1,
                      const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 1, 1, 0);
}

// The flag in the level word keeps the error out of the Log tab, while the box still appears
// because the collector's flag is not set.
void show_error_no_window(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1,
                          const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, QX_LOG_ERROR_NO_TAB, 1, 0);
}

void show_warning(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 2, 1, 0);
}

void show_warning_advice(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1,
                         const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 2, 1, 1);
}

void show_info(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1, const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 3, 1, 0);
}

void show_info_advice(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1,
                      const wchar_t *a2)
{
    show_message(p_mform, text, a1, a2, 3, 1, 1);
}

// A field outside the bar's range is ignored: with three fields, 0 to 2 are accepted. A null text
// empties the field.
void set_status_text(Dravonel10 *p_mform, const wchar_t *text, int field)
{
    if (p_mform == nullptr || p_mform->m_p_statusbar1 == nullptr)
        return;
    if (field < 0 || field >= p_mform->m_p_statusbar1->GetFieldsCount())
        return;
    p_mform->m_p_statusbar1->SetStatusText(text != nullptr ? text : L"", field);
    p_mform->m_p_statusbar1->Layout();
}

void log_transfer_end(Dravonel10 *p_mform)
{
    char buffer[256] = "";
    const int env = p_app != nullptr ? p_app->i_env_handle : 0;
    // A non-zero result counts as failure; the buffer is emptied and the closing line is still
    // logged, just without a time.
    if (QX_FormatIDate(env, -1000000.0, "%h:%0M %p", buffer, sizeof buffer) != 0)
        buffer[0] = '\0';
    const wxString time = wxString::FromUTF8(buffer);
    log_transfer_message(nullptr, wxGetTranslation("Transfer ended at %s").wc_str(), time.wc_str());
    log_transfer_message(nullptr, wxString(wxS('*'), 82).wc_str());
    // Saving comes after both closing lines, so they are already in the buffer if auto-log let
    // them in.
    gm_save_transfer_log(p_mform);
}
