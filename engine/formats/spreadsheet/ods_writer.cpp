// Open Document spreadsheets (.ods) written: a zip package (minizip) whose content.xml is
// deflated as the rows come, so nothing but a row is held.
//
// The package is the least a spreadsheet program opens: the stored mimetype first, the manifest,
// styles.xml, and content.xml with one table per sheet. Numbers are floats in their shortest
// exact spelling; dates are date values, times durations and date-times date values with a
// time, each with a data style (yyyy-mm-dd, hh:mm:ss, yyyy-mm-dd hh:mm:ss, with .000 when the
// variable keeps milliseconds). Texts are paragraphs, one a line, with runs of blanks and tabs
// spelled as the format wants them (it would collapse them otherwise). A sheet holds 1,048,576
// rows and 16,384 columns, as spreadsheet programs open them; longer data sets go on.
#include <minizip/zip.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/value_convert.h"
#include "engine/formats/spreadsheet/grid_writer.h"

namespace qxe::sheet {

namespace {

constexpr GridLimits kOdsLimits{.sheet_words = "an Open Document sheet", .rows = 1048576, .columns = 16384};

constexpr char kMime[] = "application/vnd.oasis.opendocument.spreadsheet";

constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

constexpr char kNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"";

constexpr char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.2\">"
    "<office:styles><style:style style:name=\"Default\" style:family=\"table-cell\"/></office:styles>"
    "</office:document-styles>";

// The data styles: date, time, date-time, each also with milliseconds.
const char *const kDateParts = "<number:year number:style=\"long\"/><number:text>-</number:text>"
                               "<number:month number:style=\"long\"/><number:text>-</number:text>"
                               "<number:day number:style=\"long\"/>";
std::string time_parts(bool ms) {
    return std::string("<number:hours number:style=\"long\"/><number:text>:</number:text>"
                       "<number:minutes number:style=\"long\"/><number:text>:</number:text>"
                       "<number:seconds number:style=\"long\"") +
           (ms ? " number:decimal-places=\"3\"" : "") + "/>";
}

std::string automatic_styles() {
    std::string s = "<office:automatic-styles>";
    s += std::string("<number:date-style style:name=\"N1\">") + kDateParts + "</number:date-style>";
    s += "<number:time-style style:name=\"N2\" number:truncate-on-overflow=\"false\">" + time_parts(false) +
         "</number:time-style>";
    s += "<number:time-style style:name=\"N3\" number:truncate-on-overflow=\"false\">" + time_parts(true) +
         "</number:time-style>";
    s += std::string("<number:date-style style:name=\"N4\">") + kDateParts + "<number:text> </number:text>" +
         time_parts(false) + "</number:date-style>";
    s += std::string("<number:date-style style:name=\"N5\">") + kDateParts + "<number:text> </number:text>" +
         time_parts(true) + "</number:date-style>";
    for (int i = 1; i <= 5; ++i)
        s += "<style:style style:name=\"ce" + std::to_string(i) +
             "\" style:family=\"table-cell\" style:parent-style-name=\"Default\" style:data-style-name=\"N" +
             std::to_string(i) + "\"/>";
    return s + "</office:automatic-styles>";
}

void escape_xml(std::string_view s, std::string &out) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

class OdsWriter final : public GridWriter {
public:
    OdsWriter() : GridWriter(kOdsLimits) {}
    ~OdsWriter() override {
        if (zip_ != nullptr) zipClose(zip_, nullptr);
        if (spool_ != nullptr) std::fclose(spool_);
    }

protected:
    Status start_file(const std::vector<Variable> &vars) override {
        (void)vars;
        // minizip goes back to complete each entry's header, so the package is made in a private
        // temporary and copied into the output (a file or standard output) when it is complete.
        spool_ = std::tmpfile();
        if (spool_ == nullptr) return failure(Error::kWrite, "no temporary file for the package");
        const std::string target = "/proc/self/fd/" + std::to_string(fileno(spool_));
        zip_ = zipOpen64(target.c_str(), APPEND_STATUS_CREATE);
        if (zip_ == nullptr) return failure(Error::kWrite, "the package cannot be created");
        Status st = entry("mimetype", kMime, false);
        if (st) st = entry("META-INF/manifest.xml", kManifest, true);
        if (st) st = entry("styles.xml", kStyles, true);
        if (st) st = begin_entry("content.xml", true);
        if (!st) return st;
        buf_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ";
        buf_ += kNamespaces;
        buf_ += ">" + automatic_styles() + "<office:body><office:spreadsheet>";
        return Status::ok();
    }

    Status start_sheet(const std::string &name) override {
        buf_ += "<table:table table:name=\"";
        escape_xml(name, buf_);
        buf_ += "\">";
        next_row_ = 0;
        return Status::ok();
    }

    Status start_row(int64_t row) override {
        if (row > next_row_) {
            buf_ += "<table:table-row table:number-rows-repeated=\"" + std::to_string(row - next_row_) +
                    "\"><table:table-cell/></table:table-row>";
        }
        buf_ += "<table:table-row>";
        next_col_ = 0;
        return Status::ok();
    }

    Status put_number(int64_t row, uint32_t col, double value) override {
        (void)row;
        skip_to(col);
        char num[32];
        const auto r = std::to_chars(num, num + sizeof num, value);
        buf_ += "<table:table-cell office:value-type=\"float\" office:value=\"";
        buf_.append(num, r.ptr);
        buf_ += "\"/>";
        return Status::ok();
    }

