/* text_nocase.h - texts compared without regard to the case of ASCII letters.
 *
 * Letters are folded as in the C locale whatever the process locale is; bytes outside ASCII
 * (the parts of UTF-8 characters) compare as they are. Both programs and the engine use these
 * for command words, keywords, option values, variable names and file extensions. */
#ifndef QX_TEXT_NOCASE_H
#define QX_TEXT_NOCASE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The byte c with an ASCII capital letter made small. */
int ascii_lower(int c);

/* 1 when a and b are equal without regard to ASCII case; 0 when they differ or either is NULL. */
int text_equal_nocase(const char *a, const char *b);

/* The same for the na bytes at a and the nb bytes at b (either may hold NUL bytes). */
int text_equal_nocase_n(const char *a, size_t na, const char *b, size_t nb);

/* 1 when text begins with the whole of prefix without regard to ASCII case; 0 when a character
 * differs, text ends before prefix does, or either is NULL. */
int text_starts_nocase(const char *text, const char *prefix);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string_view>

/* The same tests on string views, for C++ callers. */
inline bool equal_nocase(std::string_view a, std::string_view b)
{
    return text_equal_nocase_n(a.data(), a.size(), b.data(), b.size()) != 0;
}
inline bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           text_equal_nocase_n(text.data(), prefix.size(), prefix.data(), prefix.size()) != 0;
}
#endif

#endif /* QX_TEXT_NOCASE_H */
