// Fakes shared by the tests of the text drivers (delimited, fixed-format with its schema, HTML):
// option records with the option table's defaults, output files written straight to their
// final paths, and a temporary folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace text_test {

using namespace qxe;

// The option records the text drivers read, with the option table's defaults (a text set to
// none reads as "", as the option table gives it).
class Options : public OptionSource {
public:
    Options() {
        texts_ = {{8, "%m[/][.]%d[/][,]%y"},
                  {9, "%H:%M[:%S[.%N]][%p][[(]%3c[)]]"},
                  {10, "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]"},
                  {11, "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]"},
                  {12, "%x"},
                  {13, "%0H:%0M:%0S"},
                  {14, "%0m/%0d/%Y %0H:%0M:%0S"},
                  {17, "."},
                  {27, ""}};
        values_ = {{15, 0}, {16, 0}, {18, '"'}, {21, 0}, {22, '.'}, {23, 0}, {24, 1930}, {25, 0}, {26, '"'},
                   {28, 1}, {34, 1}, {38, 2}, {47, 1}, {70, 0}, {81, 1}, {82, 0}, {84, 0}, {93, 1},
                   {94, '?'}, {97, 0}, {98, 0}};
    }
    Options &set(int record, int v) {
        values_[record] = v;
        return *this;
    }
    Options &set(int record, const std::string &t) {
        texts_[record] = t;
        return *this;
    }
    Options &set_code(int code, int v) {
        codes_[code] = v;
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
    bool has_code(int code) const override { return codes_.count(code) != 0; }
    int code_value(int code) const override {
        auto it = codes_.find(code);
        return it == codes_.end() ? 0 : it->second;
    }
    std::string code_text(int) const override { return {}; }

private:
    std::map<int, int> values_;
    std::map<int, std::string> texts_;
    std::map<int, int> codes_;
};

// Output files created at their final paths; closed when the test has finished writing.
class Files : public OutputFiles {
public:
    ~Files() override { close_all(); }
    std::FILE *create(const std::string &path, std::string &error) override {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) error = "cannot create " + path;
        else open_.push_back(f);
        created.push_back(path);
        return f;
    }
    bool exists(const std::string &path) const override { return std::filesystem::exists(path); }
    void close_all() {
        for (std::FILE *f : open_) std::fclose(f);
        open_.clear();
    }
    std::vector<std::string> created;

private:
    std::vector<std::FILE *> open_;
};

// A temporary folder, removed with its files at the end of a test.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qx-text-XXXXXX";
        const char *d = ::mkdtemp(tmpl);
        path_ = d != nullptr ? d : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &name, const std::string &content) const {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string path(const std::string &name) const { return path_ + "/" + name; }
    const std::string &dir() const { return path_; }

private:
    std::string path_;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace text_test
