// The option table as the programs see it through QX_GetOptionDesc, and the parsing calls they
// use on its texts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"
#include "engine/qxengn32.h"

namespace {

constexpr uint32_t kKindBits = OPT_YES_NO | OPT_INTEGER | OPT_STRING | OPT_KEYWORD | OPT_CHARACTER |
                               OPT_KEYWORD_OR_CHAR;

bool valid_name(const char *name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > 18) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

TEST(OptionTable, EveryRecordIsWellFormed) {
    std::set<std::string> names;
    for (int i = 0; i < qxe::kOptionCount; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const option_record *r = QX_GetOptionDesc(i);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->name, nullptr);
        EXPECT_TRUE(valid_name(r->name)) << r->name;
        EXPECT_TRUE(names.insert(r->name).second) << "duplicate name " << r->name;
        for (const char *word : {"list", "show", "dump-opt"}) EXPECT_STRNE(r->name, word);

        uint32_t kind = r->flags & kKindBits;
        EXPECT_NE(kind, 0u);
        EXPECT_EQ(kind & (kind - 1), 0u) << "more than one kind bit";
        EXPECT_EQ(r->flags & ~(kKindBits | OPT_HIDDEN), 0u) << "the engine sets no state bits";

        EXPECT_LE(r->group & OPT_GROUP_MASK, 8u);
        EXPECT_EQ(r->group & ~(OPT_GROUP_MASK | OPT_GROUP_NO_WRITE), 0u) << "no record uses 0x200";
        if (r->flags & OPT_HIDDEN) {
            EXPECT_EQ(r->group, OPT_GROUP_NO_WRITE);
        }
        ASSERT_NE(r->description, nullptr);
        EXPECT_STRNE(r->description, "");
        EXPECT_EQ(r->setting, nullptr);
        EXPECT_EQ(r->gui_binding, nullptr);
    }
    EXPECT_EQ(QX_GetOptionDesc(-1), nullptr);
    EXPECT_EQ(QX_GetOptionDesc(qxe::kOptionCount), nullptr);
    EXPECT_EQ(QX_GetOptionDesc(5), QX_GetOptionDesc(5)) << "one table, changed in place";
}

