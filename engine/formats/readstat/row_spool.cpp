// The writers' record spool.
#include "formats/readstat/row_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qxe::rstat {

// Keeps strings and numbers in a temporary file so that they can be written once and read back in
// sequence. After open succeeds, the put calls append values, and rewind then takes the stream to
// its start for the get and skip calls. Nothing stored marks a value's kind, so the reading side
// must ask for strings and numbers in the order they were put.
RowSpool::~RowSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

Status RowSpool::open(const std::string &output_path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::vector<std::string> dirs;
    const std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    // A bare name such as "out.sav" has no parent, so the current directory is tried first, before
    // TMPDIR or /tmp.
    dirs.push_back(parent.empty() ? std::string(".") : parent.string());
    const char *tmp = std::getenv("TMPDIR");
    dirs.push_back(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    for (const std::string &d : dirs) {
        std::string tmpl = d + "/.qxspool-XXXXXX";
        // Unlinking the name straight away leaves the open descriptor as the only hold on the
        // file: it disappears on close, even after a crash.
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) continue;
        ::unlink(tmpl.c_str());
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            ::close(fd);
            continue;
        }
        std::setvbuf(file_, nullptr, _IOFBF, 1u << 16);
        return Status::ok();
    }
    return Status::error(kErrWrite, "Cannot create a temporary file for " + output_path);
}

bool RowSpool::put_string(std::string_view s) {
    const uint32_t len = static_cast<uint32_t>(s.size());
    // The length precedes the bytes, with no terminator: "abc" takes 4 + 3 bytes, an empty string
    // just 4.
    return std::fwrite(&len, sizeof len, 1, file_) == 1 && (len == 0 || std::fwrite(s.data(), 1, len, file_) == len);
}

bool RowSpool::put_number(uint8_t missing, double value) {
    return std::fwrite(&missing, 1, 1, file_) == 1 && std::fwrite(&value, sizeof value, 1, file_) == 1;
}

bool RowSpool::rewind() {
    // A C stream needs a flush or seek between writing and reading.
    return file_ != nullptr && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
}

bool RowSpool::get_string(std::string &s) {
    uint32_t len = 0;
    if (std::fread(&len, sizeof len, 1, file_) != 1) return false;
    s.resize(len);
    return len == 0 || std::fread(s.data(), 1, len, file_) == len;
}

bool RowSpool::get_number(uint8_t &missing, double &value) {
    return std::fread(&missing, 1, 1, file_) == 1 && std::fread(&value, sizeof value, 1, file_) == 1;
}

bool RowSpool::skip_string() {
    uint32_t len = 0;
    return std::fread(&len, sizeof len, 1, file_) == 1 && std::fseek(file_, static_cast<long>(len), SEEK_CUR) == 0;
}

bool RowSpool::skip_number() { return std::fseek(file_, 1 + sizeof(double), SEEK_CUR) == 0; }

Status RowSpool::failure(const std::string &path) {
    return Status::error(kErrWrite, "Cannot write the temporary file for " + path);
}

}  // namespace qxe::rstat
