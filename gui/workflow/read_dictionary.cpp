/* read_dictionary.cpp - the dictionary read: whatever the engine has open is closed, the option
 * controls go into the option tables and the store, the reading options go to the engine, the
 * input is opened, its members or pages are listed, the dictionary of the first (or chosen) one
 * is read and every variable is selected. Runs on the GUI thread with the window blocked. */
#include "gui/workflow/read_dictionary.h"

#include <cstring>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_lock.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/transfer_state.h"
#include "gui/workflow/variables_page.h"

namespace {

// Reads the current row on each call, so the result follows i_in_format_row. The index is not
// checked here.
int in_code()
{
    return gui_format_table[i_in_format_row].engine_code;
}

// The page, table or member name from the option table. It is current only after
// gm_transfer_DataFromWindow has copied the controls, and an empty result means that no name was
// asked for.
wxString in_table_text()
{
    option_record *record = gui_option_by_name("in-table");
    return record != nullptr ? gui_bound_text(*record) : wxString();
}

// These codes share two special cases: the cell range passed on in gt_set_input_options and the
// fixed "UNICODE" label in gt_read_dict.
bool is_excel(int code)
{
    return code == QXF_EXCEL || code == QXF_EXCEL97 || code == QXF_EXCEL2007;
}

// For these formats the members are tables or views and may have owners, so the listing asks the
// engine for both. Other formats skip those questions.
bool is_database(int code)
{
    return code == QXF_ACCESS || code == QXF_ODBC || code == QXF_ACCESS2007;
}

/* The character-set label of a side: "UNICODE" for any UTF name, else the name in capitals;
 * an empty answer leaves the label. */
void show_charset(wxStaticText *label, int side)
{
    // The buffer starts zeroed, so a call that writes nothing counts as an empty answer. The side
    // is passed by address, which is why it is copied first.
    char name[100] = {};
    int which = side;
    if (QX_GetDatasetInfo(p_app->i_env_handle, QXI_CHARSET_NAME, &which, name, sizeof name) != 0 ||
        name[0] == '\0')
        return;
    // Capitals come first so that the search finds any spelling: "utf-8" becomes "UTF-8" and shows
    // as "UNICODE", while "windows-1252" shows as "WINDOWS-1252".
    const wxString text = wxString::FromUTF8(name).Upper();
    label->SetLabel(text.Contains(wxS("UTF")) ? wxString(wxS("UNICODE")) : text);
}

void show_read_error(Dravonel10 *p_mform)
{
    // The engine's text is passed as an argument for %s and not as the format, so a percent sign
    // in it is printed as it is.
    const char *message = QX_GetErrorMsg(p_app->i_env_handle);
    if (message == nullptr || *message == '\0')
        show_transfer_error(p_mform, L"Error reading dictionary - Transfer was canceled. Please check "
                                     L"the log for additional information");
    else
        show_transfer_error(p_mform, L"Error reading dictionary - %s", wxString::FromUTF8(message).wc_str());
}

/* Whether a listed table of the database input has an owner the engine named. */
bool tables_have_owners(const Dravonel10 *p_mform)
{
    // The array does not exist until gt_fill_member_list has listed a database input for the first
    // time.
    if (p_mform->m_p_table_names == nullptr)
        return false;
    for (const wxString &owner : *p_mform->m_p_table_names)
        if (!owner.empty())
            return true;
    return false;
}

/* The owner label for the listed table at index (none: "Owner: " alone), shown only while the
 * user asks for owners on the ODBC/Access page. */
void show_table_owner(Dravonel10 *p_mform, int index)
{
    const wxArrayString *owners = p_mform->m_p_table_names;
    wxString text = _("Owner: ");
    // An index outside the array, such as the -1 gm_read_dictionary passes before the new owner is
    // known, leaves "Owner: " alone.
    if (owners != nullptr && index >= 0 && index < static_cast<int>(owners->GetCount()))
        text += (*owners)[static_cast<size_t>(index)];
    p_mform->m_p_static_owner->SetLabel(text);
    const wxCheckBox *asked = p_mform->m_p_chkb_show_full_table_name;
    // The text is set even while the label is hidden. A missing checkbox counts as not asked.
    p_mform->m_p_static_owner->Show(asked != nullptr && asked->GetValue());
}

} // namespace

