/* dravonel10.h - the main window of qx32w. It owns every control (built by CreateControls), the
 * two timers, the child process of a running qx and a few state members that the workflow and
 * the tools read and write directly; every gm_ function takes it as its first argument.
 *
 * Controls are stored in members named m_p_ + the window name in lower case without its ID_
 * prefix. The frame holds no logic: its handlers call one workflow or tools function. */
#ifndef QX_GUI_DRAVONEL10_H
#define QX_GUI_DRAVONEL10_H

#include <deque>
#include <functional>

#include <wx/arrstr.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui/shell/control_ids.h"

/* Declares the application's main frame: one wxNotebook holds the tabs, and a wxTreebook nested in
   the Options tab holds the option pages. The create_ and build_ methods make the controls and
   leave pointers to them in public members, which code outside the class then uses directly. From
   there wxWidgets drives everything: user actions and timer ticks arrive through the event table
   at the On handlers. Work that cannot run inside a handler goes through a job queue, and a
   running child program is followed by a timer. The control pointers are usable only once the
   controls have been built, so any method that touches them depends on that having happened first. */
class QX_CMD_Pipe_Process;
/* Names alone are enough here because the header uses these types only through pointers and
   references. A source that calls a control's methods, or passes a panel where a wxWindow pointer
   is expected, must include the full class header, since the compiler does not know the base class
   of an incomplete type. */
class QX_wxPanelObserv;
class qx_wxPanel_output1;
class wxDatePickerCtrl;
class wxPanel_ID_P_0_Preferences_2;
class wxPanel_ODBC_EXT_OPT;
class wxPanel_ODBC_EXT_OPT_OUT;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxComboBox;
class wxFontPickerCtrl;
class wxFontPickerEvent;
class wxSpinCtrl;
class wxStaticBox;
class wxGridBagSizer;
class wxMenu;
class wxCheckBox;
class wxCheckListBox;
class wxListBox;
class wxSplitterWindow;
class wxStaticBoxSizer;
class wxStaticText;
class wxTreebook;
/* Used only by reference in create_option_page, so the layout of an entry can change without
   touching this header. The source that implements that method needs the full definition. */
struct option_page_entry;
class wxNotebook;
class wxPanel;
class wxRadioButton;
class wxSplitterWindow;
class wxStatusBar;
class wxTextCtrl;

/* No member has an in-class initialiser: strings, arrays, timers and the job queue construct
   themselves, but each raw pointer and int is indeterminate until code assigns it. A newly added
   pointer or int needs a starting value set before the first event can reach a handler that reads
   it. */
class Dravonel10 : public wxFrame {
public:
    /* Default form of the usual wxWidgets two-step creation: the C++ object exists first, and the
       native window follows with a call to Create. Until then window calls on the frame have
       nothing to act on. */
    Dravonel10();
    /* Sets *status to 0 when Create succeeded, -1 when it failed (no engine environment, or
     * no "select.html"); the window becomes the application's top window either way. */
    Dravonel10(wxWindow *parent, wxWindowID id, int *status, const wxString &caption,
               const wxPoint &pos, const wxSize &size, long style);
    /* Child windows are destroyed by wxWidgets along with their parent, and a sizer goes with the
       window it is set on, so the control pointers below must not be deleted by hand. Members that
       are neither windows nor sizers, such as m_p_output_paths, are outside that scheme. */
    ~Dravonel10() override;

