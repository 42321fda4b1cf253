/* char_utf8.h - locale-independent character tests and small UTF-8 routines.
 *
 * Plain functions without state; safe to call from any thread. None of them reads past the
 * terminating zero of the text it is given.
 */
#ifndef QX_COMMON_CHAR_UTF8_H
#define QX_COMMON_CHAR_UTF8_H

#ifdef __cplusplus
extern "C" {
#endif

/* Character tests: the argument holds a byte value; the result is 1 or 0. Values outside
 * 0..255 (EOF included) give 0. */
int is_ascii_digit(int c);     /* '0'..'9' */
int is_ascii_alnum(int c);     /* '0'..'9', 'A'..'Z', 'a'..'z' */
int is_printable_ascii(int c); /* 32 (blank) .. 126 ('~') */

/* Length announced by the lead byte at p: 1 below 0x80, 2..7 for a lead byte with 2..7 leading
 * one bits; -1 for NULL, a continuation byte (10xxxxxx) and 0xFF. Looks at that byte alone. */
int utf8_seq_length(const unsigned char *p);

/* Bytes taken by the first n characters of s; 0 for NULL s or n < 1. A byte with the high bit
 * set takes one further byte per further leading one bit (not checked to be continuation
 * bytes); the walk never passes the terminating zero. */
int utf8_byte_span(const char *s, int n);

/* Character index in s of the first occurrence of the character that begins ch. -1 when s or
 * ch is NULL, when there is no match, and when the walk over s meets a malformed sequence
 * before the match. An empty ch gives 0 for a non-empty s. */
int utf8_char_index(const char *s, const char *ch);

/* 1 when no byte of s is 0x80 or above (the empty text included); 0 otherwise and for NULL. */
int is_ascii_text(const char *s);

/* Decodes the character at p. On entry *len holds the number of bytes available, on return
 * the number used. Characters of up to four bytes; the first byte is not checked to be a lead
 * byte and overlong forms and surrogates come back as decoded. -1 (and *len 0 when len is not
 * NULL) for NULL arguments, *len < 1, too few bytes, a missing continuation byte or a lead
 * byte of five or more bytes. */
int utf8_decode_char(const unsigned char *p, int *len);

/* Length in bytes of s when every character of it is well formed (at most four bytes each);
 * -1 at the first character that is not, and for NULL. The empty text gives 0. */
int utf8_valid_length(const char *s);

#ifdef __cplusplus
}
#endif

#endif
