/* input_spec.cpp - the upper half of the Transfer tab: the input format, the input file (history
 * list or file dialog) or ODBC data source, the hand-over to the dictionary read, Reset, and the
 * switches that enable groups of controls. */
#include "gui/workflow/input_spec.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_lock.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/read_dictionary.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/transfer_state.h"

namespace {

// Drives the choice of an input: a format is picked, then a file or an ODBC data source, and the
// dictionary is read from it. The selected list position is turned into a row of the format table,
// and that row decides between the file path, with its history and file dialog, and the ODBC path,
// where connection parameters are passed to the engine before the read. Global flags and p_app's
// path texts carry the state between the steps. A failed file read puts the flags and controls
// back, and a reset clears them for a new start.
wxString gui_text(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? gui_bound_text(*record) : wxString();
}

// An unknown option name gives 0, which history_length turns into its default of 10.
int gui_value(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? record->value : 0;
}

bool odbc_row(int row)
{
    return row >= 0 && row < GUI_FORMAT_ROWS && gui_format_table[row].engine_code == QXF_ODBC;
}

// Wider than odbc_row: the Access formats also take the connection parameters of
// gm_set_odbc_params, though they are chosen as files and not from the list of data sources.
bool database_row(int row)
{
    if (row < 0 || row >= GUI_FORMAT_ROWS)
        return false;
    const int code = gui_format_table[row].engine_code;
    return code == QXF_ACCESS || code == QXF_ODBC || code == QXF_ACCESS2007;
}

// A missing control counts as empty. Only trailing blanks go; leading ones are kept.
wxString trimmed(const wxTextCtrl *text)
{
    wxString value = text != nullptr ? text->GetValue() : wxString();
    value.Trim(true);
    return value;
}

int history_length()
{
    const int length = gui_value("file-history_len");
    return length > 0 ? length : 10;
}

} // namespace

// The current input row must be a valid index of the format table, as it is not checked here;
// gm_open_input_dialog checks it before it comes here through gm_last_input_file.
wxString gm_history_key()
{
    return wxS("/History/") + history_format_key(wxString::FromUTF8(gui_format_table[i_in_format_row].display_name));
}

void gm_set_input_spec(Dravonel10 *p_mform, int restore)
{
    p_mform->m_p_out_member_text->SetLabel(wxEmptyString);
    if (restore > 0)
        p_mform->m_p_ch_cmb_itype->Clear();
    // in_choice_rows receives the table row for each list position. The names have to be appended
    // in the same order, since gm_on_input_type_selected uses the position to look the row up.
    const int count = list_format_rows(FORMAT_INPUT, i_in_format_row, in_choice_rows);
    const wxString stored = gui_text("sel-input-fmt");
    int found = -1;
    for (int position = 0; position < count; position++) {
        const wxString name = wxString::FromUTF8(gui_format_table[in_choice_rows[position]].display_name);
        p_mform->m_p_ch_cmb_itype->Append(name);
        // The first match wins. When the stored name is not among the listed formats, nothing is
        // selected and the format handler does not run.
        if (found < 0 && name == stored)
            found = position;
    }
    if (found >= 0) {
        p_mform->m_p_ch_cmb_itype->SetSelection(found);
        // SetSelection sends no event, so the handler is called directly to bring the rest of the
        // page in line with the restored format.
        gm_on_input_type_selected(p_mform, found, restore);
    }
}

// Switches the page to the format at a list position. A position outside the list is ignored. Any
// input that was open counts as closed afterwards, and the output types are filled again at the
// end.
void gm_on_input_type_selected(Dravonel10 *p_mform, int position, int restore)
{
    if (position < 0 || position >= static_cast<int>(p_mform->m_p_ch_cmb_itype->GetCount()))
        return;
    gm_release_option_pages(p_mform);
    if (p_mform->m_p_in_member_label->GetForegroundColour() != *wxBLACK)
        p_mform->m_p_in_member_label->SetForegroundColour(*wxBLACK);
    // The row is set before anything below runs, because the ODBC test, the connection parameters
    // and the history all depend on it.
    i_in_format_row = in_choice_rows[position];
    i_in_format_chosen = 1;
    i_input_open = 0;
    p_mform->m_p_in_status_label->SetLabel(wxEmptyString);
    p_mform->m_p_static_owner->SetLabel(wxEmptyString);
    p_mform->m_p_static_owner->Show();
    p_mform->m_p_out_encoding->SetLabel(wxEmptyString);
    gm_update_controls_state(p_mform);
    p_mform->m_p_ch_tabbox->Hide();
    p_mform->m_p_in_member_label->Hide();
    if (odbc_row(i_in_format_row)) {
        p_mform->m_p_b_open->Hide();
        p_mform->m_p_in_spec_label->SetLabel(_("ODBC Data Source:"));
        gm_set_odbc_params(p_mform, 1);
        // Side 0 means the input list here, while gm_set_odbc_params just above counts the input
        // as side 1.
        gm_fill_odbc_sources(p_mform, 0);
    } else {
        p_mform->m_p_b_open->Show();
        p_mform->m_p_in_spec_label->SetLabel(_("File Specification:"));
        gm_read_history(p_mform);
        p_mform->m_p_ch_tabbox->Clear();
    }
    gm_file_menu_follow_buttons(p_mform);
    // Showing and hiding controls does not move their neighbours; the sizer has to be laid out
    // again.
    p_mform->m_p_transfer_sizer->Layout();
    gm_fill_output_types(p_mform, restore);
}

