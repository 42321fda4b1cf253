/* hex_text.h - byte strings as upper-case hexadecimal text. */
#ifndef QX_COMMON_HEX_TEXT_H
#define QX_COMMON_HEX_TEXT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the n bytes as 2n upper-case hexadecimal digits (high half of each byte first) and a
 * terminating zero into out, which holds 2n + 1 bytes; returns out. For n of 0 or below (and
 * for NULL bytes) out becomes the empty text; NULL when out is NULL. */
char *bytes_to_hex(const unsigned char *bytes, char *out, int n);

#ifdef __cplusplus
}
#endif

#endif
