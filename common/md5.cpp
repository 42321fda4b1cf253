// MD5 message digest after RFC 1321.
#include "common/md5.h"

#include <cstdint>
#include <cstring>

namespace {

using u32 = std::uint32_t;

// n must lie between 1 and 31, because a shift by 32 is undefined; the amounts in S run from 4 to
// 23.
constexpr u32 rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }

// Takes the bit of y where x has a 1 and the bit of z elsewhere; G makes the same choice with z as
// the selector.
constexpr u32 F(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
constexpr u32 G(u32 x, u32 y, u32 z) { return (x & z) | (y & ~z); }
constexpr u32 H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
constexpr u32 I(u32 x, u32 y, u32 z) { return y ^ (x | ~z); }

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr u32 K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void put_le32(unsigned char *out, u32 v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

extern "C" {

void md5_init(md5_ctx *ctx) {
    if (ctx == nullptr) return;
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

// The words are put together byte by byte, so block needs no alignment and md5_update can pass
// pointers straight into the caller's data.
void md5_transform(uint32_t state[4], const unsigned char block[64]) {
    if (state == nullptr || block == nullptr) return;
    u32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = u32{block[4 * i]} | (u32{block[4 * i + 1]} << 8) | (u32{block[4 * i + 2]} << 16) |
               (u32{block[4 * i + 3]} << 24);

    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        u32 f;
        int g;
        // Each round reads all 16 words in its own order: step 17 is in round 1 and takes word (5
        // * 17 + 1) % 16 = 6.
        switch (round) {
        case 0: f = F(b, c, d); g = i; break;
        case 1: f = G(b, c, d); g = (5 * i + 1) % 16; break;
        case 2: f = H(b, c, d); g = (3 * i + 5) % 16; break;
        default: f = I(b, c, d); g = (7 * i) % 16; break;
        }
        // Taken before the four variables move along, since it needs the old a; the additions wrap
        // modulo 2^32 as MD5 requires.
        const u32 sum = a + f + K[i] + x[g];
        a = d;
        d = c;
        c = b;
        b = b + rotl(sum, S[round][i % 4]);
    }
    // Adding to the old state, not replacing it, chains this block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_update(md5_ctx *ctx, const void *data, int len) {
    if (ctx == nullptr || data == nullptr || len <= 0) return;
    const unsigned char *in = static_cast<const unsigned char *>(data);
    const u32 n = static_cast<u32>(len);

    u32 used = (ctx->count[0] >> 3) & 0x3F;  // bytes already in the block buffer
    const u32 low = ctx->count[0] + (n << 3);
    // A sum smaller than the old low word means it wrapped, so one is carried. The bits that n <<
    // 3 pushes out are added separately: 2^29 bytes give a low part of 0 and n >> 29 = 1.
    if (low < ctx->count[0]) ++ctx->count[1];
    ctx->count[0] = low;
    ctx->count[1] += n >> 29;

    u32 done = 0;
    // With 60 bytes held and 100 new ones, 4 complete the buffer, 64 are hashed directly from the
    // input and the last 32 go to the start of the buffer.
    if (used + n >= 64) {
        done = 64 - used;
        std::memcpy(ctx->buffer + used, in, done);
        md5_transform(ctx->state, ctx->buffer);
        for (; done + 64 <= n; done += 64) md5_transform(ctx->state, in + done);
        used = 0;
    }
    std::memcpy(ctx->buffer + used, in + done, n - done);
}

void md5_final(md5_ctx *ctx, unsigned char digest[16]) {
    if (ctx == nullptr || digest == nullptr) return;
    static const unsigned char padding[64] = {0x80};
    unsigned char bits[8];
    // The length must be saved before padding, because md5_update counts the padding bytes too.
    put_le32(bits, ctx->count[0]);
    put_le32(bits + 4, ctx->count[1]);

    const u32 used = (ctx->count[0] >> 3) & 0x3F;
    // Padding takes 1 to 64 bytes and ends 8 short of a block boundary: 55 held bytes need 1, 56
    // need 64. The 8 length bytes then complete the last block, so the state is final when the
    // digest is written.
    const u32 pad = used < 56 ? 56 - used : 120 - used;
    md5_update(ctx, padding, static_cast<int>(pad));
    md5_update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i) put_le32(digest + 4 * i, ctx->state[i]);
}

}  // extern "C"
