/* transfer_road_test.cpp - the transfer road driven as a user drives it, on the real engine: a
 * format chosen, the file dialog answered, variables deselected, a target type changed, a where
 * expression with a case range, an output chosen, Transfer pressed. Each output is compared
 * file to file with what qx writes for the same request. Also: Stop in the middle of a large
 * transfer, a read error part-way, the overwrite question answered "no", an output that is the
 * input, and closing the window while a transfer runs. */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <wx/fileconf.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/transfer_run.h"
#include "gui/workflow/transfer_state.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_road.h"

namespace {

/* Runs qx on the command file name in folder; its exit status. */
int run_qx_file(const std::string &folder, const std::string &name)
{
    // The child may leave only through execl or _exit. Returning from here would let a second copy
    // of the test program go on with the remaining tests.
    const pid_t pid = fork();
    if (pid == 0) {
        // 126 tells that the folder could not be entered and 127 that qx could not be started, as
        // a shell would report them.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // What qx prints is dropped, so a failing caller has only the exit status and the files in
        // the folder to go by.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(QX_BINARY, QX_BINARY, name.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for an end by a signal; no exit status can equal it, as those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Runs qx on statements in folder; its exit status. */
int run_qx(const std::string &folder, const std::string &statements)
{
    // quit is put directly behind the statements, so the last of them has to bring its own line
    // end. The job file has a fixed name and is replaced by each call in the same folder.
    write_text_file(folder + "/job.qxcmd", statements + "quit\n");
    return run_qx_file(folder, "job.qxcmd");
}

/* Answers the file dialog of "Save Program" with path. */
class ExpectSave : public wxExpectModalBase<wxFileDialog, ExpectSave> {
public:
    explicit ExpectSave(const wxString &path) : path_(path) {}

protected:
    int OnInvoked(wxFileDialog *dialog) const override
    {
        // The dialog may report the new path only after some events have run. Returning wxID_OK
        // earlier could hand the window the old path.
        dialog->SetPath(path_);
        EXPECT_TRUE(PumpUntil([&] { return dialog->GetPath() == path_; }));
        return wxID_OK;
    }

private:
    wxString path_;
};

/* The rows of a data file as an independent reader (readstat) converts them to text. */
std::string readstat_csv(const std::string &path, const std::string &folder)
{
    const std::string out = folder + "/readstat.csv";
    // A file left by an earlier call would otherwise be read as the result of this one.
    std::remove(out.c_str());
    const std::string command = "readstat '" + path + "' '" + out + "' >/dev/null 2>&1";
    // The failure is returned as text and names the data file. When two files are compared through
    // this function and both fail, the two messages still differ and the comparison does not pass.
    if (std::system(command.c_str()) != 0)
        return "(readstat failed on " + path + ")";
    return read_text_file(out);
}

/* The two files are the same but for one stretch of at most 24 bytes in the first 200: the
 * header's creation time, which two writers a few seconds apart need not agree on. */
::testing::AssertionResult same_file(const std::string &a, const std::string &b)
{
    const std::string x = read_text_file(a), y = read_text_file(b);
    // An empty first file counts as a failure, so two outputs that were both left empty are not
    // taken for equal. The sizes have to match before bytes are compared by position.
    if (x.empty() || x.size() != y.size())
        return ::testing::AssertionFailure() << a << " has " << x.size() << " bytes, " << b << " " << y.size();
    // Everything from the first to the last differing byte counts as one stretch, including equal
    // bytes in between.
    size_t first = std::string::npos, last = 0;
    for (size_t i = 0; i < x.size(); i++)
        if (x[i] != y[i]) {
            if (first == std::string::npos)
                first = i;
            last = i;
        }
    // Positions count from 0. Differences from byte 164 to 187 pass, since 187 - 164 is 23 and the
    // stretch has 24 bytes; a last difference at 188 fails.
    if (first == std::string::npos || (last < 200 && last - first < 24))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ from byte " << first << " to " << last;
}

// Fixture for tests that go through the window from input to output. Setting a check box, a list
// selection or a radio button from code sends no event, so the helpers change the control and then
// send the event a click would have caused. They come after open_input, as they look variables up
// by name in the list.
class TransferRoadTest : public WindowRoadTest {
protected:
    void SetUp() override
    {
        WindowRoadTest::SetUp();
        ASSERT_TRUE(start(true));
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        set_file_prompt_hook({});
        WindowRoadTest::TearDown();
    }

    int var_index(const wxString &name)
    {
        // A fatal assertion is not possible in a function that returns a value, so after a failed
        // search wxNOT_FOUND goes on to the caller.
        const int i = frame->m_p_ch_var_list->FindString(name);
        EXPECT_NE(i, wxNOT_FOUND) << name;
        return i;
    }
    void uncheck(const wxString &name)
    {
        const int i = var_index(name);
        frame->m_p_ch_var_list->Check(static_cast<unsigned>(i), false);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, frame->m_p_ch_var_list->GetId());
        event.SetEventObject(frame->m_p_ch_var_list);
        event.SetInt(i);
        frame->m_p_ch_var_list->ProcessWindowEvent(event);
    }
    void set_type(const wxString &name, wxRadioButton *button)
    {
        // The type buttons work on the variable highlighted in the list, so the page and the
        // variable come first and the button last.
        frame->m_p_n_main->SetSelection(PAGE_VARIABLES);
        frame->m_p_ch_var_list->SetSelection(var_index(name));
        wxCommandEvent pick(wxEVT_LISTBOX, frame->m_p_ch_var_list->GetId());
        pick.SetEventObject(frame->m_p_ch_var_list);
        pick.SetInt(var_index(name));
        frame->m_p_ch_var_list->ProcessWindowEvent(pick);
        // Code can set a disabled button as well, which a user cannot; the check keeps the test to
        // what can really be pressed.
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        button->ProcessWindowEvent(event);
        frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    }
    void set_where(const wxString &text)
    {
        frame->m_p_n_main->SetSelection(PAGE_OBSERVATIONS);
        frame->m_p_observ_panel->m_p_where_text->SetValue(text);
        // The expression is handed over by leaving the page, not by typing it.
        frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
        // A page change can be vetoed by its handler, so the selection is looked at again; if it
        // did not move, the texts of the prompts are shown.
        ASSERT_EQ(frame->m_p_n_main->GetSelection(), PAGE_TRANSFER) << prompts->texts();
    }
    wxString log_tab() const { return frame->m_p_tctrl_log->GetValue(); }
    void reset()
    {
        click("ID_B_RESET");
    }

    TempFolder work;
};

TEST_F(TransferRoadTest, DelimitedFileToStataAndDelimitedAsQxWritesThem)
{
    std::string csv = "id,name,score,group\n";
    // The values can be worked out from the row number: row 101 has the score 10.25, as 101 % 13
    // is 10, and the group 2, as 101 % 3 is 2. That is the first row the check of the Stata file
    // expects.
    for (int i = 1; i <= 1000; i++)
        csv += std::to_string(i) + ",n" + std::to_string(i) + "," + std::to_string(i % 13) + ".25," +
               std::to_string(i % 3) + "\n";
    write_text_file(work.file("people.csv"), csv);

    open_input("ASCII/Text - Delimited", work.file("people.csv"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 4u) << prompts->texts();
    EXPECT_EQ(frame->m_p_in_status_label->GetLabel(), "All Variables - 4 total - have been automatically selected");
    EXPECT_EQ(frame->m_p_observ_panel->m_p_var_list->GetCount(), 4u);
    uncheck("name");
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(2), "3 variables selected");
    set_type("group", frame->m_p_rdb_type_double);
    // This leaves the rows 101 to 700, which are the 600 cases of the log. The word where may
    // stand in front, as here, or be left out, as in the second transfer.
    set_where("where id > 100 and id <= 700");

    choose_output("Stata (Standard)", work.file("gui.dta"));
    EXPECT_EQ(frame->m_p_ch_ospec->GetValue(), work.file("gui.dta"));
    ASSERT_TRUE(frame->m_p_b_go->IsEnabled());
    click("ID_B_GO");
    EXPECT_NE(log_tab().Find("Finished... 600 cases  and 3 variables were transferred"), wxNOT_FOUND) << log_tab();
    EXPECT_EQ(frame->m_p_statusbar1->GetStatusText(0), "Finished... 600 cases were transferred");
    EXPECT_TRUE(frame->m_p_b_reset->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_go->IsEnabled()) << "a finished transfer waits for Reset";

    // Each statement repeats one step made in the window: keep for the variable unchecked, types
    // for the radio button, where for the expression. A change to the steps above has to be made
    // here too.
    ASSERT_EQ(run_qx(work.path(), "where id > 100 and id <= 700\nkeep id score group\ntypes inline group double\n"
                                  "copy people.csv qx.dta -o-\n"),
              0);
    EXPECT_TRUE(same_file(work.file("gui.dta"), work.file("qx.dta")));
    const std::string rows = readstat_csv(work.file("gui.dta"), work.path());
    EXPECT_EQ(rows.rfind("\"id\",\"score\",\"group\"\n101.000000,10.250000,2.000000\n", 0), 0u) << rows.substr(0, 80);

    /* The same input again, to delimited text. */
    reset();
    open_input("ASCII/Text - Delimited", work.file("people.csv"));
    uncheck("score");
    set_where("id <= 5");
    choose_output("ASCII/Text - Delimited", work.file("gui.csv"));
    click("ID_B_GO");
    ASSERT_EQ(run_qx(work.path(), "where id <= 5\ndrop score\ncopy people.csv qx.csv\n"), 0);
    // Delimited text has no creation time, so the two files are compared without the tolerance of
    // same_file.
    EXPECT_EQ(read_text_file(work.file("gui.csv")), read_text_file(work.file("qx.csv")));
    EXPECT_EQ(read_text_file(work.file("gui.csv")).rfind("\"id\",\"name\",\"group\"\n1,\"n1\",1\n", 0), 0u)
        << read_text_file(work.file("gui.csv"));
}

TEST_F(TransferRoadTest, SpssFileWithValueLabelsToSpssAsQxWritesIt)
{
    const std::string input = std::string(QX_ENGINE_CORPUS) + "/spss/electric.sav";
    open_input("SPSS Data File", input);
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 13u) << prompts->texts();
    frame->m_p_n_main->SetSelection(PAGE_VARIABLES);
    Flush();
    /* Highlighting the variables one by one shows their value labels. */
    wxString labelled;
    // Stops at the first variable that has labels. If none has, labelled stays empty and the check
    // after the loop fails.
    for (unsigned i = 0; i < frame->m_p_ch_var_list->GetCount() && labelled.empty(); i++) {
        frame->m_p_ch_var_list->SetSelection(static_cast<int>(i));
        wxCommandEvent pick(wxEVT_LISTBOX, frame->m_p_ch_var_list->GetId());
        pick.SetEventObject(frame->m_p_ch_var_list);
        pick.SetInt(static_cast<int>(i));
        frame->m_p_ch_var_list->ProcessWindowEvent(pick);
        if (frame->m_p_l_vlab_br->GetCount() > 0)
            labelled = frame->m_p_ch_var_list->GetString(i) + ": " + frame->m_p_l_vlab_br->GetString(0);
    }
    EXPECT_FALSE(labelled.empty()) << "a variable of the file with its value labels";
    EXPECT_TRUE(labelled.Contains("='")) << labelled;
    EXPECT_FALSE(save_screenshot(frame, "variables_tab_spss").empty());
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    uncheck("DAYOFWK");
    uncheck("FAMHXCVR");
    set_type("AGE", frame->m_p_rdb_type_double);
    set_where("CASEID > 100 and CASEID <= 3000");
    choose_output("SPSS for Windows", work.file("gui.sav"));
    click("ID_B_GO");
    EXPECT_NE(log_tab().Find("Finished... "), wxNOT_FOUND) << log_tab();
    // The file has 13 variables and two were unchecked.
    EXPECT_NE(log_tab().Find(" and 11 variables were transferred"), wxNOT_FOUND) << log_tab();

    // The window unchecks and the job drops the same two variables. The path is quoted because the
    // corpus folder may hold blanks.
    ASSERT_EQ(run_qx(work.path(), "where CASEID > 100 and CASEID <= 3000\ndrop DAYOFWK FAMHXCVR\ntypes inline AGE double\n"
                                  "copy '" + input + "' qx.sav\n"),
              0);
    EXPECT_TRUE(same_file(work.file("gui.sav"), work.file("qx.sav")));
    const std::string rows = readstat_csv(work.file("gui.sav"), work.path());
    // readstat reads both files anew, so this compares what they contain and not just how they are
    // stored. Each call returns its text before the next one replaces readstat.csv.
    EXPECT_EQ(rows, readstat_csv(work.file("qx.sav"), work.path()));
    // The text starts with a line of names, so a dropped variable may not appear even there.
    EXPECT_EQ(rows.find("DAYOFWK"), std::string::npos);
}

TEST_F(TransferRoadTest, OverwriteDeclinedKeepsTheOldFileAndTheOutputThatIsTheInputIsRefused)
{
    write_text_file(work.file("in.csv"), "a,b\n1,2\n3,4\n");
    write_text_file(work.file("old.csv"), "old content\n");
    open_input("ASCII/Text - Delimited", work.file("in.csv"));
    choose_output("ASCII/Text - Delimited", work.file("old.csv"));
    // Stands for the user's "no" to the question whether old.csv may be overwritten.
    prompts->answer = wxNO;
    click("ID_B_GO");
    EXPECT_EQ(read_text_file(work.file("old.csv")), "old content\n");
    EXPECT_NE(log_tab().Find("Transfer Cancelled"), wxNOT_FOUND) << log_tab();
    EXPECT_EQ(log_tab().Find("Finished..."), wxNOT_FOUND);
    EXPECT_NE(prompts->texts().find("exists"), std::string::npos) << prompts->texts();

    /* The output that is the input: by the same name, by a link, by another path. */
    ASSERT_EQ(symlink(work.file("in.csv").c_str(), work.file("link.csv").c_str()), 0);
    // From here on the prompts are answered with yes, so only the comparison of input and output
    // stands between the button and the loss of in.csv.
    prompts->answer = wxYES;
    // All three lead to one file, but only the first has the text of the input's path. The link
    // and the extra "/./" are found only if the files themselves are compared.
    for (const std::string &same : {work.file("in.csv"), work.file("link.csv"), work.path() + "/./in.csv"}) {
        prompts->boxes.clear();
        choose_output("ASCII/Text - Delimited", same);
        ASSERT_TRUE(frame->m_p_b_go->IsEnabled()) << same;
        click("ID_B_GO");
        EXPECT_NE(prompts->texts().find("Input and Output file specifications are identical"), std::string::npos)
            << same << ": " << prompts->texts();
        EXPECT_EQ(read_text_file(work.file("in.csv")), "a,b\n1,2\n3,4\n");
    }
}

TEST_F(TransferRoadTest, ReadErrorPartWayCommitsNothingAndNeverSaysFinished)
{
    /* A data set whose page in the middle is overwritten: its reader fails after records have
     * been written. */
    std::string csv = "id,name\n";
    for (int i = 0; i < 200000; i++)
        csv += std::to_string(i) + ",name" + std::to_string(i) + "\n";
    write_text_file(work.file("in.csv"), csv);
    // qx makes the data set, so the damage below is the only thing wrong with it.
    ASSERT_EQ(run_qx(work.path(), "copy in.csv whole.sas7bdat\n"), 0);
    std::string data = read_text_file(work.file("whole.sas7bdat"));
    // Half the size is rounded down to a multiple of 65536: for 10000000 bytes, 5000000 / 65536
    // gives 76, and the damage starts at 4980736.
    const size_t page = 65536, middle = data.size() / 2 / page * page;
    // The fill below must stay inside the file, and a data set too small for that would not have
    // enough records before the damage.
    ASSERT_GT(data.size(), middle + page);
    std::fill(data.begin() + static_cast<long>(middle), data.begin() + static_cast<long>(middle + page), '\xAB');
    write_text_file(work.file("damaged.sas7bdat"), data);

    open_input("SAS", work.file("damaged.sas7bdat"));
    // The beginning of the file is untouched, so it opens normally and the error can come only
    // while records are read.
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    choose_output("ASCII/Text - Delimited", work.file("out.csv"));
    click("ID_B_GO");
    EXPECT_NE(prompts->texts().find("Error Reading File"), std::string::npos) << prompts->texts();
    EXPECT_EQ(log_tab().Find("Finished..."), wxNOT_FOUND) << log_tab();
    EXPECT_NE(log_tab().Find("Failed... "), wxNOT_FOUND) << log_tab();
    EXPECT_FALSE(file_exists(work.file("out.csv")));
    EXPECT_FALSE(p_app->m_p_config->HasEntry("/History/SAS/count")) << "a failed transfer saves no history";
}

/* A large input whose transfer is stopped part-way by the progress dialog's Cancel or by
 * closing the window. */
class LargeTransferTest : public TransferRoadTest {
protected:
    void make_input()
    {
        // The stream is a local object, so the file is complete and closed when the function
        // returns.
        std::ofstream out(work.file("big.csv"));
        out << "id,x,label\n";
        // A million records keep the transfer going long enough for the timer to catch it at work.
        for (int i = 1; i <= 1000000; i++)
            out << i << ',' << (i % 977) * 0.5 << ",row" << i % 1000 << '\n';
    }
    /* Runs action once the progress dialog shows that records are moving. */
    void when_running(std::function<void()> action)
    {
        // ID_B_GO comes back only when the transfer is over, so the action cannot simply follow
        // the click. The timer runs it from the events handled during the transfer. The progress
        // dialog alone is not enough: the status text shows that records have been counted.
        timer.Bind(wxEVT_TIMER, [this, action](wxTimerEvent &) {
            if (p_transfer_progress != nullptr &&
                frame->m_p_statusbar1->GetStatusText(0).StartsWith("Cases:") && !fired) {
                // Set before the action, because the action may open a prompt or handle events
                // itself, and a timer tick arriving then would run it a second time.
                fired = true;
                action();
            }
        });
        timer.Start(20);
    }
    wxTimer timer;
    bool fired = false;
};

TEST_F(LargeTransferTest, StopKeepsTheRecordsWrittenAndSaysSo)
{
    make_input();
    open_input("ASCII/Text - Delimited", work.file("big.csv"));
    choose_output("ASCII/Text - Delimited", work.file("part.csv"));
    prompts->answer = wxYES;
    when_running([] {
        // The button is looked up in the dialog by its standard id. An assertion in here leaves
        // only the lambda, with fired already set.
        wxWindow *cancel = p_transfer_progress->FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(cancel);
        cancel->ProcessWindowEvent(press);
    });
    click("ID_B_GO");
    // The handler refers to members of the fixture, so the timer is stopped as soon as the
    // transfer is over.
    timer.Stop();
    ASSERT_TRUE(fired);
    EXPECT_NE(prompts->texts().find("Do you really want to cancel?"), std::string::npos) << prompts->texts();
    const wxString log = log_tab();
    const int at = log.Find("Aborted... ");
    ASSERT_NE(at, wxNOT_FOUND) << log;
    long cases = 0;
    // "Aborted... " has 11 characters, so Mid starts at the number and BeforeFirst cuts it off at
    // the next blank.
    ASSERT_TRUE(log.Mid(static_cast<size_t>(at) + 11).BeforeFirst(' ').ToLong(&cases));
    EXPECT_GT(cases, 0);
    // With all the records written the transfer would have finished before Stop took effect.
    EXPECT_LT(cases, 1000000);
    const std::string written = read_text_file(work.file("part.csv"));
    // No field of the input holds a line break, so a line is a record: 5000 cases would give 5001
    // line ends.
    EXPECT_EQ(static_cast<long>(std::count(written.begin(), written.end(), '\n')), cases + 1) << "header and the records";
}

TEST_F(LargeTransferTest, ClosingTheWindowWaitsForTheTransferToStop)
{
    make_input();
    open_input("ASCII/Text - Delimited", work.file("big.csv"));
    choose_output("ASCII/Text - Delimited", work.file("closed.csv"));
    // Close is called while the window's own handler for Transfer is still running further up the
    // stack, so the window cannot be destroyed on the spot.
    when_running([this] { frame->Close(); });
    click("ID_B_GO");
    timer.Stop();
    ASSERT_TRUE(fired);
    EXPECT_TRUE(PumpUntil([] { return p_app->m_p_main_window == nullptr; }, 10000)) << "the window closes after the run";
    // The window is gone by now, and the pointer must not be used again, by TearDown either.
    frame = nullptr;
    const std::string written = read_text_file(work.file("closed.csv"));
    // One line end would be the header alone; more than one shows that at least one record was
    // kept.
    EXPECT_GT(std::count(written.begin(), written.end(), '\n'), 1) << "the records written stay";
    EXPECT_EQ(is_transfer_running.load(), 0);
}

TEST_F(TransferRoadTest, ScreenshotAfterAFinishedTransferShowsItsSummary)
{
    write_text_file(work.file("small.csv"), "a,b\n1,x\n2,y\n3,z\n");
    open_input("ASCII/Text - Delimited", work.file("small.csv"));
    choose_output("Stata (Standard)", work.file("small.dta"));
    click("ID_B_GO");
    // The log text can be read with any page in front; the page is changed for the picture.
    frame->m_p_n_main->SetSelection(PAGE_LOG);
    Flush();
    EXPECT_NE(log_tab().Find("Finished... 3 cases  and 2 variables were transferred"), wxNOT_FOUND) << log_tab();
    EXPECT_FALSE(save_screenshot(frame, "transfer_finished_log").empty());
}

/* With "Automatically generate command processor programs" on, a transfer writes its command
 * file ("%opath%/%oname%.qxcmd") once the output is open; with it off, "Save Program" is enabled
 * after the transfer and writes the same text where the user says. qx run on either file makes
 * the window's output again. */
TEST_F(TransferRoadTest, CommandFileOfATransferRunByQxMakesTheSameOutput)
{
    std::string csv = "id,name,score,group\n";
    for (int i = 1; i <= 50; i++)
        csv += std::to_string(i) + ",n" + std::to_string(i) + "," + std::to_string(i % 7) + ".5," +
               std::to_string(i % 4) + "\n";
    write_text_file(work.file("in.csv"), csv);
    auto generate = [&](bool on) {
        frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
        frame->m_p_ch_generate_prog->SetValue(on);
        // SetValue does not send the event of a click, so it is sent by hand, and leaving the
        // Options page then hands the setting on.
        wxCommandEvent event(wxEVT_CHECKBOX, frame->m_p_ch_generate_prog->GetId());
        event.SetEventObject(frame->m_p_ch_generate_prog);
        event.SetInt(on ? 1 : 0);
        frame->m_p_ch_generate_prog->ProcessWindowEvent(event);
        frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    };
    // The delimiter is chosen while the Options page is in front; generate ends by leaving that
    // page and so hands on both settings.
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    frame->m_p_o_aw_delim->SetSelection(3); /* semicolon */
    generate(true);

    open_input("ASCII/Text - Delimited", work.file("in.csv"));
    uncheck("name");
    set_type("group", frame->m_p_rdb_type_double);
    set_where("where id > 10 and score > 2");
    /* Declined at the overwrite question first: nothing written, and the transfer made again
     * without a Reset writes its statements once. */
    write_text_file(work.file("gui.csv"), "old\n");
    choose_output("ASCII/Text - Delimited", work.file("gui.csv"));
    prompts->answer = wxNO;
    click("ID_B_GO");
    ASSERT_NE(log_tab().Find("Transfer Cancelled"), wxNOT_FOUND) << log_tab();
    // The question comes before the output is open, so after a "no" there must be no command file
    // either.
    EXPECT_FALSE(file_exists(work.file("gui.qxcmd")));
    prompts->answer = wxYES;
    choose_output("ASCII/Text - Delimited", work.file("gui.csv"));
    click("ID_B_GO");
    ASSERT_NE(log_tab().Find("Finished... "), wxNOT_FOUND) << log_tab() << prompts->texts();
    EXPECT_NE(p_app->m_p_qx_LogBuffer->GetBuffer().Find("Writing command file " + work.file("gui.qxcmd")), wxNOT_FOUND);
    const std::string program = read_text_file(work.file("gui.qxcmd"));
    EXPECT_NE(program.find("set delimiter-wr       semicolon\n"), std::string::npos) << program;
    // The two lines end differently: the set line is looked for with \n alone, the where line with
    // \r\n and copy straight after it.
    EXPECT_NE(program.find("where id > 10 and score > 2\r\ncopy "), std::string::npos) << program;
    // The second search starts one character behind the first hit. The check before has made sure
    // that there is a first one.
    EXPECT_EQ(program.find("copy ", program.find("copy ") + 1), std::string::npos) << program;
    EXPECT_FALSE(frame->m_p_b_save_prog_after_transfer->IsEnabled()) << "the file is written already";
    // The window's file is moved away, so the gui.csv read afterwards can only be the one qx made
    // from the program.
    ASSERT_EQ(std::rename(work.file("gui.csv").c_str(), work.file("window.csv").c_str()), 0);
    ASSERT_EQ(run_qx_file(work.path(), "gui.qxcmd"), 0) << program;
    const std::string window = read_text_file(work.file("window.csv"));
    EXPECT_EQ(read_text_file(work.file("gui.csv")), window);
    // Row 11 is the first that passes: its id is above 10 and its score is 4.5, as 11 % 7 is 4.
    // The semicolons show that the option was followed.
    EXPECT_EQ(window.rfind("\"id\";\"score\";\"group\"\n11;", 0), 0u) << window.substr(0, 60);

    /* Without the automatic file: "Save Program" after the transfer. */
    std::remove(work.file("gui.qxcmd").c_str());
    reset();
    generate(false);
    open_input("ASCII/Text - Delimited", work.file("in.csv"));
    uncheck("score");
    choose_output("Stata (Standard)", work.file("gui.dta"));
    EXPECT_FALSE(frame->m_p_b_save_prog_after_transfer->IsEnabled()) << "no transfer yet";
    click("ID_B_GO");
    ASSERT_NE(log_tab().Find("Finished... 50 cases  and 3 variables"), wxNOT_FOUND) << log_tab();
    // gui.csv and gui.dta both lead to the name gui.qxcmd. The file of the first transfer was
    // removed above, so one found here would come from this transfer.
    EXPECT_FALSE(file_exists(work.file("gui.qxcmd")));
    ASSERT_TRUE(frame->m_p_b_save_prog_after_transfer->IsEnabled());
    // The dialog is modal and opens inside the click, so its answer has to be prepared beforehand;
    // the macro reports a failure if the dialog does not come.
    wxTEST_DIALOG(click("ID_B_SAVE_PROG_AFTER_TRANSFER"), ExpectSave(wxString::FromUTF8(work.file("saved.qxcmd"))));
    // The program writes to the window's output name again, so the first file is put aside for the
    // comparison. same_file is used because a Stata file carries its creation time.
    ASSERT_EQ(std::rename(work.file("gui.dta").c_str(), work.file("window.dta").c_str()), 0);
    ASSERT_EQ(run_qx_file(work.path(), "saved.qxcmd"), 0) << read_text_file(work.file("saved.qxcmd"));
    EXPECT_TRUE(same_file(work.file("gui.dta"), work.file("window.dta")));
}

} // namespace
