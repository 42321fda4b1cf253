/* option_controls.cpp - the settings shown in and taken from the main window's controls. The
 * fixed bindings carry most of them; radio groups and values that need a conversion are copied
 * here by code. */
#include "gui/workflow/option_controls.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/stattext.h>

#include "gui/shell/dirs_panel.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/character_sets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/output1_panel.h"
#include "engine/qxoptions.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/option_tables.h"

int log_tab_limit_for(int log_level)
{
    if (log_level == 0)
        return 1;
    if (log_level == 1)
        return 2;
    return 3;
}

void gm_set_cursor(wxWindow *window, int busy)
{
    if (window == nullptr)
        return;
    window->SetCursor(busy == 1 ? *wxHOURGLASS_CURSOR : *wxSTANDARD_CURSOR);
}

namespace {

/* Keyword positions of the line-endings record: "crlf" and "win" both write CR LF. */
enum { LINE_ENDINGS_WINDOWS = 1, LINE_ENDINGS_UNIX = 2 };

void mark(option_record *record)
{
    if (record != nullptr)
        record->flags |= OPT_FROM_CONTROLS;
}

/* Turns on button index of a radio group; an index outside the group turns on none. */
void show_radio(std::initializer_list<wxRadioButton *> group, int index)
{
    int at = 0;
    for (wxRadioButton *button : group) {
        if (button != nullptr && at == index)
            button->SetValue(true);
        at++;
    }
}

/* The index of the button that is on, or -1 when none is (or the group is not built). */
int radio_index(std::initializer_list<wxRadioButton *> group)
{
    int at = 0;
    for (wxRadioButton *button : group) {
        if (button != nullptr && button->GetValue())
            return at;
        at++;
    }
    return -1;
}

void set_engine_value(int index, int value)
{
    option_record *record = QX_GetOptionDesc(index);
    if (record != nullptr) {
        record->value = value;
        mark(record);
    }
}

void limit_value(int index, int most)
{
    option_record *record = QX_GetOptionDesc(index);
    if (record != nullptr && record->value > most)
        record->value = most;
}

/* The character of a custom delimiter: one printable ASCII character other than a blank. */
bool usable_delimiter(const wxString &text)
{
    return text.length() == 1 && text[0].GetValue() > 0x20 && text[0].GetValue() < 0x7F;
}

/* "Other" chosen: the delimiter record takes the code of the custom character. A text that is
 * not one printable ASCII character is refused with a message and the delimiter keeps the value
 * it had (the character shown before, when that was a custom one). */
void take_custom_delimiter(Dravonel10 *p_mform, int index, int other_position, const char *other_name,
                           int previous)
{
    option_record *record = QX_GetOptionDesc(index);
    option_record *other = gui_option_by_name(other_name);
    if (record == nullptr || other == nullptr)
        return;
    const int previous_code = other->value;
    const wxString &text = gui_bound_text(*other);
    other->value = text.empty() ? 0 : static_cast<int32_t>(text[0].GetValue());
    mark(other);
    if (record->value != other_position)
        return;
    mark(record);
    if (usable_delimiter(text)) {
        record->value = other->value;
        return;
    }
    record->value = previous != other_position ? previous : previous_code;
    other->value = previous_code;
    show_error(p_mform, L"The delimiter \"Other\" must be one printable character; \"%s\" was not taken and the delimiter was not changed.",
               text.wc_str());
}

/* The field-name row and the data range as the engine reads them: the name-row mode's word or
 * the explicit row, and "autosense" for no range. */
void take_worksheet_modes(Dravonel10 *p_mform)
{
    if (p_mform->m_p_ch_opt_wks_name_mode != nullptr) {
        option_record *row = QX_GetOptionDesc(QXOR_WKS_NAMES_ROW);
        const int mode = p_mform->m_p_ch_opt_wks_name_mode->GetSelection();
        static const wchar_t *const words[] = {L"autosense", L"first-row", L"none"};
        if (row != nullptr && mode >= 0) {
            gui_bound_text(*row) = mode < 3 ? wxString(words[mode]) : p_mform->m_p_textctrl22->GetValue();
            mark(row);
        }
    }
    if (p_mform->m_p_ch_opt_wks_rng_mode != nullptr) {
        option_record *range = QX_GetOptionDesc(QXOR_WKS_RANGE);
        if (range != nullptr && p_mform->m_p_ch_opt_wks_rng_mode->GetSelection() == 0) {
            gui_bound_text(*range) = wxS("autosense");
            mark(range);
        }
    }
}

/* Integer rows of the GUI table whose bound text follows the value the controls gave. */
const char *const integer_rows_from_value[] = {
    "spss-out-ver", "stata-out-ver", "lang-used", "file-history_len", "alog-overwrite",
    "long-string-viewer-width", "long-string-viewer-len-limit", "log-level", "check-for-updates"};


/* The rows of the GUI table that radio groups show. */
option_record *gui_row(const char *name)
{
    return gui_option_by_name(name);
}

/* A radio group's button into a GUI row; a group with no button on leaves the row. */
void take_radio_row(const char *name, std::initializer_list<wxRadioButton *> group)
{
    option_record *row = gui_row(name);
    const int at = radio_index(group);
    if (row == nullptr || at < 0)
        return;
    row->value = at;
    mark(row);
}

/* The folder a text shows: the stored one, or the documents folder when none is stored. */
wxString folder_or_documents(const wxString &folder)
{
    return folder.empty() && p_app != nullptr ? p_app->wxs_documents_dir : folder;
}

void show_default_dirs(Dravonel10 *p_mform)
{
    wxPanel_ID_P_0_Preferences_2 *dirs = p_mform->m_p_dirs_panel;
    if (dirs == nullptr)
        return;
    option_record *in_path = gui_row("infile-user-def-path");
    option_record *out_path = gui_row("outfile-user-def-path");
    dirs->m_p_in_dir_text->ChangeValue(folder_or_documents(in_path != nullptr ? gui_bound_text(*in_path) : wxString()));
    const bool last_used = gui_row("infile-last-used") != nullptr && gui_row("infile-last-used")->value == 1;
    (last_used ? dirs->m_p_in_dir_last_used : dirs->m_p_in_dir_fixed)->SetValue(true);
    gm_enable_default_dirs_controls(p_mform, last_used ? 0 : 1);
    dirs->m_p_out_dir_text->ChangeValue(folder_or_documents(out_path != nullptr ? gui_bound_text(*out_path) : wxString()));
    const int settings = gui_row("outfile-settings") != nullptr ? gui_row("outfile-settings")->value : 0;
    show_radio({dirs->m_p_out_dir_same_as_input, dirs->m_p_out_dir_last_used, dirs->m_p_out_dir_fixed},
               settings == 0 ? 0 : settings == 1 ? 1 : 2);
    dirs->m_p_out_dir_text->Enable(settings == 2);
    dirs->m_p_out_dir_browse->Enable(settings == 2);
}

void take_default_dirs(Dravonel10 *p_mform)
{
    wxPanel_ID_P_0_Preferences_2 *dirs = p_mform->m_p_dirs_panel;
    if (dirs == nullptr)
        return;
    if (option_record *row = gui_row("infile-last-used")) {
        row->value = dirs->m_p_in_dir_last_used->GetValue() ? 1 : 0;
        mark(row);
    }
    if (option_record *row = gui_row("infile-user-def-path")) {
        gui_bound_text(*row) = folder_or_documents(dirs->m_p_in_dir_text->GetValue());
        mark(row);
    }
    if (option_record *row = gui_row("outfile-settings")) {
        row->value = dirs->m_p_out_dir_same_as_input->GetValue() ? 0 : dirs->m_p_out_dir_last_used->GetValue() ? 1 : 2;
        gui_bound_text(*row) = wxString::Format(wxS("%d"), row->value);
        mark(row);
    }
    if (option_record *row = gui_row("outfile-user-def-path")) {
        gui_bound_text(*row) = folder_or_documents(dirs->m_p_out_dir_text->GetValue());
        mark(row);
    }
}

void set_engine_text(int index, const wxString &text)
{
    if (option_record *record = QX_GetOptionDesc(index)) {
        gui_bound_text(*record) = text;
        mark(record);
    }
}

/* The RATS mode of a stored date source (0 first, 1 specified, 2 start date); a specified
 * variable that no input offers falls back to the first date variable. */
void show_rats_dates(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rdb_rats_use_first_date_var == nullptr)
        return;
    const int source = engine_option_value(QXOR_RATS_DATE_SOURCE);
    show_radio({p_mform->m_p_rdb_rats_use_first_date_var, p_mform->m_p_rdb_rats_use_user_def_var_date,
                p_mform->m_p_rdb_rats_use_user_start_date},
               source >= 0 && source <= 2 ? source : 0);
    const int mode = source == 1 ? 1 : source == 2 ? 4 : 0;
    if (gm_set_rats_date_mode(p_mform, mode) < 0) {
        p_mform->m_p_rdb_rats_use_first_date_var->SetValue(true);
        gm_set_rats_date_mode(p_mform, 0);
    }
    /* The frequency the record holds for the mode, as far as the list offers it. */
    const int frequency = engine_option_value(source == 2 ? QXOR_RATS_FREQ_START : QXOR_RATS_FREQUENCY);
    if (frequency >= 0 && frequency < static_cast<int>(p_mform->m_p_choice3->GetCount()))
        p_mform->m_p_choice3->SetSelection(frequency);
}

