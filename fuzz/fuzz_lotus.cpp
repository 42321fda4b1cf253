// Fuzz target for 1-2-3 (.wk1, .wr1) and Quattro Pro for DOS (.wq1) worksheets: engine format
// QXF_123 through its reader (read_through_driver.h): the walk over the records, the index of
// cells, labels in both spellings, formulas and their text results.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_123, data, size);
}
