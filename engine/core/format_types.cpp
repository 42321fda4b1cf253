#include "engine/core/format_types.h"

#include "engine/core/dictionary.h"

namespace qxe {

TypeCaps output_type_caps(int out_code) {
    TypeCaps c;
    switch (out_code) {
    case 14:  // Stata: the top of each integer range holds the missing codes
        c.byte_min = -127; c.byte_max = 100;
        c.int16_min = -32767; c.int16_max = 32740;
        c.int32_min = -2147483647.0; c.int32_max = 2147483620.0;
        break;
    case 12: case 13: case 20: case 22: case 38: case 62:  // SAS and SPSS store doubles only
        c.byte = c.int16 = c.int32 = c.float32 = false;
        break;
    default:
        break;
    }
    return c;
}

int smallest_numeric_type(const TypeCaps &caps, bool any_present, bool all_integral, bool float_ok, double min,
                          double max) {
    if (!any_present) return caps.byte ? kTByte : kTDouble;
    if (all_integral) {
        if (caps.byte && min >= caps.byte_min && max <= caps.byte_max) return kTByte;
        if (caps.int16 && min >= caps.int16_min && max <= caps.int16_max) return kTInt;
        if (caps.int32 && min >= caps.int32_min && max <= caps.int32_max) return kTLong;
        return kTDouble;
    }
    if (float_ok && caps.float32) return kTFloat;
    return kTDouble;
}

bool input_is_free_kind(int in_code) {
    switch (in_code) {
    case 18: case 9: case 0: case 7: case 11: case 48: case 54: case 65: return true;
    default: return false;
    }
}

}  // namespace qxe