void take_rats_dates(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rdb_rats_use_first_date_var == nullptr)
        return;
    if (!p_mform->m_p_ch_var_date_list->GetStringSelection().empty())
        set_engine_text(QXOR_RATS_DATE_VAR, p_mform->m_p_ch_var_date_list->GetStringSelection());
    const wxDateTime date = p_mform->m_p_datepickerctrl1->GetValue();
    if (date.IsValid())
        set_engine_text(QXOR_RATS_START_DATE, date.Format(wxS("%d/%m/%Y")));
    const int frequency = p_mform->m_p_choice3->GetSelection();
    const int source = radio_index({p_mform->m_p_rdb_rats_use_first_date_var, p_mform->m_p_rdb_rats_use_user_def_var_date,
                                    p_mform->m_p_rdb_rats_use_user_start_date});
    if (source < 0)
        return;
    set_engine_value(QXOR_RATS_DATE_SOURCE, source);
    if (frequency >= 0)
        set_engine_value(source == 2 ? QXOR_RATS_FREQ_START : QXOR_RATS_FREQUENCY, frequency);
    else if (option_record *record = QX_GetOptionDesc(QXOR_RATS_FREQUENCY))
        mark(record);
}

void show_gretl_labels(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rdb_gretl_use_first_var_date == nullptr)
        return;
    const int labels = engine_option_value(QXOR_GRETL_ROW_LABELS);
    if (gm_set_gretl_label_mode(p_mform, labels >= 0 && labels <= 2 ? labels : 0) < 0)
        gm_set_gretl_label_mode(p_mform, 0);
}

