/* questions.h - the yes/no questions qx asks on the console, its own and the engine's.
 *
 * A question is a message flagged QX_MSG_SHOW without a line end; the answer is read from
 * standard input with the statement reader and logged. In host mode a question is framed
 * "#*" ... "*#" so that the windowed program can tell it from other output.
 */
#ifndef QX_QUESTIONS_H
#define QX_QUESTIONS_H

/* Set by the copy statement's -y and -Q switches for the statement being run: the engine's
 * question whether an existing output may be overwritten is answered yes without asking. */
extern int overwrite_without_asking;

/* Set when the user refused to overwrite an existing output; the transfer reads it and
 * reports the transfer as cancelled. */
extern int overwrite_refused;

/* Asks a yes/no question (format with at most one "%s", and its argument or NULL) on the
 * console and reads the answer from standard input, asking again until the first non-blank
 * character of the answer is y or n in either case; returns that character. NULL format, the
 * end of standard input or a read error answer 'n'. */
int ask_yes_no(const char *format, const char *argument);

/* The engine's question callback (registered for QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING):
 * an output exists (what QXQ_WHAT_TABLE: a table), or the format catalogue is missing.
 * Returns 1 yes, 0 no. */
int on_engine_question(int kind, const char *name, int what, void *context);

#endif
