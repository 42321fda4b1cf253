/* dravonel10.h - the main window of qx32w. It owns every control (built by CreateControls), the
 * two timers, the child process of a running qx and a few state members that the workflow and
 * the tools read and write directly; every gm_ function takes it as its first argument.
 *
 * Controls are stored in members named m_p_ + the window name in lower case without its ID_
 * prefix. The frame holds no logic: its handlers call one workflow or tools function. */
#ifndef QX_GUI_DRAVONEL10_H
#define QX_GUI_DRAVONEL10_H

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui/shell/control_ids.h"

class QX_CMD_Pipe_Process;
class QX_wxPanelObserv;
class wxBoxSizer;
class wxButton;
class wxMenu;
class wxNotebook;
class wxPanel;
class wxRadioButton;
class wxStatusBar;
class wxTextCtrl;

class Dravonel10 : public wxFrame {
public:
    Dravonel10();
    /* Sets *status to 0 when Create succeeded, -1 when it failed (no engine environment, or
     * no "select.html"); the window becomes the application's top window either way. */
    Dravonel10(wxWindow *parent, wxWindowID id, int *status, const wxString &caption,
               const wxPoint &pos, const wxSize &size, long style);
    ~Dravonel10() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                const wxSize &size, long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips();
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    /* Handlers: each calls one workflow or tools function (event table in
     * dravonel10_events.cpp). */
    void OnCloseWindow(wxCloseEvent &event);
    void OnExitClick(wxCommandEvent &event);
    void OnMenuOpenInputFileClick(wxCommandEvent &event);
    void OnMenuSelectOutputFileClick(wxCommandEvent &event);
    void OnMenuViewerClick(wxCommandEvent &event);
    void OnMenuTransferClick(wxCommandEvent &event);
    void OnMenuResetClick(wxCommandEvent &event);
    void OnMenuQuitClick(wxCommandEvent &event);
    void OnMenuTabClick(wxCommandEvent &event);
    void OnMenuHelpClick(wxCommandEvent &event);
    void OnMenuVisitWebSiteClick(wxCommandEvent &event);
    void OnMenuCheckForUpdatesNowClick(wxCommandEvent &event);
    void OnMenuAboutClick(wxCommandEvent &event);
    void OnRbErrorOnlySelected(wxCommandEvent &event);
    void OnRbWarnsErrorsSelected(wxCommandEvent &event);
    void OnRbAllMessSelected(wxCommandEvent &event);
    void OnBSaveLogClick(wxCommandEvent &event);
    void OnBSendReportClick(wxCommandEvent &event);
    void OnBClearLogClick(wxCommandEvent &event);
    void OnBHelpLogClick(wxCommandEvent &event);

    /* Frame structure. */
    wxMenu *m_p_file_menu;
    wxBoxSizer *m_p_top_sizer;
    wxNotebook *m_p_n_main;
    wxPanel *m_p_transfer_page;
    wxPanel *m_p_p_variables;
    QX_wxPanelObserv *m_p_observ_panel;
    wxPanel *m_p_options_page;
    wxPanel *m_p_run_prog_page;
    wxPanel *m_p_log_page;
    wxPanel *m_p_about_page;
    wxStatusBar *m_p_statusbar1;

    /* Log tab. */
    wxTextCtrl *m_p_tctrl_log;
    wxRadioButton *m_p_rb_error_only;
    wxRadioButton *m_p_rb_warns_errors;
    wxRadioButton *m_p_rb_all_mess;
    wxTextCtrl *m_p_textctrl25;
    wxButton *m_p_b_save_log;
    wxButton *m_p_b_send_report;
    wxButton *m_p_b_clear_log;
    wxButton *m_p_b_help_log;
    wxBoxSizer *m_p_log_sizer1;

    /* State. */
    int i_startup_complete;
    wxTimer m_timer_deferred;
    wxTimer m_timer_prog;
    int i_is_title_was_changed;
    int i_help_context;
    QX_CMD_Pipe_Process *m_p_process;
    wxString wxs_prog_path;
    int i_is_prog_loaded;
    int m_p_prog_is_running;
    wxString wxs_checked_out_name;
    wxString wxs_checked_table_name;
    wxArrayString *m_p_output_paths;
    wxArrayString *m_p_table_names;
    wxString wxs_gen_prog_name;
    wxArrayString m_gen_prog_lines;
    int i_gen_prog_mode;
    int i_value_labels_state;

private:
    void create_menu_bar();
    wxPanel *create_page(int id, const wxString &name);
    void create_log_page();
    void create_status_bar();
    void create_log_targets();
    void log_start_lines(const wxString &component_font);
    void restore_window_size();
    void save_window_size();

    wxDECLARE_EVENT_TABLE();
};

#endif
