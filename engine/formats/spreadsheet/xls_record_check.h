// The records of an Excel 97-2003 workbook stream checked before freexl reads them.
//
// freexl 1.0 trusts the lengths inside the records it reads: a text's count of characters in a
// LABEL, FORMAT or sheet record, the texts of the shared table and how they go on in CONTINUE
// records, a sheet's DIMENSION record and the offsets of the sheet records. Where one of them is
// wrong it copies past the record (and past its own buffers), writes a sheet's cells into the
// room of another, or loses what it had read. The check walks the stream as freexl does and
// refuses, with a message naming what is damaged, what freexl would misread. The table of shared
// texts is read here too, whole: freexl follows a text into one CONTINUE record only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/status.h"
#include "engine/formats/spreadsheet/xls_shared_texts.h"

namespace qxe::sheet {

// The bytes of the workbook stream, wherever the container keeps them.
class WorkbookBytes {
public:
    virtual ~WorkbookBytes() = default;
    // `n` bytes from `at` into `out`; false past the stream's sectors or on a read error.
    virtual bool read(uint64_t at, unsigned char *out, size_t n) = 0;
};

// The table of shared texts as the walk read it, and where it and the sheet records lie: what a
// copy of the workbook needs when freexl would misread the table.
struct WorkbookTexts {
    SharedTexts texts;
    bool freexl_misreads = false;  // a text freexl would not follow to its end, or an empty one
    uint64_t begin = 0, end = 0;   // the table's records, from the SST record's header
    std::vector<uint64_t> sheet_records;  // the place of each sheet record, whose offset follows its header
};

// Ok when freexl reads the stream's `size` bytes without fault (its shared texts perhaps aside,
// as `texts` says), or refuses it at once by itself without losing anything; otherwise a failure
// naming the file and what is damaged. `mini`: the stream lies in the mini stream, where freexl
// takes no record of type and length 0 for its end.
Status check_workbook_records(WorkbookBytes &bytes, uint32_t size, bool mini, const std::string &path,
                              WorkbookTexts &texts);

}  // namespace qxe::sheet
