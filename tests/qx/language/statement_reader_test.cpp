/* Tests of the statement reader, the word splitter and the statement loop. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/qx/language/command_language_support.h"

namespace {

using qx_test::CommandLanguageTest;

using Statement = std::pair<int, std::string>; /* result, text */

/* Every statement of input, read in the given delimiter mode until the end of input. */
std::vector<Statement> read_all(const std::string &input, int mode, int limit = STATEMENT_LIMIT)
{
    // Each statement is stored with its result, which is 1, or 2 when the text contains a '%'. The
    // end of input is not stored; a negative result is stored and then stops the reading.
    std::vector<Statement> statements;
    std::string data = input;
    // The stream reads directly from data, which therefore has to outlive it. The size leaves out
    // the terminator, so the reader meets the end of input right after the last character.
    FILE *stream = fmemopen(data.data(), data.size(), "r");
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null stream is handled by hand.
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return statements;
    // The limit counts characters without the terminator, which needs the extra byte.
    std::vector<char> buffer((size_t)limit + 1);
    // The reader takes the mode from this global. It is set to 0 after the loop, not to its former
    // value, so callers cannot rely on a mode set before the call.
    delimiter_mode = mode;
    // The bound turns a reader that fails to report the end of input into a failed comparison
    // instead of an endless loop.
    for (int guard = 0; guard < 100; guard++) {
        int length = -1;
        int result = read_statement(buffer.data(), stream, &length, limit);
        if (result == READ_STATEMENT_END)
            break;
        EXPECT_EQ((size_t)length, strlen(buffer.data()));
        statements.emplace_back(result, std::string(buffer.data(), (size_t)length));
        if (result < 0)
            break;
    }
    delimiter_mode = 0;
    fclose(stream);
    return statements;
}

// One input with the statements expected from it. Mode 0 ends a statement at the line feed, mode 1
// at ';'.
struct ReadCase {
    const char *what;
    std::string input;
    int mode;
    std::vector<Statement> expected;
};

