// Tests of the copy statement's parser: file words and tags, switches, and how long each
// switch's effect lasts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qx/language/command_files.h"
#include "tests/qx/command_test_support.h"
#include "qx/language/log_file.h"
#include "qx/language/questions.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_statement.h"
#include "qx/transfers/format_table.h"
#include "qx/commands/option_commands.h"
#include "tests/qx/qx_capture_support.h"
#include "engine/qxcodes.h"

namespace {

using qx_test::StreamCapture;

/* The program-wide state a statement can change, put back before and after each test. */
class CopyStatementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0)
            engine_env = QX_OpenEnvironment();
    }
    void SetUp() override
    {
        reset();
        init_input_stack();
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        clear_transfer_spec();
        copy_request.quiet_given = 0;
        copy_request.pause_at_end = 0;
        copy_request.skip_failed_files = 0;
        copy_request.stdout_mode = 0;
        no_timing = 0;
        program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME] = 0;
        QX_DBSetParm(engine_env, QXS_OUTPUT, QXP_TABLE, nullptr);
    }

    option_table_snapshot options_;
};

int parse(std::vector<std::string> words, int mode = PARSE_TRANSFER)
{
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    return parse_transfer_command(args.data(), static_cast<int>(args.size()), mode);
}

int code_of(const format_entry *row)
{
    return row != nullptr ? row->format_code : -1;
}

struct statement_case {
    std::vector<std::string> words;
    int mode;
    int result;
    int input_code; /* -1: no row */
    int output_code;
    const char *input_file;
    const char *output_file;
    const char *messages; /* everything reported, in order */
};

