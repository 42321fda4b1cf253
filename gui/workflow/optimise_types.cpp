/* optimise_types.cpp - the pass over the input's cases that finds the smallest target type of
 * each selected variable: by hand with "&Optimize" on the Variables tab, or inside a transfer.
 * Batches of 8 cases under a progress dialog that can cancel. */
#include "gui/workflow/variables_page.h"

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/transfer_run.h"
#include "gui/workflow/transfer_state.h"

void gv_manual_optimize(Dravonel10 *p_mform)
{
    if (is_transfer_running) {
        is_cancel_requested = 1;
        return;
    }
    QX_SelectAllVars(p_app->i_env_handle);
    log_message_always(p_mform, L"Manual optimization: all variables (%s total) have been automatically selected",
                       std::to_wstring(i_n_vars).c_str());
    gv_count_selected_vars(p_mform, &i_n_checked_vars);
    const int r = gv_optimize_target_types(p_mform, 0);
    /* A failed pass leaves no stop request behind: it would end the next transfer as stopped. */
    if (r >= 0)
        is_optimized_manually = 1;
}

int gv_optimize_target_types(Dravonel10 *p_mform, int in_transfer)
{
    const int env = p_app->i_env_handle;
    QX_SetOption(env, QXO_OUT_CHARSET, 0, gm_output_charset_name());
    QX_ParseWhere(env, p_mform->m_p_observ_panel->m_p_where_text->GetValue().utf8_str(), 1);
    set_status_text(p_mform, L"Optimizing Target Types...", 0);
    log_transfer_message(nullptr, L"Optimizing Target Types...");
    unsigned flags = 0;
    if (!in_transfer) {
        is_transfer_running = 1;
        is_cancel_requested = 0;
        p_mform->m_p_b_optimize->SetLabel(_("&Stop"));
        if (p_mform->m_p_checkbox10->GetValue())
            flags |= QXZ_USE_DOUBLES;
        if (p_mform->m_p_checkbox30->GetValue())
            flags |= QXZ_DROP_CONSTANTS;
        flags |= QXZ_MANUAL;
    } else if (p_mform->m_p_checkbox9 != nullptr && p_mform->m_p_checkbox9->GetValue()) {
        flags |= QXZ_USE_DOUBLES;
    }
    const gui_format_entry &out_row = gui_format_table[i_out_format_row];
    if (out_row.flags & FMT_ALWAYS_OPTIMISED)
        flags |= QXZ_ALWAYS_OPTIMIZED;
    const bool known = QX_GetNCases(env) >= 0;
    int result = 0;
    int r = 0;
    int cases = 0;
    {
        wxProgressDialog dialog(_("Optimization Status"), _("Please wait, optimization is in progress."), 100, p_mform,
                                wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
        p_transfer_progress = &dialog;
        p_mform->m_p_b_go->Disable();
        gm_file_menu_follow_buttons(p_mform);
        if (known)
            dialog.Update(1, wxEmptyString);
        else
            dialog.Pulse();
        int saved = 0;
        QX_GetDatasetInfo(env, QXI_SUBSTITUTIONS_LEFT, &saved, nullptr, 0);
        QX_OptimizeInitEx(env, out_row.engine_code, flags);
        int threshold = 1;
        for (;;) {
            r = QX_OptimizeDo(env, 8);
            if (r < 0) {
                const wxString message = wxString::FromUTF8(QX_GetErrorMsg(env) != nullptr ? QX_GetErrorMsg(env) : "");
                p_transfer_progress = nullptr;
                dialog.Hide();
                if (!message.empty())
                    show_error(p_mform, L"Optimization error: %s", message.wc_str());
                else
                    show_error(p_mform, L"Optimization error.");
                result = -1;
                break;
            }
            if (is_cancel_requested)
                break;
            bool go_on = true;
            cases += r;
            if (known) {
                int p = QX_GetPercentTransferred(env);
                if (p >= 100)
                    p = 99;
                if (p >= threshold) {
                    threshold = p + 1;
                    set_status_text(p_mform, format_log_text(L"Cases: %s", std::to_wstring(cases).c_str(), nullptr).c_str(), 0);
                    go_on = dialog.Update(p);
                }
            } else if (cases % 200 == 0) {
                set_status_text(p_mform, format_log_text(L"Cases: %s", std::to_wstring(cases).c_str(), nullptr).c_str(), 0);
                go_on = dialog.Pulse();
            }
            if (!go_on) {
                if (gm_message_box(_("Do you really want to cancel?"), _("Optimization will be canceled"),
                                   wxYES_NO | wxICON_QUESTION, nullptr) == wxYES)
                    is_cancel_requested = 1;
                else
                    dialog.Resume();
            }
            if (r < 8)
                break;
        }
        QX_SetOption(env, QXO_RESTORE_SUBSTITUTIONS, saved, nullptr);
        p_transfer_progress = nullptr;
    }
    if (result < 0 && in_transfer) {
        set_status_text(p_mform, L"", 1);
        p_mform->m_p_b_go->Enable();
        gm_file_menu_follow_buttons(p_mform);
        return -1;
    }
    if (!in_transfer) {
        set_status_text(p_mform, L"State of variables will be updated", 0);
        if (p_mform->m_p_checkbox30->GetValue()) {
            for (int i = 0; i < i_n_vars && i < static_cast<int>(p_mform->m_p_ch_var_list->GetCount()); i++)
                if (QX_GetVarSelect(env, i) == 0 && p_mform->m_p_ch_var_list->IsChecked(static_cast<unsigned>(i))) {
                    p_mform->m_p_ch_var_list->Check(static_cast<unsigned>(i), false);
                    i_n_checked_vars--;
                    is_selection_changed = 1;
                }
        }
        std::wstring summary;
        if (is_cancel_requested)
            summary = L"Optimization Stopped";
        else if (r < 0)
            summary = L"Error Optimizing";
        else if (cases != 0)
            summary = format_log_text(L"Finished - %s cases optimized", std::to_wstring(cases).c_str(), nullptr);
        else
            summary = L"Zero cases were optimized";
        const int var = p_mform->m_p_ch_var_list->GetSelection();
        if (var >= 0)
            gv_show_target_type(p_mform, var);
        set_status_text(p_mform, summary.c_str(), 0);
        is_cancel_requested = 0;
        is_transfer_running = 0;
        p_mform->m_p_b_optimize->SetLabel(_("&Optimize"));
        p_mform->m_p_ch_var_list->SetFocus();
    } else {
        set_status_text(p_mform, L"", 0);
    }
    p_mform->m_p_b_go->Enable();
    gm_file_menu_follow_buttons(p_mform);
    set_status_text(p_mform, L"", 1);
    return result;
}
