// What the tests of our own workbook writers share: the formats with what each keeps of a sample
// data set (names, labels, a text with quotes, markup and a line end, dates, date-times, times
// with milliseconds, a missing text and an extended missing number).
#pragma once

#include <string>
#include <vector>

#include "tests/engine/formats/spreadsheet/spreadsheet_test_support.h"

namespace sheet_test {

inline double civil_day(int y, int m, int d) {
    auto civil = [](int yy, int mm, int dd) {
        yy -= mm <= 2;
        const int era = yy / 400, yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return civil(y, m, d) - civil(1899, 12, 30);
}

inline Dictionary own_sample() {
    Dictionary d;
    d.name = "Survey";
    d.vars = {var("id", kTLong), var("name", kTString, 40), var("born", kTDate), var("stamp", kTDateTime),
              var("clock", kTTime), var("score", kTDouble)};
    d.vars[1].label = "Full name";
    d.vars[5].label = "Score, in points";
    d.vars[4].decimals = 3;
    return d;
}

// The third record's text: with a line end, or a blank where a format's labels hold none.
inline const char *&own_third_text() {
    static const char *text = "Bo\xC3\xA9 \"B\" <x> &\nline";
    return text;
}

inline void own_fill(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r + 1));
    const char *names[] = {"Ann  and  Bo ", "", own_third_text()};
    if (r == 1) b.set_missing(row, 1);
    else b.set_string(row, 1, names[r % 3]);
    b.set_number(row, 2, civil_day(1980 + static_cast<int>(r), 5, 17));
    b.set_number(row, 3, civil_day(2020, 3, 5) + (14 * 3600 + 7 * 60 + 9) / 86400.0);
    b.set_number(row, 4, (8 * 3600 + 30 * 60 + 15.25) / 86400.0);
    if (r == 2) b.set_missing(row, 5, kMissingA);
    else b.set_number(row, 5, r == 0 ? 3.25 : -1e10);
}

inline const char *kOwnSampleText = "id|name|born|stamp|clock|score\n"
                                    "1|Ann  and  Bo |1980-05-17|2020-03-05 14:07:09|08:30:15.250|3.25\n"
                                    "2|.|1981-05-17|2020-03-05 14:07:09|08:30:15.250|-10000000000\n"
                                    "3|Bo\xC3\xA9 \"B\" <x> &\nline|1982-05-17|2020-03-05 14:07:09|08:30:15.250|.\n";

struct OwnFormat {
    int code;
    const char *extension;
    bool multi_sheet;
    bool line_ends;             // its texts hold line ends
    std::string expected_text;  // the sample as read back here
};

// The sample with its times in whole seconds (as freexl hands .xls times on).
inline std::string whole_seconds(std::string s) {
    for (size_t at; (at = s.find("08:30:15.250")) != std::string::npos;) s.replace(at, 12, "08:30:15");
    return s;
}

inline std::string one_line(std::string s) {
    s.replace(s.find("&\nline"), 6, "& line");
    return s;
}

inline std::vector<OwnFormat> own_formats() {
    return {
        {QXF_ODS, "ods", true, true, kOwnSampleText},
        {QXF_EXCEL97, "xls", true, true, whole_seconds(kOwnSampleText)},
        {QXF_EXCEL, "xls", false, true, kOwnSampleText},
        {QXF_123, "wk1", false, false, one_line(kOwnSampleText)},
        {QXF_QUATTRO, "wq1", false, false, one_line(kOwnSampleText)},
    };
}

// Writes the sample in the format; "" or the writer's message.
inline std::string write_own_sample(const OwnFormat &fmt, SheetFixture &f, const std::string &path) {
    own_third_text() = fmt.line_ends ? "Bo\xC3\xA9 \"B\" <x> &\nline" : "Bo\xC3\xA9 \"B\" <x> & line";
    return write_rows(*find_format(fmt.code)->make_writer(), f, path, own_sample(), 3, own_fill);
}

}  // namespace sheet_test
