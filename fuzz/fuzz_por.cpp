// Fuzz target for SPSS portable files: engine format 13 through its driver
// (read_through_driver.h).
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(13, data, size);
}
