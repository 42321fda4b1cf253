/* variables_observations_tabs_test.cpp - the Variables and Observations tabs as the start-up
 * leaves them: each window tree equals the table kept in window_trees/; the splitter, the one
 * group of type buttons, the type choice; the Observations page handles nothing itself. */
#include <string>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/prompts.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_dump.h"

namespace {

class VariablesObservationsTabsTest : public ProgramTest {};

std::string expected_tree(const std::string &name)
{
    return std::string(QX_GUI_EXPECTED_TREES) + "/" + name + ".txt";
}

TEST_F(VariablesObservationsTabsTest, TreesEqualTheirTables)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(compare_window_tree(frame->m_p_p_variables, expected_tree("ID_P_VARIABLES"), "ID_P_VARIABLES"), "");
    EXPECT_EQ(compare_window_tree(frame->m_p_observ_panel, expected_tree("p_Observations"), "p_Observations"), "");
}

TEST_F(VariablesObservationsTabsTest, SplitterTypeButtonsAndChoice)
{
    ASSERT_TRUE(start(true));
    wxSplitterWindow *split = Find<wxSplitterWindow>(frame, "ID_SPLIT_VAR_VAL_LAB");
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->IsSplit());
    EXPECT_EQ(split->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(split->GetMinimumPaneSize(), 100);
    EXPECT_TRUE(frame->m_p_panel7->IsShown());
    EXPECT_TRUE(frame->m_p_panel8->IsShown());

    /* One group: checking one button unchecks the others. */
    wxRadioButton *buttons[] = {frame->m_p_rdb_type_string, frame->m_p_rdb_type_byte, frame->m_p_rdb_type_int,
                                frame->m_p_rdb_type_long, frame->m_p_rdb_type_float, frame->m_p_rdb_type_double,
                                frame->m_p_rdb_type_date, frame->m_p_rdb_type_date_time, frame->m_p_rdb_type_time};
    for (wxRadioButton *on : buttons) {
        on->SetValue(true);
        for (wxRadioButton *other : buttons)
            EXPECT_EQ(other->GetValue(), other == on) << on->GetLabel() << " / " << other->GetLabel();
    }
    wxChoice *types = Find<wxChoice>(frame, "ID_CHOICE_VAR_TYPE");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->GetCount(), 9u);
    for (unsigned i = 0; i < 9; i++)
        EXPECT_EQ(types->GetString(i), buttons[i]->GetLabel());

    EXPECT_EQ(frame->m_p_observ_panel->m_p_var_list->GetCount(), 0u);
    EXPECT_EQ(frame->m_p_observ_panel->m_p_where_text->GetValue(), "where") << "the start-up's reset";
}

TEST_F(VariablesObservationsTabsTest, ObservationsPageLeavesItsEventsToTheMainWindow)
{
    ASSERT_TRUE(start());
    const wxClassInfo *info = wxClassInfo::FindClass("QX_wxPanelObserv");
    ASSERT_NE(info, nullptr);
    wxObject *made = info->CreateObject();
    QX_wxPanelObserv *empty = dynamic_cast<QX_wxPanelObserv *>(made);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_p_where_text, nullptr);
    delete made;

    /* The help button's click reaches the main window's handler, which opens help topic 45 of
     * the tab (the help viewer is not there in this test: its failure is what is seen). */
    wxButton *help = Find<wxButton>(frame, "b_help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetId(), 10061);
    bool reached = false;
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent &event) { reached = true; event.Skip(); }, 10061);
    wxCommandEvent click(wxEVT_BUTTON, 10061);
    click.SetEventObject(help);
    help->ProcessWindowEvent(click);
    EXPECT_TRUE(reached);
}

} // namespace
