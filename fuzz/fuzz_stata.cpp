// Fuzz target for Stata files: engine format QXF_STATA through its reader (read_through_driver.h), so the
// reader's own checks (the long strings, the length of label-set names by release) stand before
// readstat as they do in a transfer.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_STATA, data, size);
}
