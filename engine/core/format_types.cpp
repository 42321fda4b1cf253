/*
 * Tries the integer types from narrowest to widest against the format's own inclusive ranges;
 * double is the fallback and needs no capability flag.
 */
#include "engine/core/format_types.h"

#include "engine/core/dictionary.h"

namespace qxe {

int smallest_numeric_type(const TypeCaps &caps, bool any_present, bool all_integral, bool float_ok, double min,
                          double max) {
    if (!any_present) return caps.byte ? kTByte : kTDouble;
    if (all_integral) {
        if (caps.byte && min >= caps.byte_min && max <= caps.byte_max) return kTByte;
        if (caps.int16 && min >= caps.int16_min && max <= caps.int16_max) return kTInt;
        if (caps.int32 && min >= caps.int32_min && max <= caps.int32_max) return kTLong;
        // Whole numbers outside every integer range skip float, even when float_ok is set.
        return kTDouble;
    }
    if (float_ok && caps.float32) return kTFloat;
    return kTDouble;
}

}  // namespace qxe
