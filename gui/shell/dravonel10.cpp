/* dravonel10.cpp - the main window's creation sequence (an empty frame becomes a window bound to
 * the engine and the settings) and its destruction, which writes the settings back. */
#include "gui/shell/dravonel10.h"

#include <algorithm>

#include <wx/datetime.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/fontpicker.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmlwin.h>
#include <wx/icon.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/treebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/app_icon.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/output1_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/character_sets.h"
#include "gui/workflow/engine_environment.h"
#include "gui/workflow/fonts.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/settings_check.h"
#include "gui/workflow/settings_store.h"
#include "gui/workflow/versions.h"

Dravonel10::Dravonel10()
{
    Init();
}

Dravonel10::Dravonel10(wxWindow *parent, wxWindowID id, int *status, const wxString &caption,
                       const wxPoint &pos, const wxSize &size, long style)
{
    Init();
    const bool created = Create(parent, id, caption, pos, size, style);
    if (status != nullptr)
        *status = created ? 0 : -1;
    wxTheApp->SetTopWindow(this);
}

void Dravonel10::Init()
{
    m_p_file_menu = nullptr;
    m_p_top_sizer = nullptr;
    m_p_n_main = nullptr;
    m_p_transfer_page = nullptr;
    m_p_p_variables = nullptr;
    m_p_observ_panel = nullptr;
    m_p_options_page = nullptr;
    m_p_run_prog_page = nullptr;
    m_p_splitterwindow = nullptr;
    m_p_panel5 = nullptr;
    m_p_prog_content_box = nullptr;
    m_p_textctrl_prog_content = nullptr;
    m_p_b_open_prog = nullptr;
    m_p_btn_saveprog = nullptr;
    m_p_b_run = nullptr;
    m_p_b_stop = nullptr;
    m_p_panel6 = nullptr;
    m_p_prog_out_box = nullptr;
    m_p_textctrl_prog_out = nullptr;
    m_p_log_page = nullptr;
    m_p_about_page = nullptr;
    m_p_statusbar1 = nullptr;
    m_p_transfer_sizer = nullptr;
    m_p_transfer_grid = nullptr;
    m_p_ch_cmb_itype = nullptr;
    m_p_b_help_input_format = nullptr;
    m_p_in_spec_label = nullptr;
    m_p_ch_ispec = nullptr;
    m_p_b_open = nullptr;
    m_p_in_member_label = nullptr;
    m_p_ch_tabbox = nullptr;
    m_p_b_dview = nullptr;
    m_p_in_status_label = nullptr;
    m_p_static_owner = nullptr;
    m_p_in_encodings = nullptr;
    m_p_ch_cmb_otype = nullptr;
    m_p_b_help_output_format = nullptr;
    m_p_out_member_text = nullptr;
    m_p_out_spec_label = nullptr;
    m_p_ch_ospec = nullptr;
    m_p_b_out_save = nullptr;
    m_p_out_member_label = nullptr;
    m_p_textctrl11 = nullptr;
    m_p_b_save_prog_after_transfer = nullptr;
    m_p_out_encoding = nullptr;
    m_p_b_go = nullptr;
    m_p_b_reset = nullptr;
    m_p_b_help_transfer = nullptr;
    m_p_b_exit = nullptr;
    m_p_split_var_val_lab = nullptr;
    m_p_panel7 = nullptr;
    m_p_ch_var_list = nullptr;
    m_p_panel8 = nullptr;
    m_p_value_labels_box = nullptr;
    m_p_l_vlab_br = nullptr;
    m_p_textctrl12 = nullptr;
    m_p_target_type_box = nullptr;
    m_p_rdb_type_string = nullptr;
    m_p_rdb_type_byte = nullptr;
    m_p_rdb_type_int = nullptr;
    m_p_rdb_type_long = nullptr;
    m_p_rdb_type_float = nullptr;
    m_p_rdb_type_double = nullptr;
    m_p_rdb_type_date = nullptr;
    m_p_rdb_type_date_time = nullptr;
    m_p_rdb_type_time = nullptr;
    m_p_quick_select_box = nullptr;
    m_p_textctr_quick_select = nullptr;
    m_p_b_keep = nullptr;
    m_p_b_drop = nullptr;
    m_p_b_go_to = nullptr;
    m_p_textctr_quick_change = nullptr;
    m_p_choice_var_type = nullptr;
    m_p_b_change_type = nullptr;
    m_p_b_optimize = nullptr;
    m_p_checkbox10 = nullptr;
    m_p_checkbox30 = nullptr;
    m_p_b_help_opt = nullptr;
    m_p_treebook = nullptr;
    m_p_b_rest_default = nullptr;
    m_p_b_rest_saved = nullptr;
    m_p_b_save = nullptr;
    m_p_b_o_help = nullptr;
    m_p_page_general = nullptr;
    m_p_checkbox3 = nullptr;
    m_p_checkbox5 = nullptr;
    m_p_chkb_preserve_tag_sets = nullptr;
    m_p_checkbox9 = nullptr;
    m_p_checkbox11 = nullptr;
    m_p_chkb_preserve_num_width = nullptr;
    m_p_textctrl2 = nullptr;
    m_p_ch_var_naming_rules_ci = nullptr;
    m_p_ch_var_naming_rules_cs = nullptr;
    m_p_checkbox_automatically_optimize = nullptr;
    m_p_page_user_missing = nullptr;
    m_p_rdb_opt_use_all_miss = nullptr;
    m_p_rdb_opt_use_first_miss = nullptr;
    m_p_rdb_opt_use_none = nullptr;
    m_p_chckb_map_miss_to_extended = nullptr;
    m_p_chkb_map_usermiss_to_var_labs = nullptr;
    m_p_page_date_read = nullptr;
    m_p_textctrl = nullptr;
    m_p_textctrl7 = nullptr;
    m_p_textctrl8 = nullptr;
    m_p_textctrl9 = nullptr;
    m_p_textctrl10 = nullptr;
    m_p_page_date_write = nullptr;
    m_p_textctrl4 = nullptr;
    m_p_textctrl6 = nullptr;
    m_p_textctrl5 = nullptr;
    m_p_p_o_encoding1 = nullptr;
    m_p_ch_def_input_enc = nullptr;
    m_p_in_charset_label = nullptr;
    m_p_ch_in_reg = nullptr;
    m_p_ch_in_ch_set = nullptr;
    m_p_ch_def_output_enc = nullptr;
    m_p_out_charset_label = nullptr;
    m_p_ch_out_reg = nullptr;
    m_p_ch_out_ch_set = nullptr;
    m_p_checkbox38 = nullptr;
    m_p_rdb_opt_stop_on_enc_error = nullptr;
    m_p_rdb_opt_subst_on_enc_error = nullptr;
    m_p_textctr_opt_subst_on_enc_error = nullptr;
    m_p_textctr_opt_enc_err_limit = nullptr;
    m_p_page_odbc_access = nullptr;
    m_p_chkb_odbc_miss_as_null = nullptr;
    m_p_chkb_prefer_dt_over_smalldt = nullptr;
    m_p_chkb_pref_varchar_oevr_char = nullptr;
    m_p_chkb_show_full_table_name = nullptr;
    m_p_textctrl37 = nullptr;
    m_p_checkbox18 = nullptr;
    m_p_page_data_viewer = nullptr;
    m_p_chkb_show_long_string_viewer = nullptr;
    m_p_checkbox13 = nullptr;
    m_p_spc_width = nullptr;
    m_p_spc_len = nullptr;
    m_p_chkb_show_var_info_viewer = nullptr;
    m_p_checkbox24 = nullptr;
    m_p_checkbox14 = nullptr;
    m_p_fontpickerctrl = nullptr;
    m_p_page_program_generation = nullptr;
    m_p_ch_generate_prog = nullptr;
    m_p_textctrl24 = nullptr;
    m_p_checkbox25 = nullptr;
    m_p_checkbox26 = nullptr;
    m_p_checkbox27 = nullptr;
    m_p_p_o_auto_trans_log = nullptr;
    m_p_checkbox2 = nullptr;
    m_p_textctrl1 = nullptr;
    m_p_choice18 = nullptr;
    m_p_page_ascii_read = nullptr;
    m_p_ch_opt_ar_delim = nullptr;
    m_p_tctrl_opt_ar_delim = nullptr;
    m_p_choice5 = nullptr;
    m_p_choice6 = nullptr;
    m_p_o_ar_missing = nullptr;
    m_p_ch_ascii_to_ext_miss = nullptr;
    m_p_textctrl13 = nullptr;
    m_p_textctrl14 = nullptr;
    m_p_textctrl15 = nullptr;
    m_p_textctrl16 = nullptr;
    m_p_textctrl36 = nullptr;
    m_p_checkbox1 = nullptr;
    m_p_page_ascii_write = nullptr;
    m_p_o_aw_delim = nullptr;
    m_p_textctrl17 = nullptr;
    m_p_choice9 = nullptr;
    m_p_o_aw_miss = nullptr;
    m_p_wr_ext_miss = nullptr;
    m_p_textctrl19 = nullptr;
    m_p_checkbox12 = nullptr;
    m_p_checkbox19 = nullptr;
    m_p_checkbox20 = nullptr;
    m_p_checkbox21 = nullptr;
    m_p_page_user_interface = nullptr;
    m_p_choice2 = nullptr;
    m_p_ch_enable_val_browse = nullptr;
    m_p_orientation_box = nullptr;
    m_p_radiobutton26 = nullptr;
    m_p_radiobutton27 = nullptr;
    m_p_spinctrl1 = nullptr;
    m_p_ch_add_timestamp = nullptr;
    m_p_checkbox28 = nullptr;
    m_p_fontpickerctrl_gui = nullptr;
    m_p_chkb_show_enc_names = nullptr;
    m_p_page_worksheets = nullptr;
    m_p_ch_opt_wks_rng_mode = nullptr;
    m_p_wks_range_label = nullptr;
    m_p_checkbox17 = nullptr;
    m_p_textctrl21 = nullptr;
    m_p_ch_opt_wks_name_mode = nullptr;
    m_p_wks_row_label = nullptr;
    m_p_textctrl22 = nullptr;
    m_p_choice13 = nullptr;
    m_p_textctrl23 = nullptr;
    m_p_checkbox6 = nullptr;
    m_p_chkb_wks_wr_vnames = nullptr;
    m_p_chkb_wks_wr_vlabs_to_sec_row = nullptr;
    m_p_page_jmp = nullptr;
    m_p_checkbox22 = nullptr;
    m_p_checkbox23 = nullptr;
    m_p_page_r_splus = nullptr;
    m_p_radiobutton16 = nullptr;
    m_p_radiobutton17 = nullptr;
    m_p_chkb_r_missing_values = nullptr;
    m_p_output1_panel = nullptr;
    m_p_page_sas_vl_read = nullptr;
    m_p_ch_sas_formats = nullptr;
    m_p_sas_fmt_file_box = nullptr;
    m_p_textctrl_sas_fmt = nullptr;
    m_p_btn_sas_fmt_browse = nullptr;
    m_p_ch_use__def_names = nullptr;
    m_p_ch_without_cat = nullptr;
    m_p_checkbox15 = nullptr;
    m_p_sas_lib_box = nullptr;
    m_p_ch_sas_lib_member = nullptr;
    m_p_b_read_member = nullptr;
    m_p_page_sas_vl_write = nullptr;
    m_p_ch_opt_wr_sas_fmts = nullptr;
    m_p_sas_fmt_prog_label = nullptr;
    m_p_textctrl20 = nullptr;
    m_p_page_rats = nullptr;
    m_p_rdb_rats_use_first_date_var = nullptr;
    m_p_rdb_rats_use_user_def_var_date = nullptr;
    m_p_rdb_rats_use_user_start_date = nullptr;
    m_p_ch_var_date_list = nullptr;
    m_p_choice3 = nullptr;
    m_p_datepickerctrl1 = nullptr;
    m_p_p_o_output_opt_2 = nullptr;
    m_p_rdb_gretl_use_first_var_date = nullptr;
    m_p_rdb_gretl_use_none = nullptr;
    m_p_rdb_gretl_use_selected = nullptr;
    m_p_ch_opt_gretl_out_var_name = nullptr;
    m_p_rbt_mem_translate = nullptr;
    m_p_rbt_mem_leave = nullptr;
    m_p_rbt_mem_warn = nullptr;
    m_p_rbt_fn_translate = nullptr;
    m_p_rbt_fn_leave = nullptr;
    m_p_rbt_fn_warn = nullptr;
    m_p_radiobutton = nullptr;
    m_p_radiobutton2 = nullptr;
    m_p_radiobutton1 = nullptr;
    m_p_radiobutton3 = nullptr;
    m_p_dirs_panel = nullptr;
    m_p_odbc_read_panel = nullptr;
    m_p_odbc_write_panel = nullptr;
    m_p_about_sizer = nullptr;
    m_p_product_label = nullptr;
    m_p_s_info1 = nullptr;
    m_p_s_info2 = nullptr;
    m_p_s_info3 = nullptr;
    m_p_s_info4 = nullptr;
    m_p_button1 = nullptr;
    m_p_but_open_src = nullptr;
    m_p_update_sizer = nullptr;
    m_p_check_updates_label = nullptr;
    m_p_c_check_for_updates = nullptr;
    m_p_btn_check_for_updates = nullptr;
    m_p_b_web_site = nullptr;
    m_p_last_check_label = nullptr;
    m_p_versions_box = nullptr;
    m_p_ver_menu_system = nullptr;
    m_p_ver_odbc_mgr = nullptr;
    m_p_ver_primary_library = nullptr;
    m_p_ver_ms_data_access = nullptr;
    m_p_ver_odbc_library = nullptr;
    m_p_ver_ms_access_driver = nullptr;
    m_p_tctrl_log = nullptr;
    m_p_rb_error_only = nullptr;
    m_p_rb_warns_errors = nullptr;
    m_p_rb_all_mess = nullptr;
    m_p_textctrl25 = nullptr;
    m_p_b_save_log = nullptr;
    m_p_b_send_report = nullptr;
    m_p_b_clear_log = nullptr;
    m_p_b_help_log = nullptr;
    m_p_log_sizer1 = nullptr;
    i_startup_complete = 0;
    i_is_title_was_changed = 0;
    i_help_context = 0;
    m_p_process = nullptr;
    i_is_prog_loaded = 0;
    m_p_prog_is_running = 0;
    m_p_output_paths = nullptr;
    m_p_table_names = nullptr;
    i_gen_prog_mode = 0;
    i_value_labels_state = 0;
}

