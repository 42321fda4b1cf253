/* option_pages.cpp - the dependent controls of the option pages that are built: a control that
 * only means something while another is on is enabled exactly then. A page not built yet has no
 * controls, and its function then does nothing. */
#include "gui/workflow/option_pages.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"

namespace {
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

void gm_on_generate_prog_check(Dravonel10 *p_mform)
{
    follow(p_mform->m_p_textctrl24, p_mform->m_p_ch_generate_prog);
}
