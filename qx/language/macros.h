/* macros.h - the let statement and the expansion of macro references.
 *
 * A statement that holds '%' is rewritten before anything else reads it: %NAME% (or %NAME up to
 * white space, a double quote or the end) is replaced by a positional argument of the current
 * command file (%1% .. %16%; %17% .. %32% give the same arguments but vanish for an argument
 * "_NO"), a built-in name (%_cur_path% and its relatives), a user macro defined by let (names
 * compared without regard to case), or - while no let has defined any macro - an environment
 * variable. A reference that resolves to nothing stays as written.
 */
#ifndef QX_MACROS_H
#define QX_MACROS_H

#include <stddef.h>

/* Longest macro name and value, in bytes. A longer name or value is refused by let with a
 * message; a longer reference name can name nothing and stays in the text as written. */
#define MACRO_NAME_MAX  127
#define MACRO_VALUE_MAX 4095

/* One user macro; the list keeps the order of definition and never shrinks. */
struct macro_node {
    macro_node *next;
    char *name;   /* lower case */
    char *value;
};

/* The head of the user macro list, NULL before the first let. */
extern macro_node *macro_list;

/* The let statement (the whole statement text, already expanded once):
 * let NAME VALUE, let NAME=VALUE, let NAME = VALUE, let NAME =VALUE, let NAME= VALUE. */
void let_command(const char *statement);

/* Gives the macro name (any case) the value, replacing an earlier value; 0, or -1 when memory
 * runs out. */
int set_macro(const char *name, const char *value);

/* Resolves a reference name that is not a positional argument: a built-in for a name beginning
 * with '_', else an environment variable while no user macro exists, else a user macro. 0 and
 * *value set when found (valid until the next lookup or let), non-zero when not found. */
int lookup_macro(const char *name, const char **value);

/* The built-in names (name with its leading '_'): _cur_path, _cur_dir, _cur_drive, _date,
 * _time, _cmd_drive, _cmd_dir, compared without regard to case. 0 and *value set, or -1. */
int builtin_macro(const char *name, const char **value);

/* Rewrites statement (a zero-terminated text in a buffer of size bytes) with its references
 * replaced, in one pass from left to right. The result may hold up to the statement limit
 * (65,535 bytes) or size - 1 bytes, whichever is less; a longer result is refused with a
 * message counted as an error and the statement is left unchanged. 0, or -1 when refused. */
int expand_macros(char *statement, size_t size);

/* Releases every user macro (end of run, tests). */
void clear_macros(void);

#endif
