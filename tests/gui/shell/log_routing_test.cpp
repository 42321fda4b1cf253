/* log_routing_test.cpp - the routing table of the message and log helpers: which of the four
 * targets (internal log, Log tab, message box, transfer log) each helper reaches, by the Log
 * tab's level and "Always write a log file". */
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

using helper = void (*)(Dravonel10 *, const wchar_t *, const wchar_t *, const wchar_t *);

/* What a helper reaches; the Log tab and the transfer log by the user's level (1 to 3). */
struct Route {
    const char *name;
    // Default arguments do not travel with a function pointer, so the type names all three texts
    // and the loop below passes nullptr for the two it leaves out.
    helper call;
    bool box;
    int tab_from_level;      /* the Log tab takes it from this level on; 0 never */
    int transfer_from_level; /* with auto-log on, the transfer log from this level on; 0 never */
    bool internal;
};

// Read a row by its two thresholds. log_warning has 2 and 2: at level 1 it reaches the internal
// log alone; at level 2 or 3 it also reaches the Log tab and, with auto-log on, the transfer log.
// A helper added here is covered at once by the loop in the first test.
const Route routes[] = {
    {"log_internal", log_internal, false, 0, 0, true},
    {"log_message", log_message, false, 3, 0, true},
    {"log_message_always", log_message_always, false, 1, 0, true},
    {"log_transfer_message", log_transfer_message, false, 1, 1, true},
    {"log_warning", log_warning, false, 2, 2, true},
    {"log_error", log_error, false, 1, 1, true},
    {"show_error", show_error, true, 1, 0, true},
    {"show_transfer_error", show_transfer_error, true, 1, 1, true},
    {"show_error_plain", show_error_plain, true, 1, 0, true},
    {"show_error_no_window", show_error_no_window, true, 0, 0, true},
    {"show_warning", show_warning, true, 2, 0, true},
    {"show_warning_advice", show_warning_advice, true, 2, 0, true},
    {"show_info", show_info, true, 3, 0, true},
    {"show_info_advice", show_info_advice, true, 3, 0, true},
};

class LogRoutingTest : public ProgramTest {
protected:
    // Picks a level the way a user does, through the radio buttons. The level must be 1 to 3,
    // because level - 1 indexes the array of buttons.
    void set_level(int level)
    {
        wxRadioButton *buttons[] = {frame->m_p_rb_error_only, frame->m_p_rb_warns_errors,
                                    frame->m_p_rb_all_mess};
        // SetValue changes the button without sending an event, so the frame would not learn of
        // the new level unless the event were sent by hand as below.
        buttons[level - 1]->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, buttons[level - 1]->GetId());
        event.SetEventObject(buttons[level - 1]);
        frame->ProcessWindowEvent(event);
        // A failed ASSERT leaves only set_level; the calling test goes on, now with the wrong
        // level.
        ASSERT_EQ(p_app->m_p_qx_LogWindows->i_level_limit, level);
    }
};

TEST_F(LogRoutingTest, EachHelperReachesExactlyTheTargetsOfItsRow)
{
    ASSERT_TRUE(start());
    int serial = 0;
    // Two auto-log settings, three levels and 14 rows give 84 calls, each with a marker of its
    // own.
    for (int auto_log = 0; auto_log <= 1; auto_log++) {
        gui_option_table[GOR_AUTO_LOG].value = auto_log;
        for (int level = 1; level <= 3; level++) {
            set_level(level);
            for (const Route &route : routes) {
                // The log buffers and the Log tab are not emptied between calls. The running
                // number keeps a search from finding the text of an earlier round, which had the
                // same helper name.
                const wxString marker = wxString::Format("marker-%d-%s", ++serial, route.name);
                SCOPED_TRACE(marker);
                // Only the boxes are cleared, so that back() below can only be a box of this call.
                prompts->boxes.clear();
                route.call(frame, marker.wc_str(), nullptr, nullptr);
                // Anything the log chain still holds must reach its targets before they are read.
                p_app->m_p_log_chain->Flush();

                // The empty() test comes first because back() on an empty vector is undefined.
                // Find is used instead of a comparison since some boxes put advice lines before
                // the message.
                const bool in_box = !prompts->boxes.empty() && prompts->boxes.back().text.Find(marker) != wxNOT_FOUND;
                const bool in_tab = frame->m_p_tctrl_log->GetValue().Find(marker) != wxNOT_FOUND;
                const bool in_internal = p_app->m_p_qx_LogBuffer->GetBuffer().Find(marker) != wxNOT_FOUND;
                const bool in_transfer =
                    p_app->m_p_qx_UserLogBuffer->GetBuffer().Find(marker) != wxNOT_FOUND;
                EXPECT_EQ(in_box, route.box);
                // The test against 0 is needed: 0 stands for never, yet level >= 0 would hold at
                // every level.
                EXPECT_EQ(in_tab, route.tab_from_level != 0 && level >= route.tab_from_level);
                EXPECT_EQ(in_internal, route.internal);
                EXPECT_EQ(in_transfer, auto_log == 1 && route.transfer_from_level != 0 &&
                                           level >= route.transfer_from_level);
                // The limits are checked after each call because one left changed would alter the
                // routing of the rows that follow: the Log tab must be back at the user's level,
                // the transfer log at 0 and the GUI log at 3.
                EXPECT_EQ(p_app->m_p_qx_LogWindows->i_level_limit, level) << "restored";
                EXPECT_EQ(p_app->m_p_qx_UserLogBuffer->i_level_limit, 0) << "closed again";
                EXPECT_EQ(p_app->m_p_qx_pLogGui->i_level_limit, 3) << "restored";
            }
        }
    }
}

