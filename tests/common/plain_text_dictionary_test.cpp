// Tests of the variable list, its cursor and its checksum.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/plain_text_utils.h"

namespace {

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection), bit by bit.
unsigned xmodem(const std::string &bytes, unsigned crc = 0) {
    for (unsigned char b : bytes) {
        crc ^= static_cast<unsigned>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1);
        crc &= 0xFFFFu;
    }
    return crc;
}

TEST(Xmodem, ReferenceValue) { EXPECT_EQ(xmodem("123456789"), 0x31C3u); }

// A context over a list of records named v0, v1, ...
class VariableList : public ::testing::Test {
protected:
    void build(int n) {
        recs_.assign(static_cast<size_t>(n), variable_record{});
        std::memset(&ctx_, 0, sizeof ctx_);
        for (int i = 0; i < n; ++i) {
            std::snprintf(recs_[i].name, sizeof recs_[i].name, "v%d", i);
            recs_[i].next = i + 1 < n ? &recs_[i + 1] : nullptr;
        }
        ctx_.first = n > 0 ? &recs_[0] : nullptr;
        ctx_.count = n;
    }
    std::string names() const {
        std::string s;
        for (const variable_record *r = ctx_.first; r != nullptr; r = r->next) s += r->name;
        return s;
    }

    dictionary_context ctx_;
    std::vector<variable_record> recs_;
};

TEST_F(VariableList, GetVariableAtWalksAndMovesTheCursor) {
    build(4);
    variable_record *out = nullptr;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(get_variable_at(&ctx_, i, &out), 0);
        EXPECT_EQ(out, &recs_[i]);
        EXPECT_EQ(ctx_.cursor_index, i);
        EXPECT_EQ(ctx_.cursor_record, &recs_[i]);
    }
    // Past the end: -1, the cursor stays on the last record.
    EXPECT_EQ(get_variable_at(&ctx_, 4, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ctx_.cursor_record, &recs_[3]);
    EXPECT_EQ(get_variable_at(&ctx_, 9, &out), -1);
    EXPECT_EQ(get_variable_at(&ctx_, -1, &out), -1);

    // Backwards: a walk from the head that sets the cursor there.
    ASSERT_EQ(get_variable_at(&ctx_, 1, &out), 0);
    EXPECT_EQ(out, &recs_[1]);
    EXPECT_EQ(ctx_.cursor_index, 1);
    ASSERT_EQ(get_variable_at(&ctx_, 1, &out), 0);
    EXPECT_EQ(out, &recs_[1]);
}

TEST_F(VariableList, CursorAnswersItsIndexAndTheNext) {
    build(3);
    variable_record *out = nullptr;
    // A cursor whose index does not match the list position shows which path answered.
    ctx_.cursor_index = 7;
    ctx_.cursor_record = &recs_[0];
    ASSERT_EQ(get_variable_at(&ctx_, 7, &out), 0);
    EXPECT_EQ(out, &recs_[0]);
    ASSERT_EQ(get_variable_at(&ctx_, 8, &out), 0);
    EXPECT_EQ(out, &recs_[1]);
    EXPECT_EQ(ctx_.cursor_index, 8);

    // Without a cursor the index is counted from the head.
    ctx_.cursor_record = nullptr;
    ctx_.cursor_index = 0;
    EXPECT_EQ(get_variable_at(&ctx_, 7, &out), -1);
    ASSERT_EQ(get_variable_at(&ctx_, 0, &out), 0);
    EXPECT_EQ(out, &recs_[0]);

    build(0);
    EXPECT_EQ(get_variable_at(&ctx_, 0, &out), -1);
    EXPECT_EQ(get_variable_at(nullptr, 0, &out), -1);
    EXPECT_EQ(get_variable_at(&ctx_, 0, nullptr), -1);
}

TEST_F(VariableList, UnlinkVariable) {
    build(4);
    EXPECT_EQ(unlink_variable(&ctx_, &recs_[1]), 0);
    EXPECT_EQ(names(), "v0v2v3");
    EXPECT_EQ(ctx_.count, 3);
    EXPECT_EQ(unlink_variable(&ctx_, &recs_[0]), 0);  // the head
    EXPECT_EQ(names(), "v2v3");
    EXPECT_EQ(unlink_variable(&ctx_, &recs_[3]), 0);  // the last
    EXPECT_EQ(names(), "v2");
    EXPECT_EQ(ctx_.count, 1);
    EXPECT_EQ(unlink_variable(&ctx_, &recs_[1]), -1);  // no longer in the list
    EXPECT_EQ(ctx_.count, 1);
    EXPECT_EQ(unlink_variable(&ctx_, &recs_[2]), 0);
    EXPECT_EQ(ctx_.first, nullptr);
    EXPECT_EQ(ctx_.count, 0);
}

