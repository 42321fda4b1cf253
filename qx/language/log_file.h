/* log_file.h - the log statement and the log file of a run.
 *
 * While a log is open every message (shown or not), every answer to a question and every
 * statement run ("QX> " lines, written by the statement loop) go to it.
 */
#ifndef QX_LOG_FILE_H
#define QX_LOG_FILE_H

#include <stdio.h>

/* The open log, or NULL when there is none. */
extern FILE *log_file;

/* The log statement on the words after "log": "close", or "using FILE [append|overwrite|
 * prompt]" (the first word is not checked). Closes an open log first; opens FILE and writes
 * the header unless the last copy had -m. Returns 0; -1 when the user refused to overwrite
 * (nothing changed) or FILE could not be opened. */
int log_command(char **words, int count);

/* Writes the trailer, closes the log and leaves none open. Nothing happens without a log. */
void close_log(void);

#endif
