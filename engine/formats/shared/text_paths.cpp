#include "engine/formats/shared/text_paths.h"

#include "common/path_helper.h"

namespace qxe {

std::string replace_extension(const std::string &path, const std::string &ext) {
    const char *file = path_file_part(path.c_str());
    const char *dot = path_extension_dot(path.c_str());
    if (dot == nullptr || dot == file) return path + ext;  // none, or a name that begins with its dot
    return path.substr(0, static_cast<size_t>(dot - path.c_str())) + ext;
}

std::string folder_of_path(const std::string &path) {
    return path.substr(0, static_cast<size_t>(path_file_part(path.c_str()) - path.c_str()));
}

std::string file_name_of_path(const std::string &path) { return path_file_part(path.c_str()); }

}  // namespace qxe