TEST_F(CopyStatementTest, FileWordsAndTags)
{
    const statement_case cases[] = {
        {{"a.sav", "b.dta"}, 0, 0, 22, 14, "a.sav", "b.dta", ""},
        {{"spss", "stata", "a.sav", "b.dta"}, 0, 0, 22, 14, "a.sav", "b.dta", ""},
        {{"SPSS", "a.dat", "[stata]", "b.dat"}, 0, 0, 22, 14, "a.dat", "b.dat", ""},
        /* a switch before the output is a word without '.': a tag that is not there, and a
         * statement with an error runs nothing */
        {{"a.sav", "-y", "b.dta"}, 0, -1, 22, 14, "a.sav", "b.dta", "Invalid extension or file-tag: -y\nError in transfer command\n"},
        {{"a.sav", "nodot", "b.dta"}, 0, -1, 22, 14, "a.sav", "b.dta", "Invalid extension or file-tag: nodot\nError in transfer command\n"},
        /* formats without files complete their side */
        {{"odbc", "b.dta"}, 0, 0, 24, 14, "", "b.dta", ""},
        {{"a.sav", "odbc", "ignored.csv"}, 0, 0, 22, 24, "a.sav", "", ""},
        {{"spss", "odbc", "a.sav"}, 0, 0, 22, 24, "a.sav", "", ""},
        {{"spss", "odbc"}, 0, -1, 22, 24, "", "", "Error in transfer command\n"},
        /* a leading output tag is looked up as an input */
        {{"spss", "sas", "a.sav", "b.sd7"}, 0, -1, 22, 38, "a.sav", "b.sd7",
         "SAS Data File- Versions 7-9 files cannot be used for output\n"},
        {{"spss", "html", "a.sav", "b.htm"}, 0, -1, 22, 31, "a.sav", "b.htm", "Invalid extension or file-tag: html\nError in transfer command\n"},
        /* an unknown input extension keeps its name; a later tag gives the row */
        {{"a.foo", "spss", "b.dta"}, 0, -1, 22, 14, "a.foo", "b.dta", "Invalid extension or file-tag: foo\nError in transfer command\n"},
        {{"a.foo", "html", "b.dta"}, 0, -1, 31, 14, "a.foo", "b.dta",
         "Invalid extension or file-tag: foo\nError in transfer command\n"},
        {{"a.htm", "b.dta"}, 0, -1, -1, 14, "a.htm", "b.dta", "Invalid extension or file-tag: htm\nError in transfer command\n"},
        {{"a.dta", "b.dct"}, 0, -1, 14, -1, "a.dta", "b.dct", "Invalid extension or file-tag: dct\nError in transfer command\n"},
        {{"matlab7", "x.mat", "y.csv"}, 0, -1, 29, 18, "x.mat", "y.csv", "Invalid extension or file-tag: matlab7\nError in transfer command\n"},
        {{"a.sav", "b.xml"}, 0, -1, 22, -1, "a.sav", "b.xml",
         "\nThe extension, \"xml\", is ambiguous.\nPlease use the tags, \"ddi\", \"sss\" or \"xml\", for "
         "DDI, Triple-S or XML documents.\nFor example: copy ddi my.xml out.dta\n\nError in transfer command\n"},
        {{"sss", "a.xml", "ddi", "b.xml"}, 0, 0, 57, 66, "a.xml", "b.xml", ""},
        /* stdout as the output name only after an output tag */
        {{"a.sav", "stata", "STDOUT"}, 0, 0, 22, 14, "a.sav", "stdout", ""},
        {{"a.sav", "stdout"}, 0, -1, 22, -1, "a.sav", "", "Error in transfer command\n"},
        /* the fixed-format-all-schemas output writes NAME.dat */
        {{"a.sav", "b.fix"}, 0, 0, 22, 47, "a.sav", "b.dat", ""},
        {{"a.sav", "my.data.fix"}, 0, 0, 22, 47, "a.sav", "my.dat", ""},
        {{"a.sav", "fixed-all", "../out.d/x.txt"}, 0, 0, 22, 47, "a.sav", "../out.d/x.dat", ""},
        {{"a.sav", "out/.fix"}, 0, 0, 22, 47, "a.sav", "out/.fix.dat", ""},
        /* incomplete */
        {{"a.sav"}, 0, -1, 22, -1, "a.sav", "", "Error in transfer command\n"},
        {{}, 0, -1, -1, -1, "", "", "Error in transfer command\n"},
        /* tcompw takes any row on either side */
        {{"a.htm", "b.htm"}, 1, 0, 31, 31, "a.htm", "b.htm", ""},
        {{"osiris", "a.dct", "osiris", "b.dct"}, 1, 0, 36, 36, "a.dct", "b.dct", ""},
    };
    for (const statement_case &c : cases) {
        std::string text;
        for (const std::string &w : c.words)
            text += w + " ";
        SCOPED_TRACE(text);
        message_capture capture;
        EXPECT_EQ(parse(c.words, c.mode), c.result);
        EXPECT_EQ(code_of(copy_request.input_row), c.input_code);
        EXPECT_EQ(code_of(copy_request.output_row), c.output_code);
        EXPECT_STREQ(copy_request.input_file, c.input_file);
        EXPECT_STREQ(copy_request.output_file, c.output_file);
        EXPECT_EQ(capture.text(), c.messages);
        clear_transfer_spec();
    }
}

