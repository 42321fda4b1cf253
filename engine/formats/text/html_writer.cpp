// HTML table output (QXF_HTML, write only): one HTML5 document with one <table>, a header
// row of the variable names (their labels as title attributes) and one row per record.
//
// Cell text is escaped (& < > " '), numbers are written with the text precision (15 significant
// digits unless QX_TxtWritePrecision says otherwise), dates by the writing patterns of records
// 12-14, missing values as empty cells. The document is in the output character set, which must
// contain ASCII; a character that set lacks becomes a numeric character reference, so no text is
// lost to the set.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/driver.h"
#include "engine/core/text_dates.h"
#include "engine/core/text_numbers.h"
#include "engine/core/transcoder.h"
#include "engine/formats/shared/text_options.h"
#include "engine/formats/shared/text_stream.h"
#include "engine/formats/text/text_internal.h"
#include "engine/options/option_ids.h"

namespace qxe {

namespace {

// Appends s to out with the five characters that matter in HTML escaped. Control characters that
// a parser would drop or change (all but tab and LF) become character references.
void escape_html(std::string_view s, std::string &out) {
    // The index from marks the start of a run that needs no escape; each run is copied in one
    // piece when a character to escape turns up. "a<b" appends "a", then "&lt;", and the call
    // after the loop adds "b". Bytes of 0x80 and above fall through untouched, so multi-byte UTF-8
    // stays whole.
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        const char *rep = nullptr;
        // The longest reference made here, "&#xFFFD;", takes 9 bytes with its terminator. The
        // buffer lives in the loop body because rep may point to it until the append below.
        char buf[12];
        switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\'': rep = "&#39;"; break;
        default:
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
                // HTML has no reference for code point zero, so a NUL is written as the
                // replacement character U+FFFD. The others keep their value: CR becomes "&#xD;".
                std::snprintf(buf, sizeof buf, "&#x%X;", c == 0 ? 0xFFFDu : static_cast<unsigned>(c));
                rep = buf;
            }
        }
        if (rep == nullptr) continue;
        out.append(s.data() + from, i - from);
        out.append(rep);
        from = i + 1;
    }
    out.append(s.data() + from, s.size() - from);
}

// Checks nothing: the caller must pass a sequence already found valid, with its length n from 1 to
// 4. The lead byte gives its low bits and each later byte six more: E2 82 AC starts as 0x2,
// becomes 0x82 and ends as 0x20AC.
uint32_t utf8_code_point(const unsigned char *p, size_t n) {
    if (n == 1) return p[0];
    uint32_t cp = p[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}

// Call open once, then write for each batch, then finish. The first failure sets failed_, after
// which write and finish refuse to go on, so a broken document is not extended or reported as
// complete.
class HtmlWriter final : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override;
    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override;
    Status finish(DriverContext &ctx) override;

private:
    Status fail(Error code, const std::string &message) {
        failed_ = true;
        return Status::error(code, message);
    }
    // Escapes `text` and appends it to out_ in the output character set.
    bool put_text(std::string_view text, int *problems, DriverContext &ctx, Status &st);

    TextOutput out_;
    std::string path_;
    std::string eol_ = "\n";
    TextDates dates_;
    Transcoder tc_;
    // utf8_ counts only while convert_ is true; without conversion put_text writes the escaped
    // bytes as they are.
    bool convert_ = true, utf8_ = true;
    int precision_ = 15;
    // names_, targets_, warned_, shown_ and integral_ run parallel, one entry per dictionary
    // variable in output order. open fills them and write indexes them by column.
    std::vector<std::string> names_;
    std::vector<int> targets_;
    std::vector<char> warned_;
    std::vector<unsigned> shown_;
    std::vector<char> integral_;  // byte, int and long targets: written rounded, as the delimited writer does
    // Values that the date formatter refused, and the record of the first one; finish reports them
    // in one warning instead of one per cell.
    int64_t bad_dates_ = 0, first_bad_date_ = 0;
    // Counts over the batches, so a record number in a warning refers to the whole output and not
    // to one batch.
    int64_t records_ = 0;
    bool failed_ = false;
    // Scratch buffers of put_text, kept as members so that their capacity is reused from cell to
    // cell.
    std::string escaped_, converted_;
};

