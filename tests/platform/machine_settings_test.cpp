// Tests of the machine-settings file that stands in for the registry.
#include "platform/machine_settings.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// Ends in a backslash, while the sections in the test files mostly do not; the lookup must treat
// both as the same key.
const char kKey[] = "SOFTWARE\\Orlenby\\Dravonel12\\";

// Gives each test a folder of its own and points the environment variable at a file in it. The
// file does not exist until a test calls Write.
class MachineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/qx_machine_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/machine-settings.ini";
        setenv(MACHINE_SETTINGS_ENV, path_.c_str(), 1);
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty folder. In tests that wrote no
        // file, unlink just fails without effect.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
        unsetenv(MACHINE_SETTINGS_ENV);
    }
    void Write(const std::string &text)
    {
        // Replaces the whole file. The bytes go out as given, so a test decides on its own line
        // ends.
        FILE *f = fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // The value, or "<missing>" when the read fails.
    std::string Read(const char *key, const char *name)
    {
        // Filled beforehand, so that an empty buffer after a failed read proves that the reader
        // cleared it.
        char buffer[260] = "not emptied";
        size_t size = sizeof buffer;
        if (read_hklm_value(key, name, buffer, &size) != 0) {
            EXPECT_EQ(buffer[0], '\0') << "a failed read leaves the buffer empty";
            return "<missing>";
        }
        // On return the size counts the closing null too: "/x" gives 3.
        EXPECT_EQ(size, strlen(buffer) + 1);
        return buffer;
    }
    std::string dir_, path_;
};

TEST_F(MachineSettingsTest, PathComesFromTheEnvironmentElseTheDefault)
{
    EXPECT_EQ(std::string(machine_settings_path()), path_);
    // An empty variable counts as not set. The path is looked up at each call, so the change takes
    // effect at once.
    setenv(MACHINE_SETTINGS_ENV, "", 1);
    EXPECT_STREQ(machine_settings_path(), MACHINE_SETTINGS_DEFAULT_PATH);
    unsetenv(MACHINE_SETTINGS_ENV);
    EXPECT_STREQ(machine_settings_path(), MACHINE_SETTINGS_DEFAULT_PATH);
}

TEST_F(MachineSettingsTest, MissingFileReadsAsNotFound)
{
    EXPECT_EQ(Read(kKey, "ProfileDir"), "<missing>");
}

TEST_F(MachineSettingsTest, ValuesAreFoundInTheirOwnSectionOnly)
{
    Write("; machine-wide settings\n"
          "# another comment\n"
          "ProfileDir = /outside/any/section\n"
          "[SOFTWARE\\Other]\n"
          "ProfileDir = /other\n"
          "\n"
          "[SOFTWARE\\Orlenby\\Dravonel12]\n"
          "  ProfileDir   =   /srv/profiles  \n"
          ";ProfileDir = /commented\n"
          "Updater=/opt/up\n"
          "[SOFTWARE\\Later]\n"
          "Updater-Prog = /later\n");
    EXPECT_EQ(Read(kKey, "ProfileDir"), "/srv/profiles");
    EXPECT_EQ(Read(kKey, "Updater"), "/opt/up");
    // The name exists only in a later section, which must not be searched for this key.
    EXPECT_EQ(Read(kKey, "Updater-Prog"), "<missing>");
    EXPECT_EQ(Read("SOFTWARE\\Other\\", "ProfileDir"), "/other");
    EXPECT_EQ(Read("SOFTWARE\\Missing\\", "ProfileDir"), "<missing>");
}

TEST_F(MachineSettingsTest, KeysAndNamesIgnoreCaseAndOuterBackslashes)
{
    // The text starts with a UTF-8 byte order mark, which must be skipped or the first section
    // would not be recognised. The carriage returns must not end up in the value either.
    Write("\xEF\xBB\xBF[\\software\\orlenby\\DRAVONEL12\\]\r\nprofiledir=/x\r\n");
    EXPECT_EQ(Read(kKey, "ProfileDir"), "/x");
    EXPECT_EQ(Read("SOFTWARE\\Orlenby\\Dravonel12", "PROFILEDIR"), "/x");
    // Inner parts of the path must match: a prefix is another key.
    EXPECT_EQ(Read("SOFTWARE\\Orlenby\\", "ProfileDir"), "<missing>");
}

TEST_F(MachineSettingsTest, ValueForms)
{
    // Quotes are taken off and keep the blanks inside them. An empty value is still found and
    // differs from a missing one. Semicolon and hash start a comment only at the front of a line,
    // a line without an equals sign is passed over, and the last of two equal names wins. A broken
    // section header ends the section before it.
    Write("[SOFTWARE\\Orlenby\\Dravonel12]\n"
          "Quoted = \"  with blanks  \"\n"
          "Empty =\n"
          "Hash = /a;b#c\n"
          "Twice = first\n"
          "no equals sign here\n"
          "Twice = second\n"
          "[broken section\n"
          "AfterBroken = lost\n");
    EXPECT_EQ(Read(kKey, "Quoted"), "  with blanks  ");
    EXPECT_EQ(Read(kKey, "Empty"), "");
    EXPECT_EQ(Read(kKey, "Hash"), "/a;b#c");
    EXPECT_EQ(Read(kKey, "Twice"), "second");
    EXPECT_EQ(Read(kKey, "AfterBroken"), "<missing>");
}

TEST_F(MachineSettingsTest, ValueThatDoesNotFitFailsAndTellsTheSizeNeeded)
{
    // Ten digits and the closing null need 11 bytes, one more than the first buffer has. The size
    // then tells the caller how much to provide, and a buffer of exactly 11 is enough.
    Write("[SOFTWARE\\Orlenby\\Dravonel12]\nProfileDir = 0123456789\n");
    char buffer[10] = "x";
    size_t size = sizeof buffer;
    EXPECT_EQ(read_hklm_value(kKey, "ProfileDir", buffer, &size), -1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(size, 11u);
    char exact[11];
    size = sizeof exact;
    EXPECT_EQ(read_hklm_value(kKey, "ProfileDir", exact, &size), 0);
    EXPECT_STREQ(exact, "0123456789");
}

TEST_F(MachineSettingsTest, BadArgumentsFail)
{
    // The value exists, so each failure below is due to the one bad argument in the call.
    Write("[SOFTWARE\\Orlenby\\Dravonel12]\nProfileDir = /x\n");
    char buffer[16];
    size_t size = sizeof buffer;
    // With no room at all, not even the closing null could be written.
    size_t zero = 0;
    EXPECT_EQ(read_hklm_value(nullptr, "ProfileDir", buffer, &size), -1);
    EXPECT_EQ(read_hklm_value(kKey, nullptr, buffer, &size), -1);
    EXPECT_EQ(read_hklm_value(kKey, "ProfileDir", nullptr, &size), -1);
    EXPECT_EQ(read_hklm_value(kKey, "ProfileDir", buffer, nullptr), -1);
    EXPECT_EQ(read_hklm_value(kKey, "ProfileDir", buffer, &zero), -1);
}

TEST_F(MachineSettingsTest, UnreadableFileReadsAsNotFound)
{
    // A folder in place of the file cannot be read as one.
    setenv(MACHINE_SETTINGS_ENV, dir_.c_str(), 1);
    // On Linux a folder can be opened for reading and only the read itself fails, so an error at
    // that later step must also count as not found.
    EXPECT_EQ(Read(kKey, "ProfileDir"), "<missing>");
}

} // namespace
