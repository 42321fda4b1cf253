/* help_texts.h - the fixed texts of qx's help topics.
 *
 * Each list holds the messages of one topic in the order they are shown, one qx_message each,
 * and ends with NULL. The texts carry their own '\n' and '\t' characters.
 */
#ifndef QX_HELP_TEXTS_H
#define QX_HELP_TEXTS_H

extern const char *const help_help_lines[];     /* help help */
extern const char *const commands_help_lines[]; /* help commands */
extern const char *const copy_help_lines[];     /* help copy, help cp */
extern const char *const odbc_help_lines[];     /* help odbc */
extern const char *const running_help_lines[];  /* help running */

#endif
