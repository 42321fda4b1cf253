// Fuzz target for SAS transport files: engine format 12 through its driver, every member of the
// library read (read_through_driver.h).
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(12, data, size);
}
