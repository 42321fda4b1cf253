// gretl data file writer (.gdt, plain XML as gretl itself stores by default). The header declares
// the number of observations and the string tables follow the data, so the records are spooled
// and the file is written at finish: a cross-section data set, one <obs> a record, NA for missing
// values, each string variable a series of codes with its string table.
//
// Row labels (the observation markers) come from the variable records 107 and 108 name: the
// first date or string variable (the default), none, or the variable named; that variable gives
// the markers and is not written as a series. Other dates are written as numbers YYYYMMDD (the
// form gretl's date functions take), times and date-times as day numbers; labels of values,
// user-missing declarations and extended missing codes cannot be held and are warned about
// with a count.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/formats/gretl/gretl_internal.h"
#include "engine/formats/shared/civil_dates.h"
#include "engine/formats/shared/spooling_writer.h"
#include "engine/options/option_ids.h"

namespace qxe::gretl {
namespace {

// Turns records into gretl XML in two passes over the same columns. setup picks the marker column
// and fixes the series names; spool_string and spool_number then take the cells, numbering the
// distinct texts of each string column as they arrive. write_output replays the spool, turns each
// cell into a code, a number or NA, and closes with the string tables. Both passes share columns_:
// its order must stay as setup left it, and its code maps are complete only once the last record
// is spooled.
struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    bool marker = false;                             // gives the observation markers
    std::unordered_map<std::string, int> codes;      // a string variable's table, 1-based
    // These point at the keys inside `codes`. An unordered_map keeps its nodes in place when it
    // rehashes, so the pointers hold as the table grows, as long as no entry is erased and a
    // filled Column is not copied.
    std::vector<const std::string *> table;          // the texts in the order of their codes
};

std::string number_text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "NA";
}

