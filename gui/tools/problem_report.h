/* problem_report.h - the problem report: form, archive and upload.
 *
 * The server is named by the machine settings "ReportServer", "ReportPort" (default 21) and
 * "ReportFolder" (default "incoming//support//v12//"); "ReportTimeout" is the longest wait for
 * the server in seconds (default 30, at most 300). Without "ReportServer" the archive is
 * only saved in the settings folder and the user is told where. The archive is deleted only
 * after an upload the server confirmed: a report that did not arrive is never lost. No password
 * reaches the archive: text parts pass through report_hide_secrets. */
#ifndef QX_GUI_PROBLEM_REPORT_H
#define QX_GUI_PROBLEM_REPORT_H

#include <string>

#include <wx/string.h>

class Dravonel10;

#define REPORT_TIMEOUT_SECONDS 30

struct report_server {
    wxString host;
    int port = 21;
    wxString folder;
    int timeout_seconds = REPORT_TIMEOUT_SECONDS;
};

void gm_send_error_report(Dravonel10 *p_mform);

/* The server of the machine settings; false when none is configured. */
bool report_server_settings(report_server *server);
/* The archive's name from the form's names text, with the time's digits appended. */
wxString report_archive_name(const wxString &names);
/* Uploads the archive and shows the outcome; the upload's result code (0: all bytes sent and
 * the server confirmed them). *cancelled tells whether the user stopped it. */
int report_upload(Dravonel10 *p_mform, const report_server &server, const wxString &archive,
                  bool *cancelled);
/* One line (or text) with the values of password-like keys ("PWD=...", "password = ...")
 * replaced by asterisks. */
std::string report_hide_secrets(const std::string &text);

#endif