transfer_settings gui_transfer_settings = {{0, 0, 0, 0, 0, 0}};

// Sends the engine the options that have to be in place before QX_OpenInputFile. It reads the
// option tables, so gt_read_dict copies the controls into them first. Names that can be set after
// opening are left to gt_set_input_options.
void gt_set_read_options(Dravonel10 *p_mform)
{
    const int env = p_app->i_env_handle;
    const int code = in_code();
    gm_set_odbc_params(p_mform, 1);
    // The output format's code goes along although this is the input phase, so the output row
    // current at the time of reading has an effect here.
    QX_SetTransferSettings(env, gui_format_table[i_out_format_row].engine_code, &gui_transfer_settings,
                           QXPH_INPUT);
    QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    // Access is given its table name before the file is opened. An empty name is passed on as
    // well.
    if (code == QXF_ACCESS || code == QXF_ACCESS2007)
        QX_DBSetParm(env, QXS_INPUT, QXP_TABLE, in_table_text().utf8_str());
    // The flag of the chosen table row decides here, not the engine code: a row with FMT_JMP_V4
    // gives 0, any other JMP row gives 1.
    if (code == QXF_JMP || code == QXF_JMP6)
        QX_SetOption(env, QXO_JMP_OLD_INPUT,
                     (gui_format_table[i_in_format_row].flags & FMT_JMP_V4) ? 0 : 1, nullptr);
    QX_SetOption(env, QXO_ENCODING_RESET, 1, nullptr);
    QX_SetOption(env, QXO_INPUT_SETUP, 1, nullptr);
    // Applies to R data alone. Without the radio button the option is set to 0, the same as when
    // it isn't chosen.
    if (code == QXF_RDATA)
        QX_SetOption(env, QXO_R_FACTORS_AS_STRINGS,
                     p_mform->m_p_radiobutton17 != nullptr && p_mform->m_p_radiobutton17->GetValue() ? 1 : 0,
                     nullptr);
}

// Passes on the range and the page, table or member the user named. It needs the input open and
// must come before QX_ReadDict, which reads the dictionary of whatever is selected then. Returns
// -1 when the engine refuses a name, after showing the error.
int gt_set_input_options(Dravonel10 *p_mform)
{
    const int env = p_app->i_env_handle;
    const int code = in_code();
    option_record *range = QX_GetOptionDesc(QXOR_WKS_RANGE);
    // A range makes sense for the Excel codes alone, and the record's text may be null when none
    // was entered.
    if (range != nullptr && range->text != nullptr && is_excel(code))
        QX_SetWksRangeWithName(env, range->text);
    const wxString table = in_table_text();
    // No name asked for: the page or member selected while listing stays in force.
    if (table.empty())
        return 0;
    if (gui_format_table[i_in_format_row].flags & FMT_WORKSHEET) {
        // The name is tried first, and the page is marked as chosen after the engine has accepted
        // it.
        if (QX_SetOption(env, QXO_SHEET_NAME, 0, table.utf8_str()) != 0) {
            show_error(p_mform, L"Worksheet Page Name: %s is invalid", table.wc_str());
            return -1;
        }
        QX_SetOption(env, QXO_PAGE_CHOSEN, 1, nullptr);
    } else if (code == QXF_ACCESS) {
        QX_DBSetParm(env, QXS_INPUT, QXP_TABLE, table.utf8_str());
    } else if (code == QXF_SAS_XPORT || code == QXF_SAS_CPORT || code == QXF_RDATA) {
        // These formats choose a member by name through one call, and the format merely picks the
        // wording of the error. Formats not named in this chain need nothing here and return 0.
        if (QX_SetMember(env, table.utf8_str()) != 0) {
            show_error(p_mform,
                       code == QXF_SAS_XPORT   ? L"SAS Transport member name: %s is invalid"
                       : code == QXF_SAS_CPORT ? L"SAS CPORT member name: %s is invalid"
                                               : L"RData member name: %s is invalid",
                       table.wc_str());
            return -1;
        }
    }
    return 0;
}

