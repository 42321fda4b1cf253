// The records of an Excel 97-2003 workbook stream checked before freexl reads them.
//
// freexl 1.0 trusts the lengths inside the records it reads: a text's count of characters in a
// LABEL, FORMAT or sheet record, the texts of the shared table and how they go on in CONTINUE
// records, a sheet's DIMENSION record and the offsets of the sheet records. Where one of them is
// wrong it copies past the record (and past its own buffers), writes a sheet's cells into the
// room of another, or loses what it had read. The check walks the stream as freexl does and
// refuses, with a message naming what is damaged, what freexl would misread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/status.h"

namespace qxe::sheet {

// The bytes of the workbook stream, wherever the container keeps them.
class WorkbookBytes {
public:
    virtual ~WorkbookBytes() = default;
    // `n` bytes from `at` into `out`; false past the stream's sectors or on a read error.
    virtual bool read(uint64_t at, unsigned char *out, size_t n) = 0;
};

// Ok when freexl reads the stream's `size` bytes without fault, or refuses it at once by itself
// without losing anything; otherwise a failure naming the file and what is damaged. `mini`: the
// stream lies in the mini stream, where freexl takes no record of type and length 0 for its end.
Status check_workbook_records(WorkbookBytes &bytes, uint32_t size, bool mini, const std::string &path);

}  // namespace qxe::sheet
