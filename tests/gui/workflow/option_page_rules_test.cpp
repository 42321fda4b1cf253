/* option_page_rules_test.cpp - controls that only mean something while another is on follow
 * it: when it is clicked, when the settings are shown and after Restore Default. */
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "tests/gui/support/gui_test.h"

namespace {

class OptionPageRulesTest : public ProgramTest {
protected:
    void click(wxCheckBox *box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
};

TEST_F(OptionPageRulesTest, DependentControlsFollowTheBoxAboveThem)
{
    ASSERT_TRUE(start());
    struct Pair {
        wxCheckBox *leader;
        wxWindow *dependent;
    };
    const Pair pairs[] = {
        {frame->m_p_chkb_show_long_string_viewer, frame->m_p_checkbox13},
        {frame->m_p_chkb_show_var_info_viewer, frame->m_p_checkbox24},
        {frame->m_p_ch_generate_prog, frame->m_p_textctrl24},
    };
    for (const Pair &pair : pairs) {
        click(pair.leader, false);
        EXPECT_FALSE(pair.dependent->IsThisEnabled()) << pair.dependent->GetName();
        click(pair.leader, true);
        EXPECT_TRUE(pair.dependent->IsThisEnabled()) << pair.dependent->GetName();
    }
    click(frame->m_p_chkb_show_long_string_viewer, false);
    EXPECT_TRUE(frame->m_p_checkbox24->IsThisEnabled()) << "the two viewers are independent";
}

TEST_F(OptionPageRulesTest, RestoreDefaultLeavesTheDependentsAsTheDefaultsSay)
{
    ASSERT_TRUE(start());
    click(frame->m_p_ch_generate_prog, true);
    click(frame->m_p_chkb_show_var_info_viewer, false);
    wxCommandEvent restore(wxEVT_BUTTON, ID_B_REST_DEFAULT);
    restore.SetEventObject(frame->m_p_b_rest_default);
    frame->m_p_b_rest_default->ProcessWindowEvent(restore);
    EXPECT_FALSE(frame->m_p_ch_generate_prog->GetValue());
    EXPECT_FALSE(frame->m_p_textctrl24->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_chkb_show_var_info_viewer->GetValue());
    EXPECT_TRUE(frame->m_p_checkbox24->IsThisEnabled());
}

} // namespace
