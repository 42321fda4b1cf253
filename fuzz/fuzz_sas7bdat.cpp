// Fuzz target for SAS data files (.sas7bdat): engine format QXF_SAS7 through its reader
// (read_through_driver.h).
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_SAS7, data, size);
}
