/* command_files.h - the stack of inputs that statements are read from.
 *
 * The console (standard input) is the bottom entry; command files started from the command line
 * or by the ex statement go on top of it, each with up to 16 positional arguments. The entry on
 * top supplies the argument table for macro expansion (macros.h). The options file of the copy
 * statement's -x switch is a command file read by a loop of its own.
 */
#ifndef QX_COMMAND_FILES_H
#define QX_COMMAND_FILES_H

#include <stdio.h>

/* Positional arguments a command file carries. */
#define COMMAND_FILE_ARGUMENTS 16

/* Most command files on the stack at once (the console not counted); one more is refused with
 * "Command files nested too deeply: %s", so a file that starts itself cannot use up memory or
 * file handles. */
#define COMMAND_FILE_MAX_DEPTH 64

/* Room for a command file name with its default extension and terminator. */
#define COMMAND_FILE_NAME_SIZE 4096

/* One entry of the stack. */
struct command_file_record {
    command_file_record *previous;  /* the entry below; NULL for the console entry */
    char *name;                     /* the file name as opened; NULL for the console */
    FILE *stream;                   /* the open file; stdin for the console */
    int is_file;                    /* 1 for a command file, 0 for the console */
    char *arguments[COMMAND_FILE_ARGUMENTS]; /* private copies; NULL when empty */
    FILE *resume_input;             /* the current input when this file was pushed; it becomes
                                     * current again when the file leaves the stack */
};

/* The stream the statement loop reads: the top entry's stream, or the profile while start-up
 * reads it (the profile is not on the stack). */
extern FILE *current_input;

/* Non-zero while an options file is being read: the statement loop then ends at the end of its
 * input, and the dispatcher refuses copy and combine statements. */
extern int options_file_active;

/* Creates the console entry (releasing any earlier stack) and makes standard input current;
 * returns stdin. */
FILE *init_input_stack(void);

/* Opens name with utf8_fopen(name, "rb") and puts it on top of the stack with a copy of its
 * name and its arguments (store_arguments(count, arguments)); the new stream becomes the current
 * input and is returned. On failure NULL, the stack unchanged; when report is non-zero the
 * failure is reported as an error: "Cannot open command file: %s", or "Command files nested too
 * deeply: %s" when COMMAND_FILE_MAX_DEPTH files are open already. */
FILE *push_command_file(const char *name, int count, char **arguments, int report);

/* Copies arguments 1 to count - 1 (argument 0 is the file name) that do not begin with '-'
 * into the slots, in order, at most COMMAND_FILE_ARGUMENTS; every other slot is emptied. The
 * slots must be empty (NULL) or hold earlier copies made here. */
void store_arguments(int count, char **arguments, char **slots);

/* Closes the top command file and removes it with its name and arguments; the arguments of the
 * entry below take effect. Returns the stream that becomes current (the input that was current
 * when the file was pushed) and makes it current. At the console nothing happens and stdin is
 * returned. */
FILE *pop_command_file(void);

/* Pops every command file and releases the console entry (shut-down). */
void close_all_command_files(void);

/* 1 when the top entry is the console. */
int input_is_console(void);

/* Number of command files on the stack (0 at the console). */
int command_file_depth(void);

/* The top entry's file name, NULL at the console. */
const char *current_command_file_name(void);

/* The positional argument slots in effect (COMMAND_FILE_ARGUMENTS entries), or NULL while no
 * command file has been opened yet. */
char *const *current_arguments(void);

/* The ex statement's file naming: a name without any '.' gets ".qxc", or ".qxcmd" when no file
 * named with ".qxc" exists; a name with a '.' stays as it is. The result goes to result (size
 * bytes); -1 when it does not fit, else 0. */
int command_file_name(const char *name, char *result, size_t size);

/* The ex statement: words are the statement's words after "ex" (the file name first, then its
 * arguments). Without a file name nothing happens. The file goes on top of the stack so that
 * the next statement comes from it; a failure is reported and reading goes on where it was. */
void ex_command(char **words, int count);

/* Reads the options file of the copy statement's -x switch (default extension as for ex) to
 * its end, with copy and combine refused, then restores the input that was current. Returns 0;
 * -1 when it cannot be opened, after the error message (the run goes on). */
int run_options_file(const char *name);

#endif
