// The input file of a reader that reads the file itself: the check that the path names a file,
// then the file opened for reading, each failure a status that names the path.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/driver.h"
#include "engine/core/status.h"

namespace qxe {

// The file at `path` opened "rb"; nullptr with `st` set when the path names no file ("no such
// file", also for a folder) or the file cannot be opened (the system's reason).
std::FILE *open_input_file(const std::string &path, Status &st);

// A reader R made on the file at `path` (R(path, file), R owning the file) that has read its
// header (R::open(ctx)); nullptr with `st` set when the file cannot be opened or its header read.
template <class R>
std::unique_ptr<Reader> open_file_reader(const std::string &path, DriverContext &ctx, Status &st) {
    std::FILE *f = open_input_file(path, st);
    if (f == nullptr) return nullptr;
    auto reader = std::make_unique<R>(path, f);
    st = reader->open(ctx);
    if (!st) return nullptr;
    return reader;
}

}  // namespace qxe
