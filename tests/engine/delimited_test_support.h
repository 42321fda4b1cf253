// Helpers of the delimited-text tests: option records with the table's defaults, output files
// written in place, and whole-file reads rendered as texts for comparison.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/day_number.h"
#include "formats/delimited/delimited_driver.h"

namespace delimited_test {

using namespace qxe;

// The option records this driver reads, with the option table's defaults.
class FakeOptions : public OptionSource {
public:
    FakeOptions() {
        texts_ = {{8, "%m[/][.]%d[/][,]%y"},
                  {9, "%H:%M[:%S[.%N]][%p][[(]%3c[)]]"},
                  {10, "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]"},
                  {11, "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]"},
                  {12, "%x"},
                  {13, "%0H:%0M:%0S"},
                  {14, "%0m/%0d/%Y %0H:%0M:%0S"},
                  {17, "."},
                  {27, "none"}};
        values_ = {{15, 0}, {16, 0}, {18, '"'}, {21, 0}, {22, '.'}, {23, 0}, {24, 1930}, {25, 0}, {26, '"'},
                   {28, 1}, {38, 2}, {47, 1}, {70, 0}, {81, 1}, {82, 0}, {84, 0}, {93, 1}, {94, '?'},
                   {97, 0}, {98, 0}};
    }
    FakeOptions &set(int record, int v) {
        values_[record] = v;
        return *this;
    }
    FakeOptions &set(int record, const std::string &t) {
        texts_[record] = t;
        return *this;
    }
    int value(int record) const override {
        auto it = values_.find(record);
        return it == values_.end() ? 0 : it->second;
    }
    std::string text(int record) const override {
        auto it = texts_.find(record);
        return it == texts_.end() ? std::string() : it->second;
    }
    bool has_code(int) const override { return false; }
    int code_value(int) const override { return 0; }
    std::string code_text(int) const override { return {}; }

private:
    std::map<int, int> values_;
    std::map<int, std::string> texts_;
};

// Output files created directly at their final path.
class DirectFiles : public OutputFiles {
public:
    ~DirectFiles() override {
        for (std::FILE *f : open_) std::fclose(f);
    }
    std::FILE *create(const std::string &path, std::string &error) override {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) error = "cannot create " + path;
        else open_.push_back(f);
        return f;
    }
    bool exists(const std::string &path) const override { return std::filesystem::exists(path); }
    void close_all() {
        for (std::FILE *f : open_) std::fclose(f);
        open_.clear();
    }

private:
    std::vector<std::FILE *> open_;
};

// A temporary folder removed with its files at the end of a test.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qx-delim-XXXXXX";
        const char *d = ::mkdtemp(tmpl);
        path_ = d != nullptr ? d : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &name, const std::string &content) const {
        std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string path(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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
    const FormatDriver *drv = DriverRegistry::instance().find(18);
    if (drv == nullptr) {
        t.status = Status::error(kErrInternal, "no driver 18");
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
