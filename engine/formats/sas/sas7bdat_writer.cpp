// SAS data set writer. A SAS data set declares its record count (and its string widths) before
// the records, so rows are spooled to a private temporary file while they arrive and the data
// set is written by readstat at finish. Value labels, which a data set cannot hold, go to a PROC
// FORMAT program when the settings ask for one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/shared/output_text.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/sas/sas_catalogue.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"

namespace qxe::sas {
namespace {

constexpr const char *kDefaultProgramName = "%opath%/%oname%.sas";

constexpr size_t kMaxString = 32767;
// The size field of the column text subheader counts 16 bytes besides the texts.
constexpr size_t kColumnTextOverhead = 16;
constexpr size_t kMaxColumnText = 32767;
constexpr size_t kMaxLabel = 256;
constexpr size_t kMaxFileLabel = 256;

const char *const kRepresentations[] = {
    "native",     "ALPHA_TRUE64", "ALPHA_VMS_32",   "ALPHA_VMS_64",   "ALPHA_IA64", "HP_UX_32",
    "HP_UX_64",   "INTEL_ABI",    "LINUX_32",       "MIPS_ABI",       "OS2",        "RS_6000_AIX_32",
    "RS_6000_AIX_64", "SOLARIS_32", "SOLARIS_64",   "WINDOWS_32",     "WINDOWS_64",
};
constexpr int kLinux32 = 8;

// SAS missing values are NaNs whose fifth byte (counting from the low end) is the complement of
// the missing code: 0 for ._, 1 for ., 2 to 27 for .A to .Z.
double sas_missing(uint8_t engine_code) {
    unsigned code = 1;
    if (engine_code >= kMissingA && engine_code <= kMissingZ) code = 2u + (engine_code - kMissingA);
    else if (engine_code == kMissingUnderscore) code = 0;
    const uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(~code & 0xFFu) << 40);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Names SAS keeps for itself (readstat refuses them as variable names).
bool is_reserved_name(const std::string &name) {
    std::string key;
    for (char ch : name) key.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
    return key == "_N_" || key == "_ERROR_" || key == "_NUMERIC_" || key == "_CHARACTER_" || key == "_ALL_";
}

bool is_utf8_name(const std::string &charset) {
    std::string key;
    for (char ch : charset)
        if (ch != '-' && ch != '_') key.push_back(static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
    return key.empty() || key == "UTF8" || key == "SYSTEM";
}

// The output file. readstat writes two things the way SAS would not, and they are mended as the
// bytes go by, a page at a time: the header names UTF-8 whatever the text was written in, and the
// column format subheaders leave the formats' widths and decimals empty (readstat takes a format
// as a bare name).
class Output {
public:
    std::FILE *file = nullptr;
    unsigned char encoding = 20;
    // Width and decimals of each column's format, in column order.
    std::vector<std::pair<uint16_t, uint16_t>> formats;

    static ssize_t write(const void *data, size_t len, void *ctx) {
        auto *out = static_cast<Output *>(ctx);
        out->pending_.append(static_cast<const char *>(data), len);
        return out->drain(false) ? static_cast<ssize_t>(len) : -1;
    }
    // Writes what is left; false on a write error.
    bool flush() { return drain(true); }

private:
    static constexpr size_t kHeaderFields = 204;  // through the page size
    static constexpr uint32_t kColumnFormatSignature = 0xFFFFFBFEu;

    static uint32_t read4(const std::string &b, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + at, sizeof v);
        return v;
    }
    static uint64_t read8(const std::string &b, size_t at) {
        uint64_t v = 0;
        std::memcpy(&v, b.data() + at, sizeof v);
        return v;
    }
    static void write2(std::string &b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, sizeof v); }

    bool put(size_t n) {
        if (n == 0) return true;
        if (std::fwrite(pending_.data(), 1, n, file) != n) return false;
        pending_.erase(0, n);
        return true;
    }

