/* command_handlers.h - the functions the command tables run, each defined in the file of its
 * command family.
 *
 * The language part names them here so that its tables (command_table.cpp,
 * immediate_commands.cpp) need to know nothing of transfers or of the other commands; each
 * family's file includes this header and defines its own.
 */
#ifndef QX_COMMAND_HANDLERS_H
#define QX_COMMAND_HANDLERS_H

/* A statement's command: words are the statement's words after the command word (count of
 * them; words may be NULL when count is 0). Returns 1 when the statement loop must end (quit),
 * else 0. */
using command_handler = int(char **words, int count);

/* An immediate command, which reads the statement's text unsplit: statement is the text from
 * the command word on, rest the text after the word (its blank included). Returns 1 when the
 * statement was handled, 0 when it goes on to the word splitter and the command table. */
using immediate_handler = int(const char *statement, const char *rest);

/* Word i of a handler's words, or NULL when there are fewer. */
inline const char *word_at(char **words, int count, int i)
{
    return words != nullptr && i < count ? words[i] : nullptr;
}

/* text past its leading blanks (not tabs), for the rest of an immediate command. */
inline const char *skip_blanks(const char *text)
{
    while (*text == ' ')
        ++text;
    return text;
}

/* The language itself (session_commands.cpp): quit, ex, log, time, break, #delimit; echo and
 * let. */
command_handler cmd_quit, cmd_ex, cmd_log, cmd_time, cmd_break, cmd_delimit;
immediate_handler immediate_echo, immediate_let;

/* Transfers (transfer_commands.cpp, test_data.cpp): copy, combine, range, types, gen; where,
 * drop and keep, types inline. */
command_handler cmd_copy, cmd_combine, cmd_range, cmd_types, cmd_gen;
immediate_handler immediate_where, immediate_drop_keep, immediate_types_inline;

/* Compares (compare_commands.cpp): comp, tcompw, tcomp, bcomp. */
command_handler cmd_comp, cmd_tcompw, cmd_tcomp, cmd_bcomp;

/* Listings (listings.cpp): varlab, tables, vars. */
command_handler cmd_varlab, cmd_tables, cmd_vars;

/* Databases (db_commands.cpp): dbr, dbw, sources. */
command_handler cmd_dbr, cmd_dbw, cmd_sources;

/* Options (option_commands.cpp): set, set_opt, docfile. */
command_handler cmd_set, cmd_set_opt, cmd_docfile;

/* help (help.cpp). */
command_handler cmd_help;

/* Files, folders and the shell (system_commands.cpp): dir; del, cd, cds, pwd, dos and shell;
 * the "!" escape and the drive change "X:", which the immediate commands recognise by their
 * form. */
command_handler cmd_dir;
immediate_handler immediate_delete, immediate_cd, immediate_cds, immediate_pwd, immediate_shell,
    immediate_shell_escape, immediate_drive;

#endif
