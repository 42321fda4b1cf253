// Fuzz target for Stata input: the bytes become a file that goes through the Stata reader (the
// readstat adapter's metadata pass and data pass on its producer thread), every record pulled.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/readstat/stata_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qx-fuzz-stata-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written) {
        qxe::DriverContext ctx;
        qxe::Status st;
        auto reader = qxe::stata::open_stata_reader(path, ctx, st);
        qxe::Dictionary dict;
        if (reader && reader->read_dictionary(dict, ctx)) {
            qxe::RecordBatch batch(dict.vars.size(), 1000);
            for (int guard = 0; guard < 100000; ++guard) {
                batch.clear();
                if (reader->read(batch, ctx, st) <= 0) break;
                for (size_t r = 0; r < batch.rows(); ++r)
                    for (size_t c = 0; c < batch.width(); ++c) (void)batch.string(r, c).size();
            }
        }
    }
    ::unlink(path);
    return 0;
}
