/* show_file_dialog_test.cpp - the text-file viewer and the notices it shows. */
#include <wx/fontpicker.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/show_file_dialog.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/help_and_messages.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Checks the text viewer both on its own and as the program opens it. One case builds the dialog
// without a started program and drives its font picker; the others start the program and let it
// fill or open the viewer. ExpectNotices plays the user there: wxTEST_DIALOG hands it the modal
// dialog, and it copies the text out so that the test can search it after the call has returned.
class ExpectNotices : public wxExpectModalBase<Qx_ShowFile, ExpectNotices> {
public:
    explicit ExpectNotices(wxString *seen) : seen_(seen) {}

protected:
    // Called in place of the modal loop, so the dialog's controls can be read only here. The
    // method is const, so the text leaves through the caller's pointer, which must outlive the
    // call.
    int OnInvoked(Qx_ShowFile *dialog) const override
    {
        *seen_ = dialog->m_p_text_ctrl->GetValue();
        EXPECT_EQ(dialog->GetName(), "ID_QX_SHOWFILE");
        EXPECT_EQ(dialog->GetTitle(), "Open Source Code ");
        EXPECT_GE(dialog->m_p_text_ctrl->GetSize().x, 800);
        return wxID_OK;
    }

private:
    wxString *seen_;
};

TEST(ShowFileDialog, NamedTheSameWhicheverWayItIsMadeAndThePickerSetsTheFont)
{
    Qx_ShowFile two_step;
    two_step.Create(nullptr, ID_QX_SHOWFILE, "x", wxDefaultPosition, wxSize(400, 300),
                    wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(two_step.GetName(), "ID_QX_SHOWFILE");
    Qx_ShowFile direct(nullptr, ID_QX_SHOWFILE, "y", wxDefaultPosition, wxSize(400, 300),
                       wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(direct.GetName(), "ID_QX_SHOWFILE");
    EXPECT_NE(direct.FindWindow("ID_TEXTCTRL48"), nullptr);
    EXPECT_NE(direct.FindWindow("ID_FONTCTRL"), nullptr);

    const wxFont big(16, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    direct.m_p_font_ctrl->SetSelectedFont(big);
    // No user picks a font here, so the picker's event is built by hand and sent through the
    // dialog's own handlers.
    wxFontPickerEvent event(direct.m_p_font_ctrl, ID_FONTCTRL, big);
    direct.ProcessWindowEvent(event);
    EXPECT_EQ(direct.m_p_text_ctrl->GetFont().GetPointSize(), 16);
}

class NoticesTest : public ProgramTest {};

TEST_F(NoticesTest, Screenshot)
{
    ASSERT_TRUE(start(true));
    Qx_ShowFile dialog(frame, ID_QX_SHOWFILE, "Open Source Code ", wxDefaultPosition,
                       wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    fill_notices_dialog(dialog, p_app->wxPathForExecutable + "/OpenSourceLicenses.txt");
    dialog.Show();
    EXPECT_TRUE(file_exists(save_screenshot(&dialog, "open_source_notices")));
}

TEST_F(NoticesTest, TheNoticesFileOfTheProgramFolderIsShown)
{
    ASSERT_TRUE(start(true));
    wxString seen;
    wxTEST_DIALOG(gm_show_third_party_notices(frame), ExpectNotices(&seen));
    EXPECT_NE(seen.Find("wxWidgets"), wxNOT_FOUND);
    EXPECT_NE(seen.Find("ReadStat"), wxNOT_FOUND);
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(NoticesTest, AMissingNoticesFileIsReported)
{
    ASSERT_TRUE(start());
    TempFolder empty;
    // Swapped after start(), so the start-up still ran with the usual program folder and only the
    // notices lookup meets the empty one.
    p_app->wxPathForExecutable = wxString::FromUTF8(empty.path());
    gm_show_third_party_notices(frame);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].caption, "Dravonel 12");
    EXPECT_EQ(prompts->boxes[0].text,
              wrap_message_text("The file \"OpenSourceLicenses.txt\" must be present on hard disk "
                                "all the time but it was not found. Please reinstall Dravonel."));
}

} // namespace