void take_gretl_labels(Dravonel10 *p_mform)
{
    if (p_mform->m_p_rdb_gretl_use_first_var_date == nullptr)
        return;
    if (!p_mform->m_p_ch_opt_gretl_out_var_name->GetStringSelection().empty())
        set_engine_text(QXOR_GRETL_LABEL_VAR, p_mform->m_p_ch_opt_gretl_out_var_name->GetStringSelection());
    else if (option_record *record = QX_GetOptionDesc(QXOR_GRETL_LABEL_VAR))
        mark(record);
    set_engine_value(QXOR_GRETL_ROW_LABELS, p_mform->m_p_rdb_gretl_use_first_var_date->GetValue() ? 0
                                            : p_mform->m_p_rdb_gretl_use_selected->GetValue() ? 2 : 1);
}

/* The library member chosen by hand, when the default member is not used. */
void take_formats_member(Dravonel10 *p_mform)
{
    option_record *use_default = gui_row("use-def-catalog-name");
    if (p_mform->m_p_ch_sas_formats == nullptr || use_default == nullptr || use_default->value != 0)
        return;
    mark(use_default);
    const int source = p_mform->m_p_ch_sas_formats->GetSelection();
    const wxString member = p_mform->m_p_ch_sas_lib_member->GetStringSelection();
    if (source == 2)
        set_engine_text(QXOR_FORMATS_CATALOG, member);
    else if (source == 4 || source == 5)
        set_engine_text(QXOR_FORMATS_DATASET, member);
}

