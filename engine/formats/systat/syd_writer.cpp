// SYSTAT data file writer (.syd, .sys): the rectangular layout that SYSTAT's versions share,
// numbers in double precision. Every observation is one record of a fixed length, so records are
// written as they come. The data set label becomes the comment lines of the header.
//
// What the layout cannot hold is reported with a warning and a count: names (at most 8 letters,
// digits and '_', upper case, unique), texts longer than 12 bytes (cut), variable labels, value
// labels and user-missing declarations (left out), extended missing codes and infinities (written
// as the one missing value), dates and times (written as day values: days since 30 December 1899,
// the time of day as a fraction).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/formats/shared/output_text.h"
#include "engine/formats/systat/systat_internal.h"

namespace qxe::systat {
namespace {

// Lays out a file front to back through one memory buffer: open() settles names and field places
// and queues the header, write() fills a reusable observation image row by row, and finish() adds
// the end mark and reports what was lost. Everything after the first byte and before the end mark
// goes through put_record(), which adds the packet framing. Calls must come in the order open(),
// write() any number of times, finish(), since nothing already written is revisited.
std::string name_of(const std::string &name) {
    std::string out;
    for (unsigned char ch : name) {
        // Bytes of a UTF-8 character after its first are skipped and runs of '_' collapse, so a
        // character outside ASCII gives at most one '_': "größe" becomes GR_E. A '$' is dropped
        // without a substitute, as it is the mark of a text variable.
        if (ch < 0x80 && std::isalnum(ch) != 0) out += static_cast<char>(std::toupper(ch));
        else if ((ch & 0xC0) != 0x80 && ch != '$' && (out.empty() || out.back() != '_')) out += '_';
    }
    // Covers names that are empty or start with a digit or '_': "1st" becomes V1ST. It comes
    // before the cut, so the added letter counts toward the 8.
    if (out.empty() || std::isalpha(static_cast<unsigned char>(out[0])) == 0) out = "V" + out;
    if (out.size() > kNameLength) out.resize(kNameLength);
    return out;
}

class SydWriter : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override {
        path_ = path;
        Status st = text_.open(syd_charset(ctx.output_charset), ctx);
        if (!st) return st;
        // Checked before the file is created, so a dictionary that does not fit never gets as far
        // as creating an output.
        if (dict.vars.empty() || dict.vars.size() > static_cast<size_t>(kMaxVariables))
            return write_failure(Error::kNotSupported, path_,
                                 "a SYSTAT data file holds 1 to " + std::to_string(kMaxVariables) + " variables");
        std::set<std::string> used;
        int renamed = 0, labels = 0, value_labels = 0, missing_decls = 0, dates = 0;
        std::string examples;
        std::vector<std::string> numbers, texts;
        for (const Variable &v : dict.vars) {
            const bool text = is_string_type(v.target_type);
            std::string name = name_of(v.name);
            // insert() both tests and reserves the name. The stem is shortened to make room for
            // the suffix: income_total takes INCOME_T, then income_tax becomes INCOME_1, and a
            // tenth clash would give INCOM_10.
            for (int k = 1; !used.insert(name).second; ++k) {
                const std::string suffix = "_" + std::to_string(k);
                name = name_of(v.name).substr(0, kNameLength - suffix.size()) + suffix;
            }
            std::string upper = v.name;
            for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // Compared with the upper-case original, so a mere change of case is not reported as a
            // renaming. All changes are counted, but only the first five are listed.
            if (name != upper && ++renamed <= 5) examples += (examples.empty() ? "" : ", ") + v.name + " as " + name;
            labels += v.label.empty() ? 0 : 1;
            value_labels += dict.labels_of(v) != nullptr && !dict.labels_of(v)->labels.empty() ? 1 : 0;
            missing_decls += v.user_missing.empty() ? 0 : 1;
            dates += is_date_kind(v.target_type) ? 1 : 0;
            std::string field = name;
            // Padded with blanks to the full name record; index 8 is the ninth place, where the
            // reader's text mark goes.
            field.resize(kNameBytes, ' ');
            if (text) field[kNameLength] = '$';
            (text ? texts : numbers).push_back(field);
            // Kept in dictionary order, while the name records are split by kind; the places
            // computed below connect the two orders.
            text_column_.push_back(text);
        }
        // Numbers come first in an observation, texts after them.
        for (size_t i = 0, n = 0, t = 0; i < text_column_.size(); ++i)
            place_.push_back(text_column_[i] ? numbers.size() * 8 + t++ * kTextBytes : n++ * 8);
        // For a number, a text and a number the places are 0, 16 and 8, and the observation is 28
        // bytes long.
        record_.assign(numbers.size() * 8 + texts.size() * kTextBytes, ' ');
        // The warning callback may be unset, so it is tested before use here and in the later
        // steps.
        if (ctx.warn) {
            if (renamed > 0)
                ctx.warn(std::to_string(renamed) + " variable name(s) changed to fit a SYSTAT name (at most 8 letters, digits and '_'): " +
                         examples + (renamed > 5 ? ", ..." : ""));
            if (labels > 0) ctx.warn(std::to_string(labels) + " variable label(s) left out: a SYSTAT data file holds none");
            if (value_labels > 0)
                ctx.warn(std::to_string(value_labels) + " variable(s) lost their value labels: a SYSTAT data file holds none");
            if (missing_decls > 0)
                ctx.warn(std::to_string(missing_decls) + " user-missing declaration(s) left out (the values stay): a SYSTAT data file holds none");
            if (dates > 0)
                ctx.warn(std::to_string(dates) +
                         " date or time variable(s) written as numbers (days since 30 December 1899, the time of day as a fraction): "
                         "a SYSTAT data file has no dates");
        }

