// Excel 2007 workbooks (.xlsx) written through libxlsxwriter in its constant-memory mode: each row
// goes to a temporary file as it comes, and the package is zipped when the output is finished.
//
// Numbers are numbers, dates, times and date-times are serial numbers with a date format, missing
// values are empty cells. A data set longer than a sheet's 1,048,576 rows continues on further
// sheets, each with the names (and labels) rows again; more than 16,384 variables, or a text
// longer than the 32,767 characters a cell holds, fail the output with a message.
#include <xlsxwriter.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "common/text_nocase.h"
#include "engine/formats/spreadsheet/spool_copy.h"
#include "engine/formats/spreadsheet/xlsx_package_check.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/options/option_ids.h"

namespace qxe::sheet {

namespace {

constexpr int64_t kSheetRows = 1048576;
constexpr int64_t kSheetColumns = 16384;
constexpr size_t kCellChars = 32767;

size_t utf8_chars(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string file_stem(const std::string &path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A text that holds "_xHHHH_" would read back as the character HHHH: Excel takes that pattern as
// an escape (libxlsxwriter writes control characters so). Its underscore is escaped in turn
// ("_x005F_"), as the format prescribes.
void escape_literal_escapes(std::string_view s, std::string &out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) && std::isxdigit(static_cast<unsigned char>(s[i + 3])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 4])) && std::isxdigit(static_cast<unsigned char>(s[i + 5])))
            out += "_x005F";
        out += s[i];
    }
}

