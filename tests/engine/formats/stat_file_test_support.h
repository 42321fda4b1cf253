// Scaffolding shared by the tests of the statistical-file drivers (Stata, SAS data sets and
// transport libraries, SPSS system and portable files): a driver context over fake options and
// files, variables, writing and reading whole files through a driver, and the child processes
// (python3, pandas, PSPP) the cross-checks run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/driver.h"
#include "tests/engine/formats/text/text_test_fakes.h"

namespace stat_file_test {

using namespace qxe;
using text_test::Files;
using text_test::Options;
using text_test::TempDir;

// A driver context over fake options and output files; warnings are kept.
struct Fixture {
    Options options;
    Files files;
    EncodingCounters counters;
    std::vector<std::string> warnings;
    DriverContext ctx;
    Fixture() {
        ctx.options = &options;
        ctx.files = &files;
        ctx.counters = &counters;
        ctx.warn = [this](const std::string &w) { warnings.push_back(w); };
    }
    // Whether some warning holds `part`.
    bool warned(const std::string &part) const {
        for (const std::string &w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
};

inline Variable var(const std::string &name, int target, int width = 8) {
    Variable v;
    v.input_name = v.name = name;
    v.target_type = target;
    v.source_type = target == kTString ? kVString : kVNumber;
    v.width = width;
    return v;
}

// Fills row `row` of a batch with record r.
using RowFiller = void (*)(RecordBatch &, size_t, int64_t);

// Writes `rows` records made by `fill` through `writer`, in batches of 1000, and closes the
// files. Returns "" or the first error's message.
inline std::string write_rows(Writer &writer, Fixture &f, const std::string &path, const Dictionary &d, int64_t rows,
                              RowFiller fill) {
    std::vector<int> cols;
    for (size_t i = 0; i < d.vars.size(); ++i) cols.push_back(static_cast<int>(i));
    Status st = writer.open(path, d, f.ctx);
    if (!st) return st.message;
    RecordBatch b(d.vars.size(), 1000);
    for (int64_t r = 0; r < rows; ++r) {
        fill(b, b.add_row(), r);
        if (b.full() || r + 1 == rows) {
            if (!(st = writer.write(b, cols, f.ctx))) return st.message;
            b.clear();
        }
    }
    st = writer.finish(f.ctx);
    f.files.close_all();
    return st.message;
}

// A whole file as a reader gave it.
struct ReadResult {
    Dictionary dict;
    std::vector<RecordBatch> batches;
    Status status;
    int64_t rows = 0;

    // The batch holding record r (counted over all batches) and its row there; null past the end.
    const RecordBatch *batch_of(int64_t r, size_t &row) const {
        for (const RecordBatch &b : batches) {
            if (r < static_cast<int64_t>(b.rows())) {
                row = static_cast<size_t>(r);
                return &b;
            }
            r -= static_cast<int64_t>(b.rows());
        }
        return nullptr;
    }
    // The cell of record r; an empty cell past the end.
    const Cell &cell(int64_t r, size_t col) const {
        size_t row = 0;
        if (const RecordBatch *b = batch_of(r, row)) return b->cell(row, col);
        static const Cell none{};
        return none;
    }
    // The text of record r's string cell; "<none>" past the end.
    std::string text(int64_t r, size_t col) const {
        size_t row = 0;
        const RecordBatch *b = batch_of(r, row);
        return b != nullptr ? std::string(b->string(row, col)) : "<none>";
    }
};

// Reads the dictionary and then every record of an opened reader, in batches of 3000 (fewer for
// wide records), into `out`; out.status says how it ended. A negative count without an error is
// itself an error.
inline void read_records(Reader &reader, DriverContext &ctx, ReadResult &out) {
    if (!(out.status = reader.read_dictionary(out.dict, ctx))) return;
    for (;;) {
        RecordBatch b(out.dict.vars.size(), batch_rows_for(out.dict.vars.size(), 3000));
        const int64_t n = reader.read(b, ctx, out.status);
        if (n <= 0) {
            if (n < 0 && out.status) out.status = Status::error(Error::kFailed, "negative read without a message");
            break;
        }
        out.rows += n;
        out.batches.push_back(std::move(b));
    }
}

// Every record of the file at `path`, read through the reader open(path, ctx, status) makes,
// with the fixture's options (a fixture of its own when none is given).
template <class Open>
ReadResult read_with(Open open, const std::string &path, Fixture *fixture = nullptr) {
    Fixture own;
    Fixture &f = fixture != nullptr ? *fixture : own;
    ReadResult out;
    auto reader = open(path, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

// Reads the dictionary and the first 100 records, rewinds, and reads all `rows` records again
// in batches of 100, from the first on (its first column holds 0). The reader is left at the end
// of the data; `b` is the batch it read into.
inline void expect_rewind_reads_all_again(Reader &reader, DriverContext &ctx, int64_t rows, RecordBatch &b) {
    Dictionary d;
    ASSERT_TRUE(reader.read_dictionary(d, ctx));
    b = RecordBatch(d.vars.size(), 100);
    Status st;
    ASSERT_EQ(reader.read(b, ctx, st), 100);
    ASSERT_TRUE(reader.rewind(ctx));
    int64_t total = 0;
    for (int64_t n; (n = (b.clear(), reader.read(b, ctx, st))) > 0;) {
        if (total == 0) { EXPECT_EQ(b.cell(0, 0).number, 0.0); }  // starts again at the first record
        total += n;
    }
    EXPECT_TRUE(st) << st.message;
    EXPECT_EQ(total, rows);
}

// Child processes: python3 (the Debian /usr/bin/python3, with python3-pandas) and PSPP.
inline bool have_python() { return std::system("/usr/bin/python3 -c 'import struct' >/dev/null 2>&1") == 0; }
inline bool have_pandas() { return std::system("/usr/bin/python3 -c 'import pandas' >/dev/null 2>&1") == 0; }
inline bool have_pspp() { return std::system("pspp --version >/dev/null 2>&1") == 0; }

// Runs a shell command in a temporary folder; returns what it printed, after "FAILED: " when it
// exited with an error.
inline std::string run(const std::string &command, const TempDir &dir) {
    const std::string out = dir.path("cmd.out");
    const int rc = std::system((command + " > " + out + " 2>&1").c_str());
    const std::string text = text_test::slurp(out);
    return rc == 0 ? text : "FAILED: " + text;
}

// Runs a python3 script with the given arguments, as run() does.
inline std::string run_python(const std::string &script, const TempDir &dir, const std::string &args = "") {
    const std::string py = dir.file("check.py", script);
    return run("/usr/bin/python3 " + py + (args.empty() ? "" : " " + args), dir);
}

}  // namespace stat_file_test