    /* Hides wxFrame::Create, because a member of the same name in a derived class hides the base
       one whatever its parameters. Calling the base version from inside the class therefore needs
       the wxFrame:: qualifier; without it the call comes straight back here. */
    bool Create(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                const wxSize &size, long style);
    void Init();
    void CreateControls();
    /* Static, so it can be asked without a frame, for example while one is still being built. */
    static bool ShowToolTips();
    /* Returned by value, which is cheap: wxBitmap shares its pixel data by reference count, so the
       caller gets its own handle and has nothing to free. */
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    /* Handlers: each calls one workflow or tools function (event table in
     * dravonel10_events.cpp). */
    void OnCloseWindow(wxCloseEvent &event);
    void OnNMainPageChanged(wxBookCtrlEvent &event);
    /* A page-changing event comes before the switch and can still be vetoed; a page-changed event
       comes after it and cannot. Take the target page from the event, because asking the control
       itself at this moment gives the old page on some platforms. */
    void OnNMainPageChanging(wxBookCtrlEvent &event);
    /* Book events travel up to parent windows, and the treebook sits inside a notebook page, so
       events of both controls can reach the frame. The window identifier tells them apart, which
       is why the two controls have separate handlers. */
    void OnTreebookPageChanging(wxBookCtrlEvent &event);
    void OnChCmbItypeSelected(wxCommandEvent &event);
    void OnChIspecSelected(wxCommandEvent &event);
    void OnChTabboxSelected(wxCommandEvent &event);
    void OnChCmbOtypeSelected(wxCommandEvent &event);
    void OnChOspecSelected(wxCommandEvent &event);
    void OnChOspecUpdated(wxCommandEvent &event);
    /* Focus events do not travel up to parent windows, unlike command events. The frame receives
       this one only if the handler is attached to the combo box itself; an ordinary entry in the
       frame's event table would not see it. */
    void OnChOspecKillFocus(wxFocusEvent &event);
    void OnChVarListSelected(wxCommandEvent &event);
    /* Ticking a box and highlighting a row are separate events in a wxCheckListBox, hence this
       handler beside OnChVarListSelected. Calling Check() from code changes the tick without
       raising the event, so anything that depends on the ticks must then be refreshed explicitly. */
    void OnChVarListToggled(wxCommandEvent &event);
    /* The nine m_p_rdb_type_ buttons have no handler each; this is the only one declared for them.
       The choice has to be read from the event or from the buttons' state. */
    void OnRdbTypeSelected(wxCommandEvent &event);
    void OnBKeepClick(wxCommandEvent &event);
    void OnBDropClick(wxCommandEvent &event);
    void OnBGoToClick(wxCommandEvent &event);
    void OnBChangeTypeClick(wxCommandEvent &event);
    void OnBOptimizeClick(wxCommandEvent &event);
    void OnBHelpOptClick(wxCommandEvent &event);
    void OnObsVarListDoubleClicked(wxCommandEvent &event);
    void OnObsHelpClick(wxCommandEvent &event);
    void OnExitClick(wxCommandEvent &event);
    void OnBOpenClick(wxCommandEvent &event);
    void OnBDviewClick(wxCommandEvent &event);
    void OnBHelpInputFormatClick(wxCommandEvent &event);
    void OnBOutSaveClick(wxCommandEvent &event);
    void OnBHelpOutputFormatClick(wxCommandEvent &event);
    void OnBSaveProgAfterTransferClick(wxCommandEvent &event);
    void OnBGoClick(wxCommandEvent &event);
    void OnBResetClick(wxCommandEvent &event);
    void OnBHelpTransferClick(wxCommandEvent &event);
    void OnTreebookPageChanged(wxBookCtrlEvent &event);
    void OnBRestDefaultClick(wxCommandEvent &event);
    void OnBRestSavedClick(wxCommandEvent &event);
    void OnBSaveClick(wxCommandEvent &event);
    void OnBOHelpClick(wxCommandEvent &event);
    void OnChkbShowLongStringViewerClick(wxCommandEvent &event);
    void OnChkbShowVarInfoViewerClick(wxCommandEvent &event);
    void OnFontpickerctrlFontChanged(wxFontPickerEvent &event);
    void OnChGenerateProgClick(wxCommandEvent &event);
    void OnChOptArDelimSelected(wxCommandEvent &event);
    void OnChoice6Selected(wxCommandEvent &event);
    void OnOArMissingUpdated(wxCommandEvent &event);
    void OnChAsciiToExtMissClick(wxCommandEvent &event);
    void OnOAwDelimSelected(wxCommandEvent &event);
    void OnOAwMissUpdated(wxCommandEvent &event);
    void OnWrExtMissClick(wxCommandEvent &event);
    void OnChEnableValBrowseClick(wxCommandEvent &event);
    void OnChAddTimestampClick(wxCommandEvent &event);
    void OnFontpickerctrlGuiFontChanged(wxFontPickerEvent &event);
    void OnChOptWksRngModeSelected(wxCommandEvent &event);
    void OnChOptWksNameModeSelected(wxCommandEvent &event);
    void OnButton1Click(wxCommandEvent &event);
    void OnButOpenSrcClick(wxCommandEvent &event);
    void OnBtnCheckForUpdatesClick(wxCommandEvent &event);
    void OnCCheckForUpdatesSelected(wxCommandEvent &event);
    void OnBWebSiteClick(wxCommandEvent &event);
    void OnMenuOpenInputFileClick(wxCommandEvent &event);
    void OnMenuSelectOutputFileClick(wxCommandEvent &event);
    void OnMenuViewerClick(wxCommandEvent &event);
    void OnMenuTransferClick(wxCommandEvent &event);
    void OnMenuResetClick(wxCommandEvent &event);
    void OnMenuQuitClick(wxCommandEvent &event);
    void OnMenuTabClick(wxCommandEvent &event);
    void OnMenuHelpClick(wxCommandEvent &event);
    void OnMenuVisitWebSiteClick(wxCommandEvent &event);
    void OnMenuCheckForUpdatesNowClick(wxCommandEvent &event);
    /* Mouse events stay with the window under the pointer and are not passed to its parents, so
       this handler has to be attached to the label and not merely listed for the frame. */
    void OnProductLabelRightDClick(wxMouseEvent &event);
    void OnMenuAboutClick(wxCommandEvent &event);
    void OnRbErrorOnlySelected(wxCommandEvent &event);
    void OnRbWarnsErrorsSelected(wxCommandEvent &event);
    void OnRbAllMessSelected(wxCommandEvent &event);
    void OnBSaveLogClick(wxCommandEvent &event);
    void OnBSendReportClick(wxCommandEvent &event);
    void OnBClearLogClick(wxCommandEvent &event);
    void OnBHelpLogClick(wxCommandEvent &event);
    void OnChDefInputEncClick(wxCommandEvent &event);
    void OnChDefOutputEncClick(wxCommandEvent &event);
    void OnChInRegSelected(wxCommandEvent &event);
    void OnChOutRegSelected(wxCommandEvent &event);
    void OnRdbOptStopOnEncErrorSelected(wxCommandEvent &event);
    void OnRdbOptSubstOnEncErrorSelected(wxCommandEvent &event);
    void OnRdbOptUseMissSelected(wxCommandEvent &event);
    void OnChckbMapMissToExtendedClick(wxCommandEvent &event);
    void OnCheckboxAutomaticallyOptimizeClick(wxCommandEvent &event);
    void OnChkbShowEncNamesClick(wxCommandEvent &event);
    void OnChSasFormatsSelected(wxCommandEvent &event);
    void OnBtnSasFmtBrowseClick(wxCommandEvent &event);
    void OnChUseDefNamesClick(wxCommandEvent &event);
    void OnChWithoutCatClick(wxCommandEvent &event);
    void OnChSasLibMemberSelected(wxCommandEvent &event);
    void OnBReadMemberClick(wxCommandEvent &event);
    void OnChOptWrSasFmtsClick(wxCommandEvent &event);
    void OnRdbRatsUseFirstDateVarSelected(wxCommandEvent &event);
    void OnRdbRatsUseUserDefVarDateSelected(wxCommandEvent &event);
    void OnRdbRatsUseUserStartDateSelected(wxCommandEvent &event);
    void OnRdbGretlUseFirstVarDateSelected(wxCommandEvent &event);
    void OnRdbGretlUseNoneSelected(wxCommandEvent &event);
    void OnRdbGretlUseSelectedSelected(wxCommandEvent &event);

