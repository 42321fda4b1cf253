/* transfer.h - one transfer of a data set from one format to another through the engine.
 *
 * run_transfer acts on the copy request that the copy statement filled (a wildcard in the
 * input file name or a pattern in the input table makes it a batch instead: batch_transfer.h,
 * run_transfer_command in transfer_commands.h). A transfer runs on the program's engine
 * environment: input set-up, part selection, dictionary, type changes, where and drop/keep
 * selections, output settings, optimisation of target types, output opening, the record loop,
 * the encoding-problem summary and the summary line. The routines below are shared with the
 * batch transfer and with combine.
 */
#ifndef QX_TRANSFER_H
#define QX_TRANSFER_H

#include "qx/transfers/format_entry.h"

/* Set by run_transfer_command and the compare for the statement being run: the input file name holds '*', '?'
 * or '['; the input table is not empty and holds '*' or '?'. Read by the transfer and the
 * batch. */
extern int file_wildcard;
extern int member_wildcard;

/* One transfer on the program's environment: 0 when it ran to its end (also after an
 * interrupt) or stopped after opening the output (-o-x); -1 when it failed. Every failure is
 * reported; a failure counts as an error, a refused overwrite included. */
int run_transfer(void);

/* Input settings before the input is opened. */
void prepare_input(int env);

/* After the input was opened: the notice "Transferring from ..." (not when quiet is 1), the
 * cell range, and the worksheet page, table or member of input_table. 0, or -1 after an error
 * message. */
int select_input_part(int env, int quiet);

/* Output settings by the output row, before the optimiser and the output opening. */
void prepare_output(int env);

/* The notice "Transferring to ...". */
void announce_output(int env);

/* RData output: the data frame is named after output_table, or the output file's base name
 * when that is empty or begins with '*'; output_table is then emptied. */
void set_rdata_frame_name(int env);

/* The word for a part of the row's format: "Member", "Table", "Spreadsheet" or "Sheet"
 * (plural: "members", "tables", "Spreadsheets", "sheets"). */
const char *part_word(const format_entry *row, int plural);

/* 1 when text is not empty and holds only the digits 0-9, else 0 (also for NULL). */
int is_all_digits(const char *text);

/* Progress mark on standard output: step 1 the next of | / - \, step 0 a blank, each followed
 * by a backspace. Nothing at quiet levels above 0 or in host mode. */
void show_spinner(int step);

#endif
