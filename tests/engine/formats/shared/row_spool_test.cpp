// The writers' record spool: values come back as they went in, wherever they fall in its blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/formats/shared/row_spool.h"
#include "tests/engine/formats/text/text_test_fakes.h"

namespace {

using qxe::rstat::RowSpool;
using text_test::TempDir;

// Values of sizes that make many of them straddle the spool's block edges, and one text longer
// than a whole block.
TEST(RowSpool, ValuesComeBackAcrossBlockEdges) {
    TempDir dir;
    RowSpool spool;
    ASSERT_TRUE(spool.open(dir.path("out.sav")));
    std::vector<std::string> texts;
    for (int i = 0; i < 30000; ++i) texts.push_back(std::string(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26)));
    texts[12345] = std::string(700000, 'x');
    texts[12346] = "";
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(spool.put_string(texts[i]));
        ASSERT_TRUE(spool.put_number(static_cast<uint8_t>(i % 3), static_cast<double>(i) / 7.0));
    }
    ASSERT_TRUE(spool.rewind());
    std::string text;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i % 5 == 4) {
            ASSERT_TRUE(spool.skip_string()) << i;
        } else {
            ASSERT_TRUE(spool.get_string(text)) << i;
            ASSERT_EQ(text, texts[i]) << i;
        }
        uint8_t missing = 0;
        double value = 0.0;
        if (i % 7 == 6) {
            ASSERT_TRUE(spool.skip_number()) << i;
            continue;
        }
        ASSERT_TRUE(spool.get_number(missing, value)) << i;
        EXPECT_EQ(missing, i % 3) << i;
        EXPECT_EQ(value, static_cast<double>(i) / 7.0) << i;
    }
    // Past the last value there is nothing to read.
    uint8_t missing = 0;
    double value = 0.0;
    EXPECT_FALSE(spool.get_number(missing, value));
    EXPECT_FALSE(spool.get_string(text));
}

}  // namespace
