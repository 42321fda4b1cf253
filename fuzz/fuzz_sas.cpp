// Fuzz target for SAS input: the bytes become a file that goes through the format-width scan of
// the metadata pages, the readstat adapter's metadata and data passes (producer thread, bounded
// queue, every record pulled), and the catalogue parser.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/readstat/readstat_source.h"
#include "formats/readstat/sas_format_widths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qx-fuzz-sas-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written) {
        (void)qxe::sas::read_format_widths(path);
        qxe::rstat::ReadstatSource source(path, readstat_parse_sas7bdat);
        qxe::rstat::SourceLayout layout;
        if (source.read_layout(layout) && source.start(layout.kinds)) {
            qxe::RecordBatch batch(layout.kinds.size(), 1000);
            qxe::Status st;
            for (int guard = 0; guard < 100000; ++guard) {
                batch.clear();
                if (source.read(batch, st) <= 0) break;
                for (size_t r = 0; r < batch.rows(); ++r)
                    for (size_t c = 0; c < batch.width(); ++c) (void)batch.string(r, c).size();
            }
        }
        qxe::rstat::ReadstatSource catalogue(path, readstat_parse_sas7bcat);
        qxe::rstat::SourceLayout labels;
        (void)catalogue.read_layout(labels);
    }
    ::unlink(path);
    return 0;
}