/* The character sets the engine reads and writes with: "system" while a side uses the system
 * code page, else the set listed at the chosen place. */
void take_encodings()
{
    struct side {
        const char *use_system, *region, *set;
        int record, charset_side;
    } sides[] = {{"use-def-in-enc", "in-enc-gr-name", "in-enc-lang-name", QXOR_ENCODING_RD, CHARSET_INPUT},
                 {"use-def-out-enc", "out-enc-gr-name", "out-enc-lang-name", QXOR_ENCODING_WR, CHARSET_OUTPUT}};
    for (const side &s : sides) {
        option_record *use_system = gui_row(s.use_system);
        option_record *region = gui_row(s.region);
        option_record *set = gui_row(s.set);
        if (use_system == nullptr || region == nullptr || set == nullptr)
            continue;
        mark(use_system);
        wxString name;
        if (use_system->value == 0)
            name = enc_code_by_region(region->value, set->value, s.charset_side);
        set_engine_text(s.record, name.empty() ? wxString(wxS("system")) : name);
    }
}

/* The page rules that follow the values just shown. */
void apply_page_rules(Dravonel10 *p_mform)
{
    gm_on_write_sas_formats(p_mform);
    gm_on_wks_range_mode(p_mform, 0);
    gm_on_wks_name_mode(p_mform);
    gm_enable_by_choice(p_mform);
    gm_on_generate_prog_check(p_mform);
    gm_enable_use_doubles(p_mform, p_mform->m_p_checkbox_automatically_optimize != nullptr &&
                                           p_mform->m_p_checkbox_automatically_optimize->GetValue() ? 1 : 0);
    gm_enable_map_to_extended(p_mform);
    gm_enable_hide_var_info(p_mform);
    gm_enable_hide_long_string(p_mform);
    gm_enable_enc_error_limits(p_mform, engine_option_value(QXOR_ON_ENC_ERROR));
    gm_enable_value_label_browser(p_mform);
}

} // namespace

void gm_take_output_variable_choices(Dravonel10 *p_mform)
{
    take_rats_dates(p_mform);
    take_gretl_labels(p_mform);
}

void gm_set_validators(Dravonel10 *p_mform)
{
    int missing = 0;
    for (int i = 0; i < option_binding_count; i++) {
        const option_binding &binding = option_binding_table[i];
        wxWindow *control = p_mform->FindWindow(wxString::FromUTF8(binding.window));
        if (control == nullptr) {
            missing++;
            continue;
        }
        if (!bind_control(control, binding))
            log_internal(p_mform, L"The control %s cannot show its option.",
                         wxString::FromUTF8(binding.window).wc_str());
    }
    if (missing > 0)
        log_internal(p_mform, L"Not built yet: %d option controls of later pages.",
                     wxString::Format(wxS("%d"), missing).wc_str());
    if (p_mform->m_p_ch_sas_formats != nullptr)
        p_mform->m_p_ch_sas_formats->SetSelection(0);
    gm_transfer_DataToWindow(p_mform);
    gm_on_sas_formats_choice(p_mform);
    apply_page_rules(p_mform);
}

