// Damaged and unusual inputs through the real qx program: texts that are not valid characters,
// a record of one missing value, member names that collide or repeat, and passwords that must
// not show. Every output is read back, by qx and where possible by an independent reader.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;

std::string fixture(const std::string &name) { return std::string(QX_SOURCE_DIR) + "/tests/engine/fixtures/damaged/" + name; }

// True when every byte sequence of text is valid UTF-8.
bool valid_utf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

class DamagedInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
    }
    RunResult Qx(const std::vector<std::string> &args, const std::string &input = "")
    {
        return qx_test::run_program(kQx, args, dir_.path, env_, input);
    }
    RunResult Script(const std::string &statements)
    {
        qx_test::write_file(dir_ / "job.qxcmd", statements + "quit\n");
        return Qx({"job.qxcmd"});
    }
    std::string Get(const std::string &name) { return qx_test::read_file(dir_ / name); }
    std::vector<std::string> Listing(const std::string &sub)
    {
        std::vector<std::string> names;
        DIR *d = opendir((dir_ / sub).c_str());
        while (struct dirent *e = d != nullptr ? readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        if (d != nullptr) closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

TEST_F(DamagedInputTest, InvalidTextsNeverReachAnOutput)
{
    struct Case {
        const char *input, *output;
    };
    for (Case c : {Case{"invalid-utf8-name.sav", "name.csv"}, Case{"invalid-utf8-name.sav", "name.html"},
                   Case{"invalid-utf8-label-118.dta", "label.sav"}, Case{"invalid-utf8-name.sav", "name.sav"}}) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.output);
        RunResult r = Qx({fixture(c.input), c.output, "-y"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string out = Get(c.output);
        if (std::string(c.output).find(".sav") == std::string::npos) {
            EXPECT_TRUE(valid_utf8(out)) << out;
            EXPECT_EQ(out.find('\x7f'), std::string::npos);
        }
        // What was written reads back.
        RunResult back = Qx({c.output, "back.csv", "-y"});
        if (std::string(c.output).find(".html") != std::string::npos) continue;
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(valid_utf8(Get("back.csv")));
    }
    // An independent reader takes the SPSS file written from the damaged label.
    RunResult pspp = qx_test::run_program("/usr/bin/pspp", {"-O", "format=csv", "-o", "-", "-"}, dir_.path, env_,
                                          "GET FILE='label.sav'.\nDISPLAY DICTIONARY.\n");
    EXPECT_EQ(pspp.status, 0) << pspp.out << pspp.err;
    EXPECT_EQ(pspp.out.find("rror"), std::string::npos) << pspp.out;
}

TEST_F(DamagedInputTest, OneMissingValueIsARecordNotABlankLine)
{
    RunResult r = Qx({fixture("one-variable-missing.sav"), "one.csv", "-y"});
    ASSERT_EQ(r.status, 0) << r.err;
    RunResult back = Qx({"one.csv", "back.sav", "-y"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err.find("blank"), std::string::npos) << back.err;
    RunResult again = Script("copy back.sav again.csv -y\n");
    EXPECT_NE(again.err.find("2 cases were transferred"), std::string::npos) << again.err;
    EXPECT_EQ(Get("again.csv"), Get("one.csv"));
}

TEST_F(DamagedInputTest, MemberBatchesWriteEveryMemberOnce)
{
    ASSERT_EQ(mkdir((dir_ / "collide").c_str(), 0755), 0);
    RunResult collide = Qx({fixture("member-names-collide.xpt"), "collide/x.csv", "-t<*", "-y"});
    EXPECT_EQ(collide.status, 0) << collide.err;
    EXPECT_NE(collide.err.find("A_B_2"), std::string::npos) << collide.err;
    EXPECT_EQ(Listing("collide"), (std::vector<std::string>{"A_B.csv", "A_B_2.csv"}));

    ASSERT_EQ(mkdir((dir_ / "repeat").c_str(), 0755), 0);
    RunResult repeat = Qx({fixture("member-names-repeat.xpt"), "repeat/x.csv", "-t<*", "-y"});
    EXPECT_EQ(repeat.status, 0) << repeat.err;
    std::vector<std::string> names = Listing("repeat");
    ASSERT_EQ(names.size(), 2u) << repeat.err;
    EXPECT_NE(Get("repeat/" + names[0]), Get("repeat/" + names[1])) << "each member once, not the first twice";
}

TEST_F(DamagedInputTest, CutShortFileSaysSoAndCountsOneError)
{
    std::string csv = "id,name\n";
    for (int i = 0; i < 20000; i++) csv += std::to_string(i) + ",name" + std::to_string(i) + "\n";
    qx_test::write_file(dir_ / "in.csv", csv);
    RunResult made = Qx({"in.csv", "whole.sas7bdat", "-y"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string whole = Get("whole.sas7bdat");
    for (size_t keep : {whole.size() / 2, size_t{70000}}) {
        ASSERT_LT(keep, whole.size());
        qx_test::write_file(dir_ / "cut.sas7bdat", whole.substr(0, keep));
        RunResult r = Qx({"cut.sas7bdat", "out.csv", "-y"});
        EXPECT_EQ(r.status, 255) << "one error\n" << r.err;
        EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
        EXPECT_FALSE(qx_test::file_exists(dir_ / "out.csv"));
    }
}

TEST_F(DamagedInputTest, PasswordsInConnectionStringsNeverShow)
{
    qx_test::write_file(dir_ / "machine-settings.ini", "[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 9 8 7 6 5 4 3 2\n");
    RunResult r = Script("log using run.log\n"
                         "dbr datasource \"DSN=x;PWD=secret1;UID=me\"\n"
                         "dbr datasource\n"
                         "dbr connstr \"Driver=y;Password={se;cret2}\"\n"
                         "dbr connstr\n"
                         "dbw password secret3\n"
                         "dbw password ># pw.dat\n"
                         "log close\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = Get("run.log");
    for (const std::string &shown : {r.err, r.out, log}) {
        EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("cret2"), std::string::npos) << shown;
    }
    EXPECT_NE(r.err.find("DSN=x;PWD=********;UID=me"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(stat((dir_ / "pw.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
