/* options_tab.cpp - the Options tab: the tree of option pages, the row of Restore Default,
 * Restore Saved, Save and Help, and the first option pages (General, User-Missing Values, the
 * two date and time pages, Encoding, ODBC/Access); the panels of Default Directories and the
 * Advanced ODBC pages build their own. The values are neutral until the settings are shown
 * through the bindings. */
#include "gui/shell/dravonel10.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>
#include <wx/treectrl.h>

#include "gui/shell/control_factory.h"
#include "gui/shell/dirs_panel.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/option_page_list.h"
#include "gui/shell/output1_panel.h"

namespace {
const int cell = wxALIGN_CENTER_VERTICAL | wxALL;

wxStaticLine *rule(wxWindow *parent, long style = wxLI_HORIZONTAL)
{
    return new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize, style,
                            wxS("wxID_STATIC"));
}

/* The page's sizer: a vertical static-box sizer on a box titled as the page. */
wxStaticBoxSizer *boxed_page(wxWindow *page, const wxString &title)
{
    wxStaticBoxSizer *sizer =
        new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
    page->SetSizer(sizer);
    return sizer;
}

wxGridBagSizer *grid()
{
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    return g;
}

/* A growable column is set once the grid's cells exist. */
void grow(wxGridBagSizer *g, int column)
{
    g->AddGrowableCol(static_cast<size_t>(column));
}

const std::initializer_list<const char *> naming_rules = {
    "Convert to lower", "Preserve if mixed case", "Preserve always", "Convert to upper"};
const std::initializer_list<const char *> regions = {
    "West European", "East European", "East Asian", "SE & SW Asian", "Middle Eastern", "Unicode"};
}

wxPanel *Dravonel10::create_option_page(const option_page_entry &entry)
{
    if (entry.id == ID_P_O_SAS_OUTPUT_OPT) {
        /* A panel class of its own that builds its controls. */
        m_p_output1_panel = new qx_wxPanel_output1(m_p_treebook, entry.id, wxDefaultPosition,
                                                   wxDefaultSize, wxTAB_TRAVERSAL);
        m_p_output1_panel->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
        m_p_output1_panel->SetName(wxString::FromUTF8(entry.window_name));
        return m_p_output1_panel;
    }
    if (entry.id == ID_P_O_PREFERENCES_2) {
        /* The only page without recursive validation: its values are moved by code. */
        m_p_dirs_panel = new wxPanel_ID_P_0_Preferences_2(m_p_treebook, entry.id, wxDefaultPosition,
                                                          wxDefaultSize, wxTAB_TRAVERSAL);
        m_p_dirs_panel->SetName(wxString::FromUTF8(entry.window_name));
        return m_p_dirs_panel;
    }
    if (entry.id == ID_P_EXT_SETTINGS) {
        m_p_odbc_read_panel = new wxPanel_ODBC_EXT_OPT(m_p_treebook, entry.id, wxDefaultPosition,
                                                       wxDefaultSize, wxTAB_TRAVERSAL);
        m_p_odbc_read_panel->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
        m_p_odbc_read_panel->SetName(wxString::FromUTF8(entry.window_name));
        return m_p_odbc_read_panel;
    }
    if (entry.id == ID_PANEL9) {
        m_p_odbc_write_panel = new wxPanel_ODBC_EXT_OPT_OUT(m_p_treebook, entry.id, wxDefaultPosition,
                                                            wxDefaultSize, wxTAB_TRAVERSAL);
        m_p_odbc_write_panel->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
        m_p_odbc_write_panel->SetName(wxString::FromUTF8(entry.window_name));
        return m_p_odbc_write_panel;
    }
    wxPanel *page = new wxPanel(m_p_treebook, entry.id, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL, wxString::FromUTF8(entry.window_name));
    if (entry.validate_recursively)
        page->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    return page;
}

