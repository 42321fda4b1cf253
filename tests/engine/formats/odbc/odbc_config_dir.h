// The folder of a test program's own odbcinst.ini and odbc.ini. The driver manager reads
// ODBCSYSINI once per process and keeps that folder, so every test of a program that runs several
// in one process writes its configuration into this one folder, which lives as long as the
// process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace odbc_test {

// Made at the first use, removed when the process ends.
struct OdbcConfigDir {
    std::string path;
    OdbcConfigDir() {
        char pattern[] = "/tmp/qx-odbc-config-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~OdbcConfigDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

inline const std::string &odbc_config_dir() {
    static const OdbcConfigDir dir;
    return dir.path;
}

}  // namespace odbc_test