TEST(ReadStatement, StatementsCommentsAndDelimiters)
{
    // In mode 1 a line feed counts as a blank, so the line feed after the last ';' is read as a
    // statement of its own, " ". The reader just recognises #delimit and does not run it, so the
    // mode stays 1 throughout a case. After "x;" one line feed gives " #delimit cr", which ends at
    // its line; a second line feed in front of it makes the reader go on to the next ';'. The line
    // feed that ends a comment is consumed, so "b" has no leading blank.
    const std::vector<ReadCase> cases = {
        {"comment after a statement", "copy a.sav b.dta // convert\nquit\n", 0,
         {{1, "copy a.sav b.dta"}, {1, "quit"}}},
        {"comment cuts a path", "copy //srv/in.sav b.dta\n", 0, {{1, "copy"}}},
        {"comment inside quotes", "echo 'a // b'\n", 0, {{1, "echo 'a"}}},
        {"comment-only and blank lines are empty", "// header\n\n//ENCODING UTF-8\nq\n", 0,
         {{1, ""}, {1, ""}, {1, ""}, {1, "q"}}},
        {"single slashes stay", "cd a/b/\nx/", 0, {{1, "cd a/b/"}, {1, "x/"}}},
        {"CR LF and Ctrl-Z are dropped", "a\r\nb\x1A c\r\n", 0, {{1, "a"}, {1, "b c"}}},
        {"last line without line end", "echo x\nquit", 0, {{1, "echo x"}, {1, "quit"}}},
        {"trailing blanks go, the first character stays", "keep a   \n   \n", 0,
         {{1, "keep a"}, {1, " "}}},
        {"tabs are kept", "a\tb\t\n", 0, {{1, "a\tb\t"}}},
        {"percent marks the statement", "copy %1%.sav x\necho 50\n", 0,
         {{2, "copy %1%.sav x"}, {1, "echo 50"}}},
        {"8-bit text passes unchanged", "echo \xff\xfe\xc3( caf\xc3\xa9\n", 0,
         {{1, "echo \xff\xfe\xc3( caf\xc3\xa9"}}},
        {"semicolon is ordinary in newline mode", "echo a;b\n", 0, {{1, "echo a;b"}}},
        {"semicolon mode joins lines", "keep a b\nc;\n", 1, {{1, "keep a b c"}, {1, " "}}},
        {"semicolon mode: a comment ends the statement", "keep a // x\nb;", 1,
         {{1, "keep a"}, {1, "b"}}},
        {"semicolon mode: quotes do not protect ';'", "echo 'a;b';", 1,
         {{1, "echo 'a"}, {1, "b'"}}},
        {"semicolon mode: #delimit right after ';' ends at its line", "x;\n#delimit cr\nkeep a\n",
         1, {{1, "x"}, {1, " #delimit cr"}, {1, "keep a"}}},
        {"semicolon mode: #delimit after an empty line reads on", "x;\n\n#delimit cr\nkeep a;", 1,
         {{1, "x"}, {1, "  #delimit cr keep a"}}},
        {"semicolon mode: #delimit first in the input", "#delimit cr\na;", 1,
         {{1, "#delimit cr"}, {1, "a"}}},
        {"semicolon mode: end of input ends the last statement", "a;\nb", 1,
         {{1, "a"}, {1, " b"}}},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(read_all(c.input, c.mode), c.expected) << c.what;
}

TEST(ReadStatement, EmptyInputAndReadError)
{
    char buffer[16];
    // A value other than 0 shows that the reader sets the length even when it finds nothing.
    int length = 7;
    std::string empty;
    FILE *stream = fmemopen(empty.data(), 0, "r");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_statement(buffer, stream, &length, 9), READ_STATEMENT_END);
    EXPECT_EQ(length, 0);
    fclose(stream);

    // Reading from a stream opened for writing fails with an error instead of an end of input, and
    // the reader has to tell the two apart.
    FILE *write_only = fopen("/dev/null", "w");
    ASSERT_NE(write_only, nullptr);
    EXPECT_EQ(read_statement(buffer, write_only, &length, 9), READ_STATEMENT_ERROR);
    fclose(write_only);
}

TEST_F(CommandLanguageTest, OverlongStatementIsCutAndReported)
{
    /* Exactly the limit is fine; one more character loses that character and reports; the
     * rest of the line is read as the next statement. */
    EXPECT_EQ(read_all("123456789\n", 0, 9), (std::vector<Statement>{{1, "123456789"}}));
    EXPECT_EQ(new_errors(), 0);
    // With a limit of 9 the reader keeps "012345678", loses the '9' and stops there. read_all
    // gives up at the negative result, so "AB" and "q" are not in the list.
    EXPECT_EQ(read_all("0123456789AB\nq\n", 0, 9),
              (std::vector<Statement>{{-3, "012345678"}}));
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Maximum line length exceeded in ASCII file\n"), std::string::npos);

    // The same input is read again without read_all, which shows what follows the cut statement.
    std::string data = "0123456789AB\nq\n";
    FILE *stream = fmemopen(data.data(), data.size(), "r");
    ASSERT_NE(stream, nullptr);
    // Nine characters and the terminator fill this buffer completely.
    char buffer[10];
    int length = 0;
    EXPECT_EQ(read_statement(buffer, stream, &length, 9), READ_STATEMENT_TOO_LONG);
    // The second call goes on with the rest of the same line, "AB", and treats it as an ordinary
    // statement.
    EXPECT_EQ(read_statement(buffer, stream, &length, 9), READ_STATEMENT_OK);
    EXPECT_STREQ(buffer, "AB");
    fclose(stream);
}

struct SplitCase {
    const char *what;
    std::string text;
    std::vector<std::string> words;
};

