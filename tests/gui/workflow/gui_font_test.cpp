/* gui_font_test.cpp - the GUI font over the window: every control takes it, the product name and
 * the output-version label keep fonts of their own, and a change is stored. */
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/fonts.h"
#include "tests/gui/support/gui_test.h"

namespace {

class GuiFontTest : public ProgramTest {};

TEST_F(GuiFontTest, ProductNameKeepsItsLargeFontWithRoomAndAChangeIsStored)
{
    ASSERT_TRUE(start(true));
    auto check = [&](int gui_points) {
        const wxFont product = frame->m_p_product_label->GetFont();
        EXPECT_EQ(product.GetPointSize(), 48);
        EXPECT_EQ(product.GetStyle(), wxFONTSTYLE_ITALIC);
        EXPECT_EQ(product.GetWeight(), wxFONTWEIGHT_BOLD);
        const wxSize text = frame->m_p_product_label->GetTextExtent("Dravonel");
        EXPECT_GE(frame->m_p_product_label->GetSize().x, text.x) << "the name is not cut off";
        EXPECT_GE(frame->m_p_product_label->GetSize().y, text.y);
        EXPECT_EQ(frame->m_p_out_member_text->GetFont().GetPointSize(), gui_points - 1);
        EXPECT_EQ(frame->m_p_b_go->GetFont().GetPointSize(), gui_points);
    };
    check(p_app->m_gui_font.GetPointSize());

    p_app->m_gui_font.SetPointSize(13);
    gm_set_gui_font(frame, frame->m_p_top_sizer, 0);
    Flush();
    check(13);
    EXPECT_EQ(p_app->m_p_config->ReadLong("/Gen_Pref/FontG/PointSize", 0), 13);
    EXPECT_FALSE(p_app->m_p_config->Read("/Gen_Pref/FontG/Desc", wxString()).empty());
}

} // namespace
