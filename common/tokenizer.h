/* tokenizer.h - re-entrant tokenizers over ASCII text with a caller-owned state.
 *
 * The caller declares a tokenizer_state (on its stack as a rule) and sets its capacity to -1
 * (or clears the whole record), then passes the same text and the same delimiter set to every
 * call on that state. A token comes back as a pointer into the state's inline or heap buffer
 * and stays valid until the next call on the same state. NULL means: the text is exhausted, a
 * byte of 0x80 or above was met, or the heap buffer could not be enlarged. Every use of a
 * state ends with a terminating call (text NULL, as a rule token_next(NULL, NULL, &state)),
 * which frees the heap buffer and clears the state; this is needed after a NULL result too.
 */
#ifndef QX_COMMON_TOKENIZER_H
#define QX_COMMON_TOKENIZER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOKENIZER_INLINE_SIZE 256

typedef struct tokenizer_state {
    int32_t capacity;    /* bytes of heap_buffer, 0 when none; -1: not cleared yet */
    int32_t position;    /* index in the text of the next byte to look at */
    int32_t token_start; /* index in the text where the current token begins */
    char *heap_buffer;   /* for tokens longer than 255 bytes; owned by the tokenizer */
    char inline_buffer[TOKENIZER_INLINE_SIZE];
} tokenizer_state;

/* The next token of text, ended by any one byte of delims or by the end of the text; it may
 * be empty (two delimiters in a row, a delimiter at the start, the end right after a
 * delimiter). A NULL or empty text or delims makes the terminating call and returns NULL. */
char *token_next(const char *text, const char *delims, tokenizer_state *state);

/* Moves the position (and the token start with it) over delimiter bytes; stops at the end of
 * the text, at a byte of 0x80 or above and at the first byte that is no delimiter. */
void token_skip_delims(const char *text, const char *delims, tokenizer_state *state);

/* Like token_next, but delimiters are skipped first and double quotes group delimiters into a
 * token. With a quote in the token, its first byte and the closing quote are dropped and the
 * byte behind the closing quote is skipped; an opening quote without a closing one runs to the
 * end of the text. */
char *token_next_quoted(const char *text, const char *delims, tokenizer_state *state);

#ifdef __cplusplus
}
#endif

#endif