    /* Frame structure. The window has no menu bar: m_p_file_menu stays null, and the commands
     * of the menu identifiers are still answered when they reach the frame. */
    wxMenu *m_p_file_menu;
    wxBoxSizer *m_p_top_sizer;
    /* SetSelection() on a book control raises the changing and changed events just as a click
       does, so the page handlers run and may veto. ChangeSelection() switches the page without
       them. */
    wxNotebook *m_p_n_main;
    wxPanel *m_p_transfer_page;
    wxPanel *m_p_p_variables;
    QX_wxPanelObserv *m_p_observ_panel;
    wxPanel *m_p_options_page;
    wxPanel *m_p_run_prog_page;
    wxPanel *m_p_log_page;
    wxPanel *m_p_about_page;
    wxStatusBar *m_p_statusbar1;

    /* Transfer tab. */
    wxBoxSizer *m_p_transfer_sizer;
    wxGridBagSizer *m_p_transfer_grid;
    wxChoice *m_p_ch_cmb_itype;
    wxButton *m_p_b_help_input_format;
    wxStaticText *m_p_in_spec_label;
    wxChoice *m_p_ch_ispec;
    wxButton *m_p_b_open;
    wxStaticText *m_p_in_member_label;
    /* A wxChoice with nothing selected returns wxNOT_FOUND, which is -1. Test for it before using
       the selection as an index; this matters most for lists that are refilled at run time. */
    wxChoice *m_p_ch_tabbox;
    wxButton *m_p_b_dview;
    wxStaticText *m_p_in_status_label;
    wxStaticText *m_p_static_owner;
    wxStaticText *m_p_in_encodings;
    wxChoice *m_p_ch_cmb_otype;
    wxButton *m_p_b_help_output_format;
    wxStaticText *m_p_out_member_text;
    wxStaticText *m_p_out_spec_label;
    /* A wxComboBox, where the input side has a wxChoice: its text need not match any list entry.
       Read it with GetValue(), since an index of -1 does not mean the field is empty. */
    wxComboBox *m_p_ch_ospec;
    wxButton *m_p_b_out_save;
    wxStaticText *m_p_out_member_label;
    wxTextCtrl *m_p_textctrl11;
    wxButton *m_p_b_save_prog_after_transfer;
    wxStaticText *m_p_out_encoding;
    wxButton *m_p_b_go;
    wxButton *m_p_b_reset;
    wxButton *m_p_b_help_transfer;
    wxButton *m_p_b_exit;

