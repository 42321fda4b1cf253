// The path macros of file names in the settings: %ipath% and %iname% stand for the folder and
// the base name of the transfer's input, %opath% and %oname% for those of its output.
#pragma once

#include <string>

namespace qxe {

// The folder of `path` without its final '/' ("." for a bare name, "/" at the root) and its file
// name without the extension: what %ipath% and %iname% stand for.
void split_path(const std::string &path, std::string &folder, std::string &name);

// Replaces each macro of `text` (in any letter case) by its part of `input` or `output`, as
// split_path gives them. A macro whose file is "" becomes nothing; the first such macro is
// named in *missing (when not null) and the result is false.
bool expand_path_macros(const std::string &text, const std::string &input, const std::string &output,
                        std::string &out, std::string *missing = nullptr);

}  // namespace qxe
