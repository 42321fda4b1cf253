/* transfer_commands.h - the statements that prepare and run transfers: copy (cp, run,
 * transfer), combine, range and types; where, drop, keep and types inline among the immediate
 * commands.
 *
 * Their handlers are named in qx/language/command_handlers.h; this header gives what else
 * they hold, which start-up's one-transfer mode and the tests also call.
 */
#ifndef QX_TRANSFER_COMMANDS_H
#define QX_TRANSFER_COMMANDS_H

/* Runs the batch or the single transfer that copy_request describes; its result. A wildcard in
 * the input file name or a pattern in the input table makes it a batch (batch_transfer.h). */
int run_transfer_command(void);

/* types NAME [keep] | types clear, with the words after the command. */
void types_file_command(char **words, int count);

#endif
