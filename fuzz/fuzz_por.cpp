// Fuzz target for SPSS portable input: the bytes become a file whose dictionary and every record
// are read through the portable reader, with the user-missing settings that rewrite values on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "formats/readstat/por_driver.h"

namespace {

class FuzzOptions : public qxe::OptionSource {
public:
    explicit FuzzOptions(uint8_t seed) : seed_(seed) {}
    int value(int record) const override {
        if (record == 7) return seed_ % 3;
        if (record == 55) return (seed_ >> 2) & 1;
        if (record == 88) return (seed_ >> 3) & 1;
        return 0;
    }
    std::string text(int) const override { return {}; }
    bool has_code(int) const override { return false; }
    int code_value(int) const override { return 0; }
    std::string code_text(int) const override { return {}; }

private:
    uint8_t seed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qx-fuzz-por-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written) {
        FuzzOptions options(size > 0 ? data[size - 1] : 0);
        qxe::DriverContext ctx;
        ctx.options = &options;
        qxe::Status st;
        auto reader = qxe::por::open_por_reader(path, ctx, st);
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
