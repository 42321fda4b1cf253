/* format_choices.cpp - the input and output format choices of the Transfer tab, filled from the
 * format catalogue and set to the formats of the last run. What choosing a format does to the
 * rest of the window (histories, member lists, labels) comes with the input and output
 * specifications. */
#include <wx/choice.h>
#include <wx/stattext.h>

#include "gui/shell/dravonel10.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/histories.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/not_built.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/output_spec.h"

namespace {
/* Appends the listed rows' names; the position whose name is stored, or -1. */
int fill_choice(wxChoice *choice, format_side side, int16_t *rows, const wxString &stored)
{
    choice->Clear();
    const int count = list_format_rows(side, i_in_format_row, rows);
    int found = -1;
    for (int position = 0; position < count; position++) {
        const wxString name = wxString::FromUTF8(gui_format_table[rows[position]].display_name);
        choice->Append(name);
        if (found < 0 && name == stored)
            found = position;
    }
    return found;
}

wxString stored_gui_text(const char *name)
{
    for (int i = 0; i < GUI_OPTION_COUNT; i++)
        if (wxString::FromUTF8(gui_option_table[i].name) == wxString::FromUTF8(name))
            return gui_bound_text(gui_option_table[i]);
    return wxString();
}
}

/* The output choice against the current input row, with the stored output format chosen; when
 * the stored format is not offered, the current output row, and failing that the first format
 * offered. The choice never stands empty, and the row it shows is the row a transfer writes. */
void gm_fill_output_types(Dravonel10 *p_mform)
{
    wxChoice *choice = p_mform->m_p_ch_cmb_otype;
    int position = fill_choice(choice, FORMAT_OUTPUT, out_choice_rows, stored_gui_text("sel-output-fmt"));
    if (position < 0) {
        const wxString current = wxString::FromUTF8(gui_format_table[i_out_format_row].display_name);
        position = choice->FindString(current, true);
    }
    if (position < 0 && choice->GetCount() > 0)
        position = 0;
    if (position >= 0) {
        choice->SetSelection(position);
        i_out_format_row = out_choice_rows[position];
    }
}

void gm_set_input_spec(Dravonel10 *p_mform, int restore)
{
    p_mform->m_p_out_member_text->SetLabel(wxEmptyString);
    const int position = fill_choice(p_mform->m_p_ch_cmb_itype, FORMAT_INPUT, in_choice_rows,
                                     restore > 0 ? stored_gui_text("sel-input-fmt") : wxString());
    if (position >= 0) {
        p_mform->m_p_ch_cmb_itype->SetSelection(position);
        i_in_format_row = in_choice_rows[position];
    }
    gm_read_history(p_mform);
    gm_fill_output_types(p_mform);
    route_not_built(p_mform, L"The input and output specifications", 0);
}
