// Stata writer. A Stata file declares its record count before the records, so rows are spooled
// to a private temporary file while they arrive and the file is written by readstat at finish.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/formats/shared/output_text.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/stata/stata_internal.h"
#include "engine/formats/stata/stata_strl_output.h"
#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"
#include "engine/qxcodes.h"

namespace qxe::stata {
namespace {

// What is known of one output column while its values are spooled.
struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    bool all_integer = true;  // every present number is a whole number
    double min = 0.0, max = 0.0;
    bool any = false;
    // Should the column become a strL: its non-empty texts and their bytes, and whether every
    // one goes into the file as it is (else its size there is measured at finish).
    int64_t texts = 0;
    uint64_t text_bytes = 0;
    bool texts_unchanged = true;
};

// The text of a strL cell: up to its first NUL (the section holds NUL-terminated text). An
// empty one is stored as no text at all.
std::string_view strl_text(std::string_view s) { return s.substr(0, s.find('\0')); }

// Stata's ranges of the integer storage types (the rest of each range encodes missing values).
bool fits(double lo, double hi, double min, double max) { return min >= lo && max <= hi; }

// The largest float and double that Stata holds; larger magnitudes are its missing codes.
constexpr double kLargestFloat = 1.70141173319e38;
constexpr double kLargestDouble = 8.9884656743115795e307;

ssize_t write_out(const void *data, size_t len, void *ctx) {
    return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
}

class StataWriter : public rstat::SpoolingWriter<StataWriter> {
    friend class rstat::SpoolingWriter<StataWriter>;
    static constexpr const char *kOutputName = "Stata";

    Status setup(const std::string &path, DriverContext &ctx) {
        version_ = ctx.options != nullptr ? stata_spss_version(*ctx.options, QXF_STATA) : 12;
        preserve_sets_ = ctx.options != nullptr && ctx.options->value(kOptPreserveTagSets) != 0;
        if (version_ <= 0) version_ = 12;
        release_ = stata_release(version_);
        strl_limit_ = ctx.options != nullptr ? ctx.options->value(kOptStataStrlLimit) : 32;
        if (strl_limit_ <= 0) strl_limit_ = 2045;

        // Releases before 118 hold text in a character set the file does not name: the output's
        // set, else Windows Latin 1 (what readers assume); 118 and later hold UTF-8.
        const bool convert = release_ < 118 && !(ctx.options != nullptr && ctx.options->value(kOptSkipEncoding) != 0);
        text_charset_ = convert ? stata_legacy_charset(ctx.output_charset) : "";
        text_problems_before_ = ctx.counters != nullptr ? ctx.counters->output_total() : 0;
        Status text_st = text_.open(text_charset_, ctx);
        if (!text_st) return text_st;

        std::set<std::string> used;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.name = unique_name(stata_name(v.name), used, 32);
            if (c.name != v.name && ctx.warn)
                ctx.warn("Variable " + v.name + " was renamed " + c.name + " for Stata");
            columns_.push_back(std::move(c));
        }

        return open_spool(path, ctx, out_);
    }

    Status spool_string(Column &col, std::string_view s) {
        col.max_len = std::max(col.max_len, s.size());
        if (release_ >= 117) {
            const std::string_view t = strl_text(s);
            if (!t.empty()) {
                ++col.texts;
                col.text_bytes += t.size();
                if (col.texts_unchanged && !text_.unchanged(t)) col.texts_unchanged = false;
            }
        }
        return put_string(s);
    }
    Status spool_number(Column &col, uint8_t m, double v) {
        if (m == kMissingUnderscore || (m >= kMissingA && m <= kMissingZ && release_ < 113)) ++plain_missing_;
        if (m == kPresent) {
            v = to_stata(*col.var, v);
            if (std::fabs(v) > kLargestDouble) {  // Stata's missing codes lie beyond
                m = kSysMissing;
                ++out_of_range_;
            }
        }
        if (m == kPresent) {
            if (std::floor(v) != v) col.all_integer = false;
            col.min = col.any ? std::min(col.min, v) : v;
            col.max = col.any ? std::max(col.max, v) : v;
            col.any = true;
        }
        return put_number(m, v);
    }

    // A present engine value as Stata stores it: dates as days since 1960, datetimes and times
    // as milliseconds since 1960.
    static double to_stata(const Variable &v, double x) {
        switch (v.target_type) {
            case kTDate: return rstat::from_engine_value(rstat::ColumnKind::Days1960, x);
            case kTDateTime: return rstat::from_engine_value(rstat::ColumnKind::Millis1960, x);
            case kTTime: return rstat::from_engine_value(rstat::ColumnKind::TimeMillis, time_of_day(x));
            default: return x;
        }
    }

