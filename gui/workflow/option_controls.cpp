/* option_controls.cpp - the settings shown in and taken from the main window's controls. */
#include "gui/workflow/option_controls.h"

#include <wx/radiobut.h>
#include <wx/utils.h>

#include "gui/shell/dravonel10.h"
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

void gm_set_validators(Dravonel10 *p_mform)
{
    gm_transfer_DataToWindow(p_mform);
}

void gm_transfer_DataToWindow(Dravonel10 *p_mform)
{
    const int level = gui_option_table[GOR_LOG_LEVEL].value;
    if (level == 0)
        p_mform->m_p_rb_error_only->SetValue(true);
    else if (level == 1)
        p_mform->m_p_rb_warns_errors->SetValue(true);
    else
        p_mform->m_p_rb_all_mess->SetValue(true);
    if (option_record *engine_level = QX_GetOptionDesc(QXOR_MESSAGE_LEVEL))
        engine_level->value = level;
    p_mform->TransferDataToWindow();
}

void gm_transfer_DataFromWindow(Dravonel10 *p_mform)
{
    p_mform->TransferDataFromWindow();
    int level = -1;
    if (p_mform->m_p_rb_error_only->GetValue())
        level = 0;
    else if (p_mform->m_p_rb_warns_errors->GetValue())
        level = 1;
    else if (p_mform->m_p_rb_all_mess->GetValue())
        level = 2;
    if (level >= 0) {
        option_record &log_level = gui_option_table[GOR_LOG_LEVEL];
        log_level.value = level;
        gui_bound_text(log_level) = wxString::Format(wxS("%d"), level);
        log_level.flags |= OPT_FROM_CONTROLS;
        if (option_record *engine_level = QX_GetOptionDesc(QXOR_MESSAGE_LEVEL)) {
            engine_level->value = level;
            engine_level->flags |= OPT_FROM_CONTROLS;
        }
    }
    write_options(1);
}

void gm_restore_default_settings(Dravonel10 *p_mform)
{
    read_options(1);
    gm_transfer_DataToWindow(p_mform);
}
