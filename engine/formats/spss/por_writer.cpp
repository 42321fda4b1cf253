// Portable file writer. The variable records declare string widths before the data, so rows are
// spooled to a private temporary file while they arrive and the file is written at finish.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/text_nocase.h"
#include "engine/formats/shared/output_text.h"
#include "engine/formats/spss/por_codec.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/spss/spss_formats.h"
#include "engine/formats/spss/spss_missing.h"

namespace qxe::por {
namespace {

using rstat::ColumnKind;

constexpr size_t kMaxString = 255;  // bytes of a string value, a label or a value label

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    ColumnKind kind = ColumnKind::Number;  // max_len counts the file's bytes
};

// The print format (type code, width, decimals) of an output variable.
void print_format(const Variable &v, int string_width, long fmt[3]) {
    spss::PrintFormat f;
    if (!spss::parse_print_format(spss::print_format_for(v, string_width), f) || format_type(f.type) == 0) {
        f.type = is_string_type(v.target_type) ? "A" : "F";
        f.width = is_string_type(v.target_type) ? string_width : 8;
        f.decimals = is_string_type(v.target_type) ? 0 : 2;
    }
    fmt[0] = format_type(f.type), fmt[1] = f.width, fmt[2] = f.decimals;
}

class PorWriter : public rstat::SpoolingWriter<PorWriter> {
    friend class rstat::SpoolingWriter<PorWriter>;
    static constexpr const char *kOutputName = "portable";

    // The file in its order: the header, the dictionary records, the data and the end mark.
    Status write_output(DriverContext &ctx) {
        Status ready = ready_to_finish(out_);
        if (!ready) return ready;
        PorOutput out(out_);
        out.header();
        write_header(out);
        int cut_labels = 0;
        write_variables(out, cut_labels);
        write_labels(out, cut_labels);
        int lost_codes = 0;
        Status st = write_rows(out, lost_codes);
        if (!st) return st;
        return write_trailer(out, lost_codes, ctx);
    }

    Status setup(const std::string &path, DriverContext &ctx) {
        by_label_ = spss::MissingPolicy::from_options(ctx.options).by_label;
        // Characters outside the portable set go into the file as bytes of the output's
        // character set (UTF-8 unless one is chosen), as other writers do.
        Status text_st = text_.open(ctx.output_charset, ctx);
        if (!text_st) return text_st;
        std::set<std::string> used;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.kind = spss::output_kind(v);
            c.name = unique_name(por_name(v.name), used, 8);
            if (!equal_nocase(c.name, v.name) && ctx.warn)  // names are upper case: no news
                ctx.warn("Variable " + v.name + " was renamed " + c.name + " for the SPSS portable file");
            columns_.push_back(std::move(c));
        }
        return open_spool(path, ctx, out_);
    }

