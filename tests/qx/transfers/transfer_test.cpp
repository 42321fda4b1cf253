// One transfer, run in-process through the real engine on delimited text: the road from the
// copy statement to the committed output, its messages and counts, the selections and their
// lifetimes, and every way a transfer can fail or be stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "qx/commands/option_commands.h"
#include "tests/qx/qx_capture_support.h"
#include "tests/qx/transfers/transfer_test_support.h"

using namespace transfer_test;

namespace {

/* The count of the summary line "\n%d cases were transferred..." in log, -1 when there is none;
 * what follows the words on that line goes to rest. */
int summary_count(const std::string &log, std::string *rest = nullptr)
{
    const std::string words = " cases were transferred";
    size_t at = log.find(words);
    size_t begin = at == std::string::npos ? at : log.rfind('\n', at);
    if (begin == std::string::npos)
        return -1;
    std::string digits = log.substr(begin + 1, at - begin - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    if (rest != nullptr) {
        size_t from = at + words.size();
        *rest = log.substr(from, log.find('\n', from) - from);
    }
    return std::stoi(digits);
}

TEST_F(TransferTest, CopiesTheDataAndReportsEachStep)
{
    write_text(path("in.csv"), people_csv());
    ASSERT_EQ(copy({"in.csv", "out.txt", "-m"}), 0) << messages();
    EXPECT_EQ(lines_of(read_text(path("out.txt"))),
              (std::vector<std::string>{"\"id\",\"name\",\"age\"", "1,\"Ann\",34", "2,\"Bob\",19",
                                        "3,\"Cid\",52", "4,\"Dee\",27", "5,\"Eve\",61"}));
    std::string log = messages();
    EXPECT_NE(log.find("Transferring from ASCII/Text File - Delimited: in.csv\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Input file has 3 variables\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Transferring to ASCII/Text File - Delimited: out.txt\n"), std::string::npos) << log;
    // -m: the summary line without the time.
    EXPECT_NE(log.find("\n5 cases were transferred\n"), std::string::npos) << log;
    EXPECT_EQ(errors(), 0);
}

TEST_F(TransferTest, SummaryLineCarriesTheTimeWithoutM)
{
    write_text(path("in.csv"), people_csv());
    ASSERT_EQ(copy({"in.csv", "out.txt"}), 0) << messages();
    std::string timing;
    EXPECT_EQ(summary_count(messages(), &timing), 5) << messages();
    // "(%.2f seconds)" right after the words.
    size_t dot = timing.find('.');
    ASSERT_NE(dot, std::string::npos) << timing;
    EXPECT_EQ(timing.front(), '(') << timing;
    EXPECT_GT(dot, 1u) << timing;
    EXPECT_EQ(timing.substr(1, dot - 1).find_first_not_of("0123456789"), std::string::npos) << timing;
    EXPECT_EQ(timing.substr(dot + 1, 2).find_first_not_of("0123456789"), std::string::npos) << timing;
    EXPECT_EQ(timing.substr(dot + 3), " seconds)") << timing;
}

TEST_F(TransferTest, WhereAndDropKeepSelectCasesAndVariables)
{
    write_text(path("in.csv"), people_csv());
    store_pending_text(&where_text, " age > 30");
    store_pending_text(&drop_keep_text, "drop name");
    ASSERT_EQ(copy({"in.csv", "out.txt", "-o-", "-m"}), 0) << messages();
    EXPECT_EQ(lines_of(read_text(path("out.txt"))),
              (std::vector<std::string>{"\"id\",\"age\"", "1,34", "3,52", "5,61"}));
    EXPECT_NE(messages().find("\n3 cases were transferred\n"), std::string::npos) << messages();
    EXPECT_EQ(errors(), 0);
    // A single transfer releases both texts in their default modes.
    EXPECT_EQ(where_text, nullptr);
    EXPECT_EQ(drop_keep_text, nullptr);
}

// How long a where text (QXTS_WHERE_LIFETIME) and a drop/keep text (QXTS_DROP_KEEP_LIFETIME) outlive a single transfer.
TEST_F(TransferTest, SelectionTextsLiveAsTheirModesSay)
{
    write_text(path("in.csv"), people_csv());
    struct { int mode; bool kept; } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const auto &c : cases) {
        program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME] = c.mode;
        program_transfer_settings.field[QXTS_WHERE_LIFETIME] = c.mode;
        store_pending_text(&where_text, " id < 3");
        store_pending_text(&drop_keep_text, "keep id age");
        ASSERT_EQ(copy({"in.csv", "out.txt", "-y"}), 0) << messages();
        EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), 3u) << c.mode;
        EXPECT_EQ(where_text != nullptr, c.kept) << c.mode;
        EXPECT_EQ(drop_keep_text != nullptr, c.kept) << c.mode;
    }
    EXPECT_EQ(errors(), 0);
}

