/* output_spec.cpp - the lower half of the Transfer tab: the output format, the output name
 * proposed whenever the input or the output format changes, its case and character checks, the
 * output file dialog, the member or table text, and the history of output folders. */
#include "gui/workflow/output_spec.h"

#include <algorithm>
#include <initializer_list>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/regex.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/output1_panel.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/transfer_state.h"
#include "gui/workflow/variables_page.h"

namespace {

// A name without a record reads as 0, so the mode tests below treat a missing option like mode 0:
// no case change, but forbidden characters and blanks are replaced.
int gui_value(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? record->value : 0;
}

// Returns a copy of the record's bound text. A missing record gives an empty string, which callers
// can't tell from an option left empty.
wxString gui_text(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr ? gui_bound_text(*record) : wxString();
}

// Looks the row up again on each call, so code that has just set i_out_format_row sees the new
// format at once. The index is not checked here.
const gui_format_entry &out_row()
{
    return gui_format_table[i_out_format_row];
}

// One character above code 127 is enough. The case conversion, the forbidden-character replacement
// and the blank replacement each leave such a name as it is.
bool has_high_characters(const wxString &text)
{
    for (wxUniChar c : text)
        if (c.GetValue() > 127)
            return true;
    return false;
}

// A relative dir is completed from the working directory, and the result has forward slashes, so
// paths built here can be compared as text in gm_fill_output_spec_list.
wxString full_path(const wxString &dir, const wxString &name, const wxString &ext)
{
    wxFileName file(dir, name, ext);
    file.MakeAbsolute();
    wxString path = file.GetFullPath();
    return path_to_slashes(path);
}

} // namespace

// Changes the caller's string and also returns a copy of it, so it can stand as a statement or
// inside a call. The argument must be a variable, not a temporary.
wxString path_to_slashes(wxString &path)
{
    path.Replace(wxS("\\"), wxS("/"));
    return path;
}

// out_choice_rows is the key to the choice: entry n of the control stands for row
// out_choice_rows[n] of gui_format_table. Both are refilled together here, and
// gm_on_output_type_selected relies on their having the same order.
void gm_fill_output_types(Dravonel10 *p_mform, int restore)
{
    wxChoice *choice = p_mform->m_p_ch_cmb_otype;
    choice->Clear();
    const int count = list_format_rows(FORMAT_OUTPUT, i_in_format_row, out_choice_rows);
    for (int position = 0; position < count; position++)
        choice->Append(wxString::FromUTF8(gui_format_table[out_choice_rows[position]].display_name));
    // The option holds a display name, not a row number, so the offered rows are searched by their
    // text.
    const wxString stored = gui_text("sel-output-fmt");
    bool chosen = false;
    if (restore > 0) {
        for (int position = 0; position < count; position++)
            if (wxString::FromUTF8(gui_format_table[out_choice_rows[position]].display_name) == stored) {
                i_out_format_row = out_choice_rows[position];
                choice->SetSelection(position);
                i_out_format_chosen = 1;
                // SetSelection sends no event in wxWidgets, so the work of a user's choice has to
                // be started by hand: labels, proposed name and version text.
                gm_on_output_type_selected(p_mform, position);
                chosen = true;
                break;
            }
    }
    /* When the stored format is not offered: the current output row, failing that the first format
     * offered. The choice never stands empty, and the row it shows is the row a transfer writes. */
    if (!chosen) {
        // With offered rows 4, 9 and 12 and current row 9, shown becomes 1. If the current row's
        // name is not among them, shown stays -1 and then becomes 0, so row 4 is taken.
        int shown = -1;
        for (int position = 0; position < count; position++)
            if (strcmp(gui_format_table[out_choice_rows[position]].display_name, out_row().display_name) == 0) {
                shown = position;
                break;
            }
        if (shown < 0 && count > 0)
            shown = 0;
        // This path sets the selection and the row but doesn't go through
        // gm_on_output_type_selected: no name is proposed, and i_out_format_chosen keeps its
        // value. With no format offered, the row stays too.
        if (shown >= 0) {
            choice->SetSelection(shown);
            i_out_format_row = out_choice_rows[shown];
        }
    }
}

