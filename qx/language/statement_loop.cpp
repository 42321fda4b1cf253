/* statement_loop.cpp - the statement loop, and the echo of statements to the log. */
#include "qx/language/statement_loop.h"

#include <stdlib.h>
#include <string.h>

#include "qx/language/command_files.h"
#include "qx/language/command_table.h"
#include "qx/language/immediate_commands.h"
#include "qx/language/log_file.h"
#include "qx/language/macros.h"
#include "qx/language/messages.h"
#include "qx/language/statement_reader.h"
#include "qx/program/qx_globals.h"
#include "common/text_nocase.h"
#include "qx/language/password_mask.h"

/* Stands in the log for the value of a password statement and for the password of a
 * connection string. */
static const char password_mask[] = QX_PASSWORD_MASK;

/* Writes the statement to the log as "QX> %s\n". The value of a dbr or dbw statement that sets
 * the password, and the password inside a connection string, are replaced by the mask. */
static void echo_to_log(const char *statement, int length)
{
    char *copy = (char *)malloc((size_t)length + 1);
    char *words[4];

    if (!copy) {
        fprintf(log_file, "QX> %s\n", statement);
        return;
    }
    memcpy(copy, statement, (size_t)length + 1);
    int count = split_words(words, 4, copy, length);
    int is_db = count >= 3 && (text_equal_nocase(words[0], "dbr") || text_equal_nocase(words[0], "dbw"));
    /* A value beginning with '!' shows the parameter; '<' and '>' name a parameter file. */
    int sets_value = is_db && words[2][0] != '\0' && strchr("!<>", words[2][0]) == NULL;

    if (sets_value && text_equal_nocase(words[1], "password")) {
        fprintf(log_file, "QX> %s %s %s\n", words[0], words[1], password_mask);
    } else {
        /* A password inside a connection string may come with any statement that names one
         * (connstr, datasource, a copy from a connection): its value never reaches the log. */
        fprintf(log_file, "QX> %s\n", mask_passwords(statement).c_str());
    }
    free(copy);
}

/* Runs one statement (read: read_statement's result for it, length its length): its macros
 * expanded, echoed to the log, then run as an immediate command or through the command
 * table. 1 when it was a quit statement, else 0. */
static int run_statement(char *statement, int read, int length)
{
    if (length == 0)
        return 0;
    if (read == READ_STATEMENT_HAS_PERCENT) {
        if (expand_macros(statement, STATEMENT_BUFFER_SIZE) != 0)
            return 0;
        length = (int)strlen(statement);
        if (length == 0)
            return 0;
    }
    if (log_file && !no_timing)
        echo_to_log(statement, length);
    if (immediate_command(statement))
        return 0;
    char *words[STATEMENT_MAX_WORDS];
    int count = split_words(words, STATEMENT_MAX_WORDS, statement, length);
    if (count == 0)
        return 0;
    return run_command(find_command(words[0]), words + 1, count - 1) == 1 ? 1 : 0;
}

/* After a read that gave no statement (read < 0) from input: 1 when the loop goes on, with
 * the next input when a command file ended; 0 at the end of a bounded loop's own input (the
 * profile, an options file) and at the end of standard input or its failure, which ends the
 * loop like quit. An over-long line at the console goes on as the next statement. */
static int input_goes_on(int read, FILE *input, int bounded, int base_depth)
{
    if (bounded && command_file_depth() <= base_depth)
        return 0;
    if (!input_is_console() && input != stdin) {
        pop_command_file();
        return 1;
    }
    return read == READ_STATEMENT_TOO_LONG;
}

int command_loop(int mode)
{
    /* A loop over the profile or an options file ends with that input; files that ex pushes
     * from it are run to their end and then the base input goes on. */
    const int bounded = profile_active || options_file_active;
    const int base_depth = command_file_depth();
    FILE *const base_input = current_input;
    char *statement = (char *)malloc(STATEMENT_BUFFER_SIZE);
    int result = 0;

    if (!statement) {
        qx_message("Out of memory for the statement buffer", NULL, QX_MSG_ERROR);
        return 0;
    }
    if (mode == 0) {
        qx_message("\nPlease type \"help\" for the online help system, or", NULL, 0);
        qx_message("\"help help\" for a brief syntax and format guide.\n", NULL, 0);
    }

    for (;;) {
        int length = 0;
        FILE *input = current_input ? current_input : stdin;
        if (input == stdin) {
            fputs(prompt_text, stderr);
            fflush(stderr);
        }
        memset(statement, 0, STATEMENT_BUFFER_SIZE);
        int read = read_statement(statement, input, &length, STATEMENT_LIMIT);
        if (read < 0) {
            if (input_goes_on(read, input, bounded, base_depth))
                continue;
            break;
        }
        if (run_statement(statement, read, length) == 1) {
            result = 1;
            break;
        }
    }

    if (bounded) {
        /* Files that ex started from the profile or options file and that are still open
         * (a quit in them) leave with it. */
        while (command_file_depth() > base_depth)
            pop_command_file();
        current_input = base_input;
    }
    free(statement);
    return result;
}
