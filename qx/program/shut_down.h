/* shut_down.h - the end of a run of qx and its exit status.
 *
 * Kept apart from start-up so that the copy statement, which ends qx when its options file
 * cannot be opened, reaches the end of the run without reaching back into start-up.
 */
#ifndef QX_SHUT_DOWN_H
#define QX_SHUT_DOWN_H

/* The process exit status for an exit code: the low byte that the system keeps, except that a
 * code of -255 or below gives 1 (never 0, which would read as success). */
int exit_status(int code);

/* Shut-down: closes the log, the engine environment, the engine and the command files, and
 * ends the process with exit_code. */
[[noreturn]] void shut_down(void);

#endif
