/* dravonel10_events.cpp - the main window's event table and its thin handlers: each calls one
 * workflow or tools function and then lets the event go on where the toolkit's own processing
 * must continue; menu commands are consumed. */
#include "gui/shell/dravonel10.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fontpicker.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "engine/qxengn32.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/option_page_list.h"
#include "gui/workflow/read_dictionary.h"
#include "gui/workflow/transfer_state.h"
#include "gui/workflow/variables_page.h"

#include "gui/tools/data_viewer.h"
#include "gui/tools/problem_report.h"
#include "gui/tools/program_generation.h"
#include "gui/tools/run_program.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/fonts.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/character_sets.h"
#include "gui/workflow/option_lock.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/formats_library.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/update_check.h"
#include "gui/workflow/versions.h"

namespace {
/* Help topics of the tabs; the Options tab takes the topic of the option page shown last. */
const int tab_help_topics[] = {17, 36, 45, -1, 10400, 74, 11};
// Holds 50 until an option page is chosen. OnTreebookPageChanged then stores the topic of that
// page here, and OnNMainPageChanged copies it to i_help_context when the user comes back to the
// Options tab.
int i_options_help_context = 50;
}

// Command events climb from a control to its parents until a handler takes them, so this one table
// serves the controls of all tabs. Entries are told apart by event type and id together: the
// variable list has one entry for selecting a row and another for ticking it. EVT_MENU_RANGE
// relies on the tab commands having consecutive ids in tab order, since OnMenuTabClick computes
// the page from the id.
wxBEGIN_EVENT_TABLE(Dravonel10, wxFrame)
    EVT_CLOSE(Dravonel10::OnCloseWindow)
    EVT_NOTEBOOK_PAGE_CHANGED(ID_N_MAIN, Dravonel10::OnNMainPageChanged)
    EVT_NOTEBOOK_PAGE_CHANGING(ID_N_MAIN, Dravonel10::OnNMainPageChanging)
    EVT_TREEBOOK_PAGE_CHANGING(ID_TREEBOOK, Dravonel10::OnTreebookPageChanging)
    EVT_CHOICE(ID_CH_CMB_ITYPE, Dravonel10::OnChCmbItypeSelected)
    EVT_CHOICE(ID_CH_ISPEC, Dravonel10::OnChIspecSelected)
    EVT_CHOICE(ID_CH_TABBOX, Dravonel10::OnChTabboxSelected)
    EVT_CHOICE(ID_CH_CMB_OTYPE, Dravonel10::OnChCmbOtypeSelected)
    EVT_COMBOBOX(ID_CH_OSPEC, Dravonel10::OnChOspecSelected)
    EVT_TEXT(ID_CH_OSPEC, Dravonel10::OnChOspecUpdated)
    EVT_LISTBOX(ID_CH_VAR_LIST, Dravonel10::OnChVarListSelected)
    EVT_CHECKLISTBOX(ID_CH_VAR_LIST, Dravonel10::OnChVarListToggled)
    EVT_RADIOBUTTON(ID_RDB_TYPE_STRING, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_BYTE, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_INT, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_LONG, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_FLOAT, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_DOUBLE, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_DATE, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_DATE_TIME, Dravonel10::OnRdbTypeSelected)
    EVT_RADIOBUTTON(ID_RDB_TYPE_TIME, Dravonel10::OnRdbTypeSelected)
    EVT_BUTTON(ID_B_KEEP, Dravonel10::OnBKeepClick)
    EVT_BUTTON(ID_B_DROP, Dravonel10::OnBDropClick)
    EVT_BUTTON(ID_B_GO_TO, Dravonel10::OnBGoToClick)
    EVT_BUTTON(ID_B_CHANGE_TYPE, Dravonel10::OnBChangeTypeClick)
    EVT_BUTTON(ID_B_OPTIMIZE, Dravonel10::OnBOptimizeClick)
    EVT_BUTTON(ID_B_HELP_OPT, Dravonel10::OnBHelpOptClick)
    EVT_LISTBOX_DCLICK(ID_L_WVLIST, Dravonel10::OnObsVarListDoubleClicked)
    EVT_BUTTON(ID_B_HELP_OBS, Dravonel10::OnObsHelpClick)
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
    EVT_TEXT(ID_TEXTCTRL_PROG_CONTENT, Dravonel10::OnTextctrlProgContentUpdated)
    EVT_BUTTON(ID_B_OPEN_PROG, Dravonel10::OnBOpenProgClick)
    EVT_BUTTON(ID_BTN_SAVEPROG, Dravonel10::OnBtnSaveprogClick)
    EVT_BUTTON(ID_B_RUN, Dravonel10::OnBRunClick)
    EVT_BUTTON(ID_B_STOP, Dravonel10::OnBStopClick)
    EVT_BUTTON(ID_BTNRPHELP, Dravonel10::OnBtnrphelpClick)
    EVT_TEXT_ENTER(ID_TEXTCTRL_PROG_OUT, Dravonel10::OnTextctrlProgOutEnter)
    EVT_RADIOBUTTON(ID_RB_ERROR_ONLY, Dravonel10::OnRbErrorOnlySelected)
    EVT_RADIOBUTTON(ID_RB_WARNS_ERRORS, Dravonel10::OnRbWarnsErrorsSelected)
    EVT_RADIOBUTTON(ID_RB_ALL_MESS, Dravonel10::OnRbAllMessSelected)
    EVT_BUTTON(ID_B_SAVE_LOG, Dravonel10::OnBSaveLogClick)
    EVT_BUTTON(ID_B_SEND_REPORT, Dravonel10::OnBSendReportClick)
    EVT_BUTTON(ID_B_CLEAR_LOG, Dravonel10::OnBClearLogClick)
    EVT_BUTTON(ID_B_HELP_LOG, Dravonel10::OnBHelpLogClick)
    EVT_CHECKBOX(ID_CH_DEF_INPUT_ENC, Dravonel10::OnChDefInputEncClick)
    EVT_CHECKBOX(ID_CH_DEF_OUTPUT_ENC, Dravonel10::OnChDefOutputEncClick)
    EVT_CHOICE(ID_CH_IN_REG, Dravonel10::OnChInRegSelected)
    EVT_CHOICE(ID_CH_OUT_REG, Dravonel10::OnChOutRegSelected)
    EVT_RADIOBUTTON(ID_RDB_OPT_STOP_ON_ENC_ERROR, Dravonel10::OnRdbOptStopOnEncErrorSelected)
    EVT_RADIOBUTTON(ID_RDB_OPT_SUBST_ON_ENC_ERROR, Dravonel10::OnRdbOptSubstOnEncErrorSelected)
    EVT_RADIOBUTTON(ID_RDB_OPT_USE_ALL_MISS, Dravonel10::OnRdbOptUseMissSelected)
    EVT_RADIOBUTTON(ID_RDB_OPT_USE_FIRST_MISS, Dravonel10::OnRdbOptUseMissSelected)
    EVT_RADIOBUTTON(ID_RDB_OPT_USE_NONE, Dravonel10::OnRdbOptUseMissSelected)
    EVT_CHECKBOX(ID_CHCKB_MAP_MISS_TO_EXTENDED, Dravonel10::OnChckbMapMissToExtendedClick)
    EVT_CHECKBOX(ID_CHECKBOX_AUTOMATICALLY_OPTIMIZE, Dravonel10::OnCheckboxAutomaticallyOptimizeClick)
    EVT_CHECKBOX(ID_CHKB_SHOW_ENC_NAMES, Dravonel10::OnChkbShowEncNamesClick)
    EVT_CHOICE(ID_CH_SAS_FORMATS, Dravonel10::OnChSasFormatsSelected)
    EVT_BUTTON(ID_BTN_SAS_FMT_BROWSE, Dravonel10::OnBtnSasFmtBrowseClick)
    EVT_CHECKBOX(ID_CH_USE__DEF_NAMES, Dravonel10::OnChUseDefNamesClick)
    EVT_CHECKBOX(ID_CH_WITHOUT_CAT, Dravonel10::OnChWithoutCatClick)
    EVT_CHOICE(ID_CH_SAS_LIB_MEMBER, Dravonel10::OnChSasLibMemberSelected)
    EVT_BUTTON(ID_B_READ_MEMBER, Dravonel10::OnBReadMemberClick)
    EVT_CHECKBOX(ID_CH_OPT_WR_SAS_FMTS, Dravonel10::OnChOptWrSasFmtsClick)
    EVT_RADIOBUTTON(ID_RDB_RATS_USE_FIRST_DATE_VAR, Dravonel10::OnRdbRatsUseFirstDateVarSelected)
    EVT_RADIOBUTTON(ID_RDB_RATS_USE_USER_DEF_VAR_DATE, Dravonel10::OnRdbRatsUseUserDefVarDateSelected)
    EVT_RADIOBUTTON(ID_RDB_RATS_USE_USER_START_DATE, Dravonel10::OnRdbRatsUseUserStartDateSelected)
    EVT_RADIOBUTTON(ID_RDB_GRETL_USE_FIRST_VAR_DATE, Dravonel10::OnRdbGretlUseFirstVarDateSelected)
    EVT_RADIOBUTTON(ID_RDB_GRETL_USE_NONE, Dravonel10::OnRdbGretlUseNoneSelected)
    EVT_RADIOBUTTON(ID_RDB_GRETL_USE_SELECTED, Dravonel10::OnRdbGretlUseSelectedSelected)
