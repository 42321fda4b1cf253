// Fuzz target for SPSS system files (.sav, .zsav): the bytes become a file that goes through the
// readstat adapter's metadata pass, the print-format and user-missing handling of the SPSS
// reader (every declaration mapped to extended codes), and the data pass, every record pulled.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/readstat/readstat_source.h"
#include "formats/readstat/spss_formats.h"
#include "formats/readstat/spss_missing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qx-fuzz-spss-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written) {
        qxe::rstat::ReadstatSource source(path, readstat_parse_sav);
        qxe::rstat::SourceLayout layout;
        if (source.read_layout(layout)) {
            for (size_t i = 0; i < layout.kinds.size() && i < layout.dict.vars.size(); ++i)
                layout.kinds[i] = qxe::spss::classify_variable(layout.dict.vars[i]);
            qxe::spss::MissingPolicy policy;
            policy.to_extended = true;
            policy.by_label = true;
            const std::vector<qxe::spss::ColumnMissing> plan = qxe::spss::plan_user_missing(layout.dict, policy);
            if (source.start(layout.kinds)) {
                qxe::RecordBatch batch(layout.kinds.size(), 1000);
                qxe::Status st;
                for (int guard = 0; guard < 100000; ++guard) {
                    batch.clear();
                    if (source.read(batch, st) <= 0) break;
                    qxe::spss::apply_user_missing(batch, 0, plan);
                    for (size_t r = 0; r < batch.rows(); ++r)
                        for (size_t c = 0; c < batch.width(); ++c) (void)batch.string(r, c).size();
                }
            }
        }
    }
    ::unlink(path);
    return 0;
}
