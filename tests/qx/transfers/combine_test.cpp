// Tests of combine: files whose layouts differ appended into one output, each cell checked
// against its input; the reference file, the Filename column, drop/keep, and the failures.
// In-process through the dispatcher and the real engine, and once through the qx program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "qx/language/command_table.h"
#include "qx/transfers/combine.h"
#include "qx/commands/dir_listing.h"
#include "tests/qx/qx_process_support.h"
#include "tests/qx/transfers/transfer_test_support.h"

using namespace transfer_test;

namespace {

// Three layouts: b has the columns in another order, lacks x and adds y; c spells ID in
// capitals, has x as text (another type, so not matched), an extra fourth column and a missing
// s. The reference file a has short strings, b a longer one.
const char kA[] = "id,x,s\n1,10,aa\n2,20.5,bb\n";
const char kB[] = "s,id,y\nlongtext,3,7\n";
const char kC[] = "ID,x,s,extra\n4,abc,cc,9\n5,def,,8\n";

class CombineTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        std::filesystem::create_directory(path("in"));
        write_text(path("in/a.csv"), kA);
        write_text(path("in/b.csv"), kB);
        write_text(path("in/c.csv"), kC);
    }

    // Runs "combine words..." as the dispatcher does.
    void combine(std::vector<std::string> words)
    {
        std::vector<char *> args;
        for (std::string &w : words)
            args.push_back(w.data());
        run_command(find_command("combine"), args.data(), static_cast<int>(args.size()));
    }
};

TEST_F(CombineTest, FirstFileDefinesTheColumnsAndEveryCellComesFromItsOwnFile)
{
    combine({"in/*.csv", "out.csv", "-f+"});
    EXPECT_EQ(errors(), 0) << messages();
    EXPECT_EQ(read_text(path("out.csv")), "\"id\",\"x\",\"s\",\"Filename\"\n"
                                          "1,10,\"aa\",\"a\"\n"
                                          "2,20.5,\"bb\",\"a\"\n"
                                          "3,,\"longtext\",\"b\"\n"
                                          "4,,\"cc\",\"c\"\n"
                                          "5,,,\"c\"\n");
    // Each file is reported once per pass, the total once.
    const std::string m = messages();
    EXPECT_EQ(count_of(m, "Optimizing..."), 1) << m;
    EXPECT_EQ(count_of(m, "Writing..."), 1) << m;
    EXPECT_EQ(count_of(m, "3 variables and 2 records read from in/a.csv\n"), 2) << m;
    EXPECT_EQ(count_of(m, "3 variables and 1 records read from in/b.csv\n"), 2) << m;
    EXPECT_EQ(count_of(m, "4 variables and 2 records read from in/c.csv\n"), 2) << m;
    EXPECT_EQ(count_of(m, "5 records written to out.csv"), 1) << m;
}

// A reference file in the middle of the list is read first, through its own column map in
// both passes, and the Filename column stays last whatever each file's width.
TEST_F(CombineTest, ReferenceFileDefinesTheColumnsAndIsReadFirst)
{
    combine({"in/*.csv", "out.csv", "-f+B"});
    EXPECT_EQ(errors(), 0) << messages();
    EXPECT_EQ(read_text(path("out.csv")), "\"s\",\"id\",\"y\",\"Filename\"\n"
                                          "\"longtext\",3,7,\"b\"\n"
                                          "\"aa\",1,,\"a\"\n"
                                          "\"bb\",2,,\"a\"\n"
                                          "\"cc\",4,,\"c\"\n"
                                          ",5,,\"c\"\n");

    // Without the Filename column; the reference may be named with its folder and extension.
    combine({"in/*.csv", "out2.csv", "-fin/C.csv"});
    EXPECT_EQ(errors(), 0) << messages();
    EXPECT_EQ(read_text(path("out2.csv")), "\"ID\",\"x\",\"s\",\"extra\"\n"
                                           "4,\"abc\",\"cc\",9\n"
                                           "5,\"def\",,8\n"
                                           "3,,\"longtext\",\n"
                                           "1,,\"aa\",\n"
                                           "2,,\"bb\",\n");
}

TEST_F(CombineTest, DropKeepSelectsTheReferenceColumnsAndStaysStored)
{
    ASSERT_EQ(store_pending_text(&drop_keep_text, "keep s id"), 0);
    combine({"in/*.csv", "out.csv"});
    EXPECT_EQ(errors(), 0) << messages();
    EXPECT_EQ(read_text(path("out.csv")), "\"id\",\"s\"\n1,\"aa\"\n2,\"bb\"\n3,\"longtext\"\n"
                                          "4,\"cc\"\n5,\n");
    EXPECT_EQ(count_of(messages(), "2 variables and 2 records read from in/a.csv"), 2);
    ASSERT_NE(drop_keep_text, nullptr);

    ASSERT_EQ(store_pending_text(&drop_keep_text, "drop id x s"), 0);
    combine({"in/*.csv", "none.csv"});
    EXPECT_EQ(errors(), 1);
    EXPECT_NE(messages().find("Error: All variables were dropped"), std::string::npos);
    EXPECT_EQ(drop_keep_text, nullptr);
    EXPECT_FALSE(exists(path("none.csv")));
}

