// Unit tests of dbr and dbw: parameter words, the show, set and clear forms, parameter files
// plain and scrambled (with the key from the machine settings), and the password, which is
// never shown and never written to a file in the clear.
#include <gtest/gtest.h>

#include <fstream>

#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/qx/command_test_support.h"
#include "qx/commands/db_commands.h"
#include "tests/qx/qx_capture_support.h"
#include "engine/qxcodes.h"

using qx_test::StreamCapture;

namespace {

class DbCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (engine_env < 0) engine_env = QX_OpenEnvironment();
    }
    void SetUp() override
    {
        const char *old = getenv("QX_MACHINE_SETTINGS");
        had_settings_ = old != nullptr;
        if (had_settings_) saved_settings_ = old;
        // A machine-settings file of the test's own, with a scrambling key unless a test says else.
        setenv("QX_MACHINE_SETTINGS", (folder_.path() + "/machine-settings.ini").c_str(), 1);
        Settings("[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 9 8 7 6 5 4 3 2\n");
        ClearAll();
    }
    void TearDown() override
    {
        ClearAll();
        if (had_settings_) setenv("QX_MACHINE_SETTINGS", saved_settings_.c_str(), 1);
        else unsetenv("QX_MACHINE_SETTINGS");
    }
    static void ClearAll()
    {
        for (int side = 1; side <= 2; side++) {
            for (int code = 0; code <= 10; code++) QX_DBSetParm(engine_env, side, code, nullptr);
            Db(side, {"password", "clear"});
        }
        encrypted_read = 0;
    }
    static int Db(int side, std::vector<std::string> words)
    {
        std::vector<char *> args;
        for (auto &w : words) args.push_back(w.data());
        args.push_back(nullptr);
        return db_command(side, args.data(), (int)words.size());
    }
    // What a show statement writes on standard error.
    static std::string Show(int side, const std::string &name)
    {
        StreamCapture err(stderr);
        Db(side, {name});
        return err.text();
    }
    void Settings(const std::string &text) { write(folder_.path() + "/machine-settings.ini", text); }
    static void write(const std::string &path, const std::string &text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    temp_folder folder_;
    bool had_settings_ = false;
    std::string saved_settings_;
};

TEST_F(DbCommandTest, ParameterWordsReachTheirEngineCodesOnTheirSide)
{
    const struct {
        const char *word;
        int code;
    } cases[] = {{"server", QXP_SERVER},       {"USER", QXP_USER},         {"DataSource", QXP_DATASOURCE},
                 {"database", QXP_DATASOURCE}, {"connstr", QXP_CONNSTR},   {"table", QXP_TABLE},
                 {"sql", QXP_SQL},             {"access-ds", QXP_ACCESS_DS}, {"Encoding", QXP_ENCODING},
                 {"char-mode", QXP_CHAR_MODE}, {"exec-sql", QXP_EXEC_SQL}};
    message_capture messages;
    for (const auto &c : cases) {
        EXPECT_EQ(db_parameter_code(c.word), c.code) << c.word;
        std::string value = std::string("v-") + c.word;
        EXPECT_EQ(Db(2, {c.word, value}), 0) << c.word;
        const char *stored = QX_DBGetParm(engine_env, QXS_OUTPUT, c.code);
        EXPECT_STREQ(stored != nullptr ? stored : "(none)", value.c_str()) << c.word;
        EXPECT_EQ(QX_DBGetParm(engine_env, QXS_INPUT, c.code), nullptr) << "the read side is apart";
    }
    EXPECT_EQ(messages.errors(), 0);
}

TEST_F(DbCommandTest, BadNamesAreCountedErrorsAndChangeNothing)
{
    message_capture messages;
    EXPECT_EQ(Db(1, {"colour", "red"}), -1);
    EXPECT_EQ(Db(1, {}), -1);
    EXPECT_EQ(db_command(1, nullptr, 0), -1);
    EXPECT_EQ(messages.text(), "Invalid database parameter colour\ninvalid parameter: \ninvalid parameter: \n");
    EXPECT_EQ(messages.errors(), 3);
}