    bool drain(bool all) {
        if (header_size_ == 0) {
            if (pending_.size() < kHeaderFields) return all ? put(pending_.size()) : true;
            u64_ = static_cast<unsigned char>(pending_[32]) == 0x33;
            header_size_ = read4(pending_, 196);
            page_size_ = read4(pending_, 200);
            pending_[kSasEncodingOffset] = static_cast<char>(encoding);
            if (header_size_ < kHeaderFields || page_size_ < 1024) page_size_ = 0;  // not ours to mend
        }
        if (!header_done_) {
            if (pending_.size() < header_size_) return all ? put(pending_.size()) : true;
            if (!put(header_size_)) return false;
            header_done_ = true;
        }
        while (page_size_ > 0 && pending_.size() >= page_size_) {
            mend_page();
            if (!put(page_size_)) return false;
        }
        return all || page_size_ == 0 ? put(pending_.size()) : true;
    }

    // Fills in the widths and decimals of the column format subheaders of a metadata page.
    void mend_page() {
        const size_t page_header = u64_ ? 40 : 24;
        const size_t pointer_size = u64_ ? 24 : 12;
        const size_t type_at = page_header - 8;
        uint16_t type = 0, count = 0;
        std::memcpy(&type, &pending_[type_at], sizeof type);
        std::memcpy(&count, &pending_[type_at + 2], sizeof count);
        if (type != 0) return;  // not a metadata page
        for (size_t i = 0; i < count; ++i) {
            const size_t p = page_header + i * pointer_size;
            if (p + pointer_size > page_size_) return;
            const uint64_t offset = u64_ ? read8(pending_, p) : read4(pending_, p);
            const uint64_t length = u64_ ? read8(pending_, p + 8) : read4(pending_, p + 4);
            const size_t field = u64_ ? 24 : 12;
            if (length < field + 4 || offset + length > page_size_) continue;
            if (read4(pending_, static_cast<size_t>(offset)) != kColumnFormatSignature) continue;
            if (next_format_ >= formats.size()) return;
            const auto [width, decimals] = formats[next_format_++];
            write2(pending_, static_cast<size_t>(offset) + field, width);
            write2(pending_, static_cast<size_t>(offset) + field + 2, decimals);
        }
    }

    std::string pending_;
    bool u64_ = true;
    bool header_done_ = false;
    uint32_t header_size_ = 0, page_size_ = 0;
    size_t next_format_ = 0;
};

using Column = rstat::SpooledColumn;

class SasWriter : public rstat::SpoolingWriter<SasWriter> {
    friend class rstat::SpoolingWriter<SasWriter>;

    static constexpr const char *kOutputName = "SAS";

public:
    explicit SasWriter(int version) : version_(version) {}

private:
    // The data set, then the PROC FORMAT program when one is asked for.
    Status write_output(DriverContext &ctx) {
        Status st = write_with_readstat(out_.file, [&](readstat_writer_t *w) { return write_file(w, ctx); });
        if (st && program_ != nullptr) st = write_program();
        return st;
    }