// Takes a position in the choice, not a table row. A position outside the list, such as
// wxNOT_FOUND, changes nothing. The row is stored first because out_row() and the functions called
// below read it.
void gm_on_output_type_selected(Dravonel10 *p_mform, int position)
{
    if (position < 0 || position >= static_cast<int>(p_mform->m_p_ch_cmb_otype->GetCount()))
        return;
    i_out_format_row = out_choice_rows[position];
    i_out_format_chosen = 1;
    if (out_row().engine_code == QXF_ODBC) {
        // ODBC output goes to a data source instead of a file, so the sources are listed and the
        // file button is hidden. The argument 2 stands against the 1 that gt_set_read_options
        // passes for the input.
        gm_set_odbc_params(p_mform, 2);
        gm_fill_odbc_sources(p_mform, 1);
        p_mform->m_p_out_spec_label->SetLabel(_("ODBC Data Source:"));
        p_mform->m_p_b_out_save->Hide();
    } else {
        p_mform->m_p_b_out_save->Show();
        p_mform->m_p_out_spec_label->SetLabel(_("File Specification:"));
    }
    // Runs after the button has been shown or hidden above, and the sizer must then be laid out
    // again, since hiding a control does not by itself close the gap.
    gm_file_menu_follow_buttons(p_mform);
    p_mform->m_p_transfer_sizer->Layout();
    gm_output_spec_changed(p_mform);
    gm_show_output_version(p_mform);
}

