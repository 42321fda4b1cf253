// A fuzz input as a file: the readers open paths, so every input is written to a private
// temporary file that is removed when the object goes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx_fuzz {

class InputFile {
public:
    // `suffix` ends the file's name (".wb1"), for the readers that tell formats by it.
    InputFile(const uint8_t *data, size_t size, const std::string &suffix = "") {
        std::string path = "/tmp/qx-fuzz-XXXXXX" + suffix;
        const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
        if (fd < 0) return;
        path_ = path;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        written_ = done == size;
    }
    ~InputFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // False when the file could not be created or filled (then the input is skipped).
    bool ok() const { return written_; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    bool written_ = false;
};

}  // namespace qx_fuzz
