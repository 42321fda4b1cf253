// Re-entrant tokenizers.
#include "common/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tokenizer = char *(*)(const char *, const char *, tokenizer_state *);

// A heap copy of exactly the text and its terminator (reads past it are reported under ASan).
std::unique_ptr<char[]> exact(const std::string &text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// All bytes of the struct are compared, so a cleared state has capacity 0, not the -1 that marks a
// fresh one.
bool is_cleared(const tokenizer_state &state) {
    tokenizer_state zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&state, &zero, sizeof zero) == 0;
}

// All tokens up to the first NULL, then the terminating call; checks that it clears the state.
std::vector<std::string> tokens(Tokenizer next, const std::string &text, const char *delims) {
    auto s = exact(text);
    tokenizer_state state;
    std::memset(&state, 0x5A, sizeof state);  // callers mark the state fresh instead of clearing it
    state.capacity = -1;
    std::vector<std::string> out;
    // The same text is passed on every call, and the state remembers where to go on. The token
    // lies in a buffer of the state that later calls reuse, so it is copied into the list at once.
    while (char *token = next(s.get(), delims, &state)) {
        out.emplace_back(token);
        // A text of n bytes holds at most n delimiters and so at most n + 1 tokens; a longer list
        // means that the position no longer advances.
        if (out.size() > text.size() + 2) {
            ADD_FAILURE() << "tokenizer does not end";
            break;
        }
    }
    // Once exhausted it stays so.
    EXPECT_EQ(next(s.get(), delims, &state), nullptr);
    EXPECT_EQ(token_next(nullptr, nullptr, &state), nullptr);
    EXPECT_TRUE(is_cleared(state));
    return out;
}

using Tokens = std::vector<std::string>;

