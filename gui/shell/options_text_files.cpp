/* options_text_files.cpp - the two option pages of delimited text: reading (delimiter, blanks,
 * names, missing values, quote, decimal point, lines to skip) and writing (delimiter, quote,
 * missing values, line endings, names row, generated programs). Which texts are editable follows
 * the choices beside them (option_pages.cpp). */
#include "gui/shell/dravonel10.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/control_factory.h"

namespace {
const int wide = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

wxGridBagSizer *grid()
{
    wxGridBagSizer *g = new wxGridBagSizer(0, 0);
    g->SetEmptyCellSize(wxSize(10, 20));
    return g;
}

wxStaticBoxSizer *boxed(wxWindow *page, const wxString &title)
{
    return new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxGetTranslation(title)), wxVERTICAL);
}

/* A one-character field, 16 dialog units wide. */
wxTextCtrl *narrow_text(wxWindow *page, int id, const wxString &name)
{
    wxTextCtrl *text = make_text(page, id, name);
    text->SetMinSize(page->ConvertDialogToPixels(wxSize(16, -1)));
    return text;
}

wxStaticLine *rule(wxWindow *page)
{
    return new wxStaticLine(page, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            wxS("wxID_STATIC"));
}
}

void Dravonel10::build_ascii_read_page(wxPanel *page)
{
    m_p_page_ascii_read = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("ASCII/Text File Read"));
    page->SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxALL, 5);

    put(g, make_label(page, wxS("Delimiter:")), 0, 0);
    m_p_ch_opt_ar_delim = make_choice(page, ID_CH_OPT_AR_DELIM, wxS("ID_CH_OPT_AR_DELIM"),
                                      {"AutoSense", "Commas", "Tabs", "Spaces", "Semicolons", "VertBar", "Other"});
    put(g, m_p_ch_opt_ar_delim, 0, 1, 1, 1, wide);
    m_p_tctrl_opt_ar_delim = narrow_text(page, ID_TCTRL_OPT_AR_DELIM, wxS("ID_TCTRL_OPT_AR_DELIM"));
    put(g, m_p_tctrl_opt_ar_delim, 0, 2);
    put(g, make_label(page, wxS("Combine adjacent blanks:")), 1, 0);
    m_p_choice5 = make_choice(page, ID_CHOICE5, wxS("ID_CHOICE5"), {"Off", "Spaces Only", "Spaces & Tabs"});
    put(g, m_p_choice5, 1, 1, 1, 1, wide);
    put(g, make_label(page, wxS("Variable names:")), 2, 0);
    m_p_choice6 = make_choice(page, ID_CHOICE6, wxS("ID_CHOICE6"), {"AutoSense", "First Row", "Make Up"});
    put(g, m_p_choice6, 2, 1, 1, 1, wide);
    put(g, make_label(page, wxS("Numeric missing value:")), 5, 0);
    m_p_o_ar_missing = make_text(page, ID_O_AR_MISSING, wxS("ID_O_AR_MISSING"));
    put(g, m_p_o_ar_missing, 5, 1, 1, 1, wide);
    m_p_ch_ascii_to_ext_miss = make_check(page, ID_CH_ASCII_TO_EXT_MISS, wxS("ID_CH_ASCII_TO_EXT_MISS"),
                                          wxS("Convert extended (a-z) missing values"));
    put(g, m_p_ch_ascii_to_ext_miss, 6, 1, 1, 2, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM);
    put(g, make_label(page, wxS("String quote character:")), 7, 0);
    put(g, make_label(page, wxS("Max. lines to examine:")), 8, 0);
    put(g, make_label(page, wxS("Decimal point:")), 9, 0);
    put(g, make_label(page, wxS("Thousands separator:")), 10, 0);
    m_p_textctrl13 = narrow_text(page, ID_TEXTCTRL13, wxS("ID_TEXTCTRL13"));
    put(g, m_p_textctrl13, 7, 1);
    m_p_textctrl14 = make_text(page, ID_TEXTCTRL14, wxS("ID_TEXTCTRL14"));
    put(g, m_p_textctrl14, 8, 1, 1, 1, wide);
    m_p_textctrl15 = narrow_text(page, ID_TEXTCTRL15, wxS("ID_TEXTCTRL15"));
    put(g, m_p_textctrl15, 9, 1);
    m_p_textctrl16 = narrow_text(page, ID_TEXTCTRL16, wxS("ID_TEXTCTRL16"));
    put(g, m_p_textctrl16, 10, 1);
    put(g, make_label(page, wxS("Lines to skip")), 3, 0);
    m_p_textctrl36 = make_text(page, ID_TEXTCTRL36, wxS("ID_TEXTCTRL36"), wxS("0"));
    put(g, m_p_textctrl36, 3, 1, 1, 1, wide);
    m_p_checkbox1 = make_check(page, ID_CHECKBOX1, wxS("ID_CHECKBOX1"), wxS("Read variable labels from second row"));
    put(g, m_p_checkbox1, 4, 1, 1, 2, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM);
    g->AddGrowableCol(1);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);
}

