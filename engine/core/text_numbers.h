// Numbers as text, by the one rule every text writer and the core's kind changes follow.
//
// The functions work on caller-supplied buffers so that the per-cell paths of readers and
// writers allocate nothing.
#pragma once

#include <cstddef>

namespace qxe {

// Room for any number written by the functions below (a double with up to 30 decimals).
constexpr size_t kNumberTextSize = 352;

// Writes v with at most `digits` significant digits (0 or above 17: the shortest text that reads
// back exactly) and no trailing zeros; integral values below 2^53 print as integers (-0 as "-0"),
// infinities as "inf" and "-inf", NaN as "nan". Every writer of numbers as text uses this rule.
// Returns the length, 0 when the text does not fit `size` (kNumberTextSize always does).
size_t format_number_digits(double v, int digits, char *out, size_t size);

// Writes v exactly: with `digits` significant digits (1-15) where they hold v, else with the
// fewest digits that read back as v (up to 17), by the same rule as format_number_digits
// otherwise (plain notation for decimal exponents from -5 to one below the digits written,
// scientific beyond, no trailing zeros). For a v that `digits` digits hold, the text is the one
// format_number_digits writes. Returns the length, 0 when the text does not fit `size`.
size_t format_number_exact(double v, int digits, char *out, size_t size);

// Writes v rounded to exactly `decimals` decimals (0-30) in plain notation ("-12.50"); -0 and
// values that round to zero print without a sign. Returns the length, 0 when v is not finite or
// the text does not fit `size`.
size_t format_number_decimals(double v, int decimals, char *out, size_t size);

// True when rounding v to `decimals` decimals changes it by more than the representation error
// of a double (writers warn once per variable when this happens).
bool rounding_loses_digits(double v, int decimals);

}  // namespace qxe
