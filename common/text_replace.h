/* text_replace.h - substring replacement, %XX escaping and formatting into a buffer.
 *
 * The caller sizes every output buffer; these routines cannot check it.
 */
#ifndef QX_COMMON_TEXT_REPLACE_H
#define QX_COMMON_TEXT_REPLACE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define QX_PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define QX_PRINTF_LIKE(fmt, first)
#endif

/* Replaces every occurrence of what in in by with (left to right, occurrences do not overlap,
 * replacements are not searched again) and writes the result to out.
 * On entry *len holds the length of in. When what is NULL or empty or does not occur, returns
 * in and leaves out and *len alone. Otherwise returns out and sets *len to the length of the
 * result (copied pieces and replacements, plus the entry *len minus the index where the
 * unreplaced tail begins, in unsigned arithmetic). len may be NULL; a NULL with counts as the
 * empty text. NULL for a NULL in, and for a NULL out when a replacement is due. */
char *str_replace_all(char *in, char *out, const char *what, const char *with, unsigned *len);

/* 1 for the six characters & - . = _ ~, else 0. */
int is_percent_escape_char(int c);

/* Copies in to out, writing each character for which is_percent_escape_char holds as '%' and
 * two upper-case hexadecimal digits; every other byte is copied as it is. out needs up to
 * 3 * strlen(in) + 1 bytes. Returns out (NULL when out is NULL; a NULL in gives the empty
 * text). */
char *percent_escape_text(char *out, const char *in);

/* Formats with printf rules into out, which the caller sizes for the result; returns out.
 * NULL when out is NULL; a NULL format gives the empty text. */
char *format_into_buffer(char *out, const char *format, ...) QX_PRINTF_LIKE(2, 3);

#ifdef __cplusplus
}
#endif

#endif
