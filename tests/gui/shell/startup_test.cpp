/* startup_test.cpp - the start-up and shut-down in-process: the settings folder and file, what
 * a second start restores, and the files that are missing, unreadable or hold values the
 * controls cannot show. */
#include <ostream>
#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/settings_store.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Runs the program's start and exit in-process against settings that the cases prepare, then reads
// back controls, option tables, recorded message boxes and the written file. A user settings file
// has to be in place before start(), which reads it. The machine-wide cases go the other way
// round: they start first, then point the program folder at their own, clear the flags and call
// open_global_config() again.
class StartupTest : public ProgramTest {};

const char reset_text[] = "Dravonel settings are incorrect and  were reset to default values.";

TEST_F(StartupTest, FirstStartMakesAPrivateSettingsFolderAndExitWritesTheFile)
{
    ASSERT_TRUE(start(true));
    struct stat info;
    ASSERT_EQ(::stat(settings_folder().c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps only the permission bits; 0700 leaves
    // group and others no access.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(p_app->wxs_config_file, wxString::FromUTF8(settings_file()));
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
    EXPECT_TRUE(p_app->i_app_flags & APP_FLAG_UPDATE_ALLOWED) << "no machine-wide file";
    EXPECT_EQ(p_app->m_p_global_config, nullptr);

    // One radio button ends up under two keys: log-level from the program's own table and
    // message-level from the engine's record, both 2 for this choice.
    frame->m_p_rb_all_mess->SetValue(true);
    quit();
    const std::string written = read_text_file(settings_file());
    EXPECT_NE(written.find("log-level=2"), std::string::npos) << written;
    EXPECT_NE(written.find("message-level=2"), std::string::npos) << "engine record 48 follows";
    EXPECT_NE(written.find("[Gen_Pref/MainWindow]"), std::string::npos) << written;
    started = false;
}

TEST_F(StartupTest, SecondStartRestoresLevelFontsAndWindowSize)
{
    ::mkdir((home.path() + "/.config").c_str(), 0700);
    ::mkdir(settings_folder().c_str(), 0700);
    // Style=93 has to come back as italic and Weight=92 as bold. The FontD group gives only a size
    // and a face, so a font with keys left out must still load.
    write_text_file(settings_file(),
                    "[Gen_Pref]\nlog-level=1\n"
                    "[Gen_Pref/FontG]\nPointSize=14\nFamily=75\nStyle=93\nWeight=92\nFaceName=DejaVu Sans Mono\n"
                    "[Gen_Pref/FontD]\nPointSize=8\nFaceName=DejaVu Serif\n"
                    "[Gen_Pref/MainWindow]\nWidth=1200\nHeight=900\n");
    ASSERT_TRUE(start(true));
    EXPECT_TRUE(frame->m_p_rb_warns_errors->GetValue());
    // The stored level and the log windows' limit are different numbers: log-level=1 gives a limit
    // of 2.
    EXPECT_EQ(p_app->m_p_qx_LogWindows->i_level_limit, 2);
    const wxFont &gui = p_app->m_gui_font;
    EXPECT_EQ(gui.GetPointSize(), 14);
    EXPECT_EQ(gui.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(gui.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(gui.GetFaceName(), "DejaVu Sans Mono");
    EXPECT_EQ(frame->m_p_tctrl_log->GetFont().GetPointSize(), 14) << "applied to the children";
    EXPECT_EQ(p_app->m_viewer_font.GetPointSize(), 8);
    EXPECT_EQ(p_app->m_viewer_font.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(frame->GetSize(), wxSize(1200, 900));
}

TEST_F(StartupTest, NoFontKeysGiveTheDefaultFonts)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(p_app->m_gui_font.GetPointSize(), 10);
    EXPECT_EQ(p_app->m_gui_font.GetFaceName(), "Arial");
    EXPECT_EQ(p_app->m_viewer_font.GetFaceName(), "Arial Unicode MS");
}

/* Values a control cannot show, each alone, reset every setting with the warning. */
struct OutOfRange {
    const char *group;
    // A complete "key=value" line, put into the file as it stands.
    const char *line;
};

// GoogleTest finds this by argument lookup and uses it to show the parameter in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const OutOfRange &value, std::ostream *out)
{
    *out << value.group << "_" << value.line;
}

class OutOfRangeTest : public ProgramTest, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(OutOfRangeTest, ResetsEverySettingWithTheWarningAndNoAssert)
{
    ::mkdir((home.path() + "/.config").c_str(), 0700);
    ::mkdir(settings_folder().c_str(), 0700);
    const std::string group = GetParam().group;
    std::string content = "[Gen_Pref]\nlog-level=2\nauto-log=Y\n";
    // A Gen_Pref line joins the section already open, while another group gets a header of its
    // own. For line-endings=3 the file ends in "auto-log=Y", "[Options]", "line-endings=3".
    content += group == "Gen_Pref" ? std::string(GetParam().line) + "\n"
                                   : "[" + group + "]\n" + GetParam().line + "\n";
    write_text_file(settings_file(), content);
    int asserts = 0;
    // ASSERT_TRUE returns only from the lambda, so a failed start is recorded but the test body
    // goes on.
    asserts = CountWxAsserts([&] { ASSERT_TRUE(start(true)); });
    EXPECT_EQ(asserts, 0);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_EQ(prompts->boxes[0].text, reset_text);
    EXPECT_TRUE(prompts->boxes[0].style & wxICON_WARNING);
    // log-level=2 and auto-log=Y were valid in the file. Their return to 0 shows that one bad
    // value resets the whole set and not just its own key.
    EXPECT_EQ(gui_option_table[GOR_LOG_LEVEL].value, 0) << "back at its default";
    EXPECT_EQ(gui_option_table[GOR_AUTO_LOG].value, 0);
    EXPECT_EQ(gui_option_table[GOR_SPSS_OUT_VER].value, 0);
    EXPECT_TRUE(frame->m_p_rb_error_only->GetValue());
    quit();
    started = false;
    const std::string written = read_text_file(settings_file());
    EXPECT_NE(written.find("log-level=0"), std::string::npos) << written;
    EXPECT_NE(written.find("auto-log=N"), std::string::npos) << written;
}

// Several rows lie one step outside what the next test keeps: spss-out-ver 7 against 6,
// stata-out-ver 9 against 8, line-endings 3 against 2, sas-data-rep 17 against 16. When a choice
// gains an entry, its row here and the edge value there have to move together.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, OutOfRangeTest,
    ::testing::Values(OutOfRange{"Gen_Pref", "spss-out-ver=-1"}, OutOfRange{"Gen_Pref", "spss-out-ver=7"},
                      OutOfRange{"Gen_Pref", "stata-out-ver=9"},
                      OutOfRange{"Gen_Pref", "chkb-wks-data-range=3"},
                      OutOfRange{"Gen_Pref", "excel-var-name-row=-2"},
                      OutOfRange{"Options", "line-endings=3"}, OutOfRange{"Options", "var-names-rd=-1"},
                      OutOfRange{"Options", "sas-data-rep=17"},
                      OutOfRange{"Options", "name-case-ci=4"},
                      OutOfRange{"Gen_Pref", "convert-output-file-names=4"},
                      OutOfRange{"Gen_Pref", "process-spaces-in-tablename=-1"},
                      OutOfRange{"Options", "rats-date-source=3"}, OutOfRange{"Options", "rats-freq-start=5"},
                      OutOfRange{"Options", "gretl-row-labels=3"}));

TEST_F(StartupTest, ValuesAtTheEdgeOfEachChoiceAreKept)
{
    ::mkdir((home.path() + "/.config").c_str(), 0700);
    ::mkdir(settings_folder().c_str(), 0700);
    write_text_file(settings_file(), "[Gen_Pref]\nspss-out-ver=6\nstata-out-ver=8\nlog-level=1\n"
                                     "[Options]\nline-endings=2\nsas-data-rep=16\n");
    ASSERT_TRUE(start());
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
    EXPECT_EQ(gui_option_table[GOR_SPSS_OUT_VER].value, 6);
    // This value lives in the engine's record, not in gui_option_table, so both stores are checked
    // for a kept edge value.
    EXPECT_EQ(engine_option_value(QXOR_SAS_DATA_REP), 16);
}

TEST_F(StartupTest, UnreadableSettingsFileIsReportedAndLeftAsItIs)
{
    ::mkdir((home.path() + "/.config").c_str(), 0700);
    ::mkdir(settings_folder().c_str(), 0700);
    /* A folder where the file should be cannot be read, even by root. */
    ::mkdir(settings_file().c_str(), 0700);
    // The file inside reveals whether the exit replaced or emptied the folder; it is read again
    // after quit().
    write_text_file(settings_file() + "/kept", "x");
    ASSERT_TRUE(start(true));
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_NE(prompts->boxes[0].text.Find("cannot be read"), wxNOT_FOUND) << prompts->boxes[0].text;
    EXPECT_NE(prompts->boxes[0].text.Find(wxString::FromUTF8(settings_file())), wxNOT_FOUND);
    EXPECT_EQ(p_app->i_config_unreadable, 1);
    EXPECT_TRUE(frame->m_p_rb_error_only->GetValue()) << "defaults";
    quit();
    started = false;
    EXPECT_EQ(read_text_file(settings_file() + "/kept"), "x");
}

TEST_F(StartupTest, MissingSelectHtmlStopsTheStartWithItsErrorBox)
{
    TempFolder empty;
    V1App *app = p_app;
    // The start-up steps are called one by one instead of through start(), so that the files
    // folder can be swapped for an empty one after the logs and settings are set up but before
    // create_main_window() needs select.html.
    ASSERT_TRUE(app->acquire_single_instance());
    started = true;
    app->m_p_utf16_conv = new wxCSConv(wxS("UTF-16LE"));
    gm_init_logs_and_config();
    app->wxPathForFiles = wxString::FromUTF8(empty.path());
    app->open_global_config();
    EXPECT_FALSE(app->create_main_window());
    // create_main_window() returns false yet leaves a window object behind; the checks below need
    // it to show that it was never brought up.
    frame = app->m_p_main_window;
    stopped = true;
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    const wxString text = prompts->boxes[0].text;
    EXPECT_NE(text.Find("The file " + wxString::FromUTF8(empty.path()) +
                        "/select.html was not found, the program will be stopped. "
                        "Reinstallation of Dravonel is recommended."),
              wxNOT_FOUND)
        << text;
    EXPECT_NE(text.Find("please go to the \"Log\" tab to send an error report to Orlenby"),
              wxNOT_FOUND)
        << "with the error advice";
    // The failed start has already let go of the single-instance lock and closed the log chain by
    // the time it returns.
    EXPECT_EQ(app->m_p_instance_checker, nullptr);
    EXPECT_EQ(app->m_p_log_chain, nullptr) << "the log chain was closed";
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(app->m_p_help, nullptr);
}

TEST_F(StartupTest, MissingMachineSettingsFileChangesNothing)
{
    // Guards the premise: if the fixture ever made this file, the test would pass without testing
    // anything.
    ASSERT_FALSE(file_exists(home.file("machine-settings.ini")));
    ASSERT_TRUE(start(true));
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
    EXPECT_TRUE(frame->IsShown());
}

/* The machine-wide file "dravonel12g" of the program folder and who may check for updates. */
struct MachineWide {
    const char *label;
    const char *content;
    // Whether APP_FLAG_UPDATE_ALLOWED is expected after the file is read.
    bool allowed;
    bool writable;
};

void PrintTo(const MachineWide &value, std::ostream *out)
{
    *out << value.label;
}

class MachineWideTest : public ProgramTest, public ::testing::WithParamInterface<MachineWide> {
protected:
    /* The file is read from a program folder of the test's own. */
    void use_program_folder(const std::string &content)
    {
        // Must follow start() and come before open_global_config(), which looks for "dravonel12g"
        // in this folder.
        p_app->wxPathForExecutable = wxString::FromUTF8(program_folder.path());
        write_text_file(program_folder.file("dravonel12g"), content);
    }
    TempFolder program_folder;
};

// The name "none" or another user's name denies both the check and writing; "all" or no name at
// all grants both. Letter case does not count.
TEST_P(MachineWideTest, InstallerNameDecidesTheUpdateCheck)
{
    ASSERT_TRUE(start());
    use_program_folder(GetParam().content);
    // start() has already set flags of its own, such as the update permission given when there is
    // no machine-wide file. Clearing them makes the checks below see only what this call sets.
    p_app->i_app_flags = 0;
    p_app->open_global_config();
    EXPECT_TRUE(p_app->i_app_flags & APP_FLAG_GLOBAL_CONFIG_IN_USE);
    EXPECT_EQ((p_app->i_app_flags & APP_FLAG_UPDATE_ALLOWED) != 0, GetParam().allowed);
    EXPECT_EQ((p_app->i_app_flags & APP_FLAG_GLOBAL_CONFIG_WRITABLE) != 0, GetParam().writable);
    EXPECT_EQ(gui_option_table[GOR_CHECK_FOR_UPDATES].value, 4) << "read from the machine-wide file";
}

// "NoNe" and "ALL" cover the letter case, and "root-level-none" puts the name before any section,
// where it must count as well. The update interval of 4 is in all the rows because the test
// expects it each time.
INSTANTIATE_TEST_SUITE_P(
    Installers, MachineWideTest,
    ::testing::Values(
        MachineWide{"none", "[Gen_Pref]\ncheck-for-updates=4\ninstaller_name=NoNe\n", false, false},
        MachineWide{"other-user", "[Gen_Pref]\ncheck-for-updates=4\ninstaller_name=someone-else\n",
                    false, false},
        MachineWide{"all", "[Gen_Pref]\ncheck-for-updates=4\ninstaller_name=ALL\n", true, true},
        MachineWide{"root-level-none", "installer_name=none\n[Gen_Pref]\ncheck-for-updates=4\n", false,
                    false},
        MachineWide{"absent", "[Gen_Pref]\ncheck-for-updates=4\n", true, true}));

TEST_F(MachineWideTest, AnInstallerNameOfThisUserInAnotherCaseAllows)
{
    ASSERT_TRUE(start());
    // The user id is written in capitals, so an id "tester" is stored as "TESTER" and must still
    // match.
    use_program_folder("[Gen_Pref]\ninstaller_name=" + std::string(wxGetUserId().Upper().utf8_str()) +
                       "\n");
    p_app->i_app_flags = 0;
    p_app->open_global_config();
    EXPECT_TRUE(p_app->i_app_flags & APP_FLAG_UPDATE_ALLOWED);
}

TEST_F(MachineWideTest, AMachineWideFileThatCannotBeReadIsReportedAtStart)
{
    ASSERT_TRUE(start());
    /* A folder in the file's place exists and cannot be read, even by root. */
    p_app->wxPathForExecutable = wxString::FromUTF8(program_folder.path());
    ::mkdir(program_folder.file("dravonel12g").c_str(), 0700);
    p_app->i_app_flags = 0;
    p_app->open_global_config();
    // An unreadable file does not take the permission away, but it is not marked as in use either.
    EXPECT_TRUE(p_app->i_app_flags & APP_FLAG_UPDATE_ALLOWED);
    EXPECT_FALSE(p_app->i_app_flags & APP_FLAG_GLOBAL_CONFIG_IN_USE);
    // Drops earlier boxes, so the single one counted below comes from check_update_permission().
    prompts->boxes.clear();
    p_app->check_update_permission();
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_NE(prompts->boxes[0].text.Find("please allow \"read\" access for the user \"" +
                                          wxGetUserId() + "\" to the file \"" +
                                          wxString::FromUTF8(program_folder.file("dravonel12g")) + "\""),
              wxNOT_FOUND)
        << prompts->boxes[0].text;
}

} // namespace
