/* message_helpers.h - the family of functions through which every windowed part reports: lines
 * for the internal log, the Log tab and the user's transfer log, message boxes, the status bar
 * and the end of a transfer's log section.
 *
 * Each takes the main window (may be null), a text and two optional arguments. A text that
 * holds '%' is a pattern: each "%s" takes the next argument, "%%" is one '%', and anything else
 * stays as written; the arguments themselves are never read as patterns, so a '%' in a path or
 * an engine message reaches the log unchanged. A text without '%' is joined with its
 * arguments. */
#ifndef QX_GUI_MESSAGE_HELPERS_H
#define QX_GUI_MESSAGE_HELPERS_H

#include <string>

class Dravonel10;

/* Level words (low byte: the toolkit's level; flags: see log_targets.h). */
#define QX_LOG_INTERNAL      0x6003u /* message, internal log only */
#define QX_LOG_MESSAGE       0x2003u /* message, no box */
#define QX_LOG_WARNING       0x2002u /* warning, no box */
#define QX_LOG_ERROR         0x2001u /* error, no box */
#define QX_LOG_ERROR_NO_TAB  0x4001u /* error box, not in the Log tab */
#define QX_LOG_ADVICE        0xC005u /* information for the box collector only */

void log_internal(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                  const wchar_t *a2 = nullptr);
void log_message(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                 const wchar_t *a2 = nullptr);
void log_message_always(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                        const wchar_t *a2 = nullptr);
void log_transfer_message(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                          const wchar_t *a2 = nullptr);
void log_warning(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                 const wchar_t *a2 = nullptr);
void log_error(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
               const wchar_t *a2 = nullptr);
void show_error(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                const wchar_t *a2 = nullptr);
void show_transfer_error(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                         const wchar_t *a2 = nullptr);
void show_error_plain(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                      const wchar_t *a2 = nullptr);
void show_error_no_window(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                          const wchar_t *a2 = nullptr);
void show_warning(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                  const wchar_t *a2 = nullptr);
void show_warning_advice(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                         const wchar_t *a2 = nullptr);
void show_info(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
               const wchar_t *a2 = nullptr);
void show_info_advice(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1 = nullptr,
                      const wchar_t *a2 = nullptr);

/* Sets field 0, 1 or 2 of the main window's status bar, when it has one. */
void set_status_text(Dravonel10 *p_mform, const wchar_t *text, int field);

/* Closes a transfer's log section: "Transfer ended at ..." and a line of asterisks. */
void log_transfer_end(Dravonel10 *p_mform);

/* The cores: format and log with a level word; the box with flush and advice lines. */
void log_text(unsigned level, const wchar_t *text, const wchar_t *a1, const wchar_t *a2);
void show_message(Dravonel10 *p_mform, const wchar_t *text, const wchar_t *a1, const wchar_t *a2,
                  unsigned level, int flush, int advice);

/* The text log_text logs (see above). */
std::wstring format_log_text(const wchar_t *text, const wchar_t *a1, const wchar_t *a2);

void log_error_advice();
void log_warning_advice();
void log_info_advice();

#endif
