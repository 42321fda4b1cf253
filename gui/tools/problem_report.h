/* problem_report.h - the problem report: form, archive and upload. */
#ifndef QX_GUI_PROBLEM_REPORT_H
#define QX_GUI_PROBLEM_REPORT_H

class Dravonel10;

void gm_send_error_report(Dravonel10 *p_mform);

#endif
