// Membership test of the fixed set of seven engine output formats.
#include "common/format_code_set.h"

#include "engine/qxcodes.h"

extern "C" int format_code_in_fixed_set(int engine_format_code) {
    switch (engine_format_code) {
    case QXF_STATA:
    case QXF_SPLUS:
    case QXF_MATLAB:
    case QXF_STATA_PROGRAM_DATA:
    case QXF_RDATA:
    case QXF_MATLAB7:
    case QXF_MPLUS:
        return 1;
    default:
        return 0;
    }
}
