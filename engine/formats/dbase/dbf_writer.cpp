// .dbf writer: dBASE III, dBASE IV and FoxPro tables. A table declares the width of every field
// before its records, so the records are spooled as they arrive and the table is written at
// finish, each field as wide as its longest value: numbers as numeric fields with as many
// decimals as the values need (within the flavour's widths), dates as date fields, times and
// date-times as text, strings as character fields, or as memos in the memo file beside the table
// (.dbt, .fpt) when longer than a character field holds.
//
// What a table cannot hold is reported with a warning and a count: labels, value labels,
// user-missing declarations and extended missing codes (written blank), long or invalid names
// (shortened), numbers rounded to fit their field.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "engine/formats/dbase/dbase_internal.h"
#include "engine/formats/shared/spooling_writer.h"

namespace qxe::dbase {
namespace {

// Low byte first; bits above 16 are dropped. The header of a table with 8 fields is 32 + 32 * 8 +
// 1 = 289 bytes, 0x121, and is stored as 21 01.
void put16(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put32be(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// The shortest text that reads back as v, in fixed notation.
std::string fixed_text(double v) {
    // The longest texts come from numbers near the bottom of the range: a sign, "0." and up to 324
    // decimals. 400 characters therefore hold any finite value.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

enum class Kind { kChar, kMemo, kNumber, kDate, kTime, kDateTime };

// One field of the table. setup chooses kind and type, the digit counts and the inherited max_len
// grow while values are spooled, and width and decimals are settled only by lay_out. Columns keep
// the same order in the dictionary, the spool and the record.
struct Column : rstat::SpooledColumn {
    using SpooledColumn::SpooledColumn;
    Kind kind = Kind::kNumber;
    char type = 'N';
    int width = 1;
    int decimals = 0;
    int int_digits = 1;   // the longest whole part (with its sign) of the numbers
    int frac_digits = 0;  // the most decimals a number needs
    bool any_number = false;
};

// Works in two passes. setup checks the limits and opens the spool, then spool_string and
// spool_number store each value and widen the measurements of its column. write_output fixes the
// layout and replays the spool into header, records and memos. The friend declaration lets the
// base template reach these private steps.
class DbfWriter : public rstat::SpoolingWriter<DbfWriter> {
    friend class rstat::SpoolingWriter<DbfWriter>;

public:
    explicit DbfWriter(bool foxpro) : foxpro_(foxpro) {}
    static constexpr const char *kOutputName = "dBASE";

private:
    Status setup(const std::string &path, DriverContext &ctx) {
        flavour_ = output_flavour(foxpro_, ctx);
        limits_ = limits_of(flavour_);
        const std::string kind = foxpro_ ? "A FoxPro table" : flavour_ == Flavour::kDbase3 ? "A dBASE III table" : "A dBASE IV table";
        if (static_cast<int>(dict_.vars.size()) > limits_.max_fields)
            return write_failure(Error::kUnsuitable, path,
                                 kind + " holds at most " + std::to_string(limits_.max_fields) + " fields, not " +
                                     std::to_string(dict_.vars.size()));
        // The character set: the output's, else Windows 1252 (ANSI). The code-page byte names it.
        charset_ = ctx.output_charset.empty() || ctx.output_charset == "system" ? "WINDOWS-1252" : ctx.output_charset;
        // 0 means that no code-page byte stands for the set. The table is still written, with 0 in
        // header byte 29, and the user is told.
        ldid_ = charset_ldid(charset_);
        Status st = text_.open(charset_, ctx);
        if (!st) return st;
        if (ldid_ == 0 && ctx.warn)
            ctx.warn("No code-page byte of a dBASE table names " + charset_ + ": readers must be told the set");
        std::set<std::string> used;
        int renamed = 0, labels = 0, value_labels = 0, missing_decls = 0;
        std::string examples;
        for (const Variable &v : dict_.vars) {
            Column c(v);
            std::string name = field_name(text_.encode_again(v.name));
            // Names that differ only in case clash, as used holds upper-case forms. A clash gets a
            // numbered ending, and the name is cut to make room: with ten characters allowed, a
            // second ABCDEFGHIJ becomes ABCDEFGH_1 and a third ABCDEFGH_2. insert tests and
            // reserves a name in one step.
            for (int k = 1; !used.insert(upper(name)).second; ++k) {
                const std::string suffix = "_" + std::to_string(k);
                name = name.substr(0, kMaxNameLength - std::min(kMaxNameLength, suffix.size())) + suffix;
                name = field_name(name);
            }
            c.name = name;
            if (c.name != v.name) {
                if (++renamed <= 5) examples += (examples.empty() ? "" : ", ") + v.name + " as " + c.name;
            }
            if (c.is_string) c.kind = Kind::kChar, c.type = 'C';
            else if (v.target_type == kTDate) c.kind = Kind::kDate, c.type = 'D';
            else if (v.target_type == kTTime) c.kind = Kind::kTime, c.type = 'C';
            else if (v.target_type == kTDateTime) c.kind = Kind::kDateTime, c.type = 'C';
            labels += v.label.empty() ? 0 : 1;
            value_labels += dict_.labels_of(v) != nullptr && !dict_.labels_of(v)->labels.empty() ? 1 : 0;
            missing_decls += v.user_missing.empty() ? 0 : 1;
            columns_.push_back(std::move(c));
        }
        if (ctx.warn) {
            if (renamed > 0)
                ctx.warn(std::to_string(renamed) + " variable name(s) changed to fit a field name of at most 10 letters, digits and '_': " +
                         examples + (renamed > 5 ? ", ..." : ""));
            if (!dict_.label.empty()) ctx.warn("A dBASE table holds no data set label: the label was left out");
            if (labels > 0) ctx.warn(std::to_string(labels) + " variable label(s) left out: a dBASE table holds none");
            if (value_labels > 0)
                ctx.warn(std::to_string(value_labels) + " variable(s) lost their value labels: a dBASE table holds none");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) +
                         " user-missing declaration(s) left out (the values stay): a dBASE table holds none");
        }
        // The narrowest record the fields can take must fit already.
        int least = 1;
        for (const Column &c : columns_) least += c.kind == Kind::kDate ? kDateWidth : 1;
        if (least > limits_.max_record)
            return write_failure(Error::kUnsuitable, path, kind + " record holds at most " + std::to_string(limits_.max_record) + " bytes");
        return open_spool(path, ctx, out_);
    }

    static std::string upper(std::string s) {
        for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }

    // max_len counts bytes after conversion, because field widths are in bytes: "é" takes one in
    // Windows 1252 and two in UTF-8. The converted bytes are what gets spooled, so write_records
    // can copy them without converting again.
    Status spool_string(Column &col, std::string_view s) {
        std::string bytes = text_.encode(s, &EncodingCounters::output_data);
        if (!text_.error().empty()) return text_failure();
        col.max_len = std::max(col.max_len, bytes.size());
        return put_string(bytes);
    }

    // Extended codes become the system missing code before they are spooled, so write_records only
    // has to tell present from missing. Dates and times have fixed widths and are not measured.
    Status spool_number(Column &col, uint8_t m, double v) {
        if (m != kPresent && m != kSysMissing) {
            ++extended_;
            m = kSysMissing;
        }
        if (m == kPresent && col.kind == Kind::kNumber) {
            col.any_number = true;
            // For -12.375 the point is at index 3, so the column needs at least 3 characters
            // before the point, sign included, and 3 after it. The two maxima may come from
            // different values.
            const std::string t = fixed_text(v);
            const size_t dot = t.find('.');
            const int whole = static_cast<int>(dot == std::string::npos ? t.size() : dot);
            col.int_digits = std::max(col.int_digits, whole);
            if (dot != std::string::npos) col.frac_digits = std::max(col.frac_digits, static_cast<int>(t.size() - dot - 1));
        }
        return put_number(m, v);
    }

    // Widths and decimals of the fields, from what was spooled.
    void lay_out(DriverContext &ctx) {
        int memos = 0;
        for (Column &c : columns_) {
            switch (c.kind) {
                case Kind::kChar: {
                    // The field takes the declared width or the longest value, whichever is
                    // greater. The declared width is capped at kMaxCharWidth, so it cannot make a
                    // memo by itself: only a stored value that is really longer pushes want over
                    // the limit.
                    const size_t declared = c.var->width > 0 ? static_cast<size_t>(c.var->width) : 1;
                    const size_t want = std::max<size_t>({1, c.max_len, std::min<size_t>(declared, kMaxCharWidth)});
                    if (want > static_cast<size_t>(kMaxCharWidth)) {
                        c.kind = Kind::kMemo, c.type = 'M', c.width = kMemoWidth, ++memos;
                    } else {
                        c.width = static_cast<int>(want);
                    }
                    break;
                }
                case Kind::kDate: c.width = kDateWidth; break;
                case Kind::kTime: c.width = 8; break;
                case Kind::kDateTime: c.width = 19; break;
                case Kind::kMemo: break;
                case Kind::kNumber: {
                    // The whole part comes first and decimals get the room left after the point.
                    // With -1234 and 0.125 in one column, int_digits is 5 and frac_digits 3, so
                    // the width is 5 + 3 + 1 = 9 if the limits allow it. A whole part that fills
                    // the field leaves -1, hence the clamp to 0.
                    const int whole = std::min(c.int_digits, limits_.max_numeric);
                    int dec = std::min({c.frac_digits, limits_.max_decimals, limits_.max_numeric - whole - 1});
                    if (dec < 0) dec = 0;
                    c.decimals = dec;
                    c.width = whole + (dec > 0 ? dec + 1 : 0);
                    // Numbers too long for fixed notation are written in exponent notation: room
                    // for "-1.2345678E+300".
                    if (c.int_digits > limits_.max_numeric) c.width = limits_.max_numeric;
                    c.width = std::max(c.width, 1);
                    break;
                }
            }
        }
        // A record too long for the flavour: the widest character fields become memos.
        auto record = [&] {
            int n = 1;
            for (const Column &c : columns_) n += c.width;
            return n;
        };
        // Each pass turns one string column into a memo, so the loop ends. Fields no wider than a
        // memo reference are passed over, since changing them saves nothing. If no candidate is
        // left the record stays too long, and write_output reports it.
        while (record() > limits_.max_record) {
            Column *widest = nullptr;
            for (Column &c : columns_)
                if (c.kind == Kind::kChar && c.width > kMemoWidth && (widest == nullptr || c.width > widest->width)) widest = &c;
            if (widest == nullptr) break;
            widest->kind = Kind::kMemo, widest->type = 'M', widest->width = kMemoWidth, ++memos;
        }
        if (memos > 0 && ctx.warn)
            ctx.warn(std::to_string(memos) + " string variable(s) written as memo fields (longer than " +
                     std::to_string(kMaxCharWidth) + " bytes, or the record would outgrow " +
                     std::to_string(limits_.max_record) + " bytes)");
    }

    // The order matters. Widths need the complete spool, the header needs the widths and the row
    // count, and the memo file must be open before the records, because write_records appends each
    // memo when it reaches its cell.
    Status write_output(DriverContext &ctx) {
        Status st = ready_to_finish(out_);
        if (!st) return st;
        lay_out(ctx);
        int record_len = 1;
        for (const Column &c : columns_) record_len += c.width;
        if (record_len > limits_.max_record)
            return write_failure(Error::kUnsuitable, path_,
                                 "a record of " + std::to_string(record_len) + " bytes is longer than a table holds (" +
                                     std::to_string(limits_.max_record) + ")");
        if (rows_ > 0xFFFFFFFFLL) return write_failure(Error::kUnsuitable, path_, "too many records for a dBASE table");
        const bool memo = std::any_of(columns_.begin(), columns_.end(), [](const Column &c) { return c.kind == Kind::kMemo; });
        if (memo) {
            st = open_memo(ctx);
            if (!st) return st;
        }
        st = write_header(record_len, memo);
        if (!st) return st;
        st = write_records(record_len);
        if (!st) return st;
        if (std::fputc(kFileEnd, out_) == EOF) return io_error(path_);
        if (memo) {
            // The next free block, in the memo file's header.
            unsigned char next[4];
            // This number is final only after the records, since put_memo moves it on. FoxPro memo
            // files store it high byte first, the dBASE ones low byte first.
            if (flavour_ == Flavour::kFoxPro) put32be(next, memo_block_);
            else put32(next, memo_block_);
            if (std::fseek(memo_out_, 0, SEEK_SET) != 0 || std::fwrite(next, 1, 4, memo_out_) != 4 || std::fflush(memo_out_) != 0)
                return io_error(memo_path_);
        }
        if (std::fflush(out_) != 0 || std::ferror(out_)) return io_error(path_);
        if (ctx.warn) {
            if (extended_ > 0)
                ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written blank: a dBASE table has no such codes");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written blank");
            if (rounded_ > 0)
                ctx.warn(std::to_string(rounded_) + " number(s) rounded to fit a numeric field of at most " +
                         std::to_string(limits_.max_numeric) + " characters");
            if (out_of_range_ > 0)
                ctx.warn(std::to_string(out_of_range_) + " date(s) outside the years 1 to 9999 written blank");
            if (seconds_cut_ > 0)
                ctx.warn(std::to_string(seconds_cut_) + " time(s) written to the whole second: fractions of seconds left out");
        }
        return Status::ok();
    }

    Status io_error(const std::string &file) const {
        // A stdio call can fail without setting errno. EIO stands in then, because the text for 0
        // would describe no error.
        return write_failure(Error::kWrite, file, std::strerror(errno != 0 ? errno : EIO));
    }

    Status open_memo(DriverContext &ctx) {
        memo_path_ = memo_path(path_, flavour_ == Flavour::kFoxPro ? ".fpt" : ".dbt");
        std::string error;
        memo_out_ = ctx.files->create(memo_path_, error);
        if (memo_out_ == nullptr) return error.empty() ? write_failure(Error::kWrite, memo_path_) : Status::error(Error::kWrite, error);
        std::vector<unsigned char> head(512, 0);
        if (flavour_ == Flavour::kFoxPro) {
            // The 512-byte header fills eight blocks of 64, so the first memo starts at block 8.
            // Bytes 6 and 7 hold the block size, high byte first.
            memo_blocksize_ = 64;
            head[6] = 0, head[7] = 64;
            memo_block_ = 512 / 64;
        } else {
            // The header fills block 0, so memos start at 1. As no flavour puts a memo at block 0,
            // put_memo can return 0 to mean that there is none.
            memo_blocksize_ = 512;
            memo_block_ = 1;
            if (flavour_ == Flavour::kDbase4) {
                // The table's name (8 bytes), then the block size.
                const size_t slash = path_.find_last_of('/');
                std::string stem = path_.substr(slash == std::string::npos ? 0 : slash + 1);
                // "customers.dbf" gives "customer" and "sales.dbf" gives "sales". Without a dot,
                // find returns npos and the minimum is 8, so the copy below never outgrows its 8
                // bytes.
                stem = stem.substr(0, std::min(stem.find('.'), size_t{8}));
                std::memcpy(head.data() + 8, stem.data(), stem.size());
                put16(head.data() + 20, 512);
            } else {
                head[16] = 0x03;  // the version byte dBASE III writes there
            }
        }
        // A first value only: write_output overwrites these four bytes once all memos are in
        // place.
        put32(head.data(), memo_block_);
        if (std::fwrite(head.data(), 1, head.size(), memo_out_) != head.size()) return io_error(memo_path_);
        return Status::ok();
    }

    // Appends a memo; returns its first block (0 for none).
    bool put_memo(const std::string &text, uint32_t &block) {
        block = 0;
        if (text.empty()) return true;
        block = memo_block_;
        std::string bytes;
        if (flavour_ == Flavour::kFoxPro) {
            unsigned char h[8];
            put32be(h, 1);  // text
            put32be(h + 4, static_cast<uint32_t>(text.size()));
            bytes.assign(reinterpret_cast<char *>(h), 8);
            bytes += text;
        } else if (flavour_ == Flavour::kDbase4) {
            unsigned char h[8] = {0xFF, 0xFF, 0x08, 0x00};
            // This length includes the 8 header bytes but not the end mark: a text of 600 bytes
            // stores 608 and takes up 609. The FoxPro length above counts the text alone.
            put32(h + 4, static_cast<uint32_t>(text.size() + 8));
            bytes.assign(reinterpret_cast<char *>(h), 8);
            bytes += text;
            bytes += '\x1F';  // some readers look for this mark rather than the length
        } else {
            bytes = text;
            bytes += "\x1A\x1A";
        }
        // A record refers to a memo by block number, so each memo must fill whole blocks. A FoxPro
        // text of 100 bytes is 108 with its header, which rounds up to 2 blocks, or 128 bytes
        // padded with zeros.
        const size_t blocks = (bytes.size() + memo_blocksize_ - 1) / memo_blocksize_;
        bytes.resize(blocks * memo_blocksize_, '\0');
        memo_block_ += static_cast<uint32_t>(blocks);
        return std::fwrite(bytes.data(), 1, bytes.size(), memo_out_) == bytes.size();
    }

    Status write_header(int record_len, bool memo) {
        const size_t fields = columns_.size();
        const size_t header_len = 32 + 32 * fields + 1;
        std::vector<unsigned char> h(header_len, 0);
        // Without a memo column all flavours share the plain version byte. With one, the byte
        // tells a reader which memo format lies beside the table.
        h[0] = !memo ? kVersionPlain
               : flavour_ == Flavour::kFoxPro ? kVersionFoxProMemo
               : flavour_ == Flavour::kDbase4 ? kVersionDbase4Memo
                                              : kVersionDbase3Memo;
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        // The date of last change is in UTC. Its year counts from 1900, so 2024 is stored as 124.
        gmtime_r(&now, &tm);
        h[1] = static_cast<unsigned char>(tm.tm_year % 256);
        h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
        h[3] = static_cast<unsigned char>(tm.tm_mday);
        put32(h.data() + 4, static_cast<uint32_t>(rows_));
        put16(h.data() + 8, static_cast<uint32_t>(header_len));
        put16(h.data() + 10, static_cast<uint32_t>(record_len));
        h[29] = ldid_;
        int offset = 1;
        for (size_t i = 0; i < fields; ++i) {
            const Column &c = columns_[i];
            unsigned char *d = h.data() + 32 + 32 * i;
            std::memcpy(d, c.name.data(), std::min(c.name.size(), kMaxNameLength));
            d[11] = static_cast<unsigned char>(c.type);
            // Offsets start at 1, past the deletion flag: fields of widths 8 and 5 begin at 1 and
            // 9. They follow the same order and widths that write_records uses.
            if (flavour_ == Flavour::kFoxPro) put32(d + 12, static_cast<uint32_t>(offset));
            d[16] = static_cast<unsigned char>(c.width);
            d[17] = static_cast<unsigned char>(c.decimals);
            offset += c.width;
        }
        h[header_len - 1] = kHeaderEnd;
        if (std::fwrite(h.data(), 1, h.size(), out_) != h.size()) return io_error(path_);
        return Status::ok();
    }

    // A number in its field: fixed notation with the field's decimals, else exponent notation.
    void put_number_text(const Column &c, double v, char *field) {
        char buf[512];
        int n = std::snprintf(buf, sizeof buf, "%.*f", c.decimals, v);
        if (n > c.width) {
            // Exponent notation takes digits + 6 characters, one more for a minus sign and one
            // more for a three-digit exponent. The loop gives up digits until the text fits: in a
            // field of 20, -1.5E+300 takes 21 characters with 13 digits and 20 with 12.
            for (int digits = c.width - 7; digits >= 0; --digits) {
                n = std::snprintf(buf, sizeof buf, "%.*E", digits, v);
                if (n <= c.width) break;
            }
        }
        if (n <= 0 || n > c.width) {  // cannot happen with the widths laid out; written blank
            ++rounded_;
            return;
        }
        // Reading the text back shows whether the value survived: 0.5 written as "0.5" compares
        // equal, one third with four decimals does not.
        if (std::strtod(buf, nullptr) != v) ++rounded_;
        std::memcpy(field + (c.width - n), buf, static_cast<size_t>(n));
    }

    Status write_records(int record_len) {
        std::vector<char> rec(static_cast<size_t>(record_len));
        std::string text;
        for (int64_t r = 0; r < rows_; ++r) {
            // Starting from blanks does two jobs: the blank first byte marks the record as not
            // deleted, and a field skipped below reads as empty.
            std::fill(rec.begin(), rec.end(), ' ');
            size_t at = 1;
            for (Column &c : columns_) {
                char *field = rec.data() + at;
                at += static_cast<size_t>(c.width);
                // is_string decides how the spool is read, not kind, because lay_out may have
                // turned the column into a memo. Every cell must be read in the order it was
                // stored, missing ones included, or all later values would land in the wrong
                // fields.
                if (c.is_string) {
                    if (!spool_.get_string(text)) return spool_error();
                    if (c.kind == Kind::kMemo) {
                        uint32_t block = 0;
                        if (!put_memo(text, block)) return io_error(memo_path_);
                        if (block != 0) {
                            char buf[16];
                            // Ten characters hold the largest 32-bit block number, 4294967295.
                            const int n = std::snprintf(buf, sizeof buf, "%10u", block);
                            std::memcpy(field, buf, static_cast<size_t>(n));
                        }
                    } else {
                        std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(c.width)));
                    }
                    continue;
                }
                uint8_t m = 0;
                double v = 0.0;
                if (!spool_.get_number(m, v)) return spool_error();
                if (m != kPresent) continue;
                char buf[40];
                int y, mo, d;
                switch (c.kind) {
                    case Kind::kNumber: put_number_text(c, v, field); break;
                    case Kind::kDate:
                        if (!date_of(v, y, mo, d)) { ++out_of_range_; break; }
                        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, mo, d);
                        std::memcpy(field, buf, 8);
                        break;
                    case Kind::kTime:
                    case Kind::kDateTime: {
                        double days = std::floor(v);
                        double secs = (v - days) * 86400.0;
                        // A whole second kept as a fraction of a day is rarely exact. For day
                        // counts below 100000 the storage error stays under a millionth of a
                        // second, so the tolerance keeps such values out of the count.
                        if (std::fabs(secs - std::round(secs)) > 1e-6) ++seconds_cut_;
                        long long s = std::llround(secs);
                        // Rounding can reach a full day: 86399.7 becomes 86400, which must be
                        // 00:00:00 on the next date and not 24:00:00.
                        if (s >= 86400) { days += 1; s -= 86400; }
                        if (c.kind == Kind::kTime) {
                            // Computed from the whole value and not from secs, so hours past one
                            // day are kept: 1.5 is 129600 seconds, written as "36:00:00".
                            const long long total = static_cast<long long>(std::llround(v * 86400.0));
                            std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", total / 3600 % 100, total / 60 % 60, total % 60);
                            std::memcpy(field, buf, 8);
                        } else if (date_of(days, y, mo, d)) {
                            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", y, mo, d, s / 3600, s / 60 % 60, s % 60);
                            std::memcpy(field, buf, 19);
                        } else {
                            ++out_of_range_;
                        }
                        break;
                    }
                    default: break;
                }
            }
            if (std::fwrite(rec.data(), 1, rec.size(), out_) != rec.size()) return io_error(path_);
        }
        return Status::ok();
    }

    std::vector<Column> columns_;
    bool foxpro_;
    Flavour flavour_ = Flavour::kDbase4;
    Limits limits_{};
    std::string charset_;
    uint8_t ldid_ = 0;
    std::FILE *out_ = nullptr;
    std::FILE *memo_out_ = nullptr;
    std::string memo_path_;
    uint32_t memo_block_ = 1;
    size_t memo_blocksize_ = 512;
    int64_t extended_ = 0, rounded_ = 0, out_of_range_ = 0, seconds_cut_ = 0;
};

}  // namespace

// foxpro separates only FoxPro from dBASE. Which dBASE version is written is settled in setup,
// from the driver context.
std::unique_ptr<Writer> make_dbf_writer(bool foxpro) { return std::make_unique<DbfWriter>(foxpro); }

}  // namespace qxe::dbase
