// The writers' record spool.
#include "engine/formats/shared/row_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace qxe::rstat {

RowSpool::~RowSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

Status RowSpool::open(const std::string &output_path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::vector<std::string> dirs;
    const std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    dirs.push_back(parent.empty() ? std::string(".") : parent.string());
    const char *tmp = std::getenv("TMPDIR");
    dirs.push_back(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    for (const std::string &d : dirs) {
        // An unnamed file where the file system makes one: nothing is left if the process dies.
        int fd = -1;
#ifdef O_TMPFILE
        fd = ::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (fd < 0) {
            std::string tmpl = d + "/.qxspool-XXXXXX";
            fd = ::mkstemp(tmpl.data());
            if (fd < 0) continue;
            ::unlink(tmpl.c_str());
        }
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            ::close(fd);
            continue;
        }
        std::setvbuf(file_, nullptr, _IONBF, 0);  // the block is the buffer
        block_.assign(1u << 18, 0);
        pos_ = end_ = 0;
        reading_ = false;
        return Status::ok();
    }
    return Status::error(Error::kWrite, "Cannot create a temporary file for " + output_path);
}

bool RowSpool::flush_block() {
    if (pos_ > 0 && std::fwrite(block_.data(), 1, pos_, file_) != pos_) return false;
    pos_ = 0;
    return true;
}

bool RowSpool::put_bytes_across(const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        if (pos_ == block_.size() && !flush_block()) return false;
        const size_t k = std::min(n, block_.size() - pos_);
        std::memcpy(block_.data() + pos_, p, k);
        pos_ += k;
        p += k;
        n -= k;
    }
    return true;
}

bool RowSpool::get_bytes_across(void *data, size_t n) {
    char *p = static_cast<char *>(data);
    while (n > 0) {
        if (pos_ == end_) {
            end_ = std::fread(block_.data(), 1, block_.size(), file_);
            pos_ = 0;
            if (end_ == 0) return false;
        }
        const size_t k = std::min(n, end_ - pos_);
        if (p != nullptr) {
            std::memcpy(p, block_.data() + pos_, k);
            p += k;
        }
        pos_ += k;
        n -= k;
    }
    return true;
}

bool RowSpool::rewind() {
    if (file_ == nullptr) return false;
    if (!reading_ && !flush_block()) return false;
    reading_ = true;
    pos_ = end_ = 0;
    return std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
}

bool RowSpool::skip_string() {
    uint32_t len = 0;
    return get_bytes(&len, sizeof len) && get_bytes(nullptr, len);
}

bool RowSpool::skip_number() { return get_bytes(nullptr, 1 + sizeof(double)); }

Status open_spooled_output(const std::string &path, DriverContext &ctx, RowSpool &spool, std::FILE *&out) {
    Status st = spool.open(path);
    if (!st) return st;
    std::string error;
    out = ctx.files->create(path, error);
    if (out == nullptr) return error.empty() ? write_failure(Error::kWrite, path) : Status::error(Error::kWrite, error);
    return Status::ok();
}

Status RowSpool::failure(const std::string &path) {
    const int why = errno != 0 ? errno : EIO;
    return Status::error(Error::kWrite, "Cannot write the temporary file for " + path + ": " + std::strerror(why));
}

}  // namespace qxe::rstat
