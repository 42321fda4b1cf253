// What the statistical-file readers share: a missing input, a batch narrower than the
// dictionary, rewinding, the record count and progress, the same for every format.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/stata/stata_internal.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

using Opener = std::unique_ptr<Reader> (*)(const std::string &, DriverContext &, Status &);
using WriterMaker = std::unique_ptr<Writer> (*)();

struct Format {
    const char *name, *file;
    Opener open;
    WriterMaker make_writer;
    bool counted;  // the file says how many records it holds
};

std::unique_ptr<Reader> open_sas(const std::string &path, DriverContext &ctx, Status &st) {
    return sas::open_sas_reader(path, QXF_SAS7, ctx, st);
}
std::unique_ptr<Writer> make_sas() { return sas::make_sas_writer(9); }

const Format kFormats[] = {
    {"stata", "data.dta", stata::open_stata_reader, stata::make_stata_writer, true},
    {"sas", "data.sas7bdat", open_sas, make_sas, true},
    {"spss", "data.sav", spss::open_spss_reader, spss::make_spss_writer, true},
    {"portable", "data.por", por::open_por_reader, por::make_por_writer, false},
    {"transport", "data.xpt", xport::open_xport_reader, xport::make_xport_writer, true},
};

// Record r: its number, and a short text.
void fill(RecordBatch &b, size_t row, int64_t r) {
    b.set_number(row, 0, static_cast<double>(r));
    b.set_string(row, 1, r % 2 ? "odd" : "even");
}

std::string write_numbered(const Format &format, const std::string &path, int64_t rows) {
    Fixture f;
    f.options.set(110, 32);
    Dictionary d;
    d.vars.push_back(var("n", kTDouble));
    d.vars.push_back(var("s", kTString, 8));
    return write_rows(*format.make_writer(), f, path, d, rows, fill);
}

TEST(StatFileReaders, MissingInputIsNoAccessAndNamesThePath) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        Fixture f;
        Status st;
        const std::string path = dir.path(format.file);
        EXPECT_EQ(format.open(path, f.ctx, st), nullptr);
        EXPECT_EQ(st.code, Error::kNoAccess);
        EXPECT_NE(st.message.find(path), std::string::npos) << st.message;
        // A folder is no input either.
        EXPECT_EQ(format.open(dir.dir(), f.ctx, st), nullptr);
        EXPECT_EQ(st.code, Error::kNoAccess);
    }
}

// A batch too narrow for the dictionary is refused without losing a record; the count is known
// from the dictionary on (but for a portable file, which does not hold it), progress runs up to 1,
// and rewinding reads every record again.
TEST(StatFileReaders, NarrowBatchRewindCountAndProgress) {
    const int64_t rows = 7000;  // several batches of the data pass
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        const std::string path = dir.path(format.file);
        ASSERT_EQ(write_numbered(format, path, rows), "");
        Fixture f;
        Status st;
        auto reader = format.open(path, f.ctx, st);
        ASSERT_TRUE(reader) << st.message;
        Dictionary d;
        ASSERT_TRUE(reader->read_dictionary(d, f.ctx));
        ASSERT_EQ(d.vars.size(), 2u);
        EXPECT_EQ(reader->case_count(), format.counted ? rows : -1);

        RecordBatch narrow(1, 100);
        EXPECT_EQ(reader->read(narrow, f.ctx, st), -1);
        EXPECT_EQ(st.code, Error::kInternal);
        EXPECT_NE(st.message.find("narrower"), std::string::npos) << st.message;
        EXPECT_EQ(narrow.rows(), 0u);

        st = Status::ok();
        RecordBatch b(2, 100);
        ASSERT_EQ(reader->read(b, f.ctx, st), 100) << st.message;
        EXPECT_EQ(b.cell(0, 0).number, 0.0);  // nothing was skipped
        EXPECT_EQ(b.string(1, 1), "odd");
        const double part = reader->progress();
        EXPECT_GT(part, 0.0);
        EXPECT_LE(part, 1.0);  // a producer thread may have parsed the whole file by now

        // From the start again on a fresh reader, through the shared rewind check.
        auto again = format.open(path, f.ctx, st);
        ASSERT_TRUE(again);
        ASSERT_NO_FATAL_FAILURE(expect_rewind_reads_all_again(*again, f.ctx, rows, b));
        EXPECT_EQ(again->progress(), 1.0);
    }
}

}  // namespace