// Finds a base name, checks it, picks a folder and extension, fills the specification box, then
// sets the member or table text. It depends on i_in_format_row, i_out_format_row and the input
// name parts, so those must be set before the call.
void gm_output_spec_changed(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const int env = app->i_env_handle;
    const int out_code = out_row().engine_code;
    // Triple-S input is treated as having no members here, so its output is named after the input
    // and not after an entry of the member list.
    const bool members = QX_FormatHasMembers(env) != 0 && gui_format_table[i_in_format_row].engine_code != QXF_TRIPLE_S;
    wxString base;
    if (members) {
        const int chosen = p_mform->m_p_ch_tabbox->GetSelection();
        // Without a selected member there is nothing to name the output after. The earlier
        // specification and the two flags set at the end stay as they were.
        if (chosen < 0)
            return;
        // The member replaces wxs_in_name as well, so the file name, the entries for other folders
        // and the table text all follow the chosen member.
        base = app->wxs_in_name = p_mform->m_p_ch_tabbox->GetString(static_cast<unsigned>(chosen));
        log_internal(p_mform, L"%s:\t%s", gm_member_word(i_in_format_row).wc_str(), base.wc_str());
    } else {
        // For ODBC output the box is neither cleared here nor filled below, so its contents stay.
        if (out_code != QXF_ODBC)
            p_mform->m_p_ch_ospec->Clear();
        base = app->wxs_in_name;
    }
    if (out_code != QXF_ODBC) {
        // The check may change base, for example by putting '_' for a forbidden character. A name
        // refused under the SAS rules comes back unchanged and is still proposed after the
        // message.
        if (!base.empty())
            gm_check_out_file_name(p_mform, &base);
        // A name is proposed as long as the user has not picked a file in the dialog. Once
        // is_out_from_dialog is 1, the picked file is kept when the input or format changes.
        if (!base.empty() && is_out_from_dialog == 0) {
            app->wxs_out_ext = wxString::FromUTF8(out_row().default_ext);
            // Setting 1 takes the first folder of the history if there is one, and setting 2 the
            // folder the user defined. In other cases wxs_out_dir stays as it is, and when it is
            // empty the branch below uses the input's folder.
            const int settings = gui_value("outfile-settings");
            if (settings == 1 && p_mform->m_p_output_paths != nullptr && !p_mform->m_p_output_paths->IsEmpty() &&
                !(*p_mform->m_p_output_paths)[0].empty())
                app->wxs_out_dir = (*p_mform->m_p_output_paths)[0];
            else if (settings == 2)
                app->wxs_out_dir = gui_text("outfile-user-def-path");
            if (!app->wxs_out_dir.empty()) {
                gm_convert_out_name_case(&app->wxs_out_dir, &base, &app->wxs_out_ext);
                const wxString spec = full_path(app->wxs_out_dir, base, app->wxs_out_ext);
                gm_fill_output_spec_list(p_mform, spec, app->wxs_out_dir, app->wxs_in_name, app->wxs_out_ext);
            } else {
                // The output goes beside the input, or into the working directory when the input
                // has no folder. The folder is held in a local copy and wxs_out_dir stays empty,
                // so the next proposal follows the input again.
                wxString dir = app->wxs_in_dir.empty() ? wxGetCwd() : app->wxs_in_dir;
                gm_convert_out_name_case(&dir, &base, &app->wxs_out_ext);
                wxString spec;
                gm_join_out_spec(dir, base, app->wxs_out_ext, &spec);
                gm_fill_output_spec_list(p_mform, path_to_slashes(spec), app->wxs_in_dir, app->wxs_in_name,
                                         app->wxs_out_ext);
            }
        } else if (is_out_from_dialog == 1) {
            // The first entry is the picked path as stored in wxs_out_spec. The converted parts
            // serve to build the entries for the other folders.
            gm_convert_out_name_case(&app->wxs_out_dir, &app->wxs_out_name, &app->wxs_out_ext);
            gm_fill_output_spec_list(p_mform, app->wxs_out_spec, app->wxs_out_dir, app->wxs_out_name,
                                     app->wxs_out_ext);
        } else if (base.empty()) {
            p_mform->m_p_ch_ospec->Clear();
        }
    }
    // Formats with named members get a text field for the name, labelled "Member:" for SAS
    // transport and "Table:" for the rest. Triple-S is left out, as on the input side.
    if ((out_row().flags & FMT_MEMBERS) && out_code != QXF_TRIPLE_S) {
        p_mform->m_p_textctrl11->Show();
        p_mform->m_p_out_member_label->Show();
        p_mform->m_p_out_member_label->SetLabel(out_code == QXF_SAS_XPORT ? _("Member:") : _("Table:"));
        p_mform->m_p_transfer_sizer->Layout();
        wxString table = members && p_mform->m_p_ch_tabbox->GetSelection() >= 0
                             ? p_mform->m_p_ch_tabbox->GetStringSelection()
                             : app->wxs_in_name;
        // Works on a local copy, so blanks replaced in the table name do not reach wxs_in_name.
        // ChangeValue then sets the field without sending a text event.
        gm_sub_blanks(p_mform, &table);
        p_mform->m_p_textctrl11->ChangeValue(table);
    } else {
        p_mform->m_p_textctrl11->Hide();
        p_mform->m_p_out_member_label->Hide();
        // The hidden field is given the input name too, so it does not keep a table name from an
        // earlier format.
        p_mform->m_p_textctrl11->ChangeValue(app->wxs_in_name);
    }
    // Both lists are drawn from the variables of the current input, so they are filled again
    // whenever the member or format changes.
    if (out_code == QXF_RATS)
        gm_fill_rats_date_vars(p_mform);
    else if (out_code == QXF_GRETL)
        gm_fill_gretl_vars(p_mform);
    // Set before gm_update_controls_state so that the controls see them. gm_after_member_choice
    // also tests i_out_format_chosen before it proposes a new name.
    i_out_format_chosen = 1;
    i_out_specified = 1;
    gm_update_controls_state(p_mform);
}

namespace {
/* Fills choice with the names of the input's variables whose target type is one of types; the
 * first is selected. */
void fill_variables_of_types(wxChoice *choice, std::initializer_list<int> types)
{
    if (choice == nullptr)
        return;
    const int env = p_app->i_env_handle;
    choice->Clear();
    // After a failed read i_n_vars can be 0 or negative. The loop then does not run and the choice
    // is left empty.
    for (int var = 0; var < i_n_vars; var++) {
        const int type = QX_GetTType(env, var);
        if (std::find(types.begin(), types.end(), type) == types.end())
            continue;
        // Skipped variables make a position in the choice differ from the variable's index: with
        // dates at variables 1 and 3, variable 3 stands at position 1. Look the choice up by name,
        // not by position.
        const char *name = QX_GetVarName(env, var);
        if (name != nullptr)
            choice->Append(wxString::FromUTF8(name));
    }
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
}
} // namespace

