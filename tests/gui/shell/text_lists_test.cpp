/* text_lists_test.cpp - the shared word lists, indexed as their users index them. */
#include "gui/shell/text_lists.h"

#include <gtest/gtest.h>

namespace {

// Looks up the shared word lists through text_list_entry() and checks that an index outside a list
// gives null.
TEST(TextLists, EntriesByTheirUsersNumbers)
{
    // Platform numbers start at 1 but the list starts at 0, hence the "- 1": platform 16 is entry
    // 15.
    EXPECT_STREQ(text_list_entry(sas_platform_names, 1 - 1), L"ALPHA_TRUE64");
    EXPECT_STREQ(text_list_entry(sas_platform_names, 16 - 1), L"WINDOWS_64");
    EXPECT_STREQ(text_list_entry(first_specified_none_words, 1), L"specified");
    EXPECT_STREQ(text_list_entry(first_none_specified_words, 1), L"none");
    EXPECT_STREQ(text_list_entry(var_type_names, 2), L"int");
    EXPECT_STREQ(text_list_entry(var_type_names, 8), L"datetime");
    EXPECT_STREQ(text_list_entry(date_frequency_names, 0), L"Autosense from date variable");
    EXPECT_STREQ(text_list_entry(date_frequency_names, 5), L"annual");
}

TEST(TextLists, NumbersOutsideAListGiveNoEntry)
{
    EXPECT_EQ(text_list_entry(sas_platform_names, -1), nullptr);
    // One past the last platform, since 16 names fill entries 0 to 15.
    EXPECT_EQ(text_list_entry(sas_platform_names, 16), nullptr);
    EXPECT_EQ(text_list_entry(var_type_names, 9), nullptr);
}

} // namespace
