// CRC-16 over printable ASCII.
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds text byte by byte through crc16_update_printable, which must return 0 each time, and
// compares the resulting register with fixed values.
unsigned short crc_of(const std::string &text, unsigned short start = 0) {
    unsigned short crc = start;
    for (unsigned char c : text) EXPECT_EQ(crc16_update_printable(c, &crc), 0);
    return crc;
}

TEST(Crc16, MatchesKnownCheckValues) {
    EXPECT_EQ(crc_of("123456789"), 0x31C3);         // CRC-16/XMODEM check value
    EXPECT_EQ(crc_of("A"), 0x58E5);
    EXPECT_EQ(crc_of("123456789", 0xFFFF), 0x29B1); // same table, register started at 0xFFFF
    EXPECT_EQ(crc_of(""), 0);
}

TEST(Crc16, IgnoresEverythingButPrintableAscii) {
    // Without the bytes outside 32 to 126 this is "123456789" again, hence the same 0x31C3.
    EXPECT_EQ(crc_of("1\t2\r\n34\x7F" "5\x80" "6\xC3\xA9" "78\x1F" "9\xFF"), 0x31C3);

    unsigned short crc = 0x1234;
    // 256 + '1' would change the register if the argument were cut to a byte.
    for (int c : {-1, 0, 31, 127, 128, 255, 256 + '1', 1000}) {
        EXPECT_EQ(crc16_update_printable(c, &crc), 0);
        EXPECT_EQ(crc, 0x1234) << c;
    }
    EXPECT_EQ(crc16_update_printable('a', nullptr), 0);
}

}  // namespace