// Takes the chosen input and reads its dictionary. With from_list 1 the file name comes from the
// history list; otherwise the caller must have put it into p_app's wxs_in_spec, as
// gm_open_input_dialog does. For files the result is that of gt_read_dict, negative on failure;
// the ODBC branch returns 0.
int gm_on_input_spec_selected(Dravonel10 *p_mform, int from_list)
{
    V1App *app = p_app;
    p_mform->m_p_ch_tabbox->Clear();
    if (odbc_row(i_in_format_row)) {
        gm_set_odbc_params(p_mform, 1);
        app->wxs_in_spec = p_mform->m_p_ch_ispec->GetStringSelection();
        gm_read_odbc_input(p_mform);
        gm_output_spec_changed(p_mform);
        return 0;
    }
    // With the output folder emptied, one left from an earlier input does not carry over to this
    // file.
    app->wxs_out_dir.clear();
    if (from_list == 1)
        app->wxs_in_spec = p_mform->m_p_ch_ispec->GetStringSelection();
    wxFileName::SplitPath(app->wxs_in_spec, &app->wxs_in_dir, &app->wxs_in_name, &app->wxs_in_ext);
    log_internal(p_mform, L"InputFile::%s:[%s]", app->wxs_in_spec.wc_str(), app->wxs_in_dir.wc_str());
    i_input_open = 1;
    gm_set_cursor(p_mform, 1);
    const int r = gt_read_dict(p_mform, 1);
    gm_set_cursor(p_mform, 0);
    // Only a file that was read enters the history, so a failed choice does not push out a useful
    // entry.
    if (r >= 0 && !app->wxs_in_spec.empty()) {
        wxChoice *history = p_mform->m_p_ch_ispec;
        int found = -1;
        // The comparison ignores case, so the same path typed in another case moves the old entry
        // up instead of adding a second one.
        for (unsigned i = 0; i < history->GetCount(); i++)
            if (history->GetString(i).IsSameAs(app->wxs_in_spec, false)) {
                found = static_cast<int>(i);
                break;
            }
        if (found < 0) {
            history->Insert(app->wxs_in_spec, 0);
            // With a limit of 10 and a full list, the insertion makes 11 entries and index 10, the
            // oldest, is deleted.
            if (static_cast<int>(history->GetCount()) > history_length())
                history->Delete(static_cast<unsigned>(history_length()));
        } else if (found > 0) {
            // The text is copied before the deletion, which would otherwise lose it. The entry
            // keeps its earlier spelling.
            const wxString entry = history->GetString(static_cast<unsigned>(found));
            history->Delete(static_cast<unsigned>(found));
            history->Insert(entry, 0);
        }
        // The file just read is at the front in all three cases: inserted, moved or already there.
        history->SetSelection(0);
        gm_output_spec_changed(p_mform);
    }
    // After a failed read the state goes back to no open input: flags cleared, Exit enabled, the
    // button labelled Transfer again and the variable controls disabled. The flags are cleared
    // before gm_update_controls_state is called.
    if (r < 0) {
        gm_release_option_pages(p_mform);
        set_status_text(p_mform, L"", 2);
        i_out_specified = 0;
        i_input_open = 0;
        i_transfer_done = 0;
        is_transfer_running = 0;
        p_mform->m_p_b_exit->Enable();
        p_mform->m_p_b_go->SetLabel(_("&Transfer"));
        gm_enable_var_controls(p_mform, false);
        gm_update_controls_state(p_mform);
    }
    return r;
}

