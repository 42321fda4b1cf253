/* transfer_tab.cpp - the Transfer tab: input format, file and member above, output format, file
 * and member below, and the row of Transfer, Reset, Help and Exit. The lists start empty and the
 * placeholder captions stand until the workflow writes the real ones. */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

namespace {
wxGridBagSizer *spec_grid()
{
    wxGridBagSizer *grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(2, 5));
    return grid;
}

/* Growable rows and columns are set once the cells exist. */
void grow_spec_grid(wxGridBagSizer *grid)
{
    for (int row : {0, 2, 4, 6})
        grid->AddGrowableRow(static_cast<size_t>(row), 0);
    for (int column : {2, 3, 4, 5})
        grid->AddGrowableCol(static_cast<size_t>(column), 0);
}

/* A vertical static line in a box sizer of its own, as the grids hold it. */
wxBoxSizer *vertical_rule(wxWindow *parent)
{
    wxBoxSizer *box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                              wxLI_VERTICAL, wxS("wxID_STATIC")),
             1, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    return box;
}

const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;
}

void Dravonel10::create_transfer_page()
{
    m_p_transfer_page = create_page(ID_P_TRANSFER, wxS("p_Transfer"));
    wxPanel *page = m_p_transfer_page;
    wxBoxSizer *page_sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(page_sizer);
    m_p_transfer_sizer = new wxBoxSizer(wxVERTICAL);
    page_sizer->Add(m_p_transfer_sizer, 1, wxEXPAND | wxALL, 5);

    wxPanel *in = new wxPanel(page, ID_PANEL2, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_RAISED | wxTAB_TRAVERSAL, wxS("ID_PANEL2"));
    in->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    m_p_transfer_sizer->Add(in, 9, wxEXPAND | wxTOP | wxBOTTOM, 5);
    m_p_transfer_grid = spec_grid();
    in->SetSizer(m_p_transfer_grid);
    wxGridBagSizer *g = m_p_transfer_grid;
    put(g, make_label(in, wxS("Input File Type:")), 1, 1, 1, 1, cell, 0);
    m_p_ch_cmb_itype = make_choice(in, ID_CH_CMB_ITYPE, wxS("ID_CH_CMB_ITYPE"));
    put(g, m_p_ch_cmb_itype, 1, 2, 1, 7, wide);
    m_p_b_help_input_format = make_button(in, ID_B_HELP_INPUT_FORMAT, wxS("ID_B_HELP_INPUT_FORMAT"),
                                          wxS("?"), wxBU_EXACTFIT);
    put(g, m_p_b_help_input_format, 1, 9);
    put_spacer(g, 3, 0);
    m_p_in_spec_label = make_label(in, wxS("File Specification:"));
    put(g, m_p_in_spec_label, 3, 1);
    m_p_ch_ispec = make_choice(in, ID_CH_ISPEC, wxS("ID_CH_ISPEC"));
    put(g, m_p_ch_ispec, 3, 2, 1, 9, wide);
    m_p_b_open = make_button(in, ID_B_OPEN, wxS("ID_B_OPEN"), wxS("Browse"));
    put(g, m_p_b_open, 3, 11);
    put_spacer(g, 3, 12);
    m_p_in_member_label = make_label(in, wxS("Static text xvxcvxcv:"));
    put(g, m_p_in_member_label, 5, 1);
    m_p_ch_tabbox = make_choice(in, ID_CH_TABBOX, wxS("ID_CH_TABBOX"));
    put(g, m_p_ch_tabbox, 5, 2, 1, 5, wide);
    m_p_b_dview = make_button(in, ID_B_DVIEW, wxS("ID_B_DVIEW"), wxS("View"));
    put(g, m_p_b_dview, 5, 9, 1, 2);
    put(g, new wxStaticLine(in, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC")),
        7, 0, 1, 13, wxEXPAND | wxALL);
    m_p_in_status_label = make_label(in, wxS("Static Text"));
    put(g, m_p_in_status_label, 8, 1, 1, 7);
    put(g, vertical_rule(in), 8, 8, 1, 1, wxEXPAND | wxALL);
    m_p_static_owner = make_label(in, wxS("Owner:"), wxID_STATIC_OWNER, wxS("wxID_STATIC_OWNER"));
    put(g, m_p_static_owner, 8, 9, 1, 4);
    m_p_in_encodings = make_label(in, wxS("Static text"), wxID_IN_ENCODINGS, wxS("wxID_IN_ENCODINGS"));
    m_p_in_encodings->Hide();
    m_p_in_encodings->Disable();
    put(g, m_p_in_encodings, 8, 13, 1, 3);
    grow_spec_grid(g);

    wxPanel *out = new wxPanel(page, ID_PANEL4, wxDefaultPosition, wxDefaultSize,
                               wxBORDER_RAISED | wxTAB_TRAVERSAL, wxS("ID_PANEL4"));
    m_p_transfer_sizer->Add(out, 7, wxEXPAND | wxBOTTOM, 5);
    g = spec_grid();
    out->SetSizer(g);
    put(g, make_label(out, wxS("Output File Type:")), 1, 1);
    m_p_ch_cmb_otype = make_choice(out, ID_CH_CMB_OTYPE, wxS("ID_CH_CMB_OTYPE"));
    put(g, m_p_ch_cmb_otype, 1, 2, 1, 5, wide);
    m_p_b_help_output_format = make_button(out, ID_B_HELP_OUTPUT_FORMAT,
                                           wxS("ID_B_HELP_OUTPUT_FORMAT"), wxS("?"), wxBU_EXACTFIT);
    put(g, m_p_b_help_output_format, 1, 7);
    m_p_out_member_text = make_label(out, wxS("aaaa"));
    put(g, m_p_out_member_text, 1, 9);
    put_spacer(g, 3, 0);
    m_p_out_spec_label = make_label(out, wxS("File Specification:"));
    put(g, m_p_out_spec_label, 3, 1);
    m_p_ch_ospec = new wxComboBox(out, ID_CH_OSPEC, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxArrayString(), wxCB_DROPDOWN,
                                  wxDefaultValidator, wxS("ID_CH_OSPEC"));
    put(g, m_p_ch_ospec, 3, 2, 1, 9, wide);
    m_p_b_out_save = make_button(out, ID_B_OUT_SAVE, wxS("ID_B_OUT_SAVE"), wxS("Browse"));
    put(g, m_p_b_out_save, 3, 11);
    put_spacer(g, 3, 12);
    m_p_out_member_label = make_label(out, wxS("Static text xvxcvxcv:"));
    put(g, m_p_out_member_label, 5, 1);
    m_p_textctrl11 = make_text(out, ID_TEXTCTRL11, wxS("ID_TEXTCTRL11"));
    put(g, m_p_textctrl11, 5, 2, 1, 4, wide);
    m_p_b_save_prog_after_transfer = make_button(out, ID_B_SAVE_PROG_AFTER_TRANSFER,
                                                 wxS("ID_B_SAVE_PROG_AFTER_TRANSFER"),
                                                 wxS("Save Program"));
    put(g, m_p_b_save_prog_after_transfer, 5, 7, 1, 4, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL);
    g->Add(8, 10, wxGBPosition(6, 4), wxGBSpan(1, 1), cell, 5);
    put(g, vertical_rule(out), 7, 8, 1, 1, wxEXPAND | wxALL);
    m_p_out_encoding = make_label(out, wxS("Static text"), wxID_OUT_ENCODING, wxS("wxID_OUT_ENCODING"));
    put(g, m_p_out_encoding, 7, 9, 1, 3);
    grow_spec_grid(g);

    wxFlexGridSizer *buttons = new wxFlexGridSizer(1, 7, 0, 0);
    buttons->AddGrowableRow(0);
    for (size_t column = 0; column < 7; column++)
        buttons->AddGrowableCol(column);
    page_sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    buttons->Add(8, 10, 1, cell, 5);
    m_p_b_go = make_button(page, ID_B_GO, wxS("ID_B_GO"), wxS("&Transfer"));
    m_p_b_reset = make_button(page, ID_B_RESET, wxS("ID_B_RESET"), wxS("&Reset"));
    m_p_b_help_transfer = make_button(page, ID_B_HELP_TRANSFER, wxS("ID_B_HELP_TRANSFER"), wxS("&Help"));
    m_p_b_exit = make_button(page, ID_B_EXIT, wxS("Exit"), wxS("E&xit"));
    for (wxButton *button : {m_p_b_go, m_p_b_reset, m_p_b_help_transfer, m_p_b_exit})
        buttons->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(8, 10, 1, cell, 5);
}
