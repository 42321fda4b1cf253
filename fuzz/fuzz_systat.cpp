// Fuzz target for SYSTAT data files: engine format QXF_SYSTAT through its reader
// (read_through_driver.h).
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_SYSTAT, data, size);
}
