/* option_pages.cpp - the dependent controls of the option pages: a control that only means
 * something while another is on is enabled exactly then; choices that change what a page offers
 * refill and relabel it. */
#include "gui/workflow/option_pages.h"

#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/filedlg.h>

#include "engine/qxengn32.h"
#include "gui/shell/dirs_panel.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/transfer_state.h"

namespace {
// If either control is missing, nothing changes. The dependent control's value is kept, so
// unticking the leader greys it without clearing it.
void follow(wxWindow *dependent, const wxCheckBox *leader)
{
    if (dependent != nullptr && leader != nullptr)
        dependent->Enable(leader->GetValue());
}
}

void gm_enable_hide_var_info(Dravonel10 *p_mform)
{
    follow(p_mform->m_p_checkbox24, p_mform->m_p_chkb_show_var_info_viewer);
}

void gm_enable_hide_long_string(Dravonel10 *p_mform)
{
    follow(p_mform->m_p_checkbox13, p_mform->m_p_chkb_show_long_string_viewer);
}

void gm_enable_value_label_browser(Dravonel10 *p_mform)
{
    follow(p_mform->m_p_orientation_box, p_mform->m_p_ch_enable_val_browse);
    follow(p_mform->m_p_radiobutton26, p_mform->m_p_ch_enable_val_browse);
    follow(p_mform->m_p_radiobutton27, p_mform->m_p_ch_enable_val_browse);
}

void gm_on_generate_prog_check(Dravonel10 *p_mform)
{
    follow(p_mform->m_p_textctrl24, p_mform->m_p_ch_generate_prog);
}

namespace {
// Taking the validator off cuts the control from its option record. What is then written into the
// control, be it blank or a filler word, is not carried into the setting by a later transfer.
void unbind(wxWindow *control)
{
    control->SetValidator(wxDefaultValidator);
}
}

// The free text belongs to the "other" entry of the delimiter list and the combine choice to the
// spaces entry. Each is bound to its record while it applies, and unbound and emptied while it
// does not, so the record keeps its last value and can be shown again.
void gm_on_delim_choice(Dravonel10 *, wxTextCtrl *text, int selected, int other_index, int flag,
                        wxChoice *combine, option_record *other_record)
{
    if (text != nullptr) {
        if (selected == other_index) {
            // Only the change from disabled to enabled loads the record. A repeated call with
            // "other" still selected leaves what the user has typed.
            if (!text->IsThisEnabled() && other_record != nullptr) {
                text->Enable();
                // SetValidator stores a clone, so the validator made here is still ours and the
                // unique_ptr frees it. The clone is the one asked to fill the control on the next
                // line.
                text->SetValidator(*std::unique_ptr<wxValidator>(text_validator(&gui_bound_text(*other_record))));
                text->GetValidator()->TransferToWindow();
            }
        } else {
            unbind(text);
            text->ChangeValue(wxEmptyString);
            text->Disable();
        }
    }
    if (combine == nullptr)
        return;
    // Flag 1 and the spaces entry are both needed; for any other flag the combine choice ends up
    // disabled.
    if (flag == 1 && selected == DELIM_RD_SPACES) {
        if (!combine->IsThisEnabled()) {
            combine->Enable();
            if (option_record *blanks = QX_GetOptionDesc(QXOR_COMBINE_BLANKS)) {
                combine->SetValidator(*std::unique_ptr<wxValidator>(int_number_validator(&blanks->value)));
                combine->GetValidator()->TransferToWindow();
            }
        }
    } else if (combine->IsThisEnabled()) {
        // Unbinding comes first, so that the empty selection is not taken for a setting.
        unbind(combine);
        combine->SetSelection(wxNOT_FOUND);
        combine->Disable();
    }
}

