/* pending_commands.h - commands whose own code is not part of this build yet.
 *
 * The dispatcher routes every command word; the commands declared here answer
 * "The %s command is not available yet" as an error until their real code replaces them, so
 * that no statement pretends to have worked. The signatures are those the real code will have.
 */
#ifndef QX_PENDING_COMMANDS_H
#define QX_PENDING_COMMANDS_H

#include <cstdint>
#include <cstdio>

#include "format_entry.h"

/* The format table and its lookup: mode 1 by tag, 2 by the extension of a file name; the index
 * of the first row whose flags share no bit with mask, or -1 after a report. */
extern const format_entry format_table[];
int find_format(const char *word, int mode, uint32_t mask);

/* Copy statement parser: 0 when the statement is complete, -1 after a report. mode 0 for copy,
 * combine and comp; 1 for tcompw. Fills copy_request. */
int parse_transfer_command(char **words, int count, int mode);

/* Runs the transfer (or batch) that copy_request describes. */
int run_transfer_command(void);

/* Data-file compare of copy_request's two files; mode 1 for tcompw. 0 or -1. */
int compare_command(int mode);

/* combine: stacks the files of input_spec into output_file. */
void combine_command(const char *input_spec, const char *output_file, const char *reference_file,
                     int input_code, int output_code, int add_filename_column,
                     const char *drop_keep);

/* Listings of a data file's variables and tables. 0 or -1. */
int varlab_command(const char *file);
int tables_command(const char *spec);
int vars_command(char **words, int count);

/* dbr (side 1) and dbw (side 2): words are those after the command word. */
int db_command(int side, char **words, int count);

/* Lists the ODBC data sources. */
void sources_command(void);

/* help [TOPIC [ARGUMENT]]; either may be NULL. */
void help_command(const char *topic, const char *argument);

/* bcomp FILE1 FILE2 [SKIP]; 0 or -1. */
int binary_compare(char **words, int count);

/* Line-by-line compare; detail lines go to detail (NULL: standard error). 0 equal, -1 not. */
int compare_text_files(const char *reference, const char *test, FILE *detail);

/* Writes a test data file of the given engine format. */
int generate_test_data(int format_code, const char *file, uint32_t variables, uint32_t cases);

/* Type changes for the next transfer: the inline text and the types file. */
int apply_types_inline(void);
int apply_types_file(const char *name);

#endif
