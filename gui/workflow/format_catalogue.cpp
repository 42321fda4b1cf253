/* format_catalogue.cpp - the rows of the format catalogue and the rules of the two format
 * choices. Rows are the order of both choices; several rows may share an engine code. */
#include "gui/workflow/format_catalogue.h"

#include <wx/dynlib.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/qxengn32.h"

// Holds the table of file formats and decides which of its rows the input and output choices
// offer. list_format_rows walks the table in order, puts each row to format_row_listed and writes
// the accepted row numbers into a map from choice position to row. The flag bits settle most
// cases; the output side also asks the engine whether it can write the format and compares the row
// with the current input row. The current rows and both maps hold indexes into this table, so
// odbc_helper_present and the input row must be set before the output list is built, and that list
// goes stale when either changes.
const gui_format_entry gui_format_table[GUI_FORMAT_ROWS + 1] = {
    {106, 0, "123", "1-2-3", "WK?", "WK1", 0xCu}, /* 0 */
    {106, 0, "123", "1-2-3", "WK?", "WK1", 0xAu}, /* 1 */
    {107, 23, "access", "Access", "MDB;*.ACCDB", "MDB", 0x324u}, /* 2 */
    {107, 23, "access", "Access - Version 2", "MDB", "MDB", 0x362u}, /* 3 */
    {107, 23, "access", "Access - 95-97", "MDB", "MDB", 0x322u}, /* 4 */
    {107, 23, "access", "Access - 2000-03", "MDB", "MDB", 0x362u}, /* 5 */
    {107, 58, "accdb", "Access - 2007", "ACCDB", "ACCDB", 0x362u}, /* 6 */
    {108, 18, "delim", "ASCII/Text - Delimited", "CSV;*.TXT", "CSV", 0x100400u}, /* 7 */
    {110, 46, "qxfixed", "ASCII/Text - Dravonel Schema", "QXS*", "QXS", 0x124104u}, /* 8 */
    {110, 55, "qxdelim", "ASCII/Text - Delimited (QX Schema)", "QXS", "QXS", 0x124102u}, /* 9 */
    {110, 46, "qxfixed", "ASCII/Text - Fixed Format (QX Schema)", "QXS", "QXS", 0x124102u}, /* 10 */
    {111, 6, "xbase", "dBASE or Compatible", "DBF", "DBF", 0x4114u}, /* 11 */
    {111, 6, "xbase", "dBASE III or Compatible", "DBF", "DBF", 0x4152u}, /* 12 */
    {111, 6, "xbase", "dBASE IV or Compatible", "DBF", "DBF", 0x4112u}, /* 13 */
    {112, 66, "ddi", "DDI XML + Delimited Data", "XML", "XML", 0x100u}, /* 14 */
    {113, 32, "epi", "Epi Info", "REC", "REC", 0x4100u}, /* 15 */
    {114, 7, "excel", "Excel", "XLS*", "XLS", 0xCu}, /* 16 */
    {114, 7, "excel2", "Excel 2.1", "XLS", "XLS", 0xAu}, /* 17 */
    {114, 48, "excel", "Excel '97-2003", "XLS", "XLS", 0xAu}, /* 18 */
    {114, 54, "excelx", "Excel 2007", "XLSX", "XLSX", 0xAu}, /* 19 */
    {115, 8, "xbase", "FoxPro", "DBF", "DBF", 0x10u}, /* 20 */
    {116, 9, "gauss", "Gauss", "DAT", "DAT", 0x4u}, /* 21 */
    {116, 9, "gauss89", "Gauss - v89 (PC)", "DAT", "DAT", 0x2u}, /* 22 */
    {116, 9, "gauss96", "Gauss - v96 (Unix)", "DAT", "DAT", 0x402u}, /* 23 */
    {117, 67, "gdt", "gretl", "gdt", "gdt", 0x0u}, /* 24 */
    {118, 31, "html", "HTML Table", "HTM*", "HTM", 0x100002u}, /* 25 */
    {119, 35, "jmp3", "JMP - Version 3", "JMP", "JMP", 0x140u}, /* 26 */
    {119, 35, "jmp", "JMP - Versions 4+", "JMP", "JMP", 0x105u}, /* 27 */
    {119, 35, "jmp4", "JMP - Versions 4/5", "JMP", "JMP", 0x103u}, /* 28 */
    {119, 60, "jmp", "JMP - Versions 6+ (Unicode)", "JMP", "JMP", 0x103u}, /* 29 */
    {120, 33, "lpj", "LIMDEP", "LPJ", "LPJ", 0x0u}, /* 30 */
    {121, 29, "matlab", "Matlab", "MAT", "MAT", 0x4u}, /* 31 */
    {121, 29, "matlab", "Matlab - 5 matrix", "MAT", "MAT", 0x2u}, /* 32 */
    {121, 56, "matlab7", "Matlab - 7 dataset (Unicode)", "MAT", "MAT", 0x2u}, /* 33 */
    {122, 34, "mineset", "Mineset", "sch*", "schema", 0x0u}, /* 34 */
    {123, 37, "minitab", "Minitab", "mtw", "mtw", 0x0u}, /* 35 */
    {124, 64, "mplus", "Mplus", "INP", "INP", 0x102u}, /* 36 */
    {120, 33, "nlogit", "NLOGIT", "LPJ", "LPJ", 0x0u}, /* 37 */
    {126, 24, "odbc", "ODBC Data Source", "", "", 0x320u}, /* 38 */
    {128, 36, "osiris", "OSIRIS", "dic*;dct", "dict", 0x40004u}, /* 39 */
    {127, 65, "od", "Open Document SS", "ODS", "ODS", 0x108u}, /* 40 */
    {129, 10, "paradox", "Paradox", "DB", "DB", 0x100u}, /* 41 */
    {130, 11, "quattro", "Quattro Pro", "WQ?;*.WB?", "WQ1", 0x8u}, /* 42 */
    {131, 51, "r", "R Workspace", "RData", "RData", 0x120u}, /* 43 */
    {132, 63, "rats", "RATS", "rat", "RAT", 0x0u}, /* 44 */
    {133, 20, "sas", "SAS", "sd*;*.sas7bdat;*.ssd", "SD2", 0x20104u}, /* 45 */
    {133, 20, "sas", "SAS for Unix", "SSD*;*.sas7bdat", "SD2", 0x20004u}, /* 46 */
    {133, 20, "sas2", "SAS - V6", "sd2", "SD2", 0x28102u}, /* 47 */
    {133, 38, "sas8", "SAS - V7-8", "sas7bdat", "sas7bdat", 0x28102u}, /* 48 */
    {133, 62, "sas9", "SAS - V9", "sas7bdat", "sas7bdat", 0x28102u}, /* 49 */
    {109, 40, "sas-dat", "SAS Program + ASCII Data File", "SAS", "SAS", 0x124102u}, /* 50 */
    {135, 49, "cport", "SAS CPORT", "qxc", "qxc", 0x124u}, /* 51 */
    {136, 12, "sasx", "SAS Transport", "STX;*.TPT;*.XPT", "XPT", 0x120u}, /* 52 */
    {137, 17, "splus", "S-PLUS", "", "", 0x4u}, /* 53 */
    {137, 17, "splus-lh", "S-PLUS for Windows ", "", "", 0x20002u}, /* 54 */
    {137, 17, "splus-hl", "S-PLUS for Unix (SUN,HP,IBM)", "", "", 0x20042u}, /* 55 */
    {137, 17, "splus-lh", "S-PLUS for Unix (Dec)", "", "", 0x20002u}, /* 56 */
    {138, 22, "spss", "SPSS Data File", "SAV", "SAV", 0x20004u}, /* 57 */
    {139, 13, "spssp", "SPSS Portable File", "POR", "POR", 0x20000u}, /* 58 */
    {138, 22, "spss", "SPSS for Windows", "SAV", "SAV", 0x60002u}, /* 59 */
    {138, 22, "spss-hl", "SPSS for Unix (SUN,HP,IBM)", "SAV", "SAV", 0x60042u}, /* 60 */
    {109, 39, "spss-dat", "SPSS Program + ASCII Data", "SPS", "SPS", 0x124102u}, /* 61 */
    {140, 14, "stata", "Stata", "DTA", "DTA", 0x30104u}, /* 62 */
    {140, 14, "stata", "Stata (Standard)", "DTA", "DTA", 0x30102u}, /* 63 */
    {140, 14, "stata/se", "Stata/SE", "DTA", "DTA", 0x30142u}, /* 64 */
    {109, 41, "stata-dat", "Stata Program + ASCII Data", "DO", "DO", 0x124102u}, /* 65 */
    {140, 30, "statistica", "Statistica - Version 5", "STA", "STA", 0x0u}, /* 66 */
    {140, 61, "statistica7", "Statistica - Version 7+", "STA", "STA", 0x0u}, /* 67 */
    {142, 16, "systat", "SYSTAT", "SYD;*.SYS;*.SYZ;*.SYZU", "SYS", 0x404u}, /* 68 */
    {142, 16, "systat", "SYSTAT - Versions 1-6", "SY?", "SYS", 0x402u}, /* 69 */
    {1400, 16, "systat", "SYSTAT - Versions 7-9", "SY?", "SYD", 0x402u}, /* 70 */
    {143, 57, "sss", "Triple S", "xml;*.sss", "xml", 0x20120u}, /* 71 */
    {1400, 59, "xml", "XML Data", "xml", "xml", 0x80000u}, /* 72 */
    {0, FORMAT_END_CODE, "", "", "", "", 0u},
};

