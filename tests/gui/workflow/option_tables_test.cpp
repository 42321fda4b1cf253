/* option_tables_test.cpp - the option records read from and written to the settings file. */
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "engine/qxengn32.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Checks how the option tables are filled from a settings text and written back to it. load puts a
// config built from the text in place of the application's, and read_options and write_options
// then work on that one. The tables are global, so TearDown brings them back to the defaults
// before the next test. load has to run exactly once in a test: a second call would save the
// test's own config as the one to restore.
class OptionTablesTest : public ::testing::Test {
protected:
    void load(const char *text)
    {
        wxStringInputStream in(wxString::FromUTF8(text));
        config = new wxFileConfig(in);
        saved = p_app->m_p_config;
        p_app->m_p_config = config;
    }
    void TearDown() override
    {
        // The values go first, then read_options(1) fills the tables from the defaults and those
        // are freed in turn, so no stored value is carried on.
        free_option_values(gui_option_table, GUI_OPTION_COUNT);
        free_engine_option_values(QX_OPTION_COUNT);
        read_options(1);
        free_option_values(gui_option_table, GUI_OPTION_COUNT);
        free_engine_option_values(QX_OPTION_COUNT);
        // p_app gets its own config back before the delete and so never points to a deleted one.
        p_app->m_p_config = saved;
        delete config;
    }
    static option_record &gui(const char *name)
    {
        // A name not in the table throws, since a reference cannot say "not found".
        for (option_record &record : gui_option_table)
            if (std::string(record.name) == name)
                return record;
        throw std::runtime_error(name);
    }
    wxFileConfig *config = nullptr;
    wxFileConfig *saved = nullptr;
};

TEST_F(OptionTablesTest, EmptyStoreGivesEveryDefault)
{
    load("");
    read_options(0);
    EXPECT_EQ(gui("opt-overwrite").value, 1);
    EXPECT_STREQ(gui("opt-overwrite").setting, "Y");
    EXPECT_EQ(gui("file-history_len").value, 10);
    EXPECT_EQ(gui("convert-output-file-names").value, 1) << "smart";
    EXPECT_STREQ(gui("convert-output-file-names").setting, "smart");
    EXPECT_STREQ(gui("infile-user-def-path").setting, "NONE");
    EXPECT_EQ(gui("ar-delim-other").value, 0);
    EXPECT_STREQ(gui("ar-delim-other").setting, "NONE");
    // Set with an empty store too, so the flag does not tell that a key was found.
    EXPECT_TRUE(gui("log-level").flags & OPT_FROM_STORE);
}

TEST_F(OptionTablesTest, StoredFormsAreReadByKind)
{
    load("[Gen_Pref]\n"
         "opt-overwrite=N\nfile-history_len=25x\n"
         "ar-delim-other=none\naw-delim-other=;\nlog-level=2\n"
         "convert-output-file-names=3\n"
         "[Options]\ntime-format-rd=%H:%M[:%S[.%N]][%p][[[]%3c[)]]\n");
    /* Texts that hold double quotes themselves, as the file keeps them. */
    config->Write("Gen_Pref/prog-name", "\"/q/%oname%.qxcmd\"");
    config->Write("Gen_Pref/alog-name", "\"half");
    read_options(0);
    EXPECT_EQ(gui("opt-overwrite").value, 0);
    EXPECT_EQ(gui("file-history_len").value, 25);
    EXPECT_EQ(gui_bound_text(gui("prog-name")), "/q/%oname%.qxcmd") << "outer quotes dropped";
    EXPECT_EQ(gui_bound_text(gui("alog-name")), "\"half") << "one quote is kept";
    EXPECT_EQ(gui("ar-delim-other").value, 0);
    EXPECT_TRUE(gui_bound_text(gui("ar-delim-other")).empty());
    EXPECT_EQ(gui("aw-delim-other").value, ';');
    EXPECT_STREQ(gui("convert-output-file-names").setting, "uppercase");
    EXPECT_EQ(engine_option_value(QXOR_MESSAGE_LEVEL), 2) << "follows log-level";
    // Stored as [[[] before %3c, read as [[(]: one bracket comes back as a parenthesis.
    EXPECT_STREQ(QX_GetOptionDesc(QXOR_TIME_FORMAT_RD)->text, "%H:%M[:%S[.%N]][%p][[(]%3c[)]]");
}

TEST_F(OptionTablesTest, WritingStoresWhatMayBeWrittenAndReadsBackTheSame)
{
    load("[Gen_Pref]\ncheck-for-updates=3\n");
    read_options(0);
    gui("opt-overwrite").value = 0;
    gui_bound_text(gui("file-history_len")) = "7";
    gui_bound_text(gui("aw-delim-other")) = "|";
    gui("convert-output-file-names").value = 2;
    gui_bound_text(*QX_GetOptionDesc(QXOR_SAS_FORMATS_FILE)) = "";
    write_options(1);
    EXPECT_EQ(config->Read("Gen_Pref/opt-overwrite"), "N");
    EXPECT_EQ(config->Read("Gen_Pref/file-history_len"), "7");
    EXPECT_EQ(config->Read("Gen_Pref/aw-delim-other"), "|");
    EXPECT_EQ(config->ReadLong("Gen_Pref/convert-output-file-names", -1), 2);
    EXPECT_EQ(config->Read("Gen_Pref/check-for-updates"), "3") << "a row never written keeps its text";
    EXPECT_STREQ(QX_GetOptionDesc(QXOR_SAS_FORMATS_FILE)->setting, "NONE");
    // Only the bound text was changed to "7"; write_options brings the number into line before
    // anything is read again.
    EXPECT_EQ(gui("file-history_len").value, 7);

    read_options(0);
    EXPECT_EQ(gui("opt-overwrite").value, 0);
    EXPECT_EQ(gui("aw-delim-other").value, '|');
    EXPECT_EQ(gui("convert-output-file-names").value, 2);
}

TEST_F(OptionTablesTest, DefaultsOnlyReadsNoKey)
{
    // Both stored values differ from the defaults, 1 and 0, so a key read by mistake would show.
    load("[Gen_Pref]\nopt-overwrite=N\nlog-level=2\n");
    read_options(1);
    EXPECT_EQ(gui("opt-overwrite").value, 1);
    EXPECT_EQ(gui("log-level").value, 0);
}

} // namespace