// While the box is ticked the text shows the word "extended" as a mere notice, with no tie to the
// record. Unticking brings back the record's own text, except that "none" in any letter case is
// shown as an empty field.
void gm_on_ext_missing_check(Dravonel10 *, int checked, wxTextCtrl *text, int engine_index)
{
    option_record *record = QX_GetOptionDesc(engine_index);
    if (text == nullptr || record == nullptr)
        return;
    if (checked) {
        // If the text is already disabled, the notice is in place and the binding is gone, so
        // nothing is left to do.
        if (text->IsThisEnabled()) {
            unbind(text);
            text->Disable();
            text->ChangeValue(wxS("extended"));
        }
        return;
    }
    text->Enable();
    const wxString &bound = gui_bound_text(*record);
    if (bound.IsSameAs(wxS("none"), false)) {
        // The empty field stays unbound, so the record goes on holding "none" and not an empty
        // text. Typing binds it again through gm_on_missing_text_changed.
        unbind(text);
        text->ChangeValue(wxEmptyString);
    } else {
        text->ChangeValue(bound);
        text->SetValidator(*std::unique_ptr<wxValidator>(text_validator(&gui_bound_text(*record))));
    }
}

// Binds the field at each edit and stores the text at once, which is what ties a field that stood
// for "none" back to its record. With the extended box ticked it returns early, so the notice word
// does not reach the record. The other handler writes with ChangeValue, which sends no text event
// and so does not lead back here.
void gm_on_missing_text_changed(Dravonel10 *, wxCheckBox *extended, wxTextCtrl *text, int engine_index)
{
    option_record *record = QX_GetOptionDesc(engine_index);
    if (extended == nullptr || text == nullptr || record == nullptr || extended->GetValue())
        return;
    text->SetValidator(*std::unique_ptr<wxValidator>(text_validator(&gui_bound_text(*record))));
    text->GetValidator()->TransferFromWindow();
}

void gm_enable_by_choice(Dravonel10 *p_mform)
{
    // Entries 0 and 1 enable the box, and so does an empty selection, which is reported as -1.
    if (p_mform->m_p_choice6 != nullptr && p_mform->m_p_checkbox1 != nullptr)
        p_mform->m_p_checkbox1->Enable(p_mform->m_p_choice6->GetSelection() < 2);
}

// The range text counts only for modes after the first. Pass changed as 0 to refresh the enabled
// states alone; any other value also empties the range, because text entered for one mode need not
// suit the next.
void gm_on_wks_range_mode(Dravonel10 *p_mform, int changed)
{
    wxChoice *mode = p_mform->m_p_ch_opt_wks_rng_mode;
    if (mode == nullptr)
        return;
    // Entry 0 and no selection (-1) both give false.
    const bool range = mode->GetSelection() > 0;
    p_mform->m_p_wks_range_label->Enable(range);
    p_mform->m_p_textctrl21->Enable(range);
    if (changed)
        p_mform->m_p_textctrl21->ChangeValue(wxEmptyString);
}

namespace {
/* An optional sign, then digits only. */
bool whole_number(const wxString &text)
{
    // Skips one sign at most. "-12" is checked from its second character and accepted, while "+-1"
    // fails at the minus.
    size_t at = text.StartsWith(wxS("+")) || text.StartsWith(wxS("-")) ? 1 : 0;
    // Catches the empty text and a sign standing alone: for "-" both at and the length are 1.
    if (at >= text.length())
        return false;
    for (; at < text.length(); at++)
        if (text[at] < '0' || text[at] > '9')
            return false;
    return true;
}
}

void gm_on_wks_name_mode(Dravonel10 *p_mform)
{
    wxChoice *mode = p_mform->m_p_ch_opt_wks_name_mode;
    if (mode == nullptr)
        return;
    const int selected = mode->GetSelection();
    // Entry 3 is the mode that takes the row number from the text field.
    const bool explicit_row = selected == 3;
    p_mform->m_p_wks_row_label->Enable(explicit_row);
    p_mform->m_p_textctrl22->Enable(explicit_row);
    const wxString row = p_mform->m_p_textctrl22->GetValue();
    // Only a wrong entry is replaced: "abc" or "2.5" becomes "1", while an empty field stays
    // empty. In the other modes the text is left as it is, even if it is not a number.
    if (explicit_row && !row.empty() && !whole_number(row))
        p_mform->m_p_textctrl22->ChangeValue(wxS("1"));
    p_mform->m_p_checkbox6->Enable(selected < 2);
}