    /* Variables tab. */
    wxSplitterWindow *m_p_split_var_val_lab;
    wxPanel *m_p_panel7;
    wxCheckListBox *m_p_ch_var_list;
    wxPanel *m_p_panel8;
    /* A sizer and not a window, as are the other wxStaticBoxSizer members of this tab. To change
       the label or enable the frame around the group, go through GetStaticBox(). The wxStaticBox
       members of other pages take such calls directly. */
    wxStaticBoxSizer *m_p_value_labels_box;
    wxListBox *m_p_l_vlab_br;
    wxTextCtrl *m_p_textctrl12;
    wxStaticBoxSizer *m_p_target_type_box;
    wxRadioButton *m_p_rdb_type_string;
    wxRadioButton *m_p_rdb_type_byte;
    wxRadioButton *m_p_rdb_type_int;
    wxRadioButton *m_p_rdb_type_long;
    wxRadioButton *m_p_rdb_type_float;
    wxRadioButton *m_p_rdb_type_double;
    wxRadioButton *m_p_rdb_type_date;
    wxRadioButton *m_p_rdb_type_date_time;
    wxRadioButton *m_p_rdb_type_time;
    wxStaticBoxSizer *m_p_quick_select_box;
    wxTextCtrl *m_p_textctr_quick_select;
    wxButton *m_p_b_keep;
    wxButton *m_p_b_drop;
    wxButton *m_p_b_go_to;
    wxTextCtrl *m_p_textctr_quick_change;
    wxChoice *m_p_choice_var_type;
    wxButton *m_p_b_change_type;
    wxButton *m_p_b_optimize;
    wxCheckBox *m_p_checkbox10;
    wxCheckBox *m_p_checkbox30;
    wxButton *m_p_b_help_opt;