void gm_transfer_DataToWindow(Dravonel10 *p_mform)
{
    show_radio({p_mform->m_p_rdb_opt_stop_on_enc_error, p_mform->m_p_rdb_opt_subst_on_enc_error},
               engine_option_value(QXOR_ON_ENC_ERROR) < 1 ? 0 : 1);
    show_radio({p_mform->m_p_rdb_opt_use_all_miss, p_mform->m_p_rdb_opt_use_first_miss,
                p_mform->m_p_rdb_opt_use_none},
               engine_option_value(QXOR_USER_MISSING));

    if (option_record *name_case = gui_row("convert-output-file-names"))
        show_radio({p_mform->m_p_radiobutton, p_mform->m_p_radiobutton2, p_mform->m_p_radiobutton1,
                    p_mform->m_p_radiobutton3},
                   name_case->value);
    if (option_record *spaces = gui_row("process-spaces-in-tablename"))
        show_radio({p_mform->m_p_rbt_mem_translate, p_mform->m_p_rbt_mem_leave, p_mform->m_p_rbt_mem_warn}, spaces->value);
    if (option_record *invalid = gui_row("process-invalid-chars-in-filename"))
        show_radio({p_mform->m_p_rbt_fn_translate, p_mform->m_p_rbt_fn_leave, p_mform->m_p_rbt_fn_warn}, invalid->value);
    show_radio({p_mform->m_p_radiobutton16, p_mform->m_p_radiobutton17},
               engine_option_value(QXOR_R_FACTORS) == 0 ? 0 : 1);
    if (option_record *orientation = gui_option_by_name("val-brows-orient"))
        show_radio({p_mform->m_p_radiobutton26, p_mform->m_p_radiobutton27}, orientation->value == 1 ? 0 : 1);

    const int level = gui_option_table[GOR_LOG_LEVEL].value;
    show_radio({p_mform->m_p_rb_error_only, p_mform->m_p_rb_warns_errors, p_mform->m_p_rb_all_mess},
               level == 0 ? 0 : level == 1 ? 1 : 2);
    if (option_record *engine_level = QX_GetOptionDesc(QXOR_MESSAGE_LEVEL))
        engine_level->value = level;

    /* A stored custom delimiter (a character code) shows as "Other". */
    limit_value(QXOR_DELIMITER_RD, DELIM_RD_OTHER);
    limit_value(QXOR_DELIMITER_WR, DELIM_WR_OTHER);

    p_mform->TransferDataToWindow();

    if (p_mform->m_p_output1_panel != nullptr) {
        /* 0 is the platform the program runs on: x86-64 writes what WINDOWS_64 names. */
        const int representation = engine_option_value(QXOR_SAS_DATA_REP);
        const int item = representation == 0 ? SAS_DATA_REP_ITEMS - 1 : representation - 1;
        p_mform->m_p_output1_panel->m_p_sas_data_rep->SetSelection(
            item >= 0 && item < SAS_DATA_REP_ITEMS ? item : wxNOT_FOUND);
    }
    if (p_mform->m_p_c_check_for_updates != nullptr) {
        const int interval = gui_option_by_name("check-for-updates")->value;
        if (interval >= 0 && interval < static_cast<int>(p_mform->m_p_c_check_for_updates->GetCount()))
            p_mform->m_p_c_check_for_updates->SetSelection(interval);
    }
    if (p_mform->m_p_textctrl_sas_fmt != nullptr)
        if (option_record *file = QX_GetOptionDesc(QXOR_SAS_FORMATS_FILE))
            p_mform->m_p_textctrl_sas_fmt->ChangeValue(gui_bound_text(*file));
    show_default_dirs(p_mform);
    gm_on_wks_range_mode(p_mform, 0);
    gm_on_wks_name_mode(p_mform);
    if (p_mform->m_p_checkbox19 != nullptr)
        p_mform->m_p_checkbox19->SetValue(engine_option_value(QXOR_NO_FULL_PATHS) == 0);
    if (p_mform->m_p_choice9 != nullptr)
        p_mform->m_p_choice9->SetSelection(engine_option_value(QXOR_LINE_ENDINGS) == LINE_ENDINGS_UNIX ? 1 : 0);
    if (p_mform->m_p_ch_opt_ar_delim != nullptr) {
        gm_on_delim_choice(p_mform, p_mform->m_p_tctrl_opt_ar_delim, engine_option_value(QXOR_DELIMITER_RD),
                           DELIM_RD_OTHER, 1, p_mform->m_p_choice5, gui_option_by_name("ar-delim-other"));
        gm_on_ext_missing_check(p_mform, p_mform->m_p_ch_ascii_to_ext_miss->GetValue() ? 1 : 0,
                                p_mform->m_p_o_ar_missing, QXOR_MISSING_VALUE_RD);
    }
    if (p_mform->m_p_o_aw_delim != nullptr) {
        gm_on_delim_choice(p_mform, p_mform->m_p_textctrl17, engine_option_value(QXOR_DELIMITER_WR),
                           DELIM_WR_OTHER, 1, nullptr, gui_option_by_name("aw-delim-other"));
        gm_on_ext_missing_check(p_mform, p_mform->m_p_wr_ext_miss->GetValue() ? 1 : 0,
                                p_mform->m_p_o_aw_miss, QXOR_MISSING_VALUE_WR);
    }
    show_rats_dates(p_mform);
    show_gretl_labels(p_mform);
}

