// The directory of an Excel 97-2003 workbook's container checked before freexl opens the file.
//
// freexl 1.0 looks for the workbook stream among the entries of the container's first directory
// sector and converts each entry's name from UTF-16 by the length the entry gives, without
// holding that length to the 64 bytes of the name's field: a damaged length makes it read far
// beyond the entry, and beyond its stack buffer of the sector. A length of zero makes it write a
// byte past an empty allocation. The workbook stream's records are then checked as freexl will
// read them (xls_record_check.h), and a copy made for freexl where it would misread the shared
// texts (xls_table_copy.h).
#pragma once

#include <string>

#include "engine/core/status.h"
#include "engine/formats/spreadsheet/xls_shared_texts.h"

namespace qxe::sheet {

// The shared texts of a workbook whose table freexl would misread: the table as the walk read
// it, and the copy of the workbook freexl is to open instead (xls_table_copy.h).
struct XlsOwnTexts {
    SharedTexts texts;
    std::string copy_path;  // "" when freexl reads the file itself
};

// Ok when the file is not a compound container (freexl then tries the older worksheet
// streams), or when every entry freexl reads, up to the workbook stream, names itself within its
// field, the workbook's chain of sectors holds it (no more, no less) and its records pass
// check_workbook_records; a failure says what is damaged. When freexl would misread the shared
// texts, `own` receives them and the copy for freexl.
Status check_xls_directory(const std::string &path, XlsOwnTexts &own);

}  // namespace qxe::sheet
