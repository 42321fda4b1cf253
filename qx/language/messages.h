/* messages.h - the message sink of qx, the engine's information callback and the interrupt
 * handler.
 *
 * Every report of qx goes through qx_message: to the log file when one is open, and to
 * standard error as the quiet level allows. In host mode (qx run as the windowed program's
 * child) standard error is flushed after each message so that the parent sees it at once.
 */
#ifndef QX_MESSAGES_H
#define QX_MESSAGES_H

#include <signal.h>
#include <stdio.h>

#include <initializer_list>
#include <string>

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

/* Warnings the engine has reported so far (a transfer compares the count before and after). */
extern int warning_count;

/* 1 when qx runs a command file for the windowed program ("host" as second argument). */
extern int host_mode;

/* Set by the interrupt handler; loops that can be stopped clear and read it. */
extern volatile sig_atomic_t break_flag;

/* The open log (log_file.h), or NULL when there is none: every message goes to it. */
extern FILE *log_file;

/* format with each "%s" replaced by the next argument, in order (a NULL argument as ""); "%%"
 * gives '%', and any other '%', or a "%s" past the last argument, stays as it is. This is what
 * printf would make of such a format without its other directives; texts are never handed to
 * printf as formats. */
std::string fill_text(const char *format, std::initializer_list<const char *> arguments);

/* Reports text. Without an argument the text is shown exactly as written, '%' included
 * (unless it holds "%s", which then shows as itself). With an argument, the text's first "%s"
 * is replaced by it ("%%" shows as '%'); a text without "%s" gets the argument and a blank
 * appended. Texts are never handed to printf as a format. */
void qx_message(const char *text, const char *argument, int flags);

/* The SIGINT handler: sets break_flag, installs itself again and writes the break line. */
void on_break_signal(int signal_number);

/* The engine's information callback (kind mask 1): a kind-1 message is shown as it is.
 * Returns 0. */
int on_engine_info(int kind, const char *text, int flags, void *context);

#endif
