// Membership test of the fixed set of seven engine output formats.
#include "common/format_code_set.h"

extern "C" int format_code_in_fixed_set(int engine_format_code) {
    switch (engine_format_code) {
    case 14:  // Stata
    case 17:  // S-PLUS
    case 29:  // Matlab
    case 41:  // Stata program with ASCII data
    case 51:  // R workspace
    case 56:  // Matlab 7 data set
    case 64:  // Mplus
        return 1;
    default:
        return 0;
    }
}