// Indexes into gui_format_table, not positions in the choices; a position has to go through the
// maps below first.
int i_in_format_row = 0;
int i_out_format_row = 0;
// One entry more than there are rows, for the -1 that ends the list even if all 73 rows were
// listed.
int16_t in_choice_rows[GUI_FORMAT_ROWS + 1];
int16_t out_choice_rows[GUI_FORMAT_ROWS + 1];
// While this is 0, the rows with FMT_DATABASE, which are the Access and ODBC rows, are missing
// from both lists.
int odbc_helper_present = 0;

namespace {
// The range is tested before the table is read, so -1 or any other stray number is simply refused.
// The end row is refused too.
bool in_table(int row)
{
    return row >= 0 && row < GUI_FORMAT_ROWS && gui_format_table[row].engine_code != FORMAT_END_CODE;
}

/* An output of the input's own family that the input's reader and writer share is not offered:
 * xBase to xBase, 1-2-3 to 1-2-3, Excel to Excel 2.1. */
bool same_family_refused(const gui_format_entry &out, const gui_format_entry &in)
{
    // One shared bit is enough here, whatever the engine codes: with FoxPro (code 8) as input,
    // dBASE III (code 6) is not offered as output.
    if ((out.flags & FMT_XBASE) && (in.flags & FMT_XBASE))
        return true;
    // Worksheets are refused only when both rows have code 0 or both have code 7. With Excel (code
    // 7) as input, Excel 2.1 (code 7) is refused, but Excel '97-2003 (code 48) passes.
    if ((out.flags & FMT_WORKSHEET) && (in.flags & FMT_WORKSHEET))
        return (out.engine_code == 0 && in.engine_code == 0) ||
               (out.engine_code == 7 && in.engine_code == 7);
    return false;
}
}

