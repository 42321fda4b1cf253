// Target-type optimisation, type changes and the where expression of an environment.
#include <algorithm>
#include <string_view>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/text_nocase.h"
#include "engine/core/environment.h"
#include "engine/core/environment_support.h"
#include "engine/core/format_registry.h"
#include "engine/core/variable_select.h"
#include "engine/qxcodes.h"

namespace qxe {

// --- where ---------------------------------------------------------------------------------------

int Environment::parse_where(const char *text, int mode) {
    // Compiles the expression against the dictionary in use. Mode 0 only checks it; any other mode
    // installs it. On an error the filter already installed stays. Installing does not rewind the
    // input: the new filter applies from the next row looked at.
    clear_message();
    if (!dict_read_ && !user_mode_) {
        // Nothing to check against yet; an empty selection is always fine.
        std::string t = text != nullptr ? text : "";
        if (where_text_is_empty(t)) {
            if (mode != 0) filter_.reset();
            return 0;
        }
        return fail(Error::kNotReady, "No input dictionary has been read");
    }
    // A seed set for this one expression comes before the one from the options. 0 means that none
    // was set, so 0 itself cannot be asked for this way.
    uint64_t seed = seed_for_next_where != 0 ? seed_for_next_where : seed_from_options(options());
    std::string error;
    std::unique_ptr<RecordFilter> f = compile_where(text != nullptr ? text : "", dict(), seed, error);
    // Success is judged by the error text, not by the pointer. A null filter without an error is
    // accepted, and next_passing_row then lets every row through.
    if (!error.empty()) return fail(Error::kBadArgument, error);
    if (mode != 0) {
        filter_ = std::move(f);
        // The seed is used up only when the filter is installed, so checking a text with mode 0
        // first does not lose it.
        seed_for_next_where = 0;
    }
    return 0;
}

// --- type changes ------------------------------------------------------------------------------

int Environment::change_type(int type_word, const char *input_name) {
    clear_message();
    if (!dict_read_ && !user_mode_) return fail(Error::kNotReady, "No input dictionary has been read");
    std::string name = input_name != nullptr ? input_name : "";
    Variable *v = nullptr;
    for (auto &cand : dict().vars) {
        // The input's own name is compared, without regard to case, and the first match wins; a
        // variable that was renamed is still found by its original name.
        if (equal_nocase(cand.input_name, name)) {
            v = &cand;
            break;
        }
    }
    if (v == nullptr) return fail(Error::kUnknownVariable, "Invalid variable name: " + name);
    if (type_word < 1 || type_word > 9) return fail(Error::kTypeRefused, "Invalid type change for variable: " + name);
    // Type words are the target types shifted up by one: words 1 to 9 become types 0 to 8.
    const int t = type_word - 1;
    if (!type_change_allowed(*v, t)) return fail(Error::kTypeRefused, "Invalid type change for variable: " + name);
    force_type(*v, t);
    return 0;
}

namespace {

enum class Kind { kString, kNumber, kDay };

// source_type is a set of bits, unlike target_type, which is a single number; the two need
// separate functions to be brought to a common kind. The string bit is tested first and decides
// when several are set.
Kind source_kind(const Variable &v) {
    if (v.source_type & kVString) return Kind::kString;
    if (v.source_type & (kVDate | kVTime | kVDateTime)) return Kind::kDay;
    return Kind::kNumber;
}

Kind target_kind(int target_type) {
    return is_string_type(target_type) ? Kind::kString : is_date_kind(target_type) ? Kind::kDay : Kind::kNumber;
}

// Separates the names for a message: A and B give "A, B", and an empty list gives an empty text.
std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

bool Environment::type_change_allowed(const Variable &v, int target_type) const {
    // Within its kind (string, number, date and time) a variable takes any type; a change of kind
    // only where the input's values are text that can be read either way.
    return source_kind(v) == target_kind(target_type) || input_is_free_kind(in_code_);
}

void Environment::force_type(Variable &v, int target_type) {
    v.target_type = target_type;
    // The flag makes apply_optimised_types leave this type alone, though the variable can still be
    // dropped as a constant.
    v.type_forced = true;
    // A number or date turned into a string may come without a width; it then gets 32, while a
    // width of 1 or more is kept.
    if (target_type == kTString && (v.source_type & kVString) == 0 && v.width < 1) v.width = 32;
}

int Environment::quick_type_change(int code, const char *list) {
    clear_message();
    if (!dict_read_ && !user_mode_) return fail(Error::kNotReady, "No input dictionary has been read");
    // The Quick Type Changer's numbering: 1 string ... 7 date, 8 date/time, 9 time.
    int t;
    // Codes from string to date are the target types shifted up by one, so 7 becomes 6. Date/time
    // and time are mapped one by one.
    if (code >= QXD_TYPE_STRING && code <= QXD_TYPE_DATE) t = code - 1;
    else if (code == QXD_TYPE_DATETIME) t = kTDateTime;
    else if (code == QXD_TYPE_TIME) t = kTTime;
    else return fail(Error::kBadArgument, "Invalid type code " + std::to_string(code));
    // One flag per variable, in dictionary order, so an index into listed is also an index into
    // vars.
    std::vector<char> listed;
    std::vector<std::string> unknown;
    std::string error;
    if (!match_variable_list(dict(), list != nullptr ? list : "", 0, listed, unknown, error))
        return fail(Error::kBadArgument, error);
    if (!unknown.empty())
        return fail(Error::kUnknownVariable,
                    (unknown.size() == 1 ? "Invalid variable name: " : "Invalid variable names: ") + joined(unknown));
    // Every listed variable must take the type, or none changes.
    std::vector<std::string> refused;
    int count = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!listed[i]) continue;
        ++count;
        if (!type_change_allowed(dict().vars[i], t)) refused.push_back(dict().vars[i].name);
    }
    if (count == 0) return fail(Error::kBadArgument, "No variables were listed");
    if (!refused.empty())
        return fail(Error::kTypeRefused, (refused.size() == 1 ? "Invalid type change for variable: "
                                                               : "Invalid type change for variables: ") +
                                              joined(refused));
    // Reached only when no name was unknown and no variable refused, so the change is made for the
    // whole list or not at all.
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i]) force_type(dict().vars[i], t);
    // Success leaves a text in message_ as well; the result 0, not an empty message, tells the
    // caller that it worked.
    set_report(std::to_string(count) + " variable type(s) changed");
    return 0;
}

