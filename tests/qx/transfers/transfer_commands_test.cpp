// Tests of the statements that prepare transfers: types, range, and the copy request's output
// variant.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/pending_settings.h"
#include "qx/transfers/transfer_commands.h"

using qx_test::CommandsTest;
using qx_test::run;

namespace {

// Runs the types and range statements and output_is_variant, and checks the global state they set
// or read: types_file_name, types_file_keep and copy_request. That state outlives each statement,
// so within a test the order of steps matters and later checks build on what earlier statements
// left.
TEST_F(CommandsTest, TypesFileStatement)
{
    temp_folder folder;
    folder.make_file("t.txt");
    {
        message_capture capture;
        EXPECT_EQ(run("types", {"t.txt", "KEEP"}), 0);
        EXPECT_STREQ(types_file_name, "t.txt");
        EXPECT_EQ(types_file_keep, 1);
        EXPECT_EQ(capture.errors(), 0);
    }
    {
        message_capture capture;
        run("types", {"Clear"});
        EXPECT_STREQ(types_file_name, "");
        EXPECT_EQ(types_file_keep, 0);
        EXPECT_EQ(capture.errors(), 0);
    }
    // File names are matched by case, so T.TXT is not found, though the words KEEP and Clear pass
    // in any case tried here. A lone inline is taken as a file name. The 300-character name is
    // checked only for its single error.
    struct { std::vector<std::string> words; const char *shown; } failures[] = {
        {{"missing.txt"}, "Cannot Find Type File: missing.txt\n"},
        {{"T.TXT"}, "Cannot Find Type File: T.TXT\n"},
        {{"inline"}, "Cannot Find Type File: inline\n"},
        {{"t.txt", "kep"}, "Expecting 'keep' found: kep\n"},
        {{std::string(300, 'n')}, nullptr},
    };
    for (const auto &f : failures) {
        types_file_keep = 0;
        message_capture capture;
        run("types", f.words);
        EXPECT_EQ(capture.errors(), 1) << f.words[0];
        if (f.shown != nullptr) {
            EXPECT_EQ(capture.text(), f.shown);
        }
        EXPECT_EQ(types_file_keep, 0);
    }
    // Clear emptied the name earlier, so this t.txt was stored by the "t.txt kep" case, even
    // though its second word was refused.
    EXPECT_STREQ(types_file_name, "t.txt"); // a refused name leaves the last good one
}

TEST_F(CommandsTest, RangeSetsTheCellRangeWithinItsSize)
{
    message_capture capture;
    run("range", {"A1:C10"});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    run("range", {});
    EXPECT_STREQ(copy_request.cell_range, "A1:C10");
    EXPECT_EQ(capture.errors(), 0);
    // 259 characters is the longest range accepted; one more is refused whole, not cut short, and
    // the former range stays.
    run("range", {std::string(259, 'r')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    run("range", {std::string(260, 'x')});
    EXPECT_EQ(std::string(copy_request.cell_range), std::string(259, 'r'));
    EXPECT_EQ(capture.errors(), 1);
}

TEST(OutputIsVariant, FollowsTheOutputRowsFlag)
{
    // Static, because copy_request keeps a pointer to the row.
    static const format_entry plain = {"dta", "stata", "Stata", 30, FMT_AUTO_OPTIMIZE};
    static const format_entry variant = {"dta", "stata/se", "Stata/SE", 30, FMT_VARIANT};
    copy_request.output_row = nullptr;
    EXPECT_EQ(output_is_variant(), 0);
    copy_request.output_row = &plain;
    EXPECT_EQ(output_is_variant(), 0);
    copy_request.output_row = &variant;
    EXPECT_EQ(output_is_variant(), 1);
    // Cleared while the variant row is still set, so the 0 below can only come from the clearing.
    clear_transfer_spec();
    EXPECT_EQ(output_is_variant(), 0);
}

} // namespace