// A pattern of members or sheets makes a batch as much as a pattern of files does: texts in
// mode 0 stay for its later transfers.
TEST_F(TransferTest, SelectionTextsStayWhileAPartBatchRuns)
{
    write_text(path("in.csv"), people_csv());
    store_pending_text(&where_text, " id < 3");
    store_pending_text(&drop_keep_text, "keep id");
    std::string words[] = {"in.csv", "out.txt"};
    char *args[] = {words[0].data(), words[1].data()};
    ASSERT_EQ(parse_transfer_command(args, 2, 0), 0);
    file_wildcard = 0;
    member_wildcard = 1;
    int result = run_transfer();
    member_wildcard = 0;
    clear_transfer_spec();
    EXPECT_EQ(result, 0) << messages();
    EXPECT_NE(where_text, nullptr);
    EXPECT_NE(drop_keep_text, nullptr);
}

TEST_F(TransferTest, TypesFileIsForgottenAfterOneTransferUnlessKept)
{
    write_text(path("in.csv"), people_csv());
    write_text(path("types.txt"), "age double\n");
    for (int keep : {0, 1}) {
        strcpy(types_file_name, "types.txt");
        types_file_keep = keep;
        ASSERT_EQ(copy({"in.csv", "out.txt", "-y"}), 0) << messages();
        EXPECT_EQ(std::string(types_file_name), keep ? "types.txt" : "") << keep;
    }
    EXPECT_EQ(count_of(messages(), "Info:\tChanging var. types before the optimization step\n"), 2) << messages();
    EXPECT_EQ(errors(), 0) << messages();
}

// Failures before the output is opened: each is reported and counted, and no output appears.
TEST_F(TransferTest, FailuresBeforeTheOutputLeaveNoFile)
{
    write_text(path("in.csv"), people_csv());
    write_text(path("ragged.csv"), "a,b\n1,2\n3,4,5\n");
    struct Case {
        const char *name;
        std::vector<std::string> words;
        const char *where;
        const char *drop_keep;
        const char *message;
        int errors;
        bool where_kept;
    } cases[] = {
        {"missing input", {"none.csv", "out.txt"}, " age > 3", "keep id", "Error opening input file: none.csv\n", 2, false},
        {"no dictionary", {"ragged.csv", "out.txt"}, " a > 1", "drop b", "Error reading dictionary information:", 1, false},
        {"bad where", {"in.csv", "out.txt"}, " age >>> 3", "keep id", "Bad where statement: ", 1, false},
        {"bad drop/keep", {"in.csv", "out.txt"}, nullptr, "drop nosuch", "Bad drop/keep: ", 1, false},
        {"all dropped", {"in.csv", "out.txt"}, nullptr, "drop id name age", "Error: All variables were dropped\n", 1, false},
    };
    for (const Case &c : cases) {
        message_capture capture;
        if (c.where != nullptr)
            store_pending_text(&where_text, c.where);
        if (c.drop_keep != nullptr)
            store_pending_text(&drop_keep_text, c.drop_keep);
        EXPECT_EQ(copy(c.words), -1) << c.name;
        EXPECT_NE(capture.text().find(c.message), std::string::npos) << c.name << ": " << capture.text();
        EXPECT_EQ(capture.errors(), c.errors) << c.name << ": " << capture.text();
        EXPECT_FALSE(exists(path("out.txt"))) << c.name;
        // Failed or not, the transfer releases its selections: the next copy starts clean.
        EXPECT_EQ(where_text != nullptr, c.where_kept) << c.name;
        EXPECT_EQ(drop_keep_text, nullptr) << c.name;
        release_pending_text(&where_text);
    }
}

