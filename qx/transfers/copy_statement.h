/* copy_statement.h - the words of a statement that names an input and an output.
 *
 * copy (cp, run, transfer), combine, comp and tcompw, and qx's own command line when it is
 * started with two or more arguments, have one shape:
 *
 *   [INPUT-TAG] INPUT-FILE [OUTPUT-TAG] OUTPUT-FILE [SWITCHES...]
 *
 * A word without '.' is a format tag (format_table.h); a word with '.' is a file, whose format
 * comes from its extension unless its side already has a tag. A tag of a format without files
 * (ODBC, database servers) stands for its whole side. After the output, every word that begins
 * with '-' or '/' holds switches (copy_switches.h).
 *
 * Lifetimes: the selected rows and file names last until the statement's handler calls
 * clear_transfer_spec; the tables, range, reference file and the per-statement switches are
 * reset when a parse starts; the quiet level, quiet_given, pause_at_end, skip_failed_files,
 * stdout_mode and transfer_settings QXTS_DROP_KEEP_LIFETIME stay for the rest of the run once
 * a switch sets them.
 */
#ifndef QX_COPY_STATEMENT_H
#define QX_COPY_STATEMENT_H

/* Modes of parse_transfer_command. */
#define PARSE_TRANSFER 0 /* copy, combine, comp: inputs refuse output-only rows and outputs
                          * input-only rows */
#define PARSE_ANY_SIDE 1 /* tcompw: any row on either side */

/* Reads words (count of them: the statement's words after the command word, or qx's
 * arguments after its name) into copy_request. 0 when the statement names both formats and
 * is complete; -1 after "Error in transfer command" or a capability error ("%s files cannot
 * be used for input" / "... for output"), each an error message. A file name longer than 287
 * characters or a switch text longer than 259 is refused with its own message and the
 * statement fails. */
int parse_transfer_command(char **words, int count, int mode);

#endif