bool Dravonel10::ShowToolTips()
{
    return true;
}

wxBitmap Dravonel10::GetBitmapResource(const wxString &)
{
    return wxNullBitmap;
}

wxIcon Dravonel10::GetIconResource(const wxString &name)
{
    if (name == wxS("Images/qx_ficon.xpm"))
        return wxIcon(qx_ficon_xpm);
    return wxNullIcon;
}

bool Dravonel10::Create(wxWindow *parent, wxWindowID id, const wxString &caption,
                        const wxPoint &pos, const wxSize &size, long style)
{
    wxFrame::Create(parent, id, caption, pos, size, style, wxS("frame"));
    m_timer_deferred.Bind(wxEVT_TIMER, &Dravonel10::OnDeferredTimer, this);
    m_p_process = nullptr;
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    SetName(wxS("ID_DRAVONEL10"));

    p_app->m_gui_font = read_font_setting(wxS("/Gen_Pref/FontG/"), wxS("Arial"));
    SetFont(p_app->m_gui_font);
    p_app->m_viewer_font = read_font_setting(wxS("/Gen_Pref/FontD/"), wxS("Arial Unicode MS"));

    CreateControls();
    fill_spss_versions();
    m_p_fontpickerctrl->SetSelectedFont(p_app->m_viewer_font);
    m_p_fontpickerctrl_gui->SetSelectedFont(p_app->m_gui_font);
    gm_set_gui_font(this, m_p_top_sizer, 1);
    m_p_top_sizer->SetSizeHints(this);
    if (wxTextCtrl *font_text = m_p_fontpickerctrl->GetTextCtrl())
        font_text->SetEditable(false);
    m_p_tctrl_log->SetEditable(false);

    create_log_targets();
    log_start_lines(m_p_output1_panel->m_p_spss_version->GetFont().GetNativeFontInfoDesc());

    SetIcon(GetIconResource(wxS("Images/qx_ficon.xpm")));
    m_p_top_sizer->Fit(this);
    restore_window_size();
    Centre(wxBOTH);
    size_pages_before_showing();

    /* Stored values a control cannot show are found before any value reaches a control. */
    if (!stored_settings_are_sound()) {
        show_warning(this, L"Dravonel settings are incorrect and  were reset to default values.");
        gm_restore_default_settings(this);
    }

    if (gm_open_environment(this) != 0)
        return false;
    gm_set_validators(this);
    log_text(QX_LOG_INTERNAL, L"wxPathForCMD::%s", p_app->wxPathForCMD.wc_str(), nullptr);
    log_text(QX_LOG_INTERNAL, L"wxPathForExecutable::%s", p_app->wxPathForExecutable.wc_str(), nullptr);
    log_text(QX_LOG_INTERNAL, L"wxPathForSettings::%s", p_app->wxPathForSettings.wc_str(), nullptr);
    log_text(QX_LOG_INTERNAL, L"wxPathForFiles::%s", p_app->wxPathForFiles.wc_str(), nullptr);
    gm_report_versions(this);
    gm_enable_value_label_browser(this);
    gm_set_msg_level_all(this);
    gm_set_msg_level_warn(this);
    gm_set_msg_level_err(this);
    gm_fill_charset_list(this, 0, nullptr, 1);
    gm_fill_charset_list(this, 0, nullptr, 2);
    gm_use_system_codepage_in(this, 1);
    gm_use_system_codepage_out(this, 1);
    m_p_odbc_read_panel->m_p_odbc_session_encoding->ChangeValue(gm_system_code_page());
    m_p_odbc_write_panel->m_p_odbc_session_encoding->ChangeValue(gm_system_code_page());
    gm_show_encoding_names(this, gui_option_by_name("show-enc_names-on-transfer-tab")->value);
    /* The RATS page already shows the stored date source (the transfer above); the reset to the
     * first date variable belongs to a new input, not to the start, where it would drop the
     * stored choice at the next save. */

    const wxString page = p_app->wxPathForFiles + wxS("/select.html");
    log_internal(this, L"Help file will be loaded from: %s.", page.wc_str());
    /* Checked first: the HTML pane would otherwise add the toolkit's own error to the box. */
    if (!wxFileName::IsFileReadable(page) ||
        !m_p_observ_panel->m_p_help_html->LoadFile(wxFileName(page))) {
        show_error(this,
                   L"The file %s was not found, the program will be stopped. Reinstallation of "
                   L"Dravonel is recommended.",
                   page.wc_str());
        return false;
    }
    return true;
}

