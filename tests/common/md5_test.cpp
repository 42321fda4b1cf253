// MD5 digests, checked against the RFC's test suite and the md5sum program.
#include "common/md5.h"

#include "common/hex_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hex_of(const unsigned char digest[16]) {
    char hex[33];
    return lower(bytes_to_hex(digest, hex, 16));
}

// Digest of data fed in pieces of the given sizes, cycled; one piece of everything when empty.
std::string md5_of(const std::string &data, const std::vector<int> &pieces = {}) {
    md5_ctx ctx;
    md5_init(&ctx);
    if (pieces.empty()) {
        md5_update(&ctx, data.data(), static_cast<int>(data.size()));
    } else {
        std::size_t at = 0;
        for (std::size_t i = 0; at < data.size(); ++i) {
            const std::size_t n = std::min<std::size_t>(pieces[i % pieces.size()], data.size() - at);
            md5_update(&ctx, data.data() + at, static_cast<int>(n));
            at += n;
        }
    }
    unsigned char digest[16];
    md5_final(&ctx, digest);
    return hex_of(digest);
}

// A temporary file, removed when it goes out of scope.
struct TempFile {
    TempFile() {
        path = ::testing::TempDir() + "qx_md5_XXXXXX";
        fd = mkstemp(path.data());
    }
    ~TempFile() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
    std::string path;
    int fd = -1;
};

// What the md5sum program says about the file at path.
std::string md5sum_of_file(const std::string &path) {
    const std::string command = "md5sum < '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    if (!got || status != 0 || std::strlen(line) < 32) return "md5sum failed";
    return std::string(line, 32);
}

std::string md5sum_of(const std::string &data) {
    TempFile file;
    if (file.fd < 0) return "no temporary file";
    if (write(file.fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        return "write failed";
    return md5sum_of_file(file.path);
}

TEST(Md5, RfcTestSuite) {
    struct Case { const char *text, *digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &k : cases) EXPECT_EQ(md5_of(k.text), k.digest) << k.text;
    EXPECT_EQ(md5_of("abc", {1}), md5_of("abc"));
}

TEST(Md5, AgreesWithMd5sumAroundBlockBoundaries) {
    const std::vector<std::vector<int>> feeds = {{}, {1}, {3}, {7, 13}, {63, 1, 65}};
    for (std::size_t length : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
        std::string data;
        for (std::size_t i = 0; i < length; ++i) data += static_cast<char>((i * 31 + 7) & 0xFF);
        const std::string expected = md5sum_of(data);
        ASSERT_EQ(expected.size(), 32u) << expected;
        for (const auto &pieces : feeds)
            EXPECT_EQ(md5_of(data, pieces), expected) << "length " << length << ", " << pieces.size() << " piece sizes";
    }
}

TEST(Md5, LargeFileInChunksAgreesWithMd5sum) {
    TempFile file;
    ASSERT_GE(file.fd, 0);
    // 5 MB plus a few bytes of xorshift output.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    std::vector<unsigned char> block(1 << 16);
    const std::size_t total = 5 * 1024 * 1024 + 37;
    for (std::size_t written = 0; written < total;) {
        for (unsigned char &b : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<unsigned char>(x >> 32);
        }
        const std::size_t n = std::min(block.size(), total - written);
        ASSERT_EQ(write(file.fd, block.data(), n), static_cast<ssize_t>(n));
        written += n;
    }

    FILE *in = std::fopen(file.path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    md5_ctx ctx;
    md5_init(&ctx);
    std::vector<unsigned char> chunk(4099);  // odd size: blocks straddle the chunks
    std::size_t got, read_total = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        md5_update(&ctx, chunk.data(), static_cast<int>(got));
        read_total += got;
    }
    std::fclose(in);
    ASSERT_EQ(read_total, total);
    unsigned char digest[16];
    md5_final(&ctx, digest);
    EXPECT_EQ(hex_of(digest), md5sum_of_file(file.path));
}

TEST(Md5, NothingToAppendLeavesContextUnchanged) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, "partial", 7);
    md5_ctx before;
    std::memcpy(&before, &ctx, sizeof ctx);
    md5_update(&ctx, "xyz", 0);
    md5_update(&ctx, "xyz", -1);
    md5_update(&ctx, nullptr, 5);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    md5_update(nullptr, "xyz", 3);
    md5_final(nullptr, nullptr);
}

TEST(Md5, BitCountCarriesIntoHighWord) {
    md5_ctx ctx;
    md5_init(&ctx);
    ctx.count[0] = 0xFFFFFFF8u;  // one byte short of 2^29 bytes fed in
    md5_update(&ctx, "x", 1);
    EXPECT_EQ(ctx.count[0], 0u);
    EXPECT_EQ(ctx.count[1], 1u);
}

}  // namespace
