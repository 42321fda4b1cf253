/* dravonel10_events.cpp - the main window's event table and its thin handlers: each calls one
 * workflow or tools function and then lets the event go on where the toolkit's own processing
 * must continue; menu commands are consumed. */
#include "gui/shell/dravonel10.h"

#include <wx/fontpicker.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "gui/shell/option_page_list.h"

#include "gui/tools/data_viewer.h"
#include "gui/tools/problem_report.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/fonts.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/not_built.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/update_check.h"
#include "gui/workflow/versions.h"

wxBEGIN_EVENT_TABLE(Dravonel10, wxFrame)
    EVT_CLOSE(Dravonel10::OnCloseWindow)
    EVT_BUTTON(ID_B_OPEN, Dravonel10::OnBOpenClick)
    EVT_BUTTON(ID_B_DVIEW, Dravonel10::OnBDviewClick)
    EVT_BUTTON(ID_B_HELP_INPUT_FORMAT, Dravonel10::OnBHelpInputFormatClick)
    EVT_BUTTON(ID_B_OUT_SAVE, Dravonel10::OnBOutSaveClick)
    EVT_BUTTON(ID_B_HELP_OUTPUT_FORMAT, Dravonel10::OnBHelpOutputFormatClick)
    EVT_BUTTON(ID_B_SAVE_PROG_AFTER_TRANSFER, Dravonel10::OnBSaveProgAfterTransferClick)
    EVT_BUTTON(ID_B_GO, Dravonel10::OnBGoClick)
    EVT_BUTTON(ID_B_RESET, Dravonel10::OnBResetClick)
    EVT_BUTTON(ID_B_HELP_TRANSFER, Dravonel10::OnBHelpTransferClick)
    EVT_BUTTON(ID_B_EXIT, Dravonel10::OnExitClick)
    EVT_TREEBOOK_PAGE_CHANGED(ID_TREEBOOK, Dravonel10::OnTreebookPageChanged)
    EVT_BUTTON(ID_B_REST_DEFAULT, Dravonel10::OnBRestDefaultClick)
    EVT_BUTTON(ID_B_REST_SAVED, Dravonel10::OnBRestSavedClick)
    EVT_BUTTON(ID_B_SAVE, Dravonel10::OnBSaveClick)
    EVT_BUTTON(ID_B_O_HELP, Dravonel10::OnBOHelpClick)
    EVT_CHECKBOX(ID_CHKB_SHOW_LONG_STRING_VIEWER, Dravonel10::OnChkbShowLongStringViewerClick)
    EVT_CHECKBOX(ID_CHKB_SHOW_VAR_INFO_VIEWER, Dravonel10::OnChkbShowVarInfoViewerClick)
    EVT_FONTPICKER_CHANGED(ID_FONTPICKERCTRL, Dravonel10::OnFontpickerctrlFontChanged)
    EVT_CHECKBOX(ID_CH_GENERATE_PROG, Dravonel10::OnChGenerateProgClick)
    EVT_CHOICE(ID_CH_OPT_AR_DELIM, Dravonel10::OnChOptArDelimSelected)
    EVT_CHOICE(ID_CHOICE6, Dravonel10::OnChoice6Selected)
    EVT_TEXT(ID_O_AR_MISSING, Dravonel10::OnOArMissingUpdated)
    EVT_CHECKBOX(ID_CH_ASCII_TO_EXT_MISS, Dravonel10::OnChAsciiToExtMissClick)
    EVT_CHOICE(ID_O_AW_DELIM, Dravonel10::OnOAwDelimSelected)
    EVT_TEXT(ID_O_AW_MISS, Dravonel10::OnOAwMissUpdated)
    EVT_CHECKBOX(ID_WR_EXT_MISS, Dravonel10::OnWrExtMissClick)
    EVT_CHECKBOX(ID_CH_ENABLE_VAL_BROWSE, Dravonel10::OnChEnableValBrowseClick)
    EVT_CHECKBOX(ID_CH_ADD_TIMESTAMP, Dravonel10::OnChAddTimestampClick)
    EVT_FONTPICKER_CHANGED(ID_FONTPICKERCTRL_GUI, Dravonel10::OnFontpickerctrlGuiFontChanged)
    EVT_CHOICE(ID_CH_OPT_WKS_RNG_MODE, Dravonel10::OnChOptWksRngModeSelected)
    EVT_CHOICE(ID_CH_OPT_WKS_NAME_MODE, Dravonel10::OnChOptWksNameModeSelected)
    EVT_BUTTON(ID_BUTTON1, Dravonel10::OnButton1Click)
    EVT_BUTTON(ID_BUT_OPEN_SRC, Dravonel10::OnButOpenSrcClick)
    EVT_BUTTON(ID_BTN_CHECK_FOR_UPDATES, Dravonel10::OnBtnCheckForUpdatesClick)
    EVT_CHOICE(ID_C_CHECK_FOR_UPDATES, Dravonel10::OnCCheckForUpdatesSelected)
    EVT_BUTTON(ID_B_WEB_SITE, Dravonel10::OnBWebSiteClick)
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