class XlsxWriter final : public Writer {
public:
    ~XlsxWriter() override {
        if (book_ != nullptr) {
            // An abandoned output: the workbook is closed into the private temporary, closed below.
            workbook_close(book_);
        }
        if (spool_ != nullptr) std::fclose(spool_);
    }

    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) override {
        path_ = path;
        if (dict.vars.size() > static_cast<size_t>(kSheetColumns))
            return write_failure(Error::kUnsuitable, path, "an Excel 2007 sheet holds at most 16,384 columns; the data "
                                                           "set has " + std::to_string(dict.vars.size()) + " variables");
        std::string error;
        out_ = ctx.files->create(path, error);
        if (out_ == nullptr) return Status::error(Error::kWrite, error);
        // The library writes the package to a file name of its own when the workbook is closed,
        // also when an abandoned output is freed; so it writes into a private temporary that
        // finish() copies into the output (a file or standard output) and that nothing else
        // can be.
        spool_ = std::tmpfile();
        if (spool_ == nullptr) return write_failure(Error::kWrite, path, "no temporary file for the workbook");
        const std::string target = "/proc/self/fd/" + std::to_string(fileno(spool_));
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(target.c_str(), &options);
        if (book_ == nullptr) return write_failure(Error::kWrite, path, "the workbook cannot be created");

        vars_ = dict.vars;
        names_row_ = ctx.options == nullptr || ctx.options->value(QXOR_WKS_VAR_NAMES_WR) != 0;
        labels_row_ = ctx.options != nullptr && ctx.options->value(QXOR_WKS_VAR_LABELS_WR) != 0;
        formats_.assign(vars_.size(), nullptr);
        for (size_t i = 0; i < vars_.size(); ++i) {
            const Variable &v = vars_[i];
            const bool ms = v.decimals > 0;
            const char *code = nullptr;
            switch (v.target_type) {
            case kTDate: code = "yyyy-mm-dd"; break;
            case kTTime: code = ms ? "hh:mm:ss.000" : "hh:mm:ss"; break;
            case kTDateTime: code = ms ? "yyyy-mm-dd hh:mm:ss.000" : "yyyy-mm-dd hh:mm:ss"; break;
            default: break;
            }
            if (code != nullptr) formats_[i] = format_for(code);
            if (v.label_set >= 0) has_value_labels_ = true;
        }
        base_name_ = valid_page_name(dict.name.empty() ? file_stem(path) : dict.name);
        return new_sheet();
    }

    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override {
        (void)ctx;
        for (size_t r = 0; r < batch.rows(); ++r) {
            if (row_ >= kSheetRows) {
                Status st = new_sheet();
                if (!st) return st;
            }
            ++record_;
            for (size_t i = 0; i < vars_.size(); ++i) {
                const Cell &c = batch.cell(r, static_cast<size_t>(columns[i]));
                const lxw_col_t col = static_cast<lxw_col_t>(i);
                if (c.missing != kPresent) {
                    if (c.missing != kSysMissing) ++extended_missing_;
                    continue;
                }
                lxw_error e = LXW_NO_ERROR;
                const Variable &v = vars_[i];
                if (is_string_type(v.target_type)) {
                    std::string_view s = batch.string(c);
                    if (s.empty()) continue;
                    Status st = put_text(col, s, v);
                    if (!st) return st;
                    continue;
                }
                if (!std::isfinite(c.number)) {
                    return write_failure(Error::kBadValue, path_, FilePosition::record(record_),
                                         "variable " + v.name + " holds " + (std::isnan(c.number) ? "NaN" : "an infinity") +
                                             ", which a workbook cannot hold");
                }
                if (is_date_kind(v.target_type)) {
                    const double serial = v.target_type == kTTime ? c.number - std::floor(c.number)
                                                                   : serial_of_day_value(c.number);
                    e = worksheet_write_number(sheet_, static_cast<lxw_row_t>(row_), col, serial, formats_[i]);
                } else {
                    e = worksheet_write_number(sheet_, static_cast<lxw_row_t>(row_), col, c.number, nullptr);
                }
                if (e != LXW_NO_ERROR) return library_failure(e);
            }
            ++row_;
        }
        return sheet_files_sound(false);
    }

    Status finish(DriverContext &ctx) override {
        Status st = sheet_files_sound(true);
        if (!st) return st;
        lxw_workbook *book = book_;
        book_ = nullptr;
        errno = 0;
        const lxw_error e = workbook_close(book);
        const int close_errno = errno;
        if (e != LXW_NO_ERROR) return library_failure(e);
        std::string error;
        // The library does not look at its writes to the temporary files of the parts it makes
        // while closing: what it zipped is read back.
        uint64_t cut_size = 0;
        if (!xlsx_parts_whole("/proc/self/fd/" + std::to_string(fileno(spool_)), error, cut_size)) {
            const int reason = cut_reason(close_errno, cut_size);
            return write_failure(Error::kWrite, path_,
                                 "the workbook could not be completed: " + error +
                                     (reason != 0 ? std::string(": ") + std::strerror(reason)
                                                  : std::string(" (a full disk or a file-size limit)")));
        }
        if (!copy_spool_file(spool_, out_, error)) return write_failure(Error::kWrite, path_, error);
        if (ctx.warn && extended_missing_ > 0)
            ctx.warn(std::to_string(extended_missing_) + " extended missing values (.A to .Z, ._) were written as empty "
                     "cells: a workbook has no missing codes");
        if (ctx.warn && has_value_labels_) ctx.warn("Value labels are not kept in a workbook; the values are written");
        if (ctx.info && sheets_ > 1)
            ctx.info("The data fill " + std::to_string(sheets_) + " sheets of at most 1,048,576 rows each");
        return Status::ok();
    }

