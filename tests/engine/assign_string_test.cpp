#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/qxengn32.h"

TEST(AssignString, CopiesReplacesAndClears) {
    char *slot = nullptr;
    ASSERT_EQ(QX_AssignString(&slot, "first", 1), 0);
    ASSERT_STREQ(slot, "first");
    char *old = slot;
    ASSERT_EQ(QX_AssignString(&slot, "second", 1), 0);  // frees "first"
    EXPECT_NE(slot, old);
    EXPECT_STREQ(slot, "second");
    ASSERT_EQ(QX_AssignString(&slot, nullptr, 1), 0);   // NULL text leaves the slot NULL
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(QX_AssignString(nullptr, "x", 0), -1);
}

TEST(AssignString, KeepsOldTextWhenNotOwned) {
    char owned_elsewhere[] = "static";
    char *slot = owned_elsewhere;
    ASSERT_EQ(QX_AssignString(&slot, "copy", 0), 0);  // must not free a text it does not own
    EXPECT_STREQ(slot, "copy");
    EXPECT_STREQ(owned_elsewhere, "static");
    std::free(slot);
}
