/* option_lock.cpp - locking the option pages while an input is open. */
#include "gui/workflow/option_lock.h"

#include <wx/button.h>
#include <wx/treebook.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/output1_panel.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/transfer_state.h"

void gm_enable_window_tree(wxWindow *window, int *depth, int enable)
{
    if (window == nullptr || depth == nullptr)
        return;
    if (!window->GetChildren().empty()) {
        (*depth)++;
        for (wxWindow *child : window->GetChildren()) {
            child->Enable(enable != 0);
            gm_enable_window_tree(child, depth, enable);
        }
        (*depth)--;
    }
    if (*depth == 0)
        window->Enable(enable != 0);
}

namespace {
/* SAS data sets whose formats may still be chosen while they are open. */
bool input_is_sas_data_set()
{
    if (i_in_format_row < 0 || i_in_format_row >= GUI_FORMAT_ROWS)
        return false;
    switch (gui_format_table[i_in_format_row].engine_code) {
    case 12: case 20: case 38: case 49:
        return true;
    default:
        return false;
    }
}
}

void gm_enable_option_pages(Dravonel10 *p_mform, int enable)
{
    for (wxButton *button : {p_mform->m_p_b_rest_default, p_mform->m_p_b_rest_saved, p_mform->m_p_b_save})
        if (button != nullptr)
            button->Enable(enable != 0);
    wxWindow *locked[] = {p_mform->m_p_page_general, p_mform->m_p_page_user_missing, p_mform->m_p_page_date_read,
                          p_mform->m_p_page_date_write, p_mform->m_p_p_o_encoding1, p_mform->m_p_page_odbc_access,
                          p_mform->m_p_page_ascii_read, p_mform->m_p_page_ascii_write, p_mform->m_p_page_sas_vl_write,
                          p_mform->m_p_page_worksheets, p_mform->m_p_page_jmp, p_mform->m_p_page_r_splus,
                          p_mform->m_p_output1_panel, p_mform->m_p_p_o_output_opt_2, p_mform->m_p_p_o_auto_trans_log};
    for (wxWindow *page : locked) {
        int depth = 0;
        gm_enable_window_tree(page, &depth, enable);
    }
    int depth = 0;
    gm_enable_window_tree(p_mform->m_p_page_sas_vl_read, &depth, enable == 0 && input_is_sas_data_set() ? 1 : enable);
}

void gm_settings_locked_msg(Dravonel10 *p_mform)
{
    if (i_input_open != 1)
        return;
    gm_message_box(_("You can not change settings when the input is opened.\nIf you need to do that, please go to the "
                     "tab \"Transfer\"\n and press the button \"Reset\" first."),
                   wxS("Dravonel 12"), wxOK | wxICON_ERROR, nullptr);
    i_input_open = 2;
}
