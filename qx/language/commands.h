/* commands.h - the command table, the dispatcher and the immediate commands.
 *
 * A statement reaches these in two steps: immediate_command looks at the whole statement text
 * first (shell escapes, echo, let, types inline, where, drop/keep, delete, folder and drive
 * changes act on the unsplit text); every other statement is split into words, command_code
 * turns the first word into a command code and run_command runs it with the words after it.
 */
#ifndef QX_COMMANDS_H
#define QX_COMMANDS_H

/* Command codes of the command table. */
enum command_codes {
    CMD_UNKNOWN = -1,
    CMD_COPY = 1,
    CMD_QUIT = 2,
    CMD_EX = 4,
    CMD_RANGE = 5,
    CMD_COMP = 6,
    CMD_LOG = 7,
    CMD_DBW = 8,
    CMD_DBR = 9,
    CMD_VARLAB = 10,
    CMD_TABLES = 11,
    CMD_SOURCES = 12,
    CMD_TIME = 13,
    CMD_BREAK = 14,
    CMD_HELP = 15,
    CMD_DIR = 16,
    CMD_BCOMP = 20,
    CMD_VARS = 21,
    CMD_SET = 22,
    CMD_TYPES = 25,
    CMD_GEN = 26,
    CMD_DOCFILE = 27,
    CMD_TCOMP = 28,
    CMD_TCOMPW = 29,
    CMD_COMBINE = 30,
    CMD_SET_OPT = 31,
    CMD_DELIMIT = 32,
};

/* The command code of word (compared without regard to case; any word that begins with '?'
 * is help), or CMD_UNKNOWN (-1) after reporting "I'm sorry I don't recognize the command: %s"
 * (an error), so the statement loop only has to skip it. */
int command_code(const char *word);

/* Runs command code with args, the count words after the command word (args may be NULL when
 * count is 0). CMD_UNKNOWN does nothing. Returns 1 for quit, else 0. */
int run_command(int code, char **args, int count);

/* 1 when the statement was handled as an immediate command, 0 when it goes on to the word
 * splitter and the command table. */
int immediate_command(const char *statement);

/* Forgets the selected formats and file names of the copy request (after copy, compare and
 * combine statements). */
void clear_transfer_spec(void);

/* 1 when the copy request's output row is an output variant (FMT_VARIANT), else 0. */
int output_is_variant(void);

/* cd (show_only 0, silent 0), cds (silent 1) and pwd (show_only 1). */
void change_directory(const char *text, int show_only, int silent);

/* time [start|reset]: word may be NULL. */
void time_command(const char *word);

/* 1 for "start" or "reset" (any case), else 0. */
int is_timer_reset_word(const char *word);

/* dir [SPEC]: spec may be NULL ("*"). */
void dir_command(const char *spec);

/* gen FILE [VARIABLES [CASES]] and tcomp FILE1 FILE2, with the words after the command. */
void gen_command(char **words, int count);
void tcomp_command(char **words, int count);

/* types NAME [keep] | types clear, with the words after the command. */
void types_file_command(char **words, int count);

#endif
