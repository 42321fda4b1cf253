/* variables_tab.cpp - the Variables tab: the variable list beside its value labels in a
 * splitter, the variable label, the target-type buttons, the quick selector, the quick type
 * changer and the optimiser group. The lists are filled by the Variables workflow. */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

// Builds the Variables page as a tree of sizers under one wxGridBagSizer of six rows and three
// columns. Column 0 holds the splitter over all six rows, the label box lies across columns 1 and
// 2 at the top, and the type buttons stand in column 1 beside the stacked quick tools and the Help
// button in column 2. Each control is created under its parent window first and then placed in a
// sizer. Nothing is loaded and no handler is bound here, so other code works on the controls
// through the m_p_ members or their window IDs.
void Dravonel10::create_variables_page()
{
    m_p_p_variables = create_page(ID_P_VARIABLES, wxS("ID_P_VARIABLES"));
    wxPanel *page = m_p_p_variables;
    wxGridBagSizer *grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(5, 10));
    page->SetSizer(grid);

    m_p_split_var_val_lab = new wxSplitterWindow(page, ID_SPLIT_VAR_VAL_LAB, wxDefaultPosition,
                                                 page->ConvertDialogToPixels(wxSize(100, 100)),
                                                 wxSP_3D | wxBORDER_NONE, wxS("ID_SPLIT_VAR_VAL_LAB"));
    // A minimum above zero also stops the user from dragging the sash to an edge, which would
    // otherwise remove one pane and unsplit the window.
    m_p_split_var_val_lab->SetMinimumPaneSize(100);

    // Both panes must be children of the splitter itself, not of the page, because SplitVertically
    // accepts only its own children.
    m_p_panel7 = new wxPanel(m_p_split_var_val_lab, ID_PANEL7, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL, wxS("ID_PANEL7"));
    wxStaticBoxSizer *names_box = new wxStaticBoxSizer(
        new wxStaticBox(m_p_panel7, wxID_ANY, _("Variable Names")), wxVERTICAL);
    m_p_panel7->SetSizer(names_box);
    // Starts with no items. The tick of a row and the highlighted row are separate states:
    // wxLB_SINGLE limits the highlight to one row, while any number of rows can be ticked.
    m_p_ch_var_list = new wxCheckListBox(m_p_panel7, ID_CH_VAR_LIST, wxDefaultPosition,
                                         wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                                         wxDefaultValidator, wxS("ID_CH_VAR_LIST"));
    names_box->Add(m_p_ch_var_list, 1, wxEXPAND | wxALL, 5);

    m_p_panel8 = new wxPanel(m_p_split_var_val_lab, ID_PANEL8, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL, wxS("ID_PANEL8"));
    m_p_panel8->Show(false);
    m_p_value_labels_box = new wxStaticBoxSizer(
        new wxStaticBox(m_p_panel8, wxID_ANY, _("Value labels")), wxVERTICAL);
    m_p_panel8->SetSizer(m_p_value_labels_box);
    m_p_l_vlab_br = new wxListBox(m_p_panel8, ID_L_VLAB_BR, wxDefaultPosition, wxDefaultSize, 0,
                                  nullptr, wxLB_NEEDED_SB | wxLB_HSCROLL | wxBORDER_NONE,
                                  wxDefaultValidator, wxS("ID_L_VLAB_BR"));
    m_p_value_labels_box->Add(m_p_l_vlab_br, 1, wxEXPAND, 0);
    // The sash stands 200 pixels from the left edge, which sets the width of the names pane. The
    // call shows both panes, so the value label pane hidden during construction becomes visible
    // here.
    m_p_split_var_val_lab->SplitVertically(m_p_panel7, m_p_panel8, 200);
    // The span of six rows has to match the rows used at the right, 0 to 5. A new row below the
    // Help button would need a span of seven.
    grid->Add(m_p_split_var_val_lab, wxGBPosition(0, 0), wxGBSpan(6, 1),
              wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);

    wxStaticBoxSizer *label_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Variable Label")), wxVERTICAL);
    grid->Add(label_box, wxGBPosition(0, 1), wxGBSpan(2, 2), wxEXPAND | wxALL, 5);
    m_p_textctrl12 = make_text(page, ID_TEXTCTRL12, wxS("ID_TEXTCTRL12"), wxString(),
                               wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    label_box->Add(m_p_textctrl12, 1, wxEXPAND | wxALL, 5);

    m_p_target_type_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Target Type")), wxVERTICAL);
    grid->Add(m_p_target_type_box, wxGBPosition(2, 1), wxGBSpan(3, 1), wxEXPAND | wxALL, 5);
    // One row of the button table. The member field holds the address of a class pointer, so the
    // loop below can store each new button in its own member.
    struct type_button {
        int id;
        const char *name;
        const char *label;
        wxRadioButton **member;
    };
    // The table order is the order on screen. Date/Time comes before Time here, while type_word in
    // command_file.cpp gives time the code 7 and datetime the code 8, so a position in this table
    // is not such a type code.
    const type_button buttons[] = {
        {ID_RDB_TYPE_STRING, "ID_RDB_TYPE_STRING", "String", &m_p_rdb_type_string},
        {ID_RDB_TYPE_BYTE, "ID_RDB_TYPE_BYTE", "Byte", &m_p_rdb_type_byte},
        {ID_RDB_TYPE_INT, "ID_RDB_TYPE_INT", "Int", &m_p_rdb_type_int},
        {ID_RDB_TYPE_LONG, "ID_RDB_TYPE_LONG", "Long", &m_p_rdb_type_long},
        {ID_RDB_TYPE_FLOAT, "ID_RDB_TYPE_FLOAT", "Float", &m_p_rdb_type_float},
        {ID_RDB_TYPE_DOUBLE, "ID_RDB_TYPE_DOUBLE", "Double", &m_p_rdb_type_double},
        {ID_RDB_TYPE_DATE, "ID_RDB_TYPE_DATE", "Date", &m_p_rdb_type_date},
        {ID_RDB_TYPE_DATE_TIME, "ID_RDB_TYPE_DATE_TIME", "Date/Time", &m_p_rdb_type_date_time},
        {ID_RDB_TYPE_TIME, "ID_RDB_TYPE_TIME", "Time", &m_p_rdb_type_time},
    };
    // The last argument is true for the String button alone. It is found by comparing member
    // addresses, not by position, so moving String within the table would move the flag along with
    // it.
    for (const type_button &b : buttons) {
        *b.member = make_radio(page, b.id, wxString::FromUTF8(b.name), wxString::FromUTF8(b.label),
                               b.member == &m_p_rdb_type_string);
        m_p_target_type_box->Add(*b.member, 1, wxEXPAND | wxALL, 5);
    }

    m_p_quick_select_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Quick Variable Selector")), wxVERTICAL);
    grid->Add(m_p_quick_select_box, wxGBPosition(2, 2), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    wxGridBagSizer *select_grid = new wxGridBagSizer(0, 0);
    select_grid->SetEmptyCellSize(wxSize(10, 20));
    m_p_quick_select_box->Add(select_grid, 1, wxEXPAND, 0);
    m_p_textctr_quick_select = make_text(page, ID_TEXTCTR_QUICK_SELECT, wxS("ID_TEXTCTR_QUICK_SELECT"));
    // The text field covers the three columns that Keep, Drop and GoTo fill in the row below, so a
    // fourth button would need a wider span here and one more growable column.
    put(select_grid, m_p_textctr_quick_select, 0, 0, 1, 3, wxEXPAND | wxALL);
    m_p_b_keep = make_button(page, ID_B_KEEP, wxS("ID_B_KEEP"), wxS("&Keep"));
    put(select_grid, m_p_b_keep, 1, 0);
    m_p_b_drop = make_button(page, ID_B_DROP, wxS("ID_B_DROP"), wxS("&Drop"));
    put(select_grid, m_p_b_drop, 1, 1);
    m_p_b_go_to = make_button(page, ID_B_GO_TO, wxS("ID_B_GO_TO"), wxS("&GoTo"));
    put(select_grid, m_p_b_go_to, 1, 2);
    select_grid->AddGrowableRow(1);
    select_grid->AddGrowableCol(0);
    select_grid->AddGrowableCol(1);
    select_grid->AddGrowableCol(2);

    wxStaticBoxSizer *change_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Quick Type Changer")), wxVERTICAL);
    grid->Add(change_box, wxGBPosition(3, 2), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    wxGridBagSizer *change_grid = new wxGridBagSizer(0, 0);
    change_grid->SetEmptyCellSize(wxSize(10, 20));
    change_box->Add(change_grid, 1, wxEXPAND, 0);
    m_p_textctr_quick_change = make_text(page, ID_TEXTCTR_QUICK_CHANGE, wxS("ID_TEXTCTR_QUICK_CHANGE"));
    put(change_grid, m_p_textctr_quick_change, 0, 0, 1, 2, wxEXPAND | wxALL);
    // The entries follow the order of the type buttons above, with Date/Time at index 7 and Time
    // at index 8. Keep both lists in step when a type is added.
    m_p_choice_var_type = make_choice(page, ID_CHOICE_VAR_TYPE, wxS("ID_CHOICE_VAR_TYPE"),
                                      {"String", "Byte", "Int", "Long", "Float", "Double", "Date",
                                       "Date/Time", "Time"});
    put(change_grid, m_p_choice_var_type, 1, 0, 1, 1, wxEXPAND | wxALL);
    // Has no mnemonic. K, D, G, O and H are taken by the other buttons on this page, so a new one
    // should use another letter.
    m_p_b_change_type = make_button(page, ID_B_CHANGE_TYPE, wxS("ID_B_CHANGE_TYPE"), wxS("Change"));
    put(change_grid, m_p_b_change_type, 1, 1);
    change_grid->AddGrowableRow(0);
    change_grid->AddGrowableCol(0);
    change_grid->AddGrowableCol(1);

    wxStaticBoxSizer *optimizer_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Target Type Optimizer")), wxVERTICAL);
    grid->Add(optimizer_box, wxGBPosition(4, 2), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    wxBoxSizer *optimize_row = new wxBoxSizer(wxHORIZONTAL);
    // With proportion 0 this row keeps its natural height, and the row of check boxes, added with
    // proportion 1, takes the height left over in the box.
    optimizer_box->Add(optimize_row, 0, wxALIGN_RIGHT | wxALL, 5);
    m_p_b_optimize = make_button(page, ID_B_OPTIMIZE, wxS("ID_B_OPTIMIZE"), wxS("&Optimize"));
    optimize_row->Add(m_p_b_optimize, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    optimizer_box->Add(new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                        wxLI_HORIZONTAL, wxS("wxID_STATIC")),
                       0, wxEXPAND | wxALL, 5);
    wxBoxSizer *checks_row = new wxBoxSizer(wxHORIZONTAL);
    optimizer_box->Add(checks_row, 1, wxEXPAND | wxALL, 5);
    m_p_checkbox10 = make_check(page, ID_CHECKBOX10, wxS("ID_CHECKBOX10"), wxS("Use doubles"));
    checks_row->Add(m_p_checkbox10, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_checkbox30 = make_check(page, ID_CHECKBOX30, wxS("ID_CHECKBOX30"), wxS("Drop constants"));
    checks_row->Add(m_p_checkbox30, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_p_b_help_opt = make_button(page, ID_B_HELP_OPT, wxS("ID_B_HELP_OPT"), wxS("&Help"));
    // The default button belongs to the whole top-level window, not to this page, so a later
    // SetDefault on any other button of that window replaces this one.
    m_p_b_help_opt->SetDefault();
    grid->Add(m_p_b_help_opt, wxGBPosition(5, 2), wxGBSpan(1, 1),
              wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 10);

    // Spare height goes to row 1, the lower half of the label box, and to row 2 with the quick
    // selector. The type buttons span row 2 and stretch with it. Spare width goes to the splitter
    // alone.
    grid->AddGrowableRow(1);
    grid->AddGrowableRow(2);
    grid->AddGrowableCol(0);
}
