// The directory of an Excel 97-2003 workbook's container checked before freexl opens the file.
//
// freexl 1.0 looks for the workbook stream among the entries of the container's first directory
// sector and converts each entry's name from UTF-16 by the length the entry gives, without
// holding that length to the 64 bytes of the name's field: a damaged length makes it read far
// beyond the entry, and beyond its stack buffer of the sector. A length of zero makes it write a
// byte past an empty allocation. The workbook stream's records are then checked as freexl will
// read them (xls_record_check.h).
#pragma once

#include <string>

#include "engine/core/status.h"

namespace qxe::sheet {

// Ok when the file is not a compound container (freexl then tries the older worksheet
// streams), or when every entry freexl reads, up to the workbook stream, names itself within its
// field, the workbook's chain of sectors holds it (no more, no less) and its records pass
// check_workbook_records; a failure says what is damaged.
Status check_xls_directory(const std::string &path);

}  // namespace qxe::sheet