    Status setup(const std::string &path, DriverContext &ctx) {
        // readstat writes this platform's layout (little-endian, 64-bit) and the 32-bit one.
        const int rep = ctx.options != nullptr ? ctx.options->value(kOptSasDataRep) : 0;
        if (rep != 0 && rep != kLinux32) {
            const char *name = rep > 0 && rep < static_cast<int>(std::size(kRepresentations)) ? kRepresentations[rep] : "?";
            return Status::error(Error::kNotSupported, std::string("The SAS data representation ") + name +
                                                       " is not supported: only native and LINUX_32 data sets are written");
        }
        is_64bit_ = rep != kLinux32;

        if (!is_utf8_name(ctx.output_charset)) {
            const int code = sas_encoding_code(ctx.output_charset);
            if (code == 0)
                return Status::error(Error::kNotSupported, "SAS data sets cannot name the character set " + ctx.output_charset);
            out_.encoding = static_cast<unsigned char>(code);
        }
        Status text_st = text_.open(is_utf8_name(ctx.output_charset) ? "" : ctx.output_charset, ctx);
        if (!text_st) return text_st;

        SasNameTable names(32);
        int user_missing = 0;
        for (const Variable &v : dict_.vars) {
            user_missing += !v.user_missing.empty();
            Column c(v);
            c.name = names.add(is_reserved_name(v.name) ? v.name + "_" : v.name);
            if (c.name != v.name && ctx.warn) ctx.warn("Variable " + v.name + " was renamed " + c.name + " for SAS");
            columns_.push_back(std::move(c));
        }
        if (user_missing > 0 && ctx.warn)
            ctx.warn("The user-missing values of " + std::to_string(user_missing) +
                     " variables were not declared: SAS has no user-missing values (the values are kept)");

        if (ctx.options != nullptr && ctx.options->value(kOptWriteProcFormat) != 0) {
            std::string spec = ctx.options->text(kOptProcFormatFile);
            if (spec.empty()) spec = kDefaultProgramName;
            std::string error;
            if (!expand_file_macros(spec, ctx.input_path, path, program_path_, error))
                return Status::error(Error::kBadSetting, error);
            if (ctx.files->exists(program_path_) &&
                !(ctx.ask && ctx.ask(QXQ_OUTPUT_EXISTS, program_path_, QXQ_WHAT_SAS_PROGRAM) == 1))
                return Status::error(Error::kDeclined, "The SAS program file " + program_path_ + " exists and was kept");
            program_ = ctx.files->create(program_path_, error);
            if (program_ == nullptr)
                return error.empty() ? write_failure(Error::kWrite, program_path_) : Status::error(Error::kWrite, error);
        } else if (ctx.warn) {
            int labelled = 0;
            for (const Variable &v : dict_.vars) {
                const LabelSet *set = dict_.labels_of(v);
                labelled += set != nullptr && !set->labels.empty();
            }
            if (labelled > 0)
                ctx.warn("The value labels of " + std::to_string(labelled) +
                         " variables were not written: a SAS data set holds none (a PROC FORMAT program can)");
        }

        return open_spool(path, ctx, out_.file);
    }

    // A present engine value as SAS stores it: dates as days since 1960, datetimes as seconds
    // since 1960, times as seconds since midnight.
    static double to_sas(const Variable &v, double x) {
        switch (v.target_type) {
            case kTDate: return rstat::from_engine_value(rstat::ColumnKind::Days1960, x);
            case kTDateTime: return rstat::from_engine_value(rstat::ColumnKind::Seconds1960, x);
            case kTTime: return rstat::from_engine_value(rstat::ColumnKind::TimeSeconds, time_of_day(x));
            default: return x;
        }
    }

    Status spool_string(Column &col, std::string_view s) {
        if (!text_.unchanged(s)) s = encoded_ = text_.encode(s, &EncodingCounters::output_data);
        col.max_len = std::max(col.max_len, s.size());
        return put_string(s);
    }
    Status spool_number(Column &col, uint8_t m, double v) { return put_number(m, m == kPresent ? to_sas(*col.var, v) : v); }