// Chooses by the target type the engine reports at the time of the call, so the list shows type
// changes no earlier than the next fill.
void gm_fill_rats_date_vars(Dravonel10 *p_mform)
{
    fill_variables_of_types(p_mform->m_p_ch_var_date_list, {QXT_DATE, QXT_TIME, QXT_DATETIME});
}

void gm_fill_gretl_vars(Dravonel10 *p_mform)
{
    fill_variables_of_types(p_mform->m_p_ch_opt_gretl_out_var_name, {QXT_STRING, QXT_DATE, QXT_TIME, QXT_DATETIME});
}

// Shows, beside the output format, the version or data representation set on the output page. The
// label is emptied for formats without one and while the page does not exist.
void gm_show_output_version(Dravonel10 *p_mform)
{
    qx_wxPanel_output1 *page = p_mform->m_p_output1_panel;
    wxString text;
    const uint32_t flags = out_row().flags;
    if (page != nullptr) {
        if (flags & FMT_SAS_DATA_REP) {
            // The label keeps what follows the first '-' of the entry. An entry without '-' gives
            // an empty text.
            text = page->m_p_sas_data_rep->GetStringSelection().AfterFirst('-');
            text.Trim(true);
        } else if (flags & FMT_STATA_VERSION) {
            text = page->m_p_stata_version->GetStringSelection();
        } else if (out_row().engine_code == QXF_SPSS) {
            text = page->m_p_spss_version->GetStringSelection();
        }
    }
    p_mform->m_p_out_member_text->SetLabel(text);
}

// Puts spec first and selects it, then offers the same file name in the other folders of the
// history. An empty spec leaves the box empty and wxs_out_spec unchanged.
void gm_fill_output_spec_list(Dravonel10 *p_mform, const wxString &spec, const wxString &dir,
                              const wxString &name, const wxString &ext)
{
    wxComboBox *box = p_mform->m_p_ch_ospec;
    box->Clear();
    if (spec.empty())
        return;
    box->Append(spec);
    p_app->wxs_out_spec = spec;
    if (p_mform->m_p_output_paths != nullptr) {
        for (wxString &entry : *p_mform->m_p_output_paths) {
            // Skips the folder that spec already stands for, before any path is built for it.
            if (entry == dir)
                continue;
            // Fresh copies for each folder, because the conversion changes its arguments. The
            // entry is passed by address, so the folder kept in the history gets forward slashes
            // too.
            wxString n = name, e = ext;
            gm_convert_out_name_case(&entry, &n, &e);
            const wxString other = full_path(entry, n, e);
            bool present = false;
            // Compared without regard to case, so D:/Out/a.csv and d:/out/A.CSV count as one.
            // Entries added earlier in this loop are covered as well.
            for (unsigned i = 0; i < box->GetCount(); i++)
                present = present || box->GetString(i).IsSameAs(other, false);
            if (!present)
                box->Append(other);
        }
    }
    box->SetSelection(0);
}

// A dir that begins with two slashes of either kind, as network paths do, gets one more slash in
// front of what wxFileName builds. Unlike full_path, this keeps a relative path relative and
// leaves the separators alone, so callers pass the result to path_to_slashes.
wxString gm_join_out_spec(const wxString &dir, const wxString &name, const wxString &ext, wxString *spec)
{
    spec->clear();
    wxFileName file(dir, name, ext);
    if (dir.StartsWith(wxS("//")) || dir.StartsWith(wxS("\\\\")))
        *spec = wxS("/") + file.GetFullPath();
    else
        *spec = file.GetFullPath();
    return *spec;
}

// Turns the text of the box back into folder, name and extension: "/data/run.1.csv" gives "/data",
// "run.1" and "csv". The case option applies to typed names too. An empty box leaves the stored
// parts alone, and the box's own text isn't rewritten.
void gm_refresh_output_spec(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const wxString text = p_mform->m_p_ch_ospec->GetValue();
    if (text.empty())
        return;
    wxFileName::SplitPath(text, &app->wxs_out_dir, &app->wxs_out_name, &app->wxs_out_ext);
    gm_convert_out_name_case(&app->wxs_out_dir, &app->wxs_out_name, &app->wxs_out_ext);
    wxString spec;
    gm_join_out_spec(app->wxs_out_dir, app->wxs_out_name, app->wxs_out_ext, &spec);
    app->wxs_out_spec = path_to_slashes(spec);
}