// This box hangs on the extended box, which must be both ticked and enabled itself. A tick in a
// greyed box does not count.
void gm_enable_map_to_var_labels(Dravonel10 *p_mform)
{
    wxCheckBox *extended = p_mform->m_p_chckb_map_miss_to_extended;
    if (extended != nullptr && p_mform->m_p_chkb_map_usermiss_to_var_labs != nullptr)
        p_mform->m_p_chkb_map_usermiss_to_var_labs->Enable(extended->GetValue() && extended->IsThisEnabled());
}

void gm_enable_map_to_extended(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rdb_opt_use_all_miss != nullptr && p_mform->m_p_chckb_map_miss_to_extended != nullptr)
        p_mform->m_p_chckb_map_miss_to_extended->Enable(p_mform->m_p_rdb_opt_use_all_miss->GetValue());
    // Must come after the extended box has been set, because the next step of the chain reads its
    // enabled state.
    gm_enable_map_to_var_labels(p_mform);
}

void gm_enable_use_doubles(Dravonel10 *p_mform, int enable)
{
    if (p_mform->m_p_checkbox9 != nullptr)
        p_mform->m_p_checkbox9->Enable(enable != 0);
}

void gm_enable_enc_error_limits(Dravonel10 *p_mform, int enable)
{
    // Only the value 1 enables the two fields; unlike in the neighbouring methods, other nonzero
    // values disable them.
    for (wxTextCtrl *text : {p_mform->m_p_textctr_opt_subst_on_enc_error, p_mform->m_p_textctr_opt_enc_err_limit})
        if (text != nullptr)
            text->Enable(enable == 1);
}

void gm_show_encoding_names(Dravonel10 *p_mform, int show)
{
    for (wxStaticText *label : {p_mform->m_p_static_owner, p_mform->m_p_out_encoding})
        if (label != nullptr)
            label->Show(show != 0);
    // Showing or hiding the labels changes the room they need, so the page is laid out again.
    if (p_mform->m_p_transfer_page != nullptr)
        p_mform->m_p_transfer_page->Layout();
}

void gm_enable_default_dirs_controls(Dravonel10 *p_mform, int enable)
{
    if (wxPanel_ID_P_0_Preferences_2 *dirs = p_mform->m_p_dirs_panel) {
        dirs->m_p_in_dir_text->Enable(enable != 0);
        dirs->m_p_in_dir_browse->Enable(enable != 0);
    }
}

namespace {
/* The two encoding texts of an Advanced ODBC page: with the Unicode interface the data
 * encoding applies, without it the session encoding. */
void enable_odbc_texts(wxTextCtrl *data_encoding, wxTextCtrl *session_encoding, int unicode)
{
    if (data_encoding == nullptr || session_encoding == nullptr)
        return;
    data_encoding->Enable(unicode != 0);
    session_encoding->Enable(unicode == 0);
}
}

void gm_enable_odbc_read_options(Dravonel10 *p_mform, int enable)
{
    if (wxPanel_ODBC_EXT_OPT *page = p_mform->m_p_odbc_read_panel)
        enable_odbc_texts(page->m_p_odbc_data_encoding, page->m_p_odbc_session_encoding, enable);
}

void gm_enable_odbc_write_options(Dravonel10 *p_mform, int enable)
{
    if (wxPanel_ODBC_EXT_OPT_OUT *page = p_mform->m_p_odbc_write_panel)
        enable_odbc_texts(page->m_p_odbc_data_encoding, page->m_p_odbc_session_encoding, enable);
}

namespace {
const wchar_t select_input_first[] = L"You have to select the input file before you can choose a variable from it.";

// An empty list is left alone, since it has no entry 0 to select.
void select_first(wxChoice *choice)
{
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
}
}

// Mode 1 puts the autosense entry in front, so "daily" is entry 1 there and entry 0 in mode 0. The
// position of a frequency therefore has a meaning only together with the mode. Clearing also drops
// the selection, which the caller has to set again. Any other mode leaves the list as it was.
void gm_fill_rats_frequencies(Dravonel10 *p_mform, int mode)
{
    wxChoice *frequency = p_mform->m_p_choice3;
    if (frequency == nullptr || (mode != 0 && mode != 1))
        return;
    frequency->Clear();
    if (mode == 1)
        frequency->Append(_("Autosense from date variable"));
    for (const char *item : {"daily", "weekly", "monthly", "quarterly", "annual"})
        frequency->Append(wxGetTranslation(wxString::FromUTF8(item)));
}