    /* Options tab. */
    wxTreebook *m_p_treebook;
    wxButton *m_p_b_rest_default;
    wxButton *m_p_b_rest_saved;
    wxButton *m_p_b_save;
    wxButton *m_p_b_o_help;
    /* General Options */
    wxPanel *m_p_page_general;
    wxCheckBox *m_p_checkbox3;
    wxCheckBox *m_p_checkbox5;
    wxCheckBox *m_p_chkb_preserve_tag_sets;
    wxCheckBox *m_p_checkbox9;
    wxCheckBox *m_p_checkbox11;
    wxCheckBox *m_p_chkb_preserve_num_width;
    wxTextCtrl *m_p_textctrl2;
    wxChoice *m_p_ch_var_naming_rules_ci;
    wxChoice *m_p_ch_var_naming_rules_cs;
    wxCheckBox *m_p_checkbox_automatically_optimize;
    /* User-Missing Values */
    wxPanel *m_p_page_user_missing;
    wxRadioButton *m_p_rdb_opt_use_all_miss;
    wxRadioButton *m_p_rdb_opt_use_first_miss;
    wxRadioButton *m_p_rdb_opt_use_none;
    wxCheckBox *m_p_chckb_map_miss_to_extended;
    wxCheckBox *m_p_chkb_map_usermiss_to_var_labs;
    /* Date/Time Formats */
    wxPanel *m_p_page_date_read;
    wxTextCtrl *m_p_textctrl;
    wxTextCtrl *m_p_textctrl7;
    wxTextCtrl *m_p_textctrl8;
    wxTextCtrl *m_p_textctrl9;
    wxTextCtrl *m_p_textctrl10;
    wxPanel *m_p_page_date_write;
    wxTextCtrl *m_p_textctrl4;
    wxTextCtrl *m_p_textctrl6;
    wxTextCtrl *m_p_textctrl5;
    /* Encoding Options */
    wxPanel *m_p_p_o_encoding1;
    wxCheckBox *m_p_ch_def_input_enc;
    wxStaticText *m_p_in_charset_label;
    wxChoice *m_p_ch_in_reg;
    wxChoice *m_p_ch_in_ch_set;
    wxCheckBox *m_p_ch_def_output_enc;
    wxStaticText *m_p_out_charset_label;
    wxChoice *m_p_ch_out_reg;
    wxChoice *m_p_ch_out_ch_set;
    wxCheckBox *m_p_checkbox38;
    wxRadioButton *m_p_rdb_opt_stop_on_enc_error;
    wxRadioButton *m_p_rdb_opt_subst_on_enc_error;
    wxTextCtrl *m_p_textctr_opt_subst_on_enc_error;
    wxTextCtrl *m_p_textctr_opt_enc_err_limit;
    /* ODBC/Access Options */
    wxPanel *m_p_page_odbc_access;
    wxCheckBox *m_p_chkb_odbc_miss_as_null;
    wxCheckBox *m_p_chkb_prefer_dt_over_smalldt;
    wxCheckBox *m_p_chkb_pref_varchar_oevr_char;
    wxCheckBox *m_p_chkb_show_full_table_name;
    wxTextCtrl *m_p_textctrl37;
    wxCheckBox *m_p_checkbox18;
    /* ASCII/Text File Read */
    wxPanel *m_p_page_ascii_read;
    wxChoice *m_p_ch_opt_ar_delim;
    wxTextCtrl *m_p_tctrl_opt_ar_delim;
    wxChoice *m_p_choice5;
    wxChoice *m_p_choice6;
    /* SetValue() on a wxTextCtrl raises a text event as typing does, while ChangeValue() does not.
       The difference counts for fields with an Updated handler, such as this one, when options are
       loaded from code. */
    wxTextCtrl *m_p_o_ar_missing;
    wxCheckBox *m_p_ch_ascii_to_ext_miss;
    wxTextCtrl *m_p_textctrl13;
    wxTextCtrl *m_p_textctrl14;
    wxTextCtrl *m_p_textctrl15;
    wxTextCtrl *m_p_textctrl16;
    wxTextCtrl *m_p_textctrl36;
    wxCheckBox *m_p_checkbox1;
    /* ASCII/Text File Write */
    wxPanel *m_p_page_ascii_write;
    wxChoice *m_p_o_aw_delim;
    wxTextCtrl *m_p_textctrl17;
    wxChoice *m_p_choice9;
    wxTextCtrl *m_p_o_aw_miss;
    wxCheckBox *m_p_wr_ext_miss;
    wxTextCtrl *m_p_textctrl19;
    wxCheckBox *m_p_checkbox12;
    wxCheckBox *m_p_checkbox19;
    wxCheckBox *m_p_checkbox20;
    wxCheckBox *m_p_checkbox21;
    /* Worksheets, JMP, R and S-PLUS */
    wxPanel *m_p_page_worksheets;
    wxChoice *m_p_ch_opt_wks_rng_mode;
    wxStaticText *m_p_wks_range_label;
    wxCheckBox *m_p_checkbox17;
    wxTextCtrl *m_p_textctrl21;
    wxChoice *m_p_ch_opt_wks_name_mode;
    wxStaticText *m_p_wks_row_label;
    wxTextCtrl *m_p_textctrl22;
    wxChoice *m_p_choice13;
    wxTextCtrl *m_p_textctrl23;
    wxCheckBox *m_p_checkbox6;
    wxCheckBox *m_p_chkb_wks_wr_vnames;
    wxCheckBox *m_p_chkb_wks_wr_vlabs_to_sec_row;
    wxPanel *m_p_page_jmp;
    wxCheckBox *m_p_checkbox22;
    wxCheckBox *m_p_checkbox23;
    wxPanel *m_p_page_r_splus;
    wxRadioButton *m_p_radiobutton16;
    wxRadioButton *m_p_radiobutton17;
    wxCheckBox *m_p_chkb_r_missing_values;
    /* SAS Value Labels - Reading and Writing */
    wxPanel *m_p_page_sas_vl_read;
    wxChoice *m_p_ch_sas_formats;
    wxStaticBox *m_p_sas_fmt_file_box;
    wxTextCtrl *m_p_textctrl_sas_fmt;
    wxButton *m_p_btn_sas_fmt_browse;
    wxCheckBox *m_p_ch_use__def_names;
    wxCheckBox *m_p_ch_without_cat;
    wxCheckBox *m_p_checkbox15;
    wxStaticBox *m_p_sas_lib_box;
    wxChoice *m_p_ch_sas_lib_member;
    wxButton *m_p_b_read_member;
    wxPanel *m_p_page_sas_vl_write;
    wxCheckBox *m_p_ch_opt_wr_sas_fmts;
    wxStaticText *m_p_sas_fmt_prog_label;
    wxTextCtrl *m_p_textctrl20;
    /* RATS Options */
    wxPanel *m_p_page_rats;
    wxRadioButton *m_p_rdb_rats_use_first_date_var;
    wxRadioButton *m_p_rdb_rats_use_user_def_var_date;
    wxRadioButton *m_p_rdb_rats_use_user_start_date;
    wxChoice *m_p_ch_var_date_list;
    wxChoice *m_p_choice3;
    wxDatePickerCtrl *m_p_datepickerctrl1;
    /* Output Options (1) */
    qx_wxPanel_output1 *m_p_output1_panel;
    /* Output Options (2) */
    wxPanel *m_p_p_o_output_opt_2;
    /* Several independent choices share this page. Radio buttons under one parent are grouped by
       creation order, and a group begins at a button with the wxRB_GROUP style. Creating a button
       in a different place, or dropping that style, makes a click in one group clear the selection
       in another. */
    wxRadioButton *m_p_rdb_gretl_use_first_var_date;
    wxRadioButton *m_p_rdb_gretl_use_none;
    wxRadioButton *m_p_rdb_gretl_use_selected;
    wxChoice *m_p_ch_opt_gretl_out_var_name;
    wxRadioButton *m_p_rbt_mem_translate;
    wxRadioButton *m_p_rbt_mem_leave;
    wxRadioButton *m_p_rbt_mem_warn;
    wxRadioButton *m_p_rbt_fn_translate;
    wxRadioButton *m_p_rbt_fn_leave;
    wxRadioButton *m_p_rbt_fn_warn;
    wxRadioButton *m_p_radiobutton;
    wxRadioButton *m_p_radiobutton2;
    wxRadioButton *m_p_radiobutton1;
    wxRadioButton *m_p_radiobutton3;
    /* Default Directories */
    wxPanel_ID_P_0_Preferences_2 *m_p_dirs_panel;
    /* Advanced ODBC Options - Reading and Writing */
    wxPanel_ODBC_EXT_OPT *m_p_odbc_read_panel;
    wxPanel_ODBC_EXT_OPT_OUT *m_p_odbc_write_panel;
    /* User Interface Options */
    wxPanel *m_p_page_user_interface;
    wxChoice *m_p_choice2;
    wxCheckBox *m_p_ch_enable_val_browse;
    wxStaticBox *m_p_orientation_box;
    wxRadioButton *m_p_radiobutton26;
    wxRadioButton *m_p_radiobutton27;
    wxSpinCtrl *m_p_spinctrl1;
    wxCheckBox *m_p_ch_add_timestamp;
    wxCheckBox *m_p_checkbox28;
    wxFontPickerCtrl *m_p_fontpickerctrl_gui;
    wxCheckBox *m_p_chkb_show_enc_names;
    /* Data Viewer Options */
    wxPanel *m_p_page_data_viewer;
    wxCheckBox *m_p_chkb_show_long_string_viewer;
    wxCheckBox *m_p_checkbox13;
    wxSpinCtrl *m_p_spc_width;
    wxSpinCtrl *m_p_spc_len;
    wxCheckBox *m_p_chkb_show_var_info_viewer;
    wxCheckBox *m_p_checkbox24;
    wxCheckBox *m_p_checkbox14;
    wxFontPickerCtrl *m_p_fontpickerctrl;
    /* Program Generation */
    wxPanel *m_p_page_program_generation;
    wxCheckBox *m_p_ch_generate_prog;
    wxTextCtrl *m_p_textctrl24;
    wxCheckBox *m_p_checkbox25;
    wxCheckBox *m_p_checkbox26;
    wxCheckBox *m_p_checkbox27;
    /* Automatic Transfer Logging */
    wxPanel *m_p_p_o_auto_trans_log;
    wxCheckBox *m_p_checkbox2;
    wxTextCtrl *m_p_textctrl1;
    wxChoice *m_p_choice18;