TEST_F(DbCommandTest, ShowSetAndClear)
{
    message_capture messages;
    EXPECT_EQ(Show(1, "datasource"), "Value of datasource is blank\n");
    EXPECT_EQ(Db(1, {"DataSource", "mydsn"}), 0);
    EXPECT_EQ(Show(1, "datasource"), "Value of datasource is mydsn\n");

    Db(2, {"table", "people"});
    StreamCapture err(stderr);
    EXPECT_EQ(Db(2, {"table", "!"}), 0);
    EXPECT_EQ(Db(2, {"table", ""}), 0);
    EXPECT_EQ(err.text(), "Value of table is people\nValue of table is people\n") << "! and empty only show";
    EXPECT_STREQ(QX_DBGetParm(engine_env, QXS_OUTPUT, QXP_TABLE), "people");
    EXPECT_EQ(Db(2, {"table", "CLEAR"}), 0);
    EXPECT_EQ(QX_DBGetParm(engine_env, QXS_OUTPUT, QXP_TABLE), nullptr);
    // Values go straight to standard error, never through the message sink into the log.
    EXPECT_EQ(messages.text(), "");
    EXPECT_EQ(messages.errors(), 0);
}

TEST_F(DbCommandTest, PasswordIsMaskedAndOnlyWrittenScrambled)
{
    message_capture messages;
    const std::string secret = "s3cr3t-pw";
    EXPECT_EQ(Show(2, "password"), "Value of password is blank\n");
    ASSERT_EQ(Db(2, {"password", secret}), 0);
    std::string shown = Show(2, "password");
    EXPECT_EQ(shown, "Value of password is " QX_DB_PASSWORD_MASK "\n");

    EXPECT_EQ(Db(2, {"password", ">", "plain.dat"}), -1);
    EXPECT_FALSE(std::filesystem::exists("plain.dat"));
    EXPECT_NE(messages.text().find("the password is written to a file only scrambled"), std::string::npos);

    ASSERT_EQ(Db(2, {"password", ">#", "pw.dat"}), 0);
    std::string scrambled = read_file("pw.dat");
    EXPECT_EQ(scrambled.size(), secret.size()) << "no line end";
    EXPECT_EQ(scrambled.find(secret), std::string::npos);
    EXPECT_EQ(messages.text().find(secret), std::string::npos);

    // A later run reads it back: after clearing, <# restores the same password, which then
    // writes the same scrambled bytes again.
    Db(2, {"password", "clear"});
    EXPECT_EQ(Show(2, "password"), "Value of password is blank\n");
    ASSERT_EQ(Db(2, {"password", "<#", "pw.dat"}), 0);
    EXPECT_EQ(encrypted_read, 1);
    encrypted_read = 0;
    ASSERT_EQ(Db(2, {"password", ">#", "again.dat"}), 0);
    EXPECT_EQ(read_file("again.dat"), scrambled);
    EXPECT_EQ(messages.errors(), 0);
}

TEST_F(DbCommandTest, AfterAScrambledReadNoValueIsShownUntilAPlainFileIsRead)
{
    message_capture messages;
    Db(1, {"user", "ann"});
    ASSERT_EQ(Db(1, {"user", ">#", "user.dat"}), 0);
    ASSERT_EQ(Db(1, {"user", ">", "plain.dat"}), 0);
    EXPECT_EQ(read_file("plain.dat"), "ann");
    ASSERT_EQ(Db(1, {"user", "<#", "user.dat"}), 0);
    EXPECT_STREQ(QX_DBGetParm(engine_env, QXS_INPUT, QXP_USER), "ann");

    EXPECT_EQ(Show(1, "server"), "");
    EXPECT_EQ(Show(2, "table"), "");
    EXPECT_EQ(messages.text(), "An encrypted parameter has been read from disk -- values may not be displayed\n"
                               "An encrypted parameter has been read from disk -- values may not be displayed\n");
    EXPECT_EQ(messages.errors(), 2);

    ASSERT_EQ(Db(1, {"user", "<", "plain.dat"}), 0);
    EXPECT_EQ(Show(1, "user"), "Value of user is ann\n");
}

