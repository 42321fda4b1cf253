// Texts compared without regard to ASCII case.
#include <gtest/gtest.h>

#include "common/text_nocase.h"

// Both orders of "copy" and "cop" are tried, so the end of either text must count as a difference.
// A null on either side makes the answer false.
TEST(TextNocase, EqualityFoldsAsciiLettersOnly)
{
    EXPECT_TRUE(text_equal_nocase("Copy", "cOPY"));
    EXPECT_TRUE(text_equal_nocase("", ""));
    EXPECT_FALSE(text_equal_nocase("copy", "cop"));
    EXPECT_FALSE(text_equal_nocase("cop", "copy"));
    EXPECT_FALSE(text_equal_nocase("\xc3\xa9", "\xc3\x89"));  // é and É: not ASCII, compared as bytes
    EXPECT_FALSE(text_equal_nocase("[", "{"));                // '[' + 32 is '{': only letters fold
    EXPECT_FALSE(text_equal_nocase(nullptr, "x"));
    EXPECT_FALSE(text_equal_nocase("x", nullptr));

    // The lengths decide where these texts end, so the zero byte inside the four bytes does not
    // stop the comparison and the final c and C still have to match.
    EXPECT_TRUE(text_equal_nocase_n("AB\0c", 4, "ab\0C", 4));
    EXPECT_FALSE(text_equal_nocase_n("ab", 2, "abc", 3));
    EXPECT_TRUE(equal_nocase(std::string_view("SAV"), "sav"));
}

TEST(TextNocase, PrefixIsWholeAndCaseless)
{
    EXPECT_TRUE(text_starts_nocase("INLINE x", "inline "));
    EXPECT_TRUE(text_starts_nocase("inline ", "inline "));
    EXPECT_TRUE(text_starts_nocase("anything", ""));
    EXPECT_FALSE(text_starts_nocase("in", "inline "));
    // The prefix ends in a blank, and a tab does not stand in for it.
    EXPECT_FALSE(text_starts_nocase("inline\tx", "inline "));
    EXPECT_FALSE(text_starts_nocase(nullptr, "inline "));
    EXPECT_FALSE(text_starts_nocase("inline ", nullptr));
    EXPECT_TRUE(starts_with_nocase("Stata/SE", "stata"));
    EXPECT_FALSE(starts_with_nocase("st", "stata"));
}
