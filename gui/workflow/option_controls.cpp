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

#include "gui/shell/dravonel10.h"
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

} // namespace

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
    gm_transfer_DataToWindow(p_mform);
    gm_on_generate_prog_check(p_mform);
}

void gm_transfer_DataToWindow(Dravonel10 *p_mform)
{
    show_radio({p_mform->m_p_rdb_opt_stop_on_enc_error, p_mform->m_p_rdb_opt_subst_on_enc_error},
               engine_option_value(QXOR_ON_ENC_ERROR) < 1 ? 0 : 1);
    show_radio({p_mform->m_p_rdb_opt_use_all_miss, p_mform->m_p_rdb_opt_use_first_miss,
                p_mform->m_p_rdb_opt_use_none},
               engine_option_value(QXOR_USER_MISSING));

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
    gm_enable_map_to_extended(p_mform);
    gm_enable_hide_var_info(p_mform);
    gm_enable_hide_long_string(p_mform);
    gm_enable_enc_error_limits(p_mform, engine_option_value(QXOR_ON_ENC_ERROR));
    gm_on_generate_prog_check(p_mform);
    gm_enable_value_label_browser(p_mform);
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
    gm_enable_map_to_extended(p_mform);
    gm_enable_hide_var_info(p_mform);
    gm_enable_hide_long_string(p_mform);
    gm_enable_enc_error_limits(p_mform, engine_option_value(QXOR_ON_ENC_ERROR));
    gm_on_generate_prog_check(p_mform);
    gm_enable_value_label_browser(p_mform);
}

void gm_save_settings(Dravonel10 *p_mform)
{
    wxLogStatus(wxS("%s"), _("Settings will be stored"));
    gm_transfer_DataFromWindow(p_mform);
    write_options(1);
    wxLogStatus(wxS("%s"), _("Settings were stored"));
}