void Dravonel10::create_options_page()
{
    m_p_options_page = create_page(ID_P_OPTIONS, wxS("p_Options"));
    wxPanel *tab = m_p_options_page;
    wxBoxSizer *tab_sizer = new wxBoxSizer(wxVERTICAL);
    tab->SetSizer(tab_sizer);
    wxStaticBoxSizer *available =
        new wxStaticBoxSizer(new wxStaticBox(tab, wxID_ANY, _("Available Options")), wxVERTICAL);
    tab_sizer->Add(available, 1, wxEXPAND | wxALL, 5);
    m_p_treebook = new wxTreebook(tab, ID_TREEBOOK, wxDefaultPosition,
                                  tab->ConvertDialogToPixels(wxSize(169, 150)),
                                  wxFULL_REPAINT_ON_RESIZE, wxS("ID_TREEBOOK"));
    available->Add(m_p_treebook, 1, wxEXPAND | wxALL, 5);

    for (int i = 0; i < OPTION_PAGE_COUNT; i++) {
        const option_page_entry &entry = option_page_list[i];
        wxPanel *page = create_option_page(entry);
        (this->*entry.build)(page);
        m_p_treebook->AddPage(page, wxGetTranslation(wxString::FromUTF8(entry.title)), false);
    }
    m_p_odbc_write_panel->m_p_mform = this;
    m_p_odbc_read_panel->m_p_mform = this;
    /* The initial size is a least size: the tree book grows to its largest page, so that no
     * page is cut off at the window's default size. */
    const wxSize initial = m_p_treebook->GetMinSize();
    const wxSize best = m_p_treebook->GetBestSize();
    /* The tree lists all its pages without scrolling. */
    const wxSize list = m_p_treebook->GetTreeCtrl()->GetBestSize();
    m_p_treebook->SetMinSize(wxSize(std::max(initial.x, best.x), std::max({initial.y, best.y, list.y})));

    wxFlexGridSizer *buttons = new wxFlexGridSizer(1, 10, 0, 0);
    buttons->AddGrowableRow(0);
    for (size_t column = 0; column < 10; column++)
        buttons->AddGrowableCol(column);
    tab_sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    buttons->Add(8, 10, 0, cell, 5);
    m_p_b_rest_default = make_button(tab, ID_B_REST_DEFAULT, wxS("ID_B_REST_DEFAULT"), wxS("Restore &Default"));
    if (ShowToolTips())
        m_p_b_rest_default->SetToolTip(_("ToolTip Message"));
    m_p_b_rest_saved = make_button(tab, ID_B_REST_SAVED, wxS("ID_B_REST_SAVED"), wxS("Restore &Saved"));
    m_p_b_save = make_button(tab, ID_B_SAVE, wxS("ID_B_SAVE"), wxS("&Save"));
    m_p_b_o_help = make_button(tab, ID_B_O_HELP, wxS("ID_B_O_HELP"), wxS("&Help"));
    for (wxButton *button : {m_p_b_rest_default, m_p_b_rest_saved, m_p_b_save, m_p_b_o_help})
        buttons->Add(button, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(8, 10, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

/* The page builds its own controls. */
void Dravonel10::build_page_itself(wxPanel *)
{
}

void Dravonel10::fill_spss_versions()
{
    wxChoice *versions = m_p_output1_panel->m_p_spss_version;
    const char *texts[] = {"Version 18+ Unicode", "Version 17 Unicode", "Version 16 Unicode", "Version 15",
                           "Version 14", "Version 13", "Version 12 and lower"};
    for (unsigned i = 0; i < sizeof texts / sizeof texts[0]; i++)
        versions->Insert(wxGetTranslation(wxString::FromUTF8(texts[i])), i);
}

void Dravonel10::build_general_page(wxPanel *page)
{
    m_p_page_general = page;
    wxStaticBoxSizer *sizer = boxed_page(page, wxS("General Options"));
    wxGridBagSizer *checks = grid();
    sizer->Add(checks, 0, wxEXPAND | wxALL, 5);
    m_p_checkbox3 = make_check(page, ID_CHECKBOX3, wxS("ID_CHECKBOX3"), wxS("Ask permissions before overwriting files"));
    m_p_checkbox5 = make_check(page, ID_CHECKBOX5, wxS("ID_CHECKBOX5"), wxS("Write new, numeric variable names (Vn)"));
    m_p_chkb_preserve_tag_sets = make_check(page, ID_CHKB_PRESERVE_TAG_SETS, wxS("ID_CHKB_PRESERVE_TAG_SETS"),
                                            wxS("Preserve value label tags and sets"));
    m_p_checkbox9 = make_check(page, ID_CHECKBOX9, wxS("ID_CHECKBOX9"), wxS("Use doubles"));
    m_p_checkbox11 = make_check(page, ID_CHECKBOX11, wxS("ID_CHECKBOX11"), wxS("Preserve string widths if possible"));
    m_p_chkb_preserve_num_width = make_check(page, ID_CHKB_PRESERVE_NUM_WIDTH, wxS("ID_CHKB_PRESERVE_NUM_WIDTH"),
                                             wxS("Preserve numeric widths if possible"));
    int row = 0;
    for (wxCheckBox *box : {m_p_checkbox3, m_p_checkbox5, m_p_chkb_preserve_tag_sets, m_p_checkbox9,
                            m_p_checkbox11, m_p_chkb_preserve_num_width})
        put(checks, box, row++, 0, 1, 6);
    grow(checks, 1);

    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
    wxBoxSizer *seed = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(seed, 0, wxEXPAND | wxALL, 5);
    seed->Add(make_label(page, wxS("Seed for sampling functions:")), 0, cell, 5);
    m_p_textctrl2 = make_text(page, ID_TEXTCTRL2, wxS("ID_TEXTCTRL2"), wxS("AutoGenerate"));
    seed->Add(m_p_textctrl2, 1, cell, 5);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *naming = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Variable name case conversions")), wxVERTICAL);
    sizer->Add(naming, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    wxStaticBoxSizer *ci = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxEmptyString), wxHORIZONTAL);
    naming->Add(ci, 0, wxEXPAND | wxALL, 5);
    ci->Add(make_label(page, wxS("For case-insensitive programs:")), 2, cell, 5);
    m_p_ch_var_naming_rules_ci = make_choice(page, ID_CH_VAR_NAMING_RULES_CI, wxS("ID_CH_VAR_NAMING_RULES_CI"), naming_rules);
    ci->Add(m_p_ch_var_naming_rules_ci, 3, cell, 5);
    wxStaticBoxSizer *cs = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxEmptyString), wxHORIZONTAL);
    naming->Add(cs, 0, wxEXPAND | wxALL, 5);
    cs->Add(make_label(page, wxS("For case-sensitive programs:")), 2, cell, 5);
    m_p_ch_var_naming_rules_cs = make_choice(page, ID_CH_VAR_NAMING_RULES_CS, wxS("ID_CH_VAR_NAMING_RULES_CS"), naming_rules);
    cs->Add(m_p_ch_var_naming_rules_cs, 3, cell, 5);
    m_p_checkbox_automatically_optimize =
        make_check(page, ID_CHECKBOX_AUTOMATICALLY_OPTIMIZE, wxS("ID_CHECKBOX_AUTOMATICALLY_OPTIMIZE"),
                   wxS("Automatically optimize target types"));
    m_p_checkbox_automatically_optimize->Hide();
    naming->Add(m_p_checkbox_automatically_optimize, 0, wxALL, 5);
}