TEST_F(DbCommandTest, ScramblingUsesTheKeyOfTheMachineSettings)
{
    message_capture messages;
    // Low bytes 1 to 8: nine 'A's scramble to 'A'^1 .. 'A'^8, then the first word again.
    Settings("[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 0x101, 2,3 4 5 6 7 0xFFFFFF08\n");
    Db(2, {"table", "AAAAAAAAA"});
    ASSERT_EQ(Db(2, {"table", ">#", "t.dat"}), 0);
    std::string expected;
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 1}) expected += (char)('A' ^ k);
    EXPECT_EQ(read_file("t.dat"), expected);

    // Read back with another key, the value is not the same.
    Settings("[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = 9 8 7 6 5 4 3 2\n");
    ASSERT_EQ(Db(1, {"table", "<#", "t.dat"}), 0);
    const char *other = QX_DBGetParm(engine_env, QXS_INPUT, QXP_TABLE);
    EXPECT_STRNE(other != nullptr ? other : "", "AAAAAAAAA");
    EXPECT_EQ(messages.errors(), 0);

    for (const char *bad : {"1 2 3", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 x", "1 2 3 4 5 6 7 0x100000000",
                            "-1 2 3 4 5 6 7 8"}) {
        Settings(std::string("[SOFTWARE\\Orlenby\\Dravonel12]\nDbParmKey = ") + bad + "\n");
        std::filesystem::remove("bad.dat");
        EXPECT_EQ(Db(2, {"table", ">#", "bad.dat"}), -1) << bad;
        EXPECT_FALSE(std::filesystem::exists("bad.dat")) << bad;
    }
    EXPECT_EQ(messages.errors(), 5);
    EXPECT_NE(messages.text().find("Error in DB command - the setting DbParmKey must hold eight numbers"),
              std::string::npos);

    // No key is built in: without the setting the scrambled forms fail and write nothing.
    Settings("");
    std::filesystem::remove("nokey.dat");
    EXPECT_EQ(Db(2, {"table", ">#", "nokey.dat"}), -1);
    EXPECT_FALSE(std::filesystem::exists("nokey.dat"));
    EXPECT_EQ(messages.errors(), 6);
    EXPECT_NE(messages.text().find("no key for scrambled files is set (machine setting DbParmKey)"),
              std::string::npos);
}

TEST_F(DbCommandTest, ReadingAFileKeepsPrintableBytesUpToTheLimit)
{
    message_capture messages;
    write("two.txt", "select *\r\nfrom\tt;\x01\x7f\n");
    ASSERT_EQ(Db(1, {"sql", "<", "two.txt"}), 0);
    EXPECT_STREQ(QX_DBGetParm(engine_env, QXS_INPUT, QXP_SQL), "select *from\tt;");

    write("full.txt", std::string(QX_DB_FILE_VALUE_MAX, 'x') + "\n");
    ASSERT_EQ(Db(1, {"sql", "<", "full.txt"}), 0);
    EXPECT_EQ(strlen(QX_DBGetParm(engine_env, QXS_INPUT, QXP_SQL)), (size_t)QX_DB_FILE_VALUE_MAX);

    // One character more is refused rather than cut, and the value stays as it was.
    write("long.txt", std::string(QX_DB_FILE_VALUE_MAX + 1, 'y'));
    EXPECT_EQ(Db(1, {"sql", "<", "long.txt"}), -1);
    EXPECT_EQ(strlen(QX_DBGetParm(engine_env, QXS_INPUT, QXP_SQL)), (size_t)QX_DB_FILE_VALUE_MAX);
    EXPECT_EQ(messages.text(), "Error in DB command - long.txt holds more than 1023 characters\n");
}

TEST_F(DbCommandTest, FileFormFailures)
{
    message_capture messages;
    EXPECT_EQ(Db(2, {"password", ">#", "pw.dat"}), -1);
    EXPECT_EQ(Db(2, {"server", ">", "s.dat"}), -1);
    EXPECT_FALSE(std::filesystem::exists("pw.dat"));
    EXPECT_EQ(Db(1, {"server", "<", "missing.txt"}), -1);
    Db(2, {"server", "db1"});
    EXPECT_EQ(Db(2, {"server", ">", "no/such/folder/s.dat"}), -1);
    EXPECT_EQ(messages.text(), "No value to write\n\nNo value to write\n\n"
                               "Error in DB command - cannot open missing.txt for reading\n\n"
                               "Error in DB command - cannot open no/such/folder/s.dat for writing\n\n");
    EXPECT_EQ(messages.errors(), 0) << "file-form failures are not counted";

    EXPECT_EQ(Db(2, {"server", ">#"}), -1);
    EXPECT_NE(messages.text().find("Error in DB command - no file name follows >#"), std::string::npos);
    EXPECT_EQ(messages.errors(), 1);
}

TEST_F(DbCommandTest, ScrambleByteUndoesItselfFromTheSamePosition)
{
    ASSERT_EQ(reset_scrambler(), 0);
    std::string text = "any text, longer than eight bytes";
    std::string scrambled;
    for (char c : text) scrambled += (char)scramble_byte((unsigned char)c);
    EXPECT_NE(scrambled, text);
    ASSERT_EQ(reset_scrambler(), 0);
    std::string back;
    for (char c : scrambled) back += (char)scramble_byte((unsigned char)c);
    EXPECT_EQ(back, text);
}

} // namespace
