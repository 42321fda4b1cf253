#include "qx/language/password_mask.h"

#include <cstring>

#include "common/text_nocase.h"

std::string mask_passwords(const char *text)
{
    std::string out;
    if (text == nullptr)
        return out;
    const char *s = text;
    while (*s != '\0') {
        size_t key_length = 0;
        bool at_key = s == text || s[-1] == ';' || s[-1] == ' ' || s[-1] == '\t' || s[-1] == '"' ||
                      s[-1] == '\'';
        if (at_key) {
            if (text_starts_nocase(s, "pwd="))
                key_length = 4;
            else if (text_starts_nocase(s, "password="))
                key_length = 9;
        }
        if (key_length == 0) {
            out += *s++;
            continue;
        }
        out.append(s, key_length);
        out += QX_PASSWORD_MASK;
        s += key_length;
        if (*s == '{') {
            /* A braced value may hold ';'; "}}" inside it is one brace. */
            s++;
            while (*s != '\0') {
                if (*s == '}' && s[1] == '}') {
                    s += 2;
                    continue;
                }
                if (*s == '}') {
                    s++;
                    break;
                }
                s++;
            }
        } else {
            while (*s != '\0' && *s != ';' && *s != '"' && *s != '\'')
                s++;
        }
    }
    return out;
}
