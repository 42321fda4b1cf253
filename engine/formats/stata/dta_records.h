// The records of a Stata data section (release 117 on) decoded by the engine itself, so that the
// source can read them in blocks on the workers: every cell as readstat's data pass hands it over
// (numbers with the missing codes . and .a to .z, str# texts without their padding, dates by
// the column's kind).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/record_batch.h"
#include "engine/formats/shared/readstat_source.h"

namespace qxe::stata {

struct DtaColumn {
    uint64_t offset = 0;  // in the record
    uint16_t code = 0;    // the variable's type code
    rstat::ColumnKind kind = rstat::ColumnKind::Number;
};

// Decodes whole records into rows of `batch`; safe to call from several threads at once.
class DtaRecordDecoder {
public:
    DtaRecordDecoder(std::vector<DtaColumn> columns, uint64_t record_length, bool most_significant_first)
        : columns_(std::move(columns)), length_(record_length), msf_(most_significant_first) {}

    void operator()(const unsigned char *records, size_t n, RecordBatch &batch) const;

    // Whether a column of this type code is known here. A strL cell is left to the source, which
    // takes its text from the section of long strings.
    static bool decodable(uint16_t code) {
        return (code >= 1 && code <= 2045) || code == kStrL || (code >= 65526 && code <= 65530);
    }
    static constexpr uint16_t kStrL = 32768;

private:
    std::vector<DtaColumn> columns_;
    uint64_t length_;
    bool msf_;
};

}  // namespace qxe::stata