    /* Option pages: each builds the controls of one page of the tree. */
    void build_page_itself(wxPanel *page);
    void build_general_page(wxPanel *page);
    void build_user_missing_page(wxPanel *page);
    void build_date_read_page(wxPanel *page);
    void build_date_write_page(wxPanel *page);
    void build_encoding_page(wxPanel *page);
    void build_odbc_access_page(wxPanel *page);
    void build_ascii_read_page(wxPanel *page);
    void build_ascii_write_page(wxPanel *page);
    void build_worksheets_page(wxPanel *page);
    void build_jmp_page(wxPanel *page);
    void build_r_splus_page(wxPanel *page);
    void build_sas_vl_read_page(wxPanel *page);
    void build_sas_vl_write_page(wxPanel *page);
    void build_rats_page(wxPanel *page);
    void build_output2_page(wxPanel *page);
    void build_user_interface_page(wxPanel *page);
    void build_data_viewer_page(wxPanel *page);
    void build_program_generation_page(wxPanel *page);
    void build_transfer_logging_page(wxPanel *page);

    /* About tab. */
    wxBoxSizer *m_p_about_sizer;
    wxStaticText *m_p_product_label;
    wxStaticText *m_p_s_info1;
    wxStaticText *m_p_s_info2;
    wxStaticText *m_p_s_info3;
    wxStaticText *m_p_s_info4;
    wxButton *m_p_button1;
    wxButton *m_p_but_open_src;
    wxBoxSizer *m_p_update_sizer;
    wxStaticText *m_p_check_updates_label;
    wxChoice *m_p_c_check_for_updates;
    wxButton *m_p_btn_check_for_updates;
    wxButton *m_p_b_web_site;
    wxStaticText *m_p_last_check_label;
    wxStaticBox *m_p_versions_box;
    wxStaticText *m_p_ver_menu_system;
    wxStaticText *m_p_ver_odbc_mgr;
    wxStaticText *m_p_ver_primary_library;
    wxStaticText *m_p_ver_ms_data_access;
    wxStaticText *m_p_ver_odbc_library;
    wxStaticText *m_p_ver_ms_access_driver;

