#include "engine/core/output_files.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxe {

namespace {

std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Permissions a newly created file would get from the process umask.
mode_t default_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TransactionalOutputFiles::~TransactionalOutputFiles() { rollback(); }

bool TransactionalOutputFiles::exists(const std::string &final_path) const {
    if (final_path == "stdout") return false;
    struct stat st;
    return ::stat(final_path.c_str(), &st) == 0;
}

std::FILE *TransactionalOutputFiles::create(const std::string &final_path, std::string &error) {
    if (final_path.empty()) {
        error = "No output file name was given";
        return nullptr;
    }
    if (final_path == "stdout") {
        files_.push_back(Pending{stdout, {}, final_path, true, nullptr});
        return stdout;
    }
    for (const auto &p : files_) {
        if (p.final_path == final_path) {
            error = "The output file " + final_path + " is written twice in one transfer";
            return nullptr;
        }
    }
    struct stat st;
    if (::stat(final_path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "Cannot write " + final_path + ": it is a folder";
            return nullptr;
        }
        for (const auto &p : protected_) {
            struct stat ps;
            if (::stat(p.c_str(), &ps) == 0 && ps.st_dev == st.st_dev && ps.st_ino == st.st_ino) {
                error = "The output file " + final_path + " would replace the input file";
                return nullptr;
            }
        }
    }
    std::string temp = directory_of(final_path) + "/." + base_of(final_path) + ".qxtmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = file_failure(FileAccess::kWrite, final_path, {}, std::strerror(errno));
        return nullptr;
    }
    // mkstemp makes the file private; the finished file gets the usual permissions, or those of
    // the file it replaces.
    mode_t mode = ::stat(final_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : default_file_mode();
    (void)::fchmod(fd, mode);
    std::FILE *f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        error = file_failure(FileAccess::kWrite, final_path, {}, std::strerror(errno));
        ::close(fd);
        ::unlink(name.data());
        return nullptr;
    }
    // The C library sizes a buffer it allocates itself by the file system's block (4 KB), whatever
    // size is asked for: the stream gets a buffer of its own.
    constexpr size_t kBufferBytes = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferBytes]);
    if (buffer != nullptr) std::setvbuf(f, buffer.get(), _IOFBF, kBufferBytes);
    files_.push_back(Pending{f, std::string(name.data()), final_path, false, std::move(buffer)});
    return f;
}

bool TransactionalOutputFiles::commit(std::string &error) {
    bool ok = true;
    for (auto &p : files_) {
        if (p.is_stdout) {
            if (std::fflush(stdout) != 0 && ok) {
                error = file_failure(FileAccess::kWrite, "standard output", {}, std::strerror(errno));
                ok = false;
            }
            continue;
        }
        if (p.stream != nullptr) {
            bool failed = std::ferror(p.stream) != 0;
            if (std::fflush(p.stream) != 0) failed = true;
            if (!failed && ::fsync(fileno(p.stream)) != 0 && errno != EINVAL) failed = true;
            if (std::fclose(p.stream) != 0) failed = true;
            p.stream = nullptr;
            if (failed && ok) {
                error = file_failure(FileAccess::kWrite, p.final_path, {}, std::strerror(errno ? errno : EIO));
                ok = false;
            }
        }
    }
    if (ok) {
        for (auto &p : files_) {
            if (p.is_stdout) continue;
            if (::rename(p.temp_path.c_str(), p.final_path.c_str()) != 0) {
                error = "Cannot move the finished output into place as " + p.final_path + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            targets_.push_back(p.final_path);
            p.temp_path.clear();
        }
    }
    if (!ok) rollback();
    files_.clear();
    return ok;
}

void TransactionalOutputFiles::rollback() {
    for (auto &p : files_) {
        if (p.is_stdout) continue;
        if (p.stream != nullptr) std::fclose(p.stream);
        p.stream = nullptr;
        if (!p.temp_path.empty()) ::unlink(p.temp_path.c_str());
    }
    files_.clear();
}

}  // namespace qxe