void gm_transfer_DataFromWindow(Dravonel10 *p_mform)
{
    const int read_delimiter = engine_option_value(QXOR_DELIMITER_RD);
    const int write_delimiter = engine_option_value(QXOR_DELIMITER_WR);
    p_mform->TransferDataFromWindow();

    if (p_mform->m_p_checkbox19 != nullptr)
        set_engine_value(QXOR_NO_FULL_PATHS, p_mform->m_p_checkbox19->GetValue() ? 0 : 1);
    take_custom_delimiter(p_mform, QXOR_DELIMITER_RD, DELIM_RD_OTHER, "ar-delim-other", read_delimiter);
    take_custom_delimiter(p_mform, QXOR_DELIMITER_WR, DELIM_WR_OTHER, "aw-delim-other", write_delimiter);
    if (p_mform->m_p_choice9 != nullptr) {
        const int shown = p_mform->m_p_choice9->GetSelection();
        if (shown == 0 || shown == 1)
            set_engine_value(QXOR_LINE_ENDINGS, shown == 0 ? LINE_ENDINGS_WINDOWS : LINE_ENDINGS_UNIX);
    }

    const int on_error = radio_index({p_mform->m_p_rdb_opt_stop_on_enc_error,
                                      p_mform->m_p_rdb_opt_subst_on_enc_error});
    if (on_error >= 0)
        set_engine_value(QXOR_ON_ENC_ERROR, on_error == 1 ? 1 : 0);
    const int missing = radio_index({p_mform->m_p_rdb_opt_use_all_miss,
                                     p_mform->m_p_rdb_opt_use_first_miss, p_mform->m_p_rdb_opt_use_none});
    if (missing >= 0) {
        set_engine_value(QXOR_USER_MISSING, missing);
        if (missing == 0)
            gm_enable_map_to_extended(p_mform);
    }

    const int level = radio_index({p_mform->m_p_rb_error_only, p_mform->m_p_rb_warns_errors,
                                   p_mform->m_p_rb_all_mess});
    if (level >= 0) {
        gui_option_table[GOR_LOG_LEVEL].value = level;
        set_engine_value(QXOR_MESSAGE_LEVEL, level);
    }

    if (p_mform->m_p_radiobutton16 != nullptr && radio_index({p_mform->m_p_radiobutton16, p_mform->m_p_radiobutton17}) >= 0)
        set_engine_value(QXOR_R_FACTORS, p_mform->m_p_radiobutton16->GetValue() ? 0 : 1);
    take_worksheet_modes(p_mform);
    take_formats_member(p_mform);
    take_radio_row("process-spaces-in-tablename", {p_mform->m_p_rbt_mem_translate, p_mform->m_p_rbt_mem_leave,
                                                   p_mform->m_p_rbt_mem_warn});
    take_radio_row("process-invalid-chars-in-filename", {p_mform->m_p_rbt_fn_translate, p_mform->m_p_rbt_fn_leave,
                                                         p_mform->m_p_rbt_fn_warn});
    take_radio_row("convert-output-file-names", {p_mform->m_p_radiobutton, p_mform->m_p_radiobutton2,
                                                 p_mform->m_p_radiobutton1, p_mform->m_p_radiobutton3});
    if (p_mform->m_p_textctrl_sas_fmt != nullptr)
        set_engine_text(QXOR_SAS_FORMATS_FILE, p_mform->m_p_textctrl_sas_fmt->GetValue());
    take_rats_dates(p_mform);
    take_gretl_labels(p_mform);
    take_default_dirs(p_mform);
    take_encodings();
    if (p_mform->m_p_c_check_for_updates != nullptr && p_mform->m_p_c_check_for_updates->GetSelection() >= 0) {
        option_record *interval = gui_option_by_name("check-for-updates");
        interval->value = p_mform->m_p_c_check_for_updates->GetSelection();
        mark(interval);
    }
    if (p_mform->m_p_output1_panel != nullptr) {
        const int item = p_mform->m_p_output1_panel->m_p_sas_data_rep->GetSelection();
        if (item >= 0)
            set_engine_value(QXOR_SAS_DATA_REP, item + 1);
    }

    const int orientation = radio_index({p_mform->m_p_radiobutton26, p_mform->m_p_radiobutton27});
    option_record *orientation_row = gui_option_by_name("val-brows-orient");
    if (orientation >= 0 && orientation_row != nullptr) {
        orientation_row->value = orientation == 0 ? 1 : 0;
        mark(orientation_row);
    }

    for (const char *name : integer_rows_from_value) {
        option_record *record = gui_option_by_name(name);
        if (record == nullptr)
            continue;
        gui_bound_text(*record) = wxString::Format(wxS("%d"), record->value);
        mark(record);
    }
    write_options(1);
}

