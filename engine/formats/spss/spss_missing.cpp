// SPSS user-missing values on reading and writing.
#include "engine/formats/spss/spss_missing.h"

#include <algorithm>
#include <cmath>

#include "engine/options/option_ids.h"

namespace qxe::spss {
namespace {

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The label of a declared discrete value, or null.
const std::string *label_of(const LabelSet *labels, double value) {
    if (labels == nullptr || labels->is_string) return nullptr;
    for (const ValueLabel &vl : labels->labels)
        if (!vl.is_string && vl.missing == kPresent && vl.number == value) return &vl.label;
    return nullptr;
}

}  // namespace

MissingPolicy MissingPolicy::from_options(const OptionSource *options) {
    MissingPolicy p;
    if (options == nullptr) return p;
    const int mode = options->value(kOptUserMissing);
    p.mode = mode == 1 ? UserMissingMode::First : mode == 2 ? UserMissingMode::None : UserMissingMode::All;
    p.to_extended = options->value(kOptMapMissExtended) != 0;
    p.by_label = options->value(kOptMapMissLabels) != 0;
    return p;
}

std::vector<Declaration> declarations(const Variable &v) {
    std::vector<Declaration> out;
    const UserMissing &um = v.user_missing;
    const int n = std::clamp(um.n_values, 0, 3);
    if (is_string_type(v.target_type)) {
        for (int i = 0; i < n; ++i) out.push_back(Declaration{false, 0.0, 0.0, um.strings[i]});
        return out;
    }
    if (um.has_range) out.push_back(Declaration{true, um.low, um.high, {}});
    for (int i = 0; i < n; ++i) out.push_back(Declaration{false, um.values[i], um.values[i], {}});
    return out;
}

std::vector<uint8_t> extended_codes(const Variable &v, const LabelSet *labels, bool by_label) {
    const std::vector<Declaration> decls = declarations(v);
    std::vector<uint8_t> codes(decls.size(), kSysMissing);
    std::vector<const std::string *> code_labels;  // the label each code was given for, by code
    for (size_t i = 0; i < decls.size(); ++i) {
        const std::string *label = decls[i].is_range ? nullptr : label_of(labels, decls[i].low);
        if (by_label && label != nullptr) {
            bool shared = false;
            for (size_t k = 0; k < code_labels.size() && !shared; ++k) {
                if (code_labels[k] != nullptr && *code_labels[k] == *label) {
                    codes[i] = static_cast<uint8_t>(kMissingA + k);
                    shared = true;
                }
            }
            if (shared) continue;
        }
        codes[i] = static_cast<uint8_t>(kMissingA + code_labels.size());
        code_labels.push_back(label);
    }
    return codes;
}

uint8_t ColumnMissing::code_for(double value) const {
    for (size_t i = 0; i < decls.size(); ++i) {
        const Declaration &d = decls[i];
        if (d.is_range ? (value >= d.low && value <= d.high) : value == d.low) return codes[i];
    }
    return kPresent;
}

uint8_t ColumnMissing::code_for(std::string_view text) const {
    const std::string_view t = trim_right(text);
    for (size_t i = 0; i < decls.size(); ++i)
        if (trim_right(decls[i].text) == t) return codes[i];
    return kPresent;
}

std::vector<ColumnMissing> plan_user_missing(Dictionary &dict, const MissingPolicy &policy) {
    std::vector<ColumnMissing> plan(dict.vars.size());
    if (policy.mode == UserMissingMode::None) return plan;
    for (size_t c = 0; c < dict.vars.size(); ++c) {
        Variable &v = dict.vars[c];
        if (v.user_missing.empty()) continue;
        ColumnMissing &cm = plan[c];
        cm.is_string = is_string_type(v.target_type);
        std::vector<Declaration> decls = declarations(v);
        const size_t applied = policy.mode == UserMissingMode::First ? std::min<size_t>(1, decls.size()) : decls.size();
        if (policy.to_extended && !cm.is_string) {
            LabelSet *labels = v.label_set >= 0 && static_cast<size_t>(v.label_set) < dict.label_sets.size()
                                   ? &dict.label_sets[static_cast<size_t>(v.label_set)]
                                   : nullptr;
            const std::vector<uint8_t> codes = extended_codes(v, labels, policy.by_label);
            cm.decls.assign(decls.begin(), decls.begin() + static_cast<std::ptrdiff_t>(applied));
            cm.codes.assign(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(applied));
            // Each code in use carries the label of the first declared value it stands for.
            if (labels != nullptr && !labels->is_string) {
                for (size_t i = 0; i < applied; ++i) {
                    if (decls[i].is_range) continue;
                    const std::string *label = label_of(labels, decls[i].low);
                    if (label == nullptr) continue;
                    bool present = false;
                    for (const ValueLabel &vl : labels->labels) present = present || vl.missing == cm.codes[i];
                    if (present) continue;
                    ValueLabel coded;
                    coded.missing = cm.codes[i];
                    coded.label = *label;
                    labels->labels.push_back(std::move(coded));
                }
            }
        } else {
            cm.decls.assign(decls.begin(), decls.begin() + static_cast<std::ptrdiff_t>(applied));
            cm.codes.assign(applied, kSysMissing);
            v.user_missing = UserMissing{};
        }
    }
    return plan;
}

void apply_user_missing(RecordBatch &batch, size_t first_row, const std::vector<ColumnMissing> &plan) {
    const size_t width = std::min(batch.width(), plan.size());
    for (size_t c = 0; c < width; ++c) {
        const ColumnMissing &cm = plan[c];
        if (!cm.active()) continue;
        for (size_t r = first_row; r < batch.rows(); ++r) {
            const Cell &cell = batch.cell(r, c);
            if (cell.missing != kPresent) continue;
            const uint8_t code = cm.is_string ? cm.code_for(batch.string(cell)) : cm.code_for(cell.number);
            if (code != kPresent) batch.set_missing(r, c, code);
        }
    }
}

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