void gm_convert_out_name_case(wxString *dir, wxString *name, wxString *ext)
{
    const int mode = gui_value("convert-output-file-names");
    if (mode != 0 && !has_high_characters(*name)) {
        if (mode == 1) {
            // Mode 1 touches the extension alone, and not when the name has no small letters:
            // "Sales" with "CSV" gets "csv", while "SALES" or "2020" keeps "CSV".
            if (!ext->empty() && *name != name->Upper())
                *ext = ext->Lower();
        } else if (mode == 2) {
            *name = name->Lower();
            *ext = ext->Lower();
        } else if (mode == 3) {
            *name = name->Upper();
            *ext = ext->Upper();
        }
    }
    // Done in all modes and for non-ASCII names too, so callers can count on forward slashes in
    // dir.
    path_to_slashes(*dir);
}

// Tests the SAS naming rules first and forbidden characters second. A name that fails the first
// test skips the second and stays unchanged, so 21754 is not mixed with a count.
int gm_check_out_file_name(Dravonel10 *p_mform, wxString *name)
{
    int r = 0;
    if (gm_is_sas_format(out_row().engine_code)) {
        static const wxRegEx sas_name(wxS("^[_a-zA-Z][_0-9a-zA-Z]*$"));
        // "2020sales" fails for its leading digit and "_2020sales" passes. An empty name fails
        // too, because the pattern needs a first character.
        if (name->length() > 32 || !sas_name.Matches(*name)) {
            r = 21754;
            log_internal(nullptr, L"gm_check_out_file_name : the SAS file name is invalid");
            gm_message_box(
                _("Your output file name does not conform to SAS conventions, therefore\nSAS may not be able to "
                  "open or process it. Please modify the name,\nbut not the extension, so it conforms to the "
                  "following rules. The\nfirst character must be a letter (A-Z) or an underscore. "
                  "Subsequent\ncharacters may be letters, digits or underscores. Blanks are not\npermitted and "
                  "the name should not be longer 32 characters."),
                wxS("Dravonel 12"), wxOK | wxICON_ERROR, nullptr);
            log_error(p_mform, L"Invalid name of the SAS output file - '%s'", name->wc_str());
        }
    }
    // Mode 1 leaves the name alone, mode 2 gives advice without changing it, and other values
    // replace. A non-ASCII name is logged and passes with result 0.
    const int mode = gui_value("process-invalid-chars-in-filename");
    if (r == 0 && mode != 1) {
        if (has_high_characters(*name)) {
            log_internal(nullptr, L"gm_check_out_file_name : the file name is not ASCII");
        } else {
            const wxString old = *name;
            bool replaced = false;
            for (wxUniChar c : p_app->wxForbChars) {
                if (name->Find(c) == wxNOT_FOUND)
                    continue;
                // Counts different characters, not places: with ':' and '*' forbidden, "a:b:c*d"
                // becomes "a_b_c_d" and r is 2. Mode 2 stops at the first one found, so there r is
                // at most 1.
                r++;
                if (mode == 2) {
                    show_info_advice(p_mform,
                                     L"The output file name %s contains the forbidden characters. You might want to "
                                     L"replace them, because the transfer will fail.",
                                     name->wc_str());
                    break;
                }
                name->Replace(wxString(c), wxS("_"));
                replaced = true;
            }
            // Recorded for each ASCII name that gets this far, whether it was changed or not.
            p_mform->wxs_checked_out_name = *name;
            if (replaced)
                show_info_advice(p_mform,
                                 L"The output file name '%s' has been modified '%s' as it contained forbidden characters.",
                                 old.wc_str(), name->wc_str());
        }
    }
    if (r != 0 && r == 21754)
        log_internal(nullptr, L"gm_check_out_file_name : the file name was left intact");
    else if (mode == 1)
        log_internal(nullptr, L"gm_check_out_file_name : the file name was left intact");
    return r;
}

