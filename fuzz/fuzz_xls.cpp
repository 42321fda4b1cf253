// Fuzz target for Excel 97-2003 workbooks (.xls) through freexl: engine format QXF_EXCEL97 through its reader
// (read_through_driver.h): the package, its parts and the worksheet logic over them.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_EXCEL97, data, size);
}
