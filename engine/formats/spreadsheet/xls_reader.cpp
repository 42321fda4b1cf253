// Excel 97-2003 and 5.0/95 workbooks (.xls, BIFF8 and BIFF5) through the freexl library.
//
// freexl reads a workbook whole when it is opened (a BIFF sheet holds at most 65,536 rows by 256
// columns, so the size is bounded by the format) and hands out cells by row and column. A number
// whose format is a date comes as ISO text ("2020-03-05", "2020-03-05 14:07:09", "14:07:09"),
// which is read back into a day value here; freexl keeps whole seconds only.
//
// freexl follows a shared text into one CONTINUE record only. Where a workbook's table of shared
// texts goes on further, freexl opens a copy whose table numbers the texts, and the cells take
// the texts of the table as the check before freexl read it (xls_table_copy.h).
#include <freexl.h>

#include <cstdio>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"
#include "engine/formats/spreadsheet/xls_directory_check.h"
#include "engine/formats/spreadsheet/xls_table_copy.h"

namespace qxe::sheet {

namespace {

std::string freexl_problem(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return "it cannot be opened";
    case FREEXL_INVALID_HANDLE: return "it could not be read";
    case FREEXL_INSUFFICIENT_MEMORY: return "there is not enough memory to read it";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return "it is not an Excel 97-2003 workbook";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "it holds no workbook";
    case FREEXL_CRAFTED_FILE: return "it is severely damaged";
    case FREEXL_BIFF_INVALID_SST: return "its table of shared texts is damaged";
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return "it names a sheet it does not have";
    default: return "it is damaged or not an Excel 97-2003 workbook (freexl error " + std::to_string(code) + ")";
    }
}

class XlsSource final : public SheetSource {
public:
    ~XlsSource() override {
        if (handle_ != nullptr) freexl_close(handle_);
    }

    Status open(const std::string &path) {
        path_ = path;
        const Status checked = check_xls_directory(path, own_);
        if (!checked) return checked;
        own_table_ = !own_.copy_path.empty();
        const int r = freexl_open(own_table_ ? own_.copy_path.c_str() : path.c_str(), &handle_);
        // freexl has read the whole workbook once it is open.
        if (own_table_) std::remove(own_.copy_path.c_str());
        if (r != FREEXL_OK) return read_failure(Error::kBadInput, path, freexl_problem(r));
        unsigned int info = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            return read_failure(Error::kBadInput, path, "it is protected by a password");
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
            return read_failure(Error::kBadInput, path, "it has no worksheets");
        for (unsigned short i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK)
                return read_failure(Error::kBadInput, path, "the name of sheet " + std::to_string(i + 1) + " cannot be read");
            names_.emplace_back(name != nullptr ? name : "");
        }
        return Status::ok();
    }

    int page_count() const override { return static_cast<int>(names_.size()); }
    std::string page_name(int index) const override {
        return index >= 0 && index < page_count() ? names_[static_cast<size_t>(index)] : std::string();
    }

    Status open_page(int index) override {
        if (index < 0 || index >= page_count())
            return Status::error(Error::kBadArgument, "Worksheet Page Number is out of range");
        int r = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
        if (r == FREEXL_OK) r = freexl_worksheet_dimensions(handle_, &rows_, &cols_);
        if (r != FREEXL_OK) return read_failure(Error::kBadInput, path_, freexl_problem(r));
        next_ = 0;
        return Status::ok();
    }

    int next_row(SheetRow &row, Status &st) override {
        for (; next_ < rows_; ++next_) {
            row.clear();
            row.index = next_;
            for (unsigned short c = 0; c < cols_; ++c) {
                FreeXL_CellValue v;
                const int r = freexl_get_cell_value(handle_, next_, c, &v);
                if (r != FREEXL_OK) {
                    st = read_failure(Error::kBadInput, path_, FilePosition::record(next_ + 1), freexl_problem(r));
                    return kReadFailed;
                }
                if (v.type == FREEXL_CELL_SST_TEXT && own_table_ && !own_text(v, st)) return kReadFailed;
                take(row, c, v);
            }
            if (!row.cells.empty()) {
                ++next_;
                return 1;
            }
        }
        return 0;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(next_) / rows_ : -1.0; }

private:
    // A cell of the copy's table: the text its number gives.
    bool own_text(FreeXL_CellValue &v, Status &st) const {
        const int64_t i = table_copy_index(v.value.text_value);
        if (i < 0 || i >= own_.texts.size()) {
            st = read_failure(Error::kBadInput, path_, FilePosition::record(next_ + 1),
                              "a cell names a shared text the workbook does not hold");
            return false;
        }
        v.value.text_value = own_.texts.c_str(static_cast<uint32_t>(i));
        return true;
    }

    static void take(SheetRow &row, unsigned short col, const FreeXL_CellValue &v) {
        switch (v.type) {
        case FREEXL_CELL_INT: row.add(col, CellKind::kNumber).number = v.value.int_value; break;
        case FREEXL_CELL_DOUBLE: row.add(col, CellKind::kNumber).number = v.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            if (v.value.text_value != nullptr && v.value.text_value[0] != '\0')
                row.set_text(row.add(col, CellKind::kText), v.value.text_value);
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            const DateStyle style = v.type == FREEXL_CELL_DATE   ? DateStyle::kDate
                                    : v.type == FREEXL_CELL_TIME ? DateStyle::kTime
                                                                 : DateStyle::kDateTime;
            const int target = style == DateStyle::kDate ? kTDate : style == DateStyle::kTime ? kTTime : kTDateTime;
            const char *t = v.value.text_value != nullptr ? v.value.text_value : "";
            double day;
            if (parse_iso_day_value(t, target, day)) {
                SheetCell &c = row.add(col, CellKind::kNumber);
                c.number = day;
                c.style = style;
            } else if (t[0] != '\0') {
                row.set_text(row.add(col, CellKind::kText), t);
            }
            break;
        }
        default: break;
        }
    }

    std::string path_;
    const void *handle_ = nullptr;
    XlsOwnTexts own_;
    bool own_table_ = false;
    std::vector<std::string> names_;
    unsigned int rows_ = 0, next_ = 0;
    unsigned short cols_ = 0;
};

}  // namespace

std::unique_ptr<SheetSource> open_xls_source(const std::string &path, Status &st) {
    auto src = std::make_unique<XlsSource>();
    st = src->open(path);
    if (!st) return nullptr;
    return src;
}

}  // namespace qxe::sheet
