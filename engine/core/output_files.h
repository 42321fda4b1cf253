// Output files of one transfer: each is written to a private temporary file beside its target and
// renamed into place on commit, or removed on rollback, so that a failed transfer leaves every
// existing file as it was.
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

    bool empty() const { return files_.empty(); }
    const std::vector<std::string> &targets() const { return targets_; }

private:
    struct Pending {
        std::FILE *stream = nullptr;
        std::string temp_path;
        std::string final_path;
        bool is_stdout = false;
        std::unique_ptr<char[]> buffer;  // the stream's buffer, freed after the stream is closed
    };
    std::vector<Pending> files_;
    std::vector<std::string> targets_;
    std::vector<std::string> protected_;
};

}  // namespace qxe
