// Fuzz target for Excel 2.1, 3 and 4 worksheets (BIFF2-4 record streams): engine format QXF_EXCEL
// through its reader (read_through_driver.h), which takes these by their first record: the walk
// over the records, the index of cells, the formats and cell formats that make a number a date.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_EXCEL, data, size);
}