    Status put_date(int64_t row, uint32_t col, double day, DateStyle style, bool fractions) override {
        (void)row;
        skip_to(col);
        const int type = style == DateStyle::kDate ? kTDate : style == DateStyle::kTime ? kTTime : kTDateTime;
        std::string iso = format_iso_day_value(day, type);
        if (style == DateStyle::kTime) {
            // hh:mm:ss[.fff] as a duration
            buf_ += "<table:table-cell table:style-name=\"";
            buf_ += fractions ? "ce3" : "ce2";
            buf_ += "\" office:value-type=\"time\" office:time-value=\"PT" + iso.substr(0, 2) + "H" + iso.substr(3, 2) +
                    "M" + iso.substr(6) + "S\"/>";
            return Status::ok();
        }
        if (iso.size() < 10 || iso[4] != '-')
            return failure(Error::kBadValue, "variable " + vars()[col].name + " holds a date (" + iso +
                                                 ") outside the years a workbook holds");
        if (iso.size() > 10) iso[10] = 'T';
        buf_ += "<table:table-cell table:style-name=\"";
        buf_ += style == DateStyle::kDate ? "ce1" : fractions ? "ce5" : "ce4";
        buf_ += "\" office:value-type=\"date\" office:date-value=\"" + iso + "\"/>";
        return Status::ok();
    }

    Status put_text(int64_t row, uint32_t col, std::string_view s) override {
        (void)row;
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return failure(Error::kBadValue, "variable " + vars()[col].name +
                                                     " holds a control character, which an Open Document file "
                                                     "cannot hold");
        }
        skip_to(col);
        buf_ += "<table:table-cell office:value-type=\"string\"><text:p>";
        // A blank alone between words is itself; runs of blanks, and blanks that begin or end a
        // line, are counted in <text:s/>; a tab is <text:tab/>; a line end starts the next paragraph.
        bool line_start = true;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == ' ') {
                size_t n = 1;
                while (i + n < s.size() && s[i + n] == ' ') ++n;
                const bool line_end = i + n == s.size() || s[i + n] == '\n' || s[i + n] == '\r';
                if (n == 1 && !line_start && !line_end) buf_ += ' ';
                else buf_ += n == 1 ? std::string("<text:s/>") : "<text:s text:c=\"" + std::to_string(n) + "\"/>";
                i += n - 1;
                line_start = false;
                continue;
            }
            line_start = false;
            if (c == '\t') {
                buf_ += "<text:tab/>";
            } else if (c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
                if (c == '\r') ++i;
                buf_ += "</text:p><text:p>";
                line_start = true;
            } else if (c == '\r') {
                buf_ += "&#13;";
            } else {
                escape_xml(std::string_view(&s[i], 1), buf_);
            }
        }
        buf_ += "</text:p></table:table-cell>";
        return Status::ok();
    }

    Status end_row(int64_t row) override {
        buf_ += "</table:table-row>";
        next_row_ = row + 1;
        return buf_.size() >= (size_t{1} << 16) ? flush() : Status::ok();
    }

    Status end_sheet() override {
        if (next_row_ == 0) buf_ += "<table:table-row><table:table-cell/></table:table-row>";
        buf_ += "</table:table>";
        return flush();
    }

    Status finish_file() override {
        buf_ += "</office:spreadsheet></office:body></office:document-content>";
        Status st = flush();
        if (!st) return st;
        if (zipCloseFileInZip(zip_) != ZIP_OK) return failure(Error::kWrite, "the package cannot be completed");
        zipFile z = zip_;
        zip_ = nullptr;
        if (zipClose(z, nullptr) != ZIP_OK) return failure(Error::kWrite, "the package cannot be completed");
        return copy_spool(spool_);
    }

private:
    void skip_to(uint32_t col) {
        if (col > next_col_) {
            buf_ += col - next_col_ == 1 ? std::string("<table:table-cell/>")
                                         : "<table:table-cell table:number-columns-repeated=\"" +
                                               std::to_string(col - next_col_) + "\"/>";
        }
        next_col_ = col + 1;
    }

    Status begin_entry(const char *name, bool deflate) {
        zip_fileinfo info{};
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        info.tmz_date = {static_cast<uInt>(t.tm_sec), static_cast<uInt>(t.tm_min), static_cast<uInt>(t.tm_hour),
                         static_cast<uInt>(t.tm_mday), static_cast<uInt>(t.tm_mon), static_cast<uInt>(t.tm_year + 1900)};
        const int rc = zipOpenNewFileInZip64(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                                             deflate ? 6 : 0, 1);
        if (rc != ZIP_OK) return failure(Error::kWrite, std::string("the package's ") + name + " cannot be added");
        return Status::ok();
    }

    Status entry(const char *name, const char *content, bool deflate) {
        Status st = begin_entry(name, deflate);
        if (!st) return st;
        if (zipWriteInFileInZip(zip_, content, static_cast<unsigned>(std::strlen(content))) != ZIP_OK ||
            zipCloseFileInZip(zip_) != ZIP_OK)
            return failure(Error::kWrite, std::string("the package's ") + name + " cannot be written");
        return Status::ok();
    }

    Status flush() {
        if (!buf_.empty() && zipWriteInFileInZip(zip_, buf_.data(), static_cast<unsigned>(buf_.size())) != ZIP_OK)
            return failure(Error::kWrite, "the package's content.xml cannot be written");
        buf_.clear();
        return Status::ok();
    }

    zipFile zip_ = nullptr;
    std::FILE *spool_ = nullptr;
    std::string buf_;
    int64_t next_row_ = 0;
    uint32_t next_col_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_ods_writer() { return std::make_unique<OdsWriter>(); }

}  // namespace qxe::sheet