// Lists the worksheet pages for the user to choose from. The second parameter is unused and gives
// the function the same call form as gt_fill_member_list.
int gt_fill_sheet_list(Dravonel10 *p_mform, int)
{
    wxTheApp->ProcessPendingEvents();
    const int env = p_app->i_env_handle;
    const int n = QX_GetWksNPages(env);
    wxChoice *choice = p_mform->m_p_ch_tabbox;
    // One page leaves nothing to choose, so the list and its label are hidden. A count of 0 or
    // below is treated the same way and is not an error here.
    if (n < 2) {
        choice->Hide();
        p_mform->m_p_in_member_label->Hide();
        return 0;
    }
    choice->Clear();
    for (int i = 0; i < n; i++) {
        char name[100] = {};
        // A page without a readable name ends the list but keeps the pages before it. Because the
        // loop stops instead of skipping, position and page number stay equal, which
        // gm_read_dictionary needs.
        if (QX_GetWksPageName(env, i, name, sizeof name) < 0)
            break;
        choice->Append(wxString::FromUTF8(name), reinterpret_cast<void *>(static_cast<intptr_t>(i)));
    }
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    choice->Show();
    p_mform->m_p_in_member_label->SetLabel(_("Worksheet Page:"));
    p_mform->m_p_in_member_label->Show();
    p_mform->m_p_transfer_sizer->Layout();
    return 0;
}

// Fills the member choice and sets its label by the kind of the first member. Returns 0, or -2
// when there is nothing usable to read, in which case gt_read_dict marks the input as not open.
int gt_fill_member_list(Dravonel10 *p_mform, int select_first)
{
    const int env = p_app->i_env_handle;
    const int code = in_code();
    const int n = QX_ReadMembers(env);
    i_n_members = n;
    // Catches an empty file and a negative error result alike. i_n_members has already taken the
    // value.
    if (n < 1) {
        show_error_plain(p_mform, L"The input file does not contain any subfiles that are suitable for "
                                  L"transfer as data.  It may contain catalogs only.");
        return -2;
    }
    wxChoice *choice = p_mform->m_p_ch_tabbox;
    choice->Clear();
    // Stays -1 unless the engine reports a kind for a database or R member. The label code near
    // the end uses that to tell whether a label is still needed.
    int kind = -1;
    if (is_database(code)) {
        if (p_mform->m_p_table_names == nullptr)
            p_mform->m_p_table_names = new wxArrayString;
        // Created once and then emptied for each database input, so owners of an earlier source do
        // not remain.
        p_mform->m_p_table_names->Clear();
    }
    for (int i = 0; i < n; i++) {
        char name[520] = {};
        if (is_database(code)) {
            char owner[520] = {};
            // The engine takes the index by address, so it gets a copy and the loop counter is out
            // of its reach.
            int index = i;
            QX_GetDatasetInfo(env, QXI_TABLE_OWNER, &index, owner, sizeof owner);
            // Added for each table even when the owner is empty, so owner i keeps belonging to
            // entry i of the choice.
            p_mform->m_p_table_names->Add(wxString::FromUTF8(owner));
            QX_GetMemberName(env, i, name, sizeof name);
            // Only the first member's kind is asked for, since that is the one selected after
            // listing. gm_read_dictionary asks again when the user picks another.
            if (i == 0) {
                QX_GetDatasetInfo(env, QXI_DB_MEMBER_KIND, &kind, name, sizeof name);
                if (kind == QXI_KIND_VIEW) {
                    p_mform->m_p_in_member_label->SetLabel(_("View:"));
                    p_mform->m_p_in_member_label->SetForegroundColour(*wxRED);
                } else if (kind == QXI_KIND_TABLE) {
                    p_mform->m_p_in_member_label->SetLabel(_("Table:"));
                    p_mform->m_p_in_member_label->SetForegroundColour(*wxBLACK);
                } else {
                    show_error_no_window(p_mform, L"The input dataset has unsupported type");
                    return -2;
                }
            }
        } else {
            QX_GetMemberName(env, i, name, sizeof name);
        }
        // The member's index travels in the pointer value itself, so there is no memory to
        // release. gm_read_dictionary turns it back into a number to find the owner.
        choice->Append(wxString::FromUTF8(name), reinterpret_cast<void *>(static_cast<intptr_t>(i)));
    }
    if (is_database(code) && tables_have_owners(p_mform))
        show_table_owner(p_mform, 0);
    if (select_first)
        QX_SetFirstMember(env);
    // A Triple-S input with the single member "Default" offers no choice, so list and label are
    // hidden and the rest is skipped.
    if (code == QXF_TRIPLE_S && n == 1 && choice->GetString(0) == wxS("Default")) {
        choice->Hide();
        p_mform->m_p_in_member_label->SetLabel(wxEmptyString);
        p_mform->m_p_in_member_label->Hide();
        return 0;
    }
    if (code == QXF_RDATA) {
        wxCharBuffer first = choice->GetString(0).utf8_str();
        std::string member(first.data());
        // The buffer carries the member's name to the engine and is filled up with zeros to the
        // 520 bytes announced as its size.
        member.resize(520);
        QX_GetDatasetInfo(env, QXI_R_OBJECT_KIND, &kind, member.data(), member.size());
        struct { int kind; const wchar_t *label; wxColour colour; const wchar_t *line; } kinds[] = {
            {QXI_R_DATA_FRAME, L"Table:", *wxBLACK, L"Type of selected member: Dataframe"},
            {QXI_R_MATRIX, L"Matrix:", *wxRED, L"Type of selected member: Matrix"},
            {QXI_R_VECTOR, L"Vector:", *wxBLUE, L"Type of selected member: Vector"},
            {QXI_R_FACTOR, L"Factor:", *wxGREEN, L"Type of selected member: Factor"},
        };
        bool known = false;
        // Label, colour and log line come from one table, so a new R kind needs one row here. A
        // kind not listed is logged as not identified.
        for (const auto &k : kinds)
            if (k.kind == kind) {
                p_mform->m_p_in_member_label->SetLabel(wxGetTranslation(k.label));
                p_mform->m_p_in_member_label->SetForegroundColour(k.colour);
                log_message(p_mform, k.line);
                known = true;
            }
        if (!known)
            log_message(p_mform, L"Type of selected member: Not identified");
    }
    // No kind was reported, so a general label is used. Black is set explicitly because an earlier
    // view or R object may have left the label in another colour.
    if (kind == -1) {
        p_mform->m_p_in_member_label->SetForegroundColour(*wxBLACK);
        p_mform->m_p_in_member_label->SetLabel(code == QXF_SAS_XPORT || code == QXF_SAS_CPORT ? _("Member:")
                                                                                              : _("Table:"));
    }
    p_mform->m_p_in_member_label->Show();
    choice->Show();
    p_mform->m_p_transfer_sizer->Layout();
    // Selecting from code sends no event, so this does not start gm_after_member_choice.
    // gt_read_dict goes on to read the dictionary itself.
    choice->SetSelection(0);
    return 0;
}

