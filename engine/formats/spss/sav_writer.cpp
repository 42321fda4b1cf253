// SPSS system file writer. The file declares its record count before the records, so rows are
// spooled to a private temporary file while they arrive and readstat writes the file at finish.
// Text is written in the output's character set (UTF-8 unless one is chosen) and the file's code
// page says which; a name ending in .zsav gets zlib-compressed data, any other name the classic
// row compression.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

#include "engine/formats/shared/output_text.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/spss/spss_formats.h"
#include "engine/formats/spss/spss_missing.h"
#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"
#include "engine/qxcodes.h"

namespace qxe::spss {
namespace {

constexpr size_t kMaxString = 32767;
constexpr size_t kMaxFileLabel = 64;
constexpr size_t kMaxVarLabel = 256;
constexpr size_t kMaxValueLabel = 120;

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    rstat::ColumnKind kind = rstat::ColumnKind::Number;
    size_t width = 0;    // of a string in the file
    ExtendedMap extended;  // .a-.z back to the declared values (engine units)
};

// The output file. readstat declares UTF-8 (code page 65001) in the machine integer record
// whatever the text is in: the record's last field is given the output's code page as it goes by.
struct CodePageOutput {
    std::FILE *file = nullptr;
    int32_t code_page = 65001;
    bool header_seen = false;  // the last piece was the record's header: its fields come next
    bool done = false;
};

ssize_t write_out(const void *data, size_t len, void *ctx) {
    auto *out = static_cast<CodePageOutput *>(ctx);
    if (!out->done && out->header_seen && len == 32) {
        unsigned char fields[32];
        std::memcpy(fields, data, sizeof fields);
        int32_t declared = 0;
        std::memcpy(&declared, fields + 28, 4);
        if (declared == 65001) std::memcpy(fields + 28, &out->code_page, 4);
        out->done = true;
        return std::fwrite(fields, 1, len, out->file) == len ? static_cast<ssize_t>(len) : -1;
    }
    if (!out->done) {
        const int32_t header[4] = {7, 3, 4, 8};  // record 7, subtype 3: eight 4-byte fields
        out->header_seen = len == sizeof header && std::memcmp(data, header, sizeof header) == 0;
    }
    return std::fwrite(data, 1, len, out->file) == len ? static_cast<ssize_t>(len) : -1;
}

bool machine_is_big_endian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

bool ends_with_zsav(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char &ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".zsav";
}

class SpssWriter : public rstat::SpoolingWriter<SpssWriter> {
    friend class rstat::SpoolingWriter<SpssWriter>;
    static constexpr const char *kOutputName = "SPSS";

    Status setup(const std::string &path, DriverContext &ctx) {
        // readstat writes the machine's own byte order only.
        if ((ctx.out_byte_order == 1 && !machine_is_big_endian()) || (ctx.out_byte_order == 2 && machine_is_big_endian()))
            return Status::error(Error::kNotSupported, std::string("SPSS files in ") +
                                                       (ctx.out_byte_order == 1 ? "high-low" : "low-high") +
                                                       " byte order are not supported on this machine");
        zsav_ = ends_with_zsav(path);
        // Releases before 13 hold strings of 255 bytes at most.
        const int version = ctx.options != nullptr ? stata_spss_version(*ctx.options, QXF_SPSS) : 18;
        max_string_ = version > 0 && version <= 12 ? 255 : kMaxString;
        const bool by_label = ctx.options != nullptr && ctx.options->value(kOptMapMissLabels) != 0;

        // The output's character set, unless conversion is off (record 70).
        const bool convert = !(ctx.options != nullptr && ctx.options->value(kOptSkipEncoding) != 0);
        code_page_ = convert ? spss_code_page(ctx.output_charset) : 65001;
        if (code_page_ == 0)
            return Status::error(Error::kNotSupported, "SPSS files cannot declare the character set " + ctx.output_charset);
        Status text_st = text_.open(code_page_ != 65001 ? ctx.output_charset : "", ctx);
        if (!text_st) return text_st;

        UniqueNames used(64);
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.kind = output_kind(v);
            c.name = used.take(name_in_charset(spss_name(v.name)));
            if (c.name != v.name && ctx.warn) ctx.warn("Variable " + v.name + " was renamed " + c.name + " for SPSS");
            if (!c.is_string) c.extended = extended_map(v, dict_.labels_of(v), by_label);
            columns_.push_back(std::move(c));
        }
        return open_spool(path, ctx, out_);
    }

