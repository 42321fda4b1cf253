/* run_program_test.cpp - the Run Program tab: its window tree, the question markers of qx's host
 * mode found whatever the reads split, the command file that is run, and the real qx run from
 * the tab: output shown, the overwrite question answered both ways, Stop, and no command file
 * left behind. */
#include <dirent.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/tools/host_output.h"
#include "gui/tools/run_program.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_dump.h"

namespace {

// Checks how the output of a child program is split into shown text and questions, how the command
// file is completed before it is run, and how the tab behaves with a real qx process. The first
// two parts need no window and work on plain strings. The window tests share a fixture that puts
// the folder of QX_BINARY on PATH and a private folder in TMPDIR; they call start(), load a
// command file, press Run and pump events while the child works. Then they look at the recorded
// prompts, the output text, the buttons and the private folder.
struct Collected {
    std::string text;
    std::vector<std::string> questions;
};

// The cuts are ascending end offsets, none past the end of the stream, because end - at is
// unsigned and would wrap. The stream's size is added as the last end, so cuts {1, 3} of a
// six-byte stream feed byte 0, bytes 1-2 and bytes 3-5.
Collected read_in_pieces(const std::string &stream, const std::vector<size_t> &cuts)
{
    host_output_reader reader;
    Collected c;
    size_t at = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t end : ends) {
        for (const host_piece &p : reader.feed(stream.data() + at, end - at)) {
            if (p.question)
                c.questions.push_back(p.text);
            else
                c.text += p.text;
        }
        at = end;
    }
    // What the reader still holds when the stream ends, such as an opened question without its end
    // marker, counts as text and would be lost without this call.
    c.text += reader.finish();
    return c;
}

} // namespace