void Dravonel10::build_user_missing_page(wxPanel *page)
{
    m_p_page_user_missing = page;
    wxStaticBoxSizer *sizer = boxed_page(page, wxS("User-Missing Values"));
    wxStaticBoxSizer *group =
        new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, _("Missing values")), wxHORIZONTAL);
    sizer->Add(group, 0, wxEXPAND | wxALL, 5);
    m_p_rdb_opt_use_all_miss = make_radio(page, ID_RDB_OPT_USE_ALL_MISS, wxS("ID_RDB_OPT_USE_ALL_MISS"), wxS("Use All"), true);
    m_p_rdb_opt_use_first_miss = make_radio(page, ID_RDB_OPT_USE_FIRST_MISS, wxS("ID_RDB_OPT_USE_FIRST_MISS"), wxS("Use First"), false);
    m_p_rdb_opt_use_none = make_radio(page, ID_RDB_OPT_USE_NONE, wxS("ID_RDB_OPT_USE_NONE"), wxS("Use None"), false);
    for (wxRadioButton *button : {m_p_rdb_opt_use_all_miss, m_p_rdb_opt_use_first_miss, m_p_rdb_opt_use_none})
        group->Add(button, 1, cell, 5);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    m_p_chckb_map_miss_to_extended = make_check(page, ID_CHCKB_MAP_MISS_TO_EXTENDED, wxS("ID_CHCKB_MAP_MISS_TO_EXTENDED"),
                                                wxS("Map to extended (a-z) missing values"));
    put(g, m_p_chckb_map_miss_to_extended, 0, 0, 1, 2);
    put_spacer(g, 1, 0);
    m_p_chkb_map_usermiss_to_var_labs = make_check(page, ID_CHKB_MAP_USERMISS_TO_VAR_LABS,
                                                   wxS("ID_CHKB_MAP_USERMISS_TO_VAR_LABS"), wxS("Map using variable labels"));
    put(g, m_p_chkb_map_usermiss_to_var_labs, 1, 1);
    sizer->Add(new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                wxLI_HORIZONTAL | wxBORDER_STATIC, wxS("wxID_STATIC")),
               0, wxEXPAND | wxALL, 5);
}

