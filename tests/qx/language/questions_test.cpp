// Unit tests of the yes/no questions: qx's own and the engine's.
#include "tests/qx/language/message_sink_support.h"

using qx_test::InputFeed;
using qx_test::MessageSinkTest;
using qx_test::StreamCapture;
using qx_test::TempDir;

namespace {

// Checks how questions are shown and answered. ask_yes_no shows a text on standard error, reads
// statements from standard input and repeats the question until the first non-blank character is y
// or n in either case, or the input ends. on_engine_question picks the wording by kind, asks where
// needed and turns the answer into 1 or 0 for the engine. Each test feeds the input and captures
// the output, while globals such as delimiter_mode, quiet_level and host_mode change how a
// question behaves.
struct AnswerCase {
    const char *input;
    int answer;
    int questions;
};

TEST_F(MessageSinkTest, AskYesNoTakesTheFirstNonBlankCharacter)
{
    // The letter comes back in the case it was typed. In the fifth case "maybe", an empty line and
    // a line of blanks are each turned down before "n" is taken, so the question shows four times.
    const AnswerCase cases[] = {
        {" yes\n", 'y', 1},
        {"Y\n", 'Y', 1},
        {"no thanks\n", 'n', 1},
        {"N\r\n", 'N', 1},
        {"maybe\n\n   \nn\n", 'n', 4}, // asked again until y or n
        {"", 'n', 1},                  // end of input answers no
        {"maybe\n", 'n', 2},           // ... also after a wrong answer
        {"y", 'y', 1},                 // an answer without line end at the end of input
    };
    for (const AnswerCase &c : cases) {
        InputFeed feed(c.input);
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("The file: %s exists.  Ok to overwrite(y/n)? ", "out.dta"), c.answer)
            << "input: " << c.input;
        // Counting the full text also proves that the file name is filled in at each repetition.
        EXPECT_EQ(qx_test::count_of(err.text(), "The file: out.dta exists.  Ok to overwrite(y/n)? "),
                  c.questions)
            << "input: " << c.input;
    }
}

TEST_F(MessageSinkTest, AskYesNoFollowsTheDelimiterModeAndTheLengthLimit)
{
    {
        delimiter_mode = 1; // semicolon mode: the answer ends at ';', a line feed is a blank
        InputFeed feed("\n\n y;");
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
        delimiter_mode = 0;
    }
    {
        // The line is too long for an answer, which is reported as an error, but the question is
        // not given up: the "y" on the next line still answers it.
        InputFeed feed("abcdefghijklmnop\ny\n");
        StreamCapture err(stderr);
        EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
        EXPECT_NE(err.text().find("Maximum line length exceeded in ASCII file"), std::string::npos);
        // A lower bound is enough here, since the rest of a cut line is read again and could be
        // reported once more.
        EXPECT_GE(error_count, 1);
    }
}

TEST_F(MessageSinkTest, AskYesNoWithoutQuestionSaysNoAtOnce)
{
    // The waiting "y" must not be taken as the answer when there is no question to show.
    InputFeed feed("y\n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no(nullptr, "x"), 'n');
    EXPECT_EQ(err.text(), "");
}

TEST_F(MessageSinkTest, HostModeFramesQuestionsAndLogsAnswers)
{
    OpenPlainLog();
    host_mode = 1;
    // "maybe" is turned down, so the framed question appears twice. The second answer is logged
    // with its leading blank but without the trailing one, which the reader drops.
    InputFeed feed("maybe\n n \n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no("The file: %s exists.  Ok to overwrite(y/n)? ", "out.dta"), 'n');
    const std::string framed = "#*The file: out.dta exists.  Ok to overwrite(y/n)? *#";
    // The answers go to the log alone; standard error holds nothing but the two questions.
    EXPECT_EQ(err.text(), framed + framed);
    EXPECT_EQ(LogText(), framed + "maybe\n" + framed + " n\n");
}

TEST_F(MessageSinkTest, QuestionsAtQuietLevelTwoStillReadTheAnswer)
{
    OpenPlainLog();
    // Level 2 hides the question on the console, yet the answer is still waited for, and both go
    // to the log on one line.
    quiet_level = 2;
    InputFeed feed("y\n");
    StreamCapture err(stderr);
    EXPECT_EQ(ask_yes_no("Go on? ", nullptr), 'y');
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(LogText(), "Go on? y\n");
}

TEST_F(MessageSinkTest, OverwriteQuestionOfTheEngine)
{
    {   // -y or -Q: yes without a question
        overwrite_without_asking = 1;
        // The input says no, so a result of 1 can only come from the switch.
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "out.dta", 0, nullptr), 1);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(out.text(), "");
        overwrite_without_asking = 0;
    }
    {   // a bell, the file question, and no sets the refusal flag
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        // The bell goes to standard output while the question goes to standard error, so the two
        // are captured separately.
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "out.dta", 0, nullptr), 0);
        EXPECT_EQ(out.text(), "\a");
        EXPECT_EQ(err.text(), "The file: out.dta exists.  Ok to overwrite(y/n)? ");
        EXPECT_EQ(overwrite_refused, 1);
    }
    {   // a table
        // The flag still holds the refusal from the previous block; clearing it lets the last
        // check show that a yes does not set it.
        overwrite_refused = 0;
        InputFeed feed("yes\n");
        StreamCapture err(stderr);
        StreamCapture out(stdout);
        // The third argument selects the wording: 1 asks about a table, 0 about a file.
        EXPECT_EQ(on_engine_question(QXQ_OUTPUT_EXISTS, "people", 1, nullptr), 1);
        EXPECT_EQ(err.text(), "The table: people exists.  Ok to overwrite(y/n)? ");
        EXPECT_EQ(overwrite_refused, 0);
    }
}

TEST_F(MessageSinkTest, CatalogueQuestionAndOtherKinds)
{
    {
        InputFeed feed("y\n");
        StreamCapture err(stderr);
        EXPECT_EQ(on_engine_question(QXQ_FORMATS_MISSING, "formats.sas7bcat", 0, nullptr), 1);
        EXPECT_EQ(err.text(), "Format catalog (formats.sas7bcat) was not found. Would you like to "
                              "continue without it (y/n)?");
    }
    {
        InputFeed feed("n\n");
        StreamCapture err(stderr);
        // A no to the catalogue question returns 0 like a refused overwrite, but overwrite_refused
        // stays clear because no output file was involved.
        EXPECT_EQ(on_engine_question(QXQ_FORMATS_MISSING, "formats.sas7bcat", 0, nullptr), 0);
        EXPECT_EQ(overwrite_refused, 0);
    }
    {
        InputFeed feed("y\n");
        StreamCapture err(stderr);
        // A kind without a question of its own is answered with 0 at once, although a "y" is
        // waiting.
        EXPECT_EQ(on_engine_question(3, "x", 0, nullptr), 0);
        EXPECT_EQ(err.text(), "");
    }
}

} // namespace
