/* combine.h - appends the files of one wildcard specification into one output data set.
 *
 * The first file of the sorted list, or the reference file named by -f, defines the output's
 * variables; every file's records are then written one after another, each output variable
 * taken from the file's variable of the same name (without regard to case) and the same type,
 * missing where a file has none. With -f+ a last string column "Filename" names the file each
 * record came from. Two passes run on two environments of combine's own: the first feeds every
 * record to the optimiser of the output's types, the second writes.
 */
#ifndef QX_COMBINE_H
#define QX_COMBINE_H

#include "qx/commands/dir_listing.h"

/* combine: stacks the files of input_spec into output_file. reference_file may be NULL or ""
 * (the first file of the list then defines the variables), drop_keep NULL for none. Every
 * failure is reported as an error; nothing is returned. */
void combine_command(const char *input_spec, const char *output_file, const char *reference_file,
                     int input_code, int output_code, int add_filename_column,
                     const char *drop_keep);

/* Looks for the entry whose base name (no folder, no extension) equals that of name, without
 * regard to case. Returns its index, after swapping it with the first entry when it is above 0;
 * -1 when there is none (also for a NULL list or name). */
int move_reference_first(file_list *list, const char *name);

/* The length in bytes of the longest base name of the list's entries; 0 for an empty list. */
int longest_base_name(const file_list *list);

/* 1 when the two variable type codes are equal, else 0. */
int same_var_type(int a, int b);

#endif
