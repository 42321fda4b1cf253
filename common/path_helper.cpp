// The parts of a path, and a path copied into a fixed buffer (see path_helper.h).
#include "common/path_helper.h"

#include <cstring>

extern "C" int copy_path_to_dir(char *dst, int size, int to_dir, const char *src) {
    if (dst == nullptr || size < 1) return 0;
    std::memset(dst, 0, static_cast<size_t>(size));
    if (src == nullptr) return 0;

    size_t len = std::strlen(src);
    if (len > static_cast<size_t>(size) - 1) len = static_cast<size_t>(size) - 1;
    std::memcpy(dst, src, len);

    if (to_dir != 0) {
        // Clear backwards up to the last '/', but never the first two characters.
        for (size_t i = len; i > 2 && dst[i - 1] != '/'; --i) dst[i - 1] = '\0';
    }
    return 0;
}

extern "C" const char *path_file_part(const char *path)
{
    if (path == nullptr)
        return nullptr;
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

extern "C" const char *path_extension_dot(const char *path)
{
    const char *file = path_file_part(path);
    return file != nullptr ? strrchr(file, '.') : nullptr;
}
