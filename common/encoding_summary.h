/* encoding_summary.h - report text of the character-encoding problems of a transfer.
 *
 * Both programs call this after a transfer: it reads the engine's counters of encoding
 * problems of the transfer just finished and writes a short report.
 */
#ifndef QX_ENCODING_SUMMARY_H
#define QX_ENCODING_SUMMARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Room that the longest possible report needs, terminating zero included. Callers usually
 * pass a larger buffer (the windowed program passes 8 KB). */
#define ENCODING_SUMMARY_MAX 2048

/* Writes the report of the encoding problems counted by the engine environment env into out.
 * mode 4 frames the report with lines of 58 hyphens; any other mode does not. allowed is the
 * number of byte substitutions the transfer was allowed to make (engine option 95).
 * Returns 0 (or the sum of the two problem totals when that is not above 0) when there was
 * no problem, with out left empty; otherwise the number of bytes substituted, with out
 * holding the report. out must hold ENCODING_SUMMARY_MAX bytes; NULL out returns 0.
 * A counter the engine cannot deliver counts as 0. */
int format_encoding_error_summary(int env, char *out, int mode, int allowed);

#ifdef __cplusplus
}
#endif

#endif /* QX_ENCODING_SUMMARY_H */
