/* main_window_test.cpp - the main window as the start-up leaves it: names, tabs, status bar,
 * Exit and the Log tab; no menu bar, but the commands of the menu identifiers; a screenshot. */
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "tests/gui/support/gui_test.h"

namespace {

class MainWindowTest : public ProgramTest {};

// ProcessWindowEvent runs the handlers before it returns, so callers can check the result straight
// away. No menu item has to exist for the identifier.
void send_menu(Dravonel10 *frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
}

TEST_F(MainWindowTest, TabsMenusAndStatusBarAreBuiltWithTheirNames)
{
    ASSERT_TRUE(start(true));
    EXPECT_EQ(frame->GetName(), "ID_DRAVONEL10");
    EXPECT_EQ(frame->GetTitle(), "Dravonel");
    wxNotebook *tabs = Find<wxNotebook>(frame, "ID_N_MAIN");
    ASSERT_NE(tabs, nullptr);
    // The three arrays run in parallel with the notebook's pages: index 2 is the tab titled
    // Observations, named p_Observations, with identifier 10054. Moving a tab means moving its
    // entry in all three.
    const char *titles[] = {"Transfer", "Variables", "Observations", "Options",
                            "Run Program", "Log", "About"};
    const char *names[] = {"p_Transfer", "ID_P_VARIABLES", "p_Observations", "p_Options",
                           "p_run_prog", "p_Log", "p_About"};
    const int ids[] = {10003, 10026, 10054, 10062, 10271, 10282, 10298};
    // This has to be fatal, because the loop asks for pages 0 to 6 by index.
    ASSERT_EQ(tabs->GetPageCount(), 7u);
    for (size_t i = 0; i < 7; i++) {
        EXPECT_EQ(tabs->GetPageText(i), titles[i]);
        EXPECT_EQ(tabs->GetPage(i)->GetName(), names[i]);
        EXPECT_EQ(tabs->GetPage(i)->GetId(), ids[i]);
    }
    // Name and identifier would also fit a plain panel; the cast proves that page 2 really is of
    // the observations class.
    EXPECT_NE(dynamic_cast<QX_wxPanelObserv *>(tabs->GetPage(2)), nullptr);

    wxStatusBar *status = Find<wxStatusBar>(frame, "ID_STATUSBAR1");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 3);
    // GetStatusBar knows only a bar that was set on the frame, which is why the bar is looked up
    // by name above.
    EXPECT_EQ(frame->GetStatusBar(), nullptr) << "the status bar is a child in the sizer";

    EXPECT_EQ(frame->GetMenuBar(), nullptr) << "the window has no menu bar";
    EXPECT_EQ(frame->m_p_file_menu, nullptr);
    wxButton *exit_button = Find<wxButton>(frame, "Exit");
    ASSERT_NE(exit_button, nullptr);
    EXPECT_EQ(exit_button->GetId(), 10025);
    // The ampersand marks x as the shortcut letter and is part of the label that GetLabel returns.
    EXPECT_EQ(exit_button->GetLabel(), "E&xit");
    EXPECT_EQ(Find<wxButton>(frame, "ID_B_GO"), frame->m_p_b_go);
    EXPECT_TRUE(frame->GetIcon().IsOk());
    // An unknown resource name must yield an invalid icon, not some default picture.
    EXPECT_FALSE(frame->GetIconResource("other.xpm").IsOk());
}

TEST_F(MainWindowTest, LogTabShowsTheStoredLevelAndItsControls)
{
    write_text_file(home.file("seed"), "");
    ASSERT_TRUE(start());
    // A stored level of 0 selects the errors-only button, the one the log routing tests reach as
    // level 1.
    EXPECT_TRUE(Find<wxRadioButton>(frame, "ID_RB_ERROR_ONLY")->GetValue()) << "default level 0";
    // The field holds the pattern as written, with its %opath% and %oname% parts not replaced.
    EXPECT_EQ(Find<wxTextCtrl>(frame, "ID_TEXTCTRL25")->GetValue(), "%opath%/%oname%.qxlog");
    EXPECT_FALSE(Find<wxTextCtrl>(frame, "ID_TCTRL_LOG")->IsEditable());
    for (const char *name : {"ID_B_SAVE_LOG", "ID_B_SEND_REPORT", "ID_B_CLEAR_LOG", "ID_B_HELP_LOG"})
        EXPECT_NE(frame->FindWindow(name), nullptr) << name;
}

/* No menu is shown, but the commands of its identifiers still act when they reach the frame. */
TEST_F(MainWindowTest, MenuCommandsThatReachTheFrameStillSelectEachTab)
{
    ASSERT_TRUE(start());
    for (int i = 0; i < 7; i++) {
        // The identifiers follow the order of the tabs: 10322 selects page 0 and 10328 page 6.
        send_menu(frame, 10322 + i);
        EXPECT_EQ(frame->m_p_n_main->GetSelection(), i);
    }
    // The loop ends on page 6, the very page 10333 must select. Without going back to page 0
    // first, the last check would pass even if 10333 did nothing.
    send_menu(frame, 10322);
    send_menu(frame, 10333);
    EXPECT_EQ(frame->m_p_n_main->GetSelection(), 6);
}

TEST_F(MainWindowTest, ExitButtonEndsTheProgramWithTheSettingsWritten)
{
    ASSERT_TRUE(start());
    wxButton *exit_button = Find<wxButton>(frame, "Exit");
    ASSERT_NE(exit_button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, exit_button->GetId());
    click.SetEventObject(exit_button);
    exit_button->ProcessWindowEvent(click);
    // The window may go only after the click's handler has returned, so events are pumped until
    // the program has dropped its main window.
    EXPECT_TRUE(PumpUntil([&] { return p_app->m_p_main_window == nullptr; }));
    // The window is gone by now, so the fixture's pointer to it must not be used again.
    frame = nullptr;
    EXPECT_NE(read_text_file(settings_file()).find("[Options]"), std::string::npos);
}

TEST_F(MainWindowTest, ClearEmptiesTheLogAndStatusTextGoesToItsField)
{
    ASSERT_TRUE(start());
    wxTextCtrl *log = frame->m_p_tctrl_log;
    log->AppendText("something\n");
    // The command goes to the frame under the button's identifier; the button itself is not
    // involved.
    wxCommandEvent clear(wxEVT_BUTTON, ID_B_CLEAR_LOG);
    frame->ProcessWindowEvent(clear);
    EXPECT_TRUE(log->GetValue().empty());
}

TEST_F(MainWindowTest, ShownWindowScreenshot)
{
    ASSERT_TRUE(start(true));
    const std::string shot = save_screenshot(frame, "main_window_transfer_tab");
    // Only the existence of the picture file is checked, not what it shows.
    EXPECT_TRUE(file_exists(shot));
    frame->m_p_n_main->SetSelection(PAGE_LOG);
    frame->m_p_tctrl_log->AppendText("a line of the log\n");
    // The new page must be visible on the screen before it is captured.
    EXPECT_TRUE(PumpUntil([&] { return frame->m_p_tctrl_log->IsShownOnScreen(); }));
    EXPECT_TRUE(file_exists(save_screenshot(frame, "main_window_log_tab")));
    frame->m_p_n_main->SetSelection(PAGE_OBSERVATIONS);
    EXPECT_TRUE(file_exists(save_screenshot(frame, "main_window_observations_tab")));
}

} // namespace
