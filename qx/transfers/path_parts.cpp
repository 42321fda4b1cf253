/* path_parts.cpp - folder, extension and base of a file name, as strings. */
#include "qx/transfers/path_parts.h"

#include "common/path_helper.h"

std::string folder_of(const char *path)
{
    return std::string(path, static_cast<size_t>(path_file_part(path) - path));
}

std::string extension_of(const char *path)
{
    const char *dot = path_extension_dot(path);
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

std::string dotted_extension_of(const char *path)
{
    const char *dot = path_extension_dot(path);
    return dot != nullptr ? std::string(dot) : std::string();
}

std::string base_name_of(const char *path)
{
    const char *file = path_file_part(path);
    const char *dot = path_extension_dot(path);
    return dot != nullptr ? std::string(file, static_cast<size_t>(dot - file)) : std::string(file);
}
