// Workbooks through the engine's C interface, as both programs use them: pages listed and chosen
// by number or name, the start page, a range ("autosense" for none), and a whole transfer into
// .xlsx and back.
#include <gtest/gtest.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "tests/engine/api/api_test_support.h"

namespace {

using api_test::Env;
using api_test::TempDir;

// qx's one-line transfer, reduced: every variable, every record.
int transfer(int env, int in_code, const std::string &in, int out_code, const std::string &out) {
    if (QX_OpenInputFile(env, in_code, in.c_str()) != 0) return -1;
    if (QX_ReadDict(env) < 1) return -2;
    if (QX_OpenOutFile(env, out_code, out.c_str()) != 0) return -3;
    while (QX_TransferNRecords(env, 100) > 0) {
    }
    return QX_CloseFiles(env);
}

TEST(WorkbookApi, PagesRangesAndATransferThroughTheInterface) {
    TempDir dir;
    const std::string csv = dir.file("in.csv"), xlsx = dir.file("out.xlsx"), back = dir.file("back.csv");
    api_test::write_file(csv, "id,name,born\n1,Ann,2020-03-05\n2,Bo,1999-12-31\n3,Cy,\n");
    Env env;
    ASSERT_EQ(transfer(env.h, QXF_DELIMITED, csv, QXF_EXCEL2007, xlsx), 0) << QX_GetErrorMsg(env.h);

    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_EXCEL, xlsx.c_str()), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(QX_FormatHasMembers(env.h), 0);
    ASSERT_EQ(QX_GetWksNPages(env.h), 1);
    char name[100];
    ASSERT_EQ(QX_GetWksPageName(env.h, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "in.csv");  // the input data set's name
    EXPECT_EQ(QX_GetWksStartPage(env.h), 0);
    EXPECT_NE(QX_SetWksPage(env.h, 1), 0);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "Worksheet Page Number is out of range");
    EXPECT_NE(QX_SetOption(env.h, QXO_SHEET_NAME, 0, "nope"), 0);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "Worksheet Page Name: nope is invalid");
    EXPECT_EQ(QX_SetOption(env.h, QXO_SHEET_NAME, 0, "in.csv"), 0);
    EXPECT_EQ(QX_SetWksRangeWithName(env.h, "autosense"), 0);  // no range
    ASSERT_EQ(QX_ReadDict(env.h), 3);
    EXPECT_EQ(QX_GetVarType(env.h, 2) & QXV_DATE, QXV_DATE);
    EXPECT_EQ(QX_CloseFiles(env.h), 0);

    ASSERT_EQ(QX_OpenInputFile(env.h, QXF_EXCEL2007, xlsx.c_str()), 0);
    ASSERT_EQ(QX_SetWksRangeWithName(env.h, "B1:B3"), 0);
    ASSERT_EQ(QX_ReadDict(env.h), 1);
    EXPECT_STREQ(QX_GetVarName(env.h, 0), "name");
    EXPECT_EQ(QX_CloseFiles(env.h), 0);

    ASSERT_EQ(transfer(env.h, QXF_EXCEL2007, xlsx, QXF_DELIMITED, back), 0) << QX_GetErrorMsg(env.h);
    EXPECT_EQ(api_test::read_file(back), "\"id\",\"name\",\"born\"\n1,\"Ann\",03/05/2020\n2,\"Bo\",12/31/1999\n3,\"Cy\",\n");
}

}  // namespace
