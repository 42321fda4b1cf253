/* dravonel10_events.cpp - the main window's event table and its thin handlers: each calls one
 * workflow or tools function and then lets the event go on where the toolkit's own processing
 * must continue; menu commands are consumed. */
#include "gui/shell/dravonel10.h"

#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "gui/tools/data_viewer.h"
#include "gui/tools/problem_report.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/update_check.h"

wxBEGIN_EVENT_TABLE(Dravonel10, wxFrame)
    EVT_CLOSE(Dravonel10::OnCloseWindow)
    EVT_MENU(ID_MENU_OPEN_INPUT, Dravonel10::OnMenuOpenInputFileClick)
    EVT_MENU(ID_MENU_SELECT_OUTPUT, Dravonel10::OnMenuSelectOutputFileClick)
    EVT_MENU(ID_MENU_VIEWER, Dravonel10::OnMenuViewerClick)
    EVT_MENU(ID_MENU_TRANSFER, Dravonel10::OnMenuTransferClick)
    EVT_MENU(ID_MENU_RESET, Dravonel10::OnMenuResetClick)
    EVT_MENU(ID_MENU_QUIT, Dravonel10::OnMenuQuitClick)
    EVT_MENU_RANGE(ID_MENU_TAB_TRANSFER, ID_MENU_TAB_ABOUT, Dravonel10::OnMenuTabClick)
    EVT_MENU(ID_MENU_HELP, Dravonel10::OnMenuHelpClick)
    EVT_MENU(ID_MENU_WEB_SITE, Dravonel10::OnMenuVisitWebSiteClick)
    EVT_MENU(ID_MENU_CHECK_UPDATES, Dravonel10::OnMenuCheckForUpdatesNowClick)
    EVT_MENU(ID_MENU_ABOUT, Dravonel10::OnMenuAboutClick)
    EVT_RADIOBUTTON(ID_RB_ERROR_ONLY, Dravonel10::OnRbErrorOnlySelected)
    EVT_RADIOBUTTON(ID_RB_WARNS_ERRORS, Dravonel10::OnRbWarnsErrorsSelected)
    EVT_RADIOBUTTON(ID_RB_ALL_MESS, Dravonel10::OnRbAllMessSelected)
    EVT_BUTTON(ID_B_SAVE_LOG, Dravonel10::OnBSaveLogClick)
    EVT_BUTTON(ID_B_SEND_REPORT, Dravonel10::OnBSendReportClick)
    EVT_BUTTON(ID_B_CLEAR_LOG, Dravonel10::OnBClearLogClick)
    EVT_BUTTON(ID_B_HELP_LOG, Dravonel10::OnBHelpLogClick)
wxEND_EVENT_TABLE()

/* Closing the window is Exit; the toolkit's own close processing follows. */
void Dravonel10::OnCloseWindow(wxCloseEvent &event)
{
    wxCommandEvent exit_event(wxEVT_NULL, 0);
    OnExitClick(exit_event);
    event.Skip();
}

void Dravonel10::OnExitClick(wxCommandEvent &event)
{
    gm_close_environment(this, 1);
    Destroy();
    event.Skip();
}

void Dravonel10::OnMenuOpenInputFileClick(wxCommandEvent &)
{
    gm_open_input_dialog(this);
}

void Dravonel10::OnMenuSelectOutputFileClick(wxCommandEvent &)
{
    gm_output_file_dialog(this);
}

void Dravonel10::OnMenuViewerClick(wxCommandEvent &)
{
    gdv_show_viewer(this, 0);
}

void Dravonel10::OnMenuTransferClick(wxCommandEvent &)
{
    gm_btn_goClick(this);
}

void Dravonel10::OnMenuResetClick(wxCommandEvent &)
{
    wxs_gen_prog_name.clear();
    i_gen_prog_mode = 0;
    m_gen_prog_lines.Clear();
    gm_reset_input(this);
}

void Dravonel10::OnMenuQuitClick(wxCommandEvent &)
{
    gm_close_environment(this, 1);
    Destroy();
}

void Dravonel10::OnMenuTabClick(wxCommandEvent &event)
{
    m_p_n_main->SetSelection(static_cast<size_t>(event.GetId() - ID_MENU_TAB_TRANSFER));
}

void Dravonel10::OnMenuHelpClick(wxCommandEvent &)
{
    gm_open_help_book(this);
}

void Dravonel10::OnMenuVisitWebSiteClick(wxCommandEvent &)
{
    gm_visit_web_site(this);
}

void Dravonel10::OnMenuCheckForUpdatesNowClick(wxCommandEvent &)
{
    gm_check_for_updates(this, 1);
}

void Dravonel10::OnMenuAboutClick(wxCommandEvent &)
{
    m_p_n_main->SetSelection(PAGE_ABOUT);
}

void Dravonel10::OnRbErrorOnlySelected(wxCommandEvent &event)
{
    gm_set_msg_level_err(this);
    event.Skip();
}

void Dravonel10::OnRbWarnsErrorsSelected(wxCommandEvent &event)
{
    gm_set_msg_level_warn(this);
    event.Skip();
}

void Dravonel10::OnRbAllMessSelected(wxCommandEvent &event)
{
    gm_set_msg_level_all(this);
    event.Skip();
}

void Dravonel10::OnBSaveLogClick(wxCommandEvent &event)
{
    gm_save_log_as(this);
    event.Skip();
}

/* A problem report carries every message: the Log tab switches to Verbose first. */
void Dravonel10::OnBSendReportClick(wxCommandEvent &event)
{
    m_p_rb_all_mess->SetValue(true);
    gm_set_msg_level_all(this);
    gm_send_error_report(this);
    event.Skip();
}

void Dravonel10::OnBClearLogClick(wxCommandEvent &event)
{
    m_p_tctrl_log->Clear();
    event.Skip();
}

void Dravonel10::OnBHelpLogClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}
