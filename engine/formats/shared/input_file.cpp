/*
 * Turns a path into an open binary stream or a failure status.
 */
#include "engine/formats/shared/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qxe {

std::FILE *open_input_file(const std::string &path, Status &st) {
    std::error_code ec;
    // With `ec` the check does not throw: a path whose status cannot be read also counts as not
    // found.
    if (!std::filesystem::is_regular_file(path, ec)) {
        st = read_failure(Error::kNotFound, path, "no such file");
        return nullptr;
    }
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) st = read_failure(Error::kNoAccess, path, std::strerror(errno));
    return f;
}

}  // namespace qxe