namespace {
struct date_row {
    const char *label;
    int id;
    const char *name;
    wxTextCtrl *Dravonel10::*member;
};

void date_rows(Dravonel10 *frame, wxPanel *page, const wxString &title,
               std::initializer_list<date_row> rows)
{
    wxStaticBoxSizer *sizer = boxed_page(page, title);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    int row = 0;
    for (const date_row &r : rows) {
        put(g, make_label(page, wxString::FromUTF8(r.label)), row, 0, 1, 1, cell, 2);
        wxTextCtrl *text = make_text(page, r.id, wxString::FromUTF8(r.name));
        frame->*r.member = text;
        put(g, text, row, 1, 1, 1, wxEXPAND | cell, 2);
        row++;
    }
    grow(g, 1);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
}
}

void Dravonel10::build_date_read_page(wxPanel *page)
{
    m_p_page_date_read = page;
    date_rows(this, page, wxS("Date/Time Formats - Reading"),
              {{"Date:", ID_TEXTCTRL, "ID_TEXTCTRL", &Dravonel10::m_p_textctrl},
               {"Time:", ID_TEXTCTRL7, "ID_TEXTCTRL7", &Dravonel10::m_p_textctrl7},
               {"Date/Time:", ID_TEXTCTRL8, "ID_TEXTCTRL8", &Dravonel10::m_p_textctrl8},
               {"Scan:", ID_TEXTCTRL9, "ID_TEXTCTRL9", &Dravonel10::m_p_textctrl9},
               {"Century changeover year:", ID_TEXTCTRL10, "ID_TEXTCTRL10", &Dravonel10::m_p_textctrl10}});
}

void Dravonel10::build_date_write_page(wxPanel *page)
{
    m_p_page_date_write = page;
    date_rows(this, page, wxS("Date/Time Formats - Writing"),
              {{"Date:", ID_TEXTCTRL4, "ID_TEXTCTRL4", &Dravonel10::m_p_textctrl4},
               {"Time:", ID_TEXTCTRL6, "ID_TEXTCTRL6", &Dravonel10::m_p_textctrl6},
               {"Date/Time:", ID_TEXTCTRL5, "ID_TEXTCTRL5", &Dravonel10::m_p_textctrl5}});
}