// The folder of the newest file in the stored history, given both in dir and as the result. File0
// is the newest because gm_on_input_spec_selected keeps the latest file at the front.
// "/data/a/x.dat" gives "/data/a"; no store or no history gives an empty text.
wxString gm_last_input_file(Dravonel10 *, wxString &dir)
{
    dir.clear();
    if (p_app->m_p_config != nullptr)
        dir = p_app->m_p_config->Read(gm_history_key() + wxS("/File0"), wxString());
    if (!dir.empty())
        dir = wxFileName(dir).GetPath();
    return dir;
}

// Asks for an input file and hands it on as if it had been chosen. ODBC formats have no file to
// ask for, and an invalid row has no table entry to build the filter from.
void gm_open_input_dialog(Dravonel10 *p_mform)
{
    if (odbc_row(i_in_format_row) || i_in_format_row < 0 || i_in_format_row >= GUI_FORMAT_ROWS)
        return;
    const gui_format_entry &row = gui_format_table[i_in_format_row];
    const wxString patterns = wxString::FromUTF8(row.file_patterns);
    // A format "ABC" with the pattern "abc" gives "ABC (*.abc)|*.abc|All Files (*.*)|*.*". The
    // leading "*." is added here, so the table's text must start without it.
    const wxString wildcard = wxString::Format(wxS("%s (*.%s)|*.%s|All Files (*.*)|*.*"),
                                               wxString::FromUTF8(row.display_name), patterns, patterns);
    wxString dir;
    if (gui_value("infile-last-used") == 1)
        gm_last_input_file(p_mform, dir);
    else
        dir = gui_text("infile-user-def-path");
    // A remembered or configured folder may have been removed since; the dialog then starts in the
    // current directory.
    if (!dir.empty() && !wxDir::Exists(dir))
        dir = wxGetCwd();
    const wxString path = prompt_file_dialog(p_mform, _("Choose a file to transfer"), wildcard, dir,
                                             wxFD_OPEN);
    // Cancelling leaves the earlier input specification untouched.
    if (path.empty())
        return;
    p_app->wxs_in_spec = path;
    gm_on_input_spec_selected(p_mform, 0);
}

// Turns a list entry back into a data source name. gm_fill_odbc_sources builds entries as name, "
// - " and description, so "Sales - quarterly data" is cut at the hyphen to "Sales " and trimmed to
// "Sales". Side is 1 for the input and 2 for the output.
void gm_set_data_source(const wxString &list_text, int side)
{
    wxString name = list_text.BeforeFirst('-');
    name.Trim(true);
    const int env = p_app->i_env_handle;
    QX_DBSetParm(env, side, QXP_CONNSTR, nullptr);
    QX_DBSetParm(env, side, QXP_DATASOURCE, name.utf8_str());
    log_internal(nullptr, L"gm_set_data_source: datasource name: %s", name.wc_str());
}

// The caller must have put the selected list entry into wxs_in_spec and set the connection
// parameters first; the result is that of gt_read_dict.
int gm_read_odbc_input(Dravonel10 *p_mform)
{
    gm_set_data_source(p_app->wxs_in_spec, 1);
    return gt_read_dict(p_mform, 0);
}

/* The user name and password go to the engine only: never to a log, a message or the settings.
 * Empty texts pass nothing, so what was set before in this environment stays in force. */