// --- optimiser -----------------------------------------------------------------------------------

// No value read can change the pass's result when the output stores every number as a double and
// measures its strings' widths from the values it is given: numbers then become doubles and a
// string's width is left to the writer, which sees the same records as the pass would have seen.
// Constant variables are found only by reading, and a pass the user started shows the widths it
// found.
bool Environment::result_known_unread(int out_code, unsigned flags) const {
    if ((flags & (QXZ_DROP_CONSTANTS | QXZ_MANUAL)) != 0) return false;
    const TypeCaps caps = output_type_caps(out_code);
    // With none of the four smaller types on offer there is nothing to choose by reading: double
    // is what remains for a number.
    const bool doubles_only = !caps.byte && !caps.int16 && !caps.int32 && !caps.float32;
    const bool measures = output_measures_string_widths(out_code);
    for (const Variable &v : dict().vars) {
        // These cannot spoil the result: apply_optimised_types skips unselected variables and
        // keeps forced types, and dropping constants was ruled out above.
        if (!v.selected || v.type_forced) continue;
        // A date or time keeps its target type whatever its values are, so it needs no reading
        // either.
        const bool known = (v.source_type & kVString) ? measures : doubles_only || is_date_kind(v.target_type);
        if (!known) return false;
    }
    return true;
}

// Starts a pass over the input or over records the program supplies. An input pass goes on with
// optimise_do, a user pass with optimise_record and optimise_close. When the result is known in
// advance the reader is not touched, and the first optimise_do completes the pass.
int Environment::optimise_init(int out_code, unsigned flags, bool user_records) {
    clear_message();
    opt_known_ = false;
    if (user_records) {
        if (!user_mode_) return fail(Error::kNotReady, "No user dictionary was started");
    } else {
        if (!reader_ || !dict_read_) return fail(Error::kNotReady, "No input dictionary has been read");
        opt_known_ = result_known_unread(out_code, flags);
        if (!opt_known_ && start_reading() != 0) return QXR_FAILED;
    }
    // Set after start_reading, which may clear opt_active_ to end an earlier input pass.
    opt_active_ = true;
    opt_user_records_ = user_records;
    opt_flags_ = flags;
    opt_out_code_ = out_code;
    // One entry per variable, needed even when nothing will be read, as apply_optimised_types
    // looks it up by the variable's index. The number of variables must not grow during the pass.
    opt_stats_.assign(dict().vars.size(), OptimiserStats{});
    return 0;
}

void Environment::observe(const RecordBatch &batch, size_t row) {
    const Dictionary &d = dict();
    for (size_t c = 0; c < d.vars.size(); ++c) {
        const Variable &v = d.vars[c];
        if (!v.selected) continue;
        OptimiserStats &s = opt_stats_[c];
        const Cell &cell = batch.cell(row, c);
        bool is_str = (v.source_type & kVString) != 0;
        if (s.first) {
            s.first = false;
            // The first record is the reference for the constant test, its missing code included:
            // a column that mixes two missing codes is not constant, while one with the same code
            // throughout is.
            s.first_missing = cell.missing;
            if (cell.missing == kPresent) {
                if (is_str) s.first_string.assign(batch.string(cell));
                else s.first_number = cell.number;
            }
        } else if (s.constant) {
            // The values are compared only when both are present; equal missing codes are enough
            // by themselves.
            if (cell.missing != s.first_missing) s.constant = false;
            else if (cell.missing == kPresent) {
                if (is_str ? batch.string(cell) != s.first_string : cell.number != s.first_number) s.constant = false;
            }
        }
        // Missing cells take part in the constant test only; they have no say in range, length or
        // exactness.
        if (cell.missing != kPresent) continue;
        if (is_str) {
            s.max_length = std::max<size_t>(s.max_length, cell.length);
            s.any_present = true;
            continue;
        }
        double x = cell.number;
        // The first value present sets both ends. Starting from the initial 0.0 would turn the
        // values 5 and 9 into the range 0 to 9.
        if (!s.any_present) {
            s.min = s.max = x;
            s.any_present = true;
        } else {
            s.min = std::min(s.min, x);
            s.max = std::max(s.max, x);
        }
        // One value with a fraction settles it for the column: 3.0 leaves the flag set, 2.5 clears
        // it for the rest of the pass.
        if (s.all_integral && x != std::trunc(x)) s.all_integral = false;
        // The value has to survive the way to float and back: 0.5 does, 0.1 does not, and neither
        // does the whole number 16777217, which becomes 16777216.
        if (s.float_exact && static_cast<double>(static_cast<float>(x)) != x) s.float_exact = false;
    }
}

