// The dictionary of a data set as the engine holds it: variables with their names, labels,
// source and target types, widths, formats, user-missing values and value labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxe {

// Target types: what a variable becomes in the output.
enum TargetType : int {
    kTString = 0,
    kTByte = 1,
    kTInt = 2,
    kTLong = 3,
    kTFloat = 4,
    kTDouble = 5,
    kTDate = 6,
    kTTime = 7,
    kTDateTime = 8,
};

// Source type flags: what a variable is in the input.
enum SourceType : int {
    kVNumber = 1,
    kVString = 2,
    kVDate = 4,
    kVTime = 8,
    kVDateTime = 16,
    kVValueLabel = 64,
};

inline bool is_string_type(int target_type) { return target_type == kTString; }
inline bool is_date_kind(int target_type) { return target_type >= kTDate && target_type <= kTDateTime; }

// One value label: a number (possibly an extended missing code) or a string, and its label.
struct ValueLabel {
    bool is_string = false;
    double number = 0.0;
    uint8_t missing = 0;     // 0, or the missing code the label belongs to (.A etc.)
    std::string string_value;
    std::string label;
};

// A named set of value labels; several variables may share one (SAS formats, Stata label sets).
struct LabelSet {
    std::string name;
    bool is_string = false;
    std::vector<ValueLabel> labels;
};

// User-missing values of a variable: up to three discrete values and an optional range.
struct UserMissing {
    int n_values = 0;            // discrete values in use (0 to 3)
    double values[3] = {0, 0, 0};
    std::string strings[3];      // for string variables
    bool has_range = false;
    double low = 0.0, high = 0.0;
    bool empty() const { return n_values == 0 && !has_range; }
};

struct Variable {
    std::string input_name;      // as read from the input
    std::string name;            // output name, after renaming
    std::string label;
    int source_type = kVNumber;  // SourceType flags
    int target_type = kTDouble;  // TargetType
    int width = 8;               // print width; for strings the width in bytes
    int decimals = 0;
    std::string format;          // the input's display format, as the input spells it
    bool selected = true;
    bool type_forced = false;    // target type set by hand; the optimiser leaves it alone
    bool width_from_data = false;  // the width was measured from (part of) the data, not declared by
                                   // the input: a longer value may still come, and fixed-width
                                   // writers widen the field instead of refusing the value
    int width_at_least = -1;     // a string whose width the optimiser left to an output that measures
                                 // its values as they come: the longest value's width, at least
                                 // this (-1: the width is the one above)
    int label_set = -1;          // index into Dictionary::label_sets, -1 for none
    UserMissing user_missing;
};

struct Dictionary {
    std::string name;            // data set (member, table, sheet) name
    std::string label;           // data set label
    std::string encoding;        // the input's declared character set, empty when unknown
    int64_t case_count = -1;     // -1 when unknown until read
    std::vector<Variable> vars;
    std::vector<LabelSet> label_sets;

    void clear() { *this = Dictionary{}; }
    const LabelSet *labels_of(const Variable &v) const {
        return v.label_set >= 0 && static_cast<size_t>(v.label_set) < label_sets.size() ? &label_sets[v.label_set]
                                                                                          : nullptr;
    }
};

}  // namespace qxe