    // Text for the file: printable ASCII stands for itself; control characters (which would break
    // the file's lines) become blanks; other characters are bytes of the output's character set.
    std::string encode(std::string_view text, int EncodingCounters::*counter) {
        std::string out(text);
        int problems = 0;
        for (char &ch : out)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
                ch = ' ';
                ++problems;
            }
        text_.count(counter, problems);
        const bool beyond_ascii =
            std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return beyond_ascii ? text_.encode(out, counter) : out;
    }

    size_t cut(std::string_view s, size_t limit) const { return text_.cut(s, limit); }

    std::string label_text(const std::string &label, int EncodingCounters::*counter, int &cut_count) {
        std::string text = encode(label, counter);
        const size_t keep = cut(text, kMaxString);
        cut_count += keep != text.size();
        text.resize(keep);
        return text;
    }

    Status spool_string(Column &col, std::string_view s) {
        encoded_ = encode(s, &EncodingCounters::output_data);
        col.max_len = std::max(col.max_len, encoded_.size());
        return put_string(encoded_);
    }
    Status spool_number(Column &col, uint8_t m, double v) {
        return put_number(m, m == kPresent ? rstat::from_engine_value(col.kind, v) : v);
    }

    // The file's number for an engine value of the column.
    static double file_value(const Column &c, double v) { return rstat::from_engine_value(c.kind, v); }

    // The data: every spooled record, strings padded to their declared width; a code .A-.Z that
    // no user-missing value stands for is written as system missing and counted in lost_codes.
    Status write_rows(PorOutput &out, int &lost_codes) {
        out.tag('F');
        std::string text;
        for (int64_t r = 0; r < rows_; ++r) {
            for (size_t i = 0; i < columns_.size(); ++i) {
                const Column &c = columns_[i];
                if (c.is_string) {
                    if (!spool_.get_string(text)) return spool_error();
                    text.resize(cut(text, static_cast<size_t>(widths_[i])));  // warned in the dictionary
                    // Values are written to the declared width, as readers expect.
                    text.append(static_cast<size_t>(widths_[i]) - text.size(), ' ');
                    out.string(text);
                    continue;
                }
                uint8_t m = 0;
                double v = 0.0;
                if (!spool_.get_number(m, v)) return spool_error();
                if (m == kPresent) {
                    out.number(v);
                } else if (double coded = 0.0; m >= kMissingA && m <= kMissingZ && code_maps_[i].value_of(m, coded)) {
                    out.number(file_value(c, coded));
                } else {
                    lost_codes += m != kSysMissing;
                    out.missing();
                }
            }
            if (out.failed()) return write_failure(Error::kWrite, path_);
        }
        return Status::ok();
    }

    // The end mark, the warnings of the whole file, and the checks that it was written.
    Status write_trailer(PorOutput &out, int lost_codes, DriverContext &ctx) {
        out.finish();
        if (ctx.warn) {
            if (lost_codes > 0)
                ctx.warn(std::to_string(lost_codes) +
                         " extended missing values (.A-.Z) with no user-missing value to stand for them were "
                         "written as system missing");
            for (const std::string &w : warnings_) ctx.warn(w);
        }
        Status st = text_status();
        if (!st) return st;
        if (out.failed() || std::fflush(out_) != 0) return write_failure(Error::kWrite, path_);
        return Status::ok();
    }

    // The creation date and time, the product, the number of variables and the precision.
    void write_header(PorOutput &out) const {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char date[32], clock[32];
        std::snprintf(date, sizeof date, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        std::snprintf(clock, sizeof clock, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        out.tag('A');
        out.string(date);
        out.string(clock);
        out.tag('1');
        out.string("QX");
        out.tag('4');
        out.integer(static_cast<long>(columns_.size()));
        out.tag('5');
        out.integer(11);
    }

    // A variable record per column, with its missing values and its label; fixes the declared
    // width of each string column (widths_) and what the codes .A, .B, ... stand for (code_maps_).
    void write_variables(PorOutput &out, int &cut_labels) {
        int dropped_missing = 0;
        widths_.assign(columns_.size(), 0);
        code_maps_.assign(columns_.size(), {});
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column &c = columns_[i];
            const Variable &v = *c.var;
            if (c.is_string) widths_[i] = static_cast<int>(string_width(c));
            out.tag('7');
            out.integer(widths_[i]);
            out.string(c.name);
            long fmt[3];
            print_format(v, widths_[i], fmt);
            for (int k = 0; k < 2; ++k)
                for (long f : fmt) out.integer(f);
            if (c.is_string) {
                write_string_missing(out, c, static_cast<size_t>(widths_[i]));
            } else {
                dropped_missing += write_number_missing(out, c);
                code_maps_[i] = spss::extended_map(v, dict_.labels_of(v), by_label_);
            }
            if (!v.label.empty()) {
                out.tag('C');
                out.string(label_text(v.label, &EncodingCounters::output_labels, cut_labels));
            }
        }
        if (dropped_missing > 0)
            warnings_.push_back(std::to_string(dropped_missing) +
                                " user-missing values were left out: a range leaves room for one more value");
    }

    // The declared width of a string column: the variable's, unless it was only measured from
    // part of the data, or the longest value, whichever is more, within kMaxString.
    size_t string_width(const Column &c) {
        const Variable &v = *c.var;
        const size_t declared = v.width > 0 && !v.width_from_data ? static_cast<size_t>(v.width) : 1;
        const size_t w = std::max<size_t>({1, c.max_len, declared});
        if (w <= kMaxString) return w;
        if (c.max_len > kMaxString)
            warnings_.push_back("String variable " + c.name + " was cut to " + std::to_string(kMaxString) + " bytes");
        return kMaxString;
    }

    // The user-missing values of a string column, padded to its width: readers take the
    // variable's width of bytes.
    void write_string_missing(PorOutput &out, const Column &c, size_t width) {
        const UserMissing &um = c.var->user_missing;
        for (int k = 0; k < um.n_values && k < 3; ++k) {
            std::string s = encode(um.strings[k], &EncodingCounters::output_data);
            s.resize(cut(s, width));
            s.append(width - s.size(), ' ');
            out.tag('8');
            out.string(s);
        }
    }

    // The user-missing declarations of a numeric column, the range first, then the discrete
    // values; a range leaves room for one. Their values also stand for the codes .A, .B, ... in
    // the data, in the order a reader maps them. Returns how many were left out.
    int write_number_missing(PorOutput &out, const Column &c) {
        int count = 0, dropped = 0;
        bool range = false;
        for (const spss::Declaration &decl : spss::declarations(*c.var)) {
            if (count >= 3 || (range && count >= 2)) {
                ++dropped;
                continue;
            }
            if (!decl.is_range) {
                out.tag('8');
                out.number(file_value(c, decl.low));
            } else if (!std::isfinite(decl.low) || decl.low <= -1e300) {
                out.tag('9');
                out.number(file_value(c, decl.high));
            } else if (!std::isfinite(decl.high) || decl.high >= 1e300) {
                out.tag('A');
                out.number(file_value(c, decl.low));
            } else {
                out.tag('B');
                out.number(file_value(c, decl.low));
                out.number(file_value(c, decl.high));
            }
            range = range || decl.is_range;
            ++count;
        }
        return dropped;
    }

    // Value labels: one record per label set, for the variables of its kind that use it.
    void write_labels(PorOutput &out, int &cut_labels) {
        std::map<int, std::vector<size_t>> users;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const LabelSet *ls = dict_.labels_of(*columns_[i].var);
            if (ls != nullptr && ls->is_string == columns_[i].is_string && !ls->labels.empty())
                users[columns_[i].var->label_set].push_back(i);
        }
        int skipped = 0;
        for (const auto &[index, members] : users)
            write_label_set(out, dict_.label_sets[static_cast<size_t>(index)], members, cut_labels, skipped);
        if (skipped > 0)
            warnings_.push_back(std::to_string(skipped) + " value labels of missing values were left out");
        if (cut_labels > 0) warnings_.push_back(std::to_string(cut_labels) + " labels were cut to 255 bytes");
        if (!dict_.label.empty())
            warnings_.push_back("The data set label was left out: an SPSS portable file has no place for it");
    }

    void write_label_set(PorOutput &out, const LabelSet &ls, const std::vector<size_t> &members, int &cut_labels,
                         int &skipped) {
        std::vector<std::pair<std::string, std::string>> string_labels;
        std::vector<std::pair<double, std::string>> number_labels;
        const Column &first = columns_[members[0]];
        size_t width = 0;  // string values are padded to the widest member, as readers expect
        for (size_t m : members) width = std::max(width, static_cast<size_t>(widths_[m]));
        for (const ValueLabel &vl : ls.labels) {
            std::string label = label_text(vl.label, &EncodingCounters::output_value_labels, cut_labels);
            if (first.is_string) {
                std::string s = encode(vl.string_value, &EncodingCounters::output_label_values);
                s.resize(cut(s, width));
                s.append(width - s.size(), ' ');
                string_labels.emplace_back(s, label);
            } else if (vl.missing == kPresent) {
                number_labels.emplace_back(file_value(first, vl.number), label);
            } else if (double coded = 0.0; vl.missing >= kMissingA && vl.missing <= kMissingZ &&
                                            code_maps_[members[0]].value_of(vl.missing, coded)) {
                // The label of a code goes to the value the code stands for, unless that value has
                // a label of its own.
                const double value = file_value(first, coded);
                bool labelled = false;
                for (const ValueLabel &other : ls.labels)
                    labelled = labelled || (other.missing == kPresent && !other.is_string &&
                                            file_value(first, other.number) == value);
                if (!labelled) number_labels.emplace_back(value, label);
            } else {
                ++skipped;
            }
        }
        if (string_labels.empty() && number_labels.empty()) return;
        out.tag('D');
        out.integer(static_cast<long>(members.size()));
        for (size_t m : members) out.string(columns_[m].name);
        out.integer(static_cast<long>(string_labels.size() + number_labels.size()));
        for (const auto &[value, label] : string_labels) {
            out.string(value);
            out.string(label);
        }
        for (const auto &[value, label] : number_labels) {
            out.number(value);
            out.string(label);
        }
    }

    std::vector<Column> columns_;
    std::vector<int> widths_;                       // declared width of each string column, else 0
    std::vector<spss::ExtendedMap> code_maps_;      // per column: the values .A, .B, ... stand for
    bool by_label_ = false;
    std::vector<std::string> warnings_;
    std::FILE *out_ = nullptr;
    std::string encoded_;  // a string value on its way to the spool
};

}  // namespace

std::unique_ptr<Writer> make_por_writer() { return std::make_unique<PorWriter>(); }

}  // namespace qxe::por
