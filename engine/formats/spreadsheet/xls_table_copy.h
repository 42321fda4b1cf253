// A copy of an Excel 97-2003 workbook for freexl, made when freexl would misread its table of
// shared texts (a text that goes on over more than two records, or an empty one). freexl reads
// the table while it opens the file, and a text it does not follow to its end makes it read past
// its record or refuse the file, so it never sees that table: the copy holds the workbook stream
// alone, in a container of its own, with the table replaced by one of the same count whose text
// i is i in decimal digits, and the sheet records' offsets moved by the change in the table's
// length. freexl then gives a cell of the table its number, and the reader takes the text the
// walk read (xls_shared_texts.h). The copy is as large as the workbook; it is made only for such
// workbooks.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/status.h"
#include "engine/formats/spreadsheet/xls_record_check.h"

namespace qxe::sheet {

// Writes the copy of the stream's `size` bytes, as `texts` describes its table, to a new file in
// TMPDIR (or /tmp) whose name goes to `copy_path`; the caller removes it. A failure names `path`.
Status write_table_copy(WorkbookBytes &bytes, uint32_t size, const WorkbookTexts &texts, const std::string &path,
                        std::string &copy_path);

// The number a text of the copy's table gives, or -1 when it is none.
int64_t table_copy_index(const char *text);

}  // namespace qxe::sheet
