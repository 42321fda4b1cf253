// The table of formats: one named row for each engine format code, and what the engine makes of
// a code whose format it cannot read or write.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "engine/core/format_registry.h"
#include "engine/qxengn32.h"
#include "tests/engine/api/api_test_support.h"

namespace {

using namespace qxe;

// Every engine format code that the C interface names.
const int kCodes[] = {
    QXF_123, QXF_DBASE, QXF_EXCEL, QXF_FOXPRO, QXF_GAUSS, QXF_PARADOX, QXF_QUATTRO, QXF_SAS_XPORT,
    QXF_SPSS_PORTABLE, QXF_STATA, QXF_SYSTAT, QXF_SPLUS, QXF_DELIMITED, QXF_FIXED, QXF_SAS6, QXF_SIGMAPLOT,
    QXF_SPSS, QXF_ACCESS, QXF_ODBC, QXF_RSYBASE, QXF_RORACLE, QXF_RINFORMIX, QXF_RMSSQL, QXF_MATLAB,
    QXF_STATISTICA, QXF_HTML, QXF_EPI_INFO, QXF_LIMDEP, QXF_MINESET, QXF_JMP, QXF_OSIRIS, QXF_MINITAB,
    QXF_SAS7, QXF_SPSS_PROGRAM_DATA, QXF_SAS_PROGRAM_DATA, QXF_STATA_PROGRAM_DATA, QXF_ORACLE, QXF_SQLSERVER,
    QXF_DB2, QXF_SYBASE, QXF_SCHEMA_FIXED, QXF_SCHEMA_FIXED_ALL, QXF_EXCEL97, QXF_SAS_CPORT, QXF_RDATA,
    QXF_SAS_DOS, QXF_SCHEMA_DATA, QXF_EXCEL2007, QXF_SCHEMA_DELIMITED, QXF_MATLAB7, QXF_TRIPLE_S,
    QXF_ACCESS2007, QXF_XML, QXF_JMP6, QXF_STATISTICA7, QXF_SAS9, QXF_RATS, QXF_MPLUS, QXF_ODS, QXF_DDI,
    QXF_GRETL, QXF_GENSTAT, QXF_GENSTAT15, QXF_EVIEWS, QXF_EVIEWS6,
};

TEST(TableOfFormats, HoldsOneNamedRowForEachCodeAndNoOther) {
    const std::set<int> codes(std::begin(kCodes), std::end(kCodes));
    ASSERT_EQ(codes.size(), std::size(kCodes));
    EXPECT_EQ(format_table().size(), codes.size());
    for (int code = -2; code <= 100; ++code) {
        const FormatEntry *f = find_format(code);
        ASSERT_EQ(f != nullptr, codes.count(code) == 1) << code;
        if (f == nullptr) continue;
        EXPECT_EQ(f->code, code);
        EXPECT_STRNE(f->name, "") << code;
    }
}

// A side that a format has no driver for fails at open with "<name> is not supported", before
// anything else is looked at; a code the engine does not know is named in the message.
TEST(TableOfFormats, OpeningASideWithoutADriverIsNotSupported) {
    int readers = 0, writers = 0;
    for (const FormatEntry &f : format_table()) {
        SCOPED_TRACE(f.name);
        api_test::Env env;
        const std::string message = std::string(f.name) + " is not supported";
        if (f.open_reader == nullptr) {
            EXPECT_EQ(QX_OpenInputFile(env.h, f.code, "/nonexistent/input"), -5);
            EXPECT_EQ(QX_GetErrorMsg(env.h), message);
        } else {
            ++readers;
        }
        if (f.make_writer == nullptr) {
            EXPECT_EQ(QX_OpenOutFile(env.h, f.code, "/nonexistent/output"), -5);
            EXPECT_EQ(QX_GetErrorMsg(env.h), message);
        } else {
            ++writers;
        }
    }
    EXPECT_GT(readers, 0);
    EXPECT_GT(writers, 0);

    api_test::Env env;
    EXPECT_EQ(QX_OpenInputFile(env.h, 50, "/nonexistent/input"), -1);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "Unknown input format code 50");
    EXPECT_EQ(QX_OpenOutFile(env.h, 72, "/nonexistent/output"), -1);
    EXPECT_STREQ(QX_GetErrorMsg(env.h), "Unknown output format code 72");
}

}  // namespace