wxEND_EVENT_TABLE()

/* Closing the window is Exit; the toolkit's own close processing follows. While a transfer or
 * an optimisation runs, the close asks it to stop and the window closes when it has ended. */
void Dravonel10::OnCloseWindow(wxCloseEvent &event)
{
    // The window cannot go while the work still uses it. The two flags only record the wish to
    // stop and to close; the veto keeps the window open until then. A close that cannot be vetoed
    // goes on below.
    if (is_transfer_running) {
        is_cancel_requested = 1;
        i_close_pending = 1;
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
    }
    // OnExitClick wants a command event, so an empty one is made for the call. Its own Skip acts
    // on that object and leaves the close event untouched, which is why the close event is skipped
    // separately.
    wxCommandEvent exit_event(wxEVT_NULL, 0);
    OnExitClick(exit_event);
    event.Skip();
}

// Serves both the Exit button and OnCloseWindow. A button click has nothing to veto, so during a
// transfer it just sets the same two flags and returns.
void Dravonel10::OnExitClick(wxCommandEvent &event)
{
    if (is_transfer_running) {
        is_cancel_requested = 1;
        i_close_pending = 1;
        return;
    }
    // The environment is closed while the frame and its controls still exist. Destroy on a frame
    // queues it for deletion at idle time, so the rest of this handler and of OnCloseWindow still
    // runs on a live object.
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
    // The worksheet options are set before the viewer is shown. OnMenuViewerClick keeps the same
    // order and differs only in the last argument of gdv_show_viewer: 1 from this button, 0 from
    // the menu.
    gm_set_worksheet_options(this);
    gdv_show_viewer(this, 1);
    event.Skip();
}