// Opens the input afresh and reads its first dictionary. The order matters: controls to tables,
// options to the engine, open, list, choose, read. A failure returns the open code, the listing's
// code or -1. On success the result of gm_set_sas_formats_options is returned.
int gt_read_dict(Dravonel10 *p_mform, int select_first)
{
    V1App *app = p_app;
    const int env = app->i_env_handle;
    i_types_changed = 0;
    gm_reset_value_labels(p_mform);
    option_record *clear_log = gui_option_by_name("clear-log-automatically");
    // The log is cleared before the first line of this read is written, so nothing of the new run
    // is lost.
    if (clear_log != nullptr && clear_log->value != 0)
        p_mform->m_p_tctrl_log->Clear();
    // The engine handle is used again for the new input, so what it still has open is closed
    // before any option is set.
    QX_CloseFiles(env);

    int result = 0;
    {
        // Both objects work through their lifetime: the windows stay disabled and the message
        // stays up until this block ends, whichever branch was taken. Keep the whole read inside
        // it.
        wxWindowDisabler disabler;
        wxBusyInfo busy(_("Reading dictionary information, please wait ..."), p_mform);
        gm_set_cursor(p_mform, 1);
        // Must come before gt_set_read_options, which takes the table name and other settings from
        // the option tables and not from the controls.
        gm_transfer_DataFromWindow(p_mform);
        gt_set_read_options(p_mform);
        const bool worksheet = (gui_format_table[i_in_format_row].flags & FMT_WORKSHEET) != 0;
        set_status_text(p_mform, worksheet ? L"Reading worksheet into memory..." : L"Reading Dictionary...", 0);
        log_transfer_message(nullptr, std::wstring(82, L'*').c_str());
        log_transfer_message(nullptr, L"Reading ", app->wxs_in_spec.wc_str());
        log_message_always(p_mform, L"Input format - ",
                           wxString::FromUTF8(gui_format_table[i_in_format_row].display_name).wc_str());
        QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
        log_internal(nullptr, L"gt_read_dict: QX_OpenInputFile %s", app->wxs_in_spec.wc_str());
        const int opened = QX_OpenInputFile(env, in_code(), app->wxs_in_spec.utf8_str());
        if (opened < 0) {
            // Lack of read access gets its own text with the file's name. Other failures show the
            // engine's message, or an empty one when it has none.
            if (opened == QXR_NO_READ_ACCESS) {
                show_error(p_mform, L"Cannot obtain read access to input file %s", app->wxs_in_spec.wc_str());
            } else {
                const char *message = QX_GetErrorMsg(env);
                show_transfer_error(p_mform, L"%s",
                                    wxString::FromUTF8(message != nullptr ? message : "").wc_str());
            }
            result = opened;
        } else {
            int listed = 0;
            // The worksheet flag is tested first, so such a format uses the page list even if it
            // also reports members. A format with neither leaves listed at 0 and goes straight on.
            if (worksheet)
                listed = gt_fill_sheet_list(p_mform, select_first);
            else if (QX_FormatHasMembers(env) != 0)
                listed = gt_fill_member_list(p_mform, select_first);
            // Repeated because listing has refilled the member choice since the first copy, and
            // gt_set_input_options reads the tables next.
            gm_transfer_DataFromWindow(p_mform);
            if (listed < 0) {
                i_input_open = 0;
                result = listed;
            } else {
                // Page, member and range have to be set before QX_ReadDict, or the dictionary read
                // would be that of the default selection.
                gt_set_input_options(p_mform);
                QX_SetOption(env, QXO_STRING_LIMIT, 32767, nullptr);
                result = gm_set_sas_formats_options(p_mform);
                const int n = QX_ReadDict(env);
                i_n_vars = n;
                i_n_selected_vars = n;
                // No variables counts as a failure just like a negative result. i_n_vars keeps
                // that value, so loops up to it do not run.
                if (n < 1) {
                    show_read_error(p_mform);
                    i_input_open = 0;
                    result = -1;
                } else {
                    // For Excel the label is fixed without asking the engine. Other formats show
                    // the character set the engine found, and no answer leaves the old label.
                    if (is_excel(in_code()))
                        p_mform->m_p_in_encodings->SetLabel(wxS("UNICODE"));
                    else
                        show_charset(p_mform->m_p_in_encodings, QXS_INPUT);
                    gm_enable_var_controls(p_mform, true);
                    gv_fill_var_lists(p_mform);
                    // All variables are selected in the engine to match i_n_selected_vars, which
                    // was set to the full count above.
                    QX_SelectAllVars(env);
                    const std::wstring line = format_log_text(
                        L"All Variables - %s total - have been automatically selected",
                        std::to_wstring(i_n_vars).c_str(), nullptr);
                    log_message_always(p_mform, L"%s", line.c_str());
                    p_mform->m_p_in_status_label->SetLabel(line);
                    // Set before gm_update_controls_state, so that the controls are refreshed for
                    // an open input.
                    i_input_open = 1;
                    gm_lock_option_pages(p_mform);
                    gm_update_controls_state(p_mform);
                }
            }
        }
    }
    gm_set_cursor(p_mform, 0);
    set_status_text(p_mform, L"", 0);
    return result;
}