    /* Run Program tab. */
    wxSplitterWindow *m_p_splitterwindow;
    wxPanel *m_p_panel5;
    wxStaticBox *m_p_prog_content_box;
    /* Loading text with SetValue() counts as an edit and raises the text event, whereas
       ChangeValue() does not. Choose deliberately, because OnTextctrlProgContentUpdated is
       declared for changes to this field. */
    wxTextCtrl *m_p_textctrl_prog_content;
    wxButton *m_p_b_open_prog;
    wxButton *m_p_btn_saveprog;
    wxButton *m_p_b_run;
    wxButton *m_p_b_stop;
    wxPanel *m_p_panel6;
    wxStaticBox *m_p_prog_out_box;
    wxTextCtrl *m_p_textctrl_prog_out;
    void OnTextctrlProgContentUpdated(wxCommandEvent &event);
    void OnBOpenProgClick(wxCommandEvent &event);
    void OnBtnSaveprogClick(wxCommandEvent &event);
    void OnBRunClick(wxCommandEvent &event);
    void OnBStopClick(wxCommandEvent &event);
    void OnBtnrphelpClick(wxCommandEvent &event);
    /* A wxTextCtrl sends its Enter event only when it was created with wxTE_PROCESS_ENTER. Without
       that style this handler stays silent. */
    void OnTextctrlProgOutEnter(wxCommandEvent &event);
    /* Key events are not passed up to parent windows, so this must be attached to the output
       control itself. A key the handler does not consume needs event.Skip(), or the control never
       processes it. */
    void OnProgOutChar(wxKeyEvent &event);
    /* The frame has several timers, and a tick is matched to its handler by the identifier the
       timer received along with its owner. Each timer needs a distinct identifier, otherwise one
       handler answers for another's ticks. */
    void OnProgTimer(wxTimerEvent &event);
    void OnCheckTimer(wxTimerEvent &event);