TEST(SplitWords, QuotesBracesAndSeparators)
{
    // A quote or brace has a special meaning only at the start of a word, so "a'b" stays whole,
    // while in "'a'b" the closing quote ends the word and b starts the next. The opening brace
    // remains part of its word, but quotes are removed. A lone quote is normally an unclosed,
    // empty word; as the value of settings such as quote-char-rd after set, in either case, it is
    // the character itself.
    const std::vector<SplitCase> cases = {
        {"plain words", "copy a.sav b.dta", {"copy", "a.sav", "b.dta"}},
        {"leading white space and every separator", " \t\v a\tb\fc\rd\ne", {"a", "b", "c", "d", "e"}},
        {"vertical tab is no separator inside", "a\vb c", {"a\vb", "c"}},
        {"quoted word keeps blanks", "copy 'my file.sav' out.dta", {"copy", "my file.sav", "out.dta"}},
        {"double quotes", "set x \"a b\"", {"set", "x", "a b"}},
        {"blanks before the closing quote go, tabs stay", "'a  ' '\tb\t'", {"a", "\tb\t"}},
        {"two quotes give an empty word", "x '' y", {"x", "", "y"}},
        {"quote inside a word is ordinary", "a'b c\"d", {"a'b", "c\"d"}},
        {"text right after a closing quote is the next word", "'a'b \"c\"'d'", {"a", "b", "c", "d"}},
        {"other quote inside", "\"it's\" x", {"it's", "x"}},
        {"unclosed quote runs to the end", "x \"un closed", {"x", "un closed"}},
        {"brace keeps its opening brace", "{a b} c", {"{a b", "c"}},
        {"blanks before the closing brace go", "{x  }y", {"{x", "y"}},
        {"unclosed brace", "{a b", {"{a b"}},
        {"lone quote as the value of set", "set quote-char-rd '", {"set", "quote-char-rd", "'"}},
        {"lone double quote, any case", "SET Quote-Char-Wr \"", {"SET", "Quote-Char-Wr", "\""}},
        {"lone brace", "set decimal-point {", {"set", "decimal-point", "{"}},
        {"thousands separator", "set thousands-sep '", {"set", "thousands-sep", "'"}},
        {"two quotes are an empty value", "set quote-char-rd ''", {"set", "quote-char-rd", ""}},
        {"lone quote for another setting", "set delimiter '", {"set", "delimiter", ""}},
        {"lone quote for another command", "get quote-char-rd '", {"get", "quote-char-rd", ""}},
        {"8-bit bytes", "echo \xff\xfe caf\xc3\xa9", {"echo", "\xff\xfe", "caf\xc3\xa9"}},
        {"only white space", "  \t ", {}},
        {"empty", "", {}},
    };
    for (const SplitCase &c : cases) {
        // The splitter needs text it may modify, and the cases are constant, so it works on a
        // copy.
        std::string text = c.text;
        // The table is left uninitialised on purpose of the check below: slots past the last word
        // must be null because split_words cleared them.
        char *table[STATEMENT_MAX_WORDS];
        int count = split_words(table, STATEMENT_MAX_WORDS, text.data(), (int)text.size());
        // Copying into strings makes the comparison go by content and not by pointer.
        std::vector<std::string> words(table, table + count);
        EXPECT_EQ(words, c.words) << c.what;
        for (int i = count; i < STATEMENT_MAX_WORDS; i++)
            EXPECT_EQ(table[i], nullptr) << c.what;
    }
}

TEST(SplitWords, LengthAndCapacityBound)
{
    std::string text = "a b c d";
    char *table[8];
    // The length of 3 covers "a b", so c and d are not seen. The word "b" must still be
    // terminated, although a blank follows it in the text.
    ASSERT_EQ(split_words(table, 8, text.data(), 3), 2);
    EXPECT_STREQ(table[1], "b");

    std::string many;
    for (int i = 0; i < 70; i++)
        many += "w" + std::to_string(i) + " ";
    char *words[STATEMENT_MAX_WORDS];
    // Words beyond the capacity are dropped without an error value: 70 are offered, 64 are stored,
    // and the last is w63.
    ASSERT_EQ(split_words(words, STATEMENT_MAX_WORDS, many.data(), (int)many.size()), 64);
    EXPECT_STREQ(words[63], "w63");
}

