#include "engine/core/output_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/temporary_cleanup.h"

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

// A temporary's name: '.', the start of the target's name, '~' and random letters and digits, as
// long as the target's name (at least five bytes), so that any name the folder takes for the
// output also fits its temporary.
constexpr size_t kRandomMax = 6;
constexpr size_t kShortestTemporary = 5;

size_t temporary_length(size_t target_length) { return std::max(target_length, kShortestTemporary); }
size_t kept_prefix(size_t target_length) {
    size_t total = temporary_length(target_length);
    return total > kRandomMax + 2 ? total - kRandomMax - 2 : 0;
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string random_temporary_name(const std::string &target) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
    size_t total = temporary_length(target.size());
    size_t prefix = kept_prefix(target.size());
    std::string name = "." + target.substr(0, prefix) + "~";
    while (name.size() < total) name += kChars[generator() % (sizeof kChars - 1)];
    return name;
}

// Whether another open file description holds a lock of the kind NamedScratchFile takes.
bool held_by_description_lock(int fd) {
#ifdef F_OFD_GETLK
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
#else
    (void)fd;
    return false;
#endif
}

// Removes the temporaries of `target` that no living process holds: each writer keeps a lock on
// its temporary, which the system drops when the writer dies however it dies.
void remove_stale_temporaries(const std::string &target) {
    std::string folder = directory_of(target);
    std::string base = base_of(target);
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (!is_temporary_name_of(name, base)) continue;
        int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !held_by_description_lock(fd) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Holds an exclusive lock on each folder that receives finished files, so that two processes
// that write the same pair of files (a schema and its data) cannot interleave their moves.
class FolderLocks {
public:
    explicit FolderLocks(std::vector<std::string> folders) {
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const auto &f : folders) {
            int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            fds_.push_back(fd);
        }
    }
    ~FolderLocks() {
        for (int fd : fds_) ::close(fd);
    }
    FolderLocks(const FolderLocks &) = delete;
    FolderLocks &operator=(const FolderLocks &) = delete;

private:
    std::vector<int> fds_;
};

}  // namespace

std::string resolve_output_target(const std::string &path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return {};
        std::string to(link.data(), static_cast<size_t>(n));
        current = to[0] == '/' ? to : directory_of(current) + "/" + to;
    }
    return {};
}

bool is_temporary_name_of(const std::string &name, const std::string &target) {
    // Earlier versions: ".TARGET.qxtmp-XXXXXX".
    std::string old_form = "." + target + ".qxtmp-";
    if (name.size() == old_form.size() + 6 && name.compare(0, old_form.size(), old_form) == 0)
        return std::all_of(name.begin() + static_cast<long>(old_form.size()), name.end(), is_name_char);
    size_t prefix = kept_prefix(target.size());
    if (name.size() != temporary_length(target.size()) || name[0] != '.') return false;
    if (name.compare(1, prefix, target, 0, prefix) != 0 || name[1 + prefix] != '~') return false;
    return std::all_of(name.begin() + static_cast<long>(prefix + 2), name.end(), is_name_char);
}

NamedScratchFile::~NamedScratchFile() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    forget_temporary(cleanup_slot_);
    ::close(fd_);
}

bool NamedScratchFile::open(const std::string &target, std::string &error) {
    const std::string final_path = resolve_output_target(target);
    const std::string folder = directory_of(final_path.empty() ? target : final_path);
    const std::string base = base_of(final_path.empty() ? target : final_path);
    int fd = -1;
    std::string path;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = folder + "/" + random_temporary_name(base);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = file_failure(FileAccess::kWrite, target, {}, std::strerror(errno));
        return false;
    }
    cleanup_slot_ = remember_temporary(path);
#ifdef F_OFD_SETLK
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &lock);
#endif
    fd_ = fd;
    path_ = path;
    return true;
}

TransactionalOutputFiles::~TransactionalOutputFiles() { rollback(); }

bool TransactionalOutputFiles::exists(const std::string &final_path) const {
    if (final_path == "stdout") return false;
    struct stat st;
    return ::stat(final_path.c_str(), &st) == 0;
}

