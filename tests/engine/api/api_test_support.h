// Helpers of the tests that drive the engine through its C interface on real files: a temporary
// folder, whole-file reads and writes, an environment that closes itself, delimited input set up
// the way the programs do it, and option records changed for one test and put back after it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/qxengn32.h"
#include "tests/support/civil_days.h"

namespace api_test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qx-api-XXXXXX";
        const char *p = mkdtemp(tmpl);
        path_ = p != nullptr ? p : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

inline std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// One environment for the length of a test.
struct Env {
    int h;
    Env() : h(QX_OpenEnvironment()) {}
    ~Env() {
        QX_CloseFiles(h);
        QX_CloseEnvironment(h);
    }
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;
};

// Opens a delimited input as the programs do and reads its dictionary; returns the number of
// variables, or -100 when the open failed.
inline int open_delimited(int env, const std::string &path) {
    static transfer_settings ts{};
    QX_SetTransferSettings(env, QXF_DELIMITED, &ts, QXPH_INPUT);
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    if (QX_OpenInputFile(env, QXF_DELIMITED, path.c_str()) != 0) return -100;
    int n = QX_ReadDict(env);
    QX_SelectAllVars(env);
    return n;
}

// Day value (days since 30 December 1899) of a calendar date, computed on its own: days from the
// civil calendar, without the engine's date code.
inline double day_value(int y, int m, int d, int hour = 0, int minute = 0) {
    return test_days::day_value(y, m, d, hour, minute);
}

inline int var_index(int env, const char *name) {
    for (int i = 0;; ++i) {
        const char *n = QX_GetVarName(env, i);
        if (n == nullptr) return -1;
        if (std::string(n) == name) return i;
    }
}

// Changes an option record as a program does and puts it back afterwards: the table is shared by
// every test of the process.
class RecordChange {
public:
    explicit RecordChange(int index) : r_(QX_GetOptionDesc(index)), saved_(*r_) {}
    ~RecordChange() {
        if (owned_) std::free(r_->text);
        *r_ = saved_;
    }
    RecordChange(const RecordChange &) = delete;
    RecordChange &operator=(const RecordChange &) = delete;
    RecordChange &value(int v) {
        r_->value = v;
        return *this;
    }
    RecordChange &text(const char *t) {
        if (owned_) std::free(r_->text);
        r_->text = nullptr;
        QX_AssignString(&r_->text, t, 0);
        owned_ = true;
        return *this;
    }

private:
    option_record *r_;
    option_record saved_;
    bool owned_ = false;
};

}  // namespace api_test