// On false, st holds the error and failed_ is set, so the caller just returns st. A true result
// does not prove that the bytes reached the file; the callers ask out_.failed() for that later.
bool HtmlWriter::put_text(std::string_view text, int *problems, DriverContext &ctx, Status &st) {
    escaped_.clear();
    // Escaping comes before conversion, while the text is still UTF-8. The references added
    // further down must not pass through here, or their "&" would turn into "&amp;".
    escape_html(text, escaped_);
    if (!convert_) {
        out_.write(escaped_);
        return true;
    }
    std::string error;
    converted_.clear();
    if (utf8_) {  // checks the UTF-8 and replaces (and counts) bytes that are not
        if (!tc_.convert(escaped_, converted_, substitution_policy(ctx), problems, error)) {
            st = fail(Error::kWrite, file_failure(FileAccess::kWrite, path_, {}, error));
            return false;
        }
        out_.write(converted_);
        return true;
    }
    // The whole text is first tried with substitution off, so that a character missing from the
    // set makes the conversion fail instead of being replaced. The count goes to local, which
    // keeps a failed attempt out of the caller's counter.
    SubstitutionPolicy strict;
    strict.substitute = false;
    int local = 0;
    if (tc_.convert(escaped_, converted_, strict, &local, error)) {
        out_.write(converted_);
        return true;
    }
    // Some character is not in the output set: go character by character and write the ones it
    // lacks as references; bytes that are no UTF-8 at all follow the substitution policy.
    const auto *p = reinterpret_cast<const unsigned char *>(escaped_.data());
    size_t i = 0, n = escaped_.size();
    SubstitutionPolicy policy = substitution_policy(ctx);
    while (i < n) {
        size_t len = utf8_sequence_length(p[i]);
        // The length test comes first, so a sequence cut off by the end of the text counts as
        // invalid and is handled byte by byte.
        bool valid = i + len <= n && find_invalid_utf8(escaped_.substr(i, len)) == std::string::npos;
        converted_.clear();
        if (!valid) {
            if (!tc_.convert(std::string_view(escaped_.data() + i, 1), converted_, policy, problems, error)) {
                st = fail(Error::kWrite, file_failure(FileAccess::kWrite, path_, {}, error));
                return false;
            }
            out_.write(converted_);
            // Moves on by one byte only, so a good character right after a bad byte is still
            // recognized.
            ++i;
            continue;
        }
        local = 0;
        if (tc_.convert(std::string_view(escaped_.data() + i, len), converted_, strict, &local, error)) {
            out_.write(converted_);
        } else {
            // The largest code point gives "&#x10FFFF;", 11 bytes with the terminator. A euro sign
            // that the output set lacks is written as "&#x20AC;".
            char ref[16];
            int k = std::snprintf(ref, sizeof ref, "&#x%X;", utf8_code_point(p + i, len));
            out_.write(ref, static_cast<size_t>(k));
        }
        i += len;
    }
    return true;
}

