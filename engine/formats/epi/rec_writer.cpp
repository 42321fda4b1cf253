// Epi Info data file writer (.rec). The header gives every field's width before the records, so
// the records are spooled and the file is written at finish, each field as wide as its values:
// numbers right-aligned (as many decimals as the values need within 14 characters; a value that
// does not fit is rounded and counted), dates mm/dd/yyyy, text (at most 80 bytes; longer values
// cut and counted), times and date-times as text. Variable labels become the fields' prompts, the
// data set label the file's label. Text is in the output's set, the DOS Latin set by default.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/formats/epi/epi_internal.h"
#include "engine/formats/shared/civil_dates.h"
#include "engine/formats/shared/spooling_writer.h"

namespace qxe::epi {
namespace {

// Builds the file in two passes, since the header needs widths that are known after the last row.
// setup makes one column a variable; spool_string and spool_number then store each value and track
// the largest size per column. write_output calls lay_out to fix the widths, writes the header,
// and reads the spool back in the order it was filled, row by row and column by column. Values are
// counted when they are cut, rounded or blanked, and the totals become warnings at the end.
enum class Kind { kText, kNumber, kDate, kTime, kDateTime };

struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    Kind kind = Kind::kNumber;
    // width and decimals are results of lay_out; the two digit counts grow while spooling.
    // int_digits counts the characters before the point, a minus sign included.
    int width = 1, decimals = 0, int_digits = 1, frac_digits = 0;
    std::string prompt;
};

// Keeps ASCII letters and digits and turns each run of other characters into one '_'. Continuation
// bytes are passed over, so a multi-byte character counts once: "Größe 1" becomes "Gr_e_1".
std::string name_of(const std::string &name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        if (ch < 0x80 && std::isalnum(ch) != 0) out += static_cast<char>(ch);
        else if ((ch & 0xC0) != 0x80 && (out.empty() || out.back() != '_')) out += '_';
    }
    // A name must start with a letter: "1st" becomes "V1st" and an empty name "V". The cut comes
    // afterwards, so the added letter can't push it over 10.
    if (out.empty() || std::isalpha(static_cast<unsigned char>(out[0])) == 0) out = "V" + out;
    if (out.size() > kMaxNameLength) out.resize(kMaxNameLength);
    return out;
}