    Status write_file(readstat_writer_t *w, DriverContext &ctx) {
        readstat_set_data_writer(w, &Output::write);
        readstat_error_t rc = readstat_writer_set_file_format_version(w, static_cast<uint8_t>(version_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "version " + std::to_string(version_));
        if ((rc = readstat_writer_set_file_format_is_64bit(w, is_64bit_ ? 1 : 0)) != READSTAT_OK)
            return readstat_failure(rc, "layout");
        int cut_labels = 0;
        if (!dict_.label.empty()) {
            int cut_file_label = 0;
            const std::string label =
                text_.fit(dict_.label, kMaxFileLabel, &EncodingCounters::output_labels, cut_file_label);
            if (cut_file_label > 0 && ctx.warn)
                ctx.warn("The data set label was cut to " + std::to_string(kMaxFileLabel) + " bytes");
            readstat_writer_set_file_label(w, label.c_str());
        }
        if (!dict_.name.empty()) {
            const std::string table = sas_name(dict_.name, 32);
            readstat_writer_set_table_name(w, table.c_str());
        }

        std::vector<readstat_variable_t *> vars;
        int cut_columns = 0;
        // The names, formats and labels share one text subheader, each text padded to 4 bytes;
        // readers take the subheader's 16-bit size as signed (pandas does), so it stays below 32,768.
        const auto padded = [](size_t n) { return (n + 3) / 4 * 4; };
        size_t text_bytes = kColumnTextOverhead;
        for (Column &c : columns_) {
            const Variable &v = *c.var;
            readstat_variable_t *rv = nullptr;
            std::string format;
            if (c.is_string) {
                const size_t width = string_width(c.max_len, v.width, kMaxString, cut_columns);
                rv = readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_STRING, width);
                format = sas_format_for(kTString, static_cast<int>(width), 0);
            } else {
                rv = readstat_add_variable(w, c.name.c_str(), READSTAT_TYPE_DOUBLE, 0);
                format = sas_format_for(v.target_type, v.width, v.decimals);
            }
            if (rv == nullptr) return Status::error(Error::kOutOfMemory);
            // readstat stores the text it is given as the format's name ("DATE9." is a name SAS
            // cannot load): the name goes to readstat, the width and decimals to the output.
            const SasFormat f = parse_sas_format(format);
            if (!f.name.empty()) readstat_variable_set_format(rv, f.name.c_str());
            text_bytes += padded(c.name.size()) + padded(f.name.size());
            out_.formats.emplace_back(static_cast<uint16_t>(f.width), static_cast<uint16_t>(f.decimals));
            if (!v.label.empty()) {
                const std::string label = text_.fit(v.label, kMaxLabel, &EncodingCounters::output_labels, cut_labels);
                readstat_variable_set_label(rv, label.c_str());
                text_bytes += padded(label.size());
            }
            vars.push_back(rv);
        }
        if (text_bytes > kMaxColumnText)
            return write_failure(Error::kBadArgument, path_,
                                 "the names, formats and labels of its " + std::to_string(columns_.size()) +
                                     " variables take " + std::to_string(text_bytes) +
                                     " bytes; a SAS data set holds at most " + std::to_string(kMaxColumnText) +
                                     " (select fewer variables, or drop their labels)");
        if (ctx.warn) {
            if (cut_columns > 0)
                ctx.warn(std::to_string(cut_columns) + " string variables were cut to " + std::to_string(kMaxString) +
                         " bytes");
            if (cut_labels > 0)
                ctx.warn(std::to_string(cut_labels) + " labels were cut to " + std::to_string(kMaxLabel) + " bytes");
        }

        rc = readstat_begin_writing_sas7bdat(w, &out_, static_cast<long>(rows_));
        if (rc != READSTAT_OK) return readstat_failure(rc, "header");
        Status st = insert_records(
            w,
            [&](size_t i, int64_t, std::string &text) {
                text.resize(text_.cut(text, kMaxString));
                return readstat_insert_string_value(w, vars[i], text.c_str());
            },
            // Missing values are written as SAS codes them; readstat's own marks differ.
            [&](size_t i, uint8_t m, double v) {
                return readstat_insert_double_value(w, vars[i], m == kPresent ? v : sas_missing(m));
            });
        if (!st) return st;
        rc = readstat_end_writing(w);
        if (rc != READSTAT_OK) return readstat_failure(rc, "end of file");
        if (!out_.flush()) return write_failure(Error::kWrite, path_);
        if (!text_.error().empty()) return text_failure();
        return Status::ok();
    }

    Status write_program() {
        std::vector<std::string> names;
        for (const Column &c : columns_) names.push_back(c.name);
        std::string text = proc_format_program(dict_, names, path_);
        if (!text_.unchanged(text)) text = text_.encode(text, &EncodingCounters::output_value_labels);
        if (std::fwrite(text.data(), 1, text.size(), program_) != text.size() || std::fflush(program_) != 0)
            return write_failure(Error::kWrite, program_path_);
        return Status::ok();
    }

    int version_;
    bool is_64bit_ = true;
    std::vector<Column> columns_;
    Output out_;
    std::FILE *program_ = nullptr;
    std::string program_path_;
    std::string encoded_;
};

}  // namespace

std::unique_ptr<Writer> make_sas_writer(int version) { return std::make_unique<SasWriter>(version); }

}  // namespace qxe::sas
