// Fuzz target for SAS format catalogues (.sas7bcat): the catalogue's value-label sets read with
// readstat_parse_sas7bcat through the readstat adapter, as the SAS reader reads the catalogue
// named beside a data file (read_through_readstat.h; a catalogue has no records).
#include "fuzz/read_through_readstat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return qx_fuzz::read_through_readstat(readstat_parse_sas7bcat, data, size, false);
}
