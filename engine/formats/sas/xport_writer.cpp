// SAS transport writer: one member per file, named as the user asked or after the file. A transport member declares
// its string widths before its records, so rows are spooled to a private temporary file while
// they arrive and the file is written by readstat at finish.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/text_nocase.h"
#include "engine/formats/shared/output_text.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/core/value_convert.h"
#include "engine/formats/sas/xport_library.h"
#include "engine/options/option_ids.h"

namespace qxe::xport {
namespace {

// An IBM hexadecimal double holds magnitudes up to 7.2E+75, but readstat writes those from 2^249
// (9.05E+74) on as its largest value, which reads back as infinite: that is the limit here. The
// smallest magnitude that is not zero is 16^-65.
constexpr double kLargestWritten = 0x1.fffffffffffffp248;  // just below 2^249
constexpr double kSmallestIbm = 5.397605346934028e-79;

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    rstat::ColumnKind kind = rstat::ColumnKind::Number;  // max_len counts bytes of the file's character set
};

ssize_t write_out(const void *data, size_t len, void *ctx) {
    return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
}

std::string number_text(double v) { return format_number_text(v, 15); }

// `name`, or with a '_' added when it is one of SAS's automatic variables or variable lists,
// which a data set cannot hold (readstat refuses the first three).
std::string unreserved(const std::string &name) {
    static const char *const kReserved[] = {"_N_", "_ERROR_", "_ALL_", "_NUMERIC_", "_CHARACTER_"};
    std::string upper = name;
    for (char &ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (const char *r : kReserved)
        if (upper == r) return name + "_";
    return name;
}

class XportWriter : public rstat::SpoolingWriter<XportWriter> {
    friend class rstat::SpoolingWriter<XportWriter>;
    static constexpr const char *kOutputName = "SAS transport";

    Status write_output(DriverContext &ctx) {
        (void)ctx;
        return write_with_readstat(out_, [&](readstat_writer_t *w) { return write_file(w); });
    }

    Status setup(const std::string &path, DriverContext &ctx) {
        const std::string version_text = ctx.options != nullptr ? ctx.options->text(kOptOutVersion) : std::string();
        version_ = xport_version(version_text);
        if (version_ == 0)
            return Status::error(Error::kBadSetting, "Unknown SAS transport version \"" + version_text +
                                                  "\": give 5 (the default) or 8");
        max_string_ = version_ == 8 ? 32767 : 200;
        name_limit_ = version_ == 8 ? 32 : 8;

        // The file names no character set: the output's set, else Windows Latin 1.
        const bool skip = ctx.options != nullptr && ctx.options->value(kOptSkipEncoding) != 0;
        Status text_st = text_.open(skip ? "" : xport_charset(ctx.output_charset), ctx);
        if (!text_st) return text_st;
        warn_ = ctx.warn;

        sas::SasNameTable names(name_limit_);
        int labelled = 0, user_missing = 0;
        for (const Variable &v : dict_.vars) {
            user_missing += !v.user_missing.empty();
            Column c(v);
            c.name = names.add(unreserved(sas::sas_name(v.name, name_limit_)));
            if (c.name != v.name && ctx.warn)
                ctx.warn("Variable " + v.name + " was renamed " + c.name + " for the SAS transport file");
            if (!c.is_string) {
                switch (v.target_type) {
                    case kTDate: c.kind = rstat::ColumnKind::Days1960; break;
                    case kTDateTime: c.kind = rstat::ColumnKind::Seconds1960; break;
                    case kTTime: c.kind = rstat::ColumnKind::TimeSeconds; break;
                    default: break;
                }
            }
            const LabelSet *ls = dict_.labels_of(v);
            if (ls != nullptr && !ls->labels.empty()) ++labelled;
            columns_.push_back(std::move(c));
        }
        if (labelled > 0 && ctx.warn)
            ctx.warn("A SAS transport file holds no value labels: the labels of " + std::to_string(labelled) +
                     " variables were left out");
        if (user_missing > 0 && ctx.warn)
            ctx.warn("The user-missing values of " + std::to_string(user_missing) +
                     " variables were not declared: SAS has no user-missing values (the values are kept)");
        // The member the user named, else one named after the file.
        if (ctx.output_member.empty()) {
            dataset_ = xport_dataset_name(path, version_);
        } else {
            dataset_ = xport_member_name(ctx.output_member, version_);
            if (ctx.warn && !equal_nocase(dataset_, ctx.output_member))
                ctx.warn("The member " + ctx.output_member + " was named " + dataset_ + " for the SAS transport file");
        }

        return open_spool(path, ctx, out_);
    }

    // A present engine value as SAS stores it: dates as days since 1960, datetimes as seconds
    // since 1960, times as seconds since midnight.
    static double to_sas(const Column &c, double x) {
        if (c.kind == rstat::ColumnKind::TimeSeconds) return rstat::from_engine_value(c.kind, time_of_day(x));
        return rstat::from_engine_value(c.kind, x);
    }

    Status spool_string(Column &col, std::string_view s) {
        encoded_ = text_.encode(s, &EncodingCounters::output_data);
        if (!text_.error().empty()) return text_failure();
        col.max_len = std::max(col.max_len, encoded_.size());
        return put_string(encoded_);
    }
    Status spool_number(Column &col, uint8_t m, double v) {
        if (m == kPresent) {
            v = to_sas(col, v);
            if (std::fabs(v) > kLargestWritten) {
                // Kept as system missing; the first such value is named at finish.
                if (overflows_++ == 0) first_overflow_ = number_text(v) + " of variable " + col.name;
                m = kSysMissing;
                v = 0.0;
            } else if (v != 0.0 && std::fabs(v) < kSmallestIbm) {
                v = 0.0;
                ++underflows_;
            }
        }
        return put_number(m, v);
    }

    Status write_file(readstat_writer_t *w) {
        readstat_set_data_writer(w, write_out);
        readstat_error_t rc = readstat_writer_set_file_format_version(w, static_cast<uint8_t>(version_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "version " + std::to_string(version_));
        readstat_writer_set_table_name(w, dataset_.c_str());
        // Labels hold 40 bytes; version 8 keeps variable labels of up to 256 bytes (the SAS limit)
        // in a section of its own.
        const size_t file_label_limit = 40;
        const size_t label_limit = version_ == 8 ? 256 : 40;
        int cut_labels = 0;
        std::string file_label;
        if (!dict_.label.empty()) {
            file_label = text_.fit(dict_.label, file_label_limit, &EncodingCounters::output_labels, cut_labels);
            readstat_writer_set_file_label(w, file_label.c_str());
        }

        std::vector<readstat_variable_t *> vars;
        int cut_columns = 0;
        for (Column &c : columns_) {
            const Variable &v = *c.var;
            readstat_variable_t *rv = nullptr;
            if (c.is_string) {
                const size_t width = string_width(c.max_len, v.width, max_string_, cut_columns);
                rv = readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_STRING, width);
            } else {
                rv = readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_DOUBLE, 0);
                const std::string format = number_format(v);
                if (rv != nullptr && !format.empty()) readstat_variable_set_format(rv, format.c_str());
            }
            if (rv == nullptr) return Status::error(Error::kOutOfMemory);
            if (!v.label.empty()) {
                readstat_variable_set_label(
                    rv, text_.fit(v.label, label_limit, &EncodingCounters::output_labels, cut_labels).c_str());
            }
            vars.push_back(rv);
        }
        if (!text_.error().empty()) return text_failure();
        if (warn_) {
            if (cut_columns > 0)
                warn_(std::to_string(cut_columns) + " string variables were cut to " + std::to_string(max_string_) +
                      " bytes");
            if (cut_labels > 0)
                warn_(std::to_string(cut_labels) + " labels were cut to " + std::to_string(label_limit) + " bytes" +
                      (label_limit != file_label_limit && !file_label.empty() ? " (the data set label to 40)" : ""));
            if (overflows_ > 0)
                warn_(std::to_string(overflows_) + " numbers too large for a SAS transport file (9.05E+74 or more) "
                      "were written as system missing (.), the first " + first_overflow_);
            if (underflows_ > 0)
                warn_(std::to_string(underflows_) + " numbers too small for a SAS transport file (below 5.4E-79) were written as 0");
        }

        rc = readstat_begin_writing_xport(w, out_, static_cast<long>(rows_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "header");
        Status st = insert_records(
            w,
            [&](size_t i, int64_t, std::string &text) {
                text.resize(text_.cut(text, max_string_));
                return readstat_insert_string_value(w, vars[i], text.c_str());
            },
            [&](size_t i, uint8_t m, double v) {
                if (m >= kMissingA && m <= kMissingZ)
                    return readstat_insert_tagged_missing_value(w, vars[i], static_cast<char>('A' + m - kMissingA));
                if (m == kMissingUnderscore) return readstat_insert_tagged_missing_value(w, vars[i], '_');
                if (m != kPresent) return readstat_insert_missing_value(w, vars[i]);
                return readstat_insert_double_value(w, vars[i], v);
            });
        if (!st) return st;
        rc = readstat_end_writing(w);
        if (rc != READSTAT_OK) return readstat_failure(rc, "end of file");
        return Status::ok();
    }

    // The display format of a numeric output variable: the date, datetime and time formats by
    // target type; else the input's format when it is one of the SAS formats for plain numbers
    // (a format SAS does not know would keep SAS from opening the data set).
    static std::string number_format(const Variable &v) {
        if (is_date_kind(v.target_type)) return sas::sas_format_for(v.target_type, v.width, v.decimals);
        if (v.format.empty() || v.format[0] == '%' || v.format[0] == '$') return {};
        static const char *const kKnown[] = {"", "BEST", "COMMA", "COMMAX", "DOLLAR", "DOLLARX", "E", "EURO", "EUROX",
                                             "F", "NUMX", "PERCENT", "PERCENTN", "Z"};
        const sas::SasFormat f = sas::parse_sas_format(v.format);
        if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char *k) { return f.name == k; }) ==
            std::end(kKnown))
            return {};
        if (f.width <= 0) return f.name.empty() ? std::string() : f.name + ".";
        return f.name + std::to_string(f.width) + "." + (f.decimals > 0 ? std::to_string(f.decimals) : "");
    }

    std::vector<Column> columns_;
    std::FILE *out_ = nullptr;
    std::string dataset_;
    std::string encoded_;  // a string value in the file's set, on its way to the spool
    int version_ = 5;
    size_t max_string_ = 200;
    size_t name_limit_ = 8;
    int64_t underflows_ = 0;
    int64_t overflows_ = 0;
    std::string first_overflow_;  // the first number too large, and its variable
    std::function<void(const std::string &)> warn_;
};

}  // namespace

std::unique_ptr<Writer> make_xport_writer() { return std::make_unique<XportWriter>(); }

}  // namespace qxe::xport
