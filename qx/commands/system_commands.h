/* system_commands.h - the statements that act on files, folders and the shell: dir (ls); del
 * (rm), cd, cds, pwd, dos (shell), "!" and the drive change "X:" among the immediate commands.
 *
 * Their handlers are named in qx/language/command_handlers.h; this header gives what else
 * they hold.
 */
#ifndef QX_SYSTEM_COMMANDS_H
#define QX_SYSTEM_COMMANDS_H

/* cd (show_only 0, silent 0), cds (silent 1) and pwd (show_only 1). */
void change_directory(const char *text, int show_only, int silent);

/* dir [SPEC]: spec may be NULL ("*"). */
void dir_command(const char *spec);

/* Runs text through the system's command processor, after flushing the console and the log;
 * a failure is reported with the text. */
void run_shell_command(const char *text);

#endif
