// Tests of the text and file routines of the plain-text utility module.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/plain_text_utils.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qx-ptu-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }
    fs::path write(const std::string &name, const std::string &bytes) const {
        fs::path p = path_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    fs::path path_;
};

// Changes the current directory for the lifetime of the object.
class ChangeDir {
public:
    explicit ChangeDir(const fs::path &to) : old_(fs::current_path()) { fs::current_path(to); }
    ~ChangeDir() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(StoreDoubleAsFloat, RoundsAndReturnsInput) {
    struct Case {
        double in;
        float expected;
    };
    const Case cases[] = {
        {1.1, 1.1f},
        {-0.0, -0.0f},
        {16777217.0, 16777216.0f},  // rounded to nearest, ties to even
        {3.4028235e38, FLT_MAX},
        {3.40282356e38, FLT_MAX},   // beyond FLT_MAX but below the halfway point
        {1e300, HUGE_VALF},
        {-1e39, -HUGE_VALF},
        {1e-50, 0.0f},
    };
    for (const Case &c : cases) {
        float out = 7.0f;
        EXPECT_EQ(store_double_as_float(&out, &c.in), &c.in);
        EXPECT_EQ(out, c.expected) << c.in;
        EXPECT_EQ(std::signbit(out), std::signbit(c.expected)) << c.in;
    }
    const double nan = std::nan("");
    float out = 0.0f;
    store_double_as_float(&out, &nan);
    EXPECT_TRUE(std::isnan(out));
}

TEST(CopyText, AtMost255BytesAndNoPadding) {
    char dst[300];
    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(copy_text_255(dst, "abc"), dst);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(dst[4], 'x');  // nothing written behind the terminator

    const std::string longer(280, 'a');
    std::memset(dst, 'x', sizeof dst);
    copy_text_255(dst, longer.c_str());
    EXPECT_EQ(std::string(dst, 255), std::string(255, 'a'));
    EXPECT_EQ(dst[255], 'x');  // 255 bytes, no terminator

    const std::string exact(254, 'b');
    copy_text_255(dst, exact.c_str());
    EXPECT_EQ(std::string(dst), exact);
}

TEST(CopyText, NBytesAndTerminator) {
    char dst[16];
    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(copy_text_n(dst, "abcdef", 3), dst);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(dst[4], 'x');

    std::memset(dst, 'x', sizeof dst);
    copy_text_n(dst, "ab", 10);  // padded with zeros as strncpy does, then dst[10] = 0
    for (int i = 2; i <= 10; ++i) EXPECT_EQ(dst[i], '\0') << i;
    EXPECT_EQ(dst[11], 'x');

    copy_text_n(dst, "abc", 0);
    EXPECT_STREQ(dst, "");
    std::memset(dst, 'x', sizeof dst);
    copy_text_n(dst, "abc", -4);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(dst[1], 'x');
}

TEST(TrimTrailingBlanks, Cases) {
    struct Case {
        const char *text;
        int len;
        const char *expected;
    };
    const Case cases[] = {
        {"abc   ", 6, "abc"}, {"abc   ", 2, "ab"},  {"   ", 3, ""},    {"a b  x", 4, "a b"},
        {"ab\t", 3, "ab\t"},  {"abc", 0, ""},       {"abc", -1, ""},   {"", 0, ""},
    };
    for (const Case &c : cases) {
        char buf[16];
        std::strcpy(buf, c.text);
        char *end = trim_trailing_blanks(buf, c.len);
        EXPECT_STREQ(buf, c.expected) << '"' << c.text << "\" " << c.len;
        EXPECT_EQ(end, buf + std::strlen(c.expected));
        EXPECT_EQ(*end, '\0');
    }
}

TEST(PrefixChar, PutsCharInFrontOnce) {
    char s[255];
    std::strcpy(s, "data");
    EXPECT_EQ(prefix_char(s, '/'), s);
    EXPECT_STREQ(s, "/data");
    prefix_char(s, '/');
    EXPECT_STREQ(s, "/data");
    s[0] = '\0';
    prefix_char(s, '/');
    EXPECT_STREQ(s, "/");
    std::strcpy(s, "x");
    prefix_char(s, 0);
    EXPECT_STREQ(s, "x");
}

TEST(PrefixChar, KeepsAtMost254Characters) {
    // The text lies at the end of a 255-byte heap block, so a write past it is caught.
    for (size_t len : {252u, 253u, 254u}) {
        auto *s = static_cast<char *>(std::malloc(255));
        std::memset(s, 'a', len);
        s[len] = '\0';
        s[len - 1] = 'z';
        prefix_char(s, '/');
        const size_t expected = len + 1 > 254 ? 254 : len + 1;
        EXPECT_EQ(std::strlen(s), expected) << len;
        EXPECT_EQ(s[0], '/');
        EXPECT_EQ(s[1], 'a');
        EXPECT_EQ(s[expected - 1], len < 254 ? 'z' : 'a');
        std::free(s);
    }
}

TEST(CharInSet, RangesAndPlainCharacters) {
    struct Case {
        int c;
        const char *set;
        int expected;
    };
    const Case cases[] = {
        {'q', "a-z0-9_", 1}, {'5', "a-z0-9_", 1}, {'_', "a-z0-9_", 1}, {'a', "a-z0-9_", 1},
        {'z', "a-z0-9_", 1}, {'A', "a-z0-9_", 0}, {'-', "a-z0-9_", 0}, {'-', "a-", 1},
        {'a', "a-", 1},      {'b', "a-", 0},      {'-', "-a", 1},      {'-', "-", 1},
        {'m', "z-a", 0},     {'z', "z-a", 1},     // a reversed range holds its first end only
        {'-', "a-z", 0},     {'b', "a-c-e", 1},   {'d', "a-c-e", 0},   {'e', "a-c-e", 1},
        {'x', "", 0},        {0, "abc", 0},       {0xE9, "\xE0-\xEF", 1}, {'!', "!-!", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(char_in_set(c.c, c.set), c.expected) << "'" << char(c.c) << "' in " << c.set;
    }
    EXPECT_EQ(char_in_set('a', nullptr), 0);
}

TEST(FilterChars, ReplacesAndCuts) {
    char s[32] = "my var!x";
    char *end = filter_chars(s, 6, "a-z");
    EXPECT_STREQ(s, "my_var");
    EXPECT_EQ(end, s + 6);

    std::strcpy(s, "ab!");
    end = filter_chars(s, 10, "a-z");  // a shorter text keeps its end
    EXPECT_STREQ(s, "ab_");
    EXPECT_EQ(end, s + 3);

    std::strcpy(s, "\xC3\xA9t\xC3\xA9");  // bytes above 0x7F are outside a-z
    filter_chars(s, 31, "a-z");
    EXPECT_STREQ(s, "__t__");

    std::strcpy(s, "abc");
    EXPECT_EQ(filter_chars(s, 0, "a-z"), s);
    EXPECT_STREQ(s, "");
}

TEST(DupText, CopiesAndEmptyGivesNull) {
    const char text[] = "hello";
    char *copy = dup_text(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    std::free(copy);
    EXPECT_EQ(dup_text(""), nullptr);
    EXPECT_EQ(dup_text(nullptr), nullptr);

    char *slot = reinterpret_cast<char *>(1);
    EXPECT_EQ(dup_text_into(&slot, ""), nullptr);
    EXPECT_EQ(slot, nullptr);
    char *result = dup_text_into(&slot, "abc");
    EXPECT_EQ(result, slot);
    EXPECT_STREQ(slot, "abc");
    std::free(slot);
}

TEST(AssignTextCopy, EqualTextKeepsSlotAndOwnedOldTextIsFreed) {
    char *slot = dup_text("same");
    char *before = slot;
    assign_text_copy(&slot, "same", 1);
    EXPECT_EQ(slot, before);  // equal text: nothing happens

    assign_text_copy(&slot, "other", 1);  // the old copy is freed (the leak check sees it)
    EXPECT_STREQ(slot, "other");

    // The new text lies inside the old one: copied before the old text is freed.
    assign_text_copy(&slot, slot + 2, 1);
    EXPECT_STREQ(slot, "her");

    // Not owned: the old text stays the caller's.
    char mine[] = "mine";
    char *borrowed = mine;
    assign_text_copy(&borrowed, "new", 0);
    EXPECT_STREQ(borrowed, "new");
    EXPECT_STREQ(mine, "mine");
    std::free(borrowed);

    assign_text_copy(&slot, nullptr, 1);
    EXPECT_EQ(slot, nullptr);
    assign_text_copy(&slot, nullptr, 1);  // both NULL: equal
    EXPECT_EQ(slot, nullptr);
}

TEST(CurrentDirWithoutDrive, ShortAndTooLongDirectories) {
    TempDir tmp;
    // A room of exactly 80 bytes on the heap, so a write past it is caught.
    auto *out = static_cast<char *>(std::malloc(CURRENT_DIR_SIZE));
    {
        ChangeDir cd(tmp.path());
        EXPECT_EQ(current_dir_without_drive(out), out);
        EXPECT_EQ(fs::path(out), fs::current_path());
        EXPECT_EQ(out[0], '/');
    }

    // Deeper than 79 bytes: the directory does not fit and the text is empty.
    fs::path deep = tmp.path();
    while (deep.string().size() < 79) deep /= "abcdefghij";
    fs::create_directories(deep);
    {
        ChangeDir cd(deep);
        std::memset(out, 'x', CURRENT_DIR_SIZE);
        current_dir_without_drive(out);
        EXPECT_STREQ(out, "");
    }
    // The directory one level up is the longest that fits (79 bytes) when it has that length.
    fs::path exact = tmp.path();
    exact += "/";
    exact += std::string(79 - exact.string().size(), 'd');
    fs::create_directories(exact);
    {
        ChangeDir cd(exact);
        current_dir_without_drive(out);
        EXPECT_EQ(std::string(out), exact.string());
    }
    std::free(out);
}

TEST(RemoveFileByPath, RemovesOnce) {
    TempDir tmp;
    const fs::path p = tmp.write("gone.txt", "x");
    EXPECT_EQ(remove_file_by_path(p.c_str()), 0);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(remove_file_by_path(p.c_str()), -1);
    EXPECT_EQ(remove_file_by_path(nullptr), -1);
}

std::string read_all(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AppendLogLine, AppendsToQxLogInCurrentDirectory) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    EXPECT_EQ(append_log_line("Transfer started", 0), 0);
    EXPECT_EQ(append_log_line("Rows read: %d", 42), 0);
    EXPECT_EQ(append_log_line("Kept 100%", 0), 0);  // without an argument the text stands as is
    EXPECT_EQ(read_all(tmp.path() / "qx.log"),
              "Transfer started\nRows read: 42\nKept 100%\n");
    EXPECT_EQ(append_log_line(nullptr, 1), -1);
}

TEST(AppendLogLine, NothingWrittenWhenTheFileCannotBeOpened) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "qx.log");  // a folder in the way
    ChangeDir cd(tmp.path());
    EXPECT_EQ(append_log_line("Rows read: %d", 42), -1);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "qx.log"));
}

class FindFileInFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *d : {"a", "b", "c"}) fs::create_directory(tmp_.path() / d);
        tmp_.write("b/wanted.txt", "1");
        tmp_.write("c/wanted.txt", "2");
        fs::create_directory(tmp_.path() / "a" / "sub");
    }
    std::string dir(const char *d) const { return (tmp_.path() / d).string(); }

    TempDir tmp_;
};

TEST_F(FindFileInFolders, FirstFolderHoldingTheFile) {
    std::string list = dir("a") + ";" + dir("b") + ";" + dir("c");
    char out[600];
    EXPECT_EQ(find_file_in_folders(list.data(), "wanted.txt", 0, out, 599), 0);
    EXPECT_EQ(std::string(out), dir("b") + "/");
    EXPECT_EQ(std::strlen(list.c_str()), dir("a").size());  // split in place

    list = ";;" + dir("c") + ";" + dir("b") + ";";  // empty entries are skipped
    EXPECT_EQ(find_file_in_folders(list.data(), "wanted.txt", 4, out, 599), 0);
    EXPECT_EQ(std::string(out), dir("c") + "/");

    list = dir("a") + ";" + dir("b");  // a folder counts for mode 0
    EXPECT_EQ(find_file_in_folders(list.data(), "sub", 0, out, 599), 0);
    EXPECT_EQ(std::string(out), dir("a") + "/");
}

