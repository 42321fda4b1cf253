// Tests of the log's account line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qx/language/log_file.h"

namespace {

TEST(WindowsUser, AccountAndHostName)
{
    char user[255] = "";
    char domain[255] = "";
    uint32_t user_size = sizeof user;
    uint32_t domain_size = sizeof domain;
    ASSERT_EQ(get_windows_user(user, &user_size, domain, &domain_size), 0);
    EXPECT_GT(strlen(user), 0u);
    EXPECT_GT(strlen(domain), 0u);
    EXPECT_EQ(user_size, strlen(user));
    EXPECT_EQ(domain_size, strlen(domain));

    char tiny[1] = {'#'};
    uint32_t tiny_size = sizeof tiny;
    domain_size = sizeof domain;
    EXPECT_EQ(get_windows_user(tiny, &tiny_size, domain, &domain_size), -1);
    EXPECT_EQ(tiny[0], '#');
    EXPECT_EQ(tiny_size, 1u);
}

} // namespace