namespace {
/* One side of the Encoding page: the system-code-page box with its label, then region and
 * character set. */
wxGridBagSizer *charset_group(wxWindow *page, wxStaticBoxSizer *page_sizer, const wxString &title,
                              wxCheckBox *use_system, wxStaticText *label, wxChoice *region,
                              wxChoice *charset)
{
    wxStaticBoxSizer *box = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
    page_sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    wxGridBagSizer *top = grid();
    box->Add(top, 0, wxEXPAND | wxALL, 5);
    put(top, use_system, 0, 0);
    put(top, rule(page, wxLI_VERTICAL), 0, 1, 1, 1, wxEXPAND | wxALL);
    put(top, label, 0, 2, 1, 1, wxEXPAND | cell);
    grow(top, 2);
    wxGridBagSizer *lists = grid();
    box->Add(lists, 0, wxEXPAND | wxALL, 5);
    put(lists, make_label(page, wxS("Region:")), 0, 0);
    put(lists, region, 0, 1, 1, 1, wxEXPAND | cell);
    put(lists, make_label(page, wxS("Character set:")), 1, 0);
    put(lists, charset, 1, 1, 1, 1, wxEXPAND | cell);
    grow(lists, 1);
    return lists;
}

wxStaticText *code_page_label(wxWindow *page)
{
    return new wxStaticText(page, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                            wxBORDER_STATIC | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE,
                            wxS("wxID_STATIC"));
}
}

