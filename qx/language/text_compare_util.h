/* text_compare_util.h - small text tests shared by the commands. */
#ifndef QX_TEXT_COMPARE_UTIL_H
#define QX_TEXT_COMPARE_UTIL_H

/* 0 when text begins with the whole of prefix, compared character by character without regard
 * to case (C-locale lower-casing); -1 when either is NULL, a character differs, or text ends
 * before prefix does. */
int starts_with_nocase(const char *text, const char *prefix);

/* true when a and b are equal without regard to ASCII case; false when either is NULL. */
bool equals_nocase(const char *a, const char *b);

#endif