// Hands the two worksheet settings straight from the controls to the engine, and only when the
// input format is marked as a worksheet. The first goes as a number with no text, the second as
// UTF-8 text with the number 0.
void gm_set_worksheet_options(Dravonel10 *p_mform)
{
    if (!(gui_format_table[i_in_format_row].flags & FMT_WORKSHEET) || p_mform->m_p_checkbox17 == nullptr)
        return;
    const int env = p_app->i_env_handle;
    QX_SetOption(env, QXO_WKS_CONCATENATE, p_mform->m_p_checkbox17->GetValue() ? 1 : 0, nullptr);
    QX_SetOption(env, QXO_WKS_MISSING, 0, p_mform->m_p_textctrl23->GetValue().utf8_str());
}

// Modes 0, 1 and 2 take the dates from a variable: autosense is offered and the date picker is
// off. Mode 4 takes a start date from the picker and offers no autosense. The result is -1 only
// when mode 1 finds no variables to choose from; then no control has been changed, and the caller
// can tell that the choice failed. Unknown modes do nothing and give 0.
int gm_set_rats_date_mode(Dravonel10 *p_mform, int mode)
{
    if (p_mform->m_p_choice3 == nullptr)
        return 0;
    wxChoice *variables = p_mform->m_p_ch_var_date_list;
    switch (mode) {
    case 1:
        if (variables->GetCount() == 0) {
            // The message appears only when the window is on screen, so setting the controls up
            // beforehand stays silent.
            if (p_mform->IsShown())
                show_error_plain(p_mform, select_input_first);
            return -1;
        }
        [[fallthrough]];
    case 0:
    case 2:
        // Mode 2 is the reset: the variables of the former input go, and further down the
        // first-date-variable radio is put on.
        if (mode == 2)
            variables->Clear();
        gm_fill_rats_frequencies(p_mform, 1);
        // Of the three modes handled here, only mode 1 lets the user pick the variable.
        variables->Enable(mode == 1);
        p_mform->m_p_choice3->Enable();
        select_first(p_mform->m_p_choice3);
        p_mform->m_p_datepickerctrl1->Disable();
        if (mode == 2)
            p_mform->m_p_rdb_rats_use_first_date_var->SetValue(true);
        return 0;
    case 4:
        gm_fill_rats_frequencies(p_mform, 0);
        variables->Disable();
        p_mform->m_p_choice3->Enable();
        select_first(p_mform->m_p_choice3);
        p_mform->m_p_datepickerctrl1->Enable();
        return 0;
    default:
        return 0;
    }
}

// Any bit of 0xF0 asks for the variable list to be emptied first, and the low bits then give the
// mode. 0x11 empties the list and applies mode 1; 0x12 empties it and so ends with -1, as mode 2
// needs at least one variable. Each mode that succeeds also puts its radio on.
int gm_set_gretl_label_mode(Dravonel10 *p_mform, int mode)
{
    wxChoice *variables = p_mform->m_p_ch_opt_gretl_out_var_name;
    if (variables == nullptr)
        return 0;
    if (mode & 0xF0) {
        mode &= ~0xF0;
        variables->Clear();
    }
    switch (mode) {
    case 0:
    case 1:
        // The first variable is selected even though the list is then disabled, so a later mode 2
        // starts from a defined entry.
        select_first(variables);
        variables->Disable();
        (mode == 0 ? p_mform->m_p_rdb_gretl_use_first_var_date : p_mform->m_p_rdb_gretl_use_none)->SetValue(true);
        return 0;
    case 2:
        // Returns before the radio is set, so the -1 is the caller's sign that "Selected" has not
        // taken effect.
        if (variables->GetCount() == 0) {
            if (p_mform->IsShown())
                show_error_plain(p_mform, select_input_first);
            return -1;
        }
        variables->Enable();
        select_first(variables);
        p_mform->m_p_rdb_gretl_use_selected->SetValue(true);
        return 0;
    default:
        return 0;
    }
}