TEST_F(TransferTest, RejectedInlineTypeChangeCancelsTheTransfer)
{
    write_text(path("in.csv"), people_csv());
    store_pending_text(&types_inline_text, "nosuch int");
    EXPECT_EQ(copy({"in.csv", "out.txt"}), -1);
    EXPECT_NE(messages().find("Transfer Cancelled\n"), std::string::npos) << messages();
    EXPECT_FALSE(exists(path("out.txt")));
}

// The type changes are applied twice, before and after the optimiser, each pass announced.
TEST_F(TransferTest, InlineTypeChangesAreAppliedBeforeAndAfterOptimisation)
{
    write_text(path("in.csv"), people_csv());
    store_pending_text(&types_inline_text, "age double");
    ASSERT_EQ(copy({"in.csv", "out.txt", "-o", "-m"}), 0) << messages();
    std::string log = messages();
    size_t before = log.find("Info:\tChanging var. types before the optimization step\n");
    size_t optimizing = log.find("Optimizing...\n");
    size_t after = log.find("Info:\tChecking and changing var. types after the optimization step\n");
    ASSERT_NE(before, std::string::npos) << log;
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_LT(before, optimizing);
    EXPECT_LT(optimizing, after);
    EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), 6u);
    EXPECT_NE(types_inline_text, nullptr) << "inline changes stay for later transfers";
    EXPECT_EQ(errors(), 0) << log;
}

TEST_F(TransferTest, RefusedOverwriteIsAnErrorAndKeepsTheOldFile)
{
    write_text(path("in.csv"), people_csv());
    write_text(path("out.txt"), "precious\n");
    int result;
    {
        qx_test::InputFeed answer("n\n");
        qx_test::StreamCapture bell(stdout);
        result = copy({"in.csv", "out.txt"});
    }
    EXPECT_EQ(result, -1);
    EXPECT_NE(messages().find("The file: out.txt exists.  Ok to overwrite(y/n)? "), std::string::npos) << messages();
    EXPECT_NE(messages().find("Transfer Cancelled\n"), std::string::npos) << messages();
    EXPECT_EQ(messages().find("cases were transferred"), std::string::npos) << messages();
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(read_text(path("out.txt")), "precious\n");

    // -y answers the question before it is asked.
    ASSERT_EQ(copy({"in.csv", "out.txt", "-y"}), 0) << messages();
    EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), 6u);
}

TEST_F(TransferTest, ReadErrorMidFileFailsAndCommitsNothing)
{
    std::string text = "a,b\n";
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + "," + std::to_string(i * 2) + "\n";
    text += "1,2,3,4,5\n"; // more fields than the header
    for (int i = 0; i < 100; ++i)
        text += "7,8\n";
    write_text(path("big.csv"), text);
    write_text(path("out.txt"), "old\n");

    // Only the first 100 lines are examined for the dictionary, so the bad line is met in the
    // middle of the record loop.
    option_record *max_lines = QX_GetOptionDesc(QXOR_MAX_LINES_RD);
    ASSERT_NE(max_lines, nullptr);
    int saved = max_lines->value;
    max_lines->value = 100;
    int result = copy({"big.csv", "out.txt", "-y", "-o-"});
    max_lines->value = saved;

    EXPECT_EQ(result, -1);
    EXPECT_NE(messages().find("Error Reading: "), std::string::npos) << messages();
    EXPECT_EQ(messages().find("cases were transferred"), std::string::npos) << messages();
    EXPECT_GE(errors(), 1);
    EXPECT_TRUE(read_text(path("out.txt")) == "old\n") << "the old output was replaced";
}

