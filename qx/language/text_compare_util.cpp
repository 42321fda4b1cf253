/* text_compare_util.cpp - case-insensitive text tests. */
#include "qx/language/text_compare_util.h"

namespace {

/* C-locale lower-casing, independent of the process locale. */
int lower_c(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

} // namespace

int starts_with_nocase(const char *text, const char *prefix)
{
    if (text == nullptr || prefix == nullptr)
        return -1;
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (*text == '\0')
            return -1;
        if (lower_c(static_cast<unsigned char>(*text)) != lower_c(static_cast<unsigned char>(*prefix)))
            return -1;
    }
    return 0;
}

bool equals_nocase(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower_c(static_cast<unsigned char>(*a)) != lower_c(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}
