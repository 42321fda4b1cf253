// Hexadecimal text of byte strings.
#include "common/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(BytesToHex, UpperCaseHighHalfFirst) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    char out[7];
    EXPECT_EQ(bytes_to_hex(bytes, out, 3), out);
    EXPECT_STREQ(out, "00AB7F");
}

TEST(BytesToHex, EveryByteValueInExactlySizedBuffer) {
    unsigned char bytes[256];
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<unsigned char>(i);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", i);
        expected += two;
    }
    std::unique_ptr<char[]> out(new char[2 * 256 + 1]);
    EXPECT_EQ(bytes_to_hex(bytes, out.get(), 256), expected);
}

TEST(BytesToHex, NothingToWriteGivesEmptyText) {
    const unsigned char bytes[] = {0x12};
    for (int n : {0, -1, -100}) {
        char out[4] = "xyz";
        EXPECT_EQ(bytes_to_hex(bytes, out, n), out);
        EXPECT_STREQ(out, "") << n;
    }
    char out[4] = "xyz";
    EXPECT_STREQ(bytes_to_hex(nullptr, out, 2), "");
    EXPECT_EQ(bytes_to_hex(bytes, nullptr, 1), nullptr);
}

}  // namespace
