/* deferred_jobs_test.cpp - work that must not run inside the handler that asks for it runs from
 * the deferred timer after the handler has returned: in the order asked, each once; a font
 * picked shows the restart notice once per pick. */
#include <string>
#include <vector>

#include <wx/fontpicker.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "tests/gui/support/gui_test.h"

namespace {

class DeferredJobsTest : public ProgramTest {};

TEST_F(DeferredJobsTest, JobsRunAfterTheHandlerInTheirOrderEachOnce)
{
    ASSERT_TRUE(start());
    std::vector<std::string> ran;
    frame->defer_job([&] {
        ran.push_back("first");
        /* Asked while the jobs run: it runs after those asked before it. */
        frame->defer_job([&] { ran.push_back("third"); });
    });
    frame->defer_job([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the asking handler";
    EXPECT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    for (int i = 0; i < 20; i++)
        Flush();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(DeferredJobsTest, EachFontPickShowsTheRestartNoticeOnce)
{
    ASSERT_TRUE(start(true));
    for (int pick = 1; pick <= 2; pick++) {
        wxFont font(12 + pick, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        wxFontPickerEvent event(frame->m_p_fontpickerctrl_gui, frame->m_p_fontpickerctrl_gui->GetId(), font);
        frame->m_p_fontpickerctrl_gui->ProcessWindowEvent(event);
        EXPECT_EQ(prompts->boxes.size(), static_cast<size_t>(pick - 1)) << "shown only after the handler";
        EXPECT_TRUE(PumpUntil([&] { return prompts->boxes.size() == static_cast<size_t>(pick); }));
        for (int i = 0; i < 20; i++)
            Flush();
        ASSERT_EQ(prompts->boxes.size(), static_cast<size_t>(pick)) << prompts->texts();
        EXPECT_EQ(prompts->boxes.back().text, "Please restart Dravonel to start using the new font.");
        EXPECT_EQ(prompts->boxes.back().caption, "Dravonel 12");
        EXPECT_EQ(p_app->m_gui_font.GetPointSize(), 12 + pick);
    }
}

} // namespace