/* Until the window is first shown, the toolkit has given the pages that are not in front no size
 * of their own, and their controls were laid out in a few pixels; the toolkit's first
 * allocation would then squeeze check and radio buttons below their least size. Each page gets
 * the room of the page in front (never less than its controls need) and is laid out in it. */
void Dravonel10::size_pages_before_showing()
{
    Layout();
    wxSize room = m_p_n_main->GetClientSize();
    room.y = std::max(0, room.y - m_p_n_main->GetPage(0)->GetPosition().y);
    for (size_t i = 0; i < m_p_n_main->GetPageCount(); i++) {
        wxWindow *page = m_p_n_main->GetPage(i);
        const wxSize need = page->GetBestSize();
        page->SetSize(std::max(room.x, need.x), std::max(room.y, need.y));
        page->Layout();
    }
    const wxSize pages = m_p_treebook->GetPage(0)->GetSize();
    for (size_t i = 0; i < m_p_treebook->GetPageCount(); i++) {
        wxWindow *page = m_p_treebook->GetPage(i);
        const wxSize need = page->GetBestSize();
        page->SetSize(std::max(pages.x, need.x), std::max(pages.y, need.y));
        page->Layout();
    }
}

void Dravonel10::create_log_targets()
{
    qx_wxLogBuffer *user_log = new qx_wxLogBuffer;
    new wxLogChain(user_log);
    wxLog::DisableTimestamp();
    user_log->wxs_target_name = wxS("m_p_qx_UserLogBuffer");
    user_log->i_skip_empty = 0;
    user_log->i_time_prefix = 0;
    user_log->i_level_limit = 0;
    p_app->m_p_qx_UserLogBuffer = user_log;

    qx_wxLogTextCtrl *log_tab = new qx_wxLogTextCtrl(m_p_tctrl_log);
    log_tab->wxs_target_name = wxS("m_p_qx_LogWindows");
    log_tab->i_level_limit = log_tab_limit_for(gui_option_table[GOR_LOG_LEVEL].value);
    p_app->m_p_qx_LogWindows = log_tab;
    p_app->m_p_log_chain = new wxLogChain(log_tab);
}

