/* log_file.h - the log statement and the log file of a run.
 *
 * While a log is open every message (shown or not), every answer to a question and every
 * statement run ("QX> " lines, written by the statement loop) go to it.
 */
#ifndef QX_LOG_FILE_H
#define QX_LOG_FILE_H

#include <stdint.h>

/* Set by the copy statement's -m switch for the statement being run: the log gets no header
 * and no echo of statements, and the transfer's summary no seconds. The open log itself is
 * log_file (messages.h). */
extern int no_timing;

/* The log statement on the words after "log": "close", or "using FILE [append|overwrite|
 * prompt]" (the first word is not checked). Closes an open log first; opens FILE and writes
 * the header unless the last copy had -m. Returns 0; -1 when the user refused to overwrite
 * (nothing changed) or FILE could not be opened. */
int log_command(char **words, int count);

/* Writes the trailer, closes the log and leaves none open. Nothing happens without a log. */
void close_log(void);

/* The account name of the process into user and the host name into domain, for the log's
 * header; the sizes are the buffers' sizes on entry and the lengths written on return. 0, or
 * -1 with nothing filled. */
int get_windows_user(char *user, uint32_t *user_size, char *domain, uint32_t *domain_size);

#endif
