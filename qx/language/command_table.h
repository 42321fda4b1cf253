/* command_table.h - the command words of qx and the dispatcher.
 *
 * A statement reaches the table after the immediate commands (immediate_commands.h) passed it
 * over: the statement loop splits it into words, find_command looks the first word up and
 * run_command runs its row with the words after it. One row per command word, abbreviations
 * and synonyms included, as the windowed program and the help will also read them.
 */
#ifndef QX_COMMAND_TABLE_H
#define QX_COMMAND_TABLE_H

#include <stddef.h>

#include "qx/language/command_handlers.h"

struct command_entry {
    const char *word;          /* lower case; looked up without regard to case */
    command_handler *run;
    const char *refusal;       /* NULL: allowed in an options file; else the error that refuses
                                * it there (an options file runs in the middle of parsing a copy
                                * statement, whose request these statements would replace) */
    const char *help_topic;    /* the help topic that describes it (help.h), NULL for none */
};

extern const command_entry command_table[];
extern const size_t command_table_size;

/* The row of word, compared without regard to case (any word that begins with '?' is help),
 * or NULL after reporting "I'm sorry I don't recognize the command: %s" (an error), so the
 * statement loop only has to skip it. */
const command_entry *find_command(const char *word);

/* Runs the row with words, the count words after the command word (words may be NULL when
 * count is 0); in an options file a refused command is reported instead. NULL does nothing.
 * Returns 1 for quit, else 0. */
int run_command(const command_entry *command, char **words, int count);

#endif
