// File access by UTF-8 path.
#include "common/utf8_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// True when text with its terminator fits in limit bytes; reads at most limit bytes of it.
bool fits(const char *text, std::size_t limit) { return strnlen(text, limit) < limit; }

// Checks a path argument; sets errno and returns false when it cannot be used.
bool usable_path(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (!fits(path, PATH_MAX)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

FILE *utf8_fopen(const char *path, const char *mode) {
    if (!usable_path(path)) return nullptr;
    if (mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    if (!fits(mode, UTF8_FILE_MODE_MAX + 1)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return std::fopen(path, mode);
}

int utf8_access(const char *path, int mode) {
    if (!usable_path(path)) return -1;
    int how;
    switch (mode) {
    case 0: how = F_OK; break;
    case 2: how = W_OK; break;
    case 4: how = R_OK; break;
    case 6: how = R_OK | W_OK; break;
    default: errno = EINVAL; return -1;
    }
    return access(path, how) == 0 ? 0 : -1;
}

int utf8_remove(const char *path) {
    if (!usable_path(path)) return -1;
    // unlink, not remove: a folder is never deleted through this call.
    return unlink(path) == 0 ? 0 : -1;
}

}  // extern "C"
