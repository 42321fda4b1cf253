// End-to-end tests of transfers through the real qx program: one-line transfers from the
// command line with their switches, command files with where, keep, drop and types, batches
// over wildcards, generated test data, and bad or unsafe input. Each run has a folder of its
// own; after a failure the folder must hold exactly what it held before.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::Child;
using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;

// A small data set: numbers (one missing, one written with an exponent), strings with a comma
// and with quotes, an empty string, dates (one missing).
const char kPeople[] = "id,name,age,score,born,note\n"
                       "1,Ann,41,2.5,1984-03-05,\"likes \"\"tea\"\", not coffee\"\n"
                       "2,Bob,7,,2017-11-30,\"\"\n"
                       "3,Cy,35,4.25,,plain\n"
                       "4,Di,52,1e3,1972-01-01,\"a,b\"\n";

// What a delimited output of kPeople holds: strings quoted, numbers as read, dates in the
// default writing pattern (month/day/year).
const char kPeopleOut[] = "\"id\",\"name\",\"age\",\"score\",\"born\",\"note\"\n"
                          "1,\"Ann\",41,2.5,03/05/1984,\"likes \"\"tea\"\", not coffee\"\n"
                          "2,\"Bob\",7,,11/30/2017,\"\"\n"
                          "3,\"Cy\",35,4.25,,\"plain\"\n"
                          "4,\"Di\",52,1000,01/01/1972,\"a,b\"\n";

// The folder of the repository.
std::string repository_folder() { return QX_SOURCE_DIR; }

class TransferE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path.empty());
        env_["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
        Put("in.csv", kPeople);
    }
    RunResult Qx(const std::vector<std::string> &args, const std::string &input = "")
    {
        return qx_test::run_program(kQx, args, dir_.path, env_, input);
    }
    // Runs the statements as a command file (quit appended) with the given arguments after it.
    RunResult Script(const std::string &statements, std::vector<std::string> args = {},
                     const std::string &input = "")
    {
        Put("job.qxcmd", statements + "quit\n");
        args.insert(args.begin(), "job.qxcmd");
        return Qx(args, input);
    }
    void Put(const std::string &name, const std::string &text) { qx_test::write_file(dir_ / name, text); }
    std::string Get(const std::string &name) { return qx_test::read_file(dir_ / name); }
    bool Has(const std::string &name) { return qx_test::file_exists(dir_ / name); }
    void Folder(const std::string &name) { ASSERT_EQ(mkdir((dir_ / name).c_str(), 0755), 0); }
    // Every file and folder under the run's folder, sorted, as paths relative to it.
    std::vector<std::string> Listing(const std::string &sub = "")
    {
        std::vector<std::string> names;
        std::string base = sub.empty() ? dir_.path : dir_ / sub;
        DIR *d = opendir(base.c_str());
        if (d == nullptr) return names;
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string rel = sub.empty() ? n : sub + "/" + n;
            names.push_back(rel);
            struct stat st;
            if (stat((dir_ / rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                std::vector<std::string> inner = Listing(rel);
                names.insert(names.end(), inner.begin(), inner.end());
            }
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir_;
    std::map<std::string, std::string> env_;
};

// The exit status the system keeps for a run that reported n errors.
int status_for_errors(int n) { return n == 0 ? 0 : 256 - n; }

TEST_F(TransferE2ETest, OneLineTransferKeepsEveryValue)
{
    RunResult r = Qx({"in.csv", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "quiet level 1: nothing but errors";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Get("out.csv"), kPeopleOut);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "out.csv"})) << "no file left behind";
}

