/* path_parts.cpp - folder, extension and base of a file name. */
#include "qx/transfers/path_parts.h"

#include <cstring>

namespace {

const char *extension_dot(const char *path)
{
    const char *file = strrchr(path, '/');
    file = file != nullptr ? file + 1 : path;
    return strrchr(file, '.');
}

} // namespace

std::string folder_of(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

std::string extension_of(const char *path)
{
    const char *dot = extension_dot(path);
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

std::string dotted_extension_of(const char *path)
{
    const char *dot = extension_dot(path);
    return dot != nullptr ? std::string(dot) : std::string();
}

std::string strip_extension(const char *file)
{
    const char *dot = strrchr(file, '.');
    return dot != nullptr ? std::string(file, static_cast<size_t>(dot - file)) : std::string(file);
}