void Dravonel10::OnBOpenClick(wxCommandEvent &event)
{
    gm_open_input_dialog(this);
    event.Skip();
}

void Dravonel10::OnBDviewClick(wxCommandEvent &event)
{
    gdv_show_viewer(this, 1);
    event.Skip();
}

void Dravonel10::OnBHelpInputFormatClick(wxCommandEvent &event)
{
    gm_show_help_topic(gui_format_table[i_in_format_row].help_topic);
    event.Skip();
}

void Dravonel10::OnBOutSaveClick(wxCommandEvent &event)
{
    gm_output_file_dialog(this);
    event.Skip();
}

void Dravonel10::OnBHelpOutputFormatClick(wxCommandEvent &event)
{
    gm_show_help_topic(gui_format_table[i_out_format_row].help_topic);
    event.Skip();
}

void Dravonel10::OnBSaveProgAfterTransferClick(wxCommandEvent &event)
{
    route_not_built(this, L"Saving the command file of a transfer", 1);
    event.Skip();
}

void Dravonel10::OnBGoClick(wxCommandEvent &event)
{
    gm_btn_goClick(this);
    event.Skip();
}

void Dravonel10::OnBResetClick(wxCommandEvent &event)
{
    wxs_gen_prog_name.clear();
    i_gen_prog_mode = 0;
    m_gen_prog_lines.Clear();
    gm_reset_input(this);
    event.Skip();
}

void Dravonel10::OnBHelpTransferClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}

/* The chosen option page sets the help topic of the tab's Help button. */
void Dravonel10::OnTreebookPageChanged(wxBookCtrlEvent &event)
{
    const int page = event.GetSelection();
    if (i_startup_complete && page >= 0 && page < OPTION_PAGE_COUNT)
        i_help_context = option_page_list[page].help_topic;
    event.Skip();
}

void Dravonel10::OnBRestDefaultClick(wxCommandEvent &event)
{
    gm_restore_default_settings(this);
    event.Skip();
}

void Dravonel10::OnBRestSavedClick(wxCommandEvent &event)
{
    gm_restore_saved_settings(this);
    event.Skip();
}

void Dravonel10::OnBSaveClick(wxCommandEvent &event)
{
    gm_save_settings(this);
    event.Skip();
}

void Dravonel10::OnBOHelpClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}

void Dravonel10::OnChkbShowLongStringViewerClick(wxCommandEvent &event)
{
    gm_enable_hide_long_string(this);
    event.Skip();
}

void Dravonel10::OnChkbShowVarInfoViewerClick(wxCommandEvent &event)
{
    gm_enable_hide_var_info(this);
    event.Skip();
}

