// User-missing values: what a transfer makes of the values an input declares missing.
//
// A variable declares up to three discrete values, or a range and one discrete value, as missing
// (SPSS system and portable files). Readers keep the values as stored and the declarations in the
// dictionary; what becomes of them is decided when the output is known:
//
//   - An output that can declare user-missing values itself (its row in the table of formats
//     says so) gets the values unchanged and every declaration, whatever the settings: a declared
//     value is missing there too, and never rewritten.
//   - Any other output gets them as three settings say, and one warning per variable says what
//     was done:
//       user-missing (record 7)   all   every declared value or range is missing;
//                                 first only the first one (or the range) is, the rest are
//                                 ordinary values;
//                                 none  they are all ordinary values.
//       map to extended (55)      the values that are missing become .a, .b, ... (one code for
//                                 each declaration in order) instead of system missing; each code
//                                 carries the label of the declared value it stands for.
//       map by labels (88)        with 55: declarations whose values carry the same value label
//                                 share the first one's code.
//     Strings have no extended codes: their missing values become blank (system missing).
//
// Declarations are in the file's order: the range first, then the discrete values; they are in
// engine units (dates, datetimes and times converted like the data).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/driver.h"
#include "engine/core/record_batch.h"

namespace qxe {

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

// What the output makes of one column's values.
struct ColumnMissing {
    bool is_string = false;
    std::vector<Declaration> decls;  // the declarations whose values become missing
    std::vector<uint8_t> codes;      // the missing code each one gives (kSysMissing or .a..)

    bool active() const { return !decls.empty(); }
    // The missing code for a present number or string; kPresent when it is not user-missing.
    uint8_t code_for(double value) const;
    uint8_t code_for(std::string_view text) const;
};

// For an output that cannot declare user-missing values: plans every variable of `dict` that
// declares some, and changes `dict` to what the output holds (no declarations; with 55 the labels
// of the codes added). `what_was_done` gets one sentence per such variable, naming it.
std::vector<ColumnMissing> plan_user_missing(Dictionary &dict, const MissingPolicy &policy,
                                             std::vector<std::string> &what_was_done);

// The declarations of a variable as text: "-9 thru -1, -99" or "\"NA\"".
std::string declarations_text(const Variable &v);

}  // namespace qxe