    /* Log tab. */
    wxTextCtrl *m_p_tctrl_log;
    wxRadioButton *m_p_rb_error_only;
    wxRadioButton *m_p_rb_warns_errors;
    wxRadioButton *m_p_rb_all_mess;
    wxTextCtrl *m_p_textctrl25;
    wxButton *m_p_b_save_log;
    wxButton *m_p_b_send_report;
    wxButton *m_p_b_clear_log;
    wxButton *m_p_b_help_log;
    wxBoxSizer *m_p_log_sizer1;

    /* Deferred jobs: work that must not run inside the handler that asks for it (a new font
     * lays the whole window out again) runs 1 ms later from the deferred timer, first asked
     * first run, each once. */
    void defer_job(std::function<void()> job);
    void OnDeferredTimer(wxTimerEvent &event);
    /* A deque gives cheap removal at the front and appending at the back, which suits first-in,
       first-out order. A job may itself call defer_job, and appending invalidates iterators, so
       none may be kept across the call of a job. */
    std::deque<std::function<void()>> m_deferred_jobs;

    /* State. */
    int i_startup_complete;
    /* The timers are declared after m_deferred_jobs and are therefore destroyed before it. A
       wxTimer stops when destroyed, so the queue outlives the timer that triggers its jobs. */
    wxTimer m_timer_deferred;
    wxTimer m_timer_prog;
    /* The wait loop of a running qx: one pass every 100 ms while it runs. It has a timer of its
     * own so that deferred jobs asked for meanwhile (a font change) still run in their turn. */
    wxTimer m_timer_prog_wait;
    int i_is_title_was_changed;
    int i_help_context;
    QX_CMD_Pipe_Process *m_p_process;
    wxString wxs_prog_path;
    int i_is_prog_loaded;
    /* A plain int despite the m_p_ prefix, which elsewhere in the class marks pointers. Do not
       treat it as the process object; that is m_p_process. */
    int m_p_prog_is_running;
    wxString wxs_checked_out_name;
    wxString wxs_checked_table_name;
    /* This array and m_p_table_names are held by pointer, unlike m_gen_prog_lines. Copying the
       pointer shares the one array, and destroying the frame does not free it by itself. */
    wxArrayString *m_p_output_paths;
    wxArrayString *m_p_table_names;
    wxString wxs_gen_prog_name;
    wxArrayString m_gen_prog_lines;
    int i_gen_prog_mode;
    int i_value_labels_state;
    /* The where text as it stood at its last check when the Observations tab was left. */
    wxString wxs_checked_where;

private:
    void create_transfer_page();
    void create_variables_page();
    void create_options_page();
    void create_about_page();
    /* Returns the page as a plain wxPanel pointer, so pages with their own panel class need a cast
       before they fit their typed member. */
    wxPanel *create_option_page(const option_page_entry &entry);
    void fill_spss_versions();
    wxPanel *create_page(int id, const wxString &name);
    void create_log_page();
    void create_run_program_page();
    void create_status_bar();
    void create_log_targets();
    void log_start_lines(const wxString &component_font);
    void restore_window_size();
    void size_pages_before_showing();
    void save_window_size();

    /* Keep this last in the class: the macro contains access specifiers of its own, so a member
       declared after it would not have the access the private label suggests. It also requires a
       matching event table definition in exactly one source file. */
    wxDECLARE_EVENT_TABLE();
};

#endif
