#include "engine/formats/stata/dta_records.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace qxe::stata {
namespace {

// The largest values that are numbers; above them lie ".", then ".a" to ".z".
constexpr int8_t kMaxByte = 100;
constexpr int16_t kMaxInt = 32740;
constexpr int32_t kMaxLong = 2147483620;
constexpr int32_t kMaxFloatBits = 0x7effffff;
constexpr int64_t kMaxDoubleBits = 0x7fdfffffffffffffLL;
constexpr int8_t kDotByte = 101;
constexpr int16_t kDotInt = 32741;
constexpr int32_t kDotLong = 2147483621;
constexpr int32_t kDotFloatBits = 0x7f000000;
constexpr int32_t kFloatABits = 0x7f000800;
constexpr int64_t kDotDoubleBits = 0x7fe0000000000000LL;
constexpr int64_t kDoubleABits = 0x7fe0010000000000LL;

template <class T>
T load(const unsigned char *p, bool msf) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if (msf) {
        unsigned char b[sizeof v];
        std::memcpy(b, p, sizeof v);
        for (size_t i = 0; i < sizeof v / 2; ++i) std::swap(b[i], b[sizeof v - 1 - i]);
        std::memcpy(&v, b, sizeof v);
    }
    return v;
}

// The missing code of a value above the largest number: "." itself, or the letter counted from
// ".a". Beyond ".z" the count is taken as readstat takes it, a character wrapped to a byte that
// reads as a tag when it is a letter or '_' and as "." otherwise.
uint8_t missing_of(int64_t steps_from_a, bool is_dot) {
    if (is_dot) return kSysMissing;
    const char tag = static_cast<char>(static_cast<int64_t>('a') + steps_from_a);
    if (tag >= 'a' && tag <= 'z') return static_cast<uint8_t>(kMissingA + (tag - 'a'));
    if (tag >= 'A' && tag <= 'Z') return static_cast<uint8_t>(kMissingA + (tag - 'A'));
    if (tag == '_') return kMissingUnderscore;
    return kSysMissing;
}

// A Stata integer of type T at `p`: its value in `v`, or false with its missing code in `missing`
// when it lies above the largest number `max` (`dot` being "." itself).
template <class T>
bool integer_value(const unsigned char *p, bool msf, T max, T dot, double &v, uint8_t &missing) {
    const T x = load<T>(p, msf);
    if (x > max) {
        missing = missing_of(static_cast<int64_t>(x) - dot - 1, x == dot);
        return false;
    }
    v = x;
    return true;
}

}  // namespace

void DtaRecordDecoder::operator()(const unsigned char *records, size_t n, RecordBatch &batch) const {
    for (size_t r = 0; r < n; ++r) {
        const unsigned char *record = records + r * length_;
        const size_t row = batch.add_row();
        for (size_t c = 0; c < columns_.size(); ++c) {
            const DtaColumn &col = columns_[c];
            const unsigned char *p = record + col.offset;
            double v = 0.0;
            uint8_t missing = kPresent;
            switch (col.code) {
                case 65530:  // byte
                    if (!integer_value<int8_t>(p, msf_, kMaxByte, kDotByte, v, missing)) {
                        batch.set_missing(row, c, missing);
                        continue;
                    }
                    break;
                case 65529:  // int
                    if (!integer_value<int16_t>(p, msf_, kMaxInt, kDotInt, v, missing)) {
                        batch.set_missing(row, c, missing);
                        continue;
                    }
                    break;
                case 65528:  // long
                    if (!integer_value<int32_t>(p, msf_, kMaxLong, kDotLong, v, missing)) {
                        batch.set_missing(row, c, missing);
                        continue;
                    }
                    break;
                case 65527: {  // float
                    const auto bits = load<int32_t>(p, msf_);
                    if (bits > kMaxFloatBits) {
                        batch.set_missing(row, c, missing_of((static_cast<int64_t>(bits) - kFloatABits) >> 11,
                                                             bits <= kDotFloatBits));
                        continue;
                    }
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    v = f;
                    break;
                }
                case 65526: {  // double
                    const auto bits = load<int64_t>(p, msf_);
                    if (bits > kMaxDoubleBits) {
                        batch.set_missing(row, c, missing_of((bits - kDoubleABits) >> 40, bits <= kDotDoubleBits));
                        continue;
                    }
                    std::memcpy(&v, &bits, sizeof v);
                    break;
                }
                case DtaRecordDecoder::kStrL: continue;
                default: {  // str#: the text up to its first NUL, without the spaces that end it
                    size_t len = col.code;
                    const char *s = reinterpret_cast<const char *>(p);
                    if (const void *nul = std::memchr(s, '\0', len)) len = static_cast<size_t>(static_cast<const char *>(nul) - s);
                    while (len > 0 && s[len - 1] == ' ') --len;
                    batch.set_string(row, c, std::string_view(s, len));
                    continue;
                }
            }
            v = rstat::to_engine_value(col.kind, v);
            if (std::isfinite(v)) batch.set_number(row, c, v);
        }
    }
}

}  // namespace qxe::stata
