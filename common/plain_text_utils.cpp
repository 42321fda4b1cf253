// Text and file routines of the plain-text utility module (see plain_text_utils.h).
#include "common/plain_text_utils.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "common/utf8_file.h"

extern "C" const double *store_double_as_float(float *out, const double *in) {
    if (out == nullptr || in == nullptr) return in;
    const double d = *in;
    // Converting a finite double beyond the float range is undefined in C++; give what IEEE
    // rounding to nearest gives: the largest float up to half a unit beyond it, else infinity.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
        const double halfway = 0x1.ffffffp127;
        const float magnitude = std::fabs(d) < halfway ? FLT_MAX : HUGE_VALF;
        *out = d > 0 ? magnitude : -magnitude;
    } else {
        *out = static_cast<float>(d);
    }
    return in;
}

extern "C" char *copy_text_255(char *dst, const char *src) {
    if (dst == nullptr || src == nullptr) return dst;
    for (int i = 0; i < 255; ++i) {
        dst[i] = src[i];
        if (src[i] == '\0') break;
    }
    return dst;
}

extern "C" char *copy_text_n(char *dst, const char *src, int n) {
    if (dst == nullptr) return dst;
    if (n < 0) n = 0;
    if (src == nullptr) {
        std::memset(dst, 0, static_cast<size_t>(n) + 1);
        return dst;
    }
    std::strncpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
    return dst;
}

extern "C" char *trim_trailing_blanks(char *s, int len) {
    if (s == nullptr) return s;
    if (len < 0) len = 0;
    s[len] = '\0';
    while (len > 0 && s[len - 1] == ' ') s[--len] = '\0';
    return s + len;
}

extern "C" char *prefix_char(char *s, int c) {
    if (s == nullptr) return s;
    const char ch = static_cast<char>(c);
    if (ch == '\0' || s[0] == ch) return s;
    // s holds 255 bytes: the text is at most 254 characters, and stays so.
    size_t len = strnlen(s, 254);
    if (len > 253) len = 253;
    std::memmove(s + 1, s, len);
    s[0] = ch;
    s[len + 1] = '\0';
    return s;
}

extern "C" int char_in_set(int c, const char *set) {
    if (set == nullptr) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(set);
    while (*p != '\0') {
        if (c == p[0]) return 1;
        if (p[1] == '-' && p[2] != '\0') {
            if (c >= p[0] && c <= p[2]) return 1;
            p += 3;
        } else {
            ++p;
        }
    }
    return 0;
}

extern "C" char *filter_chars(char *s, int max, const char *set) {
    if (s == nullptr) return s;
    int i = 0;
    for (; i < max && s[i] != '\0'; ++i) {
        if (!char_in_set(static_cast<unsigned char>(s[i]), set)) s[i] = '_';
    }
    s[i] = '\0';
    return s + i;
}

extern "C" char *dup_text(const char *text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

extern "C" char *dup_text_into(char **slot, const char *text) {
    char *copy = dup_text(text);
    if (slot != nullptr) *slot = copy;
    return copy;
}

extern "C" void assign_text_copy(char **slot, const char *text, int owned) {
    if (slot == nullptr) return;
    char *old = *slot;
    if (old == text || (old != nullptr && text != nullptr && std::strcmp(old, text) == 0)) return;
    // Copy before freeing: text may lie inside the old text.
    *slot = dup_text(text);
    if (owned != 0) std::free(old);
}

extern "C" char *current_dir_without_drive(char *out) {
    if (out == nullptr) return out;
    char dir[CURRENT_DIR_SIZE];
    out[0] = '\0';
    // getcwd fails (ERANGE) for a directory longer than the buffer; out then stays empty.
    if (getcwd(dir, sizeof dir) == nullptr) return out;
    const char *slash = std::strchr(dir, '/');
    if (slash != nullptr) std::memmove(out, slash, std::strlen(slash) + 1);
    return out;
}

extern "C" int remove_file_by_path(const char *path) {
    return utf8_remove(path) == 0 ? 0 : -1;
}

extern "C" int append_log_line(const char *format, int arg) {
    if (format == nullptr) return -1;
    FILE *f = utf8_fopen("qx.log", "a");
    if (f == nullptr) return -1;
    if (arg != 0) {
        std::fprintf(f, format, arg);
    } else {
        std::fputs(format, f);
    }
    std::fputc('\n', f);
    std::fclose(f);
    return 0;
}

extern "C" int find_file_in_folders(char *list, const char *name, int mode, char *out,
                                    int outsize) {
    if (list == nullptr || name == nullptr || out == nullptr) return -1;
    const size_t name_len = std::strlen(name);
    char candidate[FOLDER_CANDIDATE_SIZE];
    for (char *folder = std::strtok(list, ";"); folder != nullptr;
         folder = std::strtok(nullptr, ";")) {
        const size_t folder_len = std::strlen(folder);
        if (folder_len + 1 + name_len >= sizeof candidate) continue;  // cannot be built
        std::memcpy(candidate, folder, folder_len);
        candidate[folder_len] = '/';
        std::memcpy(candidate + folder_len + 1, name, name_len + 1);
        if (utf8_access(candidate, mode) == 0) {
            candidate[folder_len + 1] = '\0';
            copy_text_n(out, candidate, outsize);
            return 0;
        }
    }
    return -1;
}

extern "C" int read_line_from_stream(char *buf, int max, FILE *f, int *len) {
    if (buf == nullptr || f == nullptr || len == nullptr || max < 0) return -2;
    int n = 0;
    bool end_of_data = false;
    for (;;) {
        if (n > max) {  // buf holds max + 2 bytes: n is at most max + 1 here
            buf[n] = '\0';
            *len = n;
            return -3;
        }
        const int c = std::getc(f);
        if (c == EOF) {
            if (std::ferror(f)) {
                buf[n] = '\0';
                return -2;
            }
            end_of_data = true;
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            // CR LF is one line end; anything else after the CR belongs to the next line.
            const int next = std::getc(f);
            if (next != EOF && (next & 0x7F) != '\n') std::ungetc(next, f);
            break;
        }
        if (c == 26) {  // Ctrl-Z ends the data and stays in the stream
            std::ungetc(c, f);
            end_of_data = true;
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    if (end_of_data && n == 0) return -1;
    buf[n] = '\0';
    *len = n;
    return 0;
}
