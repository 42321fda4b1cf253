// Helpers of the fixed-format/schema and HTML tests: the shared fakes of the text drivers' tests,
// writes and whole-file reads through a driver, and a child process runner for checks done in
// Python.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/driver.h"
#include "engine/core/format_registry.h"
#include "engine/qxcodes.h"
#include "tests/engine/formats/text/text_test_fakes.h"

extern char **environ;

namespace text_output_test {

using namespace qxe;

using text_test::Files;
using text_test::Options;
using text_test::slurp;
using text_test::TempDir;

// A driver context over the options and files of a test, collecting warnings.
struct Context {
    Options options;
    Files files;
    EncodingCounters counters;
    std::vector<std::string> warnings, infos;
    std::string input_charset, output_charset;
    bool write_schema = false;
    DriverContext make() {
        DriverContext ctx;
        ctx.input_charset = input_charset;
        ctx.output_charset = output_charset;
        ctx.write_schema = write_schema;
        ctx.options = &options;
        ctx.counters = &counters;
        ctx.files = &files;
        counters.substitutions_left = 100;
        ctx.warn = [this](const std::string &t) { warnings.push_back(t); };
        ctx.info = [this](const std::string &t) { infos.push_back(t); };
        return ctx;
    }
};

// One value as the tests compare them: missing code, number or string.
struct Value {
    uint8_t missing = kPresent;
    double number = 0.0;
    std::string text;
    bool is_string = false;

    static Value num(double v) { return Value{kPresent, v, {}, false}; }
    static Value str(std::string s) { return Value{kPresent, 0.0, std::move(s), true}; }
    static Value miss(uint8_t code = kSysMissing) { return Value{code, 0.0, {}, false}; }
    bool operator==(const Value &o) const {
        if (missing != o.missing) return false;
        if (missing != kPresent) return true;
        return is_string ? text == o.text : number == o.number;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Value &v) {
    if (v.missing != kPresent) return os << "<missing " << int(v.missing) << ">";
    if (v.is_string) return os << '"' << v.text << '"';
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v.number);
    return os << buf;
}

using Rows = std::vector<std::vector<Value>>;

// Fills a batch with rows of values for the variables of dict (strings for string targets).
inline RecordBatch make_batch(const Dictionary &dict, const Rows &rows) {
    RecordBatch b(dict.vars.size(), rows.size() + 1);
    for (const auto &row : rows) {
        size_t r = b.add_row();
        for (size_t c = 0; c < row.size(); ++c) {
            const Value &v = row[c];
            if (v.missing != kPresent) b.set_missing(r, c, v.missing);
            else if (v.is_string) b.set_string(r, c, v.text);
            else b.set_number(r, c, v.number);
        }
    }
    return b;
}

inline Variable var(const std::string &name, int target, int width, int decimals = 0, const std::string &label = "") {
    Variable v;
    v.name = v.input_name = name;
    v.target_type = target;
    v.source_type = target == kTString ? kVString
                    : target == kTDate ? kVDate
                    : target == kTTime ? kVTime
                    : target == kTDateTime ? kVDateTime
                                           : kVNumber;
    v.width = width;
    v.decimals = decimals;
    v.label = label;
    return v;
}

// Writes rows through the writer of `code` (in batches of `per_batch` rows); the status of the
// first failing call.
inline Status write_all(int code, const std::string &path, const Dictionary &dict, const Rows &rows, Context &c,
                        size_t per_batch = 1000) {
    const FormatEntry *d = find_format(code);
    if (d == nullptr || !d->make_writer) return Status::error(Error::kNotSupported, "no writer for code " + std::to_string(code));
    DriverContext ctx = c.make();
    auto w = d->make_writer();
    Status st = w->open(path, dict, ctx);
    std::vector<int> cols(dict.vars.size());
    for (size_t i = 0; i < cols.size(); ++i) cols[i] = static_cast<int>(i);
    for (size_t at = 0; st && at < rows.size(); at += per_batch) {
        Rows part(rows.begin() + static_cast<long>(at),
                  rows.begin() + static_cast<long>(std::min(rows.size(), at + per_batch)));
        st = w->write(make_batch(dict, part), cols, ctx);
    }
    if (st) st = w->finish(ctx);
    c.files.close_all();
    return st;
}

// Everything a test wants to see of one read.
struct Table {
    Status status;
    Dictionary dict;
    Rows rows;
};

inline Table read_all(int code, const std::string &path, Context &c, size_t batch_rows = 1000) {
    Table t;
    const FormatEntry *d = find_format(code);
    if (d == nullptr || !d->open_reader) {
        t.status = Status::error(Error::kNotSupported, "no reader for code " + std::to_string(code));
        return t;
    }
    DriverContext ctx = c.make();
    auto r = d->open_reader(path, ctx, t.status);
    if (!t.status) return t;
    t.status = r->read_dictionary(t.dict, ctx);
    if (!t.status) return t;
    RecordBatch b(t.dict.vars.size(), batch_rows);
    while (true) {
        b.clear();
        int64_t n = r->read(b, ctx, t.status);
        if (n < 0) return t;
        for (size_t row = 0; row < b.rows(); ++row) {
            std::vector<Value> vals;
            for (size_t col = 0; col < t.dict.vars.size(); ++col) {
                const Cell &cell = b.cell(row, col);
                if (cell.missing != kPresent) vals.push_back(Value::miss(cell.missing));
                else if (t.dict.vars[col].target_type == kTString) vals.push_back(Value::str(std::string(b.string(cell))));
                else vals.push_back(Value::num(cell.number));
            }
            t.rows.push_back(std::move(vals));
        }
        if (n == 0) break;
    }
    return t;
}

// Runs a program with arguments (no shell); its exit status and what it wrote to standard output
// and standard error.
inline int run_program(const std::vector<std::string> &argv, std::string &output) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    output.clear();
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace text_output_test