    // A name the output's set can hold: a character it lacks becomes "_" (names are not
    // substituted with "?", which a name cannot hold).
    std::string name_in_charset(const std::string &name) {
        if (text_.unchanged(name)) return name;
        std::string result;
        for (size_t i = 0; i < name.size();) {
            size_t n = 1;
            while (i + n < name.size() && (static_cast<unsigned char>(name[i + n]) & 0xC0) == 0x80) ++n;
            const std::string_view ch = std::string_view(name).substr(i, n);
            result += text_.holds(ch) ? ch : "_";
            i += n;
        }
        return result;
    }

    // A present engine value as the file stores it: dates, datetimes and times in seconds.
    static double file_value(const Column &c, double v) {
        if (c.kind == rstat::ColumnKind::Number) return v;
        const double x = rstat::from_engine_value(c.kind, v);
        return std::isfinite(x) ? x : v;
    }

    Status spool_string(Column &col, std::string_view s) {
        col.max_len = std::max(col.max_len, s.size());
        return put_string(s);
    }
    // .a to .z go back to the declared values they stand for; a code nothing stands for, and ._,
    // become system missing.
    Status spool_number(Column &col, uint8_t m, double v) {
        if (m >= kMissingA && m <= kMissingZ) {
            double declared = 0.0;
            if (col.extended.value_of(m, declared)) {
                m = kPresent;
                v = declared;
            } else {
                ++unmapped_;
                m = kSysMissing;
            }
        } else if (m != kPresent && m != kSysMissing) {
            ++unmapped_;
            m = kSysMissing;
        }
        return put_number(m, m == kPresent ? file_value(col, v) : v);
    }

    // What the dictionary phases left out or cut, reported before the records are written.
    struct Losses {
        int cut_labels = 0, cut_value_labels = 0, dropped_missing = 0, skipped_labels = 0, cut_strings = 0;
    };

    Status write_output(DriverContext &ctx) {
        return write_with_readstat(out_, [&](readstat_writer_t *w) { return write_file(w, ctx); });
    }

