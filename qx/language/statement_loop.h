/* statement_loop.h - the statement loop: the interpreter of command files and the console.
 *
 * Each statement is read (statement_reader.h), macro-expanded (macros.h), echoed to the log,
 * offered to the immediate commands (immediate_commands.h), split into words and dispatched
 * through the command table (command_table.h). The loop runs again, nested, for an options
 * file (command_files.h), which a copy statement may start in the middle of its parse.
 */
#ifndef QX_STATEMENT_LOOP_H
#define QX_STATEMENT_LOOP_H

/* The statement loop over the current input (command_files.h). mode 0 greets the user first
 * (interactive start); mode 1 reads a file.
 *
 * The loop ends with 1 when a quit statement runs. It ends with 0 at the end of the profile or
 * of an options file (files that this loop started by ex in them are run to their end first),
 * and at the end of standard input when the console is the current input. A command file that
 * ends (or fails, or holds an over-long statement) is popped and reading goes on with the input
 * below it, the console at the bottom. */
int command_loop(int mode);

#endif