// The dictionary comes first because gm_output_spec_changed builds the RATS and gretl lists from
// the variables just read. Without a chosen output format there is no name to renew.
void gm_after_member_choice(Dravonel10 *p_mform)
{
    gm_read_dictionary(p_mform);
    if (i_out_format_chosen)
        gm_output_spec_changed(p_mform);
}

// Reads another page or member of the input that gt_read_dict has already opened; the file is not
// opened again. It starts from the selection in m_p_ch_tabbox.
void gm_read_dictionary(Dravonel10 *p_mform)
{
    V1App *app = p_app;
    const int env = app->i_env_handle;
    const int code = in_code();
    gm_reset_value_labels(p_mform);
    p_mform->m_p_ch_var_list->SetSelection(wxNOT_FOUND);
    // Both variable lists are emptied before anything can fail, so an early return or a failed
    // read does not show the previous member's variables.
    p_mform->m_p_ch_var_list->Clear();
    p_mform->m_p_observ_panel->m_p_var_list->Clear();
    const int chosen = p_mform->m_p_ch_tabbox->GetSelection();
    if (chosen < 0)
        return;
    app->wxs_in_member = p_mform->m_p_ch_tabbox->GetString(static_cast<unsigned>(chosen));
    const bool owners = is_database(code) && tables_have_owners(p_mform);
    // Shows the bare label until the chosen table's owner is filled in below. Inputs without named
    // owners hide it.
    if (owners)
        show_table_owner(p_mform, -1);
    else
        p_mform->m_p_static_owner->Hide();
    gm_set_cursor(p_mform, 1);
    set_status_text(p_mform, L"Reading Dictionary...", 0);
    p_mform->m_p_in_status_label->SetLabel(wxEmptyString);
    const bool members = QX_FormatHasMembers(env) != 0;
    if (members) {
        // The member must be set before its kind is asked for and before QX_ReadDict, which reads
        // the member selected at that moment.
        QX_SetMember(env, app->wxs_in_member.utf8_str());
        std::string member(app->wxs_in_member.utf8_str().data());
        member.resize(520);
        int kind = -1;
        // Uses the index stored with the entry by gt_fill_member_list, which is also the index
        // into the owner array.
        if (owners)
            show_table_owner(p_mform, static_cast<int>(reinterpret_cast<intptr_t>(
                                          p_mform->m_p_ch_tabbox->GetClientData(static_cast<unsigned>(chosen)))));
        if (is_database(code)) {
            // When the engine gives no answer, the label keeps its previous text and colour.
            if (QX_GetDatasetInfo(env, QXI_DB_MEMBER_KIND, &kind, member.data(), member.size()) == 0) {
                if (kind == QXI_KIND_VIEW) {
                    p_mform->m_p_in_member_label->SetLabel(_("View:"));
                    p_mform->m_p_in_member_label->SetForegroundColour(*wxRED);
                } else if (kind == QXI_KIND_TABLE) {
                    p_mform->m_p_in_member_label->SetLabel(_("Table:"));
                    p_mform->m_p_in_member_label->SetForegroundColour(*wxBLACK);
                } else {
                    show_error_no_window(p_mform, L"The input dataset has unsupported type");
                }
            }
        }
    } else {
        // The position serves as the page number because gt_fill_sheet_list adds the pages in
        // order from 0 without gaps.
        QX_SetWksPage(env, chosen);
    }
    // A result of -1 stops before the read. The cursor and status text were changed above, so this
    // exit has to restore them; a new early return must do the same.
    if (gm_set_sas_formats_options(p_mform) == -1) {
        gm_set_cursor(p_mform, 0);
        set_status_text(p_mform, L"", 0);
        return;
    }
    const int n = QX_ReadDict(env);
    i_n_vars = n;
    i_n_selected_vars = n;
    if (n < 1) {
        const char *message = QX_GetErrorMsg(env);
        // Chooses between two formats: without an engine message the text has no %s and the
        // argument goes unused. The wording also depends on whether a member or a sheet was read.
        const bool has = message != nullptr && *message != '\0';
        const wxString text = wxString::FromUTF8(has ? message : "");
        if (members)
            show_transfer_error(p_mform, has ? L"Error Reading Dictionary. %s" : L"Error Reading Dictionary.",
                                text.wc_str());
        else
            show_transfer_error(p_mform,
                                has ? L"No variables found on selected sheet. %s" : L"No variables found on selected sheet.",
                                text.wc_str());
        i_input_open = 0;
    } else {
        QX_SelectAllVars(env);
        const std::wstring line = format_log_text(L"All Variables - %s total - have been automatically selected",
                                                  std::to_wstring(i_n_vars).c_str(), nullptr);
        log_message_always(p_mform, L"%s", line.c_str());
        p_mform->m_p_in_status_label->SetLabel(line);
        gv_fill_var_lists(p_mform);
        // Set here, or to 0 after a failure, ahead of gm_update_controls_state at the end, so the
        // controls match the outcome of this read.
        i_input_open = 1;
    }
    p_mform->m_p_transfer_sizer->Layout();
    gm_set_cursor(p_mform, 0);
    set_status_text(p_mform, L"", 0);
    gm_update_controls_state(p_mform);
}
