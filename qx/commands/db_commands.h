/* db_commands.h - the dbr and dbw statements (database parameters of the read and write side,
 * shown, set, cleared, or moved from and to a parameter file) and the sources listing of the
 * ODBC data sources.
 *
 * A parameter file holds the value's bytes without a line end, plain or scrambled. Scrambling
 * XORs each byte with the low byte of one of eight key words, taken in turn from the first at
 * the start of each file. The key words come from the machine setting "DbParmKey" (eight
 * numbers, decimal or 0x-hexadecimal, separated by blanks or commas), with a built-in key when
 * the setting is absent. The password is never shown (a mask stands in for it), and is written
 * to a file only scrambled.
 */
#ifndef QX_DB_COMMANDS_H
#define QX_DB_COMMANDS_H

#include <cstdint>

/* The machine setting that holds the scrambling key (under QX_SETTINGS_KEY). */
#define QX_DB_KEY_VALUE "DbParmKey"

/* What the show form prints in place of a password that is set. */
#define QX_DB_PASSWORD_MASK "********"

/* Longest value a parameter file may give, in characters. */
#define QX_DB_FILE_VALUE_MAX 1023

/* dbr (side QXS_INPUT) and dbw (side QXS_OUTPUT): words are those after the command word (NAME [VALUE [FILE]]).
 * 0, or -1 after a reported failure. */
int db_command(int side, char **words, int count);

/* The engine's code of a parameter word (any case), or -1 after reporting
 * "Invalid database parameter %s". */
int db_parameter_code(const char *word);

/* The file forms "< FILE", "<# FILE", "> FILE" and "># FILE"; words are the statement's words
 * from the command word on (command, NAME, VALUE, FILE). 0 or -1. */
int db_parameter_file(int environment, int side, int code, char **words, int count);

/* Scrambles (or unscrambles: the same operation) one byte with the key word at the current
 * position, and moves the position on (8 wraps to 0). */
unsigned char scramble_byte(unsigned char byte);

/* Loads the key from the machine setting (or the built-in key) and puts the position back to
 * the first word. 0, or -1 after reporting a setting that is not eight numbers. */
int reset_scrambler(void);

/* 1 while the last parameter read from a file came from a scrambled one: no value is shown. */
extern int encrypted_read;

/* Lists the ODBC data sources of the read side on standard error, "%35s - %s" each. */
void sources_command(void);

#endif
