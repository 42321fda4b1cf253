/* md5.h - the MD5 message digest (RFC 1321).
 *
 *     md5_ctx ctx;
 *     md5_init(&ctx);
 *     md5_update(&ctx, data, len);   any number of times
 *     md5_final(&ctx, digest);       digest: 16 bytes
 *
 * md5_final does not clear the context; call md5_init again before reusing it.
 */
#ifndef QX_COMMON_MD5_H
#define QX_COMMON_MD5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct md5_ctx {
    uint32_t count[2];       /* number of bits fed in, low word first */
    uint32_t state[4];       /* A, B, C, D */
    unsigned char buffer[64]; /* bytes of the block not yet complete */
} md5_ctx;

/* Bit count 0 and the initial state words. */
void md5_init(md5_ctx *ctx);

/* Appends len bytes of data; nothing happens when len is 0 or below (or data is NULL). */
void md5_update(md5_ctx *ctx, const void *data, int len);

/* The MD5 compression of one 64-byte block into the four state words. */
void md5_transform(uint32_t state[4], const unsigned char block[64]);

/* Appends the padding and the bit count and writes the 16-byte digest (A, B, C, D, each least
 * significant byte first). */
void md5_final(md5_ctx *ctx, unsigned char digest[16]);

#ifdef __cplusplus
}
#endif

#endif
