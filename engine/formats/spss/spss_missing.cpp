// SPSS user-missing values on writing: extended codes back to the values they stand for.
#include "engine/formats/spss/spss_missing.h"

#include <cmath>

namespace qxe::spss {

bool ExtendedMap::value_of(uint8_t code, double &value) const {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) {
            value = values[i];
            return true;
        }
    }
    return false;
}

ExtendedMap extended_map(const Variable &v, const LabelSet *labels, bool by_label) {
    ExtendedMap map;
    if (is_string_type(v.target_type)) return map;
    const std::vector<Declaration> decls = declarations(v);
    const std::vector<uint8_t> codes = extended_codes(v, labels, by_label);
    for (size_t i = 0; i < decls.size(); ++i) {
        bool seen = false;
        for (uint8_t c : map.codes) seen = seen || c == codes[i];
        if (seen) continue;  // a shared code stands for its first declaration
        const Declaration &d = decls[i];
        double value = d.low;
        if (d.is_range && !(std::isfinite(d.low) && d.low > -1e300)) value = d.high;
        if (!std::isfinite(value)) continue;
        map.codes.push_back(codes[i]);
        map.values.push_back(value);
    }
    return map;
}

}  // namespace qxe::spss
