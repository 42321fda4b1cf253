// Little-endian fields of the binary workbook formats (.xls, Excel 2.1, 1-2-3, Quattro Pro):
// appended to a record being built, and read from one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace qxe::sheet {

inline void put8(std::string &b, uint32_t v) { b += static_cast<char>(v & 0xFF); }
inline void put16(std::string &b, uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}
inline void put32(std::string &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void put_double(std::string &b, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    put32(b, static_cast<uint32_t>(u));
    put32(b, static_cast<uint32_t>(u >> 32));
}
// A record: its 16-bit type and length, then `body`.
inline void put_record(std::string &b, uint32_t type, const std::string &body) {
    put16(b, type);
    put16(b, static_cast<uint32_t>(body.size()));
    b += body;
}

inline uint32_t get16(const unsigned char *p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t get32(const unsigned char *p) { return get16(p) | (get16(p + 2) << 16); }
inline double get_double(const unsigned char *p) {
    uint64_t u = get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

}  // namespace qxe::sheet
