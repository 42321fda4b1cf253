/* tip_window_test.cpp - the popup tip: its lines, its size, and the creator's pointer cleared
 * whenever the tip goes away. */
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "gui/shell/tip_window.h"
#include "tests/gui/support/gui_test.h"

namespace {

class TipWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(50, 50), wxSize(300, 200));
        owner->Show();
        PumpUntil([&] { return owner->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        if (tip != nullptr)
            tip->Close();
        owner->Destroy();
        Flush();
    }
    QX_Tip_Window *open(const wxString &text, int width, int anywhere, wxRect *bound = nullptr)
    {
        tip = new QX_Tip_Window(owner, text, width, &tip, bound, anywhere);
        return tip;
    }
    /* In the font of the tip's view, which is the owner's. */
    int text_width(const wxString &text)
    {
        wxWindow *view = tip != nullptr ? static_cast<wxWindow *>(tip->m_p_view) : owner;
        wxClientDC dc(view);
        dc.SetFont(view->GetFont());
        return dc.GetTextExtent(text).x;
    }
    wxFrame *owner = nullptr;
    QX_Tip_Window *tip = nullptr;
};

TEST_F(TipWindowTest, ShortTextIsOneLineEightPixelsWiderThanItsText)
{
    open("short text", 400, 0);
    ASSERT_EQ(tip->m_text_lines.size(), 1u);
    EXPECT_EQ(tip->GetClientSize().x, text_width("short text") + 8);
    EXPECT_EQ(tip->GetClientSize().y, tip->m_height_line + 8);
}

TEST_F(TipWindowTest, LineFeedsAndBreaksMakeTheLines)
{
    open("a\nb\n", 400, 0);
    EXPECT_EQ(tip->m_text_lines, wxArrayString(3, std::vector<wxString>{"a", "b", ""}.data()));
    tip->Close();
    Flush();
    EXPECT_EQ(tip, nullptr);

    open("averyveryverylongword next", 10, 0);
    ASSERT_EQ(tip->m_text_lines.size(), 2u);
    EXPECT_EQ(tip->m_text_lines[0], "averyveryverylongword") << "never broken inside a word";
    EXPECT_EQ(tip->m_text_lines[1], " next") << "the next line begins with the blank";
    tip->Close();
    Flush();

    open("abcdef", text_width("abc") + 1, 1);
    wxString joined;
    for (const wxString &line : tip->m_text_lines)
        joined += line;
    EXPECT_EQ(joined, "abcdef") << "breaking anywhere shows every character once";
    EXPECT_GT(tip->m_text_lines.size(), 1u);
}

TEST_F(TipWindowTest, ClickOrLeavingTheRectangleClosesAndClearsThePointer)
{
    open("click me", 400, 0);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(tip->m_p_view);
    tip->m_p_view->ProcessWindowEvent(click);
    EXPECT_EQ(tip, nullptr);
    Flush();

    wxRect bound(0, 0, 5, 5);
    open("bounded", 400, 0, &bound);
    wxMouseEvent inside(wxEVT_MOTION);
    const wxPoint origin = tip->m_p_view->ScreenToClient(wxPoint(2, 2));
    inside.SetPosition(origin);
    inside.SetEventObject(tip->m_p_view);
    tip->m_p_view->ProcessWindowEvent(inside);
    EXPECT_NE(tip, nullptr) << "still inside";
    wxMouseEvent outside(wxEVT_MOTION);
    outside.SetPosition(tip->m_p_view->ScreenToClient(wxPoint(5, 2)));
    outside.SetEventObject(tip->m_p_view);
    tip->m_p_view->ProcessWindowEvent(outside);
    EXPECT_EQ(tip, nullptr) << "the right edge is outside";
    Flush();

    open("unbounded", 400, 0);
    wxMouseEvent far(wxEVT_MOTION);
    far.SetPosition(wxPoint(-500, -500));
    far.SetEventObject(tip->m_p_view);
    tip->m_p_view->ProcessWindowEvent(far);
    EXPECT_NE(tip, nullptr);
}

} // namespace
