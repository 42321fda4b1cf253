/* variables_page_test.cpp - the Variables and Observations tabs' rows of the event table reach
 * their handlers and the engine: type buttons (Date/Time and Time sent as 9 and 8), Keep, Drop,
 * GoTo, the Quick Type Changer, a double click in the where list; and the checks made when a
 * tab is left or entered. Driven through the controls' own events on a delimited file. */
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Opens a delimited file with four variables before each test: id, name, x and "my var", numbered
// 0 to 3 both in the list and in the engine. The tests act through events and then compare the
// controls with what the engine reports.
class VariablesPageTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(start(true));
        // The name column holds text for the type tests, and "my var" has a blank so that quoting
        // can be tested.
        write_text_file(work.file("in.csv"), "id,name,x,my var\n1,a,2.5,3\n2,b,3.5,4\n3,c,4.5,5\n");
        wxChoice *formats = frame->m_p_ch_cmb_itype;
        // The format is chosen before the file is opened. Setting the selection sends no event, so
        // the event follows by hand.
        ASSERT_TRUE(formats->SetStringSelection("ASCII/Text - Delimited"));
        send(formats, wxEVT_CHOICE, formats->GetSelection());
        const std::string path = work.file("in.csv");
        // Answers the file prompt with the path, which the lambda holds as its own copy. The hook
        // is cleared after the click so that it cannot answer a later prompt.
        set_file_prompt_hook([path](const wxString &, const wxString &, const wxString &, long) {
            return wxString::FromUTF8(path);
        });
        send(frame->m_p_b_open, wxEVT_BUTTON);
        set_file_prompt_hook({});
        // A failed open ends the setup here, and the test body is then not run; the texts of the
        // boxes tell why.
        ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 4u) << prompts->texts();
        frame->m_p_n_main->SetSelection(PAGE_VARIABLES);
    }
    // Command events travel from the control up through its parents, so the event reaches a
    // handler in the frame's event table just as a real click would.
    void send(wxWindow *control, wxEventType type, int value = 0)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->ProcessWindowEvent(event);
    }
    // Selects and then sends the event, since SetSelection alone would move the highlight without
    // running the handler.
    void highlight(int i)
    {
        frame->m_p_ch_var_list->SetSelection(i);
        send(frame->m_p_ch_var_list, wxEVT_LISTBOX, i);
    }
    int env() const { return p_app->i_env_handle; }
    TempFolder work;
};

TEST_F(VariablesPageTest, TypeButtonsSendTheirCodes)
{
    /* A string variable of a delimited input may become any type. */
    highlight(1);
    EXPECT_EQ(frame->m_p_choice_var_type->GetCount(), 9u);
    // Pairs each button with the type the engine must report after it. The rows build on each
    // other: each starts from the type the last one set.
    const struct {
        wxRadioButton *button;
        int engine_type;
    } rows[] = {{frame->m_p_rdb_type_date_time, QXT_DATETIME}, {frame->m_p_rdb_type_time, QXT_TIME},
                {frame->m_p_rdb_type_string, QXT_STRING},      {frame->m_p_rdb_type_byte, QXT_BYTE},
                {frame->m_p_rdb_type_date, QXT_DATE},          {frame->m_p_rdb_type_double, QXT_DOUBLE}};
    for (const auto &row : rows) {
        // An event sent by hand would reach the handler even if the button were disabled, so this
        // is checked separately.
        ASSERT_TRUE(row.button->IsEnabled()) << row.button->GetLabel() << " (a delimited input may change kind)";
        row.button->SetValue(true);
        send(row.button, wxEVT_RADIOBUTTON, 1);
        EXPECT_EQ(QX_GetTType(env(), 1), row.engine_type) << row.button->GetLabel();
    }
}

