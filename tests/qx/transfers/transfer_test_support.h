/* transfer_test_support.h - a fixture for transfers run in-process through the real engine:
 * statements parsed by the copy statement's parser and run as the dispatcher runs them, in a
 * private temporary folder, with qx's messages captured and the program-wide state of
 * transfers put back after each test. */
#ifndef QX_TESTS_TRANSFER_TEST_SUPPORT_H
#define QX_TESTS_TRANSFER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/language/questions.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_statement.h"
#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"
#include "qx/transfers/transfer.h"
#include "qx/transfers/transfer_commands.h"

namespace transfer_test {

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

/* The lines of a text, without their line ends. */
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

/* A small delimited data set: three variables, five cases. */
inline const char *people_csv()
{
    return "id,name,age\n"
           "1,Ann,34\n"
           "2,Bob,19\n"
           "3,Cid,52\n"
           "4,Dee,27\n"
           "5,Eve,61\n";
}

class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0)
            engine_env = QX_OpenEnvironment();
    }

    void SetUp() override
    {
        ASSERT_GE(engine_env, 1);
        QX_SetCallbackFunc(engine_env, QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING, nullptr, on_engine_question);
        program_info_filter.field[QXIF_CLASS_MASK] = 0x0FFFFFFF;
        QX_SetInfoCallback(engine_env, QXN_USER, &program_info_filter, 0, nullptr, on_engine_info);
        saved_settings_ = program_transfer_settings;
        program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME] = 0;
        program_transfer_settings.field[QXTS_WHERE_LIFETIME] = 0;
        program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] = 1;
        reset_state();
        folder_ = std::make_unique<temp_folder>();
        capture_ = std::make_unique<message_capture>();
    }

    void TearDown() override
    {
        capture_.reset();
        QX_CloseFiles(engine_env);
        reset_state();
        program_transfer_settings = saved_settings_;
        folder_.reset();
    }

    static void reset_state()
    {
        release_pending_text(&where_text);
        release_pending_text(&drop_keep_text);
        release_pending_text(&types_inline_text);
        types_file_name[0] = '\0';
        types_file_keep = 0;
        clear_transfer_spec();
        /* Flags that a switch sets for the rest of the run. quiet_given keeps a batch from
         * turning the console on in the middle of the test's capture. */
        copy_request.quiet_given = 1;
        copy_request.skip_failed_files = 0;
        copy_request.stdout_mode = 0;
        copy_request.pause_at_end = 0;
        break_flag = 0;
        overwrite_refused = 0;
    }

    /* Parses words as a copy statement and runs it as the dispatcher does; the transfer's
     * result, or the parser's -1. */
    int copy(std::vector<std::string> words)
    {
        std::vector<char *> args;
        for (std::string &w : words)
            args.push_back(w.data());
        int result = parse_transfer_command(args.data(), static_cast<int>(args.size()), 0);
        if (result == 0)
            result = run_transfer_command();
        clear_transfer_spec();
        return result;
    }

    std::string path(const std::string &name) const { return folder_->path() + "/" + name; }
    std::string messages() const { return capture_->text(); }
    int errors() const { return capture_->errors(); }

    std::unique_ptr<temp_folder> folder_;
    std::unique_ptr<message_capture> capture_;
    transfer_settings saved_settings_{};
};

} // namespace transfer_test

#endif
