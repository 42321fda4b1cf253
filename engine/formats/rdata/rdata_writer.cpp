// R workspace writer (through librdata): one data frame, named by dictionary option 9 or after the
// output file, holding one column per output variable. Numbers are doubles (integers where the
// target type is an integer type), dates are of class Date and date-times POSIXct, times of day
// texts ("14:07:09"), strings character vectors; a numeric variable whose every value carries a
// value label becomes a factor. Variable labels and the data set label are kept as the
// attributes "var.labels" and "datalabel". A workspace stores one column after another, so the
// records are spooled as they arrive and the columns written at finish, as many per pass over
// the spool as fit a fixed amount of memory; a column larger than that goes from the spool to the
// file value by value.
//
// What a workspace cannot hold is reported with a warning and a count: extended missing codes
// (written as NA), value labels of variables that have unlabelled values, user-missing
// declarations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "engine/core/text_dates.h"
#include "engine/formats/rdata/rdata_internal.h"
#include "engine/formats/shared/spooling_writer.h"

namespace qxe::rdata {
namespace {

constexpr size_t kPassBytes = size_t{32} << 20;

// The memory of a pass; QX_RDATA_PASS_BYTES sets it for tests (1: every column a pass of its own).
size_t pass_bytes() {
    const char *v = std::getenv("QX_RDATA_PASS_BYTES");
    if (v == nullptr || *v == '\0') return kPassBytes;
    char *end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return end != nullptr && *end == '\0' && n > 0 ? static_cast<size_t>(n) : kPassBytes;
}

// R's NA for doubles: a NaN whose low word is 1954.
double r_na_real() {
    const uint64_t bits = 0x7FF00000000007A2ull;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    rdata_type_t type = RDATA_TYPE_REAL;
    bool time_text = false;                 // a time of day written as text
    std::map<double, int32_t> factor_codes;  // label value -> factor code (1, 2 ...)
    bool factor = false;                     // every value so far has a label
    std::vector<uint8_t> missing;            // during a pass of several columns
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

class RDataWriter : public rstat::SpoolingWriter<RDataWriter> {
    friend class rstat::SpoolingWriter<RDataWriter>;

public:
    static constexpr const char *kOutputName = "R workspace";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        dates_.load(ctx.options);
        std::set<std::string> used;
        int missing_decls = 0;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.name = unique_name(v.name.empty() ? std::string("V") : v.name, used, 255);
            switch (v.target_type) {
                case kTString: c.type = RDATA_TYPE_STRING; break;
                case kTByte: case kTInt: case kTLong: c.type = RDATA_TYPE_INT32; break;
                case kTDate: c.type = RDATA_TYPE_DATE; break;
                case kTDateTime: c.type = RDATA_TYPE_TIMESTAMP; break;
                case kTTime:
                    c.type = RDATA_TYPE_STRING;
                    c.time_text = true;  // spooled as a number, written as text
                    break;
                default: c.type = RDATA_TYPE_REAL; break;
            }
            if (const LabelSet *ls = dict_.labels_of(v); ls != nullptr && !ls->is_string && !c.is_string) {
                std::vector<double> values;
                for (const ValueLabel &l : ls->labels)
                    if (!l.is_string && l.missing == kPresent) values.push_back(l.number);
                std::sort(values.begin(), values.end());
                values.erase(std::unique(values.begin(), values.end()), values.end());
                for (size_t k = 0; k < values.size(); ++k) c.factor_codes[values[k]] = static_cast<int32_t>(k + 1);
                c.factor = !c.factor_codes.empty();
            }
            missing_decls += v.user_missing.empty() ? 0 : 1;
            columns_.push_back(std::move(c));
        }
        if (missing_decls > 0 && ctx.warn)
            ctx.warn(std::to_string(missing_decls) +
                     " user-missing declaration(s) left out (the values stay): an R workspace holds none");
        return open_spool(path, ctx, out_);
    }

    // Strings go to the spool behind a mark: 'P' present, 'M' missing (NA).
    Status spool_string(Column &, std::string_view s) {
        marked_.assign(1, 'P');
        marked_.append(s);
        return put_string(marked_);
    }
    Status spool_missing_string(Column &) { return put_string("M"); }

