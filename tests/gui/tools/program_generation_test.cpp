/* program_generation_test.cpp - the command file kept in the main window: generated from a
 * description (a refused name stops it with a box naming it), written with the overwrite
 * question answered both ways, a failed write reported and nothing left half written, and
 * "Save Program" writing to the name chosen in its dialog. */
#include <sys/wait.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "engine/qxcodes.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/tools/program_generation.h"
#include "gui/workflow/format_catalogue.h"
#include "engine/qxengn32.h"
#include "gui/workflow/option_bindings.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Adds to the program fixture a scratch folder and a ready transfer description. Tests call
// start() before touching frame or prompts, then work on the generator through them.
class ProgramGenerationTest : public ProgramTest {
protected:
    // Describes a two-variable copy from in.csv to the given output. Only the path of in.csv is
    // filled in here; a test that needs the file's contents writes them itself.
    transfer_description description(const std::string &out)
    {
        transfer_description d;
        d.input_spec = work.file("in.csv");
        d.output_spec = out;
        d.variables = {{"a", "a", 1, 0, 0}, {"b", "b", 1, 0, 0}};
        // Looks the format row up by keyword, so the tests don't depend on the table's order. The
        // scan runs downwards without stopping, so if several rows carry the keyword the lowest
        // index is kept. Without a match both rows keep their defaults.
        for (int r = GUI_FORMAT_ROWS - 1; r >= 0; r--)
            if (std::string(gui_format_table[r].keyword) == "delim")
                d.input_row = d.output_row = r;
        return d;
    }
    TempFolder work;
};

// Stands in for the user in the save dialog: wxTEST_DIALOG calls OnInvoked instead of showing the
// dialog modally, and its return value becomes the dialog's result.
class ExpectSave : public wxExpectModalBase<wxFileDialog, ExpectSave> {
public:
    explicit ExpectSave(const wxString &path) : path_(path) {}

protected:
    int OnInvoked(wxFileDialog *dialog) const override
    {
        dialog->SetPath(path_);
        // The dialog may not report the new path at once, so events are pumped until GetPath()
        // agrees. Returning earlier could hand the caller the previous path.
        EXPECT_TRUE(PumpUntil([&] { return dialog->GetPath() == path_; }));
        return wxID_OK;
    }

private:
    wxString path_;
};

} // namespace

TEST_F(ProgramGenerationTest, RefusedNameStopsTheGenerationWithABox)
{
    ASSERT_TRUE(start());
    transfer_description d = description(work.file("out.csv"));
    // One bad output name among otherwise usable values, so the refusal can only come from "b;c".
    d.variables[1].output_name = "b;c";
    EXPECT_EQ(gm_generate_program_from(frame, d, work.file("job.qxcmd"), 0), -1);
    // A refused generation leaves no lines behind, so a later write has no partial program to put
    // out.
    EXPECT_TRUE(frame->m_gen_prog_lines.IsEmpty());
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_TRUE(prompts->boxes[0].text.Contains("\"b;c\"")) << prompts->boxes[0].text;
}

TEST_F(ProgramGenerationTest, OverwriteQuestionBothWaysAndAFailedWrite)
{
    ASSERT_TRUE(start());
    // With this option at 1, writing over an existing file asks first; the pre-made job.qxcmd
    // triggers that question.
    gui_option_by_name("prog-file-ow")->value = 1;
    const std::string file = work.file("job.qxcmd");
    write_text_file(file, "old\n");
    // Generation only fills the lines kept in the frame and remembers the target name. The disk is
    // touched by gm_write_program_file, which is why "old" must still be there after the No below.
    ASSERT_EQ(gm_generate_program_from(frame, description(work.file("out.csv")), wxString::FromUTF8(file.c_str()), 0), 0);

    prompts->answer = wxNO;
    gm_write_program_file(frame);
    // The count also covers the generation above: it raised no box, so the single one is the
    // overwrite question.
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_TRUE(prompts->boxes[0].text.Contains("exists.")) << prompts->boxes[0].text;
    EXPECT_EQ(read_text_file(file), "old\n");

    prompts->answer = wxYES;
    // The lines survive the refused write, so the same program can be written again without
    // generating it anew.
    gm_write_program_file(frame);
    const std::string text = read_text_file(file);
    EXPECT_NE(text.find("copy  " + work.file("in.csv") + " delim " + work.file("out.csv")), std::string::npos) << text;

    // The recorder accumulates boxes across calls, so the earlier questions are dropped before
    // counting the failure's box.
    prompts->boxes.clear();
    // The writer takes its target from this field. The parent folders do not exist, so creating
    // the file must fail.
    frame->wxs_gen_prog_name = wxString::FromUTF8(work.file("no/such/folder.qxcmd").c_str());
    frame->i_gen_prog_mode = 1; /* no question: the problem report's file */
    gm_write_program_file(frame);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_TRUE(prompts->boxes[0].text.Contains("Could not create command file " + work.file("no/such/folder.qxcmd"))) << prompts->boxes[0].text;
}

