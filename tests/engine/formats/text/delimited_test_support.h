// Helpers of the delimited-text tests: the shared fakes of the text drivers' tests, and
// whole-file reads rendered as texts for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/day_number.h"
#include "engine/core/format_registry.h"
#include "engine/formats/text/text_internal.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/text/text_test_fakes.h"

namespace delimited_test {

using namespace qxe;

using FakeOptions = text_test::Options;
using DirectFiles = text_test::Files;
using text_test::slurp;
using text_test::TempDir;

// Everything a test wants to see of one read.
struct Table {
    Status status;  // the first failure, ok when the whole file was read
    Dictionary dict;
    std::vector<std::vector<std::string>> rows;  // cells rendered by render()
    std::vector<std::vector<Cell>> cells;
    std::vector<std::string> warnings;
    EncodingCounters counters;
};

inline std::string render_day_value(double v, int target) {
    date_parts p{};
    if (day_value_to_parts(&v, &p) != 0) return "bad date";
    char buf[64];
    if (target == kTDate) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month + 1, p.mday);
    else if (target == kTTime) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month + 1, p.mday, p.hour,
                      p.minute, p.second, p.millisecond);
    return buf;
}

// Missing cells as "." or ".a"..".z" ("<na>" in strings); strings as their bytes; numbers with 17 digits; dates as ISO.
inline std::string render(const RecordBatch &b, size_t row, size_t col, const Variable &v) {
    const Cell &c = b.cell(row, col);
    if (c.missing != kPresent) {
        if (v.target_type == kTString) return "<na>";
        if (c.missing == kSysMissing) return ".";
        if (c.missing == kMissingUnderscore) return "._";
        return std::string(".") + static_cast<char>('a' + c.missing - kMissingA);
    }
    if (v.target_type == kTString) return std::string(b.string(row, col));
    if (is_date_kind(v.target_type)) return render_day_value(c.number, v.target_type);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", c.number);
    return buf;
}

inline Table read_file(const std::string &path, const FakeOptions &opts, const std::string &charset = "",
                       size_t batch_rows = 1000, int allowance = 100) {
    Table t;
    t.counters.substitutions_left = allowance;
    DriverContext ctx;
    ctx.options = &opts;
    ctx.counters = &t.counters;
    ctx.input_charset = charset;
    ctx.warn = [&t](const std::string &m) { t.warnings.push_back(m); };
    const FormatEntry *drv = find_format(QXF_DELIMITED);
    if (drv == nullptr) {
        t.status = Status::error(Error::kInternal, "no driver 18");
        return t;
    }
    Status st;
    std::unique_ptr<Reader> r = drv->open_reader(path, ctx, st);
    if (!r) {
        t.status = st;
        return t;
    }
    st = r->read_dictionary(t.dict, ctx);
    if (!st) {
        t.status = st;
        return t;
    }
    RecordBatch batch(t.dict.vars.size(), batch_rows);
    for (;;) {
        batch.clear();
        Status err;
        int64_t n = r->read(batch, ctx, err);
        if (n < 0) {
            t.status = err;
            return t;
        }
        if (n == 0) break;
        for (size_t i = 0; i < batch.rows(); ++i) {
            std::vector<std::string> row;
            std::vector<Cell> cells;
            for (size_t j = 0; j < t.dict.vars.size(); ++j) {
                row.push_back(render(batch, i, j, t.dict.vars[j]));
                cells.push_back(batch.cell(i, j));
            }
            t.rows.push_back(std::move(row));
            t.cells.push_back(std::move(cells));
        }
    }
    return t;
}

inline std::vector<std::string> names_of(const Dictionary &d) {
    std::vector<std::string> n;
    for (const auto &v : d.vars) n.push_back(v.name);
    return n;
}

// One letter per variable: N number, S string, D date, T time, M date-time.
inline std::string kinds_of(const Dictionary &d) {
    std::string k;
    for (const auto &v : d.vars) k += "SNNNNNDTM"[v.target_type];
    return k;
}

}  // namespace delimited_test
