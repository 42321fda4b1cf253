// Fuzz targets for readstat's own parsers, with no driver's checks in front of them:
// fuzz_readstat_sas7bdat, fuzz_readstat_xport, fuzz_readstat_sav and fuzz_readstat_por are built
// from this file with QX_FUZZ_PARSER naming the parse function (see CMakeLists.txt). They find
// faults of the library itself; an input that crashes one is kept under crashes/<format>/, where
// the replay of the driver's target shows that the driver keeps it away from the library.
#include "fuzz/read_through_readstat.h"

#ifndef QX_FUZZ_PARSER
#error "QX_FUZZ_PARSER must name a readstat parse function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_readstat(QX_FUZZ_PARSER, data, size, true);
}
