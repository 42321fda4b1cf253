/* engine_environment_test.cpp - the engine's messages and questions as the windowed program
 * answers them, through the real engine's information callback. */
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Checks how the windowed program handles what the engine tells and asks it. post() sends a text
// with its class flags through QX_EngineControl, so it returns by way of the engine's callback;
// other calls go straight to gm_on_engine_info and gm_on_engine_question. The results are read
// from the log tab, the recorded message boxes and the internal log buffer. The environment handle
// and the frame are used only after start(), and the answers also depend on globals such as
// gui_option_table.
class EngineEnvironmentTest : public ProgramTest {
protected:
    void post(const char *text, unsigned flags)
    {
        QX_EngineControl(p_app->i_env_handle, QXC_POST_INFO, reinterpret_cast<intptr_t>(text),
                         static_cast<intptr_t>(flags));
    }
    wxString tab() const { return frame->m_p_tctrl_log->GetValue(); }
};

TEST_F(EngineEnvironmentTest, EngineMessagesReachTheHelperOfTheirClass)
{
    ASSERT_TRUE(start());
    EXPECT_GE(p_app->i_env_handle, 1);
    // The same limit that the button for all messages sets, so warnings and information reach the
    // tab.
    p_app->m_p_qx_LogWindows->i_level_limit = 3;

    // Used as a format string, "% d" in this text would be a conversion, so it also shows that the
    // text is taken literally.
    post("for the log 50% done", QXN_CLASS_LOG | 0x1);
    EXPECT_NE(tab().Find("for the log 50% done"), wxNOT_FOUND) << "0x2 beats the error bits";
    EXPECT_TRUE(prompts->boxes.empty());

    post("in a.sav Error:\tcannot read record 7", 0x1);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    // The tab after "Error:" is gone and the message proper stands on the last line of the box.
    EXPECT_TRUE(prompts->boxes[0].text.EndsWith("\ncannot read record 7")) << prompts->boxes[0].text;

    post("Warning: label cut", 0x10);
    // The warning is put together again with two blanks after the colon, unlike the text that was
    // posted.
    EXPECT_NE(tab().Find("Warning:  label cut"), wxNOT_FOUND) << tab();
    post("just so you know", 0x10000000);
    EXPECT_NE(tab().Find("just so you know"), wxNOT_FOUND);
    EXPECT_EQ(prompts->boxes.size(), 1u) << "warnings and information open no box";

    p_app->i_suppress_engine_info = 1;
    // The same flags as the message before, which did reach the tab, so only the suppress setting
    // can make the difference.
    post("suppressed", 0x10000000);
    p_app->i_suppress_engine_info = 0;
    EXPECT_EQ(tab().Find("suppressed"), wxNOT_FOUND);

    gm_on_engine_info(QXN_DIAGNOSTIC, "diagnostic line", 1, frame);
    EXPECT_EQ(tab().Find("diagnostic line"), wxNOT_FOUND);
    // Diagnostics go to the internal log alone, even at the widest limit of the tab.
    EXPECT_NE(p_app->m_p_qx_LogBuffer->GetBuffer().Find("diagnostic line"), wxNOT_FOUND);
}

TEST_F(EngineEnvironmentTest, OverwriteQuestionIsAskedAndLoggedWithItsAnswer)
{
    ASSERT_TRUE(start());
    p_app->m_p_qx_LogWindows->i_level_limit = 3;
    prompts->answer = wxNO;
    // The return value is the engine's answer: 0 refuses and 1 goes on. is_overwrite_declined
    // follows the latest overwrite answer, so the wxYES below sets it back to 0.
    EXPECT_EQ(gm_on_engine_question(QXQ_OUTPUT_EXISTS, "/out/a.sav", QXQ_WHAT_FILE, frame), 0);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, "The file: /out/a.sav exists. Is it ok to overwrite it?");
    EXPECT_EQ(prompts->boxes[0].caption, "Dravonel");
    EXPECT_TRUE(prompts->boxes[0].style & wxYES_NO);
    EXPECT_EQ(is_overwrite_declined, 1);
    EXPECT_NE(tab().Find("The file: /out/a.sav exists. Is it ok to overwrite it(y/n)?  n"),
              wxNOT_FOUND)
        << tab();

    prompts->answer = wxYES;
    EXPECT_EQ(gm_on_engine_question(QXQ_OUTPUT_EXISTS, "T1", QXQ_WHAT_TABLE, frame), 1);
    EXPECT_EQ(is_overwrite_declined, 0);
    EXPECT_EQ(prompts->boxes[1].text, "The table: T1 exists. Is it ok to overwrite it?");

    EXPECT_EQ(gm_on_engine_question(QXQ_FORMATS_MISSING, "formats.sas7bcat", 0, frame), 1);
    EXPECT_EQ(prompts->boxes[2].text,
              wrap_message_text("Cannot find SAS format file: formats.sas7bcat.  Do you want to "
                                "proceed without it?"));

    // With this option at 0 an existing output is accepted without asking, which is why the result
    // is 1 and the number of boxes stays at 3.
    gui_option_table[1].value = 0;
    EXPECT_EQ(gm_on_engine_question(QXQ_OUTPUT_EXISTS, "/out/b.sav", QXQ_WHAT_FILE, frame), 1);
    EXPECT_EQ(prompts->boxes.size(), 3u) << "no box when asking is off";
    // The bare code 9 gets 0 although the prepared answer is still wxYES.
    EXPECT_EQ(gm_on_engine_question(9, "x", 0, frame), 0);
}

TEST_F(EngineEnvironmentTest, LogLevelButtonsSetTheEngineFilterAndTheLogTab)
{
    ASSERT_TRUE(start());
    // Before a button is touched the engine filter lets errors through only.
    EXPECT_EQ(gui_info_filter.field[QXIF_CLASS_MASK], static_cast<int>(QXN_FILTER_ERRORS));
    struct Level {
        int id;
        int mask;
        int limit;
    };
    // Each row is a button, the engine's class mask and the limit of the log tab. The two must
    // change together, or the engine would send what the tab hides or hold back what it should
    // show.
    const Level levels[] = {{ID_RB_ALL_MESS, QXN_FILTER_VERBOSE, 3},
                            {ID_RB_WARNS_ERRORS, QXN_FILTER_INFO, 2},
                            {ID_RB_ERROR_ONLY, QXN_FILTER_ERRORS, 1}};
    for (const Level &level : levels) {
        wxRadioButton *button = dynamic_cast<wxRadioButton *>(frame->FindWindow(level.id));
        ASSERT_NE(button, nullptr);
        // SetValue sends no event, so the one a user's click would cause is built by hand.
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, level.id);
        event.SetEventObject(button);
        frame->ProcessWindowEvent(event);
        EXPECT_EQ(i_info_mask, level.mask);
        EXPECT_EQ(gui_info_filter.field[QXIF_CLASS_MASK], level.mask);
        EXPECT_EQ(p_app->m_p_qx_LogWindows->i_level_limit, level.limit);
    }
}

} // namespace
