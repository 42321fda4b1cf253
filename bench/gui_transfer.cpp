/* gui_transfer.cpp - one transfer started from the windowed program's window, in-process, as a
 * user starts it: the input format and file chosen, the output format and file, Transfer
 * pressed. Prints the transfer's wall time (press to the end of the run), the longest gap
 * between two progress updates of the status bar and, with --stop, the time from the progress
 * dialog's Cancel (confirmed) to the end of the record loop.
 *
 * usage: gui_transfer [--stop] INPUT.csv OUTPUT.dta      (HOME should be a fresh folder) */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>
#include <wx/strconv.h>
#include <wx/timer.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/settings_store.h"
#include "gui/workflow/transfer_run.h"
#include "gui/workflow/transfer_state.h"

namespace {

// Runs the windowed program's start sequence by hand, with an OnInit that does nothing, then works
// the main window through events sent to its controls. Hooks answer the file and message prompts,
// so no step waits for a user. While the Go button's handler runs the transfer, a 10 ms timer
// reads the status bar and updates the timings held in main's local variables. The window, the
// hooks and the choices must be in place before Go is sent.
class BenchApp : public V1App {
public:
    bool OnInit() override { return true; }
};

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Delivers the event at once: the handlers have finished when this returns, so the next step can
// rely on what they changed.
void send(wxWindow *control, wxEventType type, int value = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
}

// SetStringSelection raises no event of its own, so the choice event is sent by hand with the
// selected index.
void choose(wxChoice *choice, const char *item)
{
    if (!choice->SetStringSelection(item)) {
        std::fprintf(stderr, "no format %s\n", item);
        std::exit(2);
    }
    send(choice, wxEVT_CHOICE, choice->GetSelection());
}

// The hook must be set before the button is pressed. It holds its own copy of path and so stays
// valid after this function returns.
void browse(wxWindow *button, const std::string &path)
{
    set_file_prompt_hook([path](const wxString &, const wxString &, const wxString &, long) {
        return wxString::FromUTF8(path);
    });
    send(button, wxEVT_BUTTON);
}

} // namespace

int main(int argc, char **argv)
{
    bool stop = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--stop") == 0) {
        stop = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: gui_transfer [--stop] INPUT.csv OUTPUT.dta\n");
        return 2;
    }
    const std::string input = argv[first], output = argv[first + 1];
    setenv("QX_NOEH", "1", 1);
    // Has to come before wxEntryStart, which then uses this object as the application.
    wxApp::SetInstance(new BenchApp);
    // A count of 1 keeps the option and the two paths away from the toolkit's own argument
    // handling.
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv))
        return 2;
    // SetActiveTarget hands back the previous target, which the caller must delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    set_prompt_hook([](const wxString &, const wxString &, long style) { return (style & wxYES_NO) ? wxYES : wxOK; });
    wxTheApp->CallOnInit();
    V1App *app = p_app;
    if (!app->acquire_single_instance())
        return 3;
    app->m_p_utf16_conv = new wxCSConv(wxS("UTF-16LE"));
    gm_init_logs_and_config();
    app->open_global_config();
    gm_create_locale(1);
    if (!app->create_main_window())
        return 3;
    app->finish_main_window();
    Dravonel10 *frame = app->m_p_main_window;

    choose(frame->m_p_ch_cmb_itype, "ASCII/Text - Delimited");
    browse(frame->m_p_b_open, input);
    choose(frame->m_p_ch_cmb_otype, "Stata (Standard)");
    browse(frame->m_p_b_out_save, output);

    /* The status bar's progress line, watched every 10 ms. */
    double longest_gap = 0, stop_answered = -1;
    wxString last_text;
    clock_type::time_point last_change = clock_type::now(), cancel_at;
    bool cancelled = false;
    wxTimer watch;
    // The timer's events arrive on this thread, so they are handled only when the transfer's
    // handler lets events through.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        const wxString text = frame->m_p_statusbar1->GetStatusText(0);
        if (text.StartsWith("Cases:") && text != last_text) {
            // The first progress text only sets the starting point; time before it and after the
            // last one is in no gap.
            if (!last_text.empty())
                longest_gap = std::max(longest_gap, seconds_since(last_change));
            last_text = text;
            last_change = clock_type::now();
            long cases = 0;
            // Mid(7) drops "Cases: " so that the count can be read. An input that never shows more
            // than 300000 cases is not cancelled.
            if (stop && !cancelled && text.Mid(7).ToLong(&cases) && cases > 300000 && p_transfer_progress != nullptr &&
                p_transfer_progress->GetTitle() == "Transfer Status") {
                // Set before the event is sent, because its handler may let the timer in again and
                // a second Cancel would follow.
                cancelled = true;
                cancel_at = clock_type::now();
                wxWindow *cancel = p_transfer_progress->FindWindow(wxID_CANCEL);
                if (cancel != nullptr)
                    send(cancel, wxEVT_BUTTON);
            }
        }
        if (cancelled && stop_answered < 0 && text.StartsWith("Closing"))
            stop_answered = seconds_since(cancel_at);
    });
    watch.Start(10);
    const clock_type::time_point pressed = clock_type::now();
    // Returns only when the handler has ended, which is why the next line measures the whole run.
    send(frame->m_p_b_go, wxEVT_BUTTON);
    const double wall = seconds_since(pressed);
    watch.Stop();
    // If no tick saw the "Closing" text, the time to the end of the run is used.
    if (stop_answered < 0 && cancelled)
        stop_answered = seconds_since(cancel_at);
    std::printf("%.3f %.3f %.3f %d\n", wall, longest_gap, stop_answered, i_case_counter);
    wxCommandEvent quit(wxEVT_BUTTON, ID_B_EXIT);
    frame->OnExitClick(quit);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
