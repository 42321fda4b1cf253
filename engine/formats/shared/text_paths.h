// The parts of a path that text formats use to name a companion file (a schema beside its data,
// data beside its schema). Only '/' separates folders.
#pragma once

#include <string>

namespace qxe {

// Replaces the extension of the file name in `path` (the text after its last '.') by `ext`
// (with its dot); appends it when the name has no extension.
std::string replace_extension(const std::string &path, const std::string &ext);
// The folder part of a path with its trailing '/', "" when there is none.
std::string folder_of_path(const std::string &path);
// The file-name part of a path.
std::string file_name_of_path(const std::string &path);

}  // namespace qxe