// Every record as the option table's documentation gives it: name, kind, group word, initial
// value (numbers, yes/no, characters and keyword indexes) and keyword list, written down from the
// documentation rather than from the engine's table, so that a record changed in the code shows.
TEST(OptionTable, RecordsAsDocumented) {
    constexpr int kText = -1;  // the initial state is a text, checked by the next test
    struct Documented {
        int index;
        const char *name;
        uint32_t flags;
        uint32_t group;
        int value;
        const char *keywords;
    };
    const Documented documented[] = {
        {0, "out-version", OPT_STRING, 0x107, kText, nullptr},
        {1, "reserved-1", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {2, "sample-seed", OPT_STRING, 0, kText, nullptr},
        {3, "read-sas-formats", OPT_YES_NO, 2, 0, nullptr},
        {4, "sas-formats-file", OPT_STRING, 2, kText, nullptr},
        {5, "write-proc-format", OPT_YES_NO, 2, 0, nullptr},
        {6, "proc-format-file", OPT_STRING, 2, kText, nullptr},
        {7, "user-missing", OPT_KEYWORD, 0, 0, "all,first,none"},
        {8, "date-format-rd", OPT_STRING, 1, kText, nullptr},
        {9, "time-format-rd", OPT_STRING, 1, kText, nullptr},
        {10, "datetime-format-rd", OPT_STRING, 1, kText, nullptr},
        {11, "scan-format-rd", OPT_STRING, 1, kText, nullptr},
        {12, "date-format-wr", OPT_STRING, 1, kText, nullptr},
        {13, "time-format-wr", OPT_STRING, 1, kText, nullptr},
        {14, "datetime-format-wr", OPT_STRING, 1, kText, nullptr},
        {15, "delimiter-rd", OPT_KEYWORD_OR_CHAR, 3, 0, "autosense,comma,tab,space,semicolon,vertbar"},
        {16, "var-names-rd", OPT_KEYWORD, 3, 0, "autosense,first-row,make-up"},
        {17, "missing-value-rd", OPT_STRING, 3, kText, nullptr},
        {18, "quote-char-rd", OPT_CHARACTER, 3, 34, nullptr},
        {19, "reserved-19", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {20, "reserved-20", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {21, "max-lines-rd", OPT_INTEGER, 3, 0, nullptr},
        {22, "decimal-point", OPT_CHARACTER, 3, 46, nullptr},
        {23, "thousands-sep", OPT_CHARACTER, 3, 0, nullptr},
        {24, "century-changeover", OPT_INTEGER, 1, 1930, nullptr},
        {25, "delimiter-wr", OPT_KEYWORD_OR_CHAR, 3, 0, "comma,tab,space,semicolon,vertbar"},
        {26, "quote-char-wr", OPT_CHARACTER, 3, 34, nullptr},
        {27, "missing-value-wr", OPT_STRING, 3, kText, nullptr},
        {28, "var-names-wr", OPT_YES_NO, 3, 1, nullptr},
        {29, "drop-keep", OPT_INTEGER, 0, 0, nullptr},
        {30, "wks-blank-rows", OPT_KEYWORD, 4, 1, "stop,skip,retain"},
        {31, "new-var-names", OPT_YES_NO, 0, 0, nullptr},
        {32, "wks-names-row", OPT_STRING, 4, kText, nullptr},
        {33, "wks-range", OPT_STRING, 4, kText, nullptr},
        {34, "no-full-paths", OPT_YES_NO, 3, 1, nullptr},
        {35, "reserved-35", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {36, "reserved-36", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {37, "reserved-37", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {38, "line-endings", OPT_KEYWORD, 3, 2, "crlf,win,unix"},
        {39, "reserved-39", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {40, "reserved-40", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {41, "reserved-41", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {42, "odbc-append", OPT_YES_NO, 5, 0, nullptr},
        {43, "reserved-43", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {44, "reserved-44", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {45, "auto-optimize", OPT_YES_NO, 0, 1, nullptr},
        {46, "reserved-46", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {47, "combine-blanks", OPT_KEYWORD, 3, 1, "off,spaces,spaces-tabs"},
        {48, "message-level", OPT_KEYWORD, 0, 1, "errors,info,verbose"},
        {49, "ignore-fmt-missing", OPT_YES_NO, 2, 0, nullptr},
        {50, "ignore-fmt-errors", OPT_YES_NO, 2, 0, nullptr},
        {51, "reserved-51", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {52, "reserved-52", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {53, "reserved-53", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {54, "reserved-54", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {55, "map-miss-extended", OPT_YES_NO, 0, 0, nullptr},
        {56, "sas-data-rep", OPT_KEYWORD, 2, 0, "native,ALPHA_TRUE64,ALPHA_VMS_32,ALPHA_VMS_64,ALPHA_IA64,HP_UX_32,HP_UX_64,INTEL_ABI,LINUX_32,MIPS_ABI,OS2,RS_6000_AIX_32,RS_6000_AIX_64,SOLARIS_32,SOLARIS_64,WINDOWS_32,WINDOWS_64"},
        {57, "formats-catalog", OPT_STRING, 2, kText, nullptr},
        {58, "formats-dataset", OPT_STRING, 2, kText, nullptr},
        {59, "r-factors", OPT_KEYWORD, 7, 1, "labels,strings"},
        {60, "reserved-60", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {61, "jmp-value-labels", OPT_YES_NO, 7, 0, nullptr},
        {62, "jmp-custom-labels", OPT_YES_NO, 7, 0, nullptr},
        {63, "preserve-tag-sets", OPT_YES_NO, 0, 0, nullptr},
        {64, "wks-concat-pages", OPT_YES_NO, 4, 0, nullptr},
        {65, "wks-missing-value", OPT_STRING, 4, kText, nullptr},
        {66, "preserve-widths", OPT_YES_NO, 3, 0, nullptr},
        {67, "matlab-dt-strings", OPT_YES_NO, 7, 0, nullptr},
        {68, "encoding-rd", OPT_STRING, 8, kText, nullptr},
        {69, "encoding-wr", OPT_STRING, 8, kText, nullptr},
        {70, "skip-encoding", OPT_YES_NO, 8, 0, nullptr},
        {71, "reserved-71", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {72, "reserved-72", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {73, "reserved-73", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {74, "reserved-74", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {75, "reserved-75", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {76, "reserved-76", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {77, "reserved-77", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {78, "reserved-78", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {79, "skip-name-encoding", OPT_YES_NO, 8, 0, nullptr},
        {80, "wks-var-names-wr", OPT_YES_NO, 4, 1, nullptr},
        {81, "file-encoding", OPT_YES_NO, 8, 1, nullptr},
        {82, "write-bom", OPT_YES_NO, 8, 0, nullptr},
        {83, "prefer-varchar", OPT_YES_NO, 5, 0, nullptr},
        {84, "transliterate", OPT_YES_NO, 8, 0, nullptr},
        {85, "r-v1-missing", OPT_YES_NO, 7, 0, nullptr},
        {86, "odbc-null-missing", OPT_YES_NO, 5, 0, nullptr},
        {87, "prefer-datetime", OPT_YES_NO, 5, 0, nullptr},
        {88, "map-miss-labels", OPT_YES_NO, 0, 0, nullptr},
        {89, "sta-vlabel-desc", OPT_YES_NO, 7, 0, nullptr},
        {90, "name-case-ci", OPT_KEYWORD, 0, 2, "lower,mixed,preserve,upper"},
        {91, "name-case-cs", OPT_KEYWORD, 0, 2, "lower,mixed,preserve,upper"},
        {92, "reserved-92", OPT_INTEGER | OPT_HIDDEN, 0x100, 0, nullptr},
        {93, "on-enc-error", OPT_KEYWORD, 8, 1, "stop,substitute"},
        {94, "subst-char", OPT_CHARACTER, 8, 63, nullptr},
        {95, "subst-limit", OPT_INTEGER, 8, 100, nullptr},
        {96, "odbc-scan-rows", OPT_INTEGER, 5, 10, nullptr},
        {97, "skip-lines-rd", OPT_INTEGER, 3, 0, nullptr},
        {98, "var-labels-rd", OPT_YES_NO, 3, 0, nullptr},
        {99, "rats-start-date", OPT_STRING, 7, kText, nullptr},
        {100, "rats-date-var", OPT_STRING, 7, kText, nullptr},
        {101, "rats-freq-start", OPT_KEYWORD, 7, 0, "daily,weekly,monthly,quarterly,annual"},
        {102, "rats-frequency", OPT_KEYWORD, 7, 0, "autosense,daily,weekly,monthly,quarterly,annual"},
        {103, "rats-date-source", OPT_KEYWORD, 7, 0, "first,specified,none"},
        {104, "ddi-agency", OPT_STRING, 6, kText, nullptr},
        {105, "wks-var-labels-rd", OPT_YES_NO, 4, 0, nullptr},
        {106, "preserve-str-width", OPT_YES_NO, 0, 0, nullptr},
        {107, "gretl-label-var", OPT_STRING, 7, kText, nullptr},
        {108, "gretl-row-labels", OPT_KEYWORD, 7, 0, "first,none,specified"},
        {109, "wks-var-labels-wr", OPT_YES_NO, 4, 0, nullptr},
        {110, "stata-strl-limit", OPT_INTEGER, 7, 32, nullptr},
        {111, "no-opt-check", OPT_YES_NO | OPT_HIDDEN, 0x100, 0, nullptr},
        {112, "preserve-num-width", OPT_YES_NO, 0, 0, nullptr},
        {113, "odbc-unicode-rd", OPT_YES_NO, 5, 1, nullptr},
        {114, "odbc-unicode-wr", OPT_YES_NO, 5, 1, nullptr},
        {115, "odbc-sess-enc-rd", OPT_STRING, 5, kText, nullptr},
        {116, "odbc-sess-enc-wr", OPT_STRING, 5, kText, nullptr},
    };
    ASSERT_EQ(sizeof documented / sizeof documented[0], static_cast<size_t>(qxe::kOptionCount));
    for (const Documented &d : documented) {
        SCOPED_TRACE("record " + std::to_string(d.index) + " " + d.name);
        const option_record *r = QX_GetOptionDesc(d.index);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, d.name);
        EXPECT_EQ(r->flags, d.flags);
        EXPECT_EQ(r->group, d.group);
        if (d.value != kText) {
            EXPECT_EQ(r->value, d.value);
        }
        if (d.keywords != nullptr) {
            ASSERT_NE(r->text, nullptr);
            std::string list = d.keywords;
            int position = 0;
            for (size_t from = 0; from <= list.size(); ++position) {
                size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                const std::string word = list.substr(from, comma - from);
                EXPECT_EQ(QX_FindKeyword(r->text, word.c_str()), position) << word;
                from = comma + 1;
            }
            EXPECT_EQ(qxe::keyword_count(r->text), position);
        }
    }
}

TEST(OptionTable, RecordsThatOthersReferenceByNameOrGroup) {
    struct Pin {
        int index;
        const char *name;
        uint32_t flags;
        uint32_t group;
    };
    const Pin pins[] = {
        {qxe::kOptOutVersion, "out-version", OPT_STRING, 0x107},
        {qxe::kOptReadQuoteChar, "quote-char-rd", OPT_CHARACTER, 3},
        {qxe::kOptDecimalPoint, "decimal-point", OPT_CHARACTER, 3},
        {qxe::kOptThousandsSep, "thousands-sep", OPT_CHARACTER, 3},
        {qxe::kOptWriteQuoteChar, "quote-char-wr", OPT_CHARACTER, 3},
        {qxe::kOptDropKeep, "drop-keep", OPT_INTEGER, 0},
        {qxe::kOptAutoOptimize, "auto-optimize", OPT_YES_NO, 0},
        {qxe::kOptReadDelimiter, "delimiter-rd", OPT_KEYWORD_OR_CHAR, 3},
        {qxe::kOptWriteDelimiter, "delimiter-wr", OPT_KEYWORD_OR_CHAR, 3},
        {qxe::kOptSasDataRep, "sas-data-rep", OPT_KEYWORD, 2},
        {qxe::kOptSubstLimit, "subst-limit", OPT_INTEGER, 8},
        {qxe::kOptNoOptCheck, "no-opt-check", OPT_YES_NO | OPT_HIDDEN, 0x100},
        {1, "reserved-1", OPT_INTEGER | OPT_HIDDEN, 0x100},
    };
    for (const Pin &p : pins) {
        const option_record *r = QX_GetOptionDesc(p.index);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, p.name) << p.index;
        EXPECT_EQ(r->flags, p.flags) << p.name;
        EXPECT_EQ(r->group, p.group) << p.name;
    }
    // The date group (word exactly 1, quoted and kept in case by the command-file writer) is the
    // seven date patterns and the century changeover, and nothing else.
    for (int i = 0; i < qxe::kOptionCount; ++i) {
        bool date = (i >= 8 && i <= 14) || i == 24;
        EXPECT_EQ(QX_GetOptionDesc(i)->group == 1, date) << i;
        EXPECT_EQ((QX_GetOptionDesc(i)->group & OPT_GROUP_MASK) == 1, date) << i;
    }
    // Record 56's list puts "native" at index 0 and the sixteen platforms at 1-16.
    const char *rep = QX_GetOptionDesc(qxe::kOptSasDataRep)->text;
    EXPECT_EQ(QX_FindKeyword(rep, "native"), 0);
    EXPECT_EQ(QX_FindKeyword(rep, "alpha_true64"), 1);
    EXPECT_EQ(QX_FindKeyword(rep, "WINDOWS_64"), 16);
    EXPECT_EQ(qxe::keyword_count(rep), 17);
}

TEST(OptionTable, InitialStateFollowsTheDefaults) {
    for (int i = 0; i < qxe::kOptionCount; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const option_record *r = QX_GetOptionDesc(i);
        switch (r->flags & kKindBits) {
        case OPT_STRING:
            // An engine-owned copy (the programs may free it), equal to the default.
            if (r->default_text == nullptr) {
                EXPECT_EQ(r->text, nullptr);
            } else {
                ASSERT_NE(r->text, nullptr);
                EXPECT_NE(r->text, r->default_text);
                EXPECT_STREQ(r->text, r->default_text);
            }
            EXPECT_EQ(r->value, 0);
            break;
        case OPT_KEYWORD:
        case OPT_KEYWORD_OR_CHAR:
            ASSERT_NE(r->text, nullptr);
            EXPECT_STREQ(r->text, qxe::option_keywords(i));
            EXPECT_EQ(r->value, QX_FindKeyword(r->text, r->default_text)) << r->default_text;
            EXPECT_GE(r->value, 0) << "the default is one of the keywords";
            break;
        case OPT_YES_NO:
            EXPECT_TRUE(std::strcmp(r->default_text, "Y") == 0 || std::strcmp(r->default_text, "N") == 0);
            EXPECT_EQ(r->value, r->default_text[0] == 'Y' ? 1 : 0);
            EXPECT_EQ(r->text, nullptr);
            break;
        default:
            EXPECT_EQ(r->text, nullptr);
            break;
        }
    }
    // Only 57 and 58 have no default.
    EXPECT_EQ(QX_GetOptionDesc(qxe::kOptFormatsCatalog)->default_text, nullptr);
    EXPECT_EQ(QX_GetOptionDesc(qxe::kOptFormatsDataset)->default_text, nullptr);

    struct Initial {
        int index;
        int value;
    };
    const Initial values[] = {
        {qxe::kOptReadQuoteChar, '"'}, {qxe::kOptDecimalPoint, '.'}, {qxe::kOptThousandsSep, 0},
        {qxe::kOptWriteQuoteChar, '"'}, {qxe::kOptSubstChar, '?'},   {qxe::kOptCenturyChangeover, 1930},
        {qxe::kOptSubstLimit, 100},     {qxe::kOptStataStrlLimit, 32}, {qxe::kOptLineEndings, 2},
        {qxe::kOptMessageLevel, 1},     {qxe::kOptWksBlankRows, 1},  {qxe::kOptNameCaseCi, 2},
        {qxe::kOptAutoOptimize, 1},     {qxe::kOptNoFullPaths, 1},   {qxe::kOptRFactors, 1},
        {qxe::kOptReadDelimiter, 0},    {qxe::kOptWriteDelimiter, 0},
    };
    for (const Initial &v : values) EXPECT_EQ(QX_GetOptionDesc(v.index)->value, v.value) << v.index;
    EXPECT_STREQ(QX_GetOptionDesc(qxe::kOptReadScanFormat)->text, QX_GetOptionDesc(qxe::kOptReadDatetimeFormat)->text);
}

TEST(ParseYesNo, SpellingsAndComplaints) {
    struct Case {
        const char *text;
        int value;
        bool valid;
    };
    const Case cases[] = {
        {"y", 1, true},      {"YES", 1, true},   {"True", 1, true},  {"oN", 1, true},   {"1", 1, true},
        {"n", 0, true},      {"No", 0, true},    {"FALSE", 0, true}, {"off", 0, true},  {"0", 0, true},
        {"", 0, false},      {"ye", 0, false},   {"yes ", 0, false}, {" y", 0, false},  {"2", 0, false},
        {"01", 0, false},    {"nope", 0, false}, {"y,", 0, false},   {"onn", 0, false}, {nullptr, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        char complaint[256];
        std::strcpy(complaint, "left over");
        EXPECT_EQ(QX_ParseYesNo(c.text, complaint, sizeof complaint), c.value);
        if (c.valid) {
            EXPECT_STREQ(complaint, "");
        } else {
            EXPECT_STRNE(complaint, "");
            EXPECT_STRNE(complaint, "left over");
            if (c.text) {
                EXPECT_NE(std::strstr(complaint, (std::string("\"") + c.text + "\"").c_str()), nullptr);
            }
        }
        EXPECT_EQ(QX_ParseYesNo(c.text, nullptr, 0), c.value) << "no complaint buffer";
    }
}

TEST(ParseYesNo, ComplaintStaysInsideItsBuffer) {
    std::string long_text(1000, 'x');
    char buf[40];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(QX_ParseYesNo(long_text.c_str(), buf, 16), 0);
    EXPECT_EQ(std::strlen(buf), 15u);
    for (size_t i = 16; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << i;

    char full[256];
    QX_ParseYesNo(long_text.c_str(), full, sizeof full);
    EXPECT_LT(std::strlen(full), sizeof full);

    // Shortening never leaves half of a UTF-8 character behind.
    std::string accented;
    for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
    for (size_t size = 2; size < 20; ++size) {
        char small[20];
        QX_ParseYesNo(accented.c_str(), small, size);
        size_t n = std::strlen(small);
        ASSERT_LT(n, size);
        if (n > 0) {
            EXPECT_NE(static_cast<unsigned char>(small[n - 1]), 0xC3) << size;
        }
    }
}

TEST(Keywords, FindMatchesWholeEntriesInAnyCase) {
    const char *list = "autosense,first-row,make-up";
    struct Case {
        const char *list;
        const char *text;
        int index;
    };
    const Case cases[] = {
        {list, "autosense", 0}, {list, "FIRST-ROW", 1}, {list, "Make-Up", 2}, {"a", "A", 0},
        {list, "first", -1},    {list, "auto", -1},     {list, "make-up ", -1}, {list, "autosense,first-row", -1},
        {list, "", -1},         {list, ",", -1},        {list, nullptr, -1},    {nullptr, "autosense", -1},
        {"", "", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QX_FindKeyword(c.list, c.text), c.index) << (c.list ? c.list : "(null)") << " / "
                                                           << (c.text ? c.text : "(null)");
}

TEST(Keywords, GetKeywordTextIsBounded) {
    const char *list = "comma,tab,space,semicolon,vertbar";
    char buf[16];
    EXPECT_EQ(QX_GetKeywordText(list, 0, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "comma");
    EXPECT_STREQ(QX_GetKeywordText(list, 4, buf, sizeof buf), "vertbar");
    for (int index : {-1, 5, 1000}) {
        std::strcpy(buf, "old");
        EXPECT_EQ(QX_GetKeywordText(list, index, buf, sizeof buf), nullptr) << index;
        EXPECT_STREQ(buf, "") << index;
    }
    EXPECT_EQ(QX_GetKeywordText(nullptr, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(QX_GetKeywordText("", 0, buf, sizeof buf), nullptr);

    // "semicolon" needs 10 bytes: it fits exactly, and is refused (not cut) one byte short.
    char tight[12];
    std::memset(tight, '#', sizeof tight);
    EXPECT_STREQ(QX_GetKeywordText(list, 3, tight, 10), "semicolon");
    std::memset(tight, '#', sizeof tight);
    EXPECT_EQ(QX_GetKeywordText(list, 3, tight, 9), nullptr);
    EXPECT_STREQ(tight, "");
    EXPECT_EQ(tight[9], '#');
    EXPECT_EQ(QX_GetKeywordText(list, 0, tight, 0), nullptr);
    EXPECT_EQ(QX_GetKeywordText(list, 0, nullptr, 10), nullptr);
}

TEST(OptionParsing, IntegersCharactersAndStrings) {
    struct IntCase {
        const char *text;
        int32_t value;
    };
    const IntCase ints[] = {
        {"42", 42},   {"  \t42abc", 42},         {"-7", -7},   {"+3", 3},          {"x1", 0},
        {"", 0},      {nullptr, 0},              {"- 5", 0},   {"1930", 1930},     {"00012", 12},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN},
    };
    for (const IntCase &c : ints) EXPECT_EQ(qxe::parse_integer(c.text), c.value) << (c.text ? c.text : "(null)");

    EXPECT_EQ(qxe::parse_character("none"), 0);
    EXPECT_EQ(qxe::parse_character("NoNe"), 0);
    EXPECT_EQ(qxe::parse_character(""), 0);
    EXPECT_EQ(qxe::parse_character(nullptr), 0);
    EXPECT_EQ(qxe::parse_character("\""), '"');
    EXPECT_EQ(qxe::parse_character("nothing"), 'n');
    EXPECT_EQ(qxe::parse_character("\xC3\xA9"), 0xC3);

    for (const char *empty : {"", "none", "NONE", "None"}) EXPECT_EQ(qxe::string_value(empty), "") << empty;
    EXPECT_EQ(qxe::string_value(nullptr), "");
    EXPECT_EQ(qxe::string_value("nonexistent"), "nonexistent");
    EXPECT_EQ(qxe::string_value(" none"), " none");

    EXPECT_EQ(qxe::parse_keyword_or_char("comma,tab", "TAB"), 1);
    EXPECT_EQ(qxe::parse_keyword_or_char("comma,tab", ";"), ';');
    EXPECT_EQ(qxe::parse_keyword_or_char("comma,tab", "\xA6"), 0xA6);
}

}  // namespace
