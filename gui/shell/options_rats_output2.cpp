/* options_rats_output2.cpp - the RATS page (where the dates of RATS output come from) and the
 * "Output Options (2)" page (gretl row labels and the naming rules of outputs). The radio groups
 * and the variable lists are moved by the workflow's code, not by validators. */
#include "gui/shell/dravonel10.h"

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "gui/shell/control_factory.h"

namespace {
const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

wxStaticLine *rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC"));
}

wxStaticBoxSizer *boxed(wxWindow *page, const wxString &title, int orient = wxVERTICAL)
{
    return new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), orient);
}

wxGridBagSizer *grid()
{
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    return g;
}
}

void Dravonel10::build_rats_page(wxPanel *page)
{
    m_p_page_rats = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("RATS Options"));
    page->SetSizer(sizer);
    wxStaticBoxSizer *writing = boxed(page, wxS("Writing"));
    sizer->Add(writing, 0, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer *dates = boxed(page, wxS("For start date and frequency:"));
    writing->Add(dates, 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g2 = grid();
    writing->Add(g2, 1, wxEXPAND | wxALL, 5);

    m_p_rdb_rats_use_first_date_var = make_radio(page, ID_RDB_RATS_USE_FIRST_DATE_VAR, wxS("ID_RDB_RATS_USE_FIRST_DATE_VAR"),
                                                 wxS("Use first date variable"), true);
    m_p_rdb_rats_use_user_def_var_date = make_radio(page, ID_RDB_RATS_USE_USER_DEF_VAR_DATE,
                                                    wxS("ID_RDB_RATS_USE_USER_DEF_VAR_DATE"),
                                                    wxS("Use specified date variable"), false);
    m_p_rdb_rats_use_user_start_date = make_radio(page, ID_RDB_RATS_USE_USER_START_DATE,
                                                  wxS("ID_RDB_RATS_USE_USER_START_DATE"), wxS("Specify a start date"), false);
    for (wxRadioButton *button : {m_p_rdb_rats_use_first_date_var, m_p_rdb_rats_use_user_def_var_date,
                                  m_p_rdb_rats_use_user_start_date})
        dates->Add(button, 0, wxALL, 5);
    dates->Add(rule(page), 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g1 = grid();
    dates->Add(g1, 1, wxEXPAND | wxALL, 5);
    put(g1, make_label(page, wxS("For Start Date")), 0, 0);
    m_p_ch_var_date_list = make_choice(page, ID_CH_VAR_DATE_LIST, wxS("ID_CH_VAR_DATE_LIST"));
    put(g1, m_p_ch_var_date_list, 0, 1, 1, 1, wide);
    g1->AddGrowableCol(1);

    m_p_choice3 = make_choice(page, ID_CHOICE3, wxS("ID_CHOICE3"),
                              {"autosense", "daily", "weekly", "monthly", "quarterly", "annually"});
    m_p_choice3->SetStringSelection(wxS("Daily"));
    m_p_choice3->Disable();
    put(g2, m_p_choice3, 0, 1, 1, 1, wxEXPAND | wxALIGN_RIGHT | wxALL);
    put(g2, make_label(page, wxS("Frequency:")), 0, 0);
    put(g2, make_label(page, wxS("Select start date:")), 1, 0);
    m_p_datepickerctrl1 = new wxDatePickerCtrl(page, ID_DATEPICKERCTRL1, wxDefaultDateTime, wxDefaultPosition,
                                               wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY, wxDefaultValidator,
                                               wxS("ID_DATEPICKERCTRL1"));
    put(g2, m_p_datepickerctrl1, 1, 1, 1, 1, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL);
    g2->AddGrowableCol(1);
}

void Dravonel10::build_output2_page(wxPanel *page)
{
    m_p_p_o_output_opt_2 = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("Output Options (2)"));
    page->SetSizer(sizer);

    wxStaticBoxSizer *gretl = boxed(page, wxS("gretl Row Labels"));
    sizer->Add(gretl, 0, wxEXPAND | wxALL, 5);
    m_p_rdb_gretl_use_first_var_date = make_radio(page, ID_RDB_GRETL_USE_FIRST_VAR_DATE, wxS("ID_RDB_GRETL_USE_FIRST_VAR_DATE"),
                                                  wxS("First date or string variable"), true);
    m_p_rdb_gretl_use_none = make_radio(page, ID_RDB_GRETL_USE_NONE, wxS("ID_RDB_GRETL_USE_NONE"), wxS("None"), false);
    m_p_rdb_gretl_use_selected = make_radio(page, ID_RDB_GRETL_USE_SELECTED, wxS("ID_RDB_GRETL_USE_SELECTED"),
                                            wxS("Selected"), false);
    for (wxRadioButton *button : {m_p_rdb_gretl_use_first_var_date, m_p_rdb_gretl_use_none, m_p_rdb_gretl_use_selected})
        gretl->Add(button, 0, wxALL, 5);
    gretl->Add(rule(page), 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *g = grid();
    gretl->Add(g, 0, wxEXPAND | wxALL, 5);
    put(g, make_label(page, wxS("Label variable")), 0, 0, 1, 1, wxALIGN_CENTER | wxALL);
    m_p_ch_opt_gretl_out_var_name = make_choice(page, ID_CH_OPT_GRETL_OUT_VAR_NAME, wxS("ID_CH_OPT_GRETL_OUT_VAR_NAME"));
    put(g, m_p_ch_opt_gretl_out_var_name, 0, 1, 1, 1, wide);
    g->AddGrowableCol(1);

    wxStaticBoxSizer *spaces = boxed(page, wxS("Output table/member name rule for spaces"), wxHORIZONTAL);
    sizer->Add(spaces, 0, wxEXPAND | wxALL, 5);
    m_p_rbt_mem_translate = make_radio(page, ID_RBT_MEM_TRANSLATE, wxS("ID_RBT_MEM_TRANSLATE"), wxS("Translate"), true);
    m_p_rbt_mem_leave = make_radio(page, ID_RBT_MEM_LEAVE, wxS("ID_RBT_MEM_LEAVE"), wxS("Leave"), false);
    m_p_rbt_mem_warn = make_radio(page, ID_RBT_MEM_WARN, wxS("ID_RBT_MEM_WARN"), wxS("Warn"), false);
    for (wxRadioButton *button : {m_p_rbt_mem_translate, m_p_rbt_mem_leave, m_p_rbt_mem_warn})
        spaces->Add(button, 1, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *invalid = boxed(page, wxS("Output file name rule for invalid characters"), wxHORIZONTAL);
    sizer->Add(invalid, 0, wxEXPAND | wxALL, 5);
    m_p_rbt_fn_translate = make_radio(page, ID_RBT_FN_TRANSLATE, wxS("ID_RBT_FN_TRANSLATE"), wxS("Translate"), true);
    m_p_rbt_fn_leave = make_radio(page, ID_RBT_FN_LEAVE, wxS("ID_RBT_FN_LEAVE"), wxS("Leave"), false);
    m_p_rbt_fn_warn = make_radio(page, ID_RBT_FN_WARN, wxS("ID_RBT_FN_WARN"), wxS("Warn"), false);
    for (wxRadioButton *button : {m_p_rbt_fn_translate, m_p_rbt_fn_leave, m_p_rbt_fn_warn})
        invalid->Add(button, 1, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *name_case = boxed(page, wxS("Output file name case"), wxHORIZONTAL);
    sizer->Add(name_case, 0, wxEXPAND | wxALL, 5);
    m_p_radiobutton = make_radio(page, ID_RADIOBUTTON, wxS("ID_RADIOBUTTON"), wxS("Preserve"), true);
    m_p_radiobutton2 = make_radio(page, ID_RADIOBUTTON2, wxS("ID_RADIOBUTTON2"), wxS("Smart"), false);
    m_p_radiobutton1 = make_radio(page, ID_RADIOBUTTON1, wxS("ID_RADIOBUTTON1"), wxS("Lowercase"), false);
    m_p_radiobutton3 = make_radio(page, ID_RADIOBUTTON3, wxS("ID_RADIOBUTTON3"), wxS("Uppercase"), false);
    for (wxRadioButton *button : {m_p_radiobutton, m_p_radiobutton2, m_p_radiobutton1})
        name_case->Add(button, 1, wxEXPAND | wxALL, 5);
    name_case->Add(m_p_radiobutton3, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}
