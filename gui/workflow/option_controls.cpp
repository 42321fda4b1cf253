/* option_controls.cpp - the settings shown in and taken from the main window's controls. The
 * fixed bindings carry most of them; radio groups and values that need a conversion are copied
 * here by code. */
#include "gui/workflow/option_controls.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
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

    const int level = gui_option_table[GOR_LOG_LEVEL].value;
    show_radio({p_mform->m_p_rb_error_only, p_mform->m_p_rb_warns_errors, p_mform->m_p_rb_all_mess},
               level == 0 ? 0 : level == 1 ? 1 : 2);
    if (option_record *engine_level = QX_GetOptionDesc(QXOR_MESSAGE_LEVEL))
        engine_level->value = level;

    p_mform->TransferDataToWindow();
}

void gm_transfer_DataFromWindow(Dravonel10 *p_mform)
{
    p_mform->TransferDataFromWindow();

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
}

void gm_save_settings(Dravonel10 *p_mform)
{
    wxLogStatus(wxS("%s"), _("Settings will be stored"));
    gm_transfer_DataFromWindow(p_mform);
    write_options(1);
    wxLogStatus(wxS("%s"), _("Settings were stored"));
}
