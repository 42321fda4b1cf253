// SPSS user-missing values on writing. The rules of user-missing values are the core's
// (engine/core/user_missing.h): the readers keep the values and the declarations, and an SPSS
// output writes both as they came. A value that arrives as an extended missing code (.a, .b, ...)
// on a variable with declarations is written as the declared value the code stands for.
#pragma once

#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/user_missing.h"

namespace qxe::spss {

using qxe::declarations;
using qxe::Declaration;
using qxe::extended_codes;
using qxe::MissingPolicy;

// The value an extended code stands for in a variable's declarations; false when the variable
// declares nothing for it.
struct ExtendedMap {
    std::vector<uint8_t> codes;
    std::vector<double> values;
    bool value_of(uint8_t code, double &value) const;
};
ExtendedMap extended_map(const Variable &v, const LabelSet *labels, bool by_label);

}  // namespace qxe::spss
