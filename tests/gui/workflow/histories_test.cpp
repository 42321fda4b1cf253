/* histories_test.cpp - the input files remembered per input format and the output folders of
 * successful transfers, through the settings file and back. */
#include <sys/stat.h>

#include <wx/choice.h>
#include <wx/combobox.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/input_spec.h"
#include "tests/gui/support/gui_test.h"

namespace {

class HistoriesTest : public ProgramTest {
protected:
    void write_settings(const std::string &text)
    {
        ::mkdir((home.path() + "/.config").c_str(), 0700);
        ::mkdir(settings_folder().c_str(), 0700);
        write_text_file(settings_file(), text);
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> all;
        for (const wxString &path : *frame->m_p_output_paths)
            all.push_back(path.ToStdString());
        return all;
    }
    void transfer_into(const std::string &folder)
    {
        frame->m_p_ch_ospec->ChangeValue(folder + "/out.sav");
        gm_update_output_list(frame);
    }
};

TEST_F(HistoriesTest, FormatKeysReplaceSlashesAndDashesAndKeepBlanks)
{
    EXPECT_EQ(history_format_key("1-2-3"), "1_2_3");
    EXPECT_EQ(history_format_key("ASCII/Text - Delimited"), "ASCII_Text _ Delimited");
    EXPECT_EQ(history_format_key("a\\b"), "a_b");
}

/* A used folder moves to the front, a new one comes in front and pushes the oldest out once the
 * list holds "file-history_len" entries; the list and the last folders are stored. */
TEST_F(HistoriesTest, OutputFoldersMostRecentFirstWithinTheHistoryLength)
{
    write_settings("[Gen_Pref]\nfile-history_len=5\nInPath=/in/last\n"
                   "[OutputPaths]\nCount=5\nPath0=/a\nPath1=/b\nPath2=/c\nPath3=/d\nPath4=/e\n");
    ASSERT_TRUE(start(true));
    EXPECT_EQ(p_app->wxs_in_dir, "/in/last");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e"}));
    transfer_into("/d");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/d", "/a", "/b", "/c", "/e"}));
    transfer_into("/d");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/d", "/a", "/b", "/c", "/e"}));
    transfer_into("/E");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/E", "/d", "/a", "/b", "/c"})) << "case counts; the oldest goes";
    gm_save_output_paths(frame);
    quit();
    const std::string file = read_text_file(settings_file());
    for (const char *line : {"Count=5", "Path0=/E", "Path4=/c", "OutputPath=/E", "InPath=/in/last"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    ASSERT_TRUE(start());
    EXPECT_EQ(paths(), (std::vector<std::string>{"/E", "/d", "/a", "/b", "/c"}));
}

TEST_F(HistoriesTest, InputHistoryStopsAtTheFirstEmptyEntryAndIsWrittenPerFormat)
{
    write_settings("[History/1_2_3]\ncount=5\nFile0=/x/one.wk1\nFile1=/x/two.wk1\nFile2=\nFile3=/x/four.wk1\n");
    ASSERT_TRUE(start(true));
    wxChoice *files = frame->m_p_ch_ispec;
    ASSERT_EQ(files->GetCount(), 2u);
    EXPECT_EQ(files->GetString(1), "/x/two.wk1");

    files->Insert("/x/new.wk1", 0);
    gm_save_history(frame);
    quit();
    const std::string file = read_text_file(settings_file());
    EXPECT_NE(file.find("count=3"), std::string::npos) << file;
    EXPECT_NE(file.find("File0=/x/new.wk1"), std::string::npos) << file;

    /* ODBC sources have no history: nothing is read or written for them. */
    ASSERT_TRUE(start());
    files = frame->m_p_ch_ispec;
    const int saved_row = i_in_format_row;
    i_in_format_row = 38; /* ODBC Data Source */
    files->Clear();
    files->Append("dsn");
    gm_save_history(frame);
    gm_read_history(frame);
    EXPECT_EQ(files->GetCount(), 1u);
    i_in_format_row = saved_row;
    quit();
    EXPECT_EQ(read_text_file(settings_file()).find("ODBC"), std::string::npos);
}

} // namespace
