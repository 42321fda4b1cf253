// Table-driven CRC-16 (polynomial 0x1021, MSB first) over printable ASCII.
#include "common/crc16.h"

#include "common/char_utf8.h"

#include <array>
#include <cstdint>

namespace {

// Computes the 256 remainders at compile time, then moves the caller's register on by one
// printable character per call with a single table lookup.
constexpr std::array<std::uint16_t, 256> make_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000u) != 0 ? (value << 1) ^ 0x1021u : value << 1;
        // Bits shifted above bit 15 are dropped only here; entry 1 reaches 0x8000 after seven
        // steps and 0x11021 after the eighth, stored as 0x1021.
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> crc_table = make_table();
static_assert(crc_table[1] == 0x1021 && crc_table[2] == 0x2042 && crc_table[3] == 0x3063);

}  // namespace

extern "C" int crc16_update_printable(int c, unsigned short *crc) {
    if (crc == nullptr || !is_printable_ascii(c)) return 0;
    const unsigned reg = *crc;
    *crc = static_cast<unsigned short>((reg << 8) ^ crc_table[((reg >> 8) ^ static_cast<unsigned>(c)) & 0xFFu]);
    return 0;
}
