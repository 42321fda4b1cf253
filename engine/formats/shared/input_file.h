// The input file of a reader that reads the file itself: the check that the path names a file,
// then the file opened for reading, each failure a status that names the path.
#pragma once

#include <cstdio>
#include <string>

#include "engine/core/status.h"

namespace qxe {

// The file at `path` opened "rb"; nullptr with `st` set when the path names no file ("no such
// file", also for a folder) or the file cannot be opened (the system's reason).
std::FILE *open_input_file(const std::string &path, Status &st);

}  // namespace qxe
