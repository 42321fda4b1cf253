/* option_pages.cpp - the dependent controls of the option pages that are built: a control that
 * only means something while another is on is enabled exactly then. A page not built yet has no
 * controls, and its function then does nothing. */
#include "gui/workflow/option_pages.h"

#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include "gui/shell/dravonel10.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"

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
void unbind(wxWindow *control)
{
    control->SetValidator(wxDefaultValidator);
}
}

void gm_on_delim_choice(Dravonel10 *, wxTextCtrl *text, int selected, int other_index, int flag,
                        wxChoice *combine, option_record *other_record)
{
    if (text != nullptr) {
        if (selected == other_index) {
            if (!text->IsThisEnabled() && other_record != nullptr) {
                text->Enable();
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
    if (flag == 1 && selected == DELIM_RD_SPACES) {
        if (!combine->IsThisEnabled()) {
            combine->Enable();
            if (option_record *blanks = QX_GetOptionDesc(QXOR_COMBINE_BLANKS)) {
                combine->SetValidator(*std::unique_ptr<wxValidator>(int_number_validator(&blanks->value)));
                combine->GetValidator()->TransferToWindow();
            }
        }
    } else if (combine->IsThisEnabled()) {
        unbind(combine);
        combine->SetSelection(wxNOT_FOUND);
        combine->Disable();
    }
}

void gm_on_ext_missing_check(Dravonel10 *, int checked, wxTextCtrl *text, int engine_index)
{
    option_record *record = QX_GetOptionDesc(engine_index);
    if (text == nullptr || record == nullptr)
        return;
    if (checked) {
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
        unbind(text);
        text->ChangeValue(wxEmptyString);
    } else {
        text->ChangeValue(bound);
        text->SetValidator(*std::unique_ptr<wxValidator>(text_validator(&gui_bound_text(*record))));
    }
}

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
    if (p_mform->m_p_choice6 != nullptr && p_mform->m_p_checkbox1 != nullptr)
        p_mform->m_p_checkbox1->Enable(p_mform->m_p_choice6->GetSelection() < 2);
}

void gm_on_wks_range_mode(Dravonel10 *p_mform, int changed)
{
    wxChoice *mode = p_mform->m_p_ch_opt_wks_rng_mode;
    if (mode == nullptr)
        return;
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
    size_t at = text.StartsWith(wxS("+")) || text.StartsWith(wxS("-")) ? 1 : 0;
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
    const bool explicit_row = selected == 3;
    p_mform->m_p_wks_row_label->Enable(explicit_row);
    p_mform->m_p_textctrl22->Enable(explicit_row);
    const wxString row = p_mform->m_p_textctrl22->GetValue();
    if (explicit_row && !row.empty() && !whole_number(row))
        p_mform->m_p_textctrl22->ChangeValue(wxS("1"));
    p_mform->m_p_checkbox6->Enable(selected < 2);
}
