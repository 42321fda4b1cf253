// Fuzz target for SAS transport input: the bytes become a file whose members are found by the
// member scan; each member then goes through the readstat adapter's metadata pass and data pass,
// shown only the library header and that member's bytes, every record being pulled.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/readstat/readstat_source.h"
#include "formats/readstat/xport_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qx-fuzz-xport-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    qxe::xport::XportLibrary library;
    if (written && qxe::xport::scan_xport_library(path, library)) {
        size_t tried = 0;
        for (const qxe::xport::XportMember &m : library.members) {
            if (++tried > 8) break;
            if (m.offset < qxe::xport::kLibraryHeaderLength || m.length() < 0) __builtin_trap();
            if (!qxe::xport::check_variable_texts(path, m, library.version, "WINDOWS-1252")) continue;
            qxe::rstat::ReadstatSource source(path, readstat_parse_xport);
            source.set_segments({{0, qxe::xport::kLibraryHeaderLength}, {m.offset, m.length()}});
            source.set_file_encoding("WINDOWS-1252");
            qxe::rstat::SourceLayout layout;
            if (!source.read_layout(layout) || !source.start(layout.kinds)) continue;
            qxe::RecordBatch batch(layout.kinds.size(), 1000);
            qxe::Status st;
            int64_t rows = 0;
            for (int guard = 0; guard < 100000; ++guard) {
                batch.clear();
                const int64_t n = source.read(batch, st);
                if (n <= 0) break;
                rows += n;
                for (size_t r = 0; r < batch.rows(); ++r)
                    for (size_t c = 0; c < batch.width(); ++c) (void)batch.string(r, c).size();
            }
            // readstat may drop blank records at the end, never add any.
            if (st && rows > m.rows) __builtin_trap();
        }
    }
    ::unlink(path);
    return 0;
}