TEST_F(FindFileInFolders, NotFound) {
    std::string list = dir("a") + ";" + dir("b");
    char out[600] = "untouched";
    EXPECT_EQ(find_file_in_folders(list.data(), "missing.txt", 0, out, 599), -1);
    EXPECT_STREQ(out, "untouched");
    list = "";
    EXPECT_EQ(find_file_in_folders(list.data(), "wanted.txt", 0, out, 599), -1);
    EXPECT_EQ(find_file_in_folders(nullptr, "wanted.txt", 0, out, 599), -1);
}

TEST_F(FindFileInFolders, OutputCutToOutsize) {
    std::string list = dir("b");
    std::vector<char> out(9, 'x');  // outsize 8: 8 bytes and the terminator
    EXPECT_EQ(find_file_in_folders(list.data(), "wanted.txt", 0, out.data(), 8), 0);
    EXPECT_EQ(std::string(out.data()), dir("b").substr(0, 8));
}

TEST_F(FindFileInFolders, OverlongCandidateIsSkipped) {
    // folder + '/' + name needs 540 bytes or more: that folder is passed over.
    const std::string too_long = "/" + std::string(530, 'x');
    std::string list = too_long + ";" + dir("c");
    char out[600];
    EXPECT_EQ(find_file_in_folders(list.data(), "wanted.txt", 0, out, 599), 0);
    EXPECT_EQ(std::string(out), dir("c") + "/");

    // The longest candidate that fits (539 bytes and the terminator) is still tested; one
    // byte more is not.
    const std::string name = "f.txt";
    fs::path deep = tmp_.path();
    long remaining = 539 - 1 - static_cast<long>(name.size()) -
                     static_cast<long>(deep.string().size());
    while (remaining > 150) {
        deep /= std::string(100, 'd');
        remaining -= 101;
    }
    deep /= std::string(static_cast<size_t>(remaining - 1), 'p');
    ASSERT_EQ(deep.string().size() + 1 + name.size(), 539u);
    fs::create_directories(deep);
    std::ofstream(deep / name) << "3";
    std::ofstream(deep / "fg.txt") << "4";
    list = deep.string();
    EXPECT_EQ(find_file_in_folders(list.data(), name.c_str(), 0, out, 599), 0);
    EXPECT_EQ(std::string(out), deep.string() + "/");
    list = deep.string();
    EXPECT_EQ(find_file_in_folders(list.data(), "fg.txt", 0, out, 599), -1);
}