// An interrupt in the record loop stops it; what was written by then is committed and counted.
TEST_F(TransferTest, BreakInTheRecordLoopCommitsWhatWasWritten)
{
    const int total = 300000;
    std::string text = "a,b\n";
    for (int i = 0; i < total; ++i)
        text += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    write_text(path("big.csv"), text);

    // The spinner's first mark on standard output (after the 32nd record) plays the user's
    // interrupt: a reader of that output raises the break flag. The spinner turns only on a
    // terminal, so standard output becomes one, a pseudo-terminal read on its other side.
    int pipe_ends[2];
    pipe_ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pipe_ends[0], 0);
    ASSERT_EQ(grantpt(pipe_ends[0]), 0);
    ASSERT_EQ(unlockpt(pipe_ends[0]), 0);
    pipe_ends[1] = open(ptsname(pipe_ends[0]), O_RDWR | O_NOCTTY);
    ASSERT_GE(pipe_ends[1], 0);
    fflush(stdout);
    int saved_stdout = dup(fileno(stdout));
    dup2(pipe_ends[1], fileno(stdout));
    close(pipe_ends[1]);
    std::atomic<bool> raised{false};
    std::thread reader([&]() {
        char buffer[256];
        ssize_t n;
        while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n && !raised; ++i) {
                if (buffer[i] != '\0' && strchr("|/-\\", buffer[i]) != nullptr) {
                    break_flag = 1;
                    raised = true;
                }
            }
        }
    });

    int result;
    {
        qx_test::StreamCapture console(stderr);
        quiet_level = 0; // the spinner shows at quiet level 0 only
        result = copy({"big.csv", "out.txt", "-o-", "-m"});
        quiet_level = 2;
    }
    fflush(stdout);
    dup2(saved_stdout, fileno(stdout));
    close(saved_stdout);
    // With the last slave side closed, the master reads an error (EIO) or end: the reader ends.
    reader.join();
    close(pipe_ends[0]);

    ASSERT_TRUE(raised);
    EXPECT_EQ(result, 0) << messages();
    EXPECT_EQ(break_flag, 0) << "the loop clears the flag it acted on";
    std::string log = messages();
    std::string rest;
    int count = summary_count(log, &rest);
    EXPECT_EQ(rest, "") << log;
    EXPECT_GE(count, 32);
    EXPECT_LT(count, total);
    EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(errors(), 0);
}

// Standard output that is a pipe or a file gets no progress marks, whatever the quiet level.
TEST_F(TransferTest, NoSpinnerIntoAPipe)
{
    std::string text = "a\n";
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + "\n";
    write_text(path("in.csv"), text);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    fflush(stdout);
    int saved_stdout = dup(fileno(stdout));
    dup2(pipe_ends[1], fileno(stdout));
    close(pipe_ends[1]);
    int result;
    {
        qx_test::StreamCapture console(stderr);
        quiet_level = 0;
        result = copy({"in.csv", "out.txt", "-o", "-m"});
        quiet_level = 2;
    }
    fflush(stdout);
    dup2(saved_stdout, fileno(stdout));
    close(saved_stdout);
    std::string piped;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        piped.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    EXPECT_EQ(result, 0) << messages();
    EXPECT_EQ(piped, "");
}

