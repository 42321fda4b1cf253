/* session_commands.cpp - quit, ex, log, time, break and #delimit; echo and let. */
#include "qx/language/session_commands.h"

#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "qx/language/command_files.h"
#include "qx/language/command_handlers.h"
#include "qx/language/log_file.h"
#include "qx/language/macros.h"
#include "qx/language/messages.h"
#include "qx/language/statement_reader.h"
#include "common/text_nocase.h"

uint32_t timer_start = 0;

int is_timer_reset_word(const char *word)
{
    return (text_equal_nocase(word, "start") || text_equal_nocase(word, "reset")) ? 1 : 0;
}

void time_command(const char *word)
{
    uint32_t now = tick_count_ms();
    if (is_timer_reset_word(word) || timer_start == 0) {
        timer_start = now;
        return;
    }
    uint32_t elapsed = now - timer_start;
    printf("%.2f seconds have elapsed\n", elapsed / 1000.0);
    fflush(stdout);
    timer_start = now;
}

int cmd_quit(char **words, int count)
{
    (void)words;
    (void)count;
    return 1;
}

int cmd_ex(char **words, int count)
{
    ex_command(words, count);
    return 0;
}

int cmd_log(char **words, int count)
{
    log_command(words, count);
    return 0;
}

int cmd_time(char **words, int count)
{
    time_command(word_at(words, count, 0));
    return 0;
}

int cmd_break(char **words, int count)
{
    (void)words;
    (void)count;
    qx_message("--------------------------------------------------------------------", nullptr, 0);
    return 0;
}

/* #delimit ; | #delimit cr */
int cmd_delimit(char **words, int count)
{
    const char *word = word_at(words, count, 0);
    if (word == nullptr)
        return 0;
    if (strcmp(word, ";") == 0)
        delimiter_mode = 1;
    else if (text_equal_nocase(word, "cr"))
        delimiter_mode = 0;
    else
        qx_message("Delimiter should be ';' or 'cr'", nullptr, QX_MSG_ERROR);
    return 0;
}

/* echo TEXT, type TEXT, - TEXT: the text after the word's blank, exactly as written. */
int immediate_echo(const char *statement, const char *rest)
{
    (void)statement;
    qx_message("%s", *rest != '\0' ? rest + 1 : "", 0);
    return 1;
}

int immediate_let(const char *statement, const char *rest)
{
    (void)rest;
    let_command(statement);
    return 1;
}
