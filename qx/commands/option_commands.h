/* option_commands.h - the statements that work on the engine's option table.
 *
 * qx keeps no option table of its own: set, set_opt and the listings reach each of the
 * engine's 117 option_records by index (QX_GetOptionDesc) and change them in place.
 *
 *   set NAME VALUE          set an option by its kind; "drop-keep" also reaches QXOR_DROP_KEEP,
 *                           "auto-optimize" also switches transfer_settings QXTS_AUTO_OPTIMIZE
 *   set list|show|dump-opt FILE
 *                           listings of the table written to FILE
 *   set_opt                 forget every value the user set
 *   help set GROUP|all      the options of a group
 *
 * Messages of these statements are not counted as errors.
 */
#ifndef QX_OPTION_COMMANDS_H
#define QX_OPTION_COMMANDS_H

#include <string>

/* Listing modes of list_options. */
#define LIST_OPTIONS_LIST 1
#define LIST_OPTIONS_SHOW 2
#define LIST_OPTIONS_DUMP 3

/* The nine group names, by group number (the low four bits of a record's group word). */
extern const char *const option_groups[9];

/* set NAME VALUE: name and value are the first two words after "set"; either may be NULL. */
void set_command(const char *name, const char *value);

/* What record index takes, in words ("autosense, first-row or make-up", "yes or no", ...): the
 * text a refused value is answered with, and the help book's. "" outside the table. */
std::string option_valid_words(int index);

/* Writes a listing of the option table into the file (created or emptied): mode 1 the options
 * one can set with their defaults, 2 the options the user set, 3 every option's setting.
 * Returns 0, or -1 after "Cannot open file %s". */
int list_options(const char *file_name, int mode);

/* help set WORD: a group name, "all", or anything else for the hint. word may be NULL. */
void help_set(const char *word);

/* The options of one group, one message each. */
void list_option_group(int group, const char *group_name);

/* set_opt: forgets what the user set (setting texts, user-set flags, values, owned texts). */
void reset_options(void);

/* The copy command's -v switch with a text: QXOR_OUT_VERSION's text becomes "y" (text empty or
 * beginning with '-'), "n" (beginning with '+') or the text itself. */
void set_out_version_text(const char *text);

/* The value of QXOR_PRESERVE_WIDTHS: when set, transfers do not optimise target types. */
int preserve_widths_value(void);

/* Heap texts of the macro store. replace_heap_text keeps *slot when it already holds an equal
 * text, else releases it and stores a copy; copy_heap_text stores a fresh copy without looking
 * at the old one. When memory runs out the slot is left empty (NULL). */
void replace_heap_text(char **slot, const char *text);
void copy_heap_text(char **slot, const char *text);

#endif
