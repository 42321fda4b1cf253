/* log_targets.h - the three kinds of log target of the windowed program and the level word
 * they filter by.
 *
 * Level word: the low byte is the toolkit's level (1 error, 2 warning, 3 message, 4 status,
 * 5 information, 6 debug, 7 trace); the flag bits keep a message from single targets. Every
 * message is offered, in this order, to the message-box collector, the internal log, the
 * user's transfer log and the Log tab; each keeps what its own limit and flag admit. */
#ifndef QX_GUI_LOG_TARGETS_H
#define QX_GUI_LOG_TARGETS_H

#include <wx/log.h>
#include <wx/generic/logg.h>

class wxTextCtrl;

#define LOGF_NOT_IN_BOX     0x2000u
#define LOGF_NOT_IN_LOG_TAB 0x4000u
#define LOGF_NOT_IN_BUFFERS 0x8000u

/* Collects errors, warnings and messages for the next message box (shown at Flush). */
class qx_wxLogGui : public wxLogGui {
public:
    qx_wxLogGui();
    ~qx_wxLogGui() override;
    void Flush() override;

    int i_level_limit;
    wxString wxs_target_name;
    int i_keep_tabs; /* 0: tab characters are removed before the text is collected */

protected:
    void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;
};

/* A buffer of log lines: the internal log of the run and the user's transfer log. */
class qx_wxLogBuffer : public wxLogBuffer {
public:
    qx_wxLogBuffer();
    ~qx_wxLogBuffer() override;
    /* Does nothing: the buffer's users read it with GetBuffer; it is never shown or cleared. */
    void Flush() override;

    int i_skip_empty;  /* 1: empty texts are dropped */
    int i_time_prefix; /* non-zero: each line starts with the local time ("%c") and ": " */
    wxString wxs_target_name;
    int i_level_limit;

protected:
    void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;
};

/* The Log tab's text control. */
class qx_wxLogTextCtrl : public wxLogTextCtrl {
public:
    explicit qx_wxLogTextCtrl(wxTextCtrl *text_control);
    ~qx_wxLogTextCtrl() override;

    int i_level_limit;
    wxString wxs_target_name;

protected:
    void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;
};

/* The common filter: 0 when a target with this limit and own flag drops the word, else the
 * level the toolkit's classes get (the low byte when the word is above 100). */
wxLogLevel log_level_for_target(wxLogLevel word, int level_limit, unsigned own_flag);

#endif
