/* option_lock.cpp - locking the option pages while an input is open. */
#include "gui/workflow/option_lock.h"

#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/treebook.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/output1_panel.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/transfer_state.h"

// Walks the tree depth first and sets each child before going below it. The counter is raised
// around the loop and lowered after it, so it is 0 again only in the outermost call. That call
// alone then sets the window passed in, the rest having been set by their parents. A caller that
// passes a counter other than 0 leaves the top window itself unchanged.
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
bool option_pages_locked = false;
/* The controls of the locked pages that their own rules had disabled before the lock; the SAS
 * formats reading page apart, since it stays open for a SAS input. */
std::vector<wxWindow *> disabled_before_lock;
// Refilled whenever the page is found open, since its own choices can enable and disable controls
// during the lock.
std::vector<wxWindow *> sas_page_disabled;

// Records the windows below the given one, not that window itself. IsThisEnabled asks for the
// control's own state, so a control that is grey only because its parent is disabled is not
// recorded.
void remember_disabled(wxWindow *window, std::vector<wxWindow *> &into)
{
    if (window == nullptr)
        return;
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsThisEnabled())
            into.push_back(child);
        remember_disabled(child, into);
    }
}

/* SAS data sets whose formats may still be chosen while they are open. */
/* The gretl row-label choice lists the open input's variables, so it stays usable while the
 * rest of its page is locked (like the SAS formats page for a SAS input): without it "Selected"
 * could never be chosen. The choice itself follows its radio, as its own rule says. */
void keep_gretl_labels_open(Dravonel10 *p_mform)
{
    if (p_mform->m_p_p_o_output_opt_2 == nullptr || p_mform->m_p_rdb_gretl_use_selected == nullptr)
        return;
    p_mform->m_p_p_o_output_opt_2->Enable(true);
    for (wxWindow *radio : {static_cast<wxWindow *>(p_mform->m_p_rdb_gretl_use_first_var_date),
                            static_cast<wxWindow *>(p_mform->m_p_rdb_gretl_use_none),
                            static_cast<wxWindow *>(p_mform->m_p_rdb_gretl_use_selected)})
        if (radio != nullptr)
            radio->Enable(true);
    // The variable list is usable only with the "Selected" radio on, whatever state the page lock
    // gave it.
    if (p_mform->m_p_ch_opt_gretl_out_var_name != nullptr)
        p_mform->m_p_ch_opt_gretl_out_var_name->Enable(p_mform->m_p_rdb_gretl_use_selected->GetValue());
}

bool input_is_sas_data_set()
{
    // A row outside the table, such as a negative one for no format chosen, counts as not SAS and
    // keeps the table from being read out of range.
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
    // Only the locking call is turned round: with enable 0 and a SAS data set the page gets 1,
    // otherwise it gets the value passed in.
    gm_enable_window_tree(p_mform->m_p_page_sas_vl_read, &depth, enable == 0 && input_is_sas_data_set() ? 1 : enable);
}

void gm_lock_option_pages(Dravonel10 *p_mform)
{
    if (p_mform == nullptr)
        return;
    // A second lock without a release must not collect again. By then every control on these pages
    // is disabled, and the list would keep them all disabled after the release.
    if (!option_pages_locked) {
        disabled_before_lock.clear();
        wxWindow *pages[] = {p_mform->m_p_page_general, p_mform->m_p_page_user_missing, p_mform->m_p_page_date_read,
                             p_mform->m_p_page_date_write, p_mform->m_p_p_o_encoding1,
                             p_mform->m_p_page_odbc_access, p_mform->m_p_page_ascii_read,
                             p_mform->m_p_page_ascii_write, p_mform->m_p_page_sas_vl_write,
                             p_mform->m_p_page_worksheets, p_mform->m_p_page_jmp, p_mform->m_p_page_r_splus,
                             p_mform->m_p_output1_panel, p_mform->m_p_p_o_output_opt_2,
                             p_mform->m_p_p_o_auto_trans_log};
        for (wxWindow *page : pages)
            remember_disabled(page, disabled_before_lock);
    }
    wxWindow *sas_page = p_mform->m_p_page_sas_vl_read;
    // Collected even when the lock is already on, but only while the page is open. Once the lock
    // has closed it, the list from before still holds the true states.
    if (sas_page != nullptr && sas_page->IsThisEnabled()) {
        sas_page_disabled.clear();
        remember_disabled(sas_page, sas_page_disabled);
    }
    option_pages_locked = true;
    // The states must be collected before this call, which overwrites them, and the gretl choice
    // can be reopened only after it.
    gm_enable_option_pages(p_mform, 0);
    keep_gretl_labels_open(p_mform);
    /* Left open for a SAS input, the formats page keeps the states its choices give. */
    if (sas_page != nullptr && sas_page->IsThisEnabled())
        for (wxWindow *window : sas_page_disabled)
            window->Enable(false);
}

void gm_release_option_pages(Dravonel10 *p_mform)
{
    if (p_mform == nullptr || !option_pages_locked)
        return;
    wxWindow *sas_page = p_mform->m_p_page_sas_vl_read;
    // An open page may have changed since the lock, so its present states replace the remembered
    // ones before everything is enabled.
    if (sas_page != nullptr && sas_page->IsThisEnabled()) {
        sas_page_disabled.clear();
        remember_disabled(sas_page, sas_page_disabled);
    }
    option_pages_locked = false;
    gm_enable_option_pages(p_mform, 1);
    // The call above enabled every control, so those that were off by their own rules are switched
    // off again here. Emptying the lists afterwards leaves no pointers behind for the next lock.
    for (std::vector<wxWindow *> *list : {&disabled_before_lock, &sas_page_disabled}) {
        for (wxWindow *window : *list)
            window->Enable(false);
        list->clear();
    }
    // The gretl radios may have changed during the lock, so the variable choice follows its radio
    // now, not the state remembered earlier.
    keep_gretl_labels_open(p_mform);
}

void gm_forget_option_lock()
{
    option_pages_locked = false;
    // The pointers are dropped without being followed, so this also works when the windows are
    // already destroyed.
    disabled_before_lock.clear();
    sas_page_disabled.clear();
}

bool gm_option_pages_locked()
{
    return option_pages_locked;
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