// Examines up to n more records and returns how many; fewer than n means that the pass is finished
// and the types are set. With 250 records and n = 100 the calls return 100, 100 and 50; with 200
// records a third call returning 0 finishes it. Only records that pass the filter are examined, so
// the types fit that selection.
int Environment::optimise_do(int n) {
    clear_message();
    if (!opt_active_ || opt_user_records_) return fail(Error::kNotReady, "No optimisation pass was started");
    if (opt_known_) {
        apply_optimised_types();
        opt_active_ = false;
        // If no reading had begun there is no position to go back from, and no restart is asked
        // for.
        restart_pending_ = reading_started_;  // as after a pass: reading starts from the first record
        return 0;
    }
    int examined = 0;
    while (examined < n) {
        if (!next_passing_row()) {
            // A read error ends the pass without touching the types, as the statistics cover only
            // part of the data.
            if (!message_.empty()) {
                opt_active_ = false;
                return QXR_FAILED;
            }
            break;
        }
        observe(in_batch_, cur_row_);
        ++examined;
    }
    if (examined < n) {
        apply_optimised_types();
        opt_active_ = false;
        restart_pending_ = true;  // reading, the viewer and the transfer start from the first record
    }
    return examined;
}

int Environment::optimise_record() {
    clear_message();
    if (!opt_active_ || !opt_user_records_) return fail(Error::kNotReady, "No optimisation pass was started");
    // The user's record is row 0 of a one-row batch. After it is observed, clear and add_row leave
    // a fresh row for the next record.
    observe(user_record_, 0);
    user_record_.clear();
    user_record_.add_row();
    return 0;
}

int Environment::optimise_close() {
    clear_message();
    if (!opt_active_) return fail(Error::kNotReady, "No optimisation pass was started");
    // A user pass has no end of data that could be noticed, so its types are set here, from the
    // records seen so far.
    apply_optimised_types();
    opt_active_ = false;
    return 0;
}

void Environment::apply_optimised_types() {
    Dictionary &d = dict();
    const TypeCaps caps = output_type_caps(opt_out_code_);
    bool use_doubles = (opt_flags_ & 1u) != 0;
    bool drop_constants = (opt_flags_ & 2u) != 0;
    for (size_t c = 0; c < d.vars.size(); ++c) {
        Variable &v = d.vars[c];
        // Cleared for unselected variables too, so that no minimum from an earlier pass remains.
        v.width_at_least = -1;
        if (!v.selected) continue;
        const OptimiserStats &s = opt_stats_[c];
        // first is still set when no record was seen; constant is then only its initial value and
        // proves nothing. After a single record every selected variable counts as constant and is
        // dropped. The test comes before the one for forced types, so those are dropped too.
        if (drop_constants && s.constant && !s.first) {
            v.selected = false;
            continue;
        }
        if (v.type_forced) continue;
        if (v.source_type & kVString) {
            v.target_type = kTString;
            // A declared missing value must fit the width as much as the data do: an output that
            // declares it would otherwise get it cut.
            size_t widest = s.max_length;
            // Trailing blanks do not count. If the longest value read has 4 characters and a
            // declared missing value is "ABCDE  ", widest becomes 5.
            for (int k = 0; k < v.user_missing.n_values && k < 3; ++k) {
                std::string_view m = v.user_missing.strings[k];
                while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
                widest = std::max(widest, m.size());
            }
            // Unread, the longest value is the writer's to measure.
            if (opt_known_) v.width_at_least = static_cast<int>(std::max<size_t>(1, widest));
            else v.width = static_cast<int>(std::max<size_t>(1, widest));
            continue;
        }
        if (is_date_kind(v.target_type)) continue;
        // The doubles flag works by reporting the values as not exact in float; the choice of
        // whole-number types still follows from all_integral and the range.
        v.target_type = smallest_numeric_type(caps, s.any_present, s.all_integral, s.float_exact && !use_doubles,
                                              s.min, s.max);
    }
}

}  // namespace qxe
