// Output files of one transfer: each is written to a private temporary file beside its target and
// moved into place on commit, or removed on rollback, so that a failed transfer leaves every
// existing file as it was.
//
// The temporary is an unnamed file where the file system can make one (it vanishes with the
// process whatever ends it) and is given a name only at commit. Elsewhere it has a name no longer
// than its target's, is locked while it is written, and is removed by a signal handler or, after
// a kill, at the next write of the same output. A target that is a symbolic link is written
// through the link; one that is not a regular file, or that may not be written, is refused.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace qxe {

class TransactionalOutputFiles final : public OutputFiles {
public:
    TransactionalOutputFiles() = default;
    ~TransactionalOutputFiles() override;  // rolls back whatever was not committed
    TransactionalOutputFiles(const TransactionalOutputFiles &) = delete;
    TransactionalOutputFiles &operator=(const TransactionalOutputFiles &) = delete;

    std::FILE *create(const std::string &final_path, std::string &error) override;
    bool exists(const std::string &final_path) const override;

    // Flushes and closes every file and renames each into place. On the first failure the
    // remaining temporaries are removed and the message says which file failed.
    bool commit(std::string &error);
    // Closes and removes every temporary; no target is touched.
    void rollback();

    // A file that no output may replace (the input being read).
    void protect(const std::string &path) { protected_.push_back(path); }

    // Writes under a temporary name even where an unnamed file could be made (the road of file
    // systems without unnamed files; tests take it on purpose).
    void use_named_temporaries() { named_only_ = true; }

    bool empty() const { return files_.empty(); }
    const std::vector<std::string> &targets() const { return targets_; }

private:
    struct Pending {
        std::FILE *stream = nullptr;
        std::string temp_path;   // the named temporary; empty while an unnamed file has no name
        std::string final_path;  // the file that is replaced (a link's target)
        bool is_stdout = false;
        int cleanup_slot = -1;   // its entry for the signal handler
        std::unique_ptr<char[]> buffer;  // the stream's buffer, freed after the stream is closed
    };
    bool name_unnamed(Pending &p, std::string &error);
    void forget_name(Pending &p);
    std::vector<Pending> files_;
    std::vector<std::string> targets_;
    std::vector<std::string> protected_;
    bool named_only_ = false;
};

// A scratch file for a library that opens its files by name only (the HDF5 library under a 7.3
// MAT-file cannot work in an unnamed file): made beside the output `target` under a name of the
// target's temporaries, removed by the signal handler and by the destructor. It is known to be in
// use by a lock of its open file description, which the library's own locks of the file do not
// meet; after a kill the next write of the same output removes it.
class NamedScratchFile {
public:
    NamedScratchFile() = default;
    ~NamedScratchFile();
    NamedScratchFile(const NamedScratchFile &) = delete;
    NamedScratchFile &operator=(const NamedScratchFile &) = delete;

    // False with the system's reason in `error`.
    bool open(const std::string &target, std::string &error);
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    int cleanup_slot_ = -1;
};

// The file a write to `path` replaces: `path` with its symbolic links followed (the last one may
// point at a file that does not exist yet). Empty after a loop of links.
std::string resolve_output_target(const std::string &path);

// Whether `name` (a file name without folder) is a temporary made for an output named `target`
// (ditto): the current form and the form of earlier versions.
bool is_temporary_name_of(const std::string &name, const std::string &target);

}  // namespace qxe
