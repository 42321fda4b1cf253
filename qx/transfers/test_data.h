/* test_data.h - the test-data generator behind the gen statement.
 *
 * It writes an invented data set of a chosen size in any output format through a user
 * dictionary of the engine: a string variable CASE holding C1, C2, ... and numeric variables
 * VAR1, VAR2, ... whose value in case j (counted from 0) of variable i is i + j.
 */
#ifndef QX_TEST_DATA_H
#define QX_TEST_DATA_H

#include <cstdint>

/* Writes `cases` cases of `variables` variables (CASE included) to file in the engine format
 * format_code. Its texts go straight to standard output, whatever the quiet level, and are not
 * logged; a failure also counts as an error of the run. Returns 0, or the failing
 * QX_InitUserDict or QX_OpenOutFile result. */
int generate_test_data(int format_code, const char *file, uint32_t variables, uint32_t cases);

/* gen FILE [VARIABLES [CASES]], with the words after the command: the format comes from the
 * file's extension; 1 variable and 10 cases when not given (a count of 0 cases too). */
void gen_command(char **words, int count);

#endif
