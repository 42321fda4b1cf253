// The spreadsheet family's face to the table of formats: Excel workbooks of every version read
// by their content (QXF_EXCEL, QXF_EXCEL97, QXF_EXCEL2007) and written as Excel 2.1, 97-2003 and
// 2007; Open Document spreadsheets read and written (QXF_ODS); 1-2-3 and Quattro Pro worksheets
// read by their content and written as .wk1 and .wq1 (QXF_123, QXF_QUATTRO).
#include <cstdio>
#include <cstring>

#include "engine/formats/format_factories.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::formats {

namespace {

constexpr unsigned char kZipMagic[] = {'P', 'K', 3, 4};
constexpr unsigned char kOleMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The BOF record that opens a BIFF2, BIFF3 or BIFF4 file stored as a plain stream.
bool is_old_biff(const unsigned char *h, size_t n) {
    return n >= 4 && (h[0] == 0x09 && (h[1] == 0x00 || h[1] == 0x02 || h[1] == 0x04)) && h[3] == 0x00;
}

size_t read_head(const std::string &path, unsigned char *head, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    const size_t n = std::fread(head, 1, size, f);
    std::fclose(f);
    return n;
}

constexpr char kOdsMime[] = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";

}  // namespace

bool sniff_ods(const unsigned char *head, size_t n) {
    const size_t m = sizeof kOdsMime - 1;
    return n >= 30 + m && std::memcmp(head, kZipMagic, 4) == 0 && std::memcmp(head + 30, kOdsMime, m) == 0;
}

bool sniff_xls(const unsigned char *head, size_t n) {
    return n >= sizeof kOleMagic && std::memcmp(head, kOleMagic, sizeof kOleMagic) == 0;
}

// Every Excel code opens the version the file holds.
std::unique_ptr<Reader> open_excel_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    unsigned char head[128];
    const size_t n = read_head(path, head, sizeof head);
    std::unique_ptr<sheet::SheetSource> src;
    if (n >= 4 && std::memcmp(head, kZipMagic, 4) == 0) {
        if (sniff_ods(head, n)) {
            st = read_failure(Error::kBadInput, path, "it is an Open Document spreadsheet, not an Excel workbook");
            return nullptr;
        }
        src = sheet::open_xlsx_source(path, st);
    } else if (sniff_xls(head, n)) {
        src = sheet::open_xls_source(path, st);
    } else if (is_old_biff(head, n)) {
        src = sheet::open_biff_source(path, st);
    } else {
        st = read_failure(Error::kBadInput, path, "it is not an Excel workbook");
        return nullptr;
    }
    if (!src) return nullptr;
    return sheet::make_sheet_reader(path, std::move(src));
}

std::unique_ptr<Writer> make_xlsx_writer() { return sheet::make_xlsx_writer(); }
std::unique_ptr<Writer> make_xls_writer() { return sheet::make_xls_writer(); }
std::unique_ptr<Writer> make_excel2_writer() { return sheet::make_biff2_writer(); }
std::unique_ptr<Writer> make_ods_writer() { return sheet::make_ods_writer(); }
std::unique_ptr<Writer> make_wk1_writer() { return sheet::make_wk1_writer(); }
std::unique_ptr<Writer> make_wq1_writer() { return sheet::make_wq1_writer(); }

std::unique_ptr<Reader> open_lotus_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    std::unique_ptr<sheet::SheetSource> src = sheet::open_lotus_source(path, st);
    if (!src) return nullptr;
    return sheet::make_sheet_reader(path, std::move(src));
}

std::unique_ptr<Reader> open_ods_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    unsigned char head[128];
    const size_t n = read_head(path, head, sizeof head);
    if (!sniff_ods(head, n) && !(n >= 4 && std::memcmp(head, kZipMagic, 4) == 0)) {
        st = read_failure(Error::kBadInput, path, "it is not an Open Document spreadsheet");
        return nullptr;
    }
    std::unique_ptr<sheet::SheetSource> src = sheet::open_ods_source(path, st);
    if (!src) return nullptr;
    return sheet::make_sheet_reader(path, std::move(src));
}

}  // namespace qxe::formats
