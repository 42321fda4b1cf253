// Fuzz target for SAS transport files: engine format QXF_SAS_XPORT through its reader, every member of the
// library read (read_through_driver.h).
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_SAS_XPORT, data, size);
}
