// Reading a fuzz input with one readstat parse function through the engine's readstat adapter
// (ReadstatSource) and nothing else: the metadata pass, then, when asked, the data pass with every
// record pulled. No driver and none of a driver's checks stand before the library here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/formats/shared/readstat_source.h"
#include "fuzz/input_file.h"
#include "fuzz/touch_text.h"

namespace qx_fuzz {

inline int read_through_readstat(qxe::rstat::ParseFunction parse, const uint8_t *data, size_t size, bool data_pass) {
    InputFile file(data, size);
    if (!file.ok()) return 0;
    qxe::rstat::ReadstatSource source(file.path(), parse);
    qxe::rstat::SourceLayout layout;
    const qxe::Status st = source.read_layout(layout);
    touch(st.message);
    if (!st) return 0;
    touch_dictionary(layout.dict);
    if (!data_pass || !source.start(layout.kinds)) return 0;
    qxe::RecordBatch batch(layout.kinds.empty() ? 1 : layout.kinds.size(), 256);
    qxe::Status error;
    for (;;) {
        batch.clear();
        if (source.read(batch, error) <= 0) break;
        for (size_t r = 0; r < batch.rows(); ++r)
            for (size_t c = 0; c < layout.kinds.size(); ++c)
                if (layout.kinds[c] == qxe::rstat::ColumnKind::String) touch(batch.string(r, c));
    }
    touch(error.message);
    return 0;
}

}  // namespace qx_fuzz