TEST_F(CombineTest, FailuresAreReportedAndCounted)
{
    struct Case {
        std::vector<std::string> words;
        const char *message;
    };
    write_text(path("in/d.jnb"), "not really\n");
    // A file that fails in the middle of its records.
    std::filesystem::create_directory(path("bad"));
    write_text(path("bad/bad.qxsd"), "qx-schema 1\ndata \"bad.txt\"\nlayout delimited\n"
                                     "variable x 1 8 number 0\nend\n");
    write_text(path("bad/bad.txt"), "1\n2\nthree\n4\n");
    const std::vector<Case> cases = {
        {{"in/nomatch*.csv", "out.csv"}, "No input files found: in/nomatch*.csv"},
        {{"nofolder/*.csv", "out.csv"}, "No input files found: nofolder/*.csv"},
        {{"in/*.CSV", "out.csv"}, "No input files found: in/*.CSV"}, // names keep their case
        {{"in/*.csv", "out.csv", "-fz"}, "Cannot find reference file: z"},
        {{"in/*.jnb", "out.csv"}, "Cannot open input file in/d.jnb"},
        {{"in/*.csv", "out.jnb"}, "Error opening output file: out.jnb"},
        {{"bad/*.qxsd", "out.csv"}, "Error Reading: "},
    };
    for (const Case &c : cases) {
        const int before = errors();
        const size_t seen = messages().size();
        combine(c.words);
        const std::string m = messages().substr(seen);
        EXPECT_EQ(errors() - before, 1) << c.message << "\n" << m;
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_FALSE(exists(path("out.csv"))) << c.message;
    }
    EXPECT_NE(messages().find("is not supported"), std::string::npos) << messages();
}

TEST(CombineHelpers, ReferenceLookupAndBaseNames)
{
    temp_folder folder;
    for (const char *name : {"a.csv", "Bee.csv", "c.data.csv"})
        folder.make_file(name);
    file_list *list = list_files("*.csv", nullptr, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(longest_base_name(list), 6); // "c.data"
    EXPECT_EQ(move_reference_first(list, "zzz"), -1);
    EXPECT_EQ(move_reference_first(list, "c"), -1) << "the whole base name must match";
    EXPECT_EQ(move_reference_first(list, "dir/C.DATA.txt"), 2);
    EXPECT_STREQ(file_entry_name(list->entries[0]), "c.data.csv");
    EXPECT_STREQ(file_entry_name(list->entries[2]), "a.csv");
    EXPECT_EQ(move_reference_first(list, "c.data.txt"), 0);
    EXPECT_EQ(move_reference_first(nullptr, "a"), -1);
    free_file_list(list);
    EXPECT_EQ(longest_base_name(nullptr), 0);
    EXPECT_EQ(same_var_type(QXV_STRING, QXV_STRING), 1);
    EXPECT_EQ(same_var_type(QXV_STRING, QXV_NUMBER), 0);
}

// The command through the qx program: a command file, its messages and its exit code.
TEST(CombineProgram, CommandFileCombinesAndCountsErrors)
{
    qx_test::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::map<std::string, std::string> env{{"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
    qx_test::write_file(dir / "in/a.csv", kA);
    qx_test::write_file(dir / "in/b.csv", kB);
    qx_test::write_file(dir / "in/c.csv", kC);
    qx_test::write_file(dir / "job.qxcmd", "combine in/*.csv out.csv -f+c -v\n"
                                           "combine in/x*.csv out2.csv\n"
                                           "quit\n");
    qx_test::RunResult r = qx_test::run_program(QX_BINARY, {"job.qxcmd"}, dir.path, env, "");
    EXPECT_EQ(r.status, 255) << r.err; // one error
    EXPECT_EQ(qx_test::read_file(dir / "out.csv"), "\"ID\",\"x\",\"s\",\"extra\",\"Filename\"\n"
                                                   "4,\"abc\",\"cc\",9,\"c\"\n"
                                                   "5,\"def\",,8,\"c\"\n"
                                                   "3,,\"longtext\",,\"b\"\n"
                                                   "1,,\"aa\",,\"a\"\n"
                                                   "2,,\"bb\",,\"a\"\n");
    EXPECT_NE(r.err.find("5 records written to out.csv"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No input files found: in/x*.csv"), std::string::npos) << r.err;
    EXPECT_FALSE(qx_test::file_exists(dir / "out2.csv"));
}

} // namespace
