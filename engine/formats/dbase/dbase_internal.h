// The dBASE family's private declarations: the reader of .dbf tables (dBASE III, IV and later,
// FoxPro, with their memo files) and the writer of dBASE III, dBASE IV and FoxPro tables.
// dbase_driver.cpp hands them to the table of formats; what both share (code pages, names,
// calendar dates, the memo file beside a table) is in dbf_common.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/driver.h"
#include "engine/formats/shared/civil_dates.h"

namespace qxe::dbase {

std::unique_ptr<Reader> open_dbf_reader(const std::string &path, DriverContext &ctx, Status &st);

// The table layouts the writer makes.
enum class Flavour { kDbase3, kDbase4, kFoxPro };
std::unique_ptr<Writer> make_dbf_writer(bool foxpro);

// The flavour of a dBASE output: dBASE III when the environment's old-version switch is on or
// the out-version record says "y", dBASE IV otherwise; FoxPro for a FoxPro output.
Flavour output_flavour(bool foxpro, const DriverContext &ctx);

// ---- What the reader and the writer share (dbf_common.cpp) ----

// The first byte of a table: its version and whether a memo file belongs to it.
inline constexpr uint8_t kVersionPlain = 0x03;    // any flavour without memo fields
inline constexpr uint8_t kVersionDbase3Memo = 0x83;
inline constexpr uint8_t kVersionDbase4Memo = 0x8B;
inline constexpr uint8_t kVersionFoxProMemo = 0xF5;
inline constexpr uint8_t kVersionVisualFoxPro = 0x30;
inline constexpr uint8_t kHeaderEnd = 0x0D;
inline constexpr uint8_t kFileEnd = 0x1A;

inline constexpr size_t kMaxNameLength = 10;  // a field name: 10 bytes and a terminating zero
inline constexpr int kMaxCharWidth = 254;     // a character field
inline constexpr int kMemoWidth = 10;         // a memo field: the number of its first block
inline constexpr int kDateWidth = 8;          // YYYYMMDD

// Limits of each flavour: fields per table, bytes per record, width of a numeric field.
struct Limits {
    int max_fields;
    int max_record;
    int max_numeric;
    int max_decimals;
};
Limits limits_of(Flavour f);

// The character set a code-page byte (the language driver, byte 29 of the header) names, as
// iconv knows it; "" for 0 or a byte we do not know.
std::string ldid_charset(uint8_t ldid);
// The code-page byte of a character set; 0 when no byte names it.
uint8_t charset_ldid(std::string_view charset);

using civil::date_of;
using civil::day_value_of;

// A field name of at most 10 bytes of letters, digits and '_', starting with a letter.
std::string field_name(const std::string &name);

// The memo file beside a table: the table's path with `ext` (".dbt", ".fpt") in place of its
// extension, in the case of the table's extension.
std::string memo_path(const std::string &table, std::string_view ext);

}  // namespace qxe::dbase
