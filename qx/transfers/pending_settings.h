/* pending_settings.h - what statements store for the next transfer.
 *
 * The where, drop/keep and types statements do not act at once: they leave their text here,
 * and the next copy, compare or combine hands it to the engine. The transfer code decides
 * when a text is released (transfer_settings fields 3 and 4 say how long they live).
 */
#ifndef QX_PENDING_SETTINGS_H
#define QX_PENDING_SETTINGS_H


/* Size of the types file name buffer, terminator included: at most 259 characters. */
#define TYPES_FILE_NAME_SIZE 260

/* The text after "where", its leading blank included; NULL when none. */
extern char *where_text;

/* The whole drop or keep statement, command word included; NULL when none. */
extern char *drop_keep_text;

/* The text after "types inline "; NULL when none. */
extern char *types_inline_text;

/* The types file named by the types statement; "" when none. */
extern char types_file_name[TYPES_FILE_NAME_SIZE];

/* Non-zero when the types file stays for later transfers ("types NAME keep"). */
extern int types_file_keep;

/* Replaces the text in *slot by a private copy of text (NULL: the slot is emptied). Returns 0,
 * or -1 after reporting an error when memory runs out; the slot is then empty, so a
 * half-stored statement never applies to a transfer. */
int store_pending_text(char **slot, const char *text);

/* Releases the text in *slot and leaves it empty. */
void release_pending_text(char **slot);

#endif