    Status spool_number(Column &col, uint8_t m, double v) {
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        if (col.factor && m == kPresent && col.factor_codes.count(v) == 0) col.factor = false;
        if (col.type == RDATA_TYPE_INT32 && m == kPresent &&
            (v != std::floor(v) || v <= -2147483648.0 || v > 2147483647.0))
            col.type = RDATA_TYPE_REAL;  // a value no R integer holds
        return put_number(m, v);
    }

    size_t column_bytes(const Column &c) const {
        return static_cast<size_t>(rows_) * (c.is_string ? 64 : 9);
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        if (rows_ > std::numeric_limits<int32_t>::max())
            return write_failure(Error::kNotSupported, path_, "too many records for an R data frame");
        int lost_labels = 0;
        for (const Column &c : columns_)
            if (!c.factor && dict_.labels_of(*c.var) != nullptr && !dict_.labels_of(*c.var)->labels.empty()) ++lost_labels;
        writer_ = rdata_writer_init(&RDataWriter::sink, RDATA_WORKSPACE);
        if (writer_ == nullptr) return Status::error(Error::kOutOfMemory);
        st = write_frame(ctx);
        rdata_writer_free(writer_);
        writer_ = nullptr;
        if (st && (std::fflush(out_) != 0 || std::ferror(out_))) st = write_failure(Error::kWrite, path_);
        if (st && ctx.warn) {
            if (extended_ > 0)
                ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written as NA: R has no such codes");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written as NA");
            if (lost_labels > 0)
                ctx.warn(std::to_string(lost_labels) +
                         " variable(s) lost their value labels: only variables whose every value is labelled become factors");
        }
        return st;
    }

    static ssize_t sink(const void *data, size_t len, void *ctx) {
        return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
    }

    Status check(rdata_error_t rc, const std::string &what) const {
        if (rc == RDATA_OK) return Status::ok();
        return write_failure(rc == RDATA_ERROR_WRITE ? Error::kWrite : Error::kBadValue, path_,
                             what + ": " + rdata_error_message(rc));
    }

    Status write_frame(DriverContext &ctx) {
        std::string frame = ctx.data_frame_name;
        if (frame.empty() || frame == "*") frame = std::filesystem::path(path_).stem().string();
        if (frame.empty()) frame = "data";
        std::vector<rdata_column_t *> handles;
        for (Column &c : columns_) {
            const rdata_type_t type = c.factor ? RDATA_TYPE_INT32 : c.type;
            rdata_column_t *h = rdata_add_column(writer_, c.name.c_str(), type);
            if (h == nullptr) return Status::error(Error::kOutOfMemory);
            if (!c.var->label.empty()) rdata_column_set_label(h, c.var->label.c_str());
            if (c.factor) {
                // Levels in the order of their values; a value's code is its level's place.
                std::map<int32_t, std::string> levels;
                for (const ValueLabel &l : dict_.labels_of(*c.var)->labels)
                    if (!l.is_string && l.missing == kPresent && levels.count(c.factor_codes[l.number]) == 0)
                        levels[c.factor_codes[l.number]] = l.label;
                for (auto &[code, label] : levels) {
                    Status st = check(rdata_column_add_factor(h, label.c_str()), "variable " + c.name);
                    if (!st) return st;
                }
            }
            handles.push_back(h);
        }
        Status st = check(rdata_begin_file(writer_, out_), "header");
        if (st) st = check(rdata_begin_table(writer_, frame.c_str()), "data frame " + frame);
        const size_t budget = pass_bytes();
        for (size_t first = 0; first < columns_.size() && st;) {
            size_t last = first, bytes = column_bytes(columns_[first]);
            while (last + 1 < columns_.size() && bytes + column_bytes(columns_[last + 1]) <= budget)
                bytes += column_bytes(columns_[++last]);
            st = write_pass(handles, first, last);
            first = last + 1;
        }
        if (st) st = check(rdata_end_table(writer_, static_cast<int32_t>(rows_), dict_.label.c_str()), "data frame " + frame);
        if (st) st = check(rdata_end_file(writer_), "end of the file");
        return st;
    }