// Two delimiters in a row give an empty token, and so does a delimiter at the very start or end,
// while an empty text gives no token at all. A high byte also discards the token being read: "ab"
// before it is never returned.
TEST(TokenNext, SplitsAtEveryDelimiter) {
    struct Case { std::string text; const char *delims; Tokens expected; };
    const Case cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {"a;", ";", {"a", ""}},
        {";a", ";", {"", "a"}},
        {"abc", ";", {"abc"}},
        {"/usr/bin;/opt/x y;.", ";", {"/usr/bin", "/opt/x y", "."}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"", ";", {}},
        {"ab\xE9;c", ";", {}},     // a high byte before any delimiter ends it at once
        {"a;b\xC3\xA9;c", ";", {"a"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(tokens(token_next, k.text, k.delims), k.expected);
    }
}

TEST(TokenNext, HighByteStopsWithoutMovingPastIt) {
    auto text = exact("ab\xE9;c");
    tokenizer_state state;
    state.capacity = -1;
    EXPECT_EQ(token_next(text.get(), ";", &state), nullptr);
    // The position stays on the high byte at index 2 and the token start on 0, so a repeated call
    // meets the same byte and returns NULL again.
    EXPECT_EQ(state.position, 2);
    EXPECT_EQ(state.token_start, 0);
    token_next(nullptr, nullptr, &state);
}

TEST(TokenNext, EmptyTextClearsFreshState) {
    tokenizer_state state;
    // The filler also leaves a meaningless heap pointer in the state. With capacity -1 it must be
    // ignored, since freeing it would be an error.
    std::memset(&state, 0xA5, sizeof state);
    state.capacity = -1;
    EXPECT_EQ(token_next("", ";", &state), nullptr);
    EXPECT_TRUE(is_cleared(state));
}

// A token of 255 characters still goes into the inline buffer. One of 256 needs the heap buffer,
// which starts here at 512 bytes and doubles to 1024 when 512 characters plus the terminator no
// longer fit.
TEST(TokenNext, LongTokensUseGrowingHeapBuffer) {
    const std::string t255(255, 'a'), t256(256, 'b'), t300(300, 'c'), t512(512, 'd');
    auto text = exact(t255 + ";" + t256 + ";" + t300 + ";" + t512 + ";e");
    tokenizer_state state;
    state.capacity = -1;

    char *token = token_next(text.get(), ";", &state);
    EXPECT_EQ(token, state.inline_buffer);
    EXPECT_EQ(token, t255);
    EXPECT_EQ(state.capacity, 0);
    EXPECT_EQ(state.heap_buffer, nullptr);

    token = token_next(text.get(), ";", &state);
    EXPECT_EQ(token, state.heap_buffer);
    EXPECT_EQ(token, t256);
    EXPECT_EQ(state.capacity, 512);

    // The 300-character token fits the existing 512 bytes, so the buffer stays where it is and the
    // previous token's text is overwritten.
    char *heap = state.heap_buffer;
    token = token_next(text.get(), ";", &state);
    EXPECT_EQ(token, heap);
    EXPECT_EQ(token, t300);
    EXPECT_EQ(state.capacity, 512);

    token = token_next(text.get(), ";", &state);
    EXPECT_EQ(token, state.heap_buffer);
    EXPECT_EQ(token, t512);
    EXPECT_EQ(state.capacity, 1024);

    // A short token goes back to the inline buffer, but the heap buffer is kept with its capacity
    // until the terminating call.
    token = token_next(text.get(), ";", &state);
    EXPECT_EQ(token, state.inline_buffer);
    EXPECT_STREQ(token, "e");
    EXPECT_EQ(state.capacity, 1024);

    EXPECT_EQ(token_next(text.get(), ";", &state), nullptr);
    EXPECT_EQ(token_next(nullptr, nullptr, &state), nullptr);
    EXPECT_TRUE(is_cleared(state));
}

// Null or empty text, and null or empty delimiters, each end the scan for both tokenizers. The
// 400-character token forces a heap buffer first, so that there is something to free.
TEST(TokenNext, EveryFormOfTerminatingCallFreesTheHeapBuffer) {
    auto text = exact(std::string(400, 'x'));
    struct Args { const char *text, *delims; };
    const Args forms[] = {{nullptr, ";"}, {"", ";"}, {text.get(), nullptr}, {text.get(), ""}};
    for (Tokenizer next : {token_next, token_next_quoted}) {
        for (const Args &a : forms) {
            tokenizer_state state;
            state.capacity = -1;
            ASSERT_NE(next(text.get(), ";", &state), nullptr);
            ASSERT_NE(state.heap_buffer, nullptr);
            EXPECT_EQ(next(a.text, a.delims, &state), nullptr);  // a leak shows under ASan
            EXPECT_TRUE(is_cleared(state));
        }
    }
    EXPECT_EQ(token_next("a", ";", nullptr), nullptr);
    EXPECT_EQ(token_next_quoted("a", ";", nullptr), nullptr);
    token_skip_delims("a", ";", nullptr);
}

// The calls alternate between two texts, which would fail if any position or token buffer were
// shared outside the state.
TEST(TokenNext, StatesAreIndependent) {
    tokenizer_state a, b;
    a.capacity = b.capacity = -1;
    const char *left = "1;2", *right = "x,y";
    EXPECT_STREQ(token_next(left, ";", &a), "1");
    EXPECT_STREQ(token_next(right, ",", &b), "x");
    EXPECT_STREQ(token_next(left, ";", &a), "2");
    EXPECT_STREQ(token_next(right, ",", &b), "y");
    token_next(nullptr, nullptr, &a);
    token_next(nullptr, nullptr, &b);
}

// The token start moves along with the position, so the skipped delimiters do not become part of
// the next token. In the first case two commas, a blank and a tab are passed, which leaves both on
// the 'a' at index 4.
TEST(TokenSkipDelims, StopsAtNonDelimiterHighByteAndEnd) {
    struct Case { const char *text; int position; };
    const Case cases[] = {{",, \tab", 4}, {",\xE9,", 1}, {", ,", 3}, {"x,", 0}, {"", 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto s = exact(k.text);
        tokenizer_state state;
        state.capacity = -1;
        token_skip_delims(s.get(), ", \t", &state);
        EXPECT_EQ(state.position, k.position);
        EXPECT_EQ(state.token_start, k.position);
    }
}

// Unlike the plain tokenizer, this one passes over delimiters in front of a token, yet a delimiter
// at the end of the text still gives an empty last token. A quote anywhere in a token makes its
// first byte count as the opening quote, which is why x"y loses its x.
TEST(TokenNextQuoted, QuotesGroupDelimiters) {
    const char *list = ", \t";
    struct Case { std::string text; Tokens expected; };
    const Case cases[] = {
        {"\"my var\",int", {"my var", "int"}},
        {" x ", {"x", ""}},
        {"\"abc", {"abc"}},                       // opening quote only: runs to the end
        {"\"a,b\"", {"a,b"}},                     // closing quote is the last byte
        {"a,,\t b", {"a", "b"}},                  // delimiters before a token are skipped
        {"name\tdouble\r", {"name", "double\r"}},
        {"\"\",x", {"", "x"}},
        {"ab\"c d\"e,f", {"b\"c d", "f"}},        // first byte dropped, byte after quote skipped
        {"x\"y", {"\"y"}},
        {"\"caf\xC3\xA9\",int", {}},              // high byte inside quotes ends it too
        {"", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(tokens(token_next_quoted, k.text, list), k.expected);
    }
}

// The 255 characters alone would fit the inline buffer, but the opening quote brings the scanned
// length to 256 and so selects the heap.
TEST(TokenNextQuoted, BufferChosenByScannedLengthWithOpeningQuote) {
    const std::string inner(255, 'q');
    auto text = exact("\"" + inner + "\" t");
    tokenizer_state state;
    state.capacity = -1;
    char *token = token_next_quoted(text.get(), " ", &state);
    EXPECT_EQ(token, state.heap_buffer);
    EXPECT_EQ(token, inner);
    EXPECT_EQ(state.capacity, 512);
    EXPECT_STREQ(token_next_quoted(text.get(), " ", &state), "t");
    // The plain tokenizer's terminating call also ends a state that the quoted one has used.
    token_next(nullptr, nullptr, &state);
    EXPECT_TRUE(is_cleared(state));
}

}  // namespace
