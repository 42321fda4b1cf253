/* help.h - the help statement: short texts on the console, the formats and encodings lists,
 * and the help book.
 *
 *   help | h | ?...        the help book (program folder + "help/qx.html") in the desktop's viewer
 *   help help|commands|copy|cp|odbc|running
 *                          the fixed texts of the topic
 *   help formats           the formats of the copy statement, with their tags and extensions
 *   help encodings [FILE]  the engine lists its character sets on the console or into FILE
 *   help set|options GROUP the options of a group
 *
 * Every line is a message with flags 0 (it reaches the log, and is not shown when qx runs
 * quietly); none of the help statement's messages counts as an error.
 */
#ifndef QX_HELP_H
#define QX_HELP_H

/* One topic of the help statement: its word and what shows it (argument: the word after the
 * topic, or NULL). */
struct help_topic {
    const char *word; /* lower case; looked up without regard to case */
    void (*show)(const char *argument);
};

/* The topic named word (without regard to case), or NULL. */
const help_topic *find_help_topic(const char *word);

/* help [TOPIC [ARGUMENT]]; either may be NULL. Topics are compared without regard to case. */
void help_command(const char *topic, const char *argument);

void help_help(void);
void help_commands(void);
void help_copy(void);
void help_odbc(void);
void help_running(void);
void help_formats(void);

/* Sets the engine's QXO_LIST_ENCODINGS on qx's environment to argument, or "console" when it is NULL or
 * empty; the engine writes the listing. */
void help_encodings(const char *argument);

/* qx --help, qx -h, qx help [TOPIC [ARGUMENT]] on the command line: without a topic the ways
 * to run qx, the topics and where the help book is; with one, that topic as the statement
 * shows it. Shown at every quiet level. */
void command_line_help(const char *topic, const char *argument);

/* Whether the first argument of the command line asks for help: --help, -h or help. */
bool is_help_argument(const char *word);

/* Opens the help book with the opener, without waiting for the viewer. A missing file or an
 * opener that cannot be started gives "Cannot display the help file: %s". */
void open_help_book(const char *path);

#endif