        std::string error;
        // The stream comes from `ctx.files`; this class writes and flushes it but does not close
        // it.
        out_ = ctx.files->create(path, error);
        if (out_ == nullptr) return error.empty() ? write_failure(Error::kWrite, path_) : Status::error(Error::kWrite, error);
        buffer_.push_back(static_cast<char>(kFileStart));
        put_header(kLeadingHeader, 0, 0);  // the first record as SYSTAT's own files have it
        int cut = 0;
        // The limit is ten comment lines, 720 bytes. An empty label yields no comment line at all,
        // only the closing one.
        std::string comment = text_.fit(dict.label, 10 * kCommentBytes, &EncodingCounters::output_labels, cut);
        if (!text_.error().empty()) return write_failure(Error::kWrite, path_, text_.error());
        if (cut > 0 && ctx.warn) ctx.warn("the data set label was cut to 720 bytes");
        for (size_t at = 0; at < comment.size(); at += kCommentBytes) {
            std::string line = comment.substr(at, kCommentBytes);
            // A label of 100 bytes gives one full line and one of 28 bytes with 44 blanks; the
            // reader joins the lines and strips the blanks at the end.
            line.resize(kCommentBytes, ' ');
            if (line[0] == '$') line[0] = ' ';  // a line that starts with '$' would end the comment
            put_record(line);
        }
        put_record(std::string(kCommentBytes, '$'));
        put_header(dict.vars.size(), kRectangular, kDouble);
        // Name records go out grouped like the values, numbers before texts, so a mixed dictionary
        // is read back in that order rather than its original one.
        for (const std::string &n : numbers) put_record(n);
        for (const std::string &t : texts) put_record(t);
        // Writing the header now lets a failure to write it show up in open() instead of at the
        // first observations.
        return flush();
    }

    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override {
        (void)ctx;
        if (out_ == nullptr) return Status::error(Error::kInternal, "The SYSTAT output is not open");
        const size_t n = std::min(columns.size(), text_column_.size());
        for (size_t r = 0; r < batch.rows(); ++r) {
            for (size_t i = 0; i < n; ++i) {
                // `columns[i]` is the batch column that feeds output variable i; the place and
                // kind are looked up by i, not by the batch column.
                const Cell &cell = batch.cell(r, static_cast<size_t>(columns[i]));
                char *field = record_.data() + place_[i];
                if (text_column_[i]) {
                    // The record is reused for every row, so without blanking a shorter text would
                    // keep the tail of the previous row's. A missing text stays blank, and so does
                    // an empty one, which makes the two alike in the file.
                    std::memset(field, ' ', kTextBytes);
                    if (cell.missing != kPresent) continue;
                    std::string bytes = text_.encode(batch.string(cell), &EncodingCounters::output_data);
                    if (!text_.error().empty()) return write_failure(Error::kWrite, path_, text_.error());
                    if (bytes.size() > kTextBytes) {
                        // The field has exactly 12 bytes, so the copy below depends on the length
                        // having been brought within that limit.
                        bytes.resize(text_.cut(bytes, kTextBytes));
                        ++cut_;
                    }
                    std::memcpy(field, bytes.data(), bytes.size());
                    continue;
                }
                double v = cell.number;
                // A present NaN also becomes the missing number but raises neither counter; only
                // extended codes and infinities are reported at the end.
                if (cell.missing != kPresent || !std::isfinite(v)) {
                    if (cell.missing != kPresent && cell.missing != kSysMissing) ++extended_;
                    if (cell.missing == kPresent && std::isinf(v)) ++infinities_;
                    v = kMissingValue;
                }
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                // Lowest byte first by shifting, whatever the byte order of the machine.
                for (int b = 0; b < 8; ++b) field[b] = static_cast<char>(bits >> (8 * b));
            }
            put_record(record_);
            // Keeps memory bounded at about 1 MiB plus one framed record while sparing a write
            // call for each row.
            if (buffer_.size() >= (size_t{1} << 20)) {
                Status st = flush();
                if (!st) return st;
            }
        }
        return Status::ok();
    }