// Checks the character set and the variables before it creates the file, so those refusals leave
// no file behind. Then it writes everything up to the opening <tbody>, where write continues with
// the rows.
Status HtmlWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    const OptionSource *opt = ctx.options;
    if (ctx.files == nullptr) return fail(Error::kInternal, "No output files");
    std::string error;
    OutputCharset cs;
    if (!open_output_charset(ctx, tc_, cs, error)) return fail(Error::kNotSupported, error);
    convert_ = cs.convert;
    const std::string &charset = cs.name;
    if (convert_) {
        // Tags, attributes and numbers go to out_ as plain ASCII bytes without passing through the
        // transcoder, so the set must represent ASCII unchanged.
        if (!ascii_compatible_charset(charset))
            return fail(Error::kNotSupported, "An HTML table cannot be written in " + charset +
                                              "; choose a character set that contains ASCII");
        utf8_ = charset == "UTF-8";
    }
    eol_ = line_ending_of(opt);
    dates_.load(opt);
    precision_ = ctx.text_precision > 0 ? ctx.text_precision : 15;
    if (dict.vars.empty()) return fail(Error::kUnsuitable, "No variables to write");

    std::FILE *f = ctx.files->create(path, error);
    if (f == nullptr) return fail(Error::kWrite, error.empty() ? write_failure(Error::kWrite, path).message : error);
    path_ = path;
    out_.attach(f, path);

    // The byte order mark has to be the first bytes of the file, before the doctype.
    if (convert_ && cs.bom) out_.write("\xEF\xBB\xBF");
    Status st;
    // For fixed ASCII markup only: the text is neither escaped nor converted.
    auto line = [&](const char *text) {
        out_.write(text, std::strlen(text));
        out_.write(eol_);
    };
    line("<!DOCTYPE html>");
    line("<html>");
    line("<head>");
    out_.write("<meta charset=\"");
    {
        // This cs is a string that hides the OutputCharset of the same name inside the block;
        // charset still refers to the outer one. Without conversion the document is declared as
        // UTF-8.
        std::string cs;
        escape_html(convert_ ? charset : std::string("UTF-8"), cs);
        out_.write(cs);
    }
    out_.write("\">");
    out_.write(eol_);
    out_.write("<title>");
    int *label_problems = ctx.counters ? &ctx.counters->output_labels : nullptr;
    int *name_problems = ctx.counters ? &ctx.counters->output_names : nullptr;
    if (!put_text(dict.name.empty() ? std::string_view("Data") : std::string_view(dict.name), name_problems, ctx, st))
        return st;
    out_.write("</title>");
    out_.write(eol_);
    line("<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 6px}td.n{text-align:right}</style>");
    line("</head>");
    line("<body>");
    line("<table>");
    if (!dict.label.empty()) {
        out_.write("<caption>");
        if (!put_text(dict.label, label_problems, ctx, st)) return st;
        out_.write("</caption>");
        out_.write(eol_);
    }
    line("<thead>");
    out_.write("<tr>");
    for (const Variable &v : dict.vars) {
        if (v.label.empty()) {
            out_.write("<th>");
        } else {
            // The label stands inside a double-quoted attribute; put_text turns its quotes into
            // "&quot;", so it cannot end the attribute early.
            out_.write("<th title=\"");
            if (!put_text(v.label, label_problems, ctx, st)) return st;
            out_.write("\">");
        }
        if (!put_text(v.name, name_problems, ctx, st)) return st;
        out_.write("</th>");
        names_.push_back(v.name);
        targets_.push_back(v.target_type);
        integral_.push_back(v.target_type == kTByte || v.target_type == kTInt || v.target_type == kTLong);
        // What the writing pattern can show is worked out once per variable here, so write needs
        // just a cheap test per value.
        shown_.push_back(is_date_kind(v.target_type)
                             ? TextDates::pattern_detail(v.target_type, dates_.write_pattern(v.target_type).c_str())
                             : TextDates::kShowsAll);
    }
    warned_.assign(names_.size(), 0);
    out_.write("</tr>");
    out_.write(eol_);
    line("</thead>");
    line("<tbody>");
    // The writes above are not checked one by one; out_ is asked once at the end of the header,
    // and again at the end of each batch.
    if (out_.failed()) return fail(Error::kWrite, out_.error());
    return Status::ok();
}