    // A pass over the spool for columns first..last. A pass of one column goes straight to the
    // file as the spool gives its values, so a column longer than a pass's memory is never held;
    // the columns of a pass of several are held until the pass ends (within pass_bytes()).
    Status write_pass(const std::vector<rdata_column_t *> &handles, size_t first, size_t last) {
        if (first == last) {
            Column &c = columns_[first];
            const std::string what = "variable " + c.name;
            Status st = check(rdata_begin_column(writer_, handles[first], static_cast<int32_t>(rows_)), what);
            if (!st) return st;
            rdata_error_t rc = RDATA_OK;
            const bool read = spool_.read_columns(
                static_cast<size_t>(rows_), columns_.size(), first, last, [&](size_t i) { return columns_[i].is_string; },
                [&](size_t, const std::string &text) {
                    if (rc == RDATA_OK) rc = append_text(text);
                },
                [&](size_t, uint8_t m, double v) {
                    if (rc == RDATA_OK) rc = append_number(c, m, v);
                });
            if (!read) return spool_error();
            st = check(rc, what);
            if (st) st = check(rdata_end_column(writer_, handles[first]), what);
            return st;
        }
        const bool read = spool_.read_columns(
            static_cast<size_t>(rows_), columns_.size(), first, last, [&](size_t i) { return columns_[i].is_string; },
            [&](size_t i, const std::string &text) { columns_[i].texts.push_back(text); },
            [&](size_t i, uint8_t m, double v) {
                columns_[i].missing.push_back(m);
                columns_[i].numbers.push_back(v);
            });
        if (!read) return spool_error();
        Status st;
        for (size_t i = first; i <= last && st; ++i) st = write_column(handles[i], columns_[i]);
        for (size_t i = first; i <= last; ++i) {
            std::vector<uint8_t>().swap(columns_[i].missing);
            std::vector<double>().swap(columns_[i].numbers);
            std::vector<std::string>().swap(columns_[i].texts);
        }
        return st;
    }

    Status write_column(rdata_column_t *h, Column &c) {
        const std::string what = "variable " + c.name;
        Status st = check(rdata_begin_column(writer_, h, static_cast<int32_t>(rows_)), what);
        rdata_error_t rc = RDATA_OK;
        for (size_t r = 0; st && rc == RDATA_OK && r < static_cast<size_t>(rows_); ++r)
            rc = c.is_string ? append_text(c.texts[r]) : append_number(c, c.missing[r], c.numbers[r]);
        if (st) st = check(rc, what);
        if (st) st = check(rdata_end_column(writer_, h), what);
        return st;
    }

    // A string as spooled: 'P' and its text, or 'M' for NA.
    rdata_error_t append_text(const std::string &t) {
        return rdata_append_string_value(writer_, !t.empty() && t[0] == 'P' ? t.c_str() + 1 : nullptr);
    }

    rdata_error_t append_number(Column &c, uint8_t m, double v) {
        const bool present = m == kPresent;
        const double na = r_na_real();
        if (c.time_text) {
            if (!present) return rdata_append_string_value(writer_, nullptr);
            char buf[64];
            const int n = dates_.format(v, kTTime, "", buf, sizeof buf);
            buf[n > 0 && static_cast<size_t>(n) < sizeof buf ? n : 0] = '\0';
            return rdata_append_string_value(writer_, buf);
        }
        if (c.factor) return rdata_append_int32_value(writer_, present ? c.factor_codes[v] : INT32_MIN);
        if (c.type == RDATA_TYPE_INT32) return rdata_append_int32_value(writer_, present ? static_cast<int32_t>(v) : INT32_MIN);
        if (c.type == RDATA_TYPE_DATE) return rdata_append_real_value(writer_, present ? v - kEpochDay : na);
        if (c.type == RDATA_TYPE_TIMESTAMP)
            return rdata_append_real_value(writer_, present ? std::round((v - kEpochDay) * 86400.0 * 1000.0) / 1000.0 : na);
        return rdata_append_real_value(writer_, present ? v : na);
    }

    std::vector<Column> columns_;
    std::FILE *out_ = nullptr;
    rdata_writer_t *writer_ = nullptr;
    TextDates dates_;
    std::string marked_;
    int64_t extended_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_rdata_writer() { return std::make_unique<RDataWriter>(); }

}  // namespace qxe::rdata