void Dravonel10::build_encoding_page(wxPanel *page)
{
    m_p_p_o_encoding1 = page;
    wxStaticBoxSizer *sizer = boxed_page(page, wxS("Encoding Options"));
    m_p_ch_def_input_enc = make_check(page, ID_CH_DEF_INPUT_ENC, wxS("ID_CH_DEF_INPUT_ENC"), wxS("Use current system code page"));
    m_p_ch_def_input_enc->SetValue(true);
    m_p_in_charset_label = code_page_label(page);
    m_p_ch_in_reg = make_choice(page, ID_CH_IN_REG, wxS("ID_CH_IN_REG"), regions);
    m_p_ch_in_ch_set = make_choice(page, ID_CH_IN_CH_SET, wxS("ID_CH_IN_CH_SET"));
    charset_group(page, sizer, wxS("Input Character Set"), m_p_ch_def_input_enc, m_p_in_charset_label,
                  m_p_ch_in_reg, m_p_ch_in_ch_set);

    m_p_ch_def_output_enc = make_check(page, ID_CH_DEF_OUTPUT_ENC, wxS("ID_CH_DEF_OUTPUT_ENC"), wxS("Use current system code page"));
    m_p_ch_def_output_enc->SetValue(true);
    m_p_out_charset_label = code_page_label(page);
    m_p_ch_out_reg = make_choice(page, ID_CH_OUT_REG, wxS("ID_CH_OUT_REG"), regions);
    m_p_ch_out_ch_set = make_choice(page, ID_CH_OUT_CH_SET, wxS("ID_CH_OUT_CH_SET"));
    wxGridBagSizer *out = charset_group(page, sizer, wxS("Output Character Set"), m_p_ch_def_output_enc,
                                        m_p_out_charset_label, m_p_ch_out_reg, m_p_ch_out_ch_set);
    m_p_checkbox38 = make_check(page, ID_CHECKBOX38, wxS("ID_CHECKBOX38"), wxS("Skip encoding of variable names"));
    m_p_checkbox38->Hide();
    put(out, m_p_checkbox38, 3, 0);

    wxStaticBoxSizer *errors =
        new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, _("On Encoding Errors")), wxHORIZONTAL);
    sizer->Add(errors, 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g = grid();
    errors->Add(g, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_rdb_opt_stop_on_enc_error = make_radio(page, ID_RDB_OPT_STOP_ON_ENC_ERROR, wxS("ID_RDB_OPT_STOP_ON_ENC_ERROR"), wxS("Stop"), true);
    put(g, m_p_rdb_opt_stop_on_enc_error, 0, 0);
    put(g, rule(page, wxLI_VERTICAL), 0, 1, 1, 1, wxEXPAND | wxALL);
    m_p_rdb_opt_subst_on_enc_error = make_radio(page, ID_RDB_OPT_SUBST_ON_ENC_ERROR, wxS("ID_RDB_OPT_SUBST_ON_ENC_ERROR"), wxS("Substitute"), false);
    put(g, m_p_rdb_opt_subst_on_enc_error, 0, 2);
    put(g, rule(page, wxLI_VERTICAL), 0, 3, 1, 1, wxEXPAND | wxALL);
    m_p_textctr_opt_subst_on_enc_error = make_text(page, ID_TEXTCTR_OPT_SUBST_ON_ENC_ERROR, wxS("ID_TEXTCTR_OPT_SUBST_ON_ENC_ERROR"));
    m_p_textctr_opt_subst_on_enc_error->SetMinSize(page->ConvertDialogToPixels(wxSize(20, -1)));
    m_p_textctr_opt_subst_on_enc_error->SetMaxLength(1);
    m_p_textctr_opt_subst_on_enc_error->Hide();
    put(g, m_p_textctr_opt_subst_on_enc_error, 0, 5);
    put(g, make_label(page, wxS("Substitution limit:")), 0, 6);
    m_p_textctr_opt_enc_err_limit = make_text(page, ID_TEXTCTR_OPT_ENC_ERR_LIMIT, wxS("ID_TEXTCTR_OPT_ENC_ERR_LIMIT"), wxS("100"));
    m_p_textctr_opt_enc_err_limit->SetMinSize(page->ConvertDialogToPixels(wxSize(30, -1)));
    put(g, m_p_textctr_opt_enc_err_limit, 0, 7);
}

void Dravonel10::build_odbc_access_page(wxPanel *page)
{
    m_p_page_odbc_access = page;
    wxStaticBoxSizer *sizer = boxed_page(page, wxS("ODBC/Access Options"));
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);
    m_p_chkb_odbc_miss_as_null = make_check(page, ID_CHKB_ODBC_MISS_AS_NULL, wxS("ID_CHKB_ODBC_MISS_AS_NULL"),
                                            wxS("Use NULL instead of empty strings for missing values"));
    put(g, m_p_chkb_odbc_miss_as_null, 0, 0, 1, 2);
    m_p_chkb_prefer_dt_over_smalldt = make_check(page, ID_CHKB_PREFER_DT_OVER_SMALLDT, wxS("ID_CHKB_PREFER_DT_OVER_SMALLDT"),
                                                 wxS("Prefer \"datetime\" over \"smalldatetime\" for MS SQL/MySQL"));
    put(g, m_p_chkb_prefer_dt_over_smalldt, 1, 0, 1, 2);
    m_p_chkb_pref_varchar_oevr_char = make_check(page, ID_CHKB_PREF_VARCHAR_OEVR_CHAR, wxS("ID_CHKB_PREF_VARCHAR_OEVR_CHAR"),
                                                 wxS("Prefer (W)VARCHAR over (W)CHAR"));
    if (ShowToolTips())
        m_p_chkb_pref_varchar_oevr_char->SetToolTip(
            _("For ODBC data types prefer WVARCHAR/VARCHAR over VARCHAR/CHAR if they have the same length."));
    put(g, m_p_chkb_pref_varchar_oevr_char, 2, 0, 1, 2);
    m_p_chkb_show_full_table_name = make_check(page, ID_CHKB_SHOW_FULL_TABLE_NAME, wxS("ID_CHKB_SHOW_FULL_TABLE_NAME"),
                                               wxS("Show the name of the table/view owner (when available)"));
    put(g, m_p_chkb_show_full_table_name, 3, 0, 1, 2);
    put(g, make_label(page, wxS("Rows to read when scanning datetime variables")), 4, 0);
    m_p_textctrl37 = make_text(page, ID_TEXTCTRL37, wxS("ID_TEXTCTRL37"), wxS("10"));
    put(g, m_p_textctrl37, 4, 1);
    put(g, new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                            wxLI_HORIZONTAL | wxBORDER_STATIC, wxS("wxID_STATIC")),
        5, 0, 1, 2, wxEXPAND | wxALL, 9);
    m_p_checkbox18 = make_check(page, ID_CHECKBOX18, wxS("ID_CHECKBOX18"), wxS("Append to Access and ODBC tables"));
    put(g, m_p_checkbox18, 6, 0, 1, 2);
    put(g, new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                            wxLI_HORIZONTAL | wxBORDER_STATIC, wxS("wxID_STATIC")),
        7, 0, 1, 2, wxEXPAND | wxALL, 9);
    grow(g, 1);
}
