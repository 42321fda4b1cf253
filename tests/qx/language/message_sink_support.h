// The state of qx's message sink, reset around every test of the messages, the questions and
// the log statement.
#ifndef QX_TESTS_MESSAGE_SINK_SUPPORT_H
#define QX_TESTS_MESSAGE_SINK_SUPPORT_H

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/language/statement_reader.h"
#include "qx/program/qx_globals.h"
#include "engine/qxcodes.h"
#include "tests/qx/qx_capture_support.h"
#include "tests/qx/qx_process_support.h"
#include "platform/user_name.h"

namespace qx_test {

// Resets the state of the message sink around every test.
class MessageSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        close_log();
        Reset();
    }
    static void Reset()
    {
        quiet_level = 0;
        error_count = 0;
        host_mode = 0;
        overwrite_refused = 0;
        delimiter_mode = 0;
        overwrite_without_asking = 0;
        no_timing = 0;
    }
    // Opens a log in dir_ directly (not through the log statement, which writes a header).
    void OpenPlainLog()
    {
        log_path_ = dir_ / "sink.log";
        log_file = fopen(log_path_.c_str(), "w");
        ASSERT_NE(log_file, nullptr);
    }
    std::string LogText()
    {
        fflush(log_file);
        return qx_test::read_file(log_path_);
    }
    TempDir dir_;
    std::string log_path_;
};

} // namespace qx_test

#endif
