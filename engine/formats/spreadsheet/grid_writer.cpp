// The frame of our own workbook writers: rows, sheets, header rows and the limits of a format.
#include "engine/formats/spreadsheet/grid_writer.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

#include <cmath>

#include "common/char_utf8.h"
#include "engine/formats/spreadsheet/spool_copy.h"
#include "engine/options/option_ids.h"

namespace qxe::sheet {

namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes, C3 A9, and
// counts as one. Invalid UTF-8 is not noticed here.
size_t utf8_chars(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Commas go in from the right, so the positions still to come stay valid: 1048576 has seven
// digits, gets one at 4, then at 1, giving "1,048,576". It is meant for counts of zero or more, as
// a minus sign would be taken for a digit.
std::string with_thousands(int64_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
}

}  // namespace

// Cuts at the last dot, so "a/b.tar.gz" gives "b.tar". A dot that starts the name is kept: ".data"
// stays whole.
std::string file_stem(const std::string &path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

namespace {

// The table of a code page, made once through iconv.
CodePage make_code_page(const char *name, const char *iconv_name) {
    CodePage page{name, {}};
    // Naming the byte order keeps iconv from putting a byte order mark before the character, so
    // one input byte yields just the four bytes that `out` has room for.
    iconv_t cd = iconv_open("UTF-32LE", iconv_name);
    for (int b = 0; b < 256; ++b) {
        // The upper half starts as 0xFFFD and is overwritten when iconv knows the byte. If the
        // converter could not be opened, the loop still runs and the page keeps its ASCII half.
        page.chars[b] = b < 0x80 ? static_cast<char32_t>(b) : 0xFFFD;
        if (b < 0x80 || cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        unsigned char out[4];
        char *ip = &in, *op = reinterpret_cast<char *>(out);
        size_t il = 1, ol = 4;
        // Puts the converter back in its initial state, so a byte that failed cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // `ol == 0` means that all four bytes were filled, which is one whole UTF-32 character;
        // they are then joined low byte first.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0)
            page.chars[b] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return page;
}

}  // namespace

const CodePage &windows_western() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // C++ makes this initialization happen once even with several threads.
    static const CodePage page = make_code_page("1252", "CP1252");
    return page;
}

const CodePage &dos_western() {
    static const CodePage page = make_code_page("850", "IBM850");
    return page;
}

const CodePage &dos_us() {
    static const CodePage page = make_code_page("437", "IBM437");
    return page;
}

// The ranges pick one to four bytes, and each byte after the first carries six bits. U+20AC takes
// the three-byte branch: E0|2, 80|02, 80|2C, that is E2 82 AC. `c` is expected to be a valid code
// point; it is not checked.
void append_utf8(char32_t c, std::string &out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Status GridWriter::failure(Error e, const std::string &what) const {
    // A write that failed says the system's reason (a full disk, a file too large), which the
    // failed call has just left in errno.
    const int reason = errno;
    std::string said = what;
    // The reason is added for write errors alone, and not when `what` already contains it, so a
    // message does not say it twice.
    if (e == Error::kWrite && reason != 0 && said.find(std::strerror(reason)) == std::string::npos)
        said += std::string(": ") + std::strerror(reason);
    // `record_` is 0 until the first data record, so a failure in the first sheet's header rows
    // names the file without a record.
    return record_ > 0 ? write_failure(e, path_, FilePosition::record(record_), said) : write_failure(e, path_, said);
}

Status GridWriter::write_bytes(const void *data, size_t n) const {
    // Cleared so that failure() cannot report a reason left behind by some earlier call.
    errno = 0;
    if (n > 0 && std::fwrite(data, 1, n, out_) != n) return failure(Error::kWrite, "the disk refused the data");
    return Status::ok();
}

Status GridWriter::copy_spool(std::FILE *spool) const {
    std::string error;
    // Goes round failure(): the spool holds the cells of many records, so naming the current one
    // would mislead, and `error` already has its own text.
    if (!copy_spool_file(spool, out_, error)) return write_failure(Error::kWrite, path_, error);
    return Status::ok();
}

Status GridWriter::to_code_page(std::string_view utf8, const CodePage &page, std::string &out, const Variable &var) const {
    // `out` is replaced, not appended to, so a caller can reuse one buffer for each cell. After a
    // failure it holds the part converted so far.
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        // Goes in as the number of bytes left and is then used as the number of bytes the
        // character took.
        int len = static_cast<int>(utf8.size() - i);
        const int c = utf8_decode_char(p + i, &len);
        if (c < 0) return failure(Error::kBadValue, "variable " + var.name + " holds a text that is not valid UTF-8");
        i += static_cast<size_t>(len);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        int byte = -1;
        // Searches the upper half for the character, the lowest byte winning; ASCII was copied
        // above because the page maps those bytes to themselves. In code page 1252, U+20AC is
        // found at 0x80.
        for (int k = 0x80; k < 256 && byte < 0; ++k)
            if (page.chars[k] == static_cast<char32_t>(c)) byte = k;
        if (byte < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            return failure(Error::kBadValue, "variable " + var.name + " holds the character " + hex +
                                                 ", which the format's character set (code page " + page.name +
                                                 ") lacks");
        }
        out += static_cast<char>(byte);
    }
    return Status::ok();
}

Status GridWriter::open(const std::string &path, const Dictionary &dict, DriverContext &ctx) {
    path_ = path;
    // Checked before the file is created, so a data set with too many variables leaves an existing
    // file at `path` untouched.
    if (static_cast<int64_t>(dict.vars.size()) > limits_.columns)
        return write_failure(Error::kUnsuitable, path, std::string(limits_.sheet_words) + " holds at most " +
                                                           with_thousands(limits_.columns) + " columns; the data set has " +
                                                           std::to_string(dict.vars.size()) + " variables");
    std::string error;
    out_ = ctx.files->create(path, error);
    if (out_ == nullptr) return Status::error(Error::kWrite, error);
    vars_ = dict.vars;
    // Without options the names row is written and the labels row is not.
    names_row_ = ctx.options == nullptr || ctx.options->value(QXOR_WKS_VAR_NAMES_WR) != 0;
    labels_row_ = ctx.options != nullptr && ctx.options->value(QXOR_WKS_VAR_LABELS_WR) != 0;
    for (const Variable &v : vars_)
        if (v.label_set >= 0) has_value_labels_ = true;
    base_name_ = dict.name.empty() ? file_stem(path) : dict.name;
    // The format's file setup must come before new_sheet(), which already sends it a sheet and
    // header cells. `vars_` is filled by then because formats read it through vars().
    Status st = start_file(vars_);
    if (!st) return st;
    return new_sheet();
}

Status GridWriter::new_sheet() {
    ++sheets_;
    std::string name = valid_page_name(base_name_);
    // Names are measured and cut in bytes, and checked again because the cut changes them.
    if (name.size() > limits_.page_name_chars) name = valid_page_name(name.substr(0, limits_.page_name_chars));
    if (sheets_ > 1) {
        const std::string suffix = " (" + std::to_string(sheets_) + ")";
        // With a limit of 31, sheet 2 has the suffix " (2)" and 27 bytes left for the name. The
        // limit must be larger than the suffix, or this unsigned subtraction wraps.
        const size_t room = limits_.page_name_chars - suffix.size();
        name = valid_page_name(name.substr(0, name.size() > room ? room : name.size()) + suffix);
    }
    Status st = start_sheet(name);
    if (!st) return st;
    row_ = 0;
    return header_rows();
}

Status GridWriter::text_cell(uint32_t col, std::string_view s, const Variable &v) {
    // A text has no more characters than bytes, so the count is made just for texts whose byte
    // length exceeds the limit; 255 times "é" is 510 bytes and still fits a limit of 255.
    if (limits_.text_chars > 0 && s.size() > limits_.text_chars && utf8_chars(s) > limits_.text_chars)
        return failure(Error::kBadValue, "variable " + v.name + " holds a text of " + std::to_string(utf8_chars(s)) +
                                             " characters; a cell of " + limits_.sheet_words + " holds at most " +
                                             with_thousands(static_cast<int64_t>(limits_.text_chars)));
    if (s.find('\0') != std::string_view::npos)
        return failure(Error::kBadValue, "variable " + v.name + " holds a text with a NUL character, which a workbook "
                                                                "cannot hold");
    return put_text(row_, col, s);
}

// Header rows advance `row_` like data rows and so use up the sheet's limit: with 16,384 rows and
// a names row, 16,383 records fit. They are repeated on each further sheet.
Status GridWriter::header_rows() {
    const bool rows[2] = {names_row_, labels_row_};
    for (int k = 0; k < 2; ++k) {
        if (!rows[k]) continue;
        Status st = start_row(row_);
        for (size_t i = 0; st && i < vars_.size(); ++i) {
            const std::string &s = k == 0 ? vars_[i].name : vars_[i].label;
            if (!s.empty()) st = text_cell(static_cast<uint32_t>(i), s, vars_[i]);
        }
        if (st) st = end_row(row_);
        if (!st) return st;
        ++row_;
    }
    return Status::ok();
}

// `columns[i]` is the batch column that holds variable i, so it needs an entry for each variable
// given to open().
Status GridWriter::write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) {
    (void)ctx;
    for (size_t r = 0; r < batch.rows(); ++r) {
        // Counted before any work, so that a failure names the record being written. The count
        // runs on across sheets, while `row_` starts again.
        ++record_;
        if (row_ >= limits_.rows) {
            if (!limits_.more_sheets)
                return failure(Error::kUnsuitable, std::string(limits_.sheet_words) + " holds at most " +
                                                       with_thousands(limits_.rows) + " rows, and the format has one "
                                                       "sheet a file; the data set does not fit");
            // A further sheet is started when a record needs it, so data that exactly fill a sheet
            // leave no empty one behind.
            Status st = end_sheet();
            if (st) st = new_sheet();
            if (!st) return st;
        }
        Status st = start_row(row_);
        if (!st) return st;
        for (size_t i = 0; i < vars_.size(); ++i) {
            const Cell &c = batch.cell(r, static_cast<size_t>(columns[i]));
            const Variable &v = vars_[i];
            const uint32_t col = static_cast<uint32_t>(i);
            if (c.missing != kPresent) {
                if (c.missing != kSysMissing) ++extended_missing_;
                continue;
            }
            if (is_string_type(v.target_type)) {
                const std::string_view s = batch.string(c);
                if (!s.empty()) st = text_cell(col, s, v);
            } else if (!std::isfinite(c.number)) {
                st = failure(Error::kBadValue, "variable " + v.name + " holds " +
                                                   (std::isnan(c.number) ? "NaN" : "an infinity") +
                                                   ", which a workbook cannot hold");
            } else if (is_date_kind(v.target_type)) {
                const DateStyle style = v.target_type == kTDate   ? DateStyle::kDate
                                        : v.target_type == kTTime ? DateStyle::kTime
                                                                  : DateStyle::kDateTime;
                // A time keeps just its fraction of a day: 1.75 becomes 0.75, and -0.25 also
                // becomes 0.75, since floor rounds down.
                const double day = style == DateStyle::kTime ? c.number - std::floor(c.number) : c.number;
                st = put_date(row_, col, day, style, v.decimals > 0);
            } else {
                st = put_number(row_, col, c.number);
            }
            if (!st) return st;
        }
        st = end_row(row_);
        if (!st) return st;
        ++row_;
    }
    return Status::ok();
}

Status GridWriter::finish(DriverContext &ctx) {
    // open() has already started a sheet, so there is one to end even when no record came.
    Status st = end_sheet();
    if (st) st = finish_file();
    if (!st) return st;
    errno = 0;
    // Output may still sit in the stdio buffer, so a full disk can show up as late as this. The
    // notes below are given once the flush has succeeded.
    if (std::fflush(out_) != 0) return failure(Error::kWrite, "the disk refused the data");
    if (ctx.warn && extended_missing_ > 0)
        ctx.warn(std::to_string(extended_missing_) + " extended missing values (.A to .Z, ._) were written as empty "
                 "cells: a workbook has no missing codes");
    if (ctx.warn && has_value_labels_) ctx.warn("Value labels are not kept in a workbook; the values are written");
    if (ctx.info && sheets_ > 1)
        ctx.info("The data fill " + std::to_string(sheets_) + " sheets of at most " + with_thousands(limits_.rows) +
                 " rows each");
    return Status::ok();
}

}  // namespace qxe::sheet