void gm_set_odbc_params(Dravonel10 *p_mform, int side)
{
    // Side 1 looks at the input format, any other value at the output format. For a format that is
    // not a database nothing is passed to the engine.
    if (!database_row(side == 1 ? i_in_format_row : i_out_format_row))
        return;
    wxTextCtrl *user = nullptr, *password = nullptr, *encoding = nullptr, *statement = nullptr;
    wxCheckBox *unicode = nullptr;
    if (side == 1 && p_mform->m_p_odbc_read_panel != nullptr) {
        wxPanel_ODBC_EXT_OPT *page = p_mform->m_p_odbc_read_panel;
        user = page->m_p_odbc_uid;
        password = page->m_p_odbc_pwd;
        encoding = page->m_p_odbc_session_encoding;
        statement = page->m_p_odbc_sql_statement;
        unicode = page->m_p_odbc_use_unicode;
    } else if (side == 2 && p_mform->m_p_odbc_write_panel != nullptr) {
        wxPanel_ODBC_EXT_OPT_OUT *page = p_mform->m_p_odbc_write_panel;
        user = page->m_p_odbc_uid;
        password = page->m_p_odbc_pwd;
        encoding = page->m_p_odbc_session_encoding;
        statement = page->m_p_odbc_sql_statement;
        unicode = page->m_p_odbc_use_unicode;
    } else {
        return;
    }
    const int env = p_app->i_env_handle;
    const wxString sql = trimmed(statement);
    if (!sql.empty())
        QX_DBSetParm(env, side, QXP_EXEC_SQL, sql.utf8_str());
    // Three cases: with Unicode ticked the mode is "wide" and the encoding box is not consulted;
    // unticked with an empty box it is "wide" too, with a null encoding; unticked with a name in
    // the box, that name is passed and the mode is "multibyte".
    if (unicode == nullptr || !unicode->GetValue()) {
        const wxString set = trimmed(encoding);
        if (set.empty()) {
            QX_DBSetParm(env, side, QXP_ENCODING, nullptr);
            QX_DBSetParm(env, side, QXP_CHAR_MODE, "wide");
        } else {
            QX_DBSetParm(env, side, QXP_ENCODING, set.utf8_str());
            QX_DBSetParm(env, side, QXP_CHAR_MODE, "multibyte");
        }
    } else {
        QX_DBSetParm(env, side, QXP_CHAR_MODE, "wide");
    }
    const wxString name = trimmed(user);
    if (!name.empty())
        QX_DBSetParm(env, side, QXP_USER, name.utf8_str());
    const wxString secret = trimmed(password);
    if (!secret.empty())
        QX_DBSetParm(env, side, QXP_PASSWORD, secret.utf8_str());
}

// Fills the input (side 0) or output (side 1) list with the data sources the engine reports and
// selects the one used last. The engine calls count sides from 1, hence side + 1.
void gm_fill_odbc_sources(Dravonel10 *p_mform, int side)
{
    wxString last;
    if (side == 0) {
        p_mform->m_p_ch_ispec->Clear();
        if (p_app->m_p_config != nullptr)
            last = p_app->m_p_config->Read(wxS("/Gen_Pref/LastReadODBC"), wxString());
    } else {
        p_mform->m_p_ch_ospec->Clear();
        if (p_app->m_p_config != nullptr)
            last = p_app->m_p_config->Read(wxS("/Gen_Pref/LastWriteODBC"), wxString());
    }
    const int env = p_app->i_env_handle;
    const int n = QX_DBReadSourcesEx(env, QXF_ODBC, side + 1);
    // The engine's own message is preferred; the fixed text appears only when it gives none. The
    // list stays empty in both cases.
    if (n < 1) {
        const char *message = QX_GetErrorMsg(env);
        if (message != nullptr && *message != '\0')
            show_error_no_window(p_mform, L"%s", wxString::FromUTF8(message).wc_str());
        else
            show_error_no_window(p_mform, L"No ODBC Datasources are defined");
        return;
    }
    int selected = -1;
    for (int i = 0; i < n; i++) {
        char name[256] = {}, description[256] = {};
        if (QX_DBGetSourceEx(env, i, name, sizeof name, description, sizeof description, side + 1) != 0)
            continue;
        const wxString entry = wxString::FromUTF8(name) + wxS(" - ") + wxString::FromUTF8(description);
        // The position comes from Append and not from i, since skipped sources make them differ:
        // if source 0 cannot be read, source 1 lands at position 0.
        const int at = side == 0 ? p_mform->m_p_ch_ispec->Append(entry) : p_mform->m_p_ch_ospec->Append(entry);
        // The stored text is the whole entry with its description, as gm_save_output_paths wrote
        // it, so a changed description no longer matches and the first entry is selected.
        if (selected < 0 && entry == last)
            selected = at;
    }
    if (selected < 0)
        selected = 0;
    if (side == 0 && p_mform->m_p_ch_ispec->GetCount() > 0)
        p_mform->m_p_ch_ispec->SetSelection(selected);
    if (side == 1 && p_mform->m_p_ch_ospec->GetCount() > 0)
        p_mform->m_p_ch_ospec->SetSelection(selected);
}

