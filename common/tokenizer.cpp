// Re-entrant tokenizers with a caller-owned state.
#include "common/tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void clear_state(tokenizer_state *state) { std::memset(state, 0, sizeof *state); }

// Frees the heap buffer and clears the state; the result of every terminating call.
char *terminate(tokenizer_state *state) {
    std::free(state->heap_buffer);
    clear_state(state);
    return nullptr;
}

bool is_delim(unsigned char b, const char *delims) {
    return b != 0 && std::strchr(delims, b) != nullptr;
}

// Steps shared by both tokenizers before the scan. Returns false when the call ends here with
// NULL (termination or an exhausted text).
bool begin_call(const char *text, const char *delims, tokenizer_state *state) {
    if (state->capacity == -1) clear_state(state);
    if (text == nullptr || text[0] == 0 || delims == nullptr || delims[0] == 0) {
        terminate(state);
        return false;
    }
    // The previous token ended at the terminating zero.
    if (state->position > 0 && text[state->position - 1] == 0) return false;
    return true;
}

// The buffer for a scanned length of n bytes: the inline buffer up to 255 bytes, else the heap
// buffer, enlarged to twice n unless it is already larger than n. NULL when that fails.
char *token_buffer(tokenizer_state *state, int32_t n) {
    if (n < TOKENIZER_INLINE_SIZE) return state->inline_buffer;
    if (state->capacity == 0 || state->capacity <= n || state->heap_buffer == nullptr) {
        if (n > INT32_MAX / 2) return nullptr;
        const int32_t capacity = 2 * n;
        void *grown = std::realloc(state->heap_buffer, static_cast<std::size_t>(capacity));
        if (grown == nullptr) return nullptr;
        state->heap_buffer = static_cast<char *>(grown);
        state->capacity = capacity;
    }
    return state->heap_buffer;
}

}  // namespace

extern "C" {

char *token_next(const char *text, const char *delims, tokenizer_state *state) {
    if (state == nullptr) return nullptr;
    if (!begin_call(text, delims, state)) return nullptr;

    const unsigned char *u = reinterpret_cast<const unsigned char *>(text);
    for (;; ++state->position) {
        const unsigned char b = u[state->position];
        if (b >= 0x80u) return nullptr;
        if (b == 0 || is_delim(b, delims)) break;
    }
    const int32_t n = state->position - state->token_start;
    char *buffer = token_buffer(state, n);
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, text + state->token_start, static_cast<std::size_t>(n));
    buffer[n] = 0;
    state->position += 1;
    state->token_start = state->position;
    return buffer;
}

void token_skip_delims(const char *text, const char *delims, tokenizer_state *state) {
    if (text == nullptr || delims == nullptr || state == nullptr) return;
    if (state->capacity == -1) clear_state(state);
    const unsigned char *u = reinterpret_cast<const unsigned char *>(text);
    while (u[state->position] < 0x80u && is_delim(u[state->position], delims)) {
        ++state->position;
        ++state->token_start;
    }
}

char *token_next_quoted(const char *text, const char *delims, tokenizer_state *state) {
    if (state == nullptr) return nullptr;
    if (!begin_call(text, delims, state)) return nullptr;
    token_skip_delims(text, delims, state);

    const unsigned char *u = reinterpret_cast<const unsigned char *>(text);
    int quotes = 0;
    for (;; ++state->position) {
        const unsigned char b = u[state->position];
        if (b >= 0x80u) return nullptr;
        if (b == '"') {
            if (++quotes == 2) break;
            continue;
        }
        if (b == 0) break;
        if (quotes == 0 && is_delim(b, delims)) break;
    }
    const int32_t n = state->position - state->token_start;
    char *buffer = token_buffer(state, n);
    if (buffer == nullptr) return nullptr;
    if (quotes == 0) {
        std::memcpy(buffer, text + state->token_start, static_cast<std::size_t>(n));
        buffer[n] = 0;
        state->position += 1;
    } else {
        // Drop the token's first byte; the byte at the position (the closing quote, or the
        // terminating zero after an unclosed quote) is not part of it.
        std::memcpy(buffer, text + state->token_start + 1, static_cast<std::size_t>(n - 1));
        buffer[n - 1] = 0;
        // Over the closing quote and the byte behind it; after an unclosed quote only past the
        // terminating zero, which leaves the text exhausted.
        state->position += u[state->position] == 0 ? 1 : 2;
    }
    state->token_start = state->position;
    return buffer;
}

}  // extern "C"
