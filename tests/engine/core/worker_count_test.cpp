#include "engine/core/worker_count.h"

#include <gtest/gtest.h>

namespace qxe {
namespace {

TEST(WorkerCount, SettingOverridesProcessorsOnlyWhenValid) {
    const struct {
        const char *setting;
        int processors;
        int expected;
    } cases[] = {
        {nullptr, 8, 8}, {"", 8, 8},     {"1", 8, 1},     {"4", 2, 4},    {"256", 1, 256},
        {"0", 8, 8},     {"-2", 8, 8},   {"257", 8, 8},   {"3x", 8, 8},   {" 3", 8, 8},
        {"two", 8, 8},   {nullptr, 0, 1}, {nullptr, 999, 256},
    };
    for (const auto &c : cases)
        EXPECT_EQ(worker_count_from(c.setting, c.processors), c.expected)
            << (c.setting ? c.setting : "(unset)") << " with " << c.processors << " processors";
    EXPECT_GE(worker_count(), 1);
}

}  // namespace
}  // namespace qxe
