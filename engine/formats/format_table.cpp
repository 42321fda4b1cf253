// The table of formats: one row per engine format code of qxcodes.h, with or without a driver.
// A new format is a family folder with its <family>_driver.cpp, its factories in
// format_factories.h and its row here; the core needs no change.
#include <algorithm>
#include <iterator>

#include "engine/core/format_registry.h"
#include "engine/formats/format_factories.h"
#include "engine/qxcodes.h"

namespace qxe {

namespace {

using namespace formats;

// SAS and SPSS files store every number as a double.
constexpr TypeCaps kDoublesOnly{.byte = false, .int16 = false, .int32 = false, .float32 = false};
// Stata keeps the top of each integer range for its missing codes.
constexpr TypeCaps kStataTypes{.byte_min = -127, .byte_max = 100,
                               .int16_min = -32767, .int16_max = 32740,
                               .int32_min = -2147483647.0, .int32_max = 2147483620.0};

// Variable limits of the files our writers make. A transport library counts its variables in a
// field of four digits. Stata files above 32,767 variables need format 119, which is not
// written. A SAS data set of 4,096 variables or more is written so that no reader takes it (its
// column descriptions outgrow the subheader that holds them).
constexpr int kXportMaxVariables = 9999;
constexpr int kStataMaxVariables = 32767;
constexpr int kSas7bdatMaxVariables = 4095;
// A dBASE IV or FoxPro table holds 255 fields (a dBASE III table 128: its writer checks that).
constexpr int kDbfMaxFields = 255;
// The most variables a SYSTAT data file's readers take.
constexpr int kSydMaxVariables = 8192;

// In the order of the codes (find_format searches by halves).
constexpr FormatEntry kFormats[] = {
    {.code = QXF_123, .name = "1-2-3", .free_kind = true, .open_reader = open_lotus_reader, .make_writer = make_wk1_writer},
    {.code = QXF_DBASE, .name = "dBASE", .open_reader = open_dbf_reader, .make_writer = make_dbase_writer,
     .max_variables = kDbfMaxFields},
    {.code = QXF_EXCEL, .name = "Excel", .free_kind = true, .open_reader = open_excel_reader,
     .make_writer = make_excel2_writer},
    {.code = QXF_FOXPRO, .name = "FoxPro", .open_reader = open_dbf_reader, .make_writer = make_foxpro_writer,
     .max_variables = kDbfMaxFields},
    {.code = QXF_GAUSS, .name = "Gauss", .free_kind = true},
    {.code = QXF_PARADOX, .name = "Paradox"},
    {.code = QXF_QUATTRO, .name = "Quattro Pro", .free_kind = true, .open_reader = open_lotus_reader,
     .make_writer = make_wq1_writer},
    {.code = QXF_SAS_XPORT, .name = "SAS Transport File (XPORT engine)", .output_types = kDoublesOnly,
     .sniff = sniff_xport, .open_reader = open_xport_reader, .make_writer = make_xport_writer,
     .max_variables = kXportMaxVariables},
    {.code = QXF_SPSS_PORTABLE, .name = "SPSS Portable File", .output_types = kDoublesOnly,
     .sniff = sniff_por, .open_reader = open_por_reader, .make_writer = make_por_writer,
     .declares_user_missing = true},
    {.code = QXF_STATA, .name = "Stata", .output_types = kStataTypes,
     .sniff = sniff_dta, .open_reader = open_dta_reader, .make_writer = make_dta_writer,
     .max_variables = kStataMaxVariables},
    {.code = QXF_SYSTAT, .name = "Systat", .output_types = kDoublesOnly, .open_reader = open_syd_reader, .make_writer = make_syd_writer,
     .max_variables = kSydMaxVariables},
    {.code = QXF_SPLUS, .name = "S-Plus", .sniff = sniff_sobject, .open_reader = open_sobject_reader,
     .make_writer = make_sobject_writer},
    {.code = QXF_DELIMITED, .name = "ASCII/Text File - Delimited", .free_kind = true,
     .open_reader = open_delimited_reader, .make_writer = make_delimited_writer},
    {.code = QXF_FIXED, .name = "Fixed Format ASCII File",
     .open_reader = open_schema_text_reader, .make_writer = make_fixed_text_writer},
    {.code = QXF_SAS6, .name = "SAS Data File (Version 6)", .output_types = kDoublesOnly,
     .open_reader = open_sas6_reader},
    {.code = QXF_SIGMAPLOT, .name = "SigmaPlot File"},
    {.code = QXF_SPSS, .name = "SPSS Data File", .output_types = kDoublesOnly,
     .sniff = sniff_sav, .open_reader = open_sav_reader, .make_writer = make_sav_writer,
     .declares_user_missing = true, .measures_string_widths = true},
    {.code = QXF_ACCESS, .name = "Access", .open_reader = open_access_reader},
    {.code = QXF_ODBC, .name = "ODBC Data Source", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_RSYBASE, .name = "Sybase SQL Server", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_RORACLE, .name = "Oracle", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_RINFORMIX, .name = "Informix", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_RMSSQL, .name = "Microsoft SQL Server", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_MATLAB, .name = "Matlab Matrix", .output_types = kDoublesOnly,
     .sniff = sniff_mat, .open_reader = open_mat_reader, .make_writer = make_mat5_writer},
    {.code = QXF_STATISTICA, .name = "Statistica Version 5/6"},
    {.code = QXF_HTML, .name = "HTML Table", .make_writer = make_html_writer},
    {.code = QXF_EPI_INFO, .name = "Epi Info", .open_reader = open_rec_reader, .make_writer = make_rec_writer},
    {.code = QXF_LIMDEP, .name = "LIMDEP/NLOGIT"},
    {.code = QXF_MINESET, .name = "Mineset"},
    {.code = QXF_JMP, .name = "JMP"},
    {.code = QXF_OSIRIS, .name = "OSIRIS"},
    {.code = QXF_MINITAB, .name = "Minitab"},
    {.code = QXF_SAS7, .name = "SAS Data File - Versions 7-9", .output_types = kDoublesOnly,
     .sniff = sniff_sas7bdat, .open_reader = open_sas7_reader, .make_writer = make_sas8_writer,
     .max_variables = kSas7bdatMaxVariables},
    {.code = QXF_SPSS_PROGRAM_DATA, .name = "SPSS Program + ASCII Data"},
    {.code = QXF_SAS_PROGRAM_DATA, .name = "SAS Program & Data File"},
    {.code = QXF_STATA_PROGRAM_DATA, .name = "Stata Program & Data File"},
    {.code = QXF_ORACLE, .name = "Oracle", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_SQLSERVER, .name = "Microsoft SQL Server", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_DB2, .name = "DB2", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    {.code = QXF_SYBASE, .name = "Sybase SQL Server", .no_file = true,
     .open_reader = open_odbc_reader, .make_writer = make_odbc_writer},
    // Only the family code claims schema files by their content.
    {.code = QXF_SCHEMA_FIXED, .name = "ASCII/Text File - Fixed Format (QX Schema)",
     .sniff = sniff_schema, .open_reader = open_schema_text_reader, .make_writer = make_schema_fixed_writer},
    {.code = QXF_SCHEMA_FIXED_ALL, .name = "ASCII/Text File - Fixed Format (All Schemas)"},
    {.code = QXF_EXCEL97, .name = "Excel", .free_kind = true, .sniff = sniff_xls, .open_reader = open_excel_reader,
     .make_writer = make_xls_writer},
    {.code = QXF_SAS_CPORT, .name = "SAS Transport file (CPORT)"},
    // gzip's signature is not R's alone: an R file is recognised only by the name it was given.
    {.code = QXF_RDATA, .name = "RData Workspace file",
     .open_reader = open_rdata_reader, .make_writer = make_rdata_writer},
    {.code = QXF_SAS_DOS, .name = "SAS PC/DOS 6.04"},
    {.code = QXF_SCHEMA_DATA, .name = "ASCII/Text File - Fixed Format (QX Schema data)",
     .open_reader = open_schema_text_reader, .make_writer = make_schema_data_writer},
    {.code = QXF_EXCEL2007, .name = "Excel 2007", .free_kind = true, .open_reader = open_excel_reader,
     .make_writer = make_xlsx_writer},
    {.code = QXF_SCHEMA_DELIMITED, .name = "ASCII/Text File - Delimited (QX Schema)",
     .open_reader = open_schema_text_reader, .make_writer = make_schema_delimited_writer},
    {.code = QXF_MATLAB7, .name = "Matlab - 7 dataset", .output_types = kDoublesOnly,
     .open_reader = open_mat_reader, .make_writer = make_mat73_writer},
    {.code = QXF_TRIPLE_S, .name = "Triple S"},
    {.code = QXF_ACCESS2007, .name = "Access 2007", .open_reader = open_access_reader},
    {.code = QXF_XML, .name = "XML Document"},
    {.code = QXF_JMP6, .name = "JMP Version 6+"},
    {.code = QXF_STATISTICA7, .name = "Statistica Version 7+"},
    {.code = QXF_SAS9, .name = "SAS Data File - Version Nine", .output_types = kDoublesOnly,
     .make_writer = make_sas9_writer, .max_variables = kSas7bdatMaxVariables},
    {.code = QXF_RATS, .name = "RATS"},
    {.code = QXF_MPLUS, .name = "Mplus"},
    {.code = QXF_ODS, .name = "Open Document SS", .free_kind = true, .sniff = sniff_ods, .open_reader = open_ods_reader,
     .make_writer = make_ods_writer},
    {.code = QXF_DDI, .name = "DDI XML + Delimited Data"},
    {.code = QXF_GRETL, .name = "gretl", .output_types = kDoublesOnly, .open_reader = open_gdt_reader,
     .make_writer = make_gdt_writer},
    {.code = QXF_GENSTAT, .name = "GenStat Book"},
    {.code = QXF_GENSTAT15, .name = "GenStat 15 Book compressed"},
    {.code = QXF_EVIEWS, .name = "EViews v6-8"},
    {.code = QXF_EVIEWS6, .name = "EViews v6"},
};

constexpr bool in_code_order() {
    for (size_t i = 1; i < std::size(kFormats); ++i)
        if (kFormats[i - 1].code >= kFormats[i].code) return false;
    return true;
}
static_assert(in_code_order(), "the rows of the table of formats must be in the order of their codes");

}  // namespace

const FormatEntry *find_format(int code) {
    const FormatEntry *end = std::end(kFormats);
    const FormatEntry *f =
        std::lower_bound(std::begin(kFormats), end, code, [](const FormatEntry &e, int c) { return e.code < c; });
    return f != end && f->code == code ? f : nullptr;
}

std::span<const FormatEntry> format_table() { return kFormats; }

}  // namespace qxe