// Mode 1 and non-ASCII names return 0 with the text untouched. Otherwise mode 2 gives advice and
// other modes put '_' for each blank.
int gm_sub_blanks(Dravonel10 *p_mform, wxString *table)
{
    const int mode = gui_value("process-spaces-in-tablename");
    if (mode == 1) {
        log_internal(nullptr, L"gm_sub_blanks : the file name was left intact");
        return 0;
    }
    if (has_high_characters(*table)) {
        log_internal(nullptr, L"gm_sub_blanks : the file name is not ASCII");
        return 0;
    }
    // Blanks at the end are dropped before the test and do not count: "Q1 data " becomes "Q1
    // data", then "Q1_data" with result 1. This trimming happens in mode 2 as well.
    table->Trim(true);
    int r = 0;
    if (table->Contains(wxS(" "))) {
        r = 1;
        if (mode == 2) {
            show_info_advice(p_mform, L"The output table name '%s' contains blanks. You might want to replace them.",
                             table->wc_str());
        } else {
            show_info_advice(p_mform, L"The table name: '%s' has blanks, they will be replaced by '_'.",
                             table->wc_str());
            table->Replace(wxS(" "), wxS("_"));
        }
        p_mform->wxs_checked_table_name = *table;
    }
    return r;
}

void gm_output_file_dialog(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const gui_format_entry &row = out_row();
    // wxWidgets reads this as pairs of description and pattern separated by '|'. The first pair
    // filters on the default extension, the second shows all files.
    const wxString wildcard = wxString::Format(wxS("%s (*.%s)|*.%s|All Files (*.*)|*.*"),
                                               wxString::FromUTF8(row.display_name),
                                               wxString::FromUTF8(row.file_patterns),
                                               wxString::FromUTF8(row.default_ext));
    // Picks the starting folder by the same option as gm_output_spec_changed, but begins with the
    // input's folder when neither setting applies.
    const int settings = gui_value("outfile-settings");
    wxString dir = app->wxs_in_dir;
    if (settings == 1 && p_mform->m_p_output_paths != nullptr && !p_mform->m_p_output_paths->IsEmpty() &&
        !(*p_mform->m_p_output_paths)[0].empty())
        dir = (*p_mform->m_p_output_paths)[0];
    else if (settings == 2)
        dir = gui_text("outfile-user-def-path");
    app->wxs_out_dir = dir;
    wxString path = prompt_file_dialog(p_mform, _("Choose a file to save"), wildcard, dir, wxFD_SAVE);
    // A cancelled dialog returns an empty path. The earlier file stays in wxs_out_spec, while
    // wxs_out_dir has already taken the starting folder.
    if (path.empty())
        return;
    // Must be set before gm_output_spec_changed, which would otherwise propose a name over the one
    // just picked.
    is_out_from_dialog = 1;
    wxString folder;
    wxFileName::SplitPath(path, &folder, &app->wxs_out_name, &app->wxs_out_ext);
    app->wxs_out_dir = folder;
    app->wxs_out_spec = path_to_slashes(path);
    i_out_specified = 1;
    // Called here as well because gm_output_spec_changed returns before its own call when no
    // member is selected.
    gm_update_controls_state(p_mform);
    gm_output_spec_changed(p_mform);
}

// Drops what belonged to the previous variables. Both gt_read_dict and gm_read_dictionary call it
// before reading, so a failed read does not leave old labels on show.
void gm_reset_value_labels(Dravonel10 *p_mform)
{
    p_mform->i_value_labels_state = -2;
    gv_refresh_var_lists(p_mform);
    p_mform->m_p_l_vlab_br->Clear();
    p_mform->m_p_l_vlab_br->Disable();
    p_mform->m_p_l_vlab_br->SetBackgroundColour(p_mform->m_p_checkbox10->GetBackgroundColour());
    p_mform->m_p_value_labels_box->GetStaticBox()->SetLabel(_("Value labels"));
    is_selection_changed = 0;
    p_mform->wxs_gen_prog_name.clear();
    p_mform->i_gen_prog_mode = 0;
    p_mform->m_gen_prog_lines.Clear();
}

