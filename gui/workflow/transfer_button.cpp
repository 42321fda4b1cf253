/* transfer_button.cpp - the press of "&Transfer" (or "&Stop" while a transfer runs): the output
 * name and table name checks, the SAS value-label source, the run, the encoding summary and the
 * end of the transfer's log section; the enabling of the road's controls; the log files. */
#include "gui/workflow/transfer_button.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/encoding_summary.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_run.h"
#include "gui/workflow/option_lock.h"
#include "gui/workflow/transfer_state.h"
#include "gui/workflow/variables_page.h"

namespace {

// An unknown name gives 0, the same as a record whose first choice is selected, so callers cannot
// tell the two apart.
int gui_value(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? record->value : 0;
}

wxString now_text()
{
    char buffer[255] = {};
    // When formatting fails, the buffer is cut to an empty text, so a half-written date never
    // reaches the log.
    if (QX_FormatIDate(p_app->i_env_handle, -1000000.0, "%B %d, %Y at %h:%0M %p", buffer, sizeof buffer) != 0)
        buffer[0] = '\0';
    return wxString::FromUTF8(buffer);
}

/* Writes text as UTF-8 to path; append or truncate. */
bool write_utf8_file(const wxString &path, const wxString &text, bool append)
{
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0)
        return false;
    // The converted bytes are held in a variable because data points into them throughout the
    // loop.
    const wxScopedCharBuffer bytes = text.utf8_str();
    const char *data = bytes.data();
    size_t left = bytes.length();
    bool ok = true;
    while (left > 0) {
        // write may take fewer bytes than it was offered, so the loop moves on by what was taken:
        // if 4096 of 10000 bytes go out, 5904 are left for the next round. A result of 0 or less
        // ends the loop as a failure.
        const ssize_t n = ::write(fd, data, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // close comes first in the test so that the descriptor is released even after a failed write.
    // Its own result counts too, because some file systems report a write error as late as this.
    return ::close(fd) == 0 && ok;
}

// Formats the same error counts twice, once for the message and once, with another layout
// argument, for the transfer log. A first result of 0 or less means there is nothing to tell, and
// neither place gets a text.
void encoding_summary(Dravonel10 *p_mform)
{
    const option_record *limit = QX_GetOptionDesc(95);
    const int allowed = limit != nullptr ? limit->value : 0;
    char summary[ENCODING_SUMMARY_MAX] = {};
    if (format_encoding_error_summary(p_app->i_env_handle, summary, 2, allowed) <= 0)
        return;
    wxString shown = wxString::FromUTF8(summary);
    // The tabs that line up the columns are turned into spaces for the message; the log text below
    // keeps its own.
    shown.Replace(wxS("\t"), wxS(" "));
    show_error_no_window(p_mform, L"%s", (shown + wxS("\nFor detailed information check the log, located on the tab \"Log\".")).wc_str());
    char framed[ENCODING_SUMMARY_MAX] = {};
    format_encoding_error_summary(p_app->i_env_handle, framed, 4, allowed);
    log_transfer_message(nullptr, L"%s", wxString::FromUTF8(framed).wc_str());
    log_transfer_message(nullptr, L"For detailed information check the log, located on the tab \"Log\".");
}

} // namespace

// Replaces *text with its expansion and returns sub_macro's result, which callers treat as a
// failure when negative. If a text is too long, -1 comes back and *text is unchanged. The ODBC
// tests use the globally chosen formats and not the specs passed in, so the format rows must be
// current.
int gm_expand_macros(const wxString &in_spec, const wxString &out_spec, wxString *text)
{
    const bool odbc_in = gui_format_table[i_in_format_row].engine_code == QXF_ODBC;
    const bool odbc_out = gui_format_table[i_out_format_row].engine_code == QXF_ODBC;
    wxString in = in_spec, out = out_spec;
    // An ODBC side has no file path for the macros to draw on, so it borrows the path of the other
    // side. With ODBC on both sides a fixed name stands in for both.
    if (odbc_in && !odbc_out) {
        in = out_spec;
        log_internal(nullptr, L"Input file type is ODBC, substituting output path for macro substitution");
    } else if (odbc_out && !odbc_in) {
        out = in_spec;
        log_internal(nullptr, L"Output file type is ODBC, substituting input path for macro substitution");
    } else if (odbc_in && odbc_out) {
        in = out = wxS("odbc.dat");
        log_internal(nullptr, L"Both input and output file types are ODBC, substituting \"odbc.dat\" for both specs");
    }
    const wxScopedCharBuffer in8 = in.utf8_str(), out8 = out.utf8_str(), text8 = text->utf8_str();
    /* The engine's macro buffers hold 259 bytes; a longer text is refused, never cut. */
    if (in8.length() > 259 || out8.length() > 259 || text8.length() > 259) {
        log_error(nullptr, L"The file name is too long for the macro expansion: %s", text->wc_str());
        return -1;
    }
    // The buffers start zeroed and at most 259 of their 260 bytes are filled, so the copies below
    // always end in a null byte.
    char in_buf[260] = {}, out_buf[260] = {}, text_buf[260] = {};
    std::memcpy(in_buf, in8.data(), in8.length());
    std::memcpy(out_buf, out8.data(), out8.length());
    std::memcpy(text_buf, text8.data(), text8.length());
    log_internal(nullptr, L"sub_macro call:: in: %s, out: %s", in.wc_str(), out.wc_str());
    const int r = sub_macro(in_buf, out_buf, text_buf, sizeof text_buf);
    wxString result = wxString::FromUTF8(text_buf);
    result.Replace(wxS("\\"), wxS("/"));
    // Backslashes are already slashes at this point, so "\\srv\x" is recognised as a share as well
    // as "//srv/x".
    const bool share = result.StartsWith(wxS("//"));
    // One pass can leave new pairs, hence the repeat: "a////b" becomes "a//b" and then "a/b". The
    // loop also shortens the front of a share, so "//srv//x" becomes "/srv/x" and gets its first
    // slash back below.
    while (result.Replace(wxS("//"), wxS("/")) > 0) {
    }
    if (share)
        result = wxS("/") + result;
    *text = result;
    log_internal(nullptr, L"sub_macro call ret:: buf: %s", result.wc_str());
    return r;
}

// Hands the engine the place to read the value labels from. It returns 0 without setting anything
// when the input is not one of the four SAS formats or the source choice is 0, and -1 when the
// file name cannot be expanded.
int gm_set_sas_formats_options(Dravonel10 *p_mform)
{
    const int code = gui_format_table[i_in_format_row].engine_code;
    const int source = gui_value("read-sas-formats-from");
    if (!(code == QXF_SAS6 || code == QXF_SAS7 || code == QXF_SAS_CPORT || code == QXF_SAS_XPORT) || source == 0)
        return 0;
    const int env = p_app->i_env_handle;
    // The switch goes on before the name is known to be good. If the expansion fails it is still
    // on, and gm_btn_goClick turns it off again.
    QX_SetOption(env, QXO_SAS_FORMATS_ON, 1, nullptr);
    const wxString member =
        p_mform->m_p_ch_sas_lib_member != nullptr ? p_mform->m_p_ch_sas_lib_member->GetStringSelection() : wxString();
    /* The catalog of a CPORT library, or the data set of a CPORT or transport library; no
     * member for a catalog file or a data set of formats. The input's own member stays as
     * chosen. */
    QX_SetOption(env, QXO_SAS_FORMATS_CATALOG, 0, source == 2 ? static_cast<const char *>(member.utf8_str()) : "");
    // The catalog and data set options are both written on each call that gets this far, so
    // neither keeps the member of an earlier transfer.
    QX_SetOption(env, QXO_SAS_FORMATS_DATASET, 0,
                 source == 4 || source == 5 ? static_cast<const char *>(member.utf8_str()) : "");
    wxString name = p_mform->m_p_textctrl_sas_fmt != nullptr ? p_mform->m_p_textctrl_sas_fmt->GetValue() : wxString();
    if (gm_expand_macros(p_app->wxs_in_spec, p_mform->m_p_ch_ospec->GetValue(), &name) < 0) {
        show_transfer_error(p_mform, L"Macro %s could not be expanded", name.wc_str());
        return -1;
    }
    QX_SetOption(env, QXO_SAS_FORMATS_FILE, 0, name.utf8_str());
    return 0;
}

// Derives the enabled state of the controls afresh from the global state flags, so it can be
// called after any change to them, in any order.
void gm_update_controls_state(Dravonel10 *p_mform)
{
    // This asks for values of at least 1, while the buttons below accept anything but 0. A
    // negative state would therefore enable a button but not the variable controls.
    const bool ready = i_in_format_chosen >= 1 && i_input_open >= 1;
    p_mform->m_p_b_open->Enable(i_in_format_chosen != 0);
    p_mform->m_p_b_dview->Enable(i_input_open != 0);
    p_mform->m_p_b_out_save->Enable(i_out_format_chosen != 0);
    for (wxWindow *control :
         {static_cast<wxWindow *>(p_mform->m_p_ch_var_list), static_cast<wxWindow *>(p_mform->m_p_b_optimize),
          static_cast<wxWindow *>(p_mform->m_p_observ_panel->m_p_where_text),
          static_cast<wxWindow *>(p_mform->m_p_observ_panel->m_p_preserve_where),
          static_cast<wxWindow *>(p_mform->m_p_b_keep), static_cast<wxWindow *>(p_mform->m_p_b_drop),
          static_cast<wxWindow *>(p_mform->m_p_checkbox10), static_cast<wxWindow *>(p_mform->m_p_checkbox30),
          static_cast<wxWindow *>(p_mform->m_p_textctr_quick_select),
          static_cast<wxWindow *>(p_mform->m_p_textctr_quick_change),
          static_cast<wxWindow *>(p_mform->m_p_b_change_type), static_cast<wxWindow *>(p_mform->m_p_choice_var_type)})
        control->Enable(ready);
    // Transfer needs the output side as well as the input. The button also takes the focus
    // whenever everything is ready, so calling this while the user types elsewhere moves the focus
    // away.
    if (ready && i_out_format_chosen && i_out_specified) {
        p_mform->m_p_b_go->Enable();
        p_mform->m_p_b_go->SetFocus();
    } else {
        p_mform->m_p_b_go->Disable();
    }
    /* The settings-locked message sends the user to Reset: it is there while the lock holds. */
    p_mform->m_p_b_reset->Enable(i_transfer_done != 0 || gm_option_pages_locked());
    const bool generating = p_mform->m_p_ch_generate_prog != nullptr && p_mform->m_p_ch_generate_prog->GetValue();
    p_mform->m_p_b_save_prog_after_transfer->Enable(!generating && i_transfer_done != 0);
    // The menu copies the buttons, so this has to come after the last of them has been set.
    gm_file_menu_follow_buttons(p_mform);
}

// The menu items hold no rules of their own: each takes its state from the button that does the
// same job. Code that enables or hides one of these buttons must call this afterwards, or the menu
// shows the old state.
void gm_file_menu_follow_buttons(Dravonel10 *p_mform)
{
    wxMenu *menu = p_mform->m_p_file_menu;
    if (menu == nullptr)
        return;
    const struct {
        int id;
        const wxButton *button;
    } twins[] = {{ID_MENU_OPEN_INPUT, p_mform->m_p_b_open},
                 {ID_MENU_SELECT_OUTPUT, p_mform->m_p_b_out_save},
                 {ID_MENU_VIEWER, p_mform->m_p_b_dview},
                 {ID_MENU_TRANSFER, p_mform->m_p_b_go},
                 {ID_MENU_RESET, p_mform->m_p_b_reset}};
    // IsThisEnabled looks at the button's own state and ignores a disabled parent, so the items do
    // not turn grey just because the window around the buttons is disabled. Items missing from the
    // menu are skipped, since Enable expects a known id.
    for (const auto &twin : twins)
        if (twin.button != nullptr && menu->FindItem(twin.id) != nullptr)
            menu->Enable(twin.id, twin.button->IsShown() && twin.button->IsThisEnabled());
}

void gm_save_output_paths_on_exit(Dravonel10 *p_mform)
{
    gm_save_output_paths(p_mform);
}

// One handler serves both starting and stopping. A press while idle checks the names, sets the
// label source and runs the transfer. A press during a run skips the name checks, sets
// is_cancel_requested and returns, leaving the encoding summary and the log's end to the call that
// started the run.
void gm_btn_goClick(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const int env = app->i_env_handle;
    const gui_format_entry &out = gui_format_table[i_out_format_row];
    if (out.engine_code == QXF_SAS_PROGRAM_DATA && QX_GetOptionDesc(QXOR_WRITE_PROC_FORMAT) != nullptr &&
        QX_GetOptionDesc(QXOR_WRITE_PROC_FORMAT)->value != 0) {
        gm_message_box(wxS("You are transferring the input file to \"SAS Program + ASCII Data file\"\noutput format "
                           "and have the option \"Write Proc Format Program\" enabled.\nYou have to disable this "
                           "option, because the name of created file will be\n identical to the name of output file."),
                       wxS("Dravonel"), wxOK | wxICON_ERROR, nullptr);
        return;
    }
    // Two codes are kept because the table name check overwrites rc. name_rc holds the result of
    // the output name check, which also decides whether the encoding summary is shown at the end.
    int name_rc = 0, rc = 0;
    if (is_transfer_running == 0) {
        gm_refresh_output_spec(p_mform);
        // A name is checked once. If the check returns a nonzero code, this press ends without a
        // transfer, but the name is remembered, and a second press with the same name goes
        // through. ODBC output is exempt. The name is stored after the check, which gets its
        // address and may change it.
        if (out.engine_code != QXF_ODBC &&
            (p_mform->wxs_checked_out_name.empty() || p_mform->wxs_checked_out_name != app->wxs_out_name)) {
            name_rc = rc = gm_check_out_file_name(p_mform, &app->wxs_out_name);
            p_mform->wxs_checked_out_name = app->wxs_out_name;
            if (rc > 0 && rc != 21754 && gui_value("process-invalid-chars-in-filename") == 0) {
                gm_convert_out_name_case(&app->wxs_out_dir, &app->wxs_out_name, &app->wxs_out_ext);
                wxString spec;
                gm_join_out_spec(app->wxs_out_dir, app->wxs_out_name, app->wxs_out_ext, &spec);
                app->wxs_out_spec = path_to_slashes(spec);
                // ChangeValue sets the text without sending a change event, so showing the
                // corrected name does not set off the handlers for typing.
                p_mform->m_p_ch_ospec->ChangeValue(app->wxs_out_spec);
            }
            // This one code makes the program forget the name, so the next press checks it again
            // instead of accepting it.
            if (rc == 21754)
                p_mform->wxs_checked_out_name.clear();
        }
        // The table name follows the same pattern as the file name: a nonzero result stops this
        // press, and the same name passes on the next. It is looked at when the file name gave 0
        // and the field is shown.
        if (name_rc == 0 && p_mform->m_p_textctrl11->IsShown()) {
            app->wxs_dataframe_name = p_mform->m_p_textctrl11->GetValue();
            if (p_mform->wxs_checked_table_name.empty() || p_mform->wxs_checked_table_name != app->wxs_dataframe_name) {
                rc = gm_sub_blanks(p_mform, &app->wxs_dataframe_name);
                p_mform->wxs_checked_table_name = app->wxs_dataframe_name;
                if (rc > 0 && gui_value("process-spaces-in-tablename") == 0)
                    p_mform->m_p_textctrl11->ChangeValue(app->wxs_dataframe_name);
            }
        }
    }
    if (rc == 0 && name_rc == 0) {
        const wxString now = now_text();
        const int in_code = gui_format_table[i_in_format_row].engine_code;
        const int source = gui_value("read-sas-formats-from");
        // Sources 2, 4 and 5 take their labels from a named library member, so an empty choice
        // stops the run here. Setting rc and not name_rc means that the summary and the log's end
        // below still take place.
        if (is_transfer_running == 0 && p_mform->m_p_ch_sas_lib_member != nullptr &&
            p_mform->m_p_ch_sas_lib_member->GetStringSelection().empty() && (source == 2 || source == 4 || source == 5) &&
            (in_code == QXF_SAS6 || in_code == QXF_SAS7 || in_code == QXF_SAS_CPORT)) {
            show_error_no_window(p_mform, L"Please select the name of the catalog or dataset, containing UDF.\nYou are "
                                          L"going to use either SAS CPORT or Transport library.\nIf you do not know "
                                          L"the name, please enable the option \"Use default name\"");
            set_status_text(p_mform, L"", 0);
            rc = 1;
        }
        if (rc == 0)
            rc = gm_set_sas_formats_options(p_mform);
        if (rc == 0) {
            if (out.flags & FMT_MEMBERS)
                log_message(p_mform, L"Chosen output member - ", p_mform->m_p_textctrl11->GetValue().wc_str());
            if (is_transfer_running == 0) {
                // The count is taken afresh before each run, since the user may have changed the
                // selection after the last one. With none selected the run is not started, but the
                // steps after it still happen.
                gv_count_selected_vars(p_mform, &i_n_selected_vars);
                if (i_n_selected_vars < 1) {
                    show_error_no_window(p_mform, L"Sorry, All of your variables have been de-selected.\nPlease go "
                                                  L"to the Variables tab and select some.");
                } else {
                    QX_SetOption(env, QXO_PROGRAM_NO_OPTIMIZE, 0, nullptr);
                    const int r = gt_run_transfer(p_mform);
                    // A run can return 0 and still have ended in state 3; the history is left
                    // alone in that case.
                    if (r == 0 && i_last_run_end != 3)
                        gm_save_history(p_mform);
                }
            } else {
                is_cancel_requested = 1;
                log_message_always(p_mform, L"Transfer was stopped by user at ", now.wc_str());
                return;
            }
        }
        // Undoes the switch set by gm_set_sas_formats_options, also when that method failed or no
        // variable was selected, so the next transfer does not start with value labels turned on.
        QX_SetOption(env, QXO_SAS_FORMATS_ON, 0, nullptr);
    }
    if (name_rc == 0)
        encoding_summary(p_mform);
    log_transfer_end(p_mform);
    if (i_close_pending) {
        // A request to close that came in earlier is carried out now. The flag is cleared first so
        // that it acts once, and CallAfter delays the closing until this handler has returned and
        // no longer uses the window.
        i_close_pending = 0;
        p_mform->CallAfter([p_mform] { p_mform->Close(); });
    }
}

// Writes the text of the Log page to the file named there. The name is expanded in place, so the
// existence test, the question and the messages all use the final path. An existing file is
// replaced once the user agrees.
void gm_save_log_as(Dravonel10 *p_mform)
{
    wxString name = p_mform->m_p_textctrl25->GetValue();
    if (name.empty()) {
        show_error_no_window(p_mform, L"Output file was not selected, the path for storing log file is not defined.");
        return;
    }
    if (gm_expand_macros(p_app->wxs_in_spec, p_app->wxs_out_spec, &name) < 0)
        return;
    if (wxFileName::FileExists(name)) {
        wxBell();
        if (gm_message_box(wxString::Format(_("The log file: %s exists.\nIs it ok to overwrite it?"), name),
                           wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, p_mform) != wxYES)
            return;
    }
    if (write_utf8_file(name, p_mform->m_p_tctrl_log->GetValue(), false))
        show_info(p_mform, L"Your log file was written to: %s", name.wc_str());
    else
        show_error(p_mform, L"Could not create %s. Please check the name or whether it is in use", name.wc_str());
}

// Writes the collected user log, not the text of the Log page, when automatic logging is on. Where
// the option page's controls do not exist, the file name and the overwrite mode come from the
// stored options instead.
void gm_save_transfer_log(Dravonel10 *p_mform)
{
    if (p_mform == nullptr || gui_option_table[GOR_AUTO_LOG].value == 0)
        return;
    wxString name = p_mform->m_p_textctrl1 != nullptr ? p_mform->m_p_textctrl1->GetValue()
                                                      : gui_bound_text(*gui_option_by_name("alog-name"));
    if (name.empty()) {
        show_error_no_window(p_mform, L"Output file was not selected, the path for storing log file is not defined.");
        return;
    }
    if (gm_expand_macros(p_app->wxs_in_spec, p_app->wxs_out_spec, &name) < 0)
        return;
    // Mode 0 asks before replacing an existing file, 1 replaces it without asking and 2 adds to
    // its end. Answering no leaves the file as it is, and this transfer's log is not written.
    const int mode = p_mform->m_p_choice18 != nullptr ? p_mform->m_p_choice18->GetSelection()
                                                      : gui_option_table[GOR_ALOG_OVERWRITE].value;
    if (mode == 0 && wxFileName::FileExists(name)) {
        wxBell();
        if (gm_message_box(wxString::Format(_("The file: %s exists.\nIs it ok to overwrite it?"), name),
                           wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, p_mform) != wxYES)
            return;
    }
    // Without a user log buffer the text stays empty, and the file is still created or, in mode 2,
    // left with its old content.
    wxString text;
    if (p_app->m_p_qx_UserLogBuffer != nullptr)
        text = p_app->m_p_qx_UserLogBuffer->GetBuffer();
    if (write_utf8_file(name, text, mode == 2))
        log_message(nullptr, L"Your log file was written to: %s", name.wc_str());
    else
        show_error(p_mform, L"Could not create %s. Please check the name or whether it is in use", name.wc_str());
}