private:
    lxw_format *format_for(const char *code) {
        lxw_format *f = workbook_add_format(book_);
        format_set_num_format(f, code);
        return f;
    }

    // The library keeps each sheet's rows in a temporary file of its own and does not look at what
    // its writes to it return: a full disk or a file-size limit would leave a short sheet in a
    // workbook that closes without an error. The files' error flags say so (flushed first at the
    // end, which also gives the system's reason).
    Status sheet_files_sound(bool flush) const {
        for (lxw_worksheet *sheet : sheets_list_) {
            std::FILE *rows = sheet->optimize_tmpfile;
            if (rows == nullptr) continue;
            if ((flush && std::fflush(rows) != 0) || std::ferror(rows)) {
                const int reason = write_error_reason(rows);
                return write_failure(Error::kWrite, path_, FilePosition::record(record_),
                                     std::string("the workbook's temporary file refused the data") +
                                         (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
            }
        }
        return Status::ok();
    }

    // Why writes to a file fail (its error flag set earlier): a flush of what is left, else one
    // byte written past its end and taken back.
    static int write_error_reason(std::FILE *f) {
        errno = 0;
        if (std::fflush(f) != 0 && errno != 0) return errno;
        const int fd = fileno(f);
        struct stat st;
        if (::fstat(fd, &st) != 0) return errno;
        errno = 0;
        if (::pwrite(fd, "", 1, st.st_size) == 1) {
            (void)!::ftruncate(fd, st.st_size);
            return 0;
        }
        return errno;
    }

    // Why a part was cut short at `size` bytes: the error a failed write of the library left, else
    // a byte written there in the spool (on the same file system, under the same limits), taken
    // back; 0 when neither tells.
    int cut_reason(int close_errno, uint64_t size) const {
        if (close_errno == ENOSPC || close_errno == EFBIG || close_errno == EDQUOT || close_errno == EIO) return close_errno;
        const int fd = fileno(spool_);
        struct stat st;
        if (::fstat(fd, &st) != 0 || size < static_cast<uint64_t>(st.st_size)) return 0;
        errno = 0;
        if (::pwrite(fd, "", 1, static_cast<off_t>(size)) == 1) {
            (void)!::ftruncate(fd, st.st_size);
            return 0;
        }
        return errno;
    }

    Status library_failure(lxw_error e) const {
        return write_failure(Error::kWrite, path_, FilePosition::record(record_), lxw_strerror(e));
    }

    Status put_text(lxw_col_t col, std::string_view s, const Variable &v) {
        if (s.size() > kCellChars && utf8_chars(s) > kCellChars)
            return write_failure(Error::kBadValue, path_, FilePosition::record(record_),
                                 "variable " + v.name + " holds a text of " + std::to_string(utf8_chars(s)) +
                                     " characters; a workbook cell holds at most 32,767");
        escape_literal_escapes(s, text_);
        // A NUL cannot be in a cell's XML; it ends the text as the library reads it.
        if (text_.find('\0') != std::string::npos)
            return write_failure(Error::kBadValue, path_, FilePosition::record(record_),
                                 "variable " + v.name + " holds a text with a NUL character, which a workbook cannot hold");
        const lxw_error e = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row_), col, text_.c_str(), nullptr);
        return e == LXW_NO_ERROR ? Status::ok() : library_failure(e);
    }

    Status new_sheet() {
        ++sheets_;
        std::string name = base_name_;
        if (sheets_ > 1) {
            const std::string suffix = " (" + std::to_string(sheets_) + ")";
            name = valid_page_name(base_name_.substr(0, base_name_.size() > 31 - suffix.size() ? 31 - suffix.size() : base_name_.size()) + suffix);
        }
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (sheet_ == nullptr) return write_failure(Error::kWrite, path_, "the sheet \"" + name + "\" cannot be added");
        sheets_list_.push_back(sheet_);
        row_ = 0;
        if (names_row_) {
            for (size_t i = 0; i < vars_.size(); ++i) {
                Status st = put_text(static_cast<lxw_col_t>(i), vars_[i].name, vars_[i]);
                if (!st) return st;
            }
            ++row_;
        }
        if (labels_row_) {
            for (size_t i = 0; i < vars_.size(); ++i) {
                if (vars_[i].label.empty()) continue;
                Status st = put_text(static_cast<lxw_col_t>(i), vars_[i].label, vars_[i]);
                if (!st) return st;
            }
            ++row_;
        }
        return Status::ok();
    }

    std::string path_;
    std::FILE *out_ = nullptr;
    std::FILE *spool_ = nullptr;
    lxw_workbook *book_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    std::vector<lxw_worksheet *> sheets_list_;  // every sheet added, the current one last
    std::vector<Variable> vars_;
    std::vector<lxw_format *> formats_;
    std::string base_name_, text_;
    bool names_row_ = true, labels_row_ = false, has_value_labels_ = false;
    int sheets_ = 0;
    int64_t row_ = 0, record_ = 0, extended_missing_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_xlsx_writer() { return std::make_unique<XlsxWriter>(); }

}  // namespace qxe::sheet