void Dravonel10::log_start_lines(const wxString &component_font)
{
    const wxString now = wxDateTime::Now().Format(wxS("%c"));
    log_internal(this, L"Log started %s", now.wc_str());
    const wxString system_font =
        wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoDesc();
    log_internal(this, L"System font: %s", system_font.wc_str());
    log_internal(this, L"Component font: %s", component_font.wc_str());
}

/* The window's size is kept between runs, never below what its controls need nor beyond the
 * screen. */
void Dravonel10::restore_window_size()
{
    wxConfigBase *config = p_app->m_p_config;
    if (config == nullptr)
        return;
    const long width = config->ReadLong(wxS("/Gen_Pref/MainWindow/Width"), 0);
    const long height = config->ReadLong(wxS("/Gen_Pref/MainWindow/Height"), 0);
    if (width <= 0 || height <= 0)
        return;
    const wxSize least = GetMinSize();
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int w = std::min<long>(std::max<long>(width, least.x), std::max(screen.width, least.x));
    const int h = std::min<long>(std::max<long>(height, least.y), std::max(screen.height, least.y));
    SetSize(w, h);
}

void Dravonel10::save_window_size()
{
    wxConfigBase *config = p_app->m_p_config;
    if (config == nullptr || !i_startup_complete || IsIconized() || IsMaximized())
        return;
    const wxSize size = GetSize();
    config->Write(wxS("/Gen_Pref/MainWindow/Width"), static_cast<long>(size.x));
    config->Write(wxS("/Gen_Pref/MainWindow/Height"), static_cast<long>(size.y));
}

/* The settings belong to the application's one main window; any other instance (made by the
 * default constructor) has nothing to write back. */
Dravonel10::~Dravonel10()
{
    if (p_app == nullptr || p_app->m_p_main_window != this)
        return;
    if (p_app->m_p_help != nullptr)
        p_app->m_p_help->Quit();
    QX_EngineControl(0, QXC_SHUTDOWN, 0, 0);
    save_window_size();
    gm_on_exit_cleanup(this);
    p_app->m_p_main_window = nullptr;
}