Status HtmlWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    if (failed_) return Status::error(Error::kWrite, "The output has failed already");
    // The loops below index columns and targets_ up to names_.size(), so a batch that does not
    // match is refused before a row is begun.
    if (!batch_columns_fit(batch, columns, names_.size()))
        return fail(Error::kInternal, "The batch does not match the output variables");
    int *problems = ctx.counters ? &ctx.counters->output_data : nullptr;
    char buf[kNumberTextSize];
    Status st;
    for (size_t r = 0; r < batch.rows(); ++r) {
        ++records_;
        out_.write("<tr>");
        for (size_t c = 0; c < names_.size(); ++c) {
            const Cell &cell = batch.cell(r, static_cast<size_t>(columns[c]));
            int target = targets_[c];
            // The NaN test is skipped for strings, whose content comes from batch.string and not
            // from cell.number.
            if (cell.missing != kPresent || (!is_string_type(target) && std::isnan(cell.number))) {
                out_.write("<td></td>");
                continue;
            }
            if (is_string_type(target)) {
                out_.write("<td>");
                // A failure here leaves the row unfinished, which is acceptable because failed_
                // now blocks further output.
                if (!put_text(batch.string(cell), problems, ctx, st)) return st;
                out_.write("</td>");
                continue;
            }
            double v = cell.number;
            int n;
            if (is_date_kind(target)) {
                // A negative result means that the value could not be formatted; otherwise n is
                // the length of the text in buf.
                n = dates_.format(v, target, nullptr, buf, sizeof buf);
                // The test stops for a column after its first hit, so a long file gives at most
                // one such warning per variable. The flag is set even when there is no warn
                // callback.
                if (n >= 0 && !warned_[c] && TextDates::loses_detail(v, shown_[c])) {
                    warned_[c] = 1;
                    if (ctx.warn)
                        ctx.warn("Variable " + names_[c] + ": the pattern \"" + dates_.write_pattern(target) +
                                 "\" does not show all of some values (the first in record " +
                                 std::to_string(records_) + ")");
                }
                if (n < 0) {
                    // Outside the calendar: the number itself, so that nothing is lost.
                    if (bad_dates_++ == 0) first_bad_date_ = records_;
                    n = static_cast<int>(format_number_exact(v, precision_, buf, sizeof buf));
                }
                out_.write("<td>");
                // A pattern's literal text may hold characters that need escaping.
                if (!put_text(std::string_view(buf, static_cast<size_t>(n)), problems, ctx, st)) return st;
                out_.write("</td>");
                continue;
            }
            // Integer targets are rounded to a whole number, halves away from zero: 2.5 is
            // formatted as 3 and -2.5 as -3. Infinite values skip the rounding.
            if (!integral_[c] || !std::isfinite(v)) n = static_cast<int>(format_number_exact(v, precision_, buf, sizeof buf));
            else n = static_cast<int>(format_number_exact(std::round(v), precision_, buf, sizeof buf));
            out_.write("<td class=\"n\">");
            out_.write(buf, static_cast<size_t>(n));
            out_.write("</td>");
        }
        out_.write("</tr>");
        out_.write(eol_);
    }
    if (out_.failed()) return fail(Error::kWrite, out_.error());
    return Status::ok();
}

// Closes the elements that open left open, innermost first. The summary of bad dates comes after a
// successful flush, so it is not given for a document that failed.
Status HtmlWriter::finish(DriverContext &ctx) {
    if (failed_) return Status::error(Error::kWrite, "The output has failed already");
    for (const char *tail : {"</tbody>", "</table>", "</body>", "</html>"}) {
        out_.write(tail, std::strlen(tail));
        out_.write(eol_);
    }
    if (!out_.flush()) return fail(Error::kWrite, out_.error());
    if (bad_dates_ > 0 && ctx.warn)
        ctx.warn(std::to_string(bad_dates_) + " date or time values lie outside the calendar and were written as "
                 "numbers (the first in record " + std::to_string(first_bad_date_) + ")");
    return Status::ok();
}

}  // namespace

std::unique_ptr<Writer> make_html_writer() { return std::make_unique<HtmlWriter>(); }

}  // namespace qxe
