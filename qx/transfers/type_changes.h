/* type_changes.h - forced target types: the inline type changes and the types file.
 *
 * A type change is a variable name followed by a type word (string, byte, int, long, float,
 * double, date, time, datetime; any case), words separated by commas, tabs or blanks; a name
 * in double quotes may hold those. "types inline" stores any number of changes as one text; a
 * types file holds one change per statement (words after the type word are ignored). The
 * transfer applies them twice, before and after the optimisation of target types; each call
 * of apply_types_inline or apply_types_file is one pass, and the first change of a pass posts
 * an information line that says which pass it is.
 */
#ifndef QX_TYPE_CHANGES_H
#define QX_TYPE_CHANGES_H

#include "common/tokenizer.h"

/* Delimiters between the words of a type change. */
#define TYPE_CHANGE_DELIMITERS ",\t "

/* Longest statement of a types file in bytes; longer ones fail the pass. */
#define TYPES_FILE_STATEMENT_LIMIT 255

/* The engine's code (1 to 9) of a type word, compared without regard to case; -1 when the word
 * is none of the nine (or NULL). */
int type_code(const char *word);

/* Reads the next change (name, type word) of text with the tokenizer state and applies it to
 * the engine's input dictionary. pass_counter counts the changes of the current pass.
 * Returns 0 when the change was applied, when the text is exhausted, and when the type word is
 * unknown (reported); -1 for a variable the engine does not have (or a name or type word the
 * tokenizer cannot read: bytes of 0x80 and above), -2 for a change the engine refuses, or
 * another non-zero engine result; every failure is reported as an error. */
int apply_type_change(const char *text, const char *delimiters, tokenizer_state *state,
                      int *pass_counter);

/* Applies every change of the inline type changes (types_inline_text): 0, or the result of
 * the first change that failed. */
int apply_types_inline(void);

/* Applies the changes of a types file, one per statement: 0; -1 when the file cannot be
 * opened; the failing change's result; or the statement reader's negative result when the
 * file holds no statement, cannot be read or holds a statement that is too long (each of
 * these is reported as an error). */
int apply_types_file(const char *name);

#endif