// Reads all lines of a file's bytes: each result and the text it left.
struct LineResult {
    int rc;
    std::string text;
    bool operator==(const LineResult &o) const { return rc == o.rc && text == o.text; }
};

void PrintTo(const LineResult &r, std::ostream *os) { *os << "{" << r.rc << ", \"" << r.text << "\"}"; }

std::vector<LineResult> read_lines(const TempDir &tmp, const std::string &bytes, int max,
                                   int calls) {
    const fs::path p = tmp.write("lines.txt", bytes);
    FILE *f = std::fopen(p.c_str(), "rb");
    std::vector<LineResult> results;
    if (f == nullptr) return results;
    // max + 2 bytes on the heap, so a write past them is caught.
    std::vector<char> buf(static_cast<size_t>(max) + 2);
    for (int i = 0; i < calls; ++i) {
        int len = -99;
        const int rc = read_line_from_stream(buf.data(), max, f, &len);
        if (rc == 0 || rc == -3) {
            EXPECT_EQ(static_cast<size_t>(len), std::strlen(buf.data()));
            results.push_back({rc, buf.data()});
        } else {
            results.push_back({rc, ""});
        }
    }
    std::fclose(f);
    return results;
}

TEST(ReadLineFromStream, LineEnds) {
    TempDir tmp;
    struct Case {
        std::string bytes;
        std::vector<LineResult> expected;
    };
    const Case cases[] = {
        {"a\r\nb", {{0, "a"}, {0, "b"}, {-1, ""}}},
        {"one\ntwo\n", {{0, "one"}, {0, "two"}, {-1, ""}}},
        {"x\ry\rz", {{0, "x"}, {0, "y"}, {0, "z"}, {-1, ""}}},
        {"\n\r\n\r", {{0, ""}, {0, ""}, {0, ""}, {-1, ""}}},
        {"a\r\x8a" "b\n", {{0, "a"}, {0, "b"}, {-1, ""}}},  // the low seven bits make the LF
        {"a\r", {{0, "a"}, {-1, ""}}},
        {"", {{-1, ""}, {-1, ""}}},
        {"ab\x1a" "cd\n", {{0, "ab"}, {-1, ""}, {-1, ""}}},  // Ctrl-Z ends the data for good
        {"ab\n\x1a", {{0, "ab"}, {-1, ""}}},
        {"a\r\x1a", {{0, "a"}, {-1, ""}}},
        {"t\tb\x7f\xc3\xa9\n", {{0, "t\tb\x7f\xc3\xa9"}, {-1, ""}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read_lines(tmp, c.bytes, 10, static_cast<int>(c.expected.size())), c.expected)
            << testing::PrintToString(c.bytes);
    }
}

TEST(ReadLineFromStream, OverlongLine) {
    TempDir tmp;
    // max 3: a line of 3 characters fits; 4 or more give -3 with the first 4 stored, and the
    // rest of the line follows on the next call.
    EXPECT_EQ(read_lines(tmp, "abc\nabcdefg\nxy", 3, 5),
              (std::vector<LineResult>{{0, "abc"}, {-3, "abcd"}, {0, "efg"}, {0, "xy"}, {-1, ""}}));
    EXPECT_EQ(read_lines(tmp, "abcd\n", 3, 3),
              (std::vector<LineResult>{{-3, "abcd"}, {0, ""}, {-1, ""}}));
    EXPECT_EQ(read_lines(tmp, "ab\n", 0, 4),
              (std::vector<LineResult>{{-3, "a"}, {-3, "b"}, {0, ""}, {-1, ""}}));
}

TEST(ReadLineFromStream, ReadErrorAndBadArguments) {
    TempDir tmp;
    // Reading a folder fails with a stream error.
    FILE *f = std::fopen(tmp.path().c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[12];
    int len = 0;
    EXPECT_EQ(read_line_from_stream(buf, 10, f, &len), -2);
    std::fclose(f);

    const fs::path p = tmp.write("x.txt", "abc\n");
    f = std::fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_line_from_stream(buf, -1, f, &len), -2);
    EXPECT_EQ(read_line_from_stream(nullptr, 10, f, &len), -2);
    EXPECT_EQ(read_line_from_stream(buf, 10, f, nullptr), -2);
    EXPECT_EQ(read_line_from_stream(buf, 10, f, &len), 0);  // nothing was consumed
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);
    EXPECT_EQ(read_line_from_stream(buf, 10, nullptr, &len), -2);
}

}  // namespace