TEST_F(VariableList, UnlinkLeavesNoStaleCursor) {
    build(4);
    variable_record *out = nullptr;
    ASSERT_EQ(get_variable_at(&ctx_, 2, &out), 0);
    ASSERT_EQ(unlink_variable(&ctx_, &recs_[1]), 0);
    // Index 2 is now v3; index 1 is v2.
    ASSERT_EQ(get_variable_at(&ctx_, 2, &out), 0);
    EXPECT_EQ(out, &recs_[3]);
    ASSERT_EQ(get_variable_at(&ctx_, 1, &out), 0);
    EXPECT_EQ(out, &recs_[2]);
    // The cursor on the removed record itself is dropped too.
    ASSERT_EQ(unlink_variable(&ctx_, &recs_[2]), 0);
    EXPECT_EQ(ctx_.cursor_record, nullptr);
    ASSERT_EQ(get_variable_at(&ctx_, 1, &out), 0);
    EXPECT_EQ(out, &recs_[3]);
}

TEST(NumericTypeForWidth, ByDigitsAndDecimals) {
    struct Case {
        int digits;
        int decimals;
        int expected;
        int decimals_after;
    };
    const Case cases[] = {
        {1, 0, 2, 0},  {2, 0, 2, 0},  {3, 0, 3, 0},  {4, 0, 3, 0},  {5, 0, 4, 0},
        {9, 0, 4, 0},  {0, 0, 4, 0},  {-3, 0, 4, 0}, {10, 0, 6, 0}, {12, 0, 6, 0},
        {2, 2, 5, 2},  {12, 1, 5, 1}, {4, -1, 3, 0}, // a negative count becomes 0 first
    };
    for (const Case &c : cases) {
        variable_record var{};
        var.digits = c.digits;
        var.decimals = static_cast<int8_t>(c.decimals);
        EXPECT_EQ(numeric_type_for_width(&var), c.expected) << c.digits << " digits, "
                                                             << c.decimals << " decimals";
        EXPECT_EQ(var.decimals, c.decimals_after);
    }
    EXPECT_EQ(numeric_type_for_width(nullptr), -1);
}

TEST_F(VariableList, ChecksumOfASmallDictionary) {
    build(3);
    std::strcpy(recs_[0].name, "age");
    recs_[0].type = 3;  // 'i'
    std::strcpy(recs_[1].name, "when");
    recs_[1].type = 7;  // '/'
    // Second bytes of the pairs up to the pair that begins with 0; the tab changes nothing.
    static const unsigned char pairs[] = {'a', '1', 'b', '\t', 'c', 'Z', 0, 'Q', 'd', 'R'};
    recs_[1].pairs = pairs;
    std::strcpy(recs_[2].name, "x\x01y\xC3\xA9");  // non-printable bytes change nothing
    recs_[2].type = 1;  // 's'
    // The last pair's second byte is 0; the ending pair follows it.
    static const unsigned char pairs2[] = {'e', 0, 'f', '~', 0, 0};
    recs_[2].pairs = pairs2;

    const unsigned expected = xmodem("age" "i" "when" "/" "1Z" "xy" "s" "~");
    unsigned out = 0xDEADBEEF;
    EXPECT_EQ(dictionary_checksum(&ctx_, &out), &out);
    EXPECT_EQ(out, expected);

    // Fed one by one, the register carries on from variable to variable.
    unsigned crc = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(variable_checksum(&recs_[i], &crc), 0);
    EXPECT_EQ(crc, expected);
    crc = 0x12345;  // only the low 16 bits are the register
    ASSERT_EQ(variable_checksum(&recs_[0], &crc), 0);
    EXPECT_EQ(crc, xmodem("agei", 0x2345));
}

TEST_F(VariableList, ChecksumOfEveryTypeLetterAndEdgeCases) {
    build(10);
    std::string fed;
    for (int i = 0; i < 10; ++i) {
        recs_[i].type = static_cast<uint16_t>(i);
        fed += recs_[i].name;
        fed += "xsBiLfD/:-"[i];
    }
    unsigned out = 0;
    dictionary_checksum(&ctx_, &out);
    EXPECT_EQ(out, xmodem(fed));

    build(0);
    out = 99;
    EXPECT_EQ(*dictionary_checksum(&ctx_, &out), 0u);

    // A type code without a letter is refused and changes nothing.
    variable_record bad{};
    std::strcpy(bad.name, "bad");
    bad.type = 10;
    unsigned crc = 0x1234;
    EXPECT_EQ(variable_checksum(&bad, &crc), -1);
    EXPECT_EQ(crc, 0x1234u);
    EXPECT_EQ(variable_checksum(nullptr, &crc), -1);
    EXPECT_EQ(variable_checksum(&bad, nullptr), -1);
}

}  // namespace
