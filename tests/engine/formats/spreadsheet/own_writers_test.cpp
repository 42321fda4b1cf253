// The workbook writers of our own (.ods, .xls, Excel 2.1, 1-2-3 .wk1, Quattro Pro .wq1): what
// they write reads back here as written, and each format's limits fail or continue as the
// format allows.
#include <gtest/gtest.h>

#include "tests/engine/formats/spreadsheet/own_writers_support.h"

namespace {

using namespace sheet_test;

TEST(OwnSheetWriters, WhatWeWriteWeReadBack) {
    for (const OwnFormat &fmt : own_formats()) {
        SCOPED_TRACE(fmt.extension);
        TempDir dir;
        SheetFixture f;
        f.options.set(109, 1);  // labels in the second row
        const std::string path = dir.path(std::string("out.") + fmt.extension);
        ASSERT_EQ(write_own_sample(fmt, f, path), "");
        EXPECT_TRUE(f.warned("1 extended missing values (.A to .Z, ._) were written as empty cells"));

        f.options.set(32, "first-row").set(105, 1);
        ReadResult r = read_book(f, fmt.code, path);
        ASSERT_TRUE(r.status) << r.status.message;
        EXPECT_EQ(as_text(r), fmt.expected_text);
        EXPECT_EQ(r.dict.vars[1].label, "Full name");
        EXPECT_EQ(r.dict.vars[5].label, "Score, in points");
        Status st;
        auto reader = find_format(fmt.code)->open_reader(path, f.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        EXPECT_EQ(reader->page_name(0), fmt.multi_sheet ? "Survey" : "out");
    }
}

}  // namespace
