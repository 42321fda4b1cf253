/* command_test_support.h - fixtures shared by the tests of the commands: capturing the
 * messages and standard output of qx, a private temporary folder, and a snapshot of the
 * engine's option table that is put back after each test; statements run through the
 * command table with what they store for the next transfer cleared around each test. */
#ifndef QX_TESTS_COMMAND_TEST_SUPPORT_H
#define QX_TESTS_COMMAND_TEST_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qx/language/command_table.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"

/* While alive, every message of qx goes only into a temporary log file (quiet level 2), and
 * the errors counted since the start are known. */
class message_capture {
public:
    message_capture()
        : saved_log_(log_file), saved_quiet_(quiet_level), errors_at_start_(error_count)
    {
        file_ = tmpfile();
        log_file = file_;
        quiet_level = 2;
    }
    ~message_capture()
    {
        log_file = saved_log_;
        quiet_level = saved_quiet_;
        if (file_ != nullptr)
            fclose(file_);
    }
    message_capture(const message_capture &) = delete;
    message_capture &operator=(const message_capture &) = delete;

    /* Everything written so far. */
    std::string text() const
    {
        fflush(file_);
        std::string out;
        rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0)
            out.append(buffer, n);
        fseek(file_, 0, SEEK_END);
        return out;
    }
    int errors() const { return error_count - errors_at_start_; }

private:
    FILE *file_;
    FILE *saved_log_;
    int saved_quiet_;
    int errors_at_start_;
};

/* Runs fn with standard output sent to a temporary file and returns what it wrote. */
template <typename Fn>
std::string capture_stdout(Fn fn)
{
    fflush(stdout);
    FILE *sink = tmpfile();
    int saved = dup(fileno(stdout));
    dup2(fileno(sink), fileno(stdout));
    fn();
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string out;
    rewind(sink);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, sink)) > 0)
        out.append(buffer, n);
    fclose(sink);
    return out;
}

/* A fresh folder under the system's temporary folder, made the current folder while alive
 * and removed afterwards. */
class temp_folder {
public:
    temp_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxc_test_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr)
            path_ = name.data();
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~temp_folder()
    {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder &) = delete;
    temp_folder &operator=(const temp_folder &) = delete;

    const std::string &path() const { return path_; }

    /* Writes a file of the given size (bytes of 'x') under the folder. */
    void make_file(const std::string &name, size_t size = 0) const
    {
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        out << std::string(size, 'x');
    }

private:
    std::string path_;
    std::filesystem::path saved_;
};

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

/* Copies the state of every option record (and transfer_settings QXTS_AUTO_OPTIMIZE) and puts it back,
 * so that a test's set statements do not reach the next test. */
class option_table_snapshot {
public:
    option_table_snapshot()
    {
        for (int i = 0; i < QX_OPTION_COUNT; ++i) {
            const option_record *r = QX_GetOptionDesc(i);
            saved_.push_back({r->flags, r->value, copy(r->text), copy(r->setting)});
        }
        auto_optimize_ = program_transfer_settings.field[QXTS_AUTO_OPTIMIZE];
    }
    ~option_table_snapshot()
    {
        for (int i = 0; i < QX_OPTION_COUNT; ++i) {
            option_record *r = QX_GetOptionDesc(i);
            const saved_record &s = saved_[i];
            r->flags = s.flags;
            r->value = s.value;
            restore(&r->text, s.text);
            restore(&r->setting, s.setting);
        }
        program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] = auto_optimize_;
    }
    option_table_snapshot(const option_table_snapshot &) = delete;
    option_table_snapshot &operator=(const option_table_snapshot &) = delete;

private:
    struct saved_record {
        uint32_t flags;
        int32_t value;
        std::pair<bool, std::string> text;
        std::pair<bool, std::string> setting;
    };
    static std::pair<bool, std::string> copy(const char *text)
    {
        return text != nullptr ? std::make_pair(true, std::string(text))
                               : std::make_pair(false, std::string());
    }
    static void restore(char **slot, const std::pair<bool, std::string> &saved)
    {
        if (saved.first && *slot != nullptr && saved.second == *slot)
            return;
        QX_AssignString(slot, saved.first ? saved.second.c_str() : nullptr, 1);
    }
    std::vector<saved_record> saved_;
    int32_t auto_optimize_;
};

namespace qx_test {

/* Clears what statements store for the next transfer, before and after each test. */
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { clear_pending(); }
    void TearDown() override { clear_pending(); }
    static void clear_pending()
    {
        release_pending_text(&where_text);
        release_pending_text(&drop_keep_text);
        release_pending_text(&types_inline_text);
        types_file_name[0] = '\0';
        types_file_keep = 0;
        copy_request.cell_range[0] = '\0';
        clear_transfer_spec();
    }
};

/* The statement word with words given as strings, through the command table. */
inline int run(const char *word, std::vector<std::string> words)
{
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    return run_command(find_command(word), args.empty() ? nullptr : args.data(),
                       static_cast<int>(args.size()));
}

} // namespace qx_test

#endif