// Every text format the engine writes, there and back: the values come back as they went.
TEST_F(TransferE2ETest, EveryTextFormatThereAndBack)
{
    struct Case {
        std::vector<std::string> out_words; // output tag (optional) and file
        std::vector<std::string> files;     // the files the output consists of
    } cases[] = {
        {{"s46.qxs"}, {"s46.qxs", "s46.dat"}},
        {{"s55.qxsd"}, {"s55.qxsd", "s55.csv"}},
        {{"s53.qxsdat"}, {"s53.qxsdat", "s53.qxs"}},
        {{"fixed", "f19.fix"}, {"f19.fix", "f19.qxs"}},
        {{"qxfixed", "tagged.qxs"}, {"tagged.qxs", "tagged.dat"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"in.csv"};
        args.insert(args.end(), c.out_words.begin(), c.out_words.end());
        RunResult there = Qx(args);
        EXPECT_EQ(there.status, 0) << c.files[0] << "\n" << there.err;
        if (there.status != 0) continue;
        for (const std::string &f : c.files) EXPECT_TRUE(Has(f)) << f;

        RunResult back = Qx({c.files[0], "back.csv", "-y"});
        EXPECT_EQ(back.status, 0) << c.files[0] << "\n" << back.err;
        EXPECT_EQ(Get("back.csv"), kPeopleOut) << c.files[0];
    }
}

TEST_F(TransferE2ETest, HtmlIsWrittenAndNeverRead)
{
    RunResult r = Qx({"in.csv", "out.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string html = Get("out.html");
    EXPECT_NE(html.find("<table"), std::string::npos) << html;
    EXPECT_NE(html.find("Ann"), std::string::npos) << html;

    r = Qx({"out.html", "back.csv"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Invalid extension or file-tag: html"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Error in transfer command"), std::string::npos) << r.err;
    EXPECT_FALSE(Has("back.csv"));
}

TEST_F(TransferE2ETest, StandardOutputInsteadOfAFile)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"in.csv", "out.csv", "-w"},
                                          std::vector<std::string>{"in.csv", "delim", "stdout"},
                                          std::vector<std::string>{"in.csv", "delim", "STDOUT"}}) {
        RunResult r = Qx(args);
        EXPECT_EQ(r.status, 0) << args.back() << "\n" << r.err;
        EXPECT_EQ(r.out, kPeopleOut) << args.back();
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.csv"}) << args.back();
    }
}

TEST_F(TransferE2ETest, ExistingOutputAsksUnlessOverwriteWasGiven)
{
    const std::string question = "The file: out.csv exists.  Ok to overwrite(y/n)? ";
    // Refused: the old file stays, and the run counts an error.
    Put("out.csv", "old\n");
    RunResult r = Qx({"in.csv", "out.csv"}, "n\n");
    EXPECT_NE(r.err.find(question), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Transfer Cancelled"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, status_for_errors(1)) << r.err;
    EXPECT_EQ(Get("out.csv"), "old\n");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "out.csv"}));
    // The end of standard input answers no as well.
    r = Qx({"in.csv", "out.csv"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Get("out.csv"), "old\n");

    // Yes after a wrong answer.
    r = Qx({"in.csv", "out.csv"}, "perhaps\ny\n");
    EXPECT_EQ(qx_test::count_of(r.err, question), 2) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("out.csv"), kPeopleOut);

    // -y, /y and -Q replace it without a question.
    for (const char *sw : {"-y", "/Y", "-Q"}) {
        Put("out.csv", "old\n");
        r = Qx({"in.csv", "out.csv", sw});
        EXPECT_EQ(r.status, 0) << sw << "\n" << r.err;
        EXPECT_EQ(r.err.find(question), std::string::npos) << sw;
        EXPECT_EQ(Get("out.csv"), kPeopleOut) << sw;
    }
}

TEST_F(TransferE2ETest, HostModeRefusalKeepsTheOldFile)
{
    Put("out.csv", "old\n");
    Put("job.qxcmd", "copy in.csv out.csv\nquit\n");
    Child child;
    ASSERT_TRUE(child.start(kQx, {"job.qxcmd", "host"}, dir_.path, env_));
    ASSERT_TRUE(child.wait_for_error_text("#*The file: out.csv exists.  Ok to overwrite(y/n)? *#"))
        << child.err_text;
    child.send("n\n");
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.status, status_for_errors(1)) << child.err_text;
    EXPECT_NE(child.err_text.find("Transfer Cancelled"), std::string::npos) << child.err_text;
    EXPECT_EQ(Get("out.csv"), "old\n");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.csv", "job.qxcmd", "out.csv"}));
}

