/* listings.h - statements that look into a data file without transferring it: varlab (the
 * value labels), vars (the variables, optionally optimised and after the pending drop or keep,
 * on the console or into a file) and tables (the members or worksheet pages of an input).
 * Each opens the input in the program's engine environment and closes it again.
 */
#ifndef QX_LISTINGS_H
#define QX_LISTINGS_H

/* varlab FILE: every labelled variable with its value labels, on standard output. 0 or -1. */
int varlab_command(const char *file);

/* vars INFILE [OUTFILE] [-o[f|d|c]...] [-t]: words are those after the command word. 0 or -1. */
int vars_command(char **words, int count);

/* tables SOURCE: SOURCE is a format tag ("odbc") or a file; its members or pages, one per line.
 * 0 or -1. */
int tables_command(const char *source);

/* The word of a target-type code (QXT_*): "string" ... "datetime"; "unknown" outside 0..8. */
const char *target_type_word(int type);

#endif