void Dravonel10::OnBHelpInputFormatClick(wxCommandEvent &event)
{
    // The topic comes from the table row of the current input format. The index is used without a
    // range check, so i_in_format_row has to be a valid row at this point. The output Help button
    // does the same with i_out_format_row.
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
    gm_save_program_dialog(this);
    event.Skip();
}

void Dravonel10::OnBGoClick(wxCommandEvent &event)
{
    gm_btn_goClick(this);
    event.Skip();
}

void Dravonel10::OnBResetClick(wxCommandEvent &event)
{
    // The name, mode and collected lines of the generated program are held by the frame and are
    // emptied here before the input is reset. OnMenuResetClick repeats these steps, so a new piece
    // of state that Reset must clear belongs in both.
    wxs_gen_prog_name.clear();
    i_gen_prog_mode = 0;
    m_gen_prog_lines.Clear();
    gm_reset_input(this);
    event.Skip();
}

void Dravonel10::OnBHelpTransferClick(wxCommandEvent &event)
{
    // The Help buttons of the Transfer, Variables, Observations, Options and Log tabs share
    // i_help_context. They open the right topic only because OnNMainPageChanged, and within the
    // Options tab OnTreebookPageChanged, store the topic whenever the visible page changes.
    gm_show_help_topic(i_help_context);
    event.Skip();
}

/* The chosen option page sets the help topic of the tab's Help button; a locked page says why
 * it is locked. */