void Dravonel10::build_ascii_write_page(wxPanel *page)
{
    m_p_page_ascii_write = page;
    wxStaticBoxSizer *sizer = boxed(page, wxS("ASCII/Text File Write"));
    page->SetSizer(sizer);
    wxGridBagSizer *g = grid();
    sizer->Add(g, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    put(g, make_label(page, wxS("Delimiter:")), 0, 0);
    m_p_o_aw_delim = make_choice(page, ID_O_AW_DELIM, wxS("ID_O_AW_DELIM"),
                                 {"Commas", "Tabs", "Spaces", "Semicolons", "VertBar", "Other"});
    put(g, m_p_o_aw_delim, 0, 1, 1, 1, wide);
    m_p_textctrl17 = narrow_text(page, ID_TEXTCTRL17, wxS("ID_TEXTCTRL17"));
    put(g, m_p_textctrl17, 0, 2);
    put(g, make_label(page, wxS("Line endings:")), 4, 0);
    m_p_choice9 = make_choice(page, ID_CHOICE9, wxS("ID_CHOICE9"), {"Windows", "Unix & OS-X"});
    put(g, m_p_choice9, 4, 1, 1, 1, wide);
    put(g, make_label(page, wxS("Numeric missing value:")), 2, 0);
    m_p_o_aw_miss = make_text(page, ID_O_AW_MISS, wxS("ID_O_AW_MISS"));
    put(g, m_p_o_aw_miss, 2, 1, 1, 1, wide);
    m_p_wr_ext_miss = make_check(page, ID_WR_EXT_MISS, wxS("ID_WR_EXT_MISS"), wxS("Write extended (a-z) missing values"));
    put(g, m_p_wr_ext_miss, 3, 1, 1, 2, wide);
    put(g, make_label(page, wxS("String quote character:")), 1, 0);
    m_p_textctrl19 = narrow_text(page, ID_TEXTCTRL19, wxS("ID_TEXTCTRL19"));
    put(g, m_p_textctrl19, 1, 1);
    m_p_checkbox12 = new wxCheckBox(page, ID_CHECKBOX12, _("Write variable names in first row    "),
                                    wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT, wxDefaultValidator,
                                    wxS("ID_CHECKBOX12"));
    put(g, m_p_checkbox12, 5, 0, 1, 2);
    g->AddGrowableCol(1);
    sizer->Add(rule(page), 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *programs = boxed(page, wxS("Generated Programs and Schemas"));
    sizer->Add(programs, 0, wxEXPAND | wxALL, 5);
    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    programs->Add(column, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    m_p_checkbox19 = make_check(page, ID_CHECKBOX19, wxS("ID_CHECKBOX19"), wxS("Write complete paths"));
    m_p_checkbox20 = make_check(page, ID_CHECKBOX20, wxS("ID_CHECKBOX20"), wxS("Shorten names and labels for older versions"));
    m_p_checkbox21 = make_check(page, ID_CHECKBOX21, wxS("ID_CHECKBOX21"), wxS("Preserve input widths"));
    for (wxCheckBox *box : {m_p_checkbox19, m_p_checkbox20, m_p_checkbox21})
        column->Add(box, 0, wxALL, 5);
}
