/* option_pages_test.cpp - the Transfer and Options tabs and every option page as the start-up
 * with default settings leaves them: each window tree (id, name, class, label, items, value,
 * enabled, shown) equals the table kept in window_trees/; the tree's pages, titles and help
 * topics; a screenshot of each page at the default window size. */
#include <string>

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/treebook.h>

#include <wx/textctrl.h>

#include "gui/shell/dirs_panel.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/shell/option_page_list.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_dump.h"

namespace {

class OptionPagesTest : public ProgramTest {};

std::string expected_tree(const std::string &name)
{
    return std::string(QX_GUI_EXPECTED_TREES) + "/" + name + ".txt";
}

TEST_F(OptionPagesTest, EveryPageTreeEqualsItsTable)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(compare_window_tree(frame->m_p_transfer_page, expected_tree("p_Transfer"), "p_Transfer"), "");
    /* What the version lines read depends on the machine's components; their place is compared. */
    EXPECT_EQ(frame->m_p_ver_menu_system->GetLabel(), "12.0.164.0701");
    EXPECT_FALSE(frame->m_p_ver_primary_library->GetLabel().Contains(" "));
    for (wxStaticText *line : {frame->m_p_ver_menu_system, frame->m_p_ver_odbc_mgr, frame->m_p_ver_primary_library,
                               frame->m_p_ver_ms_data_access, frame->m_p_ver_odbc_library, frame->m_p_ver_ms_access_driver})
        line->SetLabel("(version)");
    EXPECT_EQ(compare_window_tree(frame->m_p_about_page, expected_tree("p_About"), "p_About"), "");
    /* The default folders show the documents folder, which is the test's own. */
    for (wxTextCtrl *folder : {frame->m_p_dirs_panel->m_p_in_dir_text, frame->m_p_dirs_panel->m_p_out_dir_text}) {
        EXPECT_EQ(folder->GetValue(), p_app->wxs_documents_dir);
        folder->ChangeValue("(documents)");
    }
    wxTreebook *tree = frame->m_p_treebook;
    ASSERT_EQ(tree->GetPageCount(), static_cast<size_t>(OPTION_PAGE_COUNT));
    for (int i = 0; i < OPTION_PAGE_COUNT; i++) {
        wxWindow *page = tree->GetPage(static_cast<size_t>(i));
        const std::string name(page->GetName().utf8_str());
        EXPECT_EQ(compare_window_tree(page, expected_tree(name), name), "") << name;
    }
}

TEST_F(OptionPagesTest, TreeListsThePagesInOrderAtOneLevelWithTheirHelpTopics)
{
    ASSERT_TRUE(start());
    wxTreebook *tree = Find<wxTreebook>(frame, "ID_TREEBOOK");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetPageCount(), 23u);
    EXPECT_EQ(tree->GetPageText(0), "General Options");
    EXPECT_EQ(tree->GetPageText(8), "SAS Value Labels - Reading ");
    EXPECT_EQ(tree->GetPageText(22), "Advanced ODBC Options - Writing");
    for (size_t i = 0; i < 23; i++) {
        EXPECT_EQ(tree->GetPageParent(i), wxNOT_FOUND) << i;
        tree->ChangeSelection(i == 0 ? 1 : 0);
        tree->SetSelection(i);
        EXPECT_EQ(frame->i_help_context, 50 + static_cast<int>(i < 22 ? i : 21)) << i;
    }
}

TEST_F(OptionPagesTest, ScreenshotOfEachTab)
{
    ASSERT_TRUE(start(true));
    const char *tabs[] = {"transfer", "variables", "observations", "options", "run_program", "log", "about"};
    for (int i = 0; i < PAGE_COUNT; i++) {
        frame->m_p_n_main->SetSelection(static_cast<size_t>(i));
        wxWindow *page = frame->m_p_n_main->GetPage(static_cast<size_t>(i));
        EXPECT_TRUE(PumpUntil([&] { return page->IsShownOnScreen(); }));
        EXPECT_GE(page->GetSize().x, page->GetBestSize().x) << tabs[i];
        EXPECT_GE(page->GetSize().y, page->GetBestSize().y) << tabs[i];
        EXPECT_TRUE(file_exists(save_screenshot(frame, std::string("tab_") + tabs[i])));
    }
}

/* Each page at the window's default size; a page is cut off when its controls need more room
 * than the tree book gives it. */
TEST_F(OptionPagesTest, ScreenshotOfEachOptionPageWithNothingCutOff)
{
    ASSERT_TRUE(start(true));
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    wxTreebook *tree = frame->m_p_treebook;
    for (size_t i = 0; i < tree->GetPageCount(); i++) {
        tree->SetSelection(i);
        wxWindow *page = tree->GetPage(i);
        EXPECT_TRUE(PumpUntil([&] { return page->IsShownOnScreen(); }));
        const std::string name(page->GetName().utf8_str());
        const wxSize need = page->GetBestSize(), got = page->GetSize();
        EXPECT_GE(got.x, need.x) << name;
        EXPECT_GE(got.y, need.y) << name;
        EXPECT_TRUE(file_exists(save_screenshot(frame, "option_page_" + std::to_string(i) + "_" + name)));
    }
}

} // namespace
