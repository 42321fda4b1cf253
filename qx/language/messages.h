/* messages.h - the message sink of qx, its yes/no question, the engine's callbacks and the
 * interrupt handler.
 *
 * Every report of qx goes through qx_message: to the log file when one is open, and to
 * standard error as the quiet level allows. In host mode (qx run as the windowed program's
 * child) standard error is flushed after each message and questions are framed "#*" ... "*#"
 * so that the parent can tell them from other output.
 */
#ifndef QX_MESSAGES_H
#define QX_MESSAGES_H

#include <signal.h>

/* Message flags; they combine. Errors are given QX_MSG_ERROR (counted, shown at quiet 1). */
#define QX_MSG_SHOW       0x1  /* shown on the console also at quiet level 1 */
#define QX_MSG_NO_NEWLINE 0x2  /* no line end after the text */
#define QX_MSG_COUNT      0x10 /* counts as an error */
#define QX_MSG_ERROR      (QX_MSG_COUNT | QX_MSG_SHOW)

/* 0: every message on the console; 1: only those flagged QX_MSG_SHOW; 2: none (the log file
 * still gets them all). */
extern int quiet_level;

/* Messages given QX_MSG_COUNT so far; the exit code of command-file and transfer runs. */
extern int error_count;

/* 1 when qx runs a command file for the windowed program ("host" as second argument). */
extern int host_mode;

/* Set by the interrupt handler; loops that can be stopped clear and read it. */
extern volatile sig_atomic_t break_flag;

/* Set when the user refused to overwrite an existing output; the transfer reads it and
 * reports the transfer as cancelled. */
extern int overwrite_refused;

/* Reports text. Without an argument the text is shown exactly as written, '%' included
 * (unless it holds "%s", which then shows as itself). With an argument, the text's first "%s"
 * is replaced by it ("%%" shows as '%'); a text without "%s" gets the argument and a blank
 * appended. Texts are never handed to printf as a format. */
void qx_message(const char *text, const char *argument, int flags);

/* Asks a yes/no question (format with at most one "%s", and its argument or NULL) on the
 * console and reads the answer from standard input, asking again until the first non-blank
 * character of the answer is y or n in either case; returns that character. NULL format, the
 * end of standard input or a read error answer 'n'. */
int ask_yes_no(const char *format, const char *argument);

/* The SIGINT handler: sets break_flag, installs itself again and writes the break line. */
void on_break_signal(int signal_number);

/* The engine's question callback (registered with mask 3): kind 1 an output exists (what 1: a
 * table), kind 2 the format catalogue is missing. Returns 1 yes, 0 no. */
int on_engine_question(int kind, const char *name, int what, void *context);

/* The engine's information callback (kind mask 1): a kind-1 message is shown as it is.
 * Returns 0. */
int on_engine_info(int kind, const char *text, int flags, void *context);

#endif
