// Conversions between the string and numeric kinds when a variable's target type changes kind.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"
#include "engine/core/driver.h"

namespace qxe {

// Writes cell (read as in_var) into dst(row, col) as out_var's kind. Returns false with a message
// when the value cannot be represented (a text that is no number, for instance); nothing is lost
// silently.
bool convert_kind(const RecordBatch &src, const Cell &cell, const Variable &in_var, const Variable &out_var,
                  RecordBatch &dst, size_t row, size_t col, const OptionSource &options, std::string &error);

// Parses a number as text: optional blanks, sign, digits with the given decimal point and
// thousands separator (0 for none), exponent. False when the text is not a number.
bool parse_number_text(std::string_view text, char decimal_point, char thousands, double &out);

// Parses an ISO date "YYYY-MM-DD", time "HH:MM[:SS[.fff]]" or datetime "YYYY-MM-DD[T ]HH:MM[:SS[.fff]]"
// into a day value for the given target type. False when the text does not fit.
bool parse_iso_day_value(std::string_view text, int target_type, double &out);

// Formats a number as every text writer does (format_number_exact of text_numbers.h).
std::string format_number_text(double v, int digits);

// Room for any text of format_iso_day_text.
constexpr size_t kIsoDayTextSize = 64;

// Writes a day value as ISO text for the target type into out (kIsoDayTextSize bytes at least);
// a value outside the calendar as its number. Returns the length.
size_t format_iso_day_text(double v, int target_type, char *out);

// The same as a string.
std::string format_iso_day_value(double v, int target_type);

}  // namespace qxe
