// Membership of an engine format code in the fixed set of seven output formats.
#include "common/format_code_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

TEST(FormatCodeSet, ExactlySevenCodesBelong) {
    const std::set<int> members = {14, 17, 29, 41, 51, 56, 64};
    for (int code = -5; code <= 200; ++code)
        EXPECT_EQ(format_code_in_fixed_set(code), members.count(code) ? 1 : 0) << code;
    EXPECT_EQ(format_code_in_fixed_set(INT_MAX), 0);
    EXPECT_EQ(format_code_in_fixed_set(INT_MIN), 0);
}

}  // namespace
