/* text_nocase.cpp - texts compared without regard to the case of ASCII letters. */
#include "common/text_nocase.h"

// Texts are compared in place, byte by byte, with both sides folded through ascii_lower. The
// counted form rejects unequal lengths first, while the zero-terminated forms find the end as they
// go.
extern "C" int ascii_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

extern "C" int text_equal_nocase_n(const char *a, size_t na, const char *b, size_t nb)
{
    // Null pointers pass when both counts are 0, so two empty views without data compare equal.
    if (na != nb || (na != 0 && (a == NULL || b == NULL)))
        return 0;
    for (size_t i = 0; i < na; i++) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return 0;
    }
    return 1;
}

extern "C" int text_equal_nocase(const char *a, const char *b)
{
    if (a == NULL || b == NULL)
        return 0;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_lower(static_cast<unsigned char>(*a)) != ascii_lower(static_cast<unsigned char>(*b)))
            return 0;
    }
    // One text has ended here: "ab" against "abc" compares 0 with 'c' and gives 0.
    return *a == *b;
}

extern "C" int text_starts_nocase(const char *text, const char *prefix)
{
    if (text == NULL || prefix == NULL)
        return 0;
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (*text == '\0' ||
            ascii_lower(static_cast<unsigned char>(*text)) != ascii_lower(static_cast<unsigned char>(*prefix)))
            return 0;
    }
    return 1;
}