TEST_F(ProgramGenerationTest, SaveProgramWritesToTheChosenName)
{
    ASSERT_TRUE(start());
    // Generated with an empty name: the target comes later, from the save dialog.
    ASSERT_EQ(gm_generate_program_from(frame, description(work.file("out.csv")), "", 0), 0);
    const wxString chosen = wxString::FromUTF8(work.file("saved.qxcmd").c_str());
    wxCommandEvent click(wxEVT_BUTTON, ID_B_SAVE_PROG_AFTER_TRANSFER);
    click.SetEventObject(frame->m_p_b_save_prog_after_transfer);
    // ProcessWindowEvent runs the handler synchronously, so the dialog opens and is answered
    // inside this statement and the file can be read right after it.
    wxTEST_DIALOG(frame->m_p_b_save_prog_after_transfer->ProcessWindowEvent(click), ExpectSave(chosen));
    EXPECT_EQ(frame->wxs_gen_prog_name, chosen);
    EXPECT_NE(read_text_file(work.file("saved.qxcmd")).find("//ENCODING UTF-8\n"), std::string::npos);
}

/* The window's own state (engine input and selection, option controls, GUI options) gives a
 * command file that qx runs to the output the engine makes of the same state. */
TEST_F(ProgramGenerationTest, WindowStateRunByQxGivesTheEnginesOutput)
{
    ASSERT_TRUE(start());
    // Bob's score is left empty, so a missing value also passes through both routes.
    write_text_file(work.file("in.csv"), "id,name,score\n1,Ann,2.5\n2,Bob,\n3,Cy,7\n");
    // Static storage starts zero-filled, and the same settings object serves the input side here
    // and the output side later.
    static transfer_settings settings;
    const int env = p_app->i_env_handle;
    QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_INPUT);
    ASSERT_EQ(QX_OpenInputFile(env, QXF_DELIMITED, work.file("in.csv").c_str()), 0);
    ASSERT_EQ(QX_ReadDict(env), 3);
    // Variable indexes count from 0, so 1 deselects "name"; the generated program must then list
    // it under "drop".
    QX_SetVarSelect(env, 1, 0);
    // Needed only for the row index of the "delim" format; its paths and variables are not used.
    transfer_description probe = description("");
    p_app->wxs_in_spec = wxString::FromUTF8(work.file("in.csv").c_str());
    p_app->wxs_out_spec = wxString::FromUTF8(work.file("by_qx.csv").c_str());
    i_in_format_row = i_out_format_row = probe.input_row;
    frame->m_p_o_aw_delim->SetSelection(3); /* semicolon */
    // Moves the control's selection into the bound option. Without it the semicolon would exist
    // only on screen and not reach the generated program.
    ASSERT_TRUE(frame->TransferDataFromWindow());
    gui_option_by_name("opt-overwrite")->value = 0;

    const wxString command_file = wxString::FromUTF8(work.file("job.qxcmd").c_str());
    ASSERT_EQ(gm_generate_program(frame, command_file, 0), 0);
    gm_write_program_file(frame);
    const std::string text = read_text_file(work.file("job.qxcmd"));
    EXPECT_NE(text.find("set delimiter-wr       semicolon\n"), std::string::npos) << text;
    EXPECT_NE(text.find("drop\r\nname\r\n"), std::string::npos) << text;

    /* The engine's transfer of the same state. */
    QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_OUTPUT);
    QX_TxtWritePrecision(env, 15);
    ASSERT_EQ(QX_OpenOutFile(env, QXF_DELIMITED, work.file("by_engine.csv").c_str()), 0);
    // A full batch of 1000 means there may be more records; any other return ends the loop. With
    // three rows the first call is also the last.
    while (QX_TransferNRecords(env, 1000) == 1000) {
    }
    ASSERT_EQ(QX_CloseFiles(env), 0);

    const pid_t pid = fork();
    if (pid == 0) {
        execl(QX_BINARY, QX_BINARY, work.file("job.qxcmd").c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit leaves at once, so the child does not run the test
        // program's exit handlers or flush its copied buffers.
        _exit(127);
    }
    int status = 0;
    // The child must have ended before its output is read, otherwise the comparison could see a
    // partly written file.
    waitpid(pid, &status, 0);
    EXPECT_EQ(read_text_file(work.file("by_qx.csv")), read_text_file(work.file("by_engine.csv")));
    // Guards against two equally empty files passing the comparison. Row 3,Cy,7 becomes "3;7" once
    // the name is dropped and the semicolon is used.
    EXPECT_NE(read_text_file(work.file("by_qx.csv")).find("3;7"), std::string::npos)
        << read_text_file(work.file("by_qx.csv"));
}

/* The pointer's right double click on the About tab's product name writes the option dump into
 * the settings folder. */
TEST_F(ProgramGenerationTest, RightDoubleClickOnTheProductNameWritesTheOptionDump)
{
    ASSERT_TRUE(start(true));
    frame->m_p_n_main->SetSelection(PAGE_ABOUT);
    // A real pointer event needs the label on screen, and its screen rectangle is only meaningful
    // once the page is shown.
    ASSERT_TRUE(PumpUntil([&] { return frame->m_p_product_label->IsShownOnScreen(); }));
    Flush();
    const std::string dump = settings_folder() + "/qx_dump_opt.txt";
    EXPECT_FALSE(file_exists(dump));
    const wxRect place = frame->m_p_product_label->GetScreenRect();
    wxUIActionSimulator pointer;
    pointer.MouseMove(place.GetLeft() + place.GetWidth() / 2, place.GetTop() + place.GetHeight() / 2);
    // The predicate is never true, so this pumps events until the limit of 200 runs out, letting
    // the pointer's move be handled before the double click.
    PumpUntil([] { return false; }, 200);
    pointer.MouseDblClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return file_exists(dump); }, 5000));
    const std::string text = read_text_file(dump);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("//This Dravonel v", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\r\n\r\nset "), std::string::npos) << text.substr(0, 200);
}