class GdtWriter : public rstat::SpoolingWriter<GdtWriter> {
    // The hooks below are private, so the base template needs this to call them on the derived
    // class.
    friend class rstat::SpoolingWriter<GdtWriter>;

public:
    static constexpr const char *kOutputName = "gretl";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        // Row labels: 0 the first date or string variable, 1 none, 2 the variable named.
        const int mode = ctx.options != nullptr ? ctx.options->value(kOptGretlRowLabels) : 0;
        const std::string named = ctx.options != nullptr ? ctx.options->text(kOptGretlLabelVar) : std::string();
        int marker = -1;
        // The search stops at the first match. In mode 0 a data set without string or date
        // variables leaves marker at -1 and no labels are written, without a warning; only a named
        // variable that is not found is reported. The name may be the output's or the input's.
        for (size_t i = 0; i < dict_.vars.size() && marker < 0; ++i) {
            const Variable &v = dict_.vars[i];
            if (mode == 0 && (is_string_type(v.target_type) || is_date_kind(v.target_type))) marker = static_cast<int>(i);
            if (mode == 2 && (v.name == named || v.input_name == named)) marker = static_cast<int>(i);
        }
        if (mode == 2 && marker < 0 && ctx.warn)
            ctx.warn("The gretl label variable " + named + " is not among the output's variables: no row labels written");
        std::set<std::string> used;
        int renamed = 0, value_labels = 0, missing_decls = 0, dates = 0, times = 0;
        std::string examples;
        for (size_t i = 0; i < dict_.vars.size(); ++i) {
            const Variable &v = dict_.vars[i];
            Column c(v);
            c.marker = static_cast<int>(i) == marker;
            // The marker takes no series name, so it neither uses one up in `used` nor counts as
            // renamed, and the warnings on lost labels and changed dates do not concern it.
            if (!c.marker) {
                c.name = unique_name(gretl_name(v.name), used, kMaxNameLength);
                // The count goes on past five but the examples stop there: with seven names
                // changed, the warning lists five pairs and then ", ...".
                if (c.name != v.name && ++renamed <= 5) examples += (examples.empty() ? "" : ", ") + v.name + " as " + c.name;
                value_labels += dict_.labels_of(v) != nullptr && !dict_.labels_of(v)->labels.empty() ? 1 : 0;
                dates += v.target_type == kTDate ? 1 : 0;
                times += v.target_type == kTTime || v.target_type == kTDateTime ? 1 : 0;
            }
            missing_decls += v.user_missing.empty() ? 0 : 1;
            columns_.push_back(std::move(c));
        }
        // What depends on the dictionary alone is reported before any row arrives; what depends on
        // the cells is counted and reported at the end of write_output.
        if (ctx.warn) {
            if (renamed > 0)
                ctx.warn(std::to_string(renamed) + " variable name(s) changed to gretl names (a letter, then letters, digits and '_', at most 31): " +
                         examples + (renamed > 5 ? ", ..." : ""));
            if (value_labels > 0)
                ctx.warn(std::to_string(value_labels) + " variable(s) lost their value labels: a gretl data file holds none for numbers");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) +
                         " user-missing declaration(s) left out (the values stay): a gretl data file holds none");
            if (dates > 0) ctx.warn(std::to_string(dates) + " date variable(s) written as numbers YYYYMMDD: gretl has no date series");
            if (times > 0)
                ctx.warn(std::to_string(times) + " time or date-time variable(s) written as day numbers: gretl has no such series");
        }
        return open_spool(path, ctx, out_);
    }

    Status spool_string(Column &col, std::string_view s) {
        col.max_len = std::max(col.max_len, s.size());
        // Codes follow first appearance: the cells "b", "a", "", "b" give b code 1 and a code 2,
        // and the empty cell gets none, so it is written as NA. The marker needs no table because
        // its texts go straight into the label attributes.
        if (!col.marker && !s.empty()) {
            auto [it, added] = col.codes.try_emplace(std::string(s), static_cast<int>(col.codes.size()) + 1);
            if (added) {
                // Pushed only when the text is new, so the text with code k sits at table[k - 1].
                // quoted_ therefore counts distinct texts of a column, not cells.
                col.table.push_back(&it->first);
                quoted_ += s.find('"') != std::string_view::npos ? 1 : 0;
            }
        }
        return put_string(s);
    }

    Status spool_number(Column &, uint8_t m, double v) {
        // Extended codes are folded into the system missing value before spooling, so the replay
        // has only present or missing to tell apart; the count is kept for the warning.
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        return put_number(m, v);
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        const bool markers = std::any_of(columns_.begin(), columns_.end(), [](const Column &c) { return c.marker; });
        size_t series = 0;
        for (const Column &c : columns_) series += c.marker ? 0 : 1;
        std::string name = path_.substr(path_.find_last_of('/') == std::string::npos ? 0 : path_.find_last_of('/') + 1);
        // The directory is gone by now, so a dot in a folder's name cannot cut the text:
        // "/data.d/a.b.gdt" gives "a.b". A name without a dot stays whole.
        name = name.substr(0, name.rfind('.'));
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE gretldata SYSTEM \"gretldata.dtd\">\n\n";
        // With no rows endobs is still 1, while the count of observations further down is 0.
        head += "<gretldata version=\"1.4\" name=\"" + xml_escape(name, bad_) + "\" frequency=\"1\" startobs=\"1\" endobs=\"" +
                std::to_string(std::max<int64_t>(rows_, 1)) + "\" type=\"cross-section\">\n";
        if (!dict_.label.empty()) head += "<description>" + xml_escape(dict_.label, bad_) + "</description>\n";
        head += "<variables count=\"" + std::to_string(series) + "\">\n";
        for (const Column &c : columns_) {
            if (c.marker) continue;
            head += "<variable name=\"" + c.name + "\"";
            if (!c.var->label.empty()) head += "\n label=\"" + xml_escape(c.var->label, bad_) + "\"";
            if (c.is_string) head += "\n discrete=\"true\"";
            head += "\n/>\n";
        }
        head += "</variables>\n<observations count=\"" + std::to_string(rows_) + "\" labels=\"" + (markers ? "true" : "false") + "\">\n";
        if (!put(head)) return io_error();
        std::string line, text;
        for (int64_t r = 0; r < rows_; ++r) {
            line = "<obs";
            // The label belongs inside the opening tag, but the marker may stand anywhere among
            // the columns, so the values are gathered apart. With x = 1.5, the marker "A" and a
            // missing y, the line becomes <obs label="A">1.5 NA </obs>.
            std::string values;
            for (Column &c : columns_) {
                std::string cell;
                if (c.is_string) {
                    // The spool is read in sequence, so the marker's cell must be fetched too
                    // before it is left out of the values; passing over it would shift every later
                    // cell.
                    if (!spool_.get_string(text)) return spool_error();
                    if (c.marker) {
                        line += " label=\"" + xml_escape(text, bad_) + "\"";
                        continue;
                    }
                    // spool_string has to have entered the text already: operator[] would add an
                    // unknown one with code 0 instead of failing.
                    cell = text.empty() ? "NA" : std::to_string(c.codes[text]);
                } else {
                    uint8_t m = 0;
                    double v = 0;
                    if (!spool_.get_number(m, v)) return spool_error();
                    if (c.marker) {
                        // A missing marker gives an empty label. date_text yields digits and
                        // separators, nothing that XML needs escaped.
                        line += " label=\"" + (m == kPresent ? date_text(v, c.var->target_type) : std::string()) + "\"";
                        continue;
                    }
                    // Missing is tested first, since v means nothing as a date or number then.
                    if (m != kPresent) cell = "NA";
                    else if (c.var->target_type == kTDate) cell = date_number(v);
                    else cell = number_text(v);
                }
                values += cell;
                values += ' ';
            }
            line += ">" + values + "</obs>\n";
            if (!put(line)) return io_error();
        }
        std::string tail = "</observations>\n";
        size_t tables = 0;
        for (const Column &c : columns_) tables += !c.marker && c.is_string ? 1 : 0;
        if (tables > 0) {
            tail += "<string-tables count=\"" + std::to_string(tables) + "\">\n";
            for (const Column &c : columns_) {
                if (c.marker || !c.is_string) continue;
                tail += "<valstrings owner=\"" + c.name + "\" count=\"" + std::to_string(c.table.size()) + "\">";
                // The order carries the meaning: the first text is code 1, the next code 2,
                // matching the codes already written in the rows.
                for (const std::string *s : c.table) {
                    // gretl reads a string table's texts only up to a double quote inside them.
                    std::string text = *s;
                    std::replace(text.begin(), text.end(), '"', '\'');
                    // The enclosing quotes are added first and then escaped with the rest, so say
                    // "hi", by now say 'hi', is written as &quot;say 'hi'&quot;.
                    tail += xml_escape(quote_valstring(text), bad_) + " ";
                }
                tail += "</valstrings>\n";
            }
            tail += "</string-tables>\n";
        }
        tail += "</gretldata>\n";
        // fwrite may only have filled the buffer, so a full disk can first show at the flush.
        if (!put(tail) || std::fflush(out_) != 0) return io_error();
        if (ctx.warn) {
            if (extended_ > 0)
                ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written as NA: gretl has no such codes");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written as NA");
            if (quoted_ > 0)
                ctx.warn(std::to_string(quoted_) + " distinct text(s) of string variables hold double quotes, which gretl "
                         "cannot read back from its string tables: written with ' in their place");
            if (out_of_range_ > 0) ctx.warn(std::to_string(out_of_range_) + " date(s) outside the years 1 to 9999 written as NA");
        }
        // Characters replaced in names, labels, markers and string tables are all added up in bad_
        // and handed over once, after the last text is escaped.
        if (bad_ > 0 && ctx.counters != nullptr) ctx.counters->output_data += bad_;
        return Status::ok();
    }

    // Packs the date into decimal digits: 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 =
    // 20240305. A day that civil::date_of refuses is counted and becomes NA.
    std::string date_number(double v) {
        int y, m, d;
        if (!civil::date_of(v, y, m, d)) {
            ++out_of_range_;
            return "NA";
        }
        return std::to_string(y * 10000 + m * 100 + d);
    }

    // Makes the label of a marker that is not a string. A date that civil::date_of refuses gives
    // an empty label and, unlike in date_number, is not counted.
    std::string date_text(double v, int type) {
        int y, m, d;
        char buf[40];
        if (type == kTDate || type == kTDateTime) {
            if (!civil::date_of(v, y, m, d)) return {};
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
            std::string out = buf;
            if (type == kTDate) return out;
            const long long s = std::llround((v - std::floor(v)) * 86400.0) % 86400;
            std::snprintf(buf, sizeof buf, " %02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            return out + buf;
        }
        if (type == kTTime) {
            // The hours are not wrapped at a day: 0.5 gives 12:00:00 and 1.5 gives 36:00:00.
            const long long s = std::llround(v * 86400.0);
            std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            return buf;
        }
        // Reached when the variable named as marker is neither a date nor a time.
        return number_text(v);
    }

    bool put(const std::string &s) { return std::fwrite(s.data(), 1, s.size(), out_) == s.size(); }
    // A short write need not set errno, so EIO stands in to keep the message from reporting
    // success.
    Status io_error() const { return write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO)); }

    std::vector<Column> columns_;
    std::FILE *out_ = nullptr;
    int64_t extended_ = 0, out_of_range_ = 0, quoted_ = 0;
    int bad_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_gdt_writer() { return std::make_unique<GdtWriter>(); }

}  // namespace qxe::gretl