TEST(HostOutput, QuestionsFoundWhereverTheReadsSplit)
{
    // The two-byte characters in the name make some of the cuts fall inside a character, not just
    // between two.
    const std::string question = "The file: /tmp/\xc3\xa9t\xc3\xa9.dta exists.  Ok to overwrite(y/n)? ";
    const std::string stream = "Input file has 3 variables\n\a#*" + question + "*#after\tit #x *# \xc3\xa9\n";
    // The bell and the tab are dropped from the shown text, while a lone "#x" or "*#" outside a
    // question stays as it is.
    const std::string shown = "Input file has 3 variables\nafterit #x *# \xc3\xa9\n";
    /* Every cut into two reads, and byte by byte. */
    for (size_t cut = 0; cut <= stream.size(); cut++) {
        // Cuts at 0 and at the stream's size give an empty read, which must change nothing.
        const Collected c = read_in_pieces(stream, {cut});
        EXPECT_EQ(c.text, shown) << "cut at " << cut;
        ASSERT_EQ(c.questions.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(c.questions[0], question) << "cut at " << cut;
    }
    // With every offset from 1 to size - 1 as a cut, each read is one byte; the last one comes
    // from the end that read_in_pieces adds.
    std::vector<size_t> every;
    for (size_t i = 1; i < stream.size(); i++)
        every.push_back(i);
    const Collected bytewise = read_in_pieces(stream, every);
    EXPECT_EQ(bytewise.text, shown);
    EXPECT_EQ(bytewise.questions, std::vector<std::string>{question});

    struct Case { const char *stream; const char *text; std::vector<std::string> questions; };
    const Case cases[] = {
        {"#*a?*##*b?*#", "", {"a?", "b?"}},
        {"x#*never ends", "x#*never ends", {}},   /* the child ended first: shown, not asked */
        {"# * not one#", "# * not one#", {}},
        {"##*q*#", "#", {"q"}},
    };
    for (const Case &k : cases) {
        // The cuts at 1 and 3 split the markers themselves: "##*q*#" arrives as "#", "#*" and
        // "q*#", so the first "#" must be let go as text once the second one opens the question.
        const Collected c = read_in_pieces(k.stream, {1, 3});
        EXPECT_EQ(c.text, k.text) << k.stream;
        EXPECT_EQ(c.questions, k.questions) << k.stream;
    }
}

// The text gets two lines in front that change to the command file's folder, and a closing quit
// unless it already ends in one. Only a lower-case quit at the start of the last line counts, with
// or without blanks after it; "  quit" and "QUIT" get a second one. A line end is added in any
// case, so text that ends in one yields an empty line before quit.
TEST(RunProgramFile, WorkingFolderLinesAndOneQuit)
{
    struct Case { const char *editor; const char *body; };
    const Case cases[] = {
        {"copy a.csv b.dta\nquit", "copy a.csv b.dta\nquit\n"},
        {"copy a.csv b.dta\nquit  ", "copy a.csv b.dta\nquit  \n"},
        {"copy a.csv b.dta\n  quit", "copy a.csv b.dta\n  quit\nquit\n"},
        {"QUIT", "QUIT\nquit\n"},
        {"copy a.csv b.dta\n", "copy a.csv b.dta\n\nquit\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gm_program_to_run("/data/jobs/x.qxcmd", wxString::FromUTF8(c.editor)),
                  std::string("//The working directory, using the one where the command file is located\n"
                              "cds /data/jobs\n") + c.body)
            << c.editor;
}

namespace {

class RunProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        /* qx is found on PATH; the command file's folder is made under a private TMPDIR. */
        std::string qx_dir = QX_BINARY;
        // Cuts the file name off, so "/b/bin/qx" becomes "/b/bin". QX_BINARY must hold a slash,
        // since erase() throws when rfind() finds none.
        qx_dir.erase(qx_dir.rfind('/'));
        const char *path = std::getenv("PATH");
        // The folder goes in front of the old PATH so that this qx is found before another one of
        // the same name.
        path_env = std::make_unique<ScopedEnv>("PATH", (qx_dir + ":" + (path ? path : "")).c_str());
        tmp_env = std::make_unique<ScopedEnv>("TMPDIR", tmp.path().c_str());
    }
    void TearDown() override
    {
        // A test that failed halfway can leave its child running, so it is stopped while the frame
        // still exists.
        if (frame != nullptr)
            gm_stop_program(frame);
        ProgramTest::TearDown();
    }

    /* Loads text as the opened command file and runs it; true when it ended within ms. */
    bool run(const std::string &text, int ms = 20000)
    {
        write_text_file(work.file("job.qxcmd"), text);
        frame->wxs_prog_path = wxString::FromUTF8(work.file("job.qxcmd").c_str());
        gm_load_program_file(frame, frame->wxs_prog_path);
        frame->i_is_prog_loaded = 1;
        click(frame->m_p_b_run);
        // A null m_p_process means that no child is running. That is also so when none was
        // started, so callers check the output as well.
        return PumpUntil([&] { return frame->m_p_process == nullptr; }, ms);
    }

    void click(wxButton *button)
    {
        // The event is handled before this returns, and it reaches the handler of a disabled
        // button too, which a real click would not.
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->ProcessWindowEvent(e);
    }

    int files_in_tmp() const
    {
        int n = 0;
        DIR *d = opendir(tmp.path().c_str());
        // Names with a leading dot are left out, which drops "." and ".." from the count.
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
        return n;
    }

    std::string output() const { return std::string(frame->m_p_textctrl_prog_out->GetValue().utf8_str()); }

    TempFolder tmp, work;
    // Declared after the folders, so these are destroyed before the folder that TMPDIR names.
    std::unique_ptr<ScopedEnv> path_env, tmp_env;
};

} // namespace

TEST_F(RunProgramTest, TabTreeEqualsItsTableAndOnlyOpenAndHelpStartEnabled)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(compare_window_tree(frame->m_p_run_prog_page,
                                  std::string(QX_GUI_EXPECTED_TREES) + "/p_run_prog.txt", "p_run_prog"),
              "");
    EXPECT_TRUE(frame->m_p_b_open_prog->IsEnabled());
    EXPECT_FALSE(frame->m_p_btn_saveprog->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_run->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_stop->IsEnabled());
    /* Run before any file was opened refuses. */
    click(frame->m_p_b_run);
    EXPECT_NE(prompts->texts().find("Please select the Dravonel program first."), std::string::npos);
    EXPECT_EQ(frame->m_p_process, nullptr);
}

