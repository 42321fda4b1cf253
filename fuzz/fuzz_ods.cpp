// Fuzz target for Open Document spreadsheets (.ods): engine format QXF_ODS through its reader
// (read_through_driver.h): the package, its parts and the worksheet logic over them.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_ODS, data, size);
}
