// What each format family gives the table of formats (format_table.cpp): the factories and
// sniffers of its formats. Each family defines its own in its <family>_driver.cpp; nothing but
// the table calls them (the core reaches them through find_format).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::formats {

// ---- spss/spss_driver.cpp: SPSS system files (.sav, .zsav) and portable files (.por) -----------
std::unique_ptr<Reader> open_sav_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_sav_writer();
bool sniff_sav(const unsigned char *head, size_t n);  // "$FL2", or "$FL3" for a .zsav
std::unique_ptr<Reader> open_por_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_por_writer();
bool sniff_por(const unsigned char *head, size_t n);  // "SPSS PORT FILE" in the vanity header

// ---- sas/sas_driver.cpp: SAS data sets (.sas7bdat) and transport libraries (.xpt) --------------
// Both read codes read version 7 and later by content; the version 6 code names older files.
std::unique_ptr<Reader> open_sas6_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Reader> open_sas7_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_sas8_writer();  // versions 7 and 8
std::unique_ptr<Writer> make_sas9_writer();
bool sniff_sas7bdat(const unsigned char *head, size_t n);
std::unique_ptr<Reader> open_xport_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_xport_writer();
bool sniff_xport(const unsigned char *head, size_t n);

// ---- stata/stata_driver.cpp: Stata data files (.dta) --------------------------------------------
std::unique_ptr<Reader> open_dta_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_dta_writer();
bool sniff_dta(const unsigned char *head, size_t n);

// ---- text/text_driver.cpp: delimited text, fixed-format text and the QX schema, HTML -----------
std::unique_ptr<Reader> open_delimited_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_delimited_writer();
// One reader serves every schema text code: the file's content says what it holds.
std::unique_ptr<Reader> open_schema_text_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_fixed_text_writer();        // fixed-format data, schema on request
std::unique_ptr<Writer> make_schema_fixed_writer();      // schema as the main file, fixed data beside
std::unique_ptr<Writer> make_schema_data_writer();       // fixed data as the main file, schema beside
std::unique_ptr<Writer> make_schema_delimited_writer();  // schema as the main file, delimited data
bool sniff_schema(const unsigned char *head, size_t n);  // "qx-schema"
std::unique_ptr<Writer> make_html_writer();

// ---- spreadsheet/spreadsheet_driver.cpp: workbooks and worksheets ------------------------------
// The Excel codes read every version the file holds (.xlsx, .xls BIFF5/8, Excel 2.1-4).
std::unique_ptr<Reader> open_excel_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_xlsx_writer();
std::unique_ptr<Writer> make_xls_writer();    // Excel 97-2003
std::unique_ptr<Writer> make_excel2_writer(); // Excel 2.1
std::unique_ptr<Writer> make_ods_writer();
// 1-2-3 and Quattro Pro worksheets: .wk1, .wr1 and .wq1 read by their content.
std::unique_ptr<Reader> open_lotus_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_wk1_writer();
std::unique_ptr<Writer> make_wq1_writer();
bool sniff_xls(const unsigned char *head, size_t n);  // the compound-document signature
std::unique_ptr<Reader> open_ods_reader(const std::string &path, DriverContext &ctx, Status &st);
bool sniff_ods(const unsigned char *head, size_t n);  // the stored mimetype of an Open Document spreadsheet
// ---- odbc/odbc_driver.cpp: ODBC data sources and database servers -------------------------------
// The connection comes from the database parameters of the side; the path is not used.
// Access databases (.mdb, .accdb) through libmdb; read only.
std::unique_ptr<Reader> open_access_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Reader> open_odbc_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_odbc_writer();
// ---- matlab/matlab_driver.cpp: MAT-files, level 5 and 7.3 ----------------------------------------
std::unique_ptr<Reader> open_mat_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_mat5_writer();
std::unique_ptr<Writer> make_mat73_writer();
bool sniff_mat(const unsigned char *head, size_t n);  // "MATLAB 5.0 MAT-file" or "MATLAB 7.3 MAT-file"

// ---- rdata/rdata_driver.cpp: R workspaces (.RData) and serialized objects (.rds) ---------------
std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_rdata_writer();
bool sniff_rdata(const unsigned char *head, size_t n);  // "RDX2", "RDX3", "X\n", or gzip's signature

// ---- dbase/dbase_driver.cpp: dBASE and FoxPro tables (.dbf, memo files .dbt and .fpt) ----------
// Either code reads every version a .dbf holds.
std::unique_ptr<Reader> open_dbf_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_dbase_writer();  // dBASE IV, or III by the version setting
std::unique_ptr<Writer> make_foxpro_writer();

// ---- gretl/gretl_driver.cpp: gretl data files (.gdt, plain or gzipped XML) -------------------------
std::unique_ptr<Reader> open_gdt_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_gdt_writer();

// ---- epi/epi_driver.cpp: Epi Info data files (.rec) --------------------------------------------------
std::unique_ptr<Reader> open_rec_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_rec_writer();

// ---- systat/systat_driver.cpp: SYSTAT rectangular data files (.syd, .sys) --------------------------
std::unique_ptr<Reader> open_syd_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_syd_writer();

// ---- splus/splus_driver.cpp: S-PLUS binary objects (data frames) -----------------------------------
std::unique_ptr<Reader> open_sobject_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_sobject_writer();  // high-low byte order when the output asks for it
bool sniff_sobject(const unsigned char *head, size_t n);  // "\0S data\1", or a text dump

}  // namespace qxe::formats
