// Which target types an output format can store, and the smallest that holds a range of values.
// Each format's limits are a row of the table of formats (format_registry.h).
#pragma once

namespace qxe {

struct TypeCaps {
    bool byte = true, int16 = true, int32 = true, float32 = true;
    // Integer ranges the format can store in its small types (some formats reserve the top of
    // each range for missing codes).
    double byte_min = -128, byte_max = 127;
    double int16_min = -32768, int16_max = 32767;
    double int32_min = -2147483648.0, int32_max = 2147483647.0;
};

// The smallest target type for a numeric variable with the observed values. A variable without
// any present value becomes a byte where the format has bytes.
int smallest_numeric_type(const TypeCaps &caps, bool any_present, bool all_integral, bool float_ok, double min,
                          double max);

}  // namespace qxe
