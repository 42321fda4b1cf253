// Very long strings whose segments hold only NUL bytes: the reader refuses the value with the
// variable and the record named, before readstat would read out of bounds. The files are made
// here byte by byte (one numeric variable and a string of 300 bytes in two segments, UTF-8),
// plain, compressed by bytes and by zlib; the same files with sound values read whole.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/spss/spss_internal.h"
#include "tests/engine/formats/stat_file_test_support.h"

namespace {

using namespace qxe;
using namespace stat_file_test;

void put32(std::string &s, int32_t v) { s.append(reinterpret_cast<const char *>(&v), 4); }
void put64(std::string &s, int64_t v) { s.append(reinterpret_cast<const char *>(&v), 8); }
void put_double(std::string &s, double v) { s.append(reinterpret_cast<const char *>(&v), 8); }

void variable(std::string &s, int32_t type, const std::string &name) {
    put32(s, 2);
    put32(s, type);
    put32(s, 0);  // no label
    put32(s, 0);  // no missing values
    const int32_t format = type == 0 ? 0x050800 : (1 << 16) | ((type > 0 ? type : 8) << 8);
    put32(s, format);
    put32(s, format);
    std::string n = name;
    n.resize(8, ' ');
    s += n;
}

// The 8-byte units of a record: the number, then 256 + 48 bytes of the string (its segments of
// 255 and 45 bytes in 32 and 6 units).
std::vector<std::string> record_units(double number, const std::string &first, const std::string &second) {
    std::vector<std::string> units;
    units.emplace_back(reinterpret_cast<const char *>(&number), 8);
    std::string a = first, b = second;
    a.resize(256, ' ');
    b.resize(48, ' ');
    for (size_t i = 0; i < a.size(); i += 8) units.push_back(a.substr(i, 8));
    for (size_t i = 0; i < b.size(); i += 8) units.push_back(b.substr(i, 8));
    return units;
}

// A whole file of the given records: compression 0 (none), 1 (bytes) or 2 (zlib).
std::string sav_file(int compression, const std::vector<std::vector<std::string>> &records) {
    std::string s = "$FL2@(#) SPSS DATA FILE test";
    s.resize(64, ' ');
    put32(s, 2);                       // layout code
    put32(s, 39);                      // units per record
    put32(s, compression);
    put32(s, 0);                       // no weight
    put32(s, static_cast<int32_t>(records.size()));
    put_double(s, 100.0);              // bias
    s += "17 Dec 2607:53:31";
    s.resize(176, ' ');
    variable(s, 0, "ID");
    variable(s, 255, "NOTE");
    for (int i = 0; i < 31; ++i) variable(s, -1, "");
    variable(s, 45, "NOTE0");
    for (int i = 0; i < 5; ++i) variable(s, -1, "");
    put32(s, 7), put32(s, 3), put32(s, 4), put32(s, 8);  // machine integers: code page 65001
    for (int32_t v : {1, 0, 0, -1, 1, 1, 2, 65001}) put32(s, v);
    const std::string vls = std::string("NOTE=00300") + '\0' + '\t';
    put32(s, 7), put32(s, 14), put32(s, 1), put32(s, static_cast<int32_t>(vls.size()));
    s += vls;
    put32(s, 999), put32(s, 0);

    std::string data;
    for (const auto &units : records) {
        if (compression == 0) {
            for (const std::string &u : units) data += u;
            continue;
        }
        for (size_t i = 0; i < units.size(); i += 8) {  // every unit as it stands (code 253)
            const size_t n = std::min<size_t>(8, units.size() - i);
            std::string codes(8, '\0');
            for (size_t k = 0; k < n; ++k) codes[k] = static_cast<char>(253);
            data += codes;
            for (size_t k = 0; k < n; ++k) data += units[i + k];
        }
    }
    if (compression != 2) return s + data;
    std::string block(compressBound(static_cast<uLong>(data.size())), '\0');
    uLongf block_len = static_cast<uLongf>(block.size());
    EXPECT_EQ(compress(reinterpret_cast<Bytef *>(block.data()), &block_len,
                       reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size())),
              Z_OK);
    block.resize(block_len);
    const int64_t header_at = static_cast<int64_t>(s.size());
    const int64_t trailer_at = header_at + 24 + static_cast<int64_t>(block.size());
    put64(s, header_at), put64(s, trailer_at), put64(s, 48);
    s += block;
    put64(s, -100), put64(s, 0), put32(s, 0x100000), put32(s, 1);  // bias, zero, block size, one block
    put64(s, header_at), put64(s, header_at + 24);  // where the block's data would stand, where it stands
    put32(s, static_cast<int32_t>(data.size())), put32(s, static_cast<int32_t>(block.size()));
    return s;
}

ReadResult read_file(const std::string &path) {
    Fixture f;
    ReadResult out;
    auto reader = spss::open_spss_reader(path, f.ctx, out.status);
    if (reader) read_records(*reader, f.ctx, out);
    return out;
}

TEST(SavLongStringCheck, SegmentsOfNulBytesAreRefusedSoundOnesRead) {
    TempDir dir;
    const std::string nul(256, '\0');  // the segment's 255 bytes and its unused last one
    const std::string text = "is a city with a note longer than the short-string limit";
    struct Case {
        const char *what;
        std::string first, second;  // the two segments of the third record, padded with blanks
        bool refused;
        std::string value;  // as read, when it is not refused
    };
    std::string padded = text;
    padded.resize(255, ' ');
    const Case cases[] = {
        {"first segment of NUL bytes", nul, text, true, ""},
        {"a byte, NUL bytes and a blank", "x" + std::string(254, '\0') + " ", std::string(48, '\0'), false, "x"},
        {"both segments NUL bytes", nul, std::string(48, '\0'), true, ""},
        {"sound value", text, "tail", false, padded + "tail"},
    };
    for (int compression : {0, 1, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", compression " + std::to_string(compression));
            const std::string path =
                dir.file("note" + std::to_string(compression) + ".sav",
                         sav_file(compression, {record_units(1, "Oslo", ""), record_units(2, text, "end"),
                                                record_units(3, c.first, c.second)}));
            ReadResult r = read_file(path);
            if (c.refused) {
                EXPECT_FALSE(r.status);
                EXPECT_NE(r.status.message.find("record 3"), std::string::npos) << r.status.message;
                EXPECT_NE(r.status.message.find("NOTE"), std::string::npos) << r.status.message;
                EXPECT_NE(r.status.message.find("NUL"), std::string::npos) << r.status.message;
            } else {
                ASSERT_TRUE(r.status) << r.status.message;
                ASSERT_EQ(r.rows, 3);
                size_t row = 0;
                const RecordBatch *b = r.batch_of(1, row);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->string(row, 1), padded + "end");
                const RecordBatch *third = r.batch_of(2, row);
                ASSERT_NE(third, nullptr);
                EXPECT_EQ(third->string(row, 1), c.value);
            }
        }
    }
}

TEST(SavLongStringCheck, DamagedReproducerFailsWithTheRecordNamed) {
    ReadResult r = read_file(std::string(QX_ENGINE_FIXTURES) + "/damaged/damaged-long-string.sav");
    EXPECT_FALSE(r.status);
    EXPECT_NE(r.status.message.find("record 4"), std::string::npos) << r.status.message;
    EXPECT_NE(r.status.message.find("note"), std::string::npos) << r.status.message;
}

}  // namespace