namespace {
/* What each formats source shows: the file box's title, the preset file name, the default-name
 * box's label and the member box's title (empty where the source has no members). */
struct formats_source {
    const char *file_title;
    const char *preset;
    const char *default_label;
    const char *member_title;
    // The single entry put into the member list while the default-name box is ticked.
    const char *default_member;
    // Without the dot; the file dialog builds its filter from it.
    const char *extension;
    const char *description;
};

// The selection in the formats choice is the index into this table, so the rows must stay in the
// order of its entries. Row 0 stands for reading no formats. An empty member title marks a source
// without members, which here are rows 0, 1 and 3.
const formats_source formats_sources[] = {
    {"Filename:", "", "", "", "", "", ""},
    {"SAS catalog name:", "%ipath%/formats.sas7bcat", "", "", "", "sas7bcat", "SAS catalog name"},
    {"CPORT library name:", "%ipath%/%iname%.qxc", "Use default catalog name", "Catalog", "FORMATS", "qxc",
     "CPORT library name"},
    {"SAS dataset name:", "%ipath%/sas_fmts.sas7bdat", "", "", "", "sas7bdat", "SAS dataset"},
    {"CPORT library name:", "%ipath%/%iname%.qxc", "Use default dataset name", "Dataset", "SAS_FMTS", "qxc",
     "CPORT library name"},
    {"Transport library name:", "%ipath%/%iname%.tpt", "Use default member name", "Library Member", "SAS_FMTS",
     "tpt", "Transport library name"},
};
const int formats_source_count = static_cast<int>(sizeof formats_sources / sizeof formats_sources[0]);

int formats_source_index(Dravonel10 *p_mform)
{
    const int selected = p_mform->m_p_ch_sas_formats->GetSelection();
    // No selection (-1) or an entry beyond the table falls back to row 0, so the result can index
    // the table without another check.
    return selected >= 0 && selected < formats_source_count ? selected : 0;
}

bool source_has_members(int source)
{
    return formats_sources[source].member_title[0] != '\0';
}

/* Choosing a formats source forgets the input and output of the Transfer tab. */
void forget_transfer(Dravonel10 *p_mform)
{
    set_status_text(p_mform, L"", 2);
    // With the state at 0 the settings-locked message no longer appears, as it reacts to state 1
    // alone.
    i_input_open = 0;
    if (p_mform->m_p_b_exit != nullptr)
        p_mform->m_p_b_exit->Enable();
    if (p_mform->m_p_b_go != nullptr)
        p_mform->m_p_b_go->SetLabel(_("&Transfer"));
    if (p_mform->m_p_ch_ispec != nullptr)
        p_mform->m_p_ch_ispec->SetSelection(wxNOT_FOUND);
    if (p_mform->m_p_ch_ospec != nullptr)
        p_mform->m_p_ch_ospec->Clear();
}
}

// Rebuilds the whole page from the chosen table row. Row 0 greys the file and member controls and
// leaves the Transfer tab alone; any other row also drops the current transfer. The file name is
// replaced by the row's preset, so a name entered for another source is lost.
void gm_on_sas_formats_choice(Dravonel10 *p_mform)
{
    if (p_mform->m_p_ch_sas_formats == nullptr)
        return;
    const int source = formats_source_index(p_mform);
    log_internal(p_mform, L"SAS Reading format selection: %s", wxString::Format(wxS("%d"), source).wc_str());
    const bool reading = source != 0;
    if (reading)
        forget_transfer(p_mform);
    p_mform->m_p_ch_without_cat->Enable(reading);
    p_mform->m_p_checkbox15->Enable(reading);

    const formats_source &shown = formats_sources[source];
    p_mform->m_p_sas_fmt_file_box->SetLabel(wxGetTranslation(wxString::FromUTF8(shown.file_title)));
    p_mform->m_p_sas_fmt_file_box->Enable(reading);
    p_mform->m_p_textctrl_sas_fmt->Enable(reading);
    p_mform->m_p_btn_sas_fmt_browse->Enable(reading);
    p_mform->m_p_textctrl_sas_fmt->ChangeValue(wxString::FromUTF8(shown.preset));

    const bool members = source_has_members(source);
    p_mform->m_p_ch_use__def_names->SetLabel(wxGetTranslation(wxString::FromUTF8(shown.default_label)));
    p_mform->m_p_sas_lib_box->SetLabel(members ? wxGetTranslation(wxString::FromUTF8(shown.member_title)) : wxString());
    p_mform->m_p_ch_use__def_names->Enable(members);
    if (members) {
        // Setting a check box from code sends no event, so the handler is called directly to fill
        // the member list.
        p_mform->m_p_ch_use__def_names->SetValue(true);
        gm_on_use_default_names(p_mform);
    } else {
        p_mform->m_p_ch_use__def_names->SetValue(false);
        p_mform->m_p_ch_sas_lib_member->Clear();
        p_mform->m_p_ch_sas_lib_member->Disable();
        p_mform->m_p_b_read_member->Disable();
    }
    // The new labels differ in length from the old ones, so the page is laid out afresh.
    p_mform->m_p_page_sas_vl_read->Layout();
}