void Dravonel10::OnTreebookPageChanged(wxBookCtrlEvent &event)
{
    const int page = event.GetSelection();
    // The selection can be -1 when no page is chosen, and pages can change while the window is
    // still being built. Both cases are kept away from the option_page_list index.
    if (i_startup_complete && page >= 0 && page < OPTION_PAGE_COUNT) {
        i_help_context = option_page_list[page].help_topic;
        // IsThisEnabled looks at the page's own state. IsEnabled would also report a page as
        // disabled when just a parent window is, and the message about locked settings would then
        // appear for the wrong reason.
        wxWindow *shown = m_p_treebook->GetPage(static_cast<size_t>(page));
        if (shown != nullptr && !shown->IsThisEnabled())
            gm_settings_locked_msg(this);
        // The copy outlives a visit to other tabs, which overwrite i_help_context with their own
        // topics.
        i_options_help_context = i_help_context;
    }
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

namespace {
// Shared by the two font jobs and called as their last step, so the message waits for the user
// only after the font work is done.
void restart_notice()
{
    gm_message_box(_("Please restart Dravonel to start using the new font."), _("Dravonel 12"),
                   wxOK | wxICON_INFORMATION, nullptr);
}
}

/* The data viewer's font is stored by a deferred job, which asks for a restart. */
void Dravonel10::OnFontpickerctrlFontChanged(wxFontPickerEvent &event)
{
    // A font that is not valid is ignored and the current one stays. A valid one goes into p_app
    // at once, because the event no longer exists when the job runs; the job itself captures
    // nothing but the frame.
    if (event.GetFont().IsOk()) {
        p_app->m_viewer_font = event.GetFont();
        defer_job([this] {
            gm_save_viewer_font(this, m_p_top_sizer, 0);
            restart_notice();
        });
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
    // The reading and writing sides use one helper and differ in what they hand it: the text
    // control, the code for a delimiter of the user's own and the option looked up by name. This
    // side also passes m_p_choice5, where OnOAwDelimSelected passes a null pointer. The arguments
    // of one side have to stay together.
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
    // This handler and OnChAsciiToExtMissClick are two halves of one setting, the text and the
    // check box, and both name the same field and the same option. The writing side has its own
    // pair with QXOR_MISSING_VALUE_WR. Text put into the field with SetValue raises this event
    // just as typing does.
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
    // The format is a strftime one: %c prints date and time in the style of the locale, and an
    // empty string turns the stamp off. The setting is static in wxLog, so it holds for the log
    // messages of the whole program.
    wxLog::SetTimestamp(event.IsChecked() ? wxS("%c") : wxString());
    event.Skip();
}

/* The program's font is applied to the whole window by a deferred job, stored, and a restart
 * asked for. */
void Dravonel10::OnFontpickerctrlGuiFontChanged(wxFontPickerEvent &event)
{
    if (event.GetFont().IsOk()) {
        p_app->m_gui_font = event.GetFont();
        defer_job([this] {
            // The order matters: the font is applied first, so that the fit measures the texts in
            // their new size, and the notice comes last, when the window is already laid out. The
            // sizer is the one the frame already has, and false says that no old sizer is to be
            // deleted; the call is made for the new minimum size and the fit.
            gm_set_gui_font(this, m_p_top_sizer, 0);
            SetSizerAndFit(m_p_top_sizer, false);
            restart_notice();
        });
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

// Opens help topic 11, the number the About tab has in tab_help_topics. The update check itself is
// started by OnMenuCheckForUpdatesNowClick.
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
    gm_set_worksheet_options(this);
    gdv_show_viewer(this, 0);
}

void Dravonel10::OnMenuTransferClick(wxCommandEvent &)
{
    // The menu and the Go button start a transfer through the same function, so a condition on
    // starting belongs there and not in one of the handlers.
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
    // The distance from the first id is the page index: the id three above ID_MENU_TAB_TRANSFER
    // gives 3, the Options tab. SetSelection sends the page events, unlike ChangeSelection, so a
    // menu command passes the same checks on leaving a tab as a mouse click and sets the help
    // topic as well.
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
    // The check runs from the timer, after the menu command has been fully handled, and not inside
    // it.
    defer_job([this] { gm_check_for_updates(this, 1); });
}

/* A right double click on the product name writes the option dump. */
void Dravonel10::OnProductLabelRightDClick(wxMouseEvent &event)
{
    // Mouse events stay with the window they happen in, so this handler has no entry in the event
    // table and works only when connected to the label itself.
    gm_dump_options(this);
    event.Skip();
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
    // SetValue moves the mark within the radio group but sends no event, so OnRbAllMessSelected
    // does not run and the level has to be set by the next call. Both come before the report is
    // made. The level stays at Verbose afterwards.
    m_p_rb_all_mess->SetValue(true);
    gm_set_msg_level_all(this);
    gm_send_error_report(this);
    event.Skip();
}

void Dravonel10::OnBClearLogClick(wxCommandEvent &event)
{
    // Empties just the text control; a log file saved earlier is not touched.
    m_p_tctrl_log->Clear();
    event.Skip();
}

void Dravonel10::OnBHelpLogClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}

void Dravonel10::OnChDefInputEncClick(wxCommandEvent &event)
{
    gm_use_system_codepage_in(this, event.IsChecked() ? 1 : 0);
    event.Skip();
}

void Dravonel10::OnChDefOutputEncClick(wxCommandEvent &event)
{
    gm_use_system_codepage_out(this, event.IsChecked() ? 1 : 0);
    event.Skip();
}

void Dravonel10::OnChInRegSelected(wxCommandEvent &event)
{
    // The index of the chosen region decides what the list is filled with. The target list and the
    // direction constant belong together: m_p_ch_in_ch_set with CHARSET_INPUT here,
    // m_p_ch_out_ch_set with CHARSET_OUTPUT in OnChOutRegSelected.
    gm_fill_charset_list(this, event.GetSelection(), m_p_ch_in_ch_set, CHARSET_INPUT);
    event.Skip();
}

void Dravonel10::OnChOutRegSelected(wxCommandEvent &event)
{
    gm_fill_charset_list(this, event.GetSelection(), m_p_ch_out_ch_set, CHARSET_OUTPUT);
    event.Skip();
}

void Dravonel10::OnRdbOptStopOnEncErrorSelected(wxCommandEvent &event)
{
    // The flag means that the limits apply, so this button's value is turned round: when stopping
    // is selected it passes 0. OnRdbOptSubstOnEncErrorSelected passes its value straight, 1 when
    // selected, and the two handlers agree for either choice.
    gm_enable_enc_error_limits(this, m_p_rdb_opt_stop_on_enc_error->GetValue() ? 0 : 1);
    event.Skip();
}

void Dravonel10::OnRdbOptSubstOnEncErrorSelected(wxCommandEvent &event)
{
    gm_enable_enc_error_limits(this, m_p_rdb_opt_subst_on_enc_error->GetValue() ? 1 : 0);
    event.Skip();
}

void Dravonel10::OnRdbOptUseMissSelected(wxCommandEvent &event)
{
    // Three radio buttons lead here and the handler does not pass on which one was clicked, so the
    // helper has to take the choice from the frame.
    gm_enable_map_to_extended(this);
    event.Skip();
}

void Dravonel10::OnChckbMapMissToExtendedClick(wxCommandEvent &event)
{
    gm_enable_map_to_var_labels(this);
    event.Skip();
}

void Dravonel10::OnCheckboxAutomaticallyOptimizeClick(wxCommandEvent &event)
{
    gm_enable_use_doubles(this, event.IsChecked() ? 1 : 0);
    event.Skip();
}

void Dravonel10::OnChkbShowEncNamesClick(wxCommandEvent &event)
{
    gm_show_encoding_names(this, event.IsChecked() ? 1 : 0);
    event.Skip();
}

void Dravonel10::OnChSasFormatsSelected(wxCommandEvent &event)
{
    gm_on_sas_formats_choice(this);
    event.Skip();
}

void Dravonel10::OnBtnSasFmtBrowseClick(wxCommandEvent &event)
{
    gm_sas_formats_dialog(this);
    event.Skip();
}

void Dravonel10::OnChUseDefNamesClick(wxCommandEvent &event)
{
    gm_on_use_default_names(this);
    event.Skip();
}

void Dravonel10::OnChWithoutCatClick(wxCommandEvent &event)
{
    gm_set_question_mode(this);
    event.Skip();
}

void Dravonel10::OnChSasLibMemberSelected(wxCommandEvent &event)
{
    // Choosing a member has no effect of its own. The work is done in OnBReadMemberClick, when the
    // user asks for it.
    event.Skip();
}

void Dravonel10::OnBReadMemberClick(wxCommandEvent &event)
{
    gt_read_library_members(this);
    event.Skip();
}

void Dravonel10::OnChOptWrSasFmtsClick(wxCommandEvent &event)
{
    gm_on_write_sas_formats(this, 1);
    event.Skip();
}

void Dravonel10::OnRdbRatsUseFirstDateVarSelected(wxCommandEvent &event)
{
    // The RATS handlers pass a mode number: 0 for the first date variable, 1 for a variable the
    // user picks, 4 for a start date the user enters. The numbers are not consecutive, so they
    // cannot be derived from the position of the button.
    gm_set_rats_date_mode(this, 0);
    event.Skip();
}

/* Without a variable to choose, the first date variable is used again. */
void Dravonel10::OnRdbRatsUseUserDefVarDateSelected(wxCommandEvent &event)
{
    // A negative result means that mode 1 could not be used. SetValue moves the mark back without
    // sending an event, so the mode has to be set to 0 by a call of its own; otherwise the button
    // and the mode would disagree.
    if (gm_set_rats_date_mode(this, 1) < 0) {
        m_p_rdb_rats_use_first_date_var->SetValue(true);
        gm_set_rats_date_mode(this, 0);
    }
    event.Skip();
}

void Dravonel10::OnRdbRatsUseUserStartDateSelected(wxCommandEvent &event)
{
    gm_set_rats_date_mode(this, 4);
    event.Skip();
}

void Dravonel10::OnRdbGretlUseFirstVarDateSelected(wxCommandEvent &event)
{
    // The three gretl handlers pass 0 for the first variable, 1 for no labels and 2 for a selected
    // variable. This numbering is separate from that of the RATS modes.
    gm_set_gretl_label_mode(this, 0);
    event.Skip();
}

void Dravonel10::OnRdbGretlUseNoneSelected(wxCommandEvent &event)
{
    gm_set_gretl_label_mode(this, 1);
    event.Skip();
}

/* Without a label variable to choose, the row labels come from the first date or string
 * variable again, as the RATS page does. */
void Dravonel10::OnRdbGretlUseSelectedSelected(wxCommandEvent &event)
{
    if (gm_set_gretl_label_mode(this, 2) < 0)
        gm_set_gretl_label_mode(this, 0);
    event.Skip();
}

/* Leaving a tab: an invalid where expression keeps the user on the Observations tab, the
 * Options tab's controls go into the option tables, a running qx keeps the Run Program tab. */
void Dravonel10::OnNMainPageChanging(wxBookCtrlEvent &event)
{
    // The notebook can send page events while CreateControls is still adding tabs, when the
    // controls read below may not exist yet. A plain return leaves the change allowed, because
    // only Veto stops it.
    if (i_startup_complete != 1)
        return;
    set_status_text(this, L"", 0);
    set_status_text(this, L"", 1);
    // The old selection is the tab being left, and that tab alone decides whether the user may go.
    // The new tab is dealt with in OnNMainPageChanged, which is not called after a veto.
    switch (event.GetOldSelection()) {
    case PAGE_OBSERVATIONS: {
        const wxString text = m_p_observ_panel->m_p_where_text->GetValue();
        /* Checked when it changed since its last check and an input is open. */
        if (i_input_open >= 1 && text != wxs_checked_where && text.length() > 5 &&
            m_p_observ_panel->m_p_where_text->IsEditable()) {
            // The expression goes to the engine as UTF-8 and a result other than 0 means it was
            // refused. The reason is read from the same handle, and a null message becomes an
            // empty text. The message is passed as an argument to %s, so percent signs in it are
            // printed and not taken as formats.
            if (QX_ParseWhere(p_app->i_env_handle, text.utf8_str(), 0) != 0) {
                const char *message = QX_GetErrorMsg(p_app->i_env_handle);
                show_error(this, L"Error in where statement: %s",
                           wxString::FromUTF8(message != nullptr ? message : "").wc_str());
                event.Veto();
                /* A change the toolkit made before it asked (a programmatic one on some
                 * platforms) is taken back. */
                CallAfter([this] {
                    // This runs after the current event has been dealt with. ChangeSelection sends
                    // no page events, so going back does not start another check or show the error
                    // again. When the veto alone has kept the tab, the test finds nothing to do.
                    if (m_p_n_main->GetSelection() != PAGE_OBSERVATIONS)
                        m_p_n_main->ChangeSelection(PAGE_OBSERVATIONS);
                });
                return;
            }
            // Stored only after the engine has accepted the text. A refused expression therefore
            // still differs from the stored one and is parsed again at the next try, while an
            // accepted one is not parsed again until it changes.
            wxs_checked_where = text;
        }
        break;
    }
    case PAGE_OPTIONS:
        // No result is looked at, so this tab does not hold the user back. Until this call or
        // another transfer of the data, a change on an option page exists in its control alone.
        gm_transfer_DataFromWindow(this);
        break;
    case PAGE_RUN_PROGRAM:
        if (m_p_prog_is_running == 1) {
            show_warning(this, L"You can not switch the tabs while the external program is running. Stop it first "
                               L"or wait till it finishes.");
            event.Veto();
        }
        break;
    default:
        break;
    }
}

void Dravonel10::OnNMainPageChanged(wxBookCtrlEvent &event)
{
    if (i_startup_complete == 1) {
        set_status_text(this, L"", 0);
        set_status_text(this, L"", 1);
        const int page = event.GetSelection();
        if (page == PAGE_TRANSFER) {
            // The selection is counted again only when it was changed, and the count goes straight
            // into i_n_selected_vars, which the label then shows. With 3 of 10 variables selected
            // it reads 3, out of 10 variables total.
            if (is_selection_changed == 1) {
                gv_count_selected_vars(this, &i_n_selected_vars);
                m_p_in_status_label->SetLabel(wxString::Format(_("%d, out of %d variables total, have been selected."),
                                                               i_n_selected_vars, i_n_vars));
            }
            i_help_context = 17;
            gm_show_output_version(this);
        } else if (page == PAGE_VARIABLES) {
            // The lists are refreshed after the split mode is set, and gv_on_var_selected comes
            // last, as OnChVarListSelected would call it, so that the details shown match the row
            // selected in the refreshed list.
            gv_set_split_mode(this);
            gv_refresh_var_lists(this);
            gv_on_var_selected(this);
            i_help_context = 36;
        } else if (page == PAGE_OPTIONS) {
            i_help_context = i_options_help_context;
        } else if (page >= 0 && page < PAGE_COUNT && page != PAGE_RUN_PROGRAM) {
            // By now Transfer, Variables and Options have been handled and Run Program is
            // excluded, so the table is read for Observations, Log and About: 45, 74 and 11.
            // Topics 17 and 36 are written out in the branches above, and a change to them has to
            // be made there. Run Program and a selection of -1 get 10400.
            i_help_context = tab_help_topics[page];
        } else {
            i_help_context = 10400;
        }
    }
    event.Skip();
}

void Dravonel10::OnTreebookPageChanging(wxBookCtrlEvent &event)
{
    // Moving between option pages is not checked or held back. The values are collected when the
    // Options tab itself is left.
    event.Skip();
}

void Dravonel10::OnChCmbItypeSelected(wxCommandEvent &event)
{
    m_p_ch_cmb_itype->TransferDataFromWindow();
    gm_on_input_type_selected(this, event.GetSelection(), 0);
    event.Skip();
}

void Dravonel10::OnChIspecSelected(wxCommandEvent &event)
{
    gm_on_input_spec_selected(this, 1);
    event.Skip();
}

void Dravonel10::OnChTabboxSelected(wxCommandEvent &event)
{
    gm_after_member_choice(this);
    event.Skip();
}

void Dravonel10::OnChCmbOtypeSelected(wxCommandEvent &event)
{
    gm_on_output_type_selected(this, event.GetSelection());
    event.Skip();
}

void Dravonel10::OnChOspecSelected(wxCommandEvent &event)
{
    // A choice from the list does no work here. The specification is taken over in
    // OnChOspecUpdated when the text changes and in OnChOspecKillFocus when the user leaves the
    // field.
    event.Skip();
}

/* Typing in the output specification updates its parts at once. */
void Dravonel10::OnChOspecUpdated(wxCommandEvent &event)
{
    gm_refresh_output_spec(this);
    event.Skip();
}

void Dravonel10::OnChOspecKillFocus(wxFocusEvent &event)
{
    // The Skip after this call is needed more than elsewhere: the native control must also see
    // that it lost the focus, or its caret and focus state can go wrong.
    gm_refresh_output_spec(this);
    event.Skip();
}

void Dravonel10::OnChVarListSelected(wxCommandEvent &event)
{
    gv_on_var_selected(this);
    event.Skip();
}

void Dravonel10::OnChVarListToggled(wxCommandEvent &event)
{
    // GetInt gives the row whose box was ticked. That need not be the selected row, so the index
    // is passed on and not looked up in the list.
    gv_toggle_var_select(this, event.GetInt());
    event.Skip();
}

/* The buttons' page values: Date/Time is 9 and Time is 8, though Time comes last. */
void Dravonel10::OnRdbTypeSelected(wxCommandEvent &event)
{
    // Zero stands for an id that is none of the nine, and the target type is then left as it is.
    // The values are written out case by case because they do not follow the order of the buttons:
    // the eighth button, Date/Time, gives 9 and the ninth, Time, gives 8.
    int value = 0;
    switch (event.GetId()) {
    case ID_RDB_TYPE_STRING: value = 1; break;
    case ID_RDB_TYPE_BYTE: value = 2; break;
    case ID_RDB_TYPE_INT: value = 3; break;
    case ID_RDB_TYPE_LONG: value = 4; break;
    case ID_RDB_TYPE_FLOAT: value = 5; break;
    case ID_RDB_TYPE_DOUBLE: value = 6; break;
    case ID_RDB_TYPE_DATE: value = 7; break;
    case ID_RDB_TYPE_DATE_TIME: value = 9; break;
    case ID_RDB_TYPE_TIME: value = 8; break;
    default: break;
    }
    if (value > 0)
        gv_set_target_type(this, value);
    event.Skip();
}

void Dravonel10::OnBKeepClick(wxCommandEvent &event)
{
    // Keep and Drop use separate functions that differ by name only in the final 2: the one with
    // it belongs to Keep, the one without it to Drop.
    gv_apply_quick_selector2(this);
    event.Skip();
}

void Dravonel10::OnBDropClick(wxCommandEvent &event)
{
    gv_apply_quick_selector(this);
    event.Skip();
}

void Dravonel10::OnBGoToClick(wxCommandEvent &event)
{
    gv_find_variable(this);
    event.Skip();
}

void Dravonel10::OnBChangeTypeClick(wxCommandEvent &event)
{
    gv_change_var_type(this);
    event.Skip();
}

void Dravonel10::OnBOptimizeClick(wxCommandEvent &event)
{
    gv_manual_optimize(this);
    event.Skip();
}

void Dravonel10::OnBHelpOptClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}

void Dravonel10::OnObsVarListDoubleClicked(wxCommandEvent &event)
{
    // A where text changed in this way meets the same check as a typed one when the user leaves
    // the Observations tab.
    gm_insert_var_into_where(this);
    event.Skip();
}

void Dravonel10::OnObsHelpClick(wxCommandEvent &event)
{
    gm_show_help_topic(i_help_context);
    event.Skip();
}

void Dravonel10::defer_job(std::function<void()> job)
{
    // Queues work that should not run inside the handler asking for it, such as a job that opens a
    // message box. One shot of the timer is enough for several jobs, because OnDeferredTimer
    // empties the whole list. A job must not capture references to the event or to local variables
    // of its handler, since both are gone when it runs.
    m_deferred_jobs.push_back(std::move(job));
    if (!m_timer_deferred.IsRunning())
        m_timer_deferred.StartOnce(1);
}

/* Each job is taken off the list before it runs: a job that yields (and so lets the timer fire
 * again) never runs twice, and one asked for meanwhile runs in its turn. */
void Dravonel10::OnDeferredTimer(wxTimerEvent &event)
{
    // The list is tested afresh on each turn, so it may change while a job runs. Say A and B are
    // waiting and A shows a message box during which the timer fires again: the inner call takes
    // B, and the outer loop then finds the list empty and ends. Jobs start in the order they were
    // queued.
    while (!m_deferred_jobs.empty()) {
        // The job is moved into a local variable, so the function object stays alive while it runs
        // even though its place in the list is already gone.
        std::function<void()> job = std::move(m_deferred_jobs.front());
        m_deferred_jobs.pop_front();
        job();
    }
    event.Skip();
}