    // The file in readstat's order: its header fields, the variables with their labels, value
    // labels and missing values, then the records and the end of the file.
    Status write_file(readstat_writer_t *w, DriverContext &ctx) {
        CodePageOutput sink;
        sink.file = out_;
        sink.code_page = code_page_;
        Losses losses;
        Status st = write_header(w, losses);
        if (!st) return st;
        st = write_variables(w, losses);
        if (!st) return st;
        warn_losses(ctx, losses);
        if (rows_ > 2147483647) return Status::error(Error::kNotSupported, "Too many records for an SPSS file");
        const readstat_error_t rc = readstat_begin_writing_sav(w, &sink, static_cast<long>(rows_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "header");
        std::vector<bool> cut_columns(columns_.size(), false);
        st = write_rows(w, cut_columns);
        if (!st) return st;
        return write_trailer(w, sink, cut_columns, ctx);
    }

    // The output, the compression, the file format and the data set label.
    Status write_header(readstat_writer_t *w, Losses &losses) {
        readstat_error_t rc = readstat_set_data_writer(w, write_out);
        if (rc != READSTAT_OK) return readstat_failure(rc, "setup");
        rc = readstat_writer_set_compression(w, zsav_ ? READSTAT_COMPRESS_BINARY : READSTAT_COMPRESS_ROWS);
        if (rc == READSTAT_OK) rc = readstat_writer_set_file_format_version(w, zsav_ ? 3 : 2);
        if (rc != READSTAT_OK) return readstat_failure(rc, "setup");
        if (!dict_.label.empty()) {
            rc = readstat_writer_set_file_label(
                w, text_.fit(dict_.label, kMaxFileLabel, &EncodingCounters::output_labels, losses.cut_labels).c_str());
            if (rc != READSTAT_OK) return readstat_failure(rc, "file label");
        }
        return Status::ok();
    }

    // One readstat variable per column (vars_), each with its label, its value-label set (made
    // when its first variable needs it) and its declared missing values.
    Status write_variables(readstat_writer_t *w, Losses &losses) {
        vars_.clear();
        label_sets_.clear();
        for (Column &c : columns_) {
            readstat_variable_t *rv = add_variable(w, c, losses);
            if (rv == nullptr) return Status::error(Error::kOutOfMemory);
            const Variable &v = *c.var;
            if (!v.label.empty())
                readstat_variable_set_label(
                    rv, text_.fit(v.label, kMaxVarLabel, &EncodingCounters::output_labels, losses.cut_labels).c_str());
            if (readstat_label_set_t *set = write_labels(w, c, losses)) readstat_variable_set_label_set(rv, set);
            Status st = declare_missing(rv, c, losses.dropped_missing);
            if (!st) return st;
            vars_.push_back(rv);
        }
        return Status::ok();
    }

    readstat_variable_t *add_variable(readstat_writer_t *w, Column &c, Losses &losses) {
        const Variable &v = *c.var;
        if (!c.is_string) {
            readstat_variable_t *rv = readstat_add_variable(w, text_.encode(c.name, nullptr).c_str(), READSTAT_TYPE_DOUBLE, 0);
            if (rv != nullptr) {
                readstat_variable_set_format(rv, print_format_for(v, 0).c_str());
                readstat_variable_set_measure(rv, READSTAT_MEASURE_SCALE);
            }
            return rv;
        }
        size_t width = string_width(c.max_len, v.width_at_least >= 0 ? v.width_at_least : v.width, max_string_,
                                    losses.cut_strings);
        // readstat writes the labels of a string longer than 8 bytes with the width rounded up to
        // whole 8-byte units (and stray bytes beyond the value): the variable is given that width
        // so that the labels and the variable agree.
        if (width > 8 && dict_.labels_of(v) != nullptr) width = std::min<size_t>((width + 7) / 8 * 8, max_string_);
        c.width = width;
        readstat_variable_t *rv = readstat_add_variable(w, text_.encode(c.name, nullptr).c_str(), READSTAT_TYPE_STRING, width);
        if (rv != nullptr) {
            readstat_variable_set_format(rv, print_format_for(v, static_cast<int>(width)).c_str());
            readstat_variable_set_measure(rv, READSTAT_MEASURE_NOMINAL);
            // The display width SPSS and PSPP give a string by default: its width, at most 32.
            readstat_variable_set_display_width(rv, static_cast<int>(std::min<size_t>(width, 32)));
        }
        return rv;
    }

    // The label set of a column: one per engine set and kind of values it labels (a date's labels
    // are in seconds), made the first time a column asks for it; NULL when the column has none.
    readstat_label_set_t *write_labels(readstat_writer_t *w, const Column &c, Losses &losses) {
        const LabelSet *ls = dict_.labels_of(*c.var);
        if (ls == nullptr || ls->is_string != c.is_string) return nullptr;
        const auto key = std::make_pair(c.var->label_set, static_cast<int>(c.kind));
        auto it = label_sets_.find(key);
        if (it != label_sets_.end()) return it->second;
        const std::string name = "labels" + std::to_string(label_sets_.size());
        readstat_label_set_t *set =
            readstat_add_label_set(w, c.is_string ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, name.c_str());
        std::vector<double> labelled;
        for (const ValueLabel &vl : ls->labels) {
            const std::string text =
                text_.fit(vl.label, kMaxValueLabel, &EncodingCounters::output_value_labels, losses.cut_value_labels);
            if (c.is_string) {
                int value_cut = 0;
                const std::string value =
                    text_.fit(vl.string_value, kMaxString, &EncodingCounters::output_value_labels, value_cut);
                readstat_label_string_value(set, value.c_str(), text.c_str());
                continue;
            }
            double value = 0.0;
            if (!number_label_value(c, *ls, vl, value, losses)) continue;
            const double stored = file_value(c, value);
            if (std::find(labelled.begin(), labelled.end(), stored) != labelled.end()) continue;
            labelled.push_back(stored);
            readstat_label_double_value(set, stored, text.c_str());
        }
        label_sets_.emplace(key, set);
        return set;
    }

    // The value a number's label goes to: its own, or for a code .a-.z the declared value the
    // code stands for, unless that value has a label of its own. False: the label is left out.
    static bool number_label_value(const Column &c, const LabelSet &ls, const ValueLabel &vl, double &value,
                                   Losses &losses) {
        value = vl.number;
        if (vl.missing >= kMissingA && vl.missing <= kMissingZ) {
            if (!c.extended.value_of(vl.missing, value)) {
                ++losses.skipped_labels;
                return false;
            }
            for (const ValueLabel &other : ls.labels)
                if (other.missing == kPresent && !other.is_string && other.number == value) return false;
            return true;
        }
        if (vl.missing != kPresent || vl.is_string) {
            ++losses.skipped_labels;
            return false;
        }
        return true;
    }

    // The declared missing values of a column: a range and one value, or up to three values; a
    // string's values are their first 8 bytes, as the file holds them.
    Status declare_missing(readstat_variable_t *rv, const Column &c, int &dropped) {
        const UserMissing &um = c.var->user_missing;
        if (um.empty()) return Status::ok();
        readstat_error_t rc = READSTAT_OK;
        if (c.is_string) {
            for (int i = 0; i < um.n_values && i < 3 && rc == READSTAT_OK; ++i) {
                // readstat keeps the pointer until the file is written.
                int cut_count = 0;
                kept_strings_.push_back(text_.fit(um.strings[i], std::min<size_t>(8, c.width), &EncodingCounters::output_labels, cut_count));
                rc = readstat_variable_add_missing_string_value(rv, kept_strings_.back().c_str());
            }
        } else {
            int room = 3;
            if (um.has_range) {
                const double lo = um.low <= -1e300 ? -HUGE_VAL : file_value(c, um.low);
                const double hi = um.high >= 1e300 ? HUGE_VAL : file_value(c, um.high);
                rc = readstat_variable_add_missing_double_range(rv, lo, hi);
                room = 1;
            }
            for (int i = 0; i < um.n_values && i < 3 && rc == READSTAT_OK; ++i) {
                if (room-- <= 0) {
                    ++dropped;
                    continue;
                }
                rc = readstat_variable_add_missing_double_value(rv, file_value(c, um.values[i]));
            }
        }
        return rc == READSTAT_OK ? Status::ok() : readstat_failure(rc, "missing values of " + c.name);
    }

    void warn_losses(DriverContext &ctx, const Losses &losses) const {
        if (!ctx.warn) return;
        if (unmapped_ > 0)
            ctx.warn(std::to_string(unmapped_) +
                     " special missing values (.a to .z, ._) were written as system missing: SPSS has no such values");
        if (losses.cut_strings > 0)
            ctx.warn(std::to_string(losses.cut_strings) + " string variables were cut to " + std::to_string(max_string_) +
                     " bytes");
        if (losses.cut_labels > 0) ctx.warn(std::to_string(losses.cut_labels) + " labels were cut to the length SPSS allows");
        if (losses.cut_value_labels > 0)
            ctx.warn(std::to_string(losses.cut_value_labels) + " value labels were cut to " +
                     std::to_string(kMaxValueLabel) + " bytes");
        if (losses.skipped_labels > 0)
            ctx.warn(std::to_string(losses.skipped_labels) + " value labels of special missing values were left out");
        if (losses.dropped_missing > 0)
            ctx.warn(std::to_string(losses.dropped_missing) +
                     " user-missing values were left out: SPSS keeps a range and one value at most");
    }

    // Every spooled record; a string longer in the file's set than its variable's width marks its
    // column in cut_columns.
    Status write_rows(readstat_writer_t *w, std::vector<bool> &cut_columns) {
        std::string encoded;
        return insert_records(
            w,
            [&](size_t i, int64_t, std::string &text) {
                const Column &c = columns_[i];
                std::string &value =
                    text_.unchanged(text) ? text : (encoded = text_.encode(text, &EncodingCounters::output_data));
                const size_t keep = text_.cut(value, c.width);
                // Values longer than the release holds were counted with the variables; a value
                // longer in the file's set than in UTF-8 is counted here.
                if (keep != value.size() && c.max_len <= c.width) cut_columns[i] = true;
                value.resize(keep);
                return readstat_insert_string_value(w, vars_[i], value.c_str());
            },
            [&](size_t i, uint8_t m, double v) {
                return m != kPresent ? readstat_insert_missing_value(w, vars_[i]) : readstat_insert_double_value(w, vars_[i], v);
            });
    }

    // The end of the file, and the checks that it came out whole.
    Status write_trailer(readstat_writer_t *w, const CodePageOutput &sink, const std::vector<bool> &cut_columns,
                         DriverContext &ctx) {
        const readstat_error_t rc = readstat_end_writing(w);
        if (rc != READSTAT_OK) return readstat_failure(rc, "end of file");
        if (code_page_ != 65001 && !sink.done)
            return write_failure(Error::kInternal, path_, "the code page was not declared");
        const auto longer = std::count(cut_columns.begin(), cut_columns.end(), true);
        if (longer > 0 && ctx.warn)
            ctx.warn("Values of " + std::to_string(longer) + " string variables were cut: they are longer in " +
                     ctx.output_charset + " than their variables' width");
        return text_status();
    }

    std::vector<Column> columns_;
    std::vector<readstat_variable_t *> vars_;  // the file's variables, by column
    std::map<std::pair<int, int>, readstat_label_set_t *> label_sets_;  // by engine set and column kind
    std::FILE *out_ = nullptr;
    int64_t unmapped_ = 0;
    bool zsav_ = false;
    size_t max_string_ = kMaxString;
    std::deque<std::string> kept_strings_;  // texts readstat points to while it writes
    int code_page_ = 65001;                 // of the output's character set
};

}  // namespace

std::unique_ptr<Writer> make_spss_writer() { return std::make_unique<SpssWriter>(); }

}  // namespace qxe::spss
