/* run_program.cpp - the Run Program host. The command file in the editor is written into a
 * private folder (mode 0700) as "run.qxcmd" and qx is started on it with an argument vector
 * and the word "host"; a timer reads what qx writes every 100 ms, shows it, and answers the
 * questions qx frames between "#*" and "*#" through a Yes/No box. The folder is removed when
 * the child has ended or was stopped. */
#include "gui/tools/run_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/statbox.h>
#include <wx/stream.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/tools/command_file.h"
#include "gui/workflow/help_and_messages.h"

namespace {

// Runs a command file as a child process and keeps the window in step with it. Opening and saving
// move text between a file and the editor and record the path; running writes the editor's text,
// between a folder line and a quit, into a temporary folder and starts the child there. The
// window's m_p_process is the shared state: it is set only after a successful start, and both the
// child's own end and a stop clear it. Each timer pass drains the pipes and, on a question, pauses
// both timers until it is answered. The child object deletes itself in OnTerminate, also after a
// stop.
std::string utf8(const wxString &text)
{
    const wxScopedCharBuffer bytes = text.ToUTF8();
    // The length goes with the pointer, so a zero byte inside the text does not cut the result
    // short.
    return std::string(bytes.data(), bytes.length());
}

// Decodes bytes for display without losing them. FromUTF8 gives an empty string for bytes that are
// not valid UTF-8; then each byte becomes one character instead, so a lone byte E9 is shown as é.
wxString from_utf8(const std::string &text)
{
    wxString s = wxString::FromUTF8(text.data(), text.size());
    if (s.empty() && !text.empty())
        s = wxString::From8BitData(text.data(), text.size());
    return s;
}

void remove_folder(const wxString &folder)
{
    // An empty name means there is nothing left to remove; gm_stop_program clears the name for
    // this reason.
    if (!folder.empty())
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// Puts the buttons back to the idle state for both endings of a run. Each is checked by itself, so
// a missing one does not keep the other from being reset.
void reset_buttons(Dravonel10 *p_mform)
{
    if (p_mform->m_p_b_stop != nullptr)
        p_mform->m_p_b_stop->Disable();
    if (p_mform->m_p_b_run != nullptr)
        p_mform->m_p_b_run->Enable();
}

void append_output(Dravonel10 *p_mform, const wxString &text)
{
    if (p_mform == nullptr || p_mform->m_p_textctrl_prog_out == nullptr || text.empty())
        return;
    p_mform->m_p_textctrl_prog_out->AppendText(text);
    p_mform->m_p_textctrl_prog_out->ShowPosition(p_mform->m_p_textctrl_prog_out->GetLastPosition());
}

/* Everything the stream can give now. */
std::string drain(wxInputStream *stream)
{
    std::string bytes;
    char buffer[4096];
    // CanRead is asked before each Read so that the window does not freeze waiting for the child.
    // A null stream gives an empty result.
    while (stream != nullptr && stream->CanRead()) {
        stream->Read(buffer, sizeof buffer);
        const size_t n = stream->LastRead();
        // A read of zero bytes ends the loop even if CanRead still says yes; otherwise it could
        // spin at the end of a stream.
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

/* ---- The child ---------------------------------------------------------------------------- */

QX_CMD_Process::QX_CMD_Process(Dravonel10 *p_mform) : wxProcess(nullptr), m_p_mform(p_mform), m_pid(0)
{
}

QX_CMD_Process::~QX_CMD_Process()
{
    remove_folder(m_folder);
}

// The object must live on the heap, since it deletes itself here; no member may be touched
// afterwards.
void QX_CMD_Process::OnTerminate(int, int)
{
    delete this;
}

QX_CMD_Pipe_Process::QX_CMD_Pipe_Process(Dravonel10 *p_mform) : QX_CMD_Process(p_mform)
{
    // Has to happen before wxExecute, which creates the pipes only for a process already marked
    // for redirection.
    Redirect();
}

void QX_CMD_Pipe_Process::show(const std::string &text)
{
    append_output(m_p_mform, from_utf8(text));
}

// One pass reads both streams, shows plain text at once and queues the questions, handing out one
// per call. If a pass brings two questions, this call returns -1 for the first and the next call
// returns -1 for the second, even when no new bytes came.
int QX_CMD_Pipe_Process::HasInput()
{
    int count = 0;
    struct Stream {
        wxInputStream *stream;
        host_output_reader *reader;
    };
    // Each stream has its own reader that lives as long as the child, so the bytes of one stream
    // never enter the other's reader. Within a pass, standard output is handled before the error
    // stream.
    for (const Stream &s : {Stream{GetInputStream(), &out_reader_}, Stream{GetErrorStream(), &err_reader_}}) {
        const std::string bytes = drain(s.stream);
        count += static_cast<int>(bytes.size());
        for (const host_piece &piece : s.reader->feed(bytes.data(), bytes.size())) {
            if (piece.question)
                questions_.push_back(from_utf8(piece.text));
            else
                show(piece.text);
        }
    }
    // A waiting question takes precedence over the byte count, which is dropped; the plain text of
    // this pass has already been shown.
    if (!questions_.empty()) {
        m_question = questions_.front();
        questions_.erase(questions_.begin());
        return -1;
    }
    return count;
}

void QX_CMD_Pipe_Process::SendInput(const wxString &text)
{
    wxOutputStream *stream = GetOutputStream();
    if (stream == nullptr)
        return;
    const std::string bytes = utf8(text);
    // The bytes go out as they are, so the caller supplies the line end, as gm_poll_program does
    // with "y\n".
    stream->Write(bytes.data(), bytes.size());
}

// With a window still attached, this shows the last output and returns the window to idle. After
// gm_stop_program the window pointer is null and only the deletion is left.
void QX_CMD_Pipe_Process::OnTerminate(int pid, int status)
{
    if (m_p_mform != nullptr) {
        // Picks up output written since the last timer pass. The result is ignored, since an ended
        // child can no longer take an answer.
        HasInput();
        // The readers are finished only after the last feed, so that text they still hold is shown
        // as well.
        show(out_reader_.finish());
        show(err_reader_.finish());
        Dravonel10 *p_mform = m_p_mform;
        if (p_mform->m_p_process == this)
            p_mform->m_p_process = nullptr;
        // Must be 0 before gm_check_by_timer4 runs below, which would otherwise go on blinking
        // instead of restoring the title.
        p_mform->m_p_prog_is_running = 0;
        p_mform->m_timer_prog_wait.Stop();
        reset_buttons(p_mform);
        gm_check_by_timer4(p_mform);
    }
    // Deletes this object, so it has to stay the last statement.
    QX_CMD_Process::OnTerminate(pid, status);
}

/* ---- The tab ------------------------------------------------------------------------------ */

wxString gm_command_processor_path()
{
    // A qx beside the program wins over PATH, but only if it is an executable file. With the
    // program in /opt/app, /opt/app/qx is tried first.
    if (p_app != nullptr && !p_app->wxPathForExecutable.empty()) {
        const wxString beside = p_app->wxPathForExecutable + wxS("/qx");
        if (wxFileName::IsFileExecutable(beside))
            return beside;
    }
    wxPathList path;
    path.AddEnvList(wxS("PATH"));
    return path.FindAbsoluteValidPath(wxS("qx"));
}

std::string gm_program_to_run(const wxString &prog_path, const wxString &editor_text)
{
    const std::string path = utf8(prog_path);
    const size_t slash = path.rfind('/');
    // For "/data/in/job.qxc" the last slash is at 8, so the folder is "/data/in".
    const std::string folder = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    std::string text = "//The working directory, using the one where the command file is located\ncds " + folder + "\n";
    const std::string editor = utf8(editor_text);
    bool has_quit = false;
    size_t start = 0;
    for (;;) {
        // Walks the lines, the last of which has no line feed. For "open\nquit" the first end is 4
        // and the next start 5; then end is npos, the rest is taken as a line and the loop stops
        // after it.
        const size_t end = editor.find('\n', start);
        const std::string line = editor.substr(start, end == std::string::npos ? std::string::npos : end - start);
        text += line + "\n";
        // Trailing blanks, tabs and carriage returns are ignored, so "quit \r" counts as quit.
        // Leading blanks and other letter case do not match, and a blank line gives npos and is
        // skipped.
        size_t last = line.find_last_not_of(" \t\r");
        if (last != std::string::npos && line.substr(0, last + 1) == "quit")
            has_quit = true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!has_quit)
        text += "quit\n";
    return text;
}

// Filling the editor from a file changes its text too; gm_open_program holds the flag at 0
// meanwhile, so only later edits enable Save.
void gm_program_text_changed(Dravonel10 *p_mform)
{
    if (p_mform->i_is_prog_loaded == 1 && p_mform->m_p_btn_saveprog != nullptr)
        p_mform->m_p_btn_saveprog->Enable();
}

// Both boxes are cleared before the load, so a failed load leaves them empty. After a successful
// one the editor equals the file, hence Save is disabled.
void gm_load_program_file(Dravonel10 *p_mform, const wxString &path)
{
    p_mform->m_p_textctrl_prog_content->Clear();
    p_mform->m_p_textctrl_prog_out->Clear();
    if (p_mform->m_p_textctrl_prog_content->LoadFile(path)) {
        p_mform->m_p_btn_saveprog->Disable();
        p_mform->m_p_b_run->Enable();
    } else {
        show_error(p_mform, L"The selected file [%s] can not be loaded.", path.wc_str());
    }
}

void gm_open_program(Dravonel10 *p_mform)
{
    wxFileDialog dialog(p_mform, wxS("Choose the command file to execute"), wxEmptyString, wxEmptyString,
                        wxS("Dravonel Command Files (*.qxcmd;*.qxc)|*.qxcmd;*.qxc|All Files (*.*)|*.*"),
                        wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) {
        log_internal(p_mform, L"File for execution was not selected.");
        return;
    }
    wxString path = dialog.GetPath();
    // The working folder and the suggested save name are found through the last '/', so the path
    // is kept with that separator only.
    path.Replace(wxS("\\"), wxS("/"));
    path.Trim(true);
    p_mform->wxs_prog_path = path;
    log_internal(p_mform, L"Open Command File Dialog: %s", path.wc_str());
    p_mform->m_p_prog_content_box->SetLabel(wxString::Format(wxS("Content of the command file %s"), path));
    if (wxFileName::FileExists(path)) {
        p_mform->i_is_prog_loaded = 0;
        gm_load_program_file(p_mform, path);
        p_mform->i_is_prog_loaded = 1;
    } else {
        log_internal(p_mform, L"The selected file [%s] can not open.", path.wc_str());
    }
}

void gm_save_program(Dravonel10 *p_mform)
{
    const wxString current = p_mform->wxs_prog_path;
    // Searches from the end: "/data/in/job.qxc" gives 8, and Mid(9) suggests "job.qxc". A name
    // without a slash is suggested whole.
    const int slash = current.Find('/', true);
    wxFileDialog dialog(p_mform, wxS("Save file as"), wxEmptyString,
                        slash == wxNOT_FOUND ? current : current.Mid(slash + 1),
                        wxS("Dravonel Command File (*.qxcmd)|*.qxcmd"), wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) {
        log_internal(p_mform, L"The command file was not saved.");
        return;
    }
    wxString path = dialog.GetPath();
    // The path, title and Save button change only after the write succeeded; a failed save leaves
    // them as they were.
    if (!p_mform->m_p_textctrl_prog_content->SaveFile(path)) {
        show_error(p_mform, L"Could not create command file %s. Please check the name or whether it is in use",
                   path.wc_str());
        return;
    }
    path.Replace(wxS("\\"), wxS("/"));
    p_mform->wxs_prog_path = path;
    p_mform->m_p_prog_content_box->SetLabel(wxString::Format(wxS("Content of the command file %s"), path));
    log_message(p_mform, L"The command file was saved: %s.", path.wc_str());
    p_mform->m_p_btn_saveprog->Disable();
}

void gm_run_program(Dravonel10 *p_mform)
{
    if (p_mform->m_p_process != nullptr)
        return; /* one child at a time */
    wxString prog_path = p_mform->wxs_prog_path;
    // Trim shortens the local copy in place, so a path of blanks alone counts as none and the
    // window's own path is untouched.
    if (prog_path.Trim(true).empty()) {
        show_error_plain(p_mform, L"Please select the Dravonel program first.");
        return;
    }
    p_mform->m_p_textctrl_prog_out->Clear();

    /* A folder only the user can enter: no other user can swap the file qx reads. */
    std::string folder_template = utf8(wxFileName::GetTempDir()) + "/qx_run_XXXXXX";
    // mkdtemp replaces the six X in the string itself, so folder_template holds the real folder
    // name afterwards.
    if (mkdtemp(folder_template.data()) == nullptr) {
        show_error(p_mform, L"Dravonel could not get \"write\" access to the file %s",
                   from_utf8(folder_template).wc_str());
        return;
    }
    const wxString folder = from_utf8(folder_template);
    const wxString command_file = folder + wxS("/run.qxcmd");
    log_internal(p_mform, L"The program file directory is: %s\n", command_file.wc_str());
    std::string reason;
    // The editor's present text is run, saved or not; prog_path supplies only the working folder.
    // If the write or chmod fails, the folder is removed here because no process object owns it
    // yet.
    if (write_command_file(utf8(command_file), {gm_program_to_run(prog_path, p_mform->m_p_textctrl_prog_content->GetValue())},
                           &reason) != 0 ||
        ::chmod(utf8(command_file).c_str(), 0600) != 0) {
        show_error(p_mform, L"Dravonel could not write data to the file %s", command_file.wc_str());
        remove_folder(folder);
        return;
    }

    const wxString qx = gm_command_processor_path();
    log_message(p_mform, L"Start the command processor: %s", (qx + wxS(" ") + command_file + wxS(" host")).wc_str());
    QX_CMD_Pipe_Process *process = new QX_CMD_Pipe_Process(p_mform);
    // From here the process object owns the folder, and deleting the object removes it.
    process->m_folder = folder;
    const wxString argument_1 = command_file;
    // The path is one element of the vector, so a blank in it does not split it into two
    // arguments. The null pointer ends the list.
    const wchar_t *argv[] = {qx.wc_str(), argument_1.wc_str(), L"host", nullptr};
    // Without a qx nothing is started, and 0 takes the same failure path as a failed wxExecute.
    long pid = qx.empty() ? 0 : wxExecute(argv, wxEXEC_ASYNC, process);
    if (pid <= 0) {
        show_error(p_mform, L"Execution of '%s' failed.", (qx.empty() ? wxString(wxS("qx")) : qx).wc_str());
        delete process; /* removes the folder */
        return;
    }
    process->m_pid = pid;
    // Set only once the child runs: a non-null pointer blocks a second run and lets polling and
    // stopping act.
    p_mform->m_p_process = process;
    p_mform->m_p_prog_is_running = 1;
    p_mform->m_timer_prog_wait.Start(100);
    p_mform->i_is_title_was_changed = 0;
    // The first title change comes after 100 ms; gm_check_by_timer4 then continues at 500 ms.
    p_mform->m_timer_prog.Start(100);
    p_mform->m_p_b_stop->Enable();
    p_mform->m_p_b_run->Disable();
    log_internal(p_mform, L"Location of the command processor: %s", prog_path.wc_str());
}

void gm_poll_program(Dravonel10 *p_mform)
{
    QX_CMD_Pipe_Process *process = p_mform->m_p_process;
    if (process == nullptr)
        return;
    if (process->HasInput() != -1)
        return;
    /* The box runs its own loop: no further pass until it is answered. */
    p_mform->m_timer_prog_wait.Stop();
    p_mform->m_timer_prog.Stop();
    const int answer = gm_message_box(process->m_question, wxS("File Overwrite Prompt"),
                                      wxYES_NO | wxICON_QUESTION, p_mform);
    /* The child may have ended while the box was open: its object is gone then. */
    if (p_mform->m_p_process != nullptr)
        p_mform->m_p_process->SendInput(answer == wxYES ? wxS("y\n") : wxS("n\n"));
    // The timers are restarted only if the run goes on. When it ended behind the box, they must
    // stay off.
    if (p_mform->m_p_process != nullptr) {
        p_mform->m_timer_prog_wait.Start(100);
        p_mform->m_timer_prog.Start(500);
    }
}

void gm_stop_program(Dravonel10 *p_mform)
{
    if (p_mform == nullptr || p_mform->m_p_process == nullptr)
        return;
    QX_CMD_Pipe_Process *process = p_mform->m_p_process;
    wxKillError error = wxKILL_OK;
    wxKill(process->m_pid, wxSIGKILL, &error);
    // A process that no longer exists counts as stopped. Another error leaves the run's state
    // untouched, so a stop can be tried again.
    if (error != wxKILL_OK && error != wxKILL_NO_PROCESS) {
        show_error(p_mform, L"The command processor was stopped. The error code is %s ",
                   wxString::Format(wxS("%d"), static_cast<int>(error)).wc_str());
        return;
    }
    log_internal(p_mform, L"The command processor was stopped.");
    /* The window lets go of the child: its end is still delivered to the object, which then
     * removes the folder and deletes itself, whether or not the window still exists. */
    process->m_p_mform = nullptr;
    remove_folder(process->m_folder);
    // With the name empty, the destructor does not try to remove the folder again.
    process->m_folder.clear();
    p_mform->m_p_process = nullptr;
    p_mform->m_p_prog_is_running = 0;
    p_mform->m_timer_prog_wait.Stop();
    reset_buttons(p_mform);
    gm_check_by_timer4(p_mform);
}

// Serves both the blink timer and the end of a run. The timer is stopped first and restarted only
// while the running flag is 1, so a call with the flag at 0 restores the title and ends the
// blinking.
void gm_check_by_timer4(Dravonel10 *p_mform)
{
    p_mform->m_timer_prog.Stop();
    if (p_mform->m_p_prog_out_box == nullptr)
        return;
    if (p_mform->m_p_prog_is_running == 1) {
        if (p_mform->i_is_title_was_changed == 0) {
            p_mform->m_p_prog_out_box->SetLabel(wxS("...Transfer is running, please wait..."));
            p_mform->i_is_title_was_changed = 1;
        } else {
            p_mform->m_p_prog_out_box->SetLabel(wxS("Output Window"));
            p_mform->i_is_title_was_changed = 0;
        }
        p_mform->m_p_prog_out_box->Refresh();
        p_mform->m_timer_prog.Start(500);
    } else {
        p_mform->m_p_prog_out_box->SetLabel(wxS("Output Window"));
    }
}
