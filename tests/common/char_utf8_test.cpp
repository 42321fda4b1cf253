// Character tests and UTF-8 routines.
#include "common/char_utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap copy of exactly the text and its terminator, so that AddressSanitizer reports any
// read past the terminating zero.
std::unique_ptr<char[]> exact(const std::string &text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST(CharTests, BoundariesOfEachClass) {
    struct Case { int c; int digit, alnum, printable; };
    const Case cases[] = {
        {'/', 0, 0, 1}, {'0', 1, 1, 1}, {'9', 1, 1, 1}, {':', 0, 0, 1},
        {'@', 0, 0, 1}, {'A', 0, 1, 1}, {'Z', 0, 1, 1}, {'[', 0, 0, 1},
        {'`', 0, 0, 1}, {'a', 0, 1, 1}, {'z', 0, 1, 1}, {'{', 0, 0, 1},
        {31, 0, 0, 0},  {32, 0, 0, 1},  {126, 0, 0, 1}, {127, 0, 0, 0},
        {'\t', 0, 0, 0}, {0, 0, 0, 0},  {0xC3, 0, 0, 0}, {0xFF, 0, 0, 0},
        {-1, 0, 0, 0},  {'5' + 256, 0, 0, 0}, {'A' - 256, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.c);
        EXPECT_EQ(is_ascii_digit(k.c), k.digit);
        EXPECT_EQ(is_ascii_alnum(k.c), k.alnum);
        EXPECT_EQ(is_printable_ascii(k.c), k.printable);
    }
}

TEST(Utf8SeqLength, LengthAnnouncedByLeadByte) {
    struct Case { unsigned char b; int length; };
    const Case cases[] = {
        {0x00, 1}, {'a', 1}, {0x7F, 1}, {0x80, -1}, {0xBF, -1}, {0xC3, 2}, {0xDF, 2},
        {0xE2, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 7}, {0xFF, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(static_cast<int>(k.b));
        EXPECT_EQ(utf8_seq_length(&k.b), k.length);
    }
    EXPECT_EQ(utf8_seq_length(nullptr), -1);
}

TEST(Utf8ByteSpan, CountsBytesOfLeadingCharactersWithoutPassingTheEnd) {
    struct Case { const char *text; int n; int span; };
    const Case cases[] = {
        {"a\xC3\xA9" "b", 2, 3},
        {"a\xC3\xA9" "b", 10, 4},
        {"a\xC3\xA9" "b", 0, 0},
        {"a\xC3\xA9" "b", -3, 0},
        {"", 5, 0},
        {"\xF0\x9F\x98\x80x", 1, 4},
        {"a\xE2", 2, 2},            // lead byte cut short by the end of the text
        {"\xE2" "ab", 1, 3},        // followers are not checked to be continuation bytes
        {"\x80x", 1, 1},            // a stray continuation byte takes itself only
        {"\xFF" "abcdefghi", 1, 8}, // 0xFF: eight leading ones
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto s = exact(k.text);
        EXPECT_EQ(utf8_byte_span(s.get(), k.n), k.span);
    }
    EXPECT_EQ(utf8_byte_span(nullptr, 3), 0);
}

TEST(Utf8CharIndex, FindsCharacterIndexAndRejectsMalformedText) {
    struct Case { const char *text; const char *ch; int index; };
    const Case cases[] = {
        {"x\xC3\xA9y", "y", 2},
        {"x\xC3\xA9y", "\xC3\xA9", 1},
        {"x\xC3\xA9y", "\xC3\xA9zz", 1}, // only the first character of ch counts
        {"\xF0\x9F\x98\x80" "a\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 0},
        {"abc", "z", -1},
        {"", "a", -1},
        {"abc", "", 0},
        {"", "", -1},
        {"\x80x", "x", -1},              // begins with a continuation byte
        {"a\xC3" "b", "b", -1},          // lead byte without its continuation byte
        {"a\xE2\x82", "b", -1},          // sequence cut short by the end of the text
        {"\xFFz", "z", -1},
        {"ab\x80", "b", 1},              // the match comes before the malformed byte
        {"\xF8\x88\x80\x80\x80z", "z", 1}, // five-byte sequences are walked over
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " / " + k.ch);
        auto s = exact(k.text);
        auto c = exact(k.ch);
        EXPECT_EQ(utf8_char_index(s.get(), c.get()), k.index);
    }
    EXPECT_EQ(utf8_char_index(nullptr, "a"), -1);
    EXPECT_EQ(utf8_char_index("a", nullptr), -1);
}

TEST(IsAsciiText, AnyHighByteMakesItNonAscii) {
    EXPECT_EQ(is_ascii_text(""), 1);
    EXPECT_EQ(is_ascii_text("plain text\t\x7F"), 1);
    EXPECT_EQ(is_ascii_text("caf\xC3\xA9"), 0);
    EXPECT_EQ(is_ascii_text("\x80"), 0);
    EXPECT_EQ(is_ascii_text(nullptr), 0);
}

TEST(Utf8DecodeChar, DecodesUpToFourBytesWithinAvailableBytes) {
    struct Case { std::string bytes; int avail; int value; int used; };
    const Case cases[] = {
        {"A", 1, 'A', 1},
        {"A", 5, 'A', 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xC3\xA9", 1, -1, 0},
        {"\xC3" "A", 2, -1, 0},              // no continuation byte
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xE2\x82\xAC", 2, -1, 0},
        {"\xE2\x82" "A", 3, -1, 0},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xF0\x9F\x98\x80", 3, -1, 0},
        {"\xF0\x9F\x98" "A", 4, -1, 0},
        {"\xF8\x88\x80\x80\x80", 5, -1, 0},  // five-byte lead
        {"\xC0\x80", 2, 0, 2},               // overlong form comes back as decoded
        {"\xED\xA0\x80", 3, 0xD800, 3},      // so does a surrogate
        {"\x80\x80", 2, 0, 2},               // first byte not checked to be a lead byte
        {"A", 0, -1, 0},
        {"A", -2, -1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.bytes + " avail " + std::to_string(k.avail));
        // Exactly the available bytes on the heap: reading one more is an error.
        const std::size_t size = k.avail > 0 ? static_cast<std::size_t>(k.avail) : 1;
        std::unique_ptr<unsigned char[]> p(new unsigned char[size]());
        std::memcpy(p.get(), k.bytes.data(), std::min(size, k.bytes.size()));
        int len = k.avail;
        EXPECT_EQ(utf8_decode_char(p.get(), &len), k.value);
        EXPECT_EQ(len, k.used);
    }
    int len = 3;
    EXPECT_EQ(utf8_decode_char(nullptr, &len), -1);
    EXPECT_EQ(len, 0);
    const unsigned char a = 'a';
    EXPECT_EQ(utf8_decode_char(&a, nullptr), -1);
}

TEST(Utf8ValidLength, WholeTextOrMinusOne) {
    struct Case { const char *text; int length; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xF0\x9F\x98\x80" "a", 5},
        {"x\xC3\xA9\xE2\x82\xAC", 6},
        {"\xC0\x80", 2},            // overlong, but well formed as far as lengths go
        {"\x80", -1},
        {"a\xC3", -1},              // cut short by the end of the text
        {"\xE2\x82", -1},
        {"\xC3(", -1},
        {"\xE2\x82(", -1},
        {"\xF8\x88\x80\x80\x80", -1}, // five-byte sequence
        {"\xFE\x80\x80\x80\x80\x80\x80", -1},
        {"\xFF", -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto s = exact(k.text);
        EXPECT_EQ(utf8_valid_length(s.get()), k.length);
    }
    EXPECT_EQ(utf8_valid_length(nullptr), -1);
}

}  // namespace