    // Text in the file's character set; problems are counted in the counters' `field`.
    std::string encode(const std::string &text, int EncodingCounters::*field) { return text_.encode(text, field); }
    // The length of `s` cut to `limit` bytes without splitting a character of a UTF-8 file.
    size_t cut(std::string_view s, size_t limit) const { return text_.cut(s, limit); }

    size_t max_str() const { return release_ >= 117 ? 2045 : release_ >= 111 ? 244 : 80; }

    // What the dictionary phases left out or cut, reported before the records are written.
    struct Losses {
        int cut_labels = 0, skipped_labels = 0, missing_labels = 0, untagged_labels = 0, text_labelled = 0,
            user_missing = 0;
    };
    static constexpr size_t kLabelLimit = 80;  // bytes of the data set label and of a variable label

    Status write_output(DriverContext &ctx) {
        return write_with_readstat(out_, [&](readstat_writer_t *w) { return write_file(w, ctx); });
    }

    // The file in readstat's order: its header fields, the value-label sets, the variables, then
    // the records (with the strL section) and the end of the file.
    Status write_file(readstat_writer_t *w, DriverContext &ctx) {
        Losses losses;
        Status st = write_header(w, losses);
        if (!st) return st;
        const std::vector<readstat_label_set_t *> sets = write_labels(w, losses);
        st = write_variables(w, sets, losses);
        if (!st) return st;
        warn_losses(ctx, losses);
        if (rows_ > 2147483647) return Status::error(Error::kNotSupported, "Too many records for a Stata file");
        st = write_data(w, ctx);
        if (st) warn_lost_text(ctx);
        return st;
    }

    // Text that a release before 118 could not hold in its character set was substituted (and
    // counted in the encoding summary): say which release keeps it.
    void warn_lost_text(DriverContext &ctx) const {
        if (release_ >= 118 || ctx.counters == nullptr || !ctx.warn) return;
        const int lost = ctx.counters->output_total() - text_problems_before_;
        if (lost <= 0) return;
        ctx.warn(std::to_string(lost) + (lost == 1 ? " character" : " characters") + " of text could not be written in " +
                 text_charset_ + ", the character set of Stata release " + std::to_string(release_) +
                 ", and " + (lost == 1 ? "was" : "were") + " substituted; release 118 (set out-version 14) keeps all text");
    }

    // The release and the data set label.
    Status write_header(readstat_writer_t *w, Losses &losses) {
        const readstat_error_t rc = readstat_writer_set_file_format_version(w, static_cast<uint8_t>(release_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "release " + std::to_string(release_));
        if (!dict_.label.empty()) {
            const std::string file_label = label_text(dict_.label, losses);
            readstat_writer_set_file_label(w, file_label.c_str());
        }
        return Status::ok();
    }

    // A label in the file's set, cut to kLabelLimit bytes.
    std::string label_text(const std::string &label, Losses &losses) {
        std::string text = encode(label, &EncodingCounters::output_labels);
        const size_t keep = cut(text, kLabelLimit);
        losses.cut_labels += keep != text.size();
        text.resize(keep);
        return text;
    }

    // Value-label sets of the numeric variables, by column. When tags and sets are preserved
    // (record 63), one readstat set per engine set, under its own name and shared as in the input,
    // with the labels of .a to .z; otherwise every labelled variable gets a set of its own, named
    // after the variable, without those labels.
    std::vector<readstat_label_set_t *> write_labels(readstat_writer_t *w, Losses &losses) {
        std::vector<readstat_label_set_t *> column_sets(columns_.size(), nullptr);
        std::map<int, readstat_label_set_t *> shared;
        std::set<std::string> set_names;
        std::set<int> text_sets;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column &c = columns_[i];
            if (!c.var->user_missing.empty()) ++losses.user_missing;
            const int idx = c.var->label_set;
            if (idx < 0) continue;
            if (preserve_sets_ && shared.count(idx) != 0) {
                column_sets[i] = shared[idx];
                continue;
            }
            const LabelSet *ls = dict_.labels_of(*c.var);
            if (ls == nullptr) continue;
            if (c.is_string || ls->is_string) {  // Stata labels numbers only
                if (!ls->labels.empty() && text_sets.insert(idx).second) ++losses.text_labelled;
                continue;
            }
            const std::string base = preserve_sets_ && !ls->name.empty() ? ls->name : c.name;
            const std::string name = unique_name(stata_name(base), set_names, 32);
            readstat_label_set_t *set = readstat_add_label_set(w, READSTAT_TYPE_INT32, name.c_str());
            add_labels(set, *ls, losses);
            column_sets[i] = set;
            if (preserve_sets_) shared[idx] = set;
        }
        return column_sets;
    }