// The base template gets this class as its parameter and is its friend, so it can reach the
// private setup, spool_string, spool_number and write_output. Nothing in this class calls them, so
// their names and signatures are tied to the base.
class RecWriter : public rstat::SpoolingWriter<RecWriter> {
    friend class rstat::SpoolingWriter<RecWriter>;

public:
    static constexpr const char *kOutputName = "Epi Info";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        Status st = text_.open(rec_charset(ctx.output_charset), ctx);
        if (!st) return st;
        // Holds names in upper case, so that "Age" and "AGE" count as the same name.
        std::set<std::string> used;
        int renamed = 0, value_labels = 0, missing_decls = 0, times = 0;
        std::string examples;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            std::string name = name_of(v.name);
            std::string key = name;
            for (char &ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // Shortens the name to make room for the suffix and tries again, each time from the
            // last attempt: three variables named Weight become Weight, Weight_1 and Weight_1_2.
            for (int k = 1; !used.insert(key).second; ++k) {
                const std::string suffix = "_" + std::to_string(k);
                name = name.substr(0, kMaxNameLength - suffix.size()) + suffix;
                key = name;
                for (char &ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            c.name = name;
            // Each change is counted, but just the first five are spelled out in the warning.
            if (c.name != v.name && ++renamed <= 5) examples += (examples.empty() ? "" : ", ") + v.name + " as " + c.name;
            c.kind = c.is_string ? Kind::kText : v.target_type == kTDate ? Kind::kDate
                     : v.target_type == kTTime ? Kind::kTime : v.target_type == kTDateTime ? Kind::kDateTime : Kind::kNumber;
            times += c.kind == Kind::kTime || c.kind == Kind::kDateTime ? 1 : 0;
            int cut = 0;
            c.prompt = text_.fit(v.label, kMaxTextWidth, &EncodingCounters::output_labels, cut);
            prompts_cut_ += cut;
            value_labels += dict_.labels_of(v) != nullptr && !dict_.labels_of(v)->labels.empty() ? 1 : 0;
            missing_decls += v.user_missing.empty() ? 0 : 1;
            columns_.push_back(std::move(c));
        }
        if (ctx.warn) {
            if (renamed > 0)
                ctx.warn(std::to_string(renamed) + " variable name(s) changed to fit an Epi Info name (at most 10 letters, digits and '_'): " +
                         examples + (renamed > 5 ? ", ..." : ""));
            if (value_labels > 0)
                ctx.warn(std::to_string(value_labels) + " variable(s) lost their value labels: an Epi Info data file holds none");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) + " user-missing declaration(s) left out (the values stay): an Epi Info data file holds none");
            if (times > 0) ctx.warn(std::to_string(times) + " time or date-time variable(s) written as text: Epi Info has no such fields");
            if (prompts_cut_ > 0) ctx.warn(std::to_string(prompts_cut_) + " variable label(s) cut to 80 bytes");
        }
        return open_spool(path, ctx, out_);
    }

    // Encodes first, because the limit of 80 and the field width are in bytes of the output's set.
    // max_len is taken after the cut, so the width matches what is spooled.
    Status spool_string(Column &col, std::string_view s) {
        std::string bytes = text_.encode(s, &EncodingCounters::output_data);
        if (!text_.error().empty()) return text_failure();
        if (bytes.size() > static_cast<size_t>(kMaxTextWidth)) {
            bytes.resize(text_.cut(bytes, kMaxTextWidth));
            ++cut_;
        }
        col.max_len = std::max(col.max_len, bytes.size());
        return put_string(bytes);
    }

    Status spool_number(Column &col, uint8_t m, double v) {
        // The file has one form for missing, a blank field, so extended codes are counted and
        // spooled as plain missing.
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        if (m == kPresent && col.kind == Kind::kNumber) {
            char buf[400];
            // Gives the shortest plain decimal text that reads back as v. For -3.25 that is two
            // characters before the point and two decimals; 0.1 needs one decimal. The longest
            // doubles take under 330 characters, so buf is large enough.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
            const std::string_view t(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0);
            const size_t dot = t.find('.');
            col.int_digits = std::max(col.int_digits, static_cast<int>(dot == std::string_view::npos ? t.size() : dot));
            if (dot != std::string_view::npos) col.frac_digits = std::max(col.frac_digits, static_cast<int>(t.size() - dot - 1));
        }
        return put_number(m, v);
    }

    void lay_out() {
        for (Column &c : columns_) {
            switch (c.kind) {
                // An all-empty column still gets one byte, as a length of 0 in the header marks a
                // line without data.
                case Kind::kText: c.width = static_cast<int>(std::max<size_t>(1, c.max_len)); break;
                case Kind::kDate: c.width = 10; break;
                case Kind::kTime: c.width = 8; break;
                case Kind::kDateTime: c.width = 19; break;
                case Kind::kNumber: {
                    const int whole = std::min(c.int_digits, kMaxNumberWidth);
                    // The point takes one character of the 14. With 3 characters before it and 2
                    // decimals the width is 6; with 12 and 5 one decimal is left and the width is
                    // 14. At 14 the room would be -1, hence the 0. Past 14 the width stays 14 and
                    // put_value turns to exponents.
                    c.decimals = std::max(0, std::min(c.frac_digits, kMaxNumberWidth - whole - 1));
                    c.width = c.int_digits > kMaxNumberWidth ? kMaxNumberWidth : whole + (c.decimals > 0 ? c.decimals + 1 : 0);
                    break;
                }
            }
        }
    }

    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        lay_out();
        int cuts = 0;
        std::string out = std::to_string(columns_.size());
        // The number between count and label is a colour; the reader looks for the label after it.
        if (!dict_.label.empty()) out += " 1 " + text_.fit(dict_.label, kMaxTextWidth, &EncodingCounters::output_labels, cuts);
        out += "\r\n";
        int y = 1;
        for (const Column &c : columns_) {
            // '#' and the padded name take 11 columns, the eight numbers 4 each, and two blanks
            // follow: 45 in all, so the prompt starts in column 46. The row is capped at 999 to
            // keep that width. The reader drops the '#' again, as each name has one.
            char line[256];
            const int type = c.kind == Kind::kNumber ? kTypeNumber : c.kind == Kind::kDate ? kTypeDateMdy : kTypeText;
            // Name, then the prompt's place on the form, its colour, the entry's place, the
            // type, the length and the entry's colour; the prompt from column 46.
            std::snprintf(line, sizeof line, "#%-10s %3d %3d %3d %3d %3d %3d %3d %3d  ", c.name.c_str(), 1, std::min(y, 999), 30,
                          1, std::min(y, 999), type, c.width, 112);
            out += line;
            out += c.prompt;
            out += "\r\n";
            ++y;
        }
        if (!put(out)) return io_error();
        int record_len = 0;
        for (const Column &c : columns_) record_len += c.width;
        std::vector<char> rec(static_cast<size_t>(record_len));
        std::string text;
        for (int64_t r = 0; r < rows_; ++r) {
            // Each record starts blank, so a missing value or one that can't be written needs no
            // further step.
            std::fill(rec.begin(), rec.end(), ' ');
            size_t at = 0;
            for (const Column &c : columns_) {
                char *field = rec.data() + at;
                at += static_cast<size_t>(c.width);
                if (c.is_string) {
                    if (!spool_.get_string(text)) return spool_error();
                    std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(c.width)));
                    continue;
                }
                uint8_t m = 0;
                double v = 0;
                if (!spool_.get_number(m, v)) return spool_error();
                // Tested after the value is taken from the spool; skipping that read would shift
                // each later value by one.
                if (m != kPresent) continue;
                put_value(c, v, field);
            }
            std::string lines;
            // A record of 100 characters gives a line of 78 and one of 22, each closed by '!'. The
            // last line isn't padded. The from == 0 test lets an empty record have its one line,
            // and the break then ends the loop.
            for (int from = 0; from < record_len || from == 0; from += kLineData) {
                lines.append(rec.data() + from, static_cast<size_t>(std::min(kLineData, record_len - from)));
                lines += "!\r\n";
                if (record_len == 0) break;
            }
            if (!put(lines)) return io_error();
        }
        // Write errors can hide in the stream's buffer until it is flushed, so this comes before
        // success is reported.
        if (std::fflush(out_) != 0) return io_error();
        if (ctx.warn) {
            if (extended_ > 0) ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written blank: Epi Info has no such codes");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written blank");
            if (rounded_ > 0) ctx.warn(std::to_string(rounded_) + " number(s) rounded to fit a numeric field of at most 14 characters");
            if (cut_ > 0) ctx.warn(std::to_string(cut_) + " text value(s) cut to the 80 bytes of an Epi Info text field");
            if (out_of_range_ > 0) ctx.warn(std::to_string(out_of_range_) + " date(s) outside the years 1 to 9999 written blank");
        }
        return Status::ok();
    }

    // field points to c.width blanks in the record. Returning without copying leaves the value
    // blank.
    void put_value(const Column &c, double v, char *field) {
        char buf[512];
        int n = 0, y, mo, d;
        switch (c.kind) {
            case Kind::kNumber:
                n = std::snprintf(buf, sizeof buf, "%.*f", c.decimals, v);
                // Seven characters go to the sign, first digit, point and an exponent such as
                // E+17, hence the start at width - 7. At width 14, 123456789012345678 becomes
                // "1.2345679E+17", 13 characters. A longer exponent costs decimals, and a width
                // under 7 makes no attempt.
                if (n > c.width)
                    for (int digits = c.width - 7; digits >= 0; --digits)
                        if ((n = std::snprintf(buf, sizeof buf, "%.*E", digits, v)) <= c.width) break;
                // No form fits: the field stays blank, and the value is counted with the rounded
                // ones.
                if (n <= 0 || n > c.width) {
                    ++rounded_;
                    return;
                }
                // Reads the text back, so a number counts as rounded just when its value changed:
                // 1E15 written with an exponent does not.
                if (std::strtod(buf, nullptr) != v) ++rounded_;
                std::memcpy(field + (c.width - n), buf, static_cast<size_t>(n));
                return;
            case Kind::kDate:
                if (!civil::date_of(v, y, mo, d)) { ++out_of_range_; return; }
                std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", mo, d, y);
                std::memcpy(field, buf, 10);
                return;
            case Kind::kTime: {
                // The value is a part of a day: 0.5 gives 43200 seconds and "12:00:00". Hours are
                // taken modulo 100 to stay within two digits.
                const long long s = std::llround(v * 86400.0);
                std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600 % 100, s / 60 % 60, s % 60);
                std::memcpy(field, buf, 8);
                return;
            }
            case Kind::kDateTime: {
                // floor keeps the time part positive before day zero: -0.25 is day -1 at 18:00:00.
                double day = std::floor(v);
                long long s = std::llround((v - day) * 86400.0);
                // Rounding can reach a full day: 10.999999 gives 86400 seconds, which becomes day
                // 11 at 00:00:00 and not hour 24.
                if (s >= 86400) { day += 1; s -= 86400; }
                if (!civil::date_of(day, y, mo, d)) { ++out_of_range_; return; }
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", y, mo, d, s / 3600, s / 60 % 60, s % 60);
                std::memcpy(field, buf, 19);
                return;
            }
            case Kind::kText: return;
        }
    }

    bool put(const std::string &s) { return std::fwrite(s.data(), 1, s.size(), out_) == s.size(); }
    // A short write may leave errno at 0, which would report success as the reason, so EIO stands
    // in.
    Status io_error() const { return write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO)); }

    std::vector<Column> columns_;
    std::FILE *out_ = nullptr;
    int64_t extended_ = 0, rounded_ = 0, cut_ = 0, out_of_range_ = 0;
    int prompts_cut_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_rec_writer() { return std::make_unique<RecWriter>(); }

}  // namespace qxe::epi
