// Factor columns of S-PLUS data frames, as both the binary objects and the text dumps give them.
#include <algorithm>
#include <climits>

#include "engine/formats/splus/splus_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe::splus {

// Settles whether factors are read as strings or as numbers with value labels, and fills in a
// variable for either choice. A reader asks factors_as_text once, then hands each factor's levels
// to describe_factor with v.name already set, since a label set takes that name. Without options
// factors are strings; the code, when given, wins over the record's value.
bool factors_as_text(const DriverContext &ctx) {
    int as_text = ctx.options != nullptr ? ctx.options->value(kOptRFactors) : 1;
    if (ctx.options != nullptr && ctx.options->has_code(QXO_R_FACTORS_AS_STRINGS))
        as_text = ctx.options->code_value(QXO_R_FACTORS_AS_STRINGS);
    return as_text != 0;
}

size_t describe_factor(Variable &v, const std::vector<std::string> &levels, bool as_text, Dictionary &dict,
                       const std::function<std::string(std::string_view)> &label) {
    if (as_text) {
        size_t longest = 0;
        for (const std::string &l : levels) longest = std::max(longest, l.size());
        v.source_type = kVString;
        v.target_type = kTString;
        v.width = static_cast<int>(std::clamp<size_t>(longest, 1, INT_MAX));
        return longest;
    }
    LabelSet set{v.name, false, {}};
    for (size_t k = 0; k < levels.size(); ++k)
        set.labels.push_back(ValueLabel{false, static_cast<double>(k + 1), 0, "", label(levels[k])});
    v.source_type = kVNumber | kVValueLabel;
    v.target_type = kTLong;
    // The index is taken before the push: with two sets already there, this one gets 2.
    v.label_set = static_cast<int>(dict.label_sets.size());
    dict.label_sets.push_back(std::move(set));
    return 0;
}

}  // namespace qxe::splus