    void add_labels(readstat_label_set_t *set, const LabelSet &ls, Losses &losses) {
        for (const ValueLabel &vl : ls.labels) {
            if (vl.missing >= kMissingA && vl.missing <= kMissingZ && !preserve_sets_) {
                ++losses.untagged_labels;
            } else if (vl.missing >= kMissingA && vl.missing <= kMissingZ && release_ >= 113) {
                readstat_label_tagged_value(set, static_cast<char>('a' + vl.missing - kMissingA),
                                            encode(vl.label, &EncodingCounters::output_value_labels).c_str());
            } else if (vl.missing == kPresent && !vl.is_string && std::floor(vl.number) == vl.number &&
                       vl.number >= -2147483647.0 && vl.number <= 2147483620.0) {
                readstat_label_int32_value(set, static_cast<int32_t>(vl.number),
                                           encode(vl.label, &EncodingCounters::output_value_labels).c_str());
            } else if (vl.missing != kPresent) {
                ++losses.missing_labels;  // ._, or .a-.z before release 113
            } else {
                ++losses.skipped_labels;
            }
        }
    }

    // One readstat variable per column (vars_), a strL where a string column is long (strl_).
    Status write_variables(readstat_writer_t *w, const std::vector<readstat_label_set_t *> &sets, Losses &losses) {
        vars_.clear();
        strl_.clear();
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column &c = columns_[i];
            bool is_strl = false;
            readstat_variable_t *rv = c.is_string ? add_string_variable(w, c, is_strl) : add_number_variable(w, c);
            if (rv == nullptr) return Status::error(Error::kOutOfMemory);
            if (!c.is_string && sets[i] != nullptr) readstat_variable_set_label_set(rv, sets[i]);
            if (!c.var->label.empty()) readstat_variable_set_label(rv, label_text(c.var->label, losses).c_str());
            vars_.push_back(rv);
            strl_.push_back(is_strl);
        }
        return Status::ok();
    }

    readstat_variable_t *add_string_variable(readstat_writer_t *w, const Column &c, bool &is_strl) {
        const Variable &v = *c.var;
        size_t width = std::max<size_t>({1, c.max_len, v.width > 0 ? static_cast<size_t>(v.width) : 1});
        is_strl = release_ >= 117 && width > static_cast<size_t>(strl_limit_) && c.max_len > 0;
        if (!is_strl && width > max_str()) width = max_str();  // longer values are cut below
        return is_strl ? readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_STRING_REF, 0)
                       : readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_STRING, width);
    }

    readstat_variable_t *add_number_variable(readstat_writer_t *w, const Column &c) {
        const Variable &v = *c.var;
        readstat_variable_t *rv = readstat_add_variable(w, c.name.c_str(), storage_type(c), 0);
        const char *fmt = nullptr;
        if (v.target_type == kTDate) fmt = "%td";
        else if (v.target_type == kTDateTime) fmt = "%tc";
        else if (v.target_type == kTTime) fmt = "%tcHH:MM:SS";
        else if (v.format.size() > 1 && v.format.size() < 49 && v.format[0] == '%' && v.format.back() != 's' &&
                 v.format.rfind("%t", 0) != 0 && v.format.rfind("%d", 0) != 0)
            fmt = v.format.c_str();
        if (fmt != nullptr) readstat_variable_set_format(rv, fmt);
        return rv;
    }

    // The smallest of Stata's types that holds every value of a numeric column as its target
    // type asks.
    static readstat_type_t storage_type(const Column &c) {
        const bool whole = c.all_integer;
        switch (c.var->target_type) {
            case kTByte:
                if (whole && fits(-127, 100, c.min, c.max)) return READSTAT_TYPE_INT8;
                break;
            case kTInt:
                if (whole && fits(-32767, 32740, c.min, c.max)) return READSTAT_TYPE_INT16;
                break;
            case kTLong:
                if (whole && fits(-2147483647.0, 2147483620.0, c.min, c.max)) return READSTAT_TYPE_INT32;
                break;
            case kTFloat:
                if (fits(-kLargestFloat, kLargestFloat, c.min, c.max)) return READSTAT_TYPE_FLOAT;
                break;
            case kTDate:
                if (fits(-2147483647.0, 2147483620.0, c.min, c.max)) return READSTAT_TYPE_INT32;
                break;
            default: break;
        }
        return READSTAT_TYPE_DOUBLE;
    }

    void warn_losses(DriverContext &ctx, const Losses &losses) const {
        if (!ctx.warn) return;
        if (losses.skipped_labels > 0)
            ctx.warn(std::to_string(losses.skipped_labels) + " value labels of numbers that are not whole were left out");
        if (losses.untagged_labels > 0)
            ctx.warn(std::to_string(losses.untagged_labels) +
                     " value labels of the missing values .a to .z were left out (value-label tags are not preserved)");
        if (losses.cut_labels > 0) ctx.warn(std::to_string(losses.cut_labels) + " labels were cut to 80 bytes");
        if (losses.missing_labels > 0)
            ctx.warn(std::to_string(losses.missing_labels) + " value labels of missing values that this Stata release "
                                                             "cannot hold were left out");
        if (losses.text_labelled > 0)
            ctx.warn("The text value labels of " + std::to_string(losses.text_labelled) +
                     " variables were left out: Stata labels numbers only");
        if (losses.user_missing > 0)
            ctx.warn("The user-missing values of " + std::to_string(losses.user_missing) +
                     " variables were not declared: Stata has no user-missing values (the values are kept)");
        if (out_of_range_ + infinities_ > 0)
            ctx.warn(std::to_string(out_of_range_ + infinities_) + " numbers beyond the range of Stata's doubles (8.99e307) "
                                                                   "were written as system missing (.)");
        if (plain_missing_ > 0)
            ctx.warn(std::to_string(plain_missing_) + " missing values (._" + std::string(release_ < 113 ? ", .a-.z" : "") +
                     ") that this Stata release cannot hold were written as system missing (.)");
    }

    // The records and the end of the file. The strL section is ours (StrlOutput): its size goes
    // into the map before the records, and its blocks are written as readstat ends the file.
    Status write_data(readstat_writer_t *w, DriverContext &ctx) {
        const bool any_strl = std::find(strl_.begin(), strl_.end(), true) != strl_.end();
        uint64_t strl_bytes = 0;
        if (any_strl) {
            Status sized = strl_section_size(strl_, strl_bytes);
            if (!sized) return sized;
        }
        StrlOutput output(out_, release_, strl_bytes);
        if (any_strl) output.on_section([&] { return write_strls(output, strl_); });
        readstat_set_data_writer(w, any_strl ? &StrlOutput::write : write_out);
        void *sink = any_strl ? static_cast<void *>(&output) : static_cast<void *>(out_);
        readstat_error_t rc = readstat_begin_writing_dta(w, sink, static_cast<long>(rows_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "header");
        // Columns with a value cut: measured in the file's bytes (a text may be shorter there).
        std::vector<bool> cut_columns(columns_.size(), false);
        Status st = write_rows(w, cut_columns);
        if (!st) return st;
        output.tail();
        rc = readstat_end_writing(w);
        if (!strl_error_.empty()) return write_failure(Error::kWrite, path_, strl_error_);
        if (rc != READSTAT_OK) return readstat_failure(rc, "end of file");
        if (any_strl && !output.section_complete())
            return write_failure(Error::kInternal, path_, "the long strings did not come out as measured");
        const auto truncated_columns = std::count(cut_columns.begin(), cut_columns.end(), true);
        if (truncated_columns > 0 && ctx.warn)
            ctx.warn(std::to_string(truncated_columns) + " string variables were cut to " + std::to_string(max_str()) +
                     " bytes");
        return text_status();
    }

    // Every spooled record; a string cut to the release's width marks its column in cut_columns.
    Status write_rows(readstat_writer_t *w, std::vector<bool> &cut_columns) {
        readstat_string_ref_t cell_ref{};
        std::string encoded;
        return insert_records(
            w,
            [&](size_t i, int64_t r, std::string &text) {
                if (strl_[i]) {
                    // The cell points at its own block, (0, 0) at no text.
                    const bool has_text = !strl_text(text).empty();
                    cell_ref.first_v = has_text ? static_cast<int64_t>(i) + 1 : 0;
                    cell_ref.first_o = has_text ? r + 1 : 0;
                    return readstat_insert_string_ref(w, vars_[i], &cell_ref);
                }
                // Text the encoding leaves as it is is cut in place, without a copy.
                std::string &value =
                    text_.unchanged(text) ? text : (encoded = encode(text, &EncodingCounters::output_data));
                const size_t keep = cut(value, max_str());
                if (keep != value.size()) cut_columns[i] = true;
                value.resize(keep);
                return readstat_insert_string_value(w, vars_[i], value.c_str());
            },
            [&](size_t i, uint8_t m, double v) {
                if (m >= kMissingA && m <= kMissingZ && release_ >= 113)
                    return readstat_insert_tagged_missing_value(w, vars_[i], static_cast<char>('a' + m - kMissingA));
                if (m != kPresent) return readstat_insert_missing_value(w, vars_[i]);
                return insert_number(w, vars_[i], v);
            });
    }

    // The bytes of the strL section: from what write() counted, or, where a column's text
    // changes in the file's character set, by converting it again from the spool.
    Status strl_section_size(const std::vector<bool> &strl, uint64_t &bytes) {
        bytes = 0;
        bool measure = false;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (!strl[i]) continue;
            const Column &c = columns_[i];
            if (!c.texts_unchanged) {
                measure = true;
                continue;
            }
            bytes += static_cast<uint64_t>(c.texts) * StrlOutput::block_size(release_, 0) + c.text_bytes;
        }
        if (!measure) return Status::ok();
        std::string text;
        for (int64_t r = 0; r < rows_; ++r) {
            for (size_t i = 0; i < columns_.size(); ++i) {
                const Column &c = columns_[i];
                const bool measured = c.is_string && strl[i] && !c.texts_unchanged;
                if (!c.is_string ? !spool_.skip_number() : !measured ? !spool_.skip_string() : !spool_.get_string(text))
                    return spool_error();
                if (!measured) continue;
                const std::string_view t = strl_text(text);
                if (t.empty()) continue;
                const size_t n = text_.unchanged(t) ? t.size() : text_.encode(t, &EncodingCounters::output_data).size();
                bytes += StrlOutput::block_size(release_, n);
            }
        }
        if (!spool_.rewind()) return spool_error();
        if (!text_.error().empty()) return text_failure();
        return Status::ok();
    }

    // The strL blocks, read again from the spool in record order: each non-empty cell keyed by
    // its variable and observation, as the records point at them. Runs inside readstat's
    // end of writing; a failure is kept in strl_error_. Text that is converted was converted
    // (and its problems counted, within the allowance) when the section was measured: here it
    // converts to the same bytes without counting again.
    bool write_strls(StrlOutput &output, const std::vector<bool> &strl) {
        if (!spool_.rewind()) {
            strl_error_ = "the temporary file cannot be read";
            return false;
        }
        std::string text, encoded;
        for (int64_t r = 0; r < rows_; ++r) {
            for (size_t i = 0; i < columns_.size(); ++i) {
                const Column &c = columns_[i];
                if (!c.is_string || !strl[i]) {
                    if (!(c.is_string ? spool_.skip_string() : spool_.skip_number())) {
                        strl_error_ = "the temporary file cannot be read";
                        return false;
                    }
                    continue;
                }
                if (!spool_.get_string(text)) {
                    strl_error_ = "the temporary file cannot be read";
                    return false;
                }
                const std::string_view t = strl_text(text);
                if (t.empty()) continue;
                const std::string_view stored = text_.unchanged(t) ? t : std::string_view(encoded = text_.encode_again(t));
                if (!output.put(static_cast<uint32_t>(i + 1), static_cast<uint64_t>(r + 1), stored)) {
                    strl_error_ = "the long strings cannot be written";
                    return false;
                }
            }
        }
        return true;
    }

    static readstat_error_t insert_number(readstat_writer_t *w, readstat_variable_t *var, double v) {
        switch (readstat_variable_get_type(var)) {
            case READSTAT_TYPE_INT8: return readstat_insert_int8_value(w, var, static_cast<int8_t>(v));
            case READSTAT_TYPE_INT16: return readstat_insert_int16_value(w, var, static_cast<int16_t>(v));
            case READSTAT_TYPE_INT32: return readstat_insert_int32_value(w, var, static_cast<int32_t>(v));
            case READSTAT_TYPE_FLOAT: return readstat_insert_float_value(w, var, static_cast<float>(v));
            default: return readstat_insert_double_value(w, var, v);
        }
    }

    std::vector<Column> columns_;
    std::vector<readstat_variable_t *> vars_;  // the file's variables, by column
    std::vector<bool> strl_;                   // which of them are strLs
    std::FILE *out_ = nullptr;
    int64_t plain_missing_ = 0;  // missing codes written as system missing
    int64_t out_of_range_ = 0;   // numbers too large for Stata, written as system missing
    bool preserve_sets_ = false;  // record 63: value-label set names, sharing and tags kept
    int version_ = 12;
    int release_ = 115;
    std::string text_charset_;       // releases before 118: the set text is written in
    int text_problems_before_ = 0;   // the output's encoding problems counted before this file
    int strl_limit_ = 32;
    std::string strl_error_;    // what stopped the strL section
};

}  // namespace

std::unique_ptr<Writer> make_stata_writer() { return std::make_unique<StataWriter>(); }

}  // namespace qxe::stata
