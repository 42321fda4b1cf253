// The workbook writers build their cells (or the whole package) in a temporary file and copy it
// into the output at the end: a temporary that cannot be read back fails the transfer, and no
// output is left, rather than a short file reported as written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/formats/spreadsheet/spool_copy.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "tests/engine/api/api_test_support.h"

namespace {

using api_test::Env;
using api_test::TempDir;

// Puts the write end of a pipe in place of the spool's descriptor: its reads then fail (EBADF)
// as a read of a failing disk would.
void make_unreadable(std::FILE *spool) {
    int p[2];
    if (::pipe(p) != 0) return;
    ::dup2(p[1], ::fileno(spool));
    ::close(p[0]);
    ::close(p[1]);
}

struct SeamSet {
    SeamSet() { qxe::sheet::set_spool_read_seam(make_unreadable); }
    ~SeamSet() { qxe::sheet::set_spool_read_seam(nullptr); }
};

TEST(WorkbookSpool, AFailedReadBackFailsTheOutput) {
    TempDir dir;
    const std::string csv = dir.file("in.csv");
    api_test::write_file(csv, "id,name,born\n1,Ann,2020-03-05\n2,Bo,1999-12-31\n");
    struct Case {
        int code;
        const char *name;
    };
    for (const Case &c : {Case{QXF_ODS, "out.ods"}, Case{QXF_EXCEL97, "out.xls"}, Case{QXF_EXCEL, "out2.xls"},
                          Case{QXF_123, "out.wk1"}, Case{QXF_QUATTRO, "out.wq1"}, Case{QXF_EXCEL2007, "out.xlsx"}}) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(c.name);
        Env env;
        ASSERT_EQ(QX_OpenInputFile(env.h, QXF_DELIMITED, csv.c_str()), 0) << QX_GetErrorMsg(env.h);
        ASSERT_EQ(QX_ReadDict(env.h), 3);
        ASSERT_EQ(QX_OpenOutFile(env.h, c.code, out.c_str()), 0) << QX_GetErrorMsg(env.h);
        while (QX_TransferNRecords(env.h, 100) > 0) {
        }
        {
            SeamSet seam;
            EXPECT_NE(QX_CloseFiles(env.h), 0);
        }
        EXPECT_NE(std::string(QX_GetErrorMsg(env.h)).find("a temporary file could not be read back"), std::string::npos)
            << QX_GetErrorMsg(env.h);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