// The tests on the table come first and the engine is asked only for output rows that passed them.
// input_row plays no part on the input side.
bool format_row_listed(int row, format_side side, int input_row)
{
    if (!in_table(row))
        return false;
    const gui_format_entry &entry = gui_format_table[row];
    if ((entry.flags & FMT_DATABASE) && !odbc_helper_present)
        return false;
    if (entry.flags & FMT_NEVER_LISTED)
        return false;
    // A row with neither direction bit can stand on both sides, as gretl with flags 0. Excel has
    // 0xC, worksheet and input only; Excel 2.1 has 0xA, worksheet and output only.
    if (side == FORMAT_INPUT)
        return !(entry.flags & FMT_OUTPUT_ONLY);
    if (entry.flags & FMT_INPUT_ONLY)
        return false;
    /* A format the engine cannot write is not offered: a transfer to it could only fail. */
    if (!(QX_EngineControl(0, QXC_FORMAT_SUPPORT, entry.engine_code, 0) & QXFS_WRITE))
        return false;
    // An input row outside the table sets no limit, so a caller can pass -1 for no input.
    return !in_table(input_row) || !same_family_refused(entry, gui_format_table[input_row]);
}

// The index in rows is the position in the choice. On the input side without ODBC, row 1 is output
// only and rows 2 to 6 need the database helper, so positions 0, 1 and 2 stand for rows 0, 7 and
// 8.
int list_format_rows(format_side side, int input_row, int16_t *rows)
{
    int count = 0;
    // The bound takes in the end row, but its code stops the loop before that row is put to the
    // test.
    for (int row = 0; row <= GUI_FORMAT_ROWS && gui_format_table[row].engine_code != FORMAT_END_CODE; row++)
        if (format_row_listed(row, side, input_row))
            rows[count++] = static_cast<int16_t>(row);
    rows[count] = -1;
    return count;
}

int gm_output_format_variant()
{
    // Stata/SE has flags 0x30142, which contain 0x40, and gives 1; Stata (Standard) with 0x30102
    // gives 0.
    return in_table(i_out_format_row) && (gui_format_table[i_out_format_row].flags & FMT_VARIANT) ? 1 : 0;
}

wxString gm_member_word(int row)
{
    // SAS Transport is known by its engine code since no flag bit marks it. Open Document SS,
    // flags 0x108, has the worksheet bit and gives "Sheet"; a row outside the table gives "Table".
    if (in_table(row) && gui_format_table[row].engine_code == 12)
        return _("Member");
    if (in_table(row) && (gui_format_table[row].flags & FMT_WORKSHEET))
        return _("Sheet");
    return _("Table");
}

// Takes an engine code, not a row number: code 12 is SAS Transport, while row 12 is dBASE III. The
// SAS program output, code 40, does not count as a SAS format here.
int gm_is_sas_format(int engine_code)
{
    switch (engine_code) {
    case 12: case 20: case 38: case 49: case 62:
        return 1;
    default:
        return 0;
    }
}

int odbc_driver_manager_loadable()
{
    // Silences the toolkit's log for as long as this function runs, since a missing driver manager
    // is an ordinary result and not an error to show.
    wxLogNull quiet;
    // Only a probe: the library is unloaded again when this object goes out of scope, so a result
    // of 1 leaves nothing loaded for later calls.
    wxDynamicLibrary library;
    // The versioned name comes first because the plain one is often installed only with the
    // development files. wxDL_NOW resolves all symbols at once, so a library that cannot be fully
    // linked counts as not loadable.
    for (const char *name : {"libodbc.so.2", "libodbc.so"})
        if (library.Load(name, wxDL_NOW | wxDL_QUIET))
            return 1;
    return 0;
}
