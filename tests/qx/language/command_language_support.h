/* command_language_support.h - fixtures shared by the tests of the statement reader, the
 * command files and the macros: a scratch folder, a captured log and a clean program state. */
#ifndef QX_TESTS_COMMAND_LANGUAGE_SUPPORT_H
#define QX_TESTS_COMMAND_LANGUAGE_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qx/language/command_files.h"
#include "qx/transfers/copy_request.h"
#include "qx/language/log_file.h"
#include "qx/language/macros.h"
#include "qx/language/messages.h"
#include "qx/program/qx_globals.h"
#include "qx/language/questions.h"
#include "qx/language/statement_loop.h"
#include "qx/language/statement_reader.h"

namespace qx_test {

inline void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

/* A clean state of the command language in a scratch folder that is the current folder; the
 * log file captures the messages and statement echoes, the console gets none of them. */
class CommandLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qx_lang_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        init_input_stack();
        clear_macros();
        delimiter_mode = 0;
        options_file_active = 0;
        profile_active = 0;
        no_timing = 0;
        saved_quiet_ = quiet_level;
        quiet_level = 2;
        log_file = tmpfile();
        ASSERT_NE(log_file, nullptr);
        errors_at_start_ = error_count;
    }

    void TearDown() override
    {
        close_all_command_files();
        init_input_stack();
        clear_macros();
        delimiter_mode = 0;
        options_file_active = 0;
        profile_active = 0;
        if (log_file)
            fclose(log_file);
        log_file = nullptr;
        quiet_level = saved_quiet_;
        if (chdir(old_cwd_) != 0)
            ADD_FAILURE() << "cannot return to " << old_cwd_;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    /* Everything written to the log so far. */
    std::string log_text() const
    {
        std::string text;
        fflush(log_file);
        long end = ftell(log_file);
        rewind(log_file);
        int c;
        while ((c = getc(log_file)) != EOF)
            text.push_back((char)c);
        fseek(log_file, end, SEEK_SET);
        return text;
    }

    int new_errors() const { return error_count - errors_at_start_; }

    /* The value of a user macro, or "<none>". */
    static std::string macro(const char *name)
    {
        for (macro_node *node = macro_list; node; node = node->next)
            if (strcasecmp(node->name, name) == 0)
                return node->value;
        return "<none>";
    }

    /* Runs script through the statement loop the way start-up runs the profile: outside the
     * stack, ending at its end. Returns the loop's result. */
    int run_as_profile(const std::string &script)
    {
        std::string scratch = path("profile.input");
        write_file(scratch, script);
        FILE *stream = fopen(scratch.c_str(), "rb");
        EXPECT_NE(stream, nullptr);
        if (!stream)
            return -1;
        FILE *console = current_input;
        current_input = stream;
        profile_active = 1;
        int result = command_loop(1);
        profile_active = 0;
        EXPECT_EQ(current_input, stream) << "the profile must be current again at its end";
        current_input = console;
        fclose(stream);
        return result;
    }

    std::string dir_;

private:
    char old_cwd_[4096] = "";
    int saved_quiet_ = 0;
    int errors_at_start_ = 0;
};

} // namespace qx_test

#endif
