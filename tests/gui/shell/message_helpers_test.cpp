/* message_helpers_test.cpp - the text the helpers log, the status bar and the end of a
 * transfer's log section. */
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

TEST(FormatLogText, PatternsTakeArgumentsOtherTextsAreJoined)
{
    struct Case {
        const wchar_t *text, *a1, *a2, *expected;
    };
    // Only %s takes an argument and only %% is reduced; %d and a lone % at the end stay. Arguments
    // are put in once and not read again, so "%s" given "%s%s%n" yields just that. A text without
    // %s gets its arguments appended, and a %s with no argument left becomes empty: "%s %s %s"
    // with 1 and 2 gives "1 2 ".
    const Case cases[] = {
        {L"Loaded %s.", L"a.csv", nullptr, L"Loaded a.csv."},
        {L"%s and %s", L"x", L"y", L"x and y"},
        {L"Name: ", L"a", L"b", L"Name: ab"},
        {L"Name: ", L"a", nullptr, L"Name: a"},
        {L"plain", nullptr, nullptr, L"plain"},
        {L"100%% done", nullptr, nullptr, L"100% done"},
        {L"%d items %s", L"five", nullptr, L"%d items five"},
        {L"%s", L"%s%s%n", nullptr, L"%s%s%n"},
        {L"trailing %", nullptr, nullptr, L"trailing %"},
        {L"%s %s %s", L"1", L"2", L"1 2 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format_log_text(c.text, c.a1, c.a2), c.expected) << c.text;
}

class MessageHelpersTest : public ProgramTest {};

TEST_F(MessageHelpersTest, StatusTextGoesToItsFieldAndNeedsAStatusBar)
{
    ASSERT_TRUE(start());
    set_status_text(frame, L"Cases: 200", 0);
    set_status_text(frame, L"12 variables selected", 2);
    // The bar has fields 0 to 2, so field 3 does not exist and the call must leave the others
    // alone.
    set_status_text(frame, L"nowhere", 3);
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(0), "Cases: 200");
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(1), "") << "the start-up's reset empties every field";
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(2), "12 variables selected");
    // A frame made this way has no status bar. This call and the one without a window have no
    // check after them: returning without a crash is the test.
    Dravonel10 bare;
    set_status_text(&bare, L"no bar", 0);
    set_status_text(nullptr, L"no window", 0);
}

TEST_F(MessageHelpersTest, TransferEndReachesTheLogTabWhateverTheLevelAndTheTransferLogWithAutoLog)
{
    ASSERT_TRUE(start());
    // Level 1 is the strictest; an ordinary log_message would not reach the Log tab here.
    ASSERT_EQ(p_app->m_p_qx_LogWindows->i_level_limit, 1);
    log_transfer_end(frame);
    const wxString tab = frame->m_p_tctrl_log->GetValue();
    EXPECT_NE(tab.Find("Transfer ended at "), wxNOT_FOUND) << tab;
    EXPECT_NE(tab.Find(wxString('*', 82) + "\n"), wxNOT_FOUND);
    // Auto-log is still off, so the transfer log must have stayed empty.
    EXPECT_TRUE(p_app->m_p_qx_UserLogBuffer->GetBuffer().empty());

    gui_option_table[GOR_AUTO_LOG].value = 1;
    log_transfer_end(frame);
    EXPECT_NE(p_app->m_p_qx_UserLogBuffer->GetBuffer().Find("Transfer ended at "), wxNOT_FOUND);
    // The transfer log takes lines only during the call; afterwards its limit is 0 again.
    EXPECT_EQ(p_app->m_p_qx_UserLogBuffer->i_level_limit, 0);
    gui_option_table[GOR_AUTO_LOG].value = 0;
}

TEST_F(MessageHelpersTest, HelpersWorkBeforeTheWindowAndAfterTheShutDown)
{
    ASSERT_TRUE(start());
    quit();
    // The program has already been ended by quit(), so the fixture's flag is cleared by hand.
    started = false;
    /* No targets any more: nothing may touch them. */
    log_warning(nullptr, L"late warning");
    log_transfer_message(nullptr, L"late line");
    log_message_always(nullptr, L"late message");
}

} // namespace