TEST_F(CopyStatementTest, OverlongNamesAreRefusedNotCut)
{
    const std::string longest(287, 'n');
    struct {
        std::vector<std::string> words;
        int result;
        const char *message;
    } cases[] = {
        {{longest + ".sav", "b.dta"}, -1, "File name is too long (at most 287 characters): "},
        {{"a.sav", longest + ".dta"}, -1, "File name is too long (at most 287 characters): "},
        {{"a.sav", longest.substr(4) + ".dta"}, 0, nullptr},
        {{"a.sav", longest.substr(4) + ".fix"}, 0, nullptr},
        {{"a.sav", longest.substr(3) + ".fix"}, -1, "File name is too long (at most 287 characters): "},
        {{"a.sav", longest.substr(5) + "/.fix"}, -1, "File name is too long (at most 287 characters): "},
        {{"a.sav", "b.dta", "-t<" + std::string(260, 't')}, -1, "Switch text is too long (at most 259 characters): "},
        {{"a.sav", "b.dta", "-t>" + std::string(259, 't')}, 0, nullptr},
        {{"a.sav", "b.dta", "-t" + std::string(260, 't')}, -1, "Switch text is too long (at most 259 characters): "},
        {{"a.sav", "b.dta", "-r" + std::string(260, 'r')}, -1, "Switch text is too long (at most 259 characters): "},
        {{"a.sav", "b.dta", "-f+" + std::string(260, 'f')}, -1, "Switch text is too long (at most 259 characters): "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.front().size() + c.words.back().size());
        message_capture capture;
        EXPECT_EQ(parse(c.words), c.result);
        if (c.message != nullptr) {
            EXPECT_EQ(capture.text().rfind(c.message, 0), 0u) << capture.text();
            EXPECT_NE(capture.text().find("Error in transfer command\n"), std::string::npos);
        } else {
            EXPECT_EQ(capture.text(), "");
        }
        EXPECT_LT(strlen(copy_request.output_file), sizeof copy_request.output_file);
        EXPECT_LT(strlen(copy_request.input_table), sizeof copy_request.input_table);
        EXPECT_EQ(copy_request.add_filename_column, 0);
        clear_transfer_spec();
    }
    parse({"a.sav", "b.dta", "-t>" + std::string(259, 't')});
    EXPECT_EQ(std::string(copy_request.output_table), std::string(259, 't'));
}

/* The per-statement fields after "copy a.sav b.dta SWITCHES": the request's, and the two
 * switches the language part keeps (-y and -Q, -m). */
struct expected_fields : copy_request_record {
    int overwrite = 0;
    int no_timing = 0;
};

struct switch_case {
    std::vector<std::string> switches;
    std::function<void(expected_fields &)> expect;
};

void expect_statement_fields(const expected_fields &want)
{
    const copy_request_record &got = copy_request;
    EXPECT_STREQ(got.input_table, want.input_table);
    EXPECT_STREQ(got.output_table, want.output_table);
    EXPECT_STREQ(got.cell_range, want.cell_range);
    EXPECT_STREQ(got.reference_file, want.reference_file);
    EXPECT_STREQ(got.output_file, want.output_file);
    EXPECT_EQ(got.add_filename_column, want.add_filename_column);
    EXPECT_EQ(got.optimize, want.optimize);
    EXPECT_EQ(got.optimize_given, want.optimize_given);
    EXPECT_EQ(got.open_output_only, want.open_output_only);
    EXPECT_EQ(overwrite_without_asking, want.overwrite);
    EXPECT_EQ(no_timing, want.no_timing);
    EXPECT_EQ(got.compare_offset, want.compare_offset);
    EXPECT_EQ(got.optimizer_flags, want.optimizer_flags);
    EXPECT_EQ(got.program_code_mask, want.program_code_mask);
    EXPECT_EQ(got.compare_list_limit, want.compare_list_limit);
    EXPECT_EQ(got.compare_tolerance, want.compare_tolerance);
    EXPECT_EQ(got.compare_error_limit, want.compare_error_limit);
}

expected_fields plain_statement()
{
    expected_fields r = {};
    strcpy(r.output_file, "b.dta");
    r.optimizer_flags = 1u;
    r.compare_list_limit = 10000;
    r.compare_error_limit = 10;
    return r;
}