TEST_F(VariablesPageTest, QuickSelectorGoToAndTypeChanger)
{
    wxTextCtrl *selector = frame->m_p_textctr_quick_select;
    // Blanks alone count as empty, and the message comes before any variable is changed.
    selector->ChangeValue("   ");
    send(frame->m_p_b_keep, wxEVT_BUTTON);
    EXPECT_EQ(prompts->texts(), "Quick Variable Selector is empty.\n");
    EXPECT_EQ(QX_GetVarSelect(env(), 1), 1) << "nothing reached the engine";

    // Keep selects the named variables and clears the others, leaving 0 and 2. Drop then takes x
    // away from these two, which leaves one.
    selector->ChangeValue("id x");
    send(frame->m_p_b_keep, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(2), "2 variables selected");
    EXPECT_FALSE(frame->m_p_ch_var_list->IsChecked(1));
    EXPECT_TRUE(frame->m_p_ch_var_list->IsChecked(2));
    selector->ChangeValue("x ");
    send(frame->m_p_b_drop, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(2), "1 variables selected");

    // The boxes add up, so the earlier message is cleared before the texts are compared as a
    // whole.
    prompts->boxes.clear();
    // Neither case nor blanks at the end matter: this finds "name", number 1.
    selector->ChangeValue("NAME  ");
    send(frame->m_p_b_go_to, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_p_ch_var_list->GetSelection(), 1);
    selector->ChangeValue("nothing");
    send(frame->m_p_b_go_to, wxEVT_BUTTON);
    EXPECT_EQ(prompts->texts(), "The requested variable  nothing  was not found.\n");

    /* "Time" in the changer is sent as 9, the engine's time; "Date/Time" as 8. */
    highlight(1);
    // The changer takes the names from its text field and the type from the choice beside it.
    frame->m_p_textctr_quick_change->ChangeValue("name");
    ASSERT_TRUE(frame->m_p_choice_var_type->SetStringSelection("Time"));
    send(frame->m_p_b_change_type, wxEVT_BUTTON);
    EXPECT_EQ(QX_GetTType(env(), 1), QXT_TIME);
    frame->m_p_textctr_quick_change->ChangeValue("name");
    ASSERT_TRUE(frame->m_p_choice_var_type->SetStringSelection("Date/Time"));
    send(frame->m_p_b_change_type, wxEVT_BUTTON);
    EXPECT_EQ(QX_GetTType(env(), 1), QXT_DATETIME);
}

TEST_F(VariablesPageTest, DoubleClicksAppendNamesAndLeavingTheTabChecksTheWhereText)
{
    QX_wxPanelObserv *page = frame->m_p_observ_panel;
    frame->m_p_n_main->SetSelection(PAGE_OBSERVATIONS);
    // The line end at the back must go before a name is added. A name with a blank is put in
    // quotes, and each name is followed by a blank so that the next can follow directly.
    page->m_p_where_text->ChangeValue("id > 1 and \n");
    page->m_p_var_list->SetSelection(3);
    send(page->m_p_var_list, wxEVT_LISTBOX_DCLICK, 3);
    page->m_p_var_list->SetSelection(0);
    send(page->m_p_var_list, wxEVT_LISTBOX_DCLICK, 0);
    EXPECT_EQ(page->m_p_where_text->GetValue(), "id > 1 and 'my var' id ");

    /* An invalid expression keeps the user on the tab with the engine's message. */
    page->m_p_where_text->ChangeValue("id >>> 3");
    // Unlike the controls above, a notebook sends its page events from SetSelection, so this alone
    // runs the check.
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    Flush();
    EXPECT_EQ(frame->m_p_n_main->GetSelection(), PAGE_OBSERVATIONS);
    EXPECT_NE(prompts->texts().find("Error in where statement: Syntax error at position 5"), std::string::npos)
        << prompts->texts();
    /* Five characters or fewer are not checked. */
    prompts->boxes.clear();
    // Four characters, so this unfinished expression is let through and the tab changes without a
    // box.
    page->m_p_where_text->ChangeValue("id >");
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    EXPECT_EQ(frame->m_p_n_main->GetSelection(), PAGE_TRANSFER);
    EXPECT_TRUE(prompts->boxes.empty()) << prompts->texts();
}

TEST_F(VariablesPageTest, TransferTabRecountsAfterACheckMarkChanged)
{
    // Check only sets the mark; the event after it carries the change to the engine and the status
    // bar.
    frame->m_p_ch_var_list->Check(0, false);
    send(frame->m_p_ch_var_list, wxEVT_CHECKLISTBOX, 0);
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(2), "3 variables selected");
    EXPECT_EQ(QX_GetVarSelect(env(), 0), 0);
    // Entering the tab fills its label with the new count: one of four was cleared, so 3.
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    EXPECT_EQ(frame->m_p_in_status_label->GetLabel(), "3, out of 4 variables total, have been selected.");
}

} // namespace