/* The data viewer takes the new font at its next opening; it is stored at once. */
void Dravonel10::OnFontpickerctrlFontChanged(wxFontPickerEvent &event)
{
    if (event.GetFont().IsOk()) {
        p_app->m_viewer_font = event.GetFont();
        gm_save_viewer_font(this, m_p_top_sizer, 0);
    }
    event.Skip();
}

void Dravonel10::OnChGenerateProgClick(wxCommandEvent &event)
{
    gm_on_generate_prog_check(this);
    event.Skip();
}

void Dravonel10::OnChOptArDelimSelected(wxCommandEvent &event)
{
    gm_on_delim_choice(this, m_p_tctrl_opt_ar_delim, event.GetSelection(), DELIM_RD_OTHER, 1,
                       m_p_choice5, gui_option_by_name("ar-delim-other"));
    event.Skip();
}

void Dravonel10::OnChoice6Selected(wxCommandEvent &event)
{
    gm_enable_by_choice(this);
    event.Skip();
}

void Dravonel10::OnOArMissingUpdated(wxCommandEvent &event)
{
    gm_on_missing_text_changed(this, m_p_ch_ascii_to_ext_miss, m_p_o_ar_missing, QXOR_MISSING_VALUE_RD);
    event.Skip();
}

void Dravonel10::OnChAsciiToExtMissClick(wxCommandEvent &event)
{
    gm_on_ext_missing_check(this, event.IsChecked() ? 1 : 0, m_p_o_ar_missing, QXOR_MISSING_VALUE_RD);
    event.Skip();
}

void Dravonel10::OnOAwDelimSelected(wxCommandEvent &event)
{
    gm_on_delim_choice(this, m_p_textctrl17, event.GetSelection(), DELIM_WR_OTHER, 1, nullptr,
                       gui_option_by_name("aw-delim-other"));
    event.Skip();
}

void Dravonel10::OnOAwMissUpdated(wxCommandEvent &event)
{
    gm_on_missing_text_changed(this, m_p_wr_ext_miss, m_p_o_aw_miss, QXOR_MISSING_VALUE_WR);
    event.Skip();
}

void Dravonel10::OnWrExtMissClick(wxCommandEvent &event)
{
    gm_on_ext_missing_check(this, event.IsChecked() ? 1 : 0, m_p_o_aw_miss, QXOR_MISSING_VALUE_WR);
    event.Skip();
}

void Dravonel10::OnChEnableValBrowseClick(wxCommandEvent &event)
{
    gm_enable_value_label_browser(this);
    event.Skip();
}

void Dravonel10::OnChAddTimestampClick(wxCommandEvent &event)
{
    wxLog::SetTimestamp(event.IsChecked() ? wxS("%c") : wxString());
    event.Skip();
}

/* The program's font is applied to the whole window and stored. */
void Dravonel10::OnFontpickerctrlGuiFontChanged(wxFontPickerEvent &event)
{
    if (event.GetFont().IsOk()) {
        p_app->m_gui_font = event.GetFont();
        gm_set_gui_font(this, m_p_top_sizer, 0);
    }
    event.Skip();
}

void Dravonel10::OnChOptWksRngModeSelected(wxCommandEvent &event)
{
    gm_on_wks_range_mode(this, 1);
    event.Skip();
}

void Dravonel10::OnChOptWksNameModeSelected(wxCommandEvent &event)
{
    gm_on_wks_name_mode(this);
    event.Skip();
}

void Dravonel10::OnButton1Click(wxCommandEvent &event)
{
    gm_copy_version_info(this);
    event.Skip();
}

void Dravonel10::OnButOpenSrcClick(wxCommandEvent &event)
{
    gm_show_third_party_notices(this);
    event.Skip();
}

void Dravonel10::OnBtnCheckForUpdatesClick(wxCommandEvent &)
{
    gm_show_help_topic(11);
}

void Dravonel10::OnCCheckForUpdatesSelected(wxCommandEvent &event)
{
    gm_update_interval_selected(this);
    event.Skip();
}

void Dravonel10::OnBWebSiteClick(wxCommandEvent &event)
{
    gm_visit_web_site(this);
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
