/* run_program.h - the Run Program tab's host: a command file opened into the editor, saved,
 * and run by qx in host mode, whose output is shown and whose questions are answered. */
#ifndef QX_GUI_RUN_PROGRAM_H
#define QX_GUI_RUN_PROGRAM_H

#include <wx/process.h>
#include <wx/string.h>

#include "gui/tools/host_output.h"

class Dravonel10;

/* A qx started by the tab. It owns the private folder of its command file and removes it when
 * the child has ended; it deletes itself then. */
class QX_CMD_Process : public wxProcess {
public:
    explicit QX_CMD_Process(Dravonel10 *p_mform);
    ~QX_CMD_Process() override;
    void OnTerminate(int pid, int status) override;

    Dravonel10 *m_p_mform; /* null once the window let go of the child */
    long m_pid;
    wxString m_folder;     /* the private folder of the command file */
};

/* The child with its three standard streams as pipes. */
class QX_CMD_Pipe_Process : public QX_CMD_Process {
public:
    explicit QX_CMD_Pipe_Process(Dravonel10 *p_mform);
    void OnTerminate(int pid, int status) override;
    /* Reads what the child wrote and shows its text; -1 when a question is waiting in
     * m_question, else the number of bytes read. */
    int HasInput();
    void SendInput(const wxString &text);

    wxString m_question;

private:
    void show(const std::string &text);
    host_output_reader out_reader_, err_reader_;
    std::vector<wxString> questions_;
};

void gm_open_program(Dravonel10 *p_mform);
/* Loads path into the editor; Run enabled on success. */
void gm_load_program_file(Dravonel10 *p_mform, const wxString &path);
void gm_save_program(Dravonel10 *p_mform);
/* Writes the editor's command file into a private folder and starts qx on it. */
void gm_run_program(Dravonel10 *p_mform);
/* Ends a running qx; nothing when none runs. */
void gm_stop_program(Dravonel10 *p_mform);
/* One pass of the wait: the child's output shown, a question asked and answered. */
void gm_poll_program(Dravonel10 *p_mform);
/* One blink of the output box's title while qx runs. */
void gm_check_by_timer4(Dravonel10 *p_mform);
/* The editor's text changed: Save enabled once a file was loaded. */
void gm_program_text_changed(Dravonel10 *p_mform);

/* The command processor: qx in the program folder, else the first qx on PATH; empty when
 * there is none. */
wxString gm_command_processor_path();
/* The text of the command file that is run for the editor's lines: the working folder of the
 * opened file, the lines, and quit unless a line is quit. */
std::string gm_program_to_run(const wxString &prog_path, const wxString &editor_text);

#endif