TEST_F(TransferE2ETest, QuietLevelsMessagesAndTiming)
{
    // -v shows the messages of the transfer; -m leaves the time out of the summary.
    RunResult r = Qx({"in.csv", "out.csv", "-v", "-m"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Transferring from ASCII/Text File - Delimited: in.csv\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Input file has 6 variables\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Transferring to ASCII/Text File - Delimited: out.csv\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\n4 cases were transferred\n"), std::string::npos) << r.err;

    r = Qx({"in.csv", "out2.csv", "-v"});
    EXPECT_NE(r.err.find("\n4 cases were transferred("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" seconds)\n"), std::string::npos) << r.err;

    // -q and the plain command line show errors only; -Q shows nothing, errors included, but
    // the exit code still counts them.
    for (const char *sw : {"-q", "-Q"}) {
        r = Qx({"missing.csv", "out3.csv", sw});
        EXPECT_NE(r.status, 0) << sw;
        if (sw[1] == 'Q') {
            EXPECT_EQ(r.err, "") << r.err;
        } else {
            EXPECT_NE(r.err.find("Error opening input file: missing.csv"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(Has("out3.csv"));
    }

    // -l writes every message to the log whatever the quiet level.
    r = Qx({"in.csv", "out4.csv", "-lrun.log", "-m"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = Get("run.log");
    EXPECT_NE(log.find("Transferring to ASCII/Text File - Delimited: out4.csv"), std::string::npos) << log;
    EXPECT_NE(log.find("4 cases were transferred"), std::string::npos) << log;
}

TEST_F(TransferE2ETest, OptimiserSwitches)
{
    Put("k.csv", "id,k,x\n1,7,0.5\n2,7,1.25\n3,7,2\n");
    // -oc lets the optimiser drop a variable whose value never changes.
    RunResult r = Qx({"k.csv", "oc.csv", "-oc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("oc.csv"), "\"id\",\"x\"\n1,0.5\n2,1.25\n3,2\n");
    // -o and -of optimise without dropping anything; the values stay.
    for (const char *sw : {"-o", "-of", "-o-"}) {
        r = Qx({"k.csv", "o.csv", sw, "-y"});
        EXPECT_EQ(r.status, 0) << sw << "\n" << r.err;
        EXPECT_EQ(Get("o.csv"), "\"id\",\"k\",\"x\"\n1,7,0.5\n2,7,1.25\n3,7,2\n") << sw;
    }
    // -o-x opens the output and moves no record.
    r = Qx({"k.csv", "x.csv", "-o-x", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cases were transferred"), std::string::npos) << r.err;
    EXPECT_TRUE(Has("x.csv"));
    EXPECT_EQ(Get("x.csv").find("1,"), std::string::npos) << Get("x.csv");
}

// -x runs an options file before the transfer: its selections apply, a copy inside it does not.
TEST_F(TransferE2ETest, OptionsFilePreparesTheTransfer)
{
    Put("opts.txt", "keep id name\ncopy in.csv other.csv\nwhere id > 2\n");
    RunResult r = Qx({"in.csv", "out.csv", "-xopts.txt"});
    EXPECT_EQ(r.status, status_for_errors(1)) << r.err;
    EXPECT_NE(r.err.find("Copy commands are illegal in an options file"), std::string::npos) << r.err;
    EXPECT_EQ(Get("out.csv"), "\"id\",\"name\"\n3,\"Cy\"\n4,\"Di\"\n");
    EXPECT_FALSE(Has("other.csv"));

    r = Qx({"in.csv", "out2.csv", "-xmissing.txt"});
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_FALSE(Has("out2.csv"));
}

TEST_F(TransferE2ETest, CommandFileSelectionsAndTheirLifetimes)
{
    // where, keep and types inline prepare the next copy; where and keep are gone after it,
    // the inline type changes stay for every later transfer.
    RunResult r = Script("where age > 30\n"
                         "keep id name age\n"
                         "types inline id string\n"
                         "copy in.csv sel.csv\n"
                         "copy in.csv all.csv\n"
                         "drop note born\n"
                         "copy in.csv dropped.csv\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("sel.csv"), "\"id\",\"name\",\"age\"\n\"1\",\"Ann\",41\n\"3\",\"Cy\",35\n\"4\",\"Di\",52\n");
    std::string all = Get("all.csv");
    EXPECT_EQ(qx_test::count_of(all, "\n"), 5) << all;
    EXPECT_EQ(all.rfind("\"id\",\"name\",\"age\",\"score\",\"born\",\"note\"\n\"1\",\"Ann\",41,2.5,", 0), 0u)
        << all;
    EXPECT_EQ(Get("dropped.csv"), "\"id\",\"name\",\"age\",\"score\"\n\"1\",\"Ann\",41,2.5\n"
                                  "\"2\",\"Bob\",7,\n\"3\",\"Cy\",35,4.25\n\"4\",\"Di\",52,1000\n");
    EXPECT_NE(r.err.find("Info:\tChanging var. types before the optimization step"), std::string::npos)
        << r.err;
}

TEST_F(TransferE2ETest, TypesFileAndItsKeepFlag)
{
    Put("t.txt", "id string\n\"age\", double, ignored words\n");
    RunResult r = Script("types t.txt\n"
                         "copy in.csv a.csv\n"
                         "copy in.csv b.csv\n"
                         "types t.txt keep\n"
                         "copy in.csv c.csv\n"
                         "copy in.csv d.csv\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Get("a.csv").find("\n\"1\",\"Ann\",41,"), std::string::npos) << Get("a.csv");
    EXPECT_NE(Get("b.csv").find("\n1,\"Ann\""), std::string::npos) << "forgotten after one transfer";
    EXPECT_NE(Get("c.csv").find("\n\"1\",\"Ann\""), std::string::npos) << Get("c.csv");
    EXPECT_NE(Get("d.csv").find("\n\"1\",\"Ann\""), std::string::npos) << "kept: " << Get("d.csv");
}

TEST_F(TransferE2ETest, FailedSelectionsStopTheTransferAndCountAsErrors)
{
    Put("empty.txt", "");
    struct Case {
        const char *statements;
        const char *message;
        int errors;
    } cases[] = {
        {"types inline nosuch int, age double\n", "Invalid variable name: nosuch", 1},
        // Reported in both passes (before and after the optimiser); the transfer runs.
        {"types inline age number\n", "Invalid type code: number", 2},
        {"types empty.txt\n", "Type file empty.txt holds no type changes", 1},
        {"types missing.txt\n", "Cannot Find Type File: missing.txt", 1},
        {"where age >\n", "Bad where statement: ", 1},
        {"where nosuch = 1\n", "Bad where statement: ", 1},
        {"drop id name age score born note\n", "Error: All variables were dropped", 1},
    };
    for (const Case &c : cases) {
        RunResult r = Script(std::string(c.statements) + "copy in.csv out.csv\n");
        EXPECT_EQ(r.status, status_for_errors(c.errors)) << c.statements << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.statements << r.err;
        bool runs = std::string(c.statements).find("number") != std::string::npos ||
                    std::string(c.statements).find("missing.txt") != std::string::npos;
        EXPECT_EQ(Has("out.csv"), runs) << c.statements;
        if (runs) {
            EXPECT_EQ(Get("out.csv"), kPeopleOut) << c.statements;
        }
        remove((dir_ / "out.csv").c_str());
        EXPECT_EQ(Listing(), (std::vector<std::string>{"empty.txt", "in.csv", "job.qxcmd"}))
            << c.statements;
    }
}

// The where, keep and drop of a transfer that failed (a rejected where, a missing input) do not
// reach the next copy.
TEST_F(TransferE2ETest, SelectionsOfAFailedTransferAreReleased)
{
    RunResult r = Script("where age >\n"
                         "copy in.csv a.csv\n"
                         "copy in.csv b.csv\n"
                         "where age > 30\n"
                         "keep id\n"
                         "copy nothere.csv c.csv\n"
                         "copy in.csv d.csv\n");
    EXPECT_EQ(r.status, status_for_errors(3)) << r.err;
    EXPECT_EQ(qx_test::count_of(r.err, "Bad where statement: "), 1) << r.err;
    EXPECT_FALSE(Has("a.csv"));
    EXPECT_EQ(Get("b.csv"), kPeopleOut);
    EXPECT_FALSE(Has("c.csv"));
    EXPECT_EQ(Get("d.csv"), kPeopleOut);
}

// A statement with an error runs nothing: an unknown word where a tag or file belongs, an
// unknown switch letter, a bad number in a switch. The output is left as it was.
TEST_F(TransferE2ETest, AStatementWithAnErrorRunsNothing)
{
    Put("old.csv", "kept\n");
    const std::vector<std::vector<std::string>> lines = {
        {"comp", "in.csv", "old.csv"}, {"in.csv", "old.csv", "-z"}, {"in.csv", "old.csv", "--yes"},
        {"in.csv", "old.csv", "-y", "-k"}};
    for (const auto &words : lines) {
        RunResult r = Qx(words);
        EXPECT_NE(r.status, 0) << words[0] << " " << words[2];
        EXPECT_NE(r.err.find("Error in transfer command"), std::string::npos) << r.err;
        EXPECT_EQ(Get("old.csv"), "kept\n") << r.err;
    }
    RunResult r = Script("copy in.csv old.csv -y -z\ncopy in.csv new.csv -Y\n");
    EXPECT_EQ(Get("old.csv"), "kept\n") << r.err;
    EXPECT_EQ(Get("new.csv"), kPeopleOut) << r.err;
}

// A delimited file that holds only texts, written by pandas: its first row names the columns,
// as pandas reads it back. Through SPSS, PSPP finds the same names and the same three cases.
TEST_F(TransferE2ETest, AllTextDelimitedFileKeepsItsNamesRow)
{
    if (std::system("/usr/bin/python3 -c 'import pandas' >/dev/null 2>&1") != 0 ||
        std::system("pspp --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pandas or pspp is not installed";
    const std::string cd = "cd '" + dir_.path + "' && ";
    ASSERT_EQ(std::system((cd + "/usr/bin/python3 -c \"import pandas as pd; pd.DataFrame({'city': ['Oslo', 'Bergen', 'Molde'], "
                                "'region': ['East', 'West', 'West']}).to_csv('text.csv', index=False)\"")
                              .c_str()),
              0);
    RunResult r = Qx({"text.csv", "text.sav", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\n3 cases were transferred"), std::string::npos) << r.err;
    ASSERT_EQ(std::system((cd + "pspp-convert text.sav back.csv >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(Get("back.csv"), "city,region\nOslo,East\nBergen,West\nMolde,West\n");
    ASSERT_EQ(std::system((cd + "/usr/bin/python3 -c \"import pandas as pd; a = pd.read_csv('text.csv'); "
                                "b = pd.read_csv('back.csv'); assert list(a.columns) == list(b.columns); "
                                "assert a.equals(b)\"").c_str()),
              0);
}

TEST_F(TransferE2ETest, BatchOverWildcards)
{
    Folder("in");
    Folder("out");
    Put("in/a.csv", "x,s\n1,one\n2,two\n");
    Put("in/Mixed Case.csv", "x,s\n3,three\n");
    Put("in/notes.txt", "x\n9\n");
    RunResult r = Script("copy in/*.csv out/any.qxs -y\n", {"host"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = Listing("out");
    EXPECT_EQ(out.size(), 4u) << ::testing::PrintToString(out);
    EXPECT_TRUE(Has("out/a.qxs") && Has("out/a.dat")) << ::testing::PrintToString(out);
    EXPECT_FALSE(Has("out/any.qxs"));
    EXPECT_FALSE(Has("out/notes.qxs"));

    // Each output holds its own input's data, also for a name with capitals and a blank.
    r = Qx({"out/a.qxs", "a.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("a.csv"), "\"x\",\"s\"\n1,\"one\"\n2,\"two\"\n");
    std::string mixed;
    for (const std::string &f : out)
        if (f.size() > 4 && f.substr(f.size() - 4) == ".qxs" && f != "out/a.qxs") mixed = f;
    ASSERT_FALSE(mixed.empty()) << ::testing::PrintToString(out);
    r = Qx({mixed, "m.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Get("m.csv"), "\"x\",\"s\"\n3,\"three\"\n");

    r = Script("copy in/none*.csv out/x.csv\n");
    EXPECT_EQ(r.status, status_for_errors(1));
    EXPECT_NE(r.err.find("Sorry, no files found for spec: in/none*.csv"), std::string::npos) << r.err;
}

TEST_F(TransferE2ETest, BatchFailuresCancelOrAreSkipped)
{
    Folder("in");
    Folder("out");
    Put("in/b1.csv", "x\n1\n");
    Put("in/b2.csv", "x,s\n1,\"never closed\n"); // an unterminated quote fails the read
    Put("in/b3.csv", "x\n3\n");

    RunResult r = Script("copy in/*.csv out/x.csv\n", {"host"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Batch transfer was canceled. Please check"), std::string::npos) << r.err;
    EXPECT_EQ(Listing("out"), std::vector<std::string>{"out/b1.csv"}) << r.err;

    r = Script("copy in/*.csv out/x.csv -ws -y\n", {"host"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("**** 1 file was not transferred. ****"), std::string::npos) << r.err;
    EXPECT_EQ(Listing("out"), (std::vector<std::string>{"out/b1.csv", "out/b3.csv"})) << r.err;
    EXPECT_EQ(Get("out/b3.csv"), "\"x\"\n3\n");

    // Outputs written while errors were reported (a type change refused in both passes) are
    // "transferred with errors"; the file that was not written is counted apart.
    r = Script("types inline x number\ncopy in/*.csv out/x.csv -ws -y\n", {"host"});
    EXPECT_NE(r.err.find("**** 1 file was not transferred. ****"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("**** 2 files were transferred with errors. ****"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Batch transfer was canceled"), std::string::npos) << r.err;
}

TEST_F(TransferE2ETest, GeneratedDataGoesThereAndBack)
{
    RunResult r = Script("gen g.csv 3 40\n"
                         "copy g.csv g.qxs\n"
                         "copy g.qxs back.csv\n"
                         "gen one.csv\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("40 cases and 3 variables to g.csv\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("10 cases and 1 variables to one.csv\n"), std::string::npos) << r.out;
    std::string g = Get("g.csv");
    EXPECT_EQ(g.rfind("\"CASE\",\"VAR1\",\"VAR2\"\n\"C1\",1,2\n\"C2\",2,3\n", 0), 0u) << g;
    EXPECT_NE(g.find("\n\"C40\",40,41\n"), std::string::npos) << g;
    EXPECT_EQ(Get("back.csv"), g);
    EXPECT_EQ(qx_test::count_of(Get("one.csv"), "\n"), 11);

    // A failed generation is shown on standard output and counted; nothing is written.
    r = Script("gen g.xyz\ngen g.jnb 2 5\ngen no/such/g.csv\n");
    EXPECT_EQ(r.status, status_for_errors(4)) << r.err << r.out;
    EXPECT_NE(r.err.find("Invalid extension: g.xyz"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Error "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cases and"), std::string::npos) << r.out;
    EXPECT_FALSE(Has("g.xyz") || Has("g.jnb") || Has("no"));
}

TEST_F(TransferE2ETest, BadInputFailsCleanly)
{
    Folder("folder.csv");
    // The opening of a CPORT library (named by its tag: a lone .qxc name is a command file) and
    // a file named as RATS: the engine reads neither kind.
    Put("lib.qxc", "**COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED********\n");
    Put("in.rat", "RATS");
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"missing.csv", "out.csv"}, "Error opening input file: missing.csv"},
        {{"folder.csv", "out.csv"}, "Error opening input file: folder.csv"},
        {{"in.csv", "no/such/out.csv"}, ""},
        {{"in.xyz", "out.csv"}, "Invalid extension or file-tag: xyz"},
        {{"in.csv", "out.xyz"}, "Error in transfer command"},
        {{"in.csv", "out.jnb"}, "is not supported"},
        {{"in.csv", "out.fix"}, "is not supported"},
        {{"in.csv", "out.rat"}, "RATS is not supported"},
        {{"in.csv", "rats", "out.dat"}, "RATS is not supported"},
        {{"in.rat", "out.csv"}, "RATS is not supported"},
        {{"cport", "lib.qxc", "out.csv"}, "SAS Transport file (CPORT) is not supported"},
        {{"in.csv", "delim"}, "Error in transfer command"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> before = Listing();
        RunResult r = Qx(c.args);
        std::string what = ::testing::PrintToString(c.args);
        EXPECT_NE(r.status, 0) << what << r.err;
        EXPECT_NE(r.err, "") << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << r.err;
        EXPECT_EQ(Listing(), before) << what << r.err;
    }

    // An unknown tag is reported, and the statement with it runs nothing.
    RunResult r = Qx({"frobnicate", "in.csv", "out.csv"});
    EXPECT_EQ(r.status, status_for_errors(2)) << r.err;
    EXPECT_NE(r.err.find("Invalid extension or file-tag: frobnicate"), std::string::npos) << r.err;
    EXPECT_FALSE(Has("out.csv"));
}

// A read error in the middle of the data fails the transfer and commits nothing.
TEST_F(TransferE2ETest, ReadErrorMidFileCommitsNothing)
{
    Put("bad.qxsd", "qx-schema 1\ndata \"bad.txt\"\nlayout delimited\n"
                    "variable x 1 8 number 0\nend\n");
    Put("bad.txt", "1\n2\nthree\n4\n");
    Put("out.csv", "old\n");
    RunResult r = Qx({"bad.qxsd", "out.csv", "-y"});
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Error Reading: "), std::string::npos) << r.err;
    EXPECT_EQ(Get("out.csv"), "old\n");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.qxsd", "bad.txt", "in.csv", "out.csv"}));
}

// The example shipped with the repository goes through every text format and back unchanged.
TEST_F(TransferE2ETest, ShippedExampleSurvivesEveryFormat)
{
    std::string example = repository_folder() + "/examples/people.csv";
    ASSERT_TRUE(qx_test::file_exists(example)) << example;
    RunResult r = Qx({example, "direct.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string direct = Get("direct.csv");
    EXPECT_EQ(qx_test::count_of(direct, "\n"), qx_test::count_of(qx_test::read_file(example), "\n"));
    for (const char *out : {"e.qxs", "e.qxsd", "e.qxsdat"}) {
        r = Qx({example, out, "-y"});
        ASSERT_EQ(r.status, 0) << out << "\n" << r.err;
        r = Qx({out, "back.csv", "-y"});
        ASSERT_EQ(r.status, 0) << out << "\n" << r.err;
        EXPECT_EQ(Get("back.csv"), direct) << out;
    }
}

} // namespace
