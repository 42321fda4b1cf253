// Fuzz target for Quattro Pro for Windows notebooks (.wb1, .wb2): engine format QXF_QUATTRO
// through its reader (read_through_driver.h), the input named .wb1 as the reader tells the
// notebooks from 1-2-3 release 3 by their names: cells addressed by page, page names, labels.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_QUATTRO, data, size, ".wb1");
}
