// SPSS user-missing values: what a reader does with them, and how a writer declares them.
//
// A variable declares up to three discrete values, or a range and one discrete value, as missing.
// They are taken in the file's order: the range first, then the discrete values. Three settings
// decide what reading makes of them:
//
//   user-missing (record 7)    all   every declared value or range is missing;
//                              first only the first one (or the range) is, the rest are ordinary;
//                              none  they are all ordinary values.
//   map to extended (55)       the values that are missing become .a, .b, ... (one code for each
//                              declaration in order) instead of system missing.
//   map by labels (88)         with 55: declarations whose values carry the same value label share
//                              the first one's code.
//
// What the dictionary keeps, chosen so that SPSS to SPSS loses nothing the user did not ask to lose:
//   - none: values and declarations pass through unchanged.
//   - all or first without 55: the values that are missing become system missing and the
//     declarations are dropped (the remaining values of "first" are ordinary values now).
//   - all or first with 55 (numbers): the declarations stay; each code is also given the label of
//     the declared value it stands for (the value keeps its label too). An SPSS writer turns a code
//     back into its declaration's value (a range's code into the range's finite end, its low one
//     first), so the file it writes holds the values and declarations that were read.
//   - Strings have no extended codes: for them 55 and 88 do nothing and all/first make the values
//     missing (blank) and drop the declarations.
//
// Declared values are held in engine units: for dates, datetimes and times the reader converts
// them like the data, the writer converts them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"
#include "engine/core/driver.h"

namespace qxe::spss {

enum class UserMissingMode { All = 0, First = 1, None = 2 };

struct MissingPolicy {
    UserMissingMode mode = UserMissingMode::All;
    bool to_extended = false;  // record 55
    bool by_label = false;     // record 88

    // From option records 7, 55 and 88; the defaults (all, no, no) without options.
    static MissingPolicy from_options(const OptionSource *options);
};

// One declaration: a discrete value (low == high), a range, or a string.
struct Declaration {
    bool is_range = false;
    double low = 0.0, high = 0.0;
    std::string text;  // string variables
};

// The declarations of a variable in the file's order: the range first, then the discrete values.
std::vector<Declaration> declarations(const Variable &v);

// The extended code of each declaration of a numeric variable (kMissingA + k), as 55 and 88
// assign them: one per declaration, or shared by declarations whose values carry the same label.
std::vector<uint8_t> extended_codes(const Variable &v, const LabelSet *labels, bool by_label);

// What reading does to one column.
struct ColumnMissing {
    bool is_string = false;
    std::vector<Declaration> decls;  // the declarations that apply
    std::vector<uint8_t> codes;      // the missing code each one gives (kSysMissing or .a..)

    bool active() const { return !decls.empty(); }
    // The missing code for a present number or string; kPresent when it is not user-missing.
    uint8_t code_for(double value) const;
    uint8_t code_for(std::string_view text) const;
};

// Plans every column of a dictionary just read (declarations in engine units) and changes the
// dictionary as the header comment says.
std::vector<ColumnMissing> plan_user_missing(Dictionary &dict, const MissingPolicy &policy);

// Applies the plan to the rows of `batch` from `first_row` on.
void apply_user_missing(RecordBatch &batch, size_t first_row, const std::vector<ColumnMissing> &plan);

// For writers: the value an extended code stands for in a variable's declarations; false when the
// variable declares nothing for it.
struct ExtendedMap {
    std::vector<uint8_t> codes;
    std::vector<double> values;
    bool value_of(uint8_t code, double &value) const;
};
ExtendedMap extended_map(const Variable &v, const LabelSet *labels, bool by_label);

}  // namespace qxe::spss