    // Call once, after the last write(): the end mark has to be the final byte.
    Status finish(DriverContext &ctx) override {
        if (out_ == nullptr) return Status::error(Error::kInternal, "The SYSTAT output is not open");
        buffer_.push_back(static_cast<char>(kFileEnd));
        Status st = flush();
        // fwrite() may leave bytes in the stream's own buffer; flushing it here makes a late
        // failure, such as a full disk, part of the returned status.
        if (st && std::fflush(out_) != 0) st = io_error();
        // Losses are reported only for a file that was written completely.
        if (st && ctx.warn) {
            if (cut_ > 0) ctx.warn(std::to_string(cut_) + " text value(s) cut to the 12 bytes of a SYSTAT text");
            if (extended_ > 0)
                ctx.warn(std::to_string(extended_) + " extended missing value(s) (.A to .Z, ._) written as missing: SYSTAT has one missing value");
            if (infinities_ > 0) ctx.warn(std::to_string(infinities_) + " infinite value(s) written as missing");
        }
        return st;
    }

private:
    // A record in packets of at most 128 bytes, each framed by its length.
    void put_record(std::string_view rec) {
        // The body runs at least once, so even an empty record gets its pair of length bytes.
        do {
            const size_t n = std::min(rec.size(), kPacketBytes);
            // Strictly greater: a record of exactly 128 bytes is one packet with length 128 and no
            // continuation. One of 300 bytes becomes packets of 128, 128 and 44, the first two
            // marked 129, or 306 bytes in the file.
            const bool more = rec.size() > kPacketBytes;
            const char lead = static_cast<char>(more ? kContinued : n);
            buffer_ += lead;
            buffer_.append(rec.data(), n);
            buffer_ += lead;
            rec.remove_prefix(n);
        } while (!rec.empty());
    }

    void put_header(size_t variables, int type, int number_type) {
        // Three little-endian 16-bit values, in the places where the reader looks for them. The
        // count needs both bytes; the type codes fit in one, so their high bytes are 0.
        const unsigned char h[6] = {static_cast<unsigned char>(variables), static_cast<unsigned char>(variables >> 8),
                                    static_cast<unsigned char>(type), 0, static_cast<unsigned char>(number_type), 0};
        put_record(std::string_view(reinterpret_cast<const char *>(h), sizeof h));
    }

    Status flush() {
        // The buffer is emptied only after a complete write.
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) return io_error();
        buffer_.clear();
        return Status::ok();
    }
    // Falls back to a general I/O error when the failing call left errno at 0, so the message
    // never reads as success.
    Status io_error() const { return write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO)); }

    std::string path_;
    rstat::OutputText text_;
    std::FILE *out_ = nullptr;
    std::vector<bool> text_column_;
    std::vector<size_t> place_;  // byte of the observation where each output variable's value goes
    std::string record_, buffer_;
    // Totals over all write() calls, reported once by finish().
    int64_t cut_ = 0, extended_ = 0, infinities_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_syd_writer() { return std::make_unique<SydWriter>(); }

}  // namespace qxe::systat
