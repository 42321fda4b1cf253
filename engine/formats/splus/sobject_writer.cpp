// S-PLUS binary object writer: one data frame, a structure whose ".Data" is the list of columns,
// with the attributes "names", "row.names" ("1", "2" ...) and "class" ("data.frame"). Numbers are
// doubles (integers where the target type is an integer type and every value is one), strings
// texts, and a numeric variable whose every value carries a value label a factor (its codes with
// the labels as ".Label" and the class "factor"). Integers are in the byte order the output asks
// for (high-low, else low-high).
//
// The object stores one column after another, and its lists give the place of every part in the
// file first, so the records are spooled as they arrive; at finish the places are worked out and
// the columns written in one pass over the spool, each through a buffer of its own into its part
// of the file.
//
// What an object cannot hold is reported with a warning and a count: extended missing codes and
// infinities (written as NA), value labels of variables that have unlabelled values, variable
// labels, the data set label, user-missing declarations, zero bytes in texts (left out), dates
// and times (written as numbers: days since 1 January 1970, times of day as seconds).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "engine/formats/shared/spooling_writer.h"
#include "engine/formats/splus/splus_internal.h"

namespace qxe::splus {
namespace {

constexpr double kEpochDay = 25569.0;  // 1 January 1970 as a day value
constexpr size_t kBufferBudget = size_t{32} << 20;

// R's NA for doubles, which S readers take as NA: a NaN whose low word is 1954.
double na_real() {
    const uint64_t bits = 0x7FF00000000007A2ull;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    int32_t mode = kDouble;
    bool factor = false;
    std::map<double, int32_t> factor_codes;  // label value -> code (1, 2 ...)
    std::vector<std::string> levels;
    int64_t text_bytes = 0;                  // of a text column: its texts with their zero bytes
    int64_t at = 0;                          // where its values start
    int64_t written = 0;
    std::string buffer;
};

class SObjectWriter : public rstat::SpoolingWriter<SObjectWriter> {
    friend class rstat::SpoolingWriter<SObjectWriter>;

public:
    static constexpr const char *kOutputName = "S-PLUS";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        big_endian_ = ctx.out_byte_order == 1;
        Status st = text_.open(s_charset(ctx.output_charset), ctx);
        if (!st) return st;
        std::set<std::string> used;
        int labels = 0, missing_decls = 0, dates = 0;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            c.name = unique_name(v.name.empty() ? std::string("V") : v.name, used, 255);
            c.mode = c.is_string ? kCharacter
                     : v.target_type == kTByte || v.target_type == kTInt || v.target_type == kTLong ? kInteger
                                                                                                     : kDouble;
            if (const LabelSet *ls = dict_.labels_of(v); ls != nullptr && !ls->is_string && !c.is_string) {
                std::vector<double> values;
                for (const ValueLabel &l : ls->labels)
                    if (!l.is_string && l.missing == kPresent) values.push_back(l.number);
                std::sort(values.begin(), values.end());
                values.erase(std::unique(values.begin(), values.end()), values.end());
                for (size_t k = 0; k < values.size(); ++k) c.factor_codes[values[k]] = static_cast<int32_t>(k + 1);
                c.factor = !c.factor_codes.empty();
            }
            labels += v.label.empty() ? 0 : 1;
            missing_decls += v.user_missing.empty() ? 0 : 1;
            dates += is_date_kind(v.target_type) ? 1 : 0;
            columns_.push_back(std::move(c));
        }
        if (ctx.warn) {
            if (labels > 0 || !dict_.label.empty())
                ctx.warn(std::to_string(labels + (dict_.label.empty() ? 0 : 1)) +
                         " variable or data set label(s) left out: an S-PLUS data frame holds none");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) + " user-missing declaration(s) left out (the values stay): an S-PLUS object holds none");
            if (dates > 0)
                ctx.warn(std::to_string(dates) +
                         " date or time variable(s) written as numbers (days since 1 January 1970, times of day as seconds)");
        }
        return open_spool(path, ctx, out_);
    }

    Status spool_string(Column &col, std::string_view s) {
        std::string bytes = text_.encode(s, &EncodingCounters::output_data);
        if (!text_.error().empty()) return text_failure();
        if (bytes.find('\0') != std::string::npos) {
            bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
            ++zero_bytes_;
        }
        col.text_bytes += static_cast<int64_t>(bytes.size()) + 1;
        return put_string(bytes);
    }

    Status spool_number(Column &col, uint8_t m, double v) {
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        if (col.factor && m == kPresent && col.factor_codes.count(v) == 0) col.factor = false;
        if (col.mode == kInteger && m == kPresent && (v != std::floor(v) || v <= -2147483648.0 || v > 2147483647.0))
            col.mode = kDouble;  // a value no S integer holds
        return put_number(m, v);
    }

    // ---- the layout ----------------------------------------------------------------------------

    void put_int(std::string &out, int32_t v) const {
        uint32_t u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) out += static_cast<char>(big_endian_ ? u >> (24 - 8 * b) : u >> (8 * b));
    }
    void put_double(std::string &out, double v) const {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        for (int b = 0; b < 8; ++b) out += static_cast<char>(big_endian_ ? u >> (56 - 8 * b) : u >> (8 * b));
    }
    void put_texts(std::string &out, const std::vector<std::string> &texts) const {
        int64_t bytes = 0;
        for (const std::string &t : texts) bytes += static_cast<int64_t>(t.size()) + 1;
        put_int(out, static_cast<int32_t>(bytes));
        for (const std::string &t : texts) out.append(t.c_str(), t.size() + 1);
    }
    static int64_t texts_size(const std::vector<std::string> &texts) {
        int64_t bytes = 4;
        for (const std::string &t : texts) bytes += static_cast<int64_t>(t.size()) + 1;
        return bytes;
    }

    // The head of a list body at `at`: names, modes, lengths, then the places of parts of the
    // sizes given, laid one after another behind it. Returns the places.
    std::vector<int64_t> list_head(std::string &out, int64_t at, const std::vector<std::string> &names,
                                   const std::vector<int32_t> &modes, const std::vector<int64_t> &lengths,
                                   const std::vector<int64_t> &sizes) const {
        put_texts(out, names);
        for (int32_t m : modes) put_int(out, m);
        for (int64_t l : lengths) put_int(out, static_cast<int32_t>(l));
        int64_t place = at + texts_size(names) + 12 * static_cast<int64_t>(names.size());
        std::vector<int64_t> places;
        for (int64_t s : sizes) {
            places.push_back(place);
            put_int(out, static_cast<int32_t>(place));
            place += s;
        }
        return places;
    }

    static int64_t list_head_size(const std::vector<std::string> &names) {
        return texts_size(names) + 12 * static_cast<int64_t>(names.size());
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        const int64_t n = rows_;
        if (n > std::numeric_limits<int32_t>::max())
            return write_failure(Error::kNotSupported, path_, "too many records for an S-PLUS data frame");
        int lost_labels = 0;
        std::vector<std::string> names;
        std::vector<int32_t> modes;
        std::vector<int64_t> lengths, sizes;
        const std::vector<std::string> factor_parts{".Data", ".Label", "class"};
        const std::vector<std::string> factor_class{"factor"};
        for (Column &c : columns_) {
            names.push_back(text_.encode_again(c.name));
            if (c.factor) {
                std::map<int32_t, std::string> levels;
                for (const ValueLabel &l : dict_.labels_of(*c.var)->labels)
                    if (!l.is_string && l.missing == kPresent && levels.count(c.factor_codes[l.number]) == 0)
                        levels[c.factor_codes[l.number]] = text_.encode(l.label, &EncodingCounters::output_value_labels);
                for (auto &[code, label] : levels) c.levels.push_back(label);
                modes.push_back(kStructure);
                lengths.push_back(3);
                sizes.push_back(list_head_size(factor_parts) + 4 * n + texts_size(c.levels) + texts_size(factor_class));
            } else {
                if (!c.is_string && dict_.labels_of(*c.var) != nullptr && !dict_.labels_of(*c.var)->labels.empty()) ++lost_labels;
                modes.push_back(c.mode);
                lengths.push_back(n);
                sizes.push_back(c.is_string ? 4 + c.text_bytes : c.mode == kInteger ? 4 * n : 8 * n);
            }
        }
        if (!text_.error().empty()) return text_failure();
        int64_t row_name_bytes = 4;
        for (int64_t r = 1; r <= n; ++r) row_name_bytes += static_cast<int64_t>(std::to_string(r).size()) + 1;
        const std::vector<std::string> parts{".Data", "names", "row.names", "class"};
        const std::vector<std::string> frame_class{"data.frame"};
        int64_t data_size = list_head_size(names);
        for (int64_t s : sizes) data_size += s;
        const std::vector<int64_t> part_sizes{data_size, texts_size(names), row_name_bytes, texts_size(frame_class)};
        int64_t total = 16 + list_head_size(parts);
        for (int64_t s : part_sizes) total += s;
        if (total > std::numeric_limits<int32_t>::max())
            return write_failure(Error::kNotSupported, path_, "the data frame is larger than an S-PLUS object can be (2 GB)");

        // The heads, everything before the first column's values.
        std::string head(kMagic, sizeof kMagic);
        put_int(head, kStructure);
        put_int(head, static_cast<int32_t>(parts.size()));
        const std::vector<int64_t> part_at = list_head(head, 16, parts, {kList, kCharacter, kCharacter, kCharacter},
                                                       {static_cast<int64_t>(names.size()), static_cast<int64_t>(names.size()), n, 1},
                                                       part_sizes);
        const std::vector<int64_t> column_at = list_head(head, part_at[0], names, modes, lengths, sizes);
        for (size_t i = 0; i < columns_.size(); ++i) {
            Column &c = columns_[i];
            c.at = column_at[i];
            if (c.factor) {
                std::string fh;
                const std::vector<int64_t> at = list_head(fh, c.at, factor_parts, {kInteger, kCharacter, kCharacter},
                                                          {n, static_cast<int64_t>(c.levels.size()), 1},
                                                          {4 * n, texts_size(c.levels), texts_size(factor_class)});
                put_texts(fh, c.levels);
                put_texts(fh, factor_class);
                // The codes go between the head and the levels: write the head, then the levels
                // after where the codes will end.
                st = put_at(c.at, std::string_view(fh).substr(0, static_cast<size_t>(at[0] - c.at)));
                if (st) st = put_at(at[1], std::string_view(fh).substr(static_cast<size_t>(at[0] - c.at)));
                if (!st) return st;
                c.at = at[0];
            } else if (c.is_string) {
                std::string count;
                put_int(count, static_cast<int32_t>(c.text_bytes));
                if (!(st = put_at(c.at, count))) return st;
                c.at += 4;
            }
        }
        if (!(st = put_at(0, head))) return st;
        std::string tail;
        put_texts(tail, names);
        if (!(st = put_at(part_at[1], tail))) return st;
        tail.clear();
        put_texts(tail, frame_class);
        if (!(st = put_at(part_at[3], tail))) return st;
        if (!(st = write_row_names(part_at[2], n, row_name_bytes - 4))) return st;
        if (!(st = write_columns())) return st;
        if (std::fflush(out_) != 0 || std::ferror(out_)) return write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO));
        if (ctx.warn) {
            if (extended_ > 0)
                ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written as NA: S-PLUS has no such codes");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written as NA");
            if (zero_bytes_ > 0) ctx.warn(std::to_string(zero_bytes_) + " text value(s) lost zero bytes, which S-PLUS texts cannot hold");
            if (lost_labels > 0)
                ctx.warn(std::to_string(lost_labels) +
                         " variable(s) lost their value labels: only variables whose every value is labelled become factors");
        }
        return Status::ok();
    }

    Status put_at(int64_t at, std::string_view bytes) {
        if (std::fseek(out_, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
            return write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO));
        return Status::ok();
    }

    // The row names "1" to "n", `bytes` of texts.
    Status write_row_names(int64_t at, int64_t n, int64_t bytes) {
        std::string out;
        put_int(out, static_cast<int32_t>(bytes));
        Status st;
        for (int64_t r = 1; r <= n && st; ++r) {
            const std::string t = std::to_string(r);
            out.append(t.c_str(), t.size() + 1);
            if (out.size() >= (size_t{1} << 20)) {
                st = put_at(at, out);
                at += static_cast<int64_t>(out.size());
                out.clear();
            }
        }
        return st ? put_at(at, out) : st;
    }

    Status flush_column(Column &c) {
        Status st = put_at(c.at + c.written, c.buffer);
        c.written += static_cast<int64_t>(c.buffer.size());
        c.buffer.clear();
        return st;
    }

    Status write_columns() {
        if (columns_.empty()) return Status::ok();
        const size_t room = std::clamp<size_t>(kBufferBudget / std::max<size_t>(1, columns_.size()), 4096, size_t{1} << 20);
        const double na = na_real();
        Status st;
        const bool read = spool_.read_columns(
            static_cast<size_t>(rows_), columns_.size(), 0, columns_.size() - 1,
            [&](size_t i) { return columns_[i].is_string; },
            [&](size_t i, const std::string &text) {
                Column &c = columns_[i];
                c.buffer.append(text.c_str(), text.size() + 1);
                if (c.buffer.size() >= room && st) st = flush_column(c);
            },
            [&](size_t i, uint8_t m, double v) {
                Column &c = columns_[i];
                const bool present = m == kPresent;
                if (c.factor) put_int(c.buffer, present ? c.factor_codes[v] : kIntegerNa);
                else if (c.mode == kInteger) put_int(c.buffer, present ? static_cast<int32_t>(v) : kIntegerNa);
                else if (!present) put_double(c.buffer, na);
                else {
                    const int t = c.var->target_type;
                    put_double(c.buffer, t == kTDate || t == kTDateTime ? v - kEpochDay : t == kTTime ? v * 86400.0 : v);
                }
                if (c.buffer.size() >= room && st) st = flush_column(c);
            });
        if (!read) return spool_error();
        for (Column &c : columns_)
            if (st && !c.buffer.empty()) st = flush_column(c);
        return st;
    }

    std::vector<Column> columns_;
    std::FILE *out_ = nullptr;
    bool big_endian_ = false;
    int64_t extended_ = 0, zero_bytes_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_sobject_writer() { return std::make_unique<SObjectWriter>(); }

}  // namespace qxe::splus
