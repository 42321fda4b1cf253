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

/* The format table with its lookup, and the copy statement's parser. */
#include "copy_statement.h"
#include "format_table.h"

/* The transfer (or batch) that copy_request describes. */
#include "transfer.h"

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

/* The gen statement's generator and the type changes of a transfer. */
#include "test_data.h"
#include "type_changes.h"

#endif