// Brings the page back to the state before an input was chosen. The chosen format rows stay, so
// the lists can be refilled for the same formats.
void gm_reset_input(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    gm_release_option_pages(p_mform);
    i_case_counter = 0;
    i_out_format_chosen = 1;
    i_in_format_chosen = 1;
    i_out_specified = 0;
    i_input_open = 0;
    p_mform->m_p_in_member_label->Hide();
    p_mform->m_p_ch_tabbox->Hide();
    p_mform->m_p_out_member_label->Hide();
    p_mform->m_p_textctrl11->Hide();
    p_mform->m_p_static_owner->SetLabel(wxEmptyString);
    p_mform->m_p_static_owner->Show();
    p_mform->m_p_in_status_label->SetLabel(wxEmptyString);
    // ChangeValue, unlike SetValue, sends no text event, so clearing these boxes does not set off
    // their handlers.
    p_mform->m_p_textctr_quick_select->ChangeValue(wxEmptyString);
    p_mform->m_p_textctr_quick_change->ChangeValue(wxEmptyString);
    p_mform->m_p_choice_var_type->SetSelection(wxNOT_FOUND);
    for (int field = 0; field < 3; field++)
        set_status_text(p_mform, L"", field);
    // The user's filter survives a reset when the preserve box is ticked; otherwise only the bare
    // keyword "where" is left.
    if (!p_mform->m_p_observ_panel->m_p_preserve_where->GetValue())
        p_mform->m_p_observ_panel->m_p_where_text->ChangeValue(wxS("where"));
    const bool odbc_in = odbc_row(i_in_format_row);
    // The list of ODBC sources comes from the engine and not from a history, so it is kept; the
    // file list is emptied and read again below.
    if (!odbc_in)
        p_mform->m_p_ch_ispec->Clear();
    if (odbc_row(i_out_format_row))
        p_mform->m_p_ch_ospec->ChangeValue(wxEmptyString);
    else
        p_mform->m_p_ch_ospec->Clear();
    if (!odbc_in)
        gm_read_history(p_mform);
    p_mform->m_p_ch_ospec->ChangeValue(wxEmptyString);
    p_mform->m_p_ch_var_list->SetSelection(wxNOT_FOUND);
    p_mform->m_p_ch_var_list->Clear();
    p_mform->m_p_observ_panel->m_p_var_list->Clear();
    gm_enable_var_controls(p_mform, false);
    gm_enable_input_controls(p_mform, true);
    i_transfer_done = 0;
    is_out_from_dialog = 0;
    // Called once the transfer and input flags have their reset values, so that the controls are
    // not set from the old ones.
    gm_update_controls_state(p_mform);
    i_current_var = -1;
    p_mform->m_p_textctr_quick_select->ChangeValue(wxEmptyString);
    p_mform->m_p_textctr_quick_change->ChangeValue(wxEmptyString);
    p_mform->m_p_choice_var_type->SetSelection(wxNOT_FOUND);
    if (p_mform->m_p_checkbox17 != nullptr)
        p_mform->m_p_checkbox17->SetValue(false);
    gm_reset_value_labels(p_mform);
    // The path parts of the last input and output are dropped, so they cannot be taken for those
    // of the next file.
    app->wxs_in_dir.clear();
    app->wxs_in_name.clear();
    app->wxs_in_ext.clear();
    app->wxs_out_dir.clear();
    app->wxs_out_name.clear();
    app->wxs_out_ext.clear();
    p_mform->m_p_in_encodings->SetLabel(wxEmptyString);
    p_mform->m_p_out_encoding->SetLabel(wxEmptyString);
    p_mform->wxs_checked_out_name.clear();
}

// Despite its name it covers the output side as well: both format lists, both specifications and
// the member controls are switched together.
void gm_enable_input_controls(Dravonel10 *p_mform, bool enable)
{
    p_mform->m_p_ch_cmb_itype->Enable(enable);
    p_mform->m_p_ch_cmb_otype->Enable(enable);
    p_mform->m_p_ch_ispec->Enable(enable);
    p_mform->m_p_ch_ospec->Enable(enable);
    p_mform->m_p_ch_tabbox->Enable(enable);
    p_mform->m_p_textctrl11->Enable(enable);
}

// The text box is emptied whether the controls are being enabled or disabled; only the type
// buttons follow the argument.
void gm_enable_var_controls(Dravonel10 *p_mform, bool enable)
{
    p_mform->m_p_textctrl12->ChangeValue(wxEmptyString);
    for (wxRadioButton *button :
         {p_mform->m_p_rdb_type_string, p_mform->m_p_rdb_type_byte, p_mform->m_p_rdb_type_int,
          p_mform->m_p_rdb_type_long, p_mform->m_p_rdb_type_float, p_mform->m_p_rdb_type_double,
          p_mform->m_p_rdb_type_date, p_mform->m_p_rdb_type_date_time, p_mform->m_p_rdb_type_time})
        button->Enable(enable);
}

