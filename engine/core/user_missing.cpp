// User-missing values for outputs that cannot declare them.
#include "engine/core/user_missing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/value_convert.h"
#include "engine/options/option_ids.h"

namespace qxe {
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

std::string code_text(uint8_t code) {
    if (code >= kMissingA && code < kMissingA + 26) return std::string(".") + static_cast<char>('a' + (code - kMissingA));
    return ".";
}

std::string value_text(const Variable &v, double x) {
    if (std::isinf(x)) return x < 0 ? "lowest" : "highest";
    if (is_date_kind(v.target_type)) return format_iso_day_value(x, v.target_type);
    return format_number_text(x, 15);
}

std::string declaration_text(const Variable &v, const Declaration &d) {
    if (is_string_type(v.target_type)) return "\"" + std::string(trim_right(d.text)) + "\"";
    if (d.is_range) return value_text(v, d.low) + " thru " + value_text(v, d.high);
    return value_text(v, d.low);
}

std::string list_text(const Variable &v, const std::vector<Declaration> &decls, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < decls.size(); ++i) out += (out.empty() ? "" : ", ") + declaration_text(v, decls[i]);
    return out;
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

std::string declarations_text(const Variable &v) {
    const std::vector<Declaration> decls = declarations(v);
    return list_text(v, decls, 0, decls.size());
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

std::vector<ColumnMissing> plan_user_missing(Dictionary &dict, const MissingPolicy &policy,
                                             std::vector<std::string> &what_was_done) {
    std::vector<ColumnMissing> plan(dict.vars.size());
    for (size_t c = 0; c < dict.vars.size(); ++c) {
        Variable &v = dict.vars[c];
        if (v.user_missing.empty()) continue;
        ColumnMissing &cm = plan[c];
        cm.is_string = is_string_type(v.target_type);
        const std::vector<Declaration> decls = declarations(v);
        const std::string prefix = "Variable " + v.name + ": ";
        const std::string cannot = "; the output cannot declare user-missing values";
        const Variable original = v;
        v.user_missing = UserMissing{};
        if (policy.mode == UserMissingMode::None) {
            what_was_done.push_back(prefix + "its user-missing values (" + list_text(v, decls, 0, decls.size()) +
                                    ") were written as ordinary values" + cannot);
            continue;
        }
        const size_t applied = policy.mode == UserMissingMode::First ? std::min<size_t>(1, decls.size()) : decls.size();
        cm.decls.assign(decls.begin(), decls.begin() + static_cast<std::ptrdiff_t>(applied));
        std::string rest;
        if (applied < decls.size())
            rest = ", the others (" + list_text(v, decls, applied, decls.size()) + ") as ordinary values";
        const std::string which = applied < decls.size() ? "its first user-missing value (" : "its user-missing values (";
        if (!policy.to_extended || cm.is_string) {
            cm.codes.assign(applied, kSysMissing);
            what_was_done.push_back(prefix + which + list_text(v, decls, 0, applied) + ") became " +
                                    (cm.is_string ? "blank" : "system missing") + rest + cannot);
            continue;
        }
        LabelSet *labels = v.label_set >= 0 && static_cast<size_t>(v.label_set) < dict.label_sets.size()
                               ? &dict.label_sets[static_cast<size_t>(v.label_set)]
                               : nullptr;
        const std::vector<uint8_t> codes = extended_codes(original, labels, policy.by_label);
        cm.codes.assign(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(applied));
        std::string mapping;
        for (size_t i = 0; i < applied; ++i)
            mapping += (i == 0 ? "" : ", ") + declaration_text(v, decls[i]) + " as " + code_text(cm.codes[i]);
        what_was_done.push_back(prefix + "its user-missing values were written as extended missing values (" +
                                mapping + ")" + rest + cannot);
        // Each code in use carries the label of the first declared value it stands for.
        if (labels == nullptr || labels->is_string) continue;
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
    return plan;
}

}  // namespace qxe
