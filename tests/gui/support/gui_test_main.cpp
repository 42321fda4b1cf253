/* gui_test_main.cpp - the GUI tests' entry point: the toolkit started without a main loop, an
 * application object of the program's class that does not start the program by itself, toolkit
 * asserts as failures, and every modal dialog that no test answers failing the test. */
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"

void count_or_fail_assert(const wxString &file, int line, const wxString &func,
                          const wxString &cond, const wxString &msg);

namespace {

class TestApp : public V1App {
public:
    bool OnInit() override { return true; }
};

class FailOnUnexpectedModal : public wxModalDialogHook {
protected:
    int Enter(wxDialog *dialog) override
    {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle();
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    /* A crash must end the test, not wait for a debug-report dialog. */
    setenv("QX_NOEH", "1", 1);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxSetAssertHandler(count_or_fail_assert);
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    FailOnUnexpectedModal safety;
    safety.Register();
    set_prompt_hook([](const wxString &text, const wxString &caption, long) {
        ADD_FAILURE() << "unexpected message box \"" << caption << "\": " << text;
        return wxCANCEL;
    });
    if (!wxTheApp->CallOnInit())
        return 3;
    const int rc = RUN_ALL_TESTS();
    set_prompt_hook({});
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
