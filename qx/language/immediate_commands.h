/* immediate_commands.h - the statements that act on their whole text, before any word split.
 *
 * echo (type, -), let, types inline, where, drop and keep, del (rm), cd, cds, pwd, dos (shell),
 * a shell escape "!..." and a drive change "X:" keep their text as it was typed: blanks,
 * quotes and braces mean nothing to them. Any other statement goes on to the word splitter and
 * the command table.
 */
#ifndef QX_IMMEDIATE_COMMANDS_H
#define QX_IMMEDIATE_COMMANDS_H

#include "qx/language/command_handlers.h"

struct immediate_entry {
    const char *word; /* lower case; looked up without regard to case */
    immediate_handler *run;
};

/* 1 when the statement was handled as an immediate command, 0 when it goes on to the word
 * splitter and the command table. The command word runs up to a blank or the end (a tab does
 * not end it) and has at most 32 characters; a longer word is no immediate command. */
int immediate_command(const char *statement);

#endif