void gm_restore_default_settings(Dravonel10 *p_mform)
{
    read_options(1);
    gm_transfer_DataToWindow(p_mform);
    if (p_mform->m_p_ch_sas_formats != nullptr) {
        p_mform->m_p_ch_sas_formats->SetSelection(0);
        gm_on_sas_formats_choice(p_mform);
    }
    apply_page_rules(p_mform);
    gm_refresh_encoding_page(p_mform);
    for (wxCheckBox *unicode : {p_mform->m_p_odbc_read_panel != nullptr ? p_mform->m_p_odbc_read_panel->m_p_odbc_use_unicode : nullptr,
                                p_mform->m_p_odbc_write_panel != nullptr ? p_mform->m_p_odbc_write_panel->m_p_odbc_use_unicode : nullptr})
        if (unicode != nullptr)
            unicode->SetValue(true);
    gm_enable_odbc_write_options(p_mform, 1);
    gm_enable_odbc_read_options(p_mform, 1);
    if (p_mform->m_p_ch_ispec != nullptr)
        p_mform->m_p_ch_ispec->Clear();
    if (p_mform->m_p_ch_ospec != nullptr)
        p_mform->m_p_ch_ospec->Clear();
}

void gm_restore_saved_settings(Dravonel10 *p_mform)
{
    read_options(0);
    gm_transfer_DataToWindow(p_mform);
    apply_page_rules(p_mform);
    gm_refresh_encoding_page(p_mform);
}

void gm_save_settings(Dravonel10 *p_mform)
{
    wxLogStatus(wxS("%s"), _("Settings will be stored"));
    gm_transfer_DataFromWindow(p_mform);
    write_options(1);
    wxLogStatus(wxS("%s"), _("Settings were stored"));
}
