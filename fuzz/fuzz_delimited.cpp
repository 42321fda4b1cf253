// Fuzz target for delimited text: engine format QXF_DELIMITED through its reader with the
// option table's defaults (read_through_driver.h): the names line, type guessing over the
// records, quoting, blank lines and character sets.
#include "fuzz/read_through_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_driver(QXF_DELIMITED, data, size);
}
