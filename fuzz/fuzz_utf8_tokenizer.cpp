// Fuzz target: UTF-8 routines and both tokenizers on arbitrary bytes.
//
// Input layout: when the input holds a zero byte, the bytes before the first one are the
// delimiter set and the bytes after it are the text; otherwise the whole input is the text and
// the delimiters are ";, \t". Every buffer is a heap copy of exactly its bytes, so that
// AddressSanitizer reports any read past a terminating zero or past the bytes available.
#include "common/char_utf8.h"
#include "common/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

char *copy_text(const std::uint8_t *data, std::size_t size) {
    char *text = static_cast<char *>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = 0;
    return text;
}

// text holds size bytes and a terminating zero; it may hold further zero bytes.
void fuzz_utf8(const char *text, std::size_t size) {
    const std::size_t len = std::strlen(text);
    const unsigned char *u = reinterpret_cast<const unsigned char *>(text);

    const int valid = utf8_valid_length(text);
    check(valid == -1 || static_cast<std::size_t>(valid) == len);

    int previous = 0;
    for (int n = 0; n <= 9; ++n) {
        const int span = utf8_byte_span(text, n);
        check(span >= previous && static_cast<std::size_t>(span) <= len);
        previous = span;
    }
    check(static_cast<std::size_t>(utf8_byte_span(text, static_cast<int>(len) + 1)) == len);

    // Look for the k-th character of the text; in a valid text it is found at index k or
    // before.
    const int k = len > 0 ? u[0] % 8 : 0;
    const int offset = utf8_byte_span(text, k);
    const int index = utf8_char_index(text, text + offset);
    check(index >= -1 && static_cast<std::size_t>(index + 1) <= len + 1);
    if (valid > 0) check(index >= 0 && index <= k);

    // Decode at every byte of the input (zero bytes included) with the rest of the input as
    // the bytes available.
    for (std::size_t at = 0; at < size; ++at) {
        const std::size_t avail = size - at;
        unsigned char *bytes = static_cast<unsigned char *>(std::malloc(avail));
        std::memcpy(bytes, text + at, avail);
        int used = static_cast<int>(avail);
        const int value = utf8_decode_char(bytes, &used);
        if (value < 0) {
            check(value == -1 && used == 0);
        } else {
            check(used >= 1 && used <= 4 && static_cast<std::size_t>(used) <= avail);
            check(value <= 0x1FFFFF);
        }
        std::free(bytes);
        check(utf8_seq_length(reinterpret_cast<const unsigned char *>(text + at)) <= 7);
    }
    bool ascii = true;
    for (std::size_t i = 0; i < len; ++i) ascii = ascii && u[i] < 0x80;
    check(is_ascii_text(text) == (ascii ? 1 : 0));
}

void fuzz_tokenizers(const char *text, const char *delims) {
    const std::size_t len = std::strlen(text);
    const bool usable = len > 0 && delims[0] != 0;

    tokenizer_state state;
    std::memset(&state, 0xA5, sizeof state);
    state.capacity = -1;
    std::size_t count = 0;
    while (const char *token = token_next(text, delims, &state)) {
        check(std::strlen(token) <= len);
        check(++count <= len + 1);
    }
    check(token_next(text, delims, &state) == nullptr);
    token_next(nullptr, nullptr, &state);
    check(state.capacity == 0 && state.heap_buffer == nullptr);

    // One token per delimiter before the first high byte, plus the last one when there is no
    // high byte.
    if (usable) {
        std::size_t expected = 0;
        std::size_t i = 0;
        for (; i < len && static_cast<unsigned char>(text[i]) < 0x80; ++i)
            if (std::strchr(delims, text[i]) != nullptr) ++expected;
        if (i == len) ++expected;
        check(count == expected);
    } else {
        check(count == 0);
    }

    std::memset(&state, 0x5A, sizeof state);
    state.capacity = -1;
    count = 0;
    while (const char *token = token_next_quoted(text, delims, &state)) {
        check(std::strlen(token) <= len);
        check(++count <= len + 1);
    }
    check(token_next_quoted(text, delims, &state) == nullptr);
    token_next_quoted(nullptr, delims, &state);
    check(state.capacity == 0 && state.heap_buffer == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char default_delims[] = ";, \t";
    const std::uint8_t *zero = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    char *delims;
    char *text;
    std::size_t text_size;
    if (zero != nullptr) {
        delims = copy_text(data, static_cast<std::size_t>(zero - data));
        text_size = size - static_cast<std::size_t>(zero - data) - 1;
        text = copy_text(zero + 1, text_size);
    } else {
        delims = copy_text(reinterpret_cast<const std::uint8_t *>(default_delims),
                           sizeof default_delims - 1);
        text_size = size;
        text = copy_text(data, size);
    }
    fuzz_utf8(text, text_size);
    fuzz_tokenizers(text, delims);
    std::free(text);
    std::free(delims);
    return 0;
}