// Ticked, the member list holds just the default name and cannot be changed; row 2, for example,
// shows FORMATS. Unticked, the list is empty and still disabled, and only the button for reading
// the members is offered. The same button is disabled while the default is in use, as no list is
// needed then.
void gm_on_use_default_names(Dravonel10 *p_mform)
{
    if (p_mform->m_p_ch_sas_formats == nullptr)
        return;
    const int source = formats_source_index(p_mform);
    wxChoice *member = p_mform->m_p_ch_sas_lib_member;
    if (p_mform->m_p_ch_use__def_names->GetValue()) {
        if (source_has_members(source)) {
            member->Clear();
            member->Append(wxString::FromUTF8(formats_sources[source].default_member));
            member->SetSelection(0);
        }
        member->Disable();
        p_mform->m_p_b_read_member->Disable();
    } else {
        member->Clear();
        member->Disable();
        p_mform->m_p_b_read_member->Enable();
    }
}

// The preset program name is written only when the user has just ticked the box. With clicked 0
// the call merely brings the enabled states in line and keeps the name already there.
void gm_on_write_sas_formats(Dravonel10 *p_mform, int clicked)
{
    if (p_mform->m_p_ch_opt_wr_sas_fmts == nullptr)
        return;
    const bool on = p_mform->m_p_ch_opt_wr_sas_fmts->GetValue();
    if (on && clicked)
        p_mform->m_p_textctrl20->ChangeValue(wxS("%opath%/%oname%.sas"));
    p_mform->m_p_textctrl20->Enable(on);
    p_mform->m_p_sas_fmt_prog_label->Enable(on);
}

void gm_sas_formats_dialog(Dravonel10 *p_mform)
{
    if (p_mform->m_p_ch_sas_formats == nullptr)
        return;
    const formats_source &source = formats_sources[formats_source_index(p_mform)];
    const wxString extension = wxString::FromUTF8(source.extension);
    const wxString description = wxGetTranslation(wxString::FromUTF8(source.description));
    wxString preset = p_mform->m_p_textctrl_sas_fmt->GetValue();
    /* A name with placeholders means nothing before an input is chosen. */
    if (preset.Contains(wxS("%")))
        preset.clear();
    wxFileDialog dialog(p_mform, _("Select ") + description + _(" name"), wxEmptyString, wxEmptyString, wxS("*.*"),
                        wxFD_OPEN);
    // For the row with extension sas7bcat the untranslated filter reads "SAS catalog name
    // (*.sas7bcat)|*.sas7bcat|All Files (*.*)|*.*". The extension goes in twice, once for display
    // and once as the pattern.
    dialog.SetWildcard(wxString::Format(wxS("%s (*.%s)|*.%s|All Files (*.*)|*.*"), description, extension, extension));
    if (!preset.empty())
        dialog.SetPath(preset);
    // Cancelling leaves the name in the field unchanged.
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // The path is stored with forward slashes, like the presets in the table: C:\data\f.sas7bcat
    // becomes C:/data/f.sas7bcat.
    path.Replace(wxS("\\"), wxS("/"));
    log_internal(p_mform, L"OpenFile SAS Formats Dialog: %s", path.wc_str());
    p_mform->m_p_textctrl_sas_fmt->ChangeValue(path);
}
