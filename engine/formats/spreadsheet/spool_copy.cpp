/*
 * Flushes the spool, seeks to its start and moves it in 64 KiB blocks, stopping at the first
 * failure; blocks already written stay in `out`.
 */
#include "engine/formats/spreadsheet/spool_copy.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qxe::sheet {

namespace {

std::atomic<SpoolReadSeam> g_read_seam{nullptr};

// Takes errno before building the string can change it; zero gives `what` alone.
std::string reason(const char *what) {
    const int e = errno;
    return e != 0 ? std::string(what) + ": " + std::strerror(e) : std::string(what);
}

}  // namespace

void set_spool_read_seam(SpoolReadSeam seam) { g_read_seam.store(seam); }

bool copy_spool_file(std::FILE *spool, std::FILE *out, std::string &error) {
    // rewind() would clear the error of a failed flush of the last bytes: flush and seek instead.
    errno = 0;
    if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) {
        error = reason("a temporary file could not be completed");
        return false;
    }
    if (const SpoolReadSeam seam = g_read_seam.load()) seam(spool);
    char block[1 << 16];
    for (;;) {
        errno = 0;
        const size_t n = std::fread(block, 1, sizeof block, spool);
        if (n > 0 && std::fwrite(block, 1, n, out) != n) {
            error = reason("the disk refused the data");
            return false;
        }
        // A short block is the end or an error, told apart below; a spool of exactly 65,536 bytes
        // needs a second read, which gives 0.
        if (n < sizeof block) break;
    }
    if (std::ferror(spool)) {
        error = reason("a temporary file could not be read back");
        return false;
    }
    // `out` is not flushed here: bytes still in its buffer can fail later.
    return true;
}

}  // namespace qxe::sheet