TEST_F(LogRoutingTest, BoxesCarryTheirAdviceLinesAndTheLogTabOnlyTheMessage)
{
    ASSERT_TRUE(start());
    // Level 3 is needed for the info helpers to reach the Log tab at all; the errors and warnings
    // would come through at 2.
    set_level(3);
    show_error(frame, L"disk full");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text,
              "If you cannot solve this problem after reviewing the documentation,\n"
              "please go to the \"Log\" tab to send an error report to Orlenby\n"
              "disk full");
    EXPECT_EQ(prompts->boxes[0].caption, "Dravonel12 Error");
    // The tab's line carries its own prefix and a tab character, while the box above has neither.
    EXPECT_NE(frame->m_p_tctrl_log->GetValue().Find("Error: \tdisk full\n"), wxNOT_FOUND)
        << frame->m_p_tctrl_log->GetValue();
    EXPECT_EQ(frame->m_p_tctrl_log->GetValue().Find("reviewing the documentation"), wxNOT_FOUND);

    show_warning_advice(frame, L"odd file");
    // The boxes are not cleared in this test, so each call adds one and the index rises with it.
    ASSERT_EQ(prompts->boxes.size(), 2u);
    const wxString warning = prompts->boxes[1].text;
    // Only the start is compared; what follows "help form at " on that line is left open. The next
    // check then pins the row of 51 asterisks and the message beneath it.
    EXPECT_TRUE(warning.StartsWith("You might want to save the warning message and complete\n"
                                   "our help form at "))
        << warning;
    EXPECT_NE(warning.Find("\n" + wxString('*', 51) + "\nodd file"), wxNOT_FOUND) << warning;
    EXPECT_EQ(prompts->boxes[1].caption, "Dravonel12 Warning");

    show_info_advice(frame, L"done");
    ASSERT_EQ(prompts->boxes.size(), 3u);
    EXPECT_EQ(prompts->boxes[2].text, "You might want to save the info message\ndone");
    EXPECT_EQ(prompts->boxes[2].caption, "Dravonel12 Information");
}

TEST_F(LogRoutingTest, OnlyTheBoxLosesTabsAndTheInternalLogDropsEmptyTexts)
{
    ASSERT_TRUE(start());
    set_level(3);
    show_info(frame, L"a\tb");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    // The box joins "a" and "b" with nothing in between, whereas both logs below keep the tab
    // character.
    EXPECT_EQ(prompts->boxes[0].text, "ab");
    EXPECT_NE(frame->m_p_tctrl_log->GetValue().Find("a\tb"), wxNOT_FOUND);
    EXPECT_NE(p_app->m_p_qx_LogBuffer->GetBuffer().Find("a\tb"), wxNOT_FOUND);

    // Both contents are saved first, so the checks can show exactly what the empty text adds:
    // nothing to the internal log, one line break to the Log tab.
    const wxString before = p_app->m_p_qx_LogBuffer->GetBuffer();
    const wxString tab_before = frame->m_p_tctrl_log->GetValue();
    log_message(frame, L"");
    EXPECT_EQ(p_app->m_p_qx_LogBuffer->GetBuffer(), before);
    EXPECT_EQ(frame->m_p_tctrl_log->GetValue(), tab_before + "\n") << "an empty line";
}

TEST_F(LogRoutingTest, InternalLinesAreTimeStampedAndDebugLinesKept)
{
    ASSERT_TRUE(start());
    wxLogGeneric(0x0106, "%s", "deep detail");
    wxLogGeneric(0x0107, "%s", "deeper detail");
    const wxString buffer = p_app->m_p_qx_LogBuffer->GetBuffer();
    // The search begins at the colon behind the time stamp, as the stamp itself differs from run
    // to run. Level 0x0106 comes out labelled Debug and 0x0107 labelled Trace.
    EXPECT_NE(buffer.Find(": Debug: deep detail\n"), wxNOT_FOUND) << buffer;
    EXPECT_NE(buffer.Find(": Trace: deeper detail\n"), wxNOT_FOUND) << buffer;
    EXPECT_EQ(frame->m_p_tctrl_log->GetValue().Find("deep detail"), wxNOT_FOUND);
}

TEST_F(LogRoutingTest, TextsFromOutsideAreNeverPatterns)
{
    ASSERT_TRUE(start());
    set_level(3);
    // The percent signs sit in the argument, so they must arrive unchanged. Read as a printf
    // pattern, %s, %d and %n would fetch arguments nobody passed, and %n would even write to
    // memory.
    log_message(frame, L"%s", L"100% of %s and %d%n");
    log_message(frame, L"Path: ", L"/data/50%/%s.csv");
    // In the text itself %% becomes a single %, but %d is no placeholder here and stays, giving
    // "rate %d% kept".
    log_message(frame, L"rate %d%% kept");
    const wxString tab = frame->m_p_tctrl_log->GetValue();
    EXPECT_NE(tab.Find("100% of %s and %d%n\n"), wxNOT_FOUND) << tab;
    EXPECT_NE(tab.Find("Path: /data/50%/%s.csv\n"), wxNOT_FOUND) << tab;
    EXPECT_NE(tab.Find("rate %d% kept\n"), wxNOT_FOUND) << tab;
}

} // namespace