TEST_F(CommandLanguageTest, LoopExpandsEchoesAndDispatches)
{
    /* The echo shows the statement after expansion; blank and comment lines give none. */
    int result = run_as_profile("let name = world\n\n// note\necho hello %name%\n");
    // 0 means that the script ran to its end; quit gives 1, as the next test shows.
    EXPECT_EQ(result, 0);
    std::string log = log_text();
    EXPECT_NE(log.find("QX> let name = world\n"), std::string::npos) << log;
    // The echo and the output are searched as one string, which also proves that the statement is
    // echoed before it runs.
    EXPECT_NE(log.find("QX> echo hello world\nhello world\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("note"), std::string::npos) << log;
    EXPECT_EQ(log.find("QX> \n"), std::string::npos) << log;
    EXPECT_EQ(new_errors(), 0);
}

TEST_F(CommandLanguageTest, LoopEndsAtQuitAndHonoursDelimiterMode)
{
    int result = run_as_profile("#delimit ;\nlet a\n= 1;\n#delimit cr\nquit\nlet b = 2\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(macro("a"), "1");
    EXPECT_EQ(macro("b"), "<none>");
    EXPECT_EQ(delimiter_mode, 0);
}

TEST_F(CommandLanguageTest, LogEchoMasksPasswords)
{
    // The value is masked after the password keyword in either case, and inside a connection
    // string after PWD= or Password=. There the mask ends at the next ';', except that a ';'
    // within braces belongs to the value: "{a;b}" is replaced as a whole and ";UID=u" stays.
    run_as_profile("dbw password secret1\n"
                   "DBR Password 'two words'\n"
                   "dbr connstr DSN=x;UID=u;PWD=secret2;X=1\n"
                   "dbr connstr DSN=x;Password={a;b};UID=u\n"
                   "dbr password\n"
                   "dbw password <# pw.dat\n");
    std::string log = log_text();
    // The whole log is searched, so the value must not turn up in the output of the statements
    // either.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("two words"), std::string::npos) << log;
    EXPECT_NE(log.find("QX> dbw password ********\n"), std::string::npos) << log;
    EXPECT_NE(log.find("QX> DBR Password ********\n"), std::string::npos) << log;
    EXPECT_NE(log.find("QX> dbr connstr DSN=x;UID=u;PWD=********;X=1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("QX> dbr connstr DSN=x;Password=********;UID=u\n"), std::string::npos) << log;
    /* Showing a parameter or naming a parameter file sets no value from the statement. */
    EXPECT_NE(log.find("QX> dbr password\n"), std::string::npos) << log;
    EXPECT_NE(log.find("QX> dbw password <# pw.dat\n"), std::string::npos) << log;
}

TEST_F(CommandLanguageTest, NoEchoAfterMinusMSwitch)
{
    // The switch suppresses the echo, not the statement: the macro is still set. The global is put
    // back by hand right after the run.
    no_timing = 1;
    run_as_profile("let a = 1\n");
    no_timing = 0;
    EXPECT_EQ(log_text().find("QX>"), std::string::npos);
    EXPECT_EQ(macro("a"), "1");
}

TEST_F(CommandLanguageTest, StatementTooLongAfterExpansionIsRefused)
{
    std::string value(4000, 'v');
    // The echo line itself has 4 + 17 * 4 = 72 characters and is read without trouble; it becomes
    // too long only when the references are replaced by 68,000 characters.
    std::string script = "let v " + value + "\necho";
    for (int i = 0; i < 17; i++) /* 17 * 4000 bytes is past 65,535 */
        script += " %v%";
    script += "\nlet after = 1\n";
    run_as_profile(script);
    // The refused statement counts one error and is skipped, and the loop goes on with the next
    // line, which sets "after".
    EXPECT_EQ(new_errors(), 1);
    EXPECT_NE(log_text().find("Statement too long after macro expansion"), std::string::npos);
    // The echoed let statement legitimately contains the value once, so the search is for two
    // values separated by a blank, as the expanded echo line would have them.
    EXPECT_EQ(log_text().find(value + " " + value), std::string::npos) << "nothing was echoed";
    EXPECT_EQ(macro("after"), "1");
}

} // namespace
