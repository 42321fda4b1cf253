// Day values and the plain day counts of the statistical files.
//
// The engine's day value counts days since 30 December 1899 with the time of day as the fraction;
// before that day the fraction still counts forward from midnight, so -1.25 is 29 December 1899
// at 06:00 (the common library's convention, and what text dates are read into). The files of the
// statistical packages count time along one line instead (seconds, milliseconds or days since an
// origin), where the same moment is -0.75 days. Every number that crosses between the two goes
// through these functions; a value on or after 30 December 1899 is the same in both.
#pragma once

#include <cmath>

namespace qxe {

// A day value from a count of days (with their fraction) along the line since 30 December 1899.
inline double day_value_from_linear(double days) {
    if (!(days < 0.0)) return days;  // also NaN and +inf unchanged
    const double whole = std::floor(days);
    const double fraction = days - whole;
    return fraction == 0.0 ? whole : whole - fraction;
}

// The count of days along the line that a day value stands for.
inline double linear_from_day_value(double v) {
    if (!(v < 0.0)) return v;
    const double whole = std::trunc(v);
    const double fraction = whole - v;  // >= 0: the time of day
    return whole + fraction;
}

// The time of day of a day value, as a fraction of a day in [0, 1).
inline double time_of_day(double v) {
    const double line = linear_from_day_value(v);
    return line - std::floor(line);
}

// The day (a whole day value) a day value falls on.
inline double day_of(double v) { return std::floor(linear_from_day_value(v)); }

}  // namespace qxe