TEST_F(RunProgramTest, RealQxRunsShowsItsOutputAndAnswersTheOverwriteQuestionBothWays)
{
    ASSERT_TRUE(start());
    write_text_file(work.file("in.csv"), "a,b\n1,x\n2,y\n");
    // The target exists beforehand and the job has no -y, so qx has to ask.
    write_text_file(work.file("out.csv"), "kept\n");
    const std::string job = "copy in.csv out.csv\n";

    // Set before the run, because the question comes up while run() is still pumping events.
    prompts->answer = wxNO;
    ASSERT_TRUE(run(job));
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_EQ(prompts->boxes[0].caption, "File Overwrite Prompt");
    EXPECT_TRUE(prompts->boxes[0].text.Contains("out.csv exists.")) << prompts->boxes[0].text;
    EXPECT_EQ(read_text_file(work.file("out.csv")), "kept\n");
    EXPECT_NE(output().find("Transfer Cancelled"), std::string::npos) << output();
    EXPECT_EQ(output().find("#*"), std::string::npos) << output();
    EXPECT_TRUE(frame->m_p_b_run->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_stop->IsEnabled());
    EXPECT_EQ(files_in_tmp(), 0);

    // The boxes of both runs would add up otherwise, and the count below is meant for the second
    // run alone.
    prompts->boxes.clear();
    prompts->answer = wxYES;
    ASSERT_TRUE(run(job));
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    // The source has 2,y without quotes, so the quoted form shows that the file was really written
    // anew.
    EXPECT_NE(read_text_file(work.file("out.csv")).find("2,\"y\""), std::string::npos);
    EXPECT_NE(output().find("cases were transferred"), std::string::npos) << output();
    EXPECT_EQ(frame->m_p_prog_out_box->GetLabel(), "Output Window");
    EXPECT_EQ(files_in_tmp(), 0);
}

TEST_F(RunProgramTest, StopEndsALongRunAndLeavesNoCommandFile)
{
    ASSERT_TRUE(start());
    std::string rows = "a,b,c\n";
    // The size of the file and the thousand copies keep the child busy well past the moment Stop
    // is pressed. The -y keeps the second and later copies from asking about big.dta.
    for (int i = 0; i < 200000; i++)
        rows += std::to_string(i) + "," + std::to_string(i * 2) + ",t" + std::to_string(i) + "\n";
    write_text_file(work.file("big.csv"), rows);
    std::string job;
    for (int i = 0; i < 1000; i++)
        job += "copy big.csv big.dta -y\n";
    write_text_file(work.file("job.qxcmd"), job);
    frame->wxs_prog_path = wxString::FromUTF8(work.file("job.qxcmd").c_str());
    gm_load_program_file(frame, frame->wxs_prog_path);
    // Pressed directly because run() would wait for the end of the job.
    click(frame->m_p_b_run);
    ASSERT_NE(frame->m_p_process, nullptr);
    EXPECT_TRUE(frame->m_p_b_stop->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_run->IsEnabled());
    // Taken now, since Stop clears m_p_process and the id is needed afterwards to see the child
    // go.
    const long pid = frame->m_p_process->m_pid;
    ASSERT_TRUE(PumpUntil([&] { return output().find("cases were transferred") != std::string::npos; }, 30000))
        << output();
    /* The title blinks while it runs. */
    EXPECT_TRUE(PumpUntil([&] { return frame->m_p_prog_out_box->GetLabel() != "Output Window"; }));
    click(frame->m_p_b_stop);
    // The pointer is cleared within the click itself, while the end of the child is waited for
    // further down.
    EXPECT_EQ(frame->m_p_process, nullptr);
    EXPECT_TRUE(frame->m_p_b_run->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_stop->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !wxProcess::Exists(static_cast<int>(pid)); }));
    EXPECT_EQ(frame->m_p_prog_out_box->GetLabel(), "Output Window");
    EXPECT_EQ(files_in_tmp(), 0);
}