TEST_F(CopyStatementTest, SwitchLettersAndTheirTexts)
{
    const switch_case cases[] = {
        {{}, [](expected_fields &) {}},
        {{"-y"}, [](expected_fields &r) { r.overwrite = 1; }},
        {{"/Y"}, [](expected_fields &r) { r.overwrite = 1; }},
        {{"y", "-"}, [](expected_fields &) {}},
        {{"-yo"}, [](expected_fields &r) { r.overwrite = r.optimize = r.optimize_given = 1; }},
        {{"-oy"}, [](expected_fields &r) { r.optimize = r.optimize_given = 1; }},
        {{"-ofy"}, [](expected_fields &r) { r.optimize = r.optimize_given = r.overwrite = 1; r.optimizer_flags = 0; }},
        {{"-OF", "-od"}, [](expected_fields &r) { r.optimize = r.optimize_given = 1; }},
        {{"-oc"}, [](expected_fields &r) { r.optimize = r.optimize_given = 1; r.optimizer_flags = 3; }},
        {{"-o-"}, [](expected_fields &r) { r.optimize_given = 1; }},
        {{"-o-y"}, [](expected_fields &r) { r.optimize_given = 1; }},
        {{"-o-Xy"}, [](expected_fields &r) { r.optimize_given = r.open_output_only = r.overwrite = 1; }},
        {{"-t<Sheet1"}, [](expected_fields &r) { strcpy(r.input_table, "Sheet1"); }},
        {{"-T>Out"}, [](expected_fields &r) { strcpy(r.output_table, "Out"); }},
        {{"-tBoth"}, [](expected_fields &r) { strcpy(r.input_table, "Both"); strcpy(r.output_table, "Both"); }},
        {{"-t<My Table", "/t>Your Table"},
         [](expected_fields &r) { strcpy(r.input_table, "My Table"); strcpy(r.output_table, "Your Table"); }},
        {{"-yt<A"}, [](expected_fields &r) { r.overwrite = 1; strcpy(r.input_table, "A"); }},
        {{"-rA1:C9"}, [](expected_fields &r) { strcpy(r.cell_range, "A1:C9"); }},
        {{"-fref.csv"}, [](expected_fields &r) { strcpy(r.reference_file, "ref.csv"); }},
        {{"-F+ref.csv"}, [](expected_fields &r) { strcpy(r.reference_file, "ref.csv"); r.add_filename_column = 1; }},
        {{"-csas", "-cSPSS"}, [](expected_fields &r) { r.program_code_mask = 3; }},
        {{"-csas", "-csas"}, [](expected_fields &r) { r.program_code_mask = 1; }},
        {{"-cstata", "-cALL"}, [](expected_fields &r) { r.program_code_mask = 7; }},
        {{"-c"}, [](expected_fields &) {}},
        {{"-my"}, [](expected_fields &r) { r.no_timing = 1; }},
        {{"-a"}, [](expected_fields &r) { r.compare_offset = 1; }},
        {{"-a250"}, [](expected_fields &r) { r.compare_list_limit = 250; }},
        {{"-b0.5"}, [](expected_fields &r) { r.compare_tolerance = 0.5; }},
        {{"-z7.9"}, [](expected_fields &r) { r.compare_error_limit = 7; }},
        {{"-Z-3.2"}, [](expected_fields &r) { r.compare_error_limit = -3; }},
        {{"-w"}, [](expected_fields &r) { strcpy(r.output_file, "stdout"); }},
        {{"-ws"}, [](expected_fields &) {}},
        {{"-Qo"}, [](expected_fields &r) { r.overwrite = 1; }},
        {{"-v8"}, [](expected_fields &) {}},
    };
    for (const switch_case &c : cases) {
        std::string text;
        for (const std::string &w : c.switches)
            text += w + " ";
        SCOPED_TRACE(text);
        message_capture capture;
        std::vector<std::string> words = {"a.sav", "b.dta"};
        words.insert(words.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(parse(words), 0);
        expected_fields want = plain_statement();
        c.expect(want);
        expect_statement_fields(want);
        EXPECT_EQ(capture.errors(), 0) << capture.text();
        clear_transfer_spec();
    }
}

TEST_F(CopyStatementTest, BadSwitchTextsAreReportedAndFailTheStatement)
{
    struct {
        const char *word;
        const char *message;
    } cases[] = {
        {"-cfortran", "Invalid extra code switch: fortran\n"},
        {"-axyz", "Invalid number in switch: -axyz\n"},
        {"-a99999999999", "Invalid number in switch: -a99999999999\n"},
        {"-b", "Invalid number in switch: -b\n"},
        {"-b1x", "Invalid number in switch: -b1x\n"},
        {"-z1e20", "Invalid number in switch: -z1e20\n"},
        {"-znan", "Invalid number in switch: -znan\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        message_capture capture;
        EXPECT_EQ(parse({"a.sav", "b.dta", c.word, "-y"}), -1);
        EXPECT_EQ(capture.text(), std::string(c.message) + "Error in transfer command\n");
        EXPECT_EQ(capture.errors(), 2);
        EXPECT_EQ(overwrite_without_asking, 1) << "the words after it are read";
        EXPECT_EQ(copy_request.compare_list_limit, 10000);
        EXPECT_EQ(copy_request.compare_error_limit, 10);
        EXPECT_EQ(copy_request.program_code_mask, 0);
        clear_transfer_spec();
    }
}

TEST_F(CopyStatementTest, InvalidSwitchStopsReadingAndFailsTheStatement)
{
    message_capture capture;
    StreamCapture err(stderr);
    EXPECT_EQ(parse({"a.sav", "b.mdb", "-t>Results", "-yK", "-q"}), -1);
    EXPECT_EQ(err.text(), "Invalid Switch k\n");
    EXPECT_EQ(capture.text(), "Error in transfer command\n");
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_EQ(overwrite_without_asking, 1) << "letters before it count";
    EXPECT_EQ(copy_request.quiet_given, 0) << "words after it are not read";
    EXPECT_EQ(QX_DBGetParm(engine_env, QXS_OUTPUT, QXP_TABLE), nullptr)
        << "the Access output table is not named";
    clear_transfer_spec();

    EXPECT_EQ(parse({"a.sav", "b.mdb", "-t>Results"}), 0);
    ASSERT_NE(QX_DBGetParm(engine_env, QXS_OUTPUT, QXP_TABLE), nullptr);
    EXPECT_STREQ(QX_DBGetParm(engine_env, QXS_OUTPUT, QXP_TABLE), "Results");

    clear_transfer_spec();
    EXPECT_EQ(parse({"a.sav", "-k", "b.dta"}), -1) << "before the output it is a tag";
    EXPECT_EQ(err.text(), "Invalid Switch k\n");

    clear_transfer_spec();
    EXPECT_EQ(parse({"a.sav", "z.dta", "--yes"}), -1);
    EXPECT_EQ(err.text(), "Invalid Switch k\nInvalid Switch -\n");
}

TEST_F(CopyStatementTest, ProgramWideSwitchesLastPerStatementOnesDoNot)
{
    message_capture capture;
    ASSERT_EQ(parse({"a.sav", "b.dta", "-yofc", "-t<In", "-t>Out", "-rA1", "-f+r.csv", "-m", "-a5",
                     "-b1.5", "-z3", "-csas", "-o-x", "-q", "-ws", "-p"}),
              0);
    EXPECT_EQ(quiet_level, 1);
    clear_transfer_spec();

    ASSERT_EQ(parse({"a.sav", "b.dta"}), 0);
    expect_statement_fields(plain_statement());
    EXPECT_EQ(quiet_level, 1);
    EXPECT_EQ(copy_request.quiet_given, 1);
    EXPECT_EQ(copy_request.skip_failed_files, 1);
    EXPECT_EQ(copy_request.pause_at_end, 0);
    EXPECT_EQ(program_transfer_settings.field[QXTS_DROP_KEEP_LIFETIME], 1);
    clear_transfer_spec();

    struct {
        const char *word;
        int quiet_before;
        int quiet;
        int pause;
        int quiet_given;
        int overwrite;
    } levels[] = {
        {"-Q", 1, 2, 0, 1, 1},
        {"-s", 1, 0, 1, 0, 0},
        {"-v", 2, 0, 0, 0, 0},
        {"-q", 2, 1, 0, 1, 0},
        {"-wS", 1, 0, 1, 0, 0},
    };
    for (const auto &l : levels) {
        SCOPED_TRACE(l.word);
        copy_request.quiet_given = 0;
        copy_request.pause_at_end = 0;
        quiet_level = l.quiet_before;
        EXPECT_EQ(parse({"a.sav", "b.dta", l.word}), 0);
        EXPECT_EQ(quiet_level, l.quiet);
        EXPECT_EQ(copy_request.pause_at_end, l.pause);
        EXPECT_EQ(copy_request.quiet_given, l.quiet_given);
        EXPECT_EQ(overwrite_without_asking, l.overwrite);
        clear_transfer_spec();
        EXPECT_EQ(parse({"a.sav", "b.dta"}), 0);
        EXPECT_EQ(quiet_level, l.quiet) << "the level stays";
        EXPECT_EQ(copy_request.pause_at_end, l.pause);
        EXPECT_EQ(overwrite_without_asking, 0);
        clear_transfer_spec();
    }
}

TEST_F(CopyStatementTest, StdoutModeCompletesLaterStatementsAtTheirOutputTag)
{
    message_capture capture;
    ASSERT_EQ(parse({"a.sav", "b.dta", "-w"}), 0);
    EXPECT_STREQ(copy_request.output_file, "stdout");
    EXPECT_EQ(copy_request.stdout_mode, 1);
    clear_transfer_spec();

    EXPECT_EQ(parse({"a.sav", "stata", "b.dta", "-y"}), 0);
    EXPECT_EQ(code_of(copy_request.output_row), 14);
    EXPECT_STREQ(copy_request.output_file, "") << "the name after the tag is read as a switch word";
    EXPECT_EQ(overwrite_without_asking, 1);
    clear_transfer_spec();

    EXPECT_EQ(parse({"spss", "stata", "a.sav", "b.dta"}), 0);
    EXPECT_STREQ(copy_request.input_file, "a.sav") << "leading tags still take the input file";
    EXPECT_STREQ(copy_request.output_file, "");
    clear_transfer_spec();

    EXPECT_EQ(parse({"a.sav", "b.dta"}), 0) << "without an output tag nothing changes";
    EXPECT_STREQ(copy_request.output_file, "b.dta");
    EXPECT_EQ(capture.errors(), 0);
}

TEST_F(CopyStatementTest, EchoWritesTheFollowingWords)
{
    message_capture capture;
    std::string out = capture_stdout([] { EXPECT_EQ(parse({"a.sav", "b.dta", "-y", "-ey", "plain", "-o"}), 0); });
    EXPECT_EQ(out, "plain\n-o\n");
    EXPECT_EQ(overwrite_without_asking, 1);
    EXPECT_EQ(copy_request.optimize, 1);
    clear_transfer_spec();
    out = capture_stdout([] { EXPECT_EQ(parse({"a.sav", "b.dta", "plain"}), 0); });
    EXPECT_EQ(out, "") << "echo lasts for one statement";
}

TEST_F(CopyStatementTest, ExtraCodeSwitchesSetEngineOptionsAtOnce)
{
    /* An environment of its own, so that the codes set here reach no other test. */
    const int shared_env = engine_env;
    engine_env = QX_OpenEnvironment();
    ASSERT_GE(engine_env, 0);
    auto code_value = [](int code) {
        int value = code;
        EXPECT_EQ(QX_GetDatasetInfo(engine_env, QXI_OPTION_VALUE, &value, nullptr, 0), 0);
        return value;
    };
    message_capture capture;
    EXPECT_EQ(parse({"a.sav", "b.sps", "-cnopath", "-ccomment"}), 0);
    EXPECT_EQ(code_value(QXO_PROGRAM_NO_PATHS), 1);
    EXPECT_EQ(code_value(QXO_PROGRAM_COMMENTS), 1);
    clear_transfer_spec();
    EXPECT_EQ(parse({"a.sav", "b.sps", "-cPATH"}), 0);
    EXPECT_EQ(code_value(QXO_PROGRAM_NO_PATHS), 0);
    QX_CloseEnvironment(engine_env);
    engine_env = shared_env;
}

TEST_F(CopyStatementTest, VersionTextGoesToOptionRecordZero)
{
    message_capture capture;
    quiet_level = 1;
    struct {
        const char *word;
        const char *text;
    } cases[] = {{"-vyes", "yes"}, {"-v12", "12"}, {"-V-", "y"}, {"-v+", "n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(parse({"a.sav", "b.dta", c.word}), 0);
        const option_record *record = QX_GetOptionDesc(QXOR_OUT_VERSION);
        ASSERT_NE(record->text, nullptr);
        EXPECT_STREQ(record->text, c.text);
        EXPECT_EQ(quiet_level, 1) << "-v with a text leaves the quiet level";
        clear_transfer_spec();
    }
    // A version no format has is refused, as set refuses it, and the statement runs nothing.
    for (const char *word : {"-vq", "-v99"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(parse({"a.sav", "b.dta", word}), -1);
        EXPECT_STREQ(QX_GetOptionDesc(QXOR_OUT_VERSION)->text, "n");
        clear_transfer_spec();
    }
    EXPECT_NE(capture.text().find("Invalid output version in switch: -v99 (out-version takes a number"),
              std::string::npos)
        << capture.text();
}

TEST_F(CopyStatementTest, OptionsFilePreparesTheStatementAndLeavesItsFilesAlone)
{
    temp_folder folder;
    {
        std::ofstream out(folder.path() + "/opts.qxc");
        out << "range B2:C3\ncomp x.sav y.dta\ncopy x.sav y.dta\n";
    }
    message_capture capture;
    EXPECT_EQ(parse({"a.sav", "b.dta", "-y", "-xopts", "-o"}), 0);
    EXPECT_STREQ(copy_request.cell_range, "B2:C3") << "the range statement reaches this transfer";
    EXPECT_STREQ(copy_request.input_file, "a.sav");
    EXPECT_STREQ(copy_request.output_file, "b.dta");
    EXPECT_EQ(code_of(copy_request.input_row), 22);
    EXPECT_EQ(code_of(copy_request.output_row), 14);
    EXPECT_EQ(overwrite_without_asking, 1);
    EXPECT_EQ(copy_request.optimize, 1);
    const std::string log = capture.text();
    EXPECT_NE(log.find("Compare commands are illegal in an options file\n"), std::string::npos);
    EXPECT_NE(log.find("Copy commands are illegal in an options file\n"), std::string::npos);
    EXPECT_EQ(capture.errors(), 2);
    clear_transfer_spec();

    EXPECT_EQ(parse({"a.sav", "b.dta", "-EXopts.qxc"}), 0) << "-ex names the same file";
    EXPECT_STREQ(copy_request.cell_range, "B2:C3");
}

TEST_F(CopyStatementTest, MissingOptionsFileEndsTheProgram)
{
    temp_folder folder;
    EXPECT_EXIT(
        {
            quiet_level = 2;
            parse({"a.sav", "b.dta", "-xmissing"});
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(CopyStatementTest, LogSwitchReplacesTheLog)
{
    temp_folder folder;
    FILE *saved = log_file;
    log_file = nullptr;
    int saved_quiet = quiet_level;
    quiet_level = 2;
    const int errors = error_count;

    EXPECT_EQ(parse({"a.sav", "b.dta", "-lrun.log"}), 0);
    ASSERT_NE(log_file, nullptr);
    close_log();
    EXPECT_NE(read_file(folder.path() + "/run.log").find("Transfer started at"), std::string::npos);
    clear_transfer_spec();

    EXPECT_EQ(parse({"a.sav", "b.dta", "-lno/such/folder/run.log"}), -1) << "no transfer without its log";
    EXPECT_EQ(log_file, nullptr);
    EXPECT_EQ(error_count - errors, 2) << "Cannot open logfile, Error in transfer command";

    quiet_level = saved_quiet;
    log_file = saved;
}

} // namespace
