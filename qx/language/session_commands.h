/* session_commands.h - the statements of the command language itself: quit, ex, log, time,
 * break and #delimit, with echo and let among the immediate commands.
 *
 * Their handlers are named in command_handlers.h; this header gives what else they hold.
 */
#ifndef QX_SESSION_COMMANDS_H
#define QX_SESSION_COMMANDS_H

#include <stdint.h>

/* Tick count (milliseconds) of the last time statement; 0 when none was given yet. */
extern uint32_t timer_start;

/* time [start|reset]: word may be NULL. Without a word it shows the seconds since the last
 * time statement and starts again; the first time statement only starts. */
void time_command(const char *word);

/* 1 for "start" or "reset" (any case), else 0. */
int is_timer_reset_word(const char *word);

#endif