std::FILE *TransactionalOutputFiles::create(const std::string &requested, std::string &error) {
    if (requested.empty()) {
        error = "No output file name was given";
        return nullptr;
    }
    if (requested == "stdout") {
        files_.push_back(Pending{stdout, {}, requested, true, -1, nullptr});
        return stdout;
    }
    // A symbolic link stays a link: the file it points at is replaced.
    const std::string final_path = resolve_output_target(requested);
    if (final_path.empty()) {
        error = file_failure(FileAccess::kWrite, requested, {}, std::strerror(ELOOP));
        return nullptr;
    }
    for (const auto &p : files_) {
        if (p.final_path == final_path) {
            error = "The output file " + requested + " is written twice in one transfer";
            return nullptr;
        }
    }
    struct stat st;
    bool existed = ::stat(final_path.c_str(), &st) == 0;
    if (existed) {
        if (S_ISDIR(st.st_mode)) {
            error = "Cannot write " + requested + ": it is a folder";
            return nullptr;
        }
        // A device or a pipe would be replaced by a plain file: standard output is named "stdout".
        if (!S_ISREG(st.st_mode)) {
            error = "Cannot write " + requested + ": it is not a regular file";
            return nullptr;
        }
        for (const auto &p : protected_) {
            struct stat ps;
            if (::stat(p.c_str(), &ps) == 0 && ps.st_dev == st.st_dev && ps.st_ino == st.st_ino) {
                error = "The output file " + requested + " would replace the input file";
                return nullptr;
            }
        }
        // A file that is read-only (for this user, or for everybody, which binds the superuser too)
        // is kept, not replaced by a new one that the folder's permissions would allow.
        if (::access(final_path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
            error = file_failure(FileAccess::kWrite, requested, {}, std::strerror(EACCES));
            return nullptr;
        }
    }
    remove_stale_temporaries(final_path);

    const std::string folder = directory_of(final_path);
    const mode_t mode = existed ? (st.st_mode & 07777) : default_file_mode();
    std::string temp_path;
    int slot = -1;
    int fd = -1;
#ifdef O_TMPFILE
    if (!named_only_) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT)) {
            error = file_failure(FileAccess::kWrite, requested, {}, std::strerror(errno));
            return nullptr;
        }
    }
#endif
    if (fd < 0) {
        const std::string base = base_of(final_path);
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp_path = folder + "/" + random_temporary_name(base);
            fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            error = file_failure(FileAccess::kWrite, requested, {}, std::strerror(errno));
            return nullptr;
        }
        slot = remember_temporary(temp_path);
    }
    // Held until the file is closed, also by an unnamed file once it gets its name at commit: a
    // temporary whose lock can be taken belongs to no living writer.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    // The temporary is private while it is written; the finished file gets the usual permissions,
    // or those of the file it replaces.
    (void)::fchmod(fd, mode);
    std::FILE *f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        error = file_failure(FileAccess::kWrite, requested, {}, std::strerror(errno));
        ::close(fd);
        if (!temp_path.empty()) ::unlink(temp_path.c_str());
        forget_temporary(slot);
        return nullptr;
    }
    // The C library sizes a buffer it allocates itself by the file system's block (4 KB), whatever
    // size is asked for: the stream gets a buffer of its own.
    constexpr size_t kBufferBytes = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferBytes]);
    if (buffer != nullptr) std::setvbuf(f, buffer.get(), _IOFBF, kBufferBytes);
    files_.push_back(Pending{f, temp_path, final_path, false, slot, std::move(buffer)});
    return f;
}

// Gives an unnamed temporary a name beside its target, from which it is renamed into place.
bool TransactionalOutputFiles::name_unnamed(Pending &p, std::string &error) {
    if (!p.temp_path.empty()) return true;
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fileno(p.stream));
    const std::string folder = directory_of(p.final_path);
    const std::string base = base_of(p.final_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/" + random_temporary_name(base);
        if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            p.temp_path = name;
            p.cleanup_slot = remember_temporary(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = file_failure(FileAccess::kWrite, p.final_path, {}, std::strerror(errno));
    return false;
}

void TransactionalOutputFiles::forget_name(Pending &p) {
    forget_temporary(p.cleanup_slot);
    p.cleanup_slot = -1;
    p.temp_path.clear();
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
        if (p.stream == nullptr || !ok) continue;
        errno = 0;
        bool failed = std::ferror(p.stream) != 0;
        if (!failed && std::fflush(p.stream) != 0) failed = true;
        if (!failed && ::fsync(fileno(p.stream)) != 0 && errno != EINVAL) failed = true;
        if (failed) {
            error = file_failure(FileAccess::kWrite, p.final_path, {}, std::strerror(errno ? errno : EIO));
            ok = false;
        }
    }
    if (ok) {
        std::vector<std::string> folders;
        for (const auto &p : files_)
            if (!p.is_stdout) folders.push_back(directory_of(p.final_path));
        FolderLocks locks(folders);
        for (auto &p : files_) {
            if (p.is_stdout) continue;
            if (!name_unnamed(p, error)) {
                ok = false;
                break;
            }
        }
        for (auto &p : files_) {
            if (!ok || p.is_stdout) continue;
            if (::rename(p.temp_path.c_str(), p.final_path.c_str()) != 0) {
                error = "Cannot move the finished output into place as " + p.final_path + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            targets_.push_back(p.final_path);
            forget_name(p);
        }
    }
    for (auto &p : files_) {
        if (p.is_stdout || p.stream == nullptr) continue;
        if (std::fclose(p.stream) != 0 && ok) {
            error = file_failure(FileAccess::kWrite, p.final_path, {}, std::strerror(errno ? errno : EIO));
            ok = false;
        }
        p.stream = nullptr;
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
        forget_name(p);
    }
    files_.clear();
}

}  // namespace qxe
