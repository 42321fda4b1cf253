// Substring replacement, %XX escaping and formatting into a buffer.
#include "common/text_replace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The length argument works both ways: it holds the input's length before the call and the
// result's length after it. For "aaa" with "aa" replaced by "b", the first two letters match and
// the single one left is copied, which gives "ba" and 2.
TEST(StrReplaceAll, ReplacesEveryOccurrenceAndReportsLength) {
    struct Case { const char *in, *what, *with, *out; unsigned len; };
    const Case cases[] = {
        {"100%", "%", "%%", "100%%", 5},
        {"x%y", "%", "%%", "x%%y", 4},
        {"%a%%b%", "%", "%%", "%%a%%%%b%%", 10},
        {"aaa", "aa", "b", "ba", 2},           // left to right, no overlap
        {"abab", "ab", "abab", "abababab", 8}, // a replacement is not searched again
        {"one two one", "one", "", " two ", 5},
        {"xyz", "xyz", "longer text", "longer text", 11},
        {"caf\xC3\xA9 caf\xC3\xA9", "\xC3\xA9", "e", "cafe cafe", 9},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.in);
        std::string in = k.in;
        char out[64];
        // With the buffer full of '#', a missing terminator would show up as extra characters in
        // the text comparison.
        std::memset(out, '#', sizeof out);
        unsigned len = static_cast<unsigned>(in.size());
        EXPECT_EQ(str_replace_all(in.data(), out, k.what, k.with, &len), out);
        EXPECT_STREQ(out, k.out);
        EXPECT_EQ(len, k.len);
        EXPECT_EQ(in, k.in);
    }
}

// When the searched text is absent, empty or null, the returned pointer is the input itself and
// the output buffer is not written. A caller must therefore go on with the returned pointer and
// not with its own buffer.
TEST(StrReplaceAll, NothingToReplaceReturnsInputUntouched) {
    char in[] = "no percent here";
    char out[32] = "untouched";
    for (const char *what : {"%", "", static_cast<const char *>(nullptr)}) {
        unsigned len = 15;
        EXPECT_EQ(str_replace_all(in, out, what, "%%", &len), in);
        EXPECT_EQ(len, 15u);
        EXPECT_STREQ(out, "untouched");
    }
}

TEST(StrReplaceAll, CallerMayIgnoreTheLength) {
    char in[] = "50% of 80%";
    char out[32];
    // The input has 10 characters but 0 is passed as its length, and the result is still complete,
    // so the replacement does not depend on the incoming value.
    unsigned len = 0;
    EXPECT_STREQ(str_replace_all(in, out, "%", "%%", &len), "50%% of 80%%");
    EXPECT_STREQ(str_replace_all(in, out, "%", "%%", nullptr), "50%% of 80%%");
}

TEST(StrReplaceAll, BadArgumentsGiveNull) {
    char in[] = "a%b";
    char out[16];
    unsigned len = 3;
    EXPECT_EQ(str_replace_all(nullptr, out, "%", "%%", &len), nullptr);
    EXPECT_EQ(str_replace_all(in, nullptr, "%", "%%", &len), nullptr);
    EXPECT_EQ(len, 3u);
    // A null replacement counts as an empty one and deletes each match, unlike a null input or
    // output, which is refused with the length left at 3.
    EXPECT_STREQ(str_replace_all(in, out, "%", nullptr, &len), "ab");
}

TEST(PercentEscape, EscapesExactlySixCharacters) {
    for (int c = -1; c < 256; ++c) {
        // The test for c > 0 is needed because strchr also finds the terminator, so 0 would
        // otherwise count as a listed character.
        const bool listed = c > 0 && std::strchr("&-.=_~", c) != nullptr;
        EXPECT_EQ(is_percent_escape_char(c), listed ? 1 : 0) << c;
    }
}

// The percent sign is passed through as it is, so a text that already holds "%3D" comes out the
// same as an escaped '='. The tightest case for the buffer is "~~~", where all three bytes grow to
// three each and fill 9 bytes plus the terminator.
TEST(PercentEscape, EscapesIntoCallerBuffer) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"a=b&c_d.e~f-g h/", "a%3Db%26c%5Fd%2Ee%7Ef%2Dg h/"},
        {"", ""},
        {"100% caf\xC3\xA9?", "100% caf\xC3\xA9?"},
        {"~~~", "%7E%7E%7E"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.in);
        // Exactly three bytes per input byte plus the terminator.
        const std::size_t size = 3 * std::strlen(k.in) + 1;
        std::unique_ptr<char[]> out(new char[size]);
        EXPECT_EQ(percent_escape_text(out.get(), k.in), out.get());
        EXPECT_STREQ(out.get(), k.out);
    }
    char out[4] = "xyz";
    EXPECT_STREQ(percent_escape_text(out, nullptr), "");
    EXPECT_EQ(percent_escape_text(nullptr, "a"), nullptr);
}

TEST(FormatIntoBuffer, FormatsWithPrintfRules) {
    char out[128];
    EXPECT_EQ(format_into_buffer(out, "%sChecking and changing var. types after the optimization step",
                                 "Info:\t"),
              out);
    EXPECT_STREQ(out, "Info:\tChecking and changing var. types after the optimization step");
    // "ab" is padded on the right to four places, 3.14159 is rounded to 3.1 and filled with zeros
    // to five places, and 255 is printed as hexadecimal ff.
    EXPECT_STREQ(format_into_buffer(out, "%-4s|%05.1f|%x|%%", "ab", 3.14159, 255), "ab  |003.1|ff|%");
    EXPECT_STREQ(format_into_buffer(out, nullptr), "");
    EXPECT_EQ(format_into_buffer(nullptr, "x"), nullptr);
}

}  // namespace