TEST_F(TransferTest, UnsupportedFormatsFailWithTheEngineText)
{
    write_text(path("in.csv"), people_csv());
    write_text(path("in.jnb"), "not really a SigmaPlot file");
    {
        message_capture capture;
        EXPECT_EQ(copy({"in.csv", "out.jnb"}), -1);
        EXPECT_NE(capture.text().find("is not supported\n"), std::string::npos) << capture.text();
        EXPECT_EQ(capture.errors(), 1) << capture.text();
        EXPECT_FALSE(exists(path("out.jnb")));
    }
    {
        message_capture capture;
        EXPECT_EQ(copy({"in.jnb", "out.txt"}), -1);
        EXPECT_NE(capture.text().find("Error opening input file: in.jnb\nSigmaPlot File is not supported\n"), std::string::npos)
            << capture.text();
        EXPECT_EQ(capture.errors(), 2);
    }
}

TEST_F(TransferTest, StataSeOutputIsAnnouncedWithItsPlainVersion)
{
    write_text(path("in.csv"), people_csv());
    program_transfer_settings.field[QXTS_STATA_VERSION] = 12;
    EXPECT_EQ(copy({"in.csv", "stata/se", "out.dta"}), 0) << messages();
    EXPECT_NE(messages().find("Transferring to Stata/SE (version 12): out.dta\n"), std::string::npos) << messages();
    EXPECT_TRUE(exists(path("out.dta")));
}

// The notice names the version the writer writes: its default, or the one set.
TEST_F(TransferTest, StataAndSpssOutputsAreAnnouncedWithTheVersionWritten)
{
    option_table_snapshot options;
    write_text(path("in.csv"), people_csv());
    ASSERT_EQ(copy({"in.csv", "out.dta", "-y"}), 0) << messages();
    EXPECT_NE(messages().find("Transferring to Stata (version 12): out.dta\n"), std::string::npos) << messages();
    EXPECT_EQ(read_text(path("out.dta")).substr(0, 2), std::string("\x73\x02", 2)) << "release 115";
    ASSERT_EQ(copy({"in.csv", "out.sav", "-y"}), 0) << messages();
    EXPECT_NE(messages().find("Transferring to SPSS Data File (Unicode, version 18): out.sav\n"), std::string::npos)
        << messages();

    set_command("out-version", "14");
    ASSERT_EQ(copy({"in.csv", "out.dta", "-y"}), 0) << messages();
    EXPECT_NE(messages().find("Transferring to Stata (version 14): out.dta\n"), std::string::npos) << messages();
    EXPECT_EQ(read_text(path("out.dta")).rfind("<stata_dta><header><release>118</release>", 0), 0u);
}

TEST_F(TransferTest, OpenOutputOnlyStopsAfterTheOpen)
{
    write_text(path("in.csv"), people_csv());
    ASSERT_EQ(copy({"in.csv", "out.txt", "-o-x"}), 0) << messages();
    EXPECT_EQ(messages().find("cases were transferred"), std::string::npos) << messages();
    // The output stays open until the engine closes it with the next input: committed empty of
    // records.
    ASSERT_EQ(QX_CloseFiles(engine_env), 0);
    EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), 1u);
}

TEST_F(TransferTest, OptimisationRunsWhenAskedAndTheTransferGoesOn)
{
    write_text(path("in.csv"), people_csv());
    ASSERT_EQ(copy({"in.csv", "out.txt", "-o"}), 0) << messages();
    EXPECT_NE(messages().find("Optimizing...\n"), std::string::npos) << messages();
    EXPECT_EQ(lines_of(read_text(path("out.txt"))).size(), 6u);
    EXPECT_EQ(errors(), 0);
}

TEST(TransferHelpers, AllDigits)
{
    struct { const char *text; int expected; } cases[] = {
        {"1", 1}, {"0123", 1}, {"", 0}, {nullptr, 0}, {"1a", 0}, {"-1", 0}, {" 1", 0}, {"Sheet1", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_all_digits(c.text), c.expected) << (c.text ? c.text : "NULL");
}

} // namespace
