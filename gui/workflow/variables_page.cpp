/* variables_page.cpp - the Variables tab mirrors the engine's dictionary, selection and target
 * types and passes every change to the engine at once. */
#include "gui/workflow/variables_page.h"

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/transfer_state.h"

namespace {

// Keeps the variable list, the type controls and the value label list in step with the engine,
// using the list row as the engine's variable index. gv_fill_var_lists has to run after a
// dictionary is read, because it builds those rows and resets the shared counts and the label
// state. Single changes go from the control to the engine; after a selection by text the engine
// decides, and gv_count_selected_vars brings its answer back to the check marks. Target types are
// shown as page values, one higher than the engine's codes.
int env()
{
    return p_app->i_env_handle;
}

// A null pointer from the engine becomes an empty string, and so does text that is not valid
// UTF-8, so callers need no check of their own.
wxString utf8(const char *text)
{
    return text != nullptr ? wxString::FromUTF8(text) : wxString();
}

// An option name that is not found counts as switched off.
bool gui_flag(const char *name)
{
    option_record *record = gui_option_by_name(name);
    return record != nullptr && record->value != 0;
}

void show_selected_count(Dravonel10 *p_mform, int count)
{
    set_status_text(p_mform, format_log_text(L"%s variables selected", std::to_wstring(count).c_str(), nullptr).c_str(), 2);
}

/* Free-kind input: delimited text, Gauss or a worksheet, whose variables may change kind. */
bool free_kind_input()
{
    // i_in_format_row is used as an index without a check, so an input format row must be set
    // before this is called.
    const gui_format_entry &row = gui_format_table[i_in_format_row];
    return row.engine_code == QXF_DELIMITED || row.engine_code == QXF_GAUSS || (row.flags & FMT_WORKSHEET) != 0;
}

// Time is 8 and Date/Time 9, although the arrays and lists on this page put Date/Time before Time.
// Other values give a null pointer, which the caller tests.
wxRadioButton *type_button(Dravonel10 *p_mform, int page_value)
{
    switch (page_value) {
    case 1: return p_mform->m_p_rdb_type_string;
    case 2: return p_mform->m_p_rdb_type_byte;
    case 3: return p_mform->m_p_rdb_type_int;
    case 4: return p_mform->m_p_rdb_type_long;
    case 5: return p_mform->m_p_rdb_type_float;
    case 6: return p_mform->m_p_rdb_type_double;
    case 7: return p_mform->m_p_rdb_type_date;
    case 8: return p_mform->m_p_rdb_type_time;
    case 9: return p_mform->m_p_rdb_type_date_time;
    default: return nullptr;
    }
}

// Trims the right end only; leading blanks stay. Trim changes the string in place, hence the copy.
wxString trimmed(const wxString &text)
{
    wxString copy = text;
    copy.Trim(true);
    return copy;
}

} // namespace

void gv_fill_var_lists(Dravonel10 *p_mform)
{
    wxCheckListBox *list = p_mform->m_p_ch_var_list;
    wxListBox *where_list = p_mform->m_p_observ_panel->m_p_var_list;
    list->SetSelection(wxNOT_FOUND);
    list->Clear();
    where_list->Clear();
    p_mform->m_p_l_vlab_br->Clear();
    // -2 stands until the engine has been asked about labels below; the state then becomes 0 for
    // none or 1 for present.
    p_mform->i_value_labels_state = -2;
    wxArrayString names;
    // Names are added in engine order to both lists, and nothing here may reorder them: row i is
    // passed back to the engine as variable i.
    for (int i = 0; i < i_n_vars; i++)
        names.Add(utf8(QX_GetVarName(env(), i)));
    list->Append(names);
    where_list->Append(names);
    // Marks the rows without telling the engine, so the marks agree with it only if it holds all
    // variables as selected at this point.
    for (int i = 0; i < i_n_vars; i++)
        list->Check(static_cast<unsigned>(i), true);
    i_n_checked_vars = i_n_vars;
    show_selected_count(p_mform, i_n_checked_vars);
    if (i_n_vars > 0)
        list->SetSelection(0);
    // No variable counts as shown yet, even with row 0 highlighted. gv_on_var_selected replaces
    // the -1 when it runs.
    i_current_var = -1;
    if (QX_AreValueLabelsPresent(env()) == 0) {
        p_mform->i_value_labels_state = 0;
        if (p_mform->m_p_split_var_val_lab->IsSplit())
            p_mform->m_p_split_var_val_lab->Unsplit(p_mform->m_p_panel8);
        p_mform->m_p_split_var_val_lab->Layout();
    } else {
        p_mform->i_value_labels_state = 1;
        if (gui_flag("val-brows-enable")) {
            p_mform->m_p_l_vlab_br->SetBackgroundColour(p_mform->m_p_textctr_quick_select->GetBackgroundColour());
            p_mform->m_p_l_vlab_br->Enable();
            // Setting the selection from code raises no event, so the handler is called directly
            // to fill the type and label controls for row 0.
            gv_on_var_selected(p_mform);
        }
    }
    p_mform->m_p_target_type_box->GetStaticBox()->Enable();
}

void gv_on_var_selected(Dravonel10 *p_mform)
{
    wxCheckListBox *list = p_mform->m_p_ch_var_list;
    if (list->GetCount() == 0 || !list->IsEnabled())
        return;
    const int var = list->GetSelection();
    if (var < 0)
        return;
    // Must come before gv_show_value_labels, which takes its title from i_current_var and shows an
    // empty list while it is -1.
    i_current_var = var;
    const int t = gv_show_target_type(p_mform, var);
    p_mform->m_p_textctrl12->ChangeValue(utf8(QX_GetVarLabel(env(), var)));
    if (p_mform->i_value_labels_state != 0 && gui_flag("val-brows-enable"))
        gv_show_value_labels(p_mform, t, var);
    // Sends the row's present mark to the engine again. Nothing has been toggled, so
    // i_n_checked_vars stays as it is.
    QX_SetVarSelect(env(), var, list->IsChecked(static_cast<unsigned>(var)) ? 1 : 0);
}

int gv_show_target_type(Dravonel10 *p_mform, int var)
{
    // The engine's codes start at 0 for String, so a String variable gives page value 1 and a
    // Double gives 6.
    const int t = QX_GetTType(env(), var) + 1;
    wxChoice *choice = p_mform->m_p_choice_var_type;
    choice->Clear();
    // With free-kind input a text variable may become a number or a date; otherwise the buttons
    // and the choice stay within the variable's present kind.
    const bool f = free_kind_input();
    wxRadioButton *numeric[] = {p_mform->m_p_rdb_type_byte, p_mform->m_p_rdb_type_int, p_mform->m_p_rdb_type_long,
                                p_mform->m_p_rdb_type_float, p_mform->m_p_rdb_type_double};
    wxRadioButton *dates[] = {p_mform->m_p_rdb_type_date, p_mform->m_p_rdb_type_date_time,
                              p_mform->m_p_rdb_type_time};
    if (t == 1) {
        choice->Append(_("String"));
        p_mform->m_p_rdb_type_string->Enable();
        for (wxRadioButton *b : numeric)
            b->Enable(f);
        for (wxRadioButton *b : dates)
            b->Enable(f);
        if (f)
            for (const char *name : {"Byte", "Int", "Long", "Float", "Double", "Date", "Date/Time", "Time"})
                choice->Append(wxGetTranslation(name));
    } else if (t >= 2 && t <= 6) {
        p_mform->m_p_rdb_type_string->Enable(f);
        if (f)
            choice->Append(_("String"));
        for (wxRadioButton *b : numeric)
            b->Enable();
        for (wxRadioButton *b : dates)
            b->Disable();
        for (const char *name : {"Byte", "Int", "Long", "Float", "Double"})
            choice->Append(wxGetTranslation(name));
    } else {
        p_mform->m_p_rdb_type_string->Disable();
        for (wxRadioButton *b : numeric)
            b->Disable();
        for (wxRadioButton *b : dates)
            b->Enable(f);
        if (f) {
            for (const char *name : {"Date", "Date/Time", "Time"})
                choice->Append(wxGetTranslation(name));
        } else {
            choice->Append(t == 7 ? _("Date") : t == 8 ? _("Time") : _("Date/Time"));
        }
    }
    /* A grouped radio button cannot be switched off: checking the type's own button is the
     * display. */
    if (wxRadioButton *own = type_button(p_mform, t)) {
        // The group's enabling above may have left this button disabled, as for a Date from a
        // fixed-kind input, so it is enabled before it is checked.
        own->Enable();
        own->SetValue(true);
    }
    // The choice names the new type for the quick changer, not the present one: a Long variable
    // from a fixed-kind input still shows Byte, the first entry.
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    // One entry leaves nothing to change to, so the quick changer is offered only from two
    // upwards.
    const bool several = choice->GetCount() >= 2;
    choice->Enable(several);
    p_mform->m_p_textctr_quick_change->Enable(several);
    p_mform->m_p_b_change_type->Enable(several);
    return t;
}

void gv_show_value_labels(Dravonel10 *p_mform, int t, int var)
{
    wxListBox *labels = p_mform->m_p_l_vlab_br;
    labels->Clear();
    if (i_current_var == -1) {
        labels->SetBackgroundColour(p_mform->m_p_checkbox10->GetBackgroundColour());
        return;
    }
    p_mform->m_p_value_labels_box->GetStaticBox()->SetLabel(
        _("Value labels for  [") + p_mform->m_p_ch_var_list->GetString(static_cast<unsigned>(i_current_var)) + wxS("]"));
    // The calls that fetch a label take its index but no variable, so this call, which names var,
    // has to stay ahead of them.
    const int n = QX_GetNValueLabels(env(), var);
    if (n > 0) {
        labels->SetBackgroundColour(p_mform->m_p_textctr_quick_select->GetBackgroundColour());
        wxArrayString lines;
        for (int j = 0; j < n; j++) {
            const char *label = nullptr;
            if (t == 1) {
                const char *value = nullptr;
                // A label that cannot be read is left out, so the list may be shorter than n. A
                // value M labelled Male appears as M='Male'.
                if (QX_GetValueLabelStr(env(), j, &value, &label) != 0)
                    continue;
                lines.Add(utf8(value) + wxS("='") + utf8(label) + wxS("'"));
            } else {
                int value = 0;
                if (QX_GetValueLabel(env(), j, &value, &label) != 0)
                    continue;
                // Only the number goes through Format; the label is appended afterwards, so a
                // percent sign in it is not taken as a format.
                lines.Add(wxString::Format(wxS("%i='"), value) + utf8(label) + wxS("'"));
            }
        }
        labels->Append(lines);
    }
    labels->Enable();
}

void gv_set_target_type(Dravonel10 *p_mform, int n)
{
    // The change applies to the highlighted row, whatever its check mark says; without a highlight
    // nothing is sent.
    const int var = p_mform->m_p_ch_var_list->GetSelection();
    if (var < 0)
        return;
    /* Page values 8 and 9 are Time and Date/Time, engine codes 7 and 8. */
    QX_SetTType(env(), var, n - 1);
    i_types_changed = 1;
}

void gv_toggle_var_select(Dravonel10 *p_mform, int index)
{
    wxCheckListBox *list = p_mform->m_p_ch_var_list;
    if (index < 0 || index >= static_cast<int>(list->GetCount()))
        return;
    const bool checked = list->IsChecked(static_cast<unsigned>(index));
    QX_SetVarSelect(env(), index, checked ? 1 : 0);
    // Adjusts the count by one instead of recounting, so this must run once for each real change
    // of a mark: with 12 marked, clearing one gives 11. A second call for the same click would
    // make the count drift.
    i_n_checked_vars += checked ? 1 : -1;
    is_selection_changed = 1;
    show_selected_count(p_mform, i_n_checked_vars);
}

void gv_count_selected_vars(Dravonel10 *p_mform, int *count)
{
    *count = 0;
    wxCheckListBox *list = p_mform->m_p_ch_var_list;
    for (unsigned i = 0; i < list->GetCount(); i++) {
        // Zero and negative answers both count as not selected. Check raises no check event, so
        // setting the marks does not lead back into gv_toggle_var_select.
        const bool selected = QX_GetVarSelect(env(), static_cast<int>(i)) > 0;
        list->Check(i, selected);
        if (selected)
            (*count)++;
    }
    show_selected_count(p_mform, *count);
}

void gv_apply_quick_selector(Dravonel10 *p_mform)
{
    const wxString text = trimmed(p_mform->m_p_textctr_quick_select->GetValue());
    if (text.empty()) {
        show_error_no_window(p_mform, L"Quick Variable Selector is empty.");
        return;
    }
    QX_DoVarSelect(env(), text.utf8_str(), 1, 0);
    is_selection_changed = 1;
    // The engine has interpreted the text, so the marks and the count are read back from it, row
    // by row, rather than worked out here.
    gv_count_selected_vars(p_mform, &i_n_checked_vars);
}

void gv_apply_quick_selector2(Dravonel10 *p_mform)
{
    const wxString typed = p_mform->m_p_textctr_quick_select->GetValue();
    if (trimmed(typed).empty()) {
        show_error_no_window(p_mform, L"Quick Variable Selector is empty.");
        return;
    }
    // Trimming served only the test for emptiness; unlike gv_apply_quick_selector, this passes the
    // text exactly as typed, with 2 as the third argument.
    QX_DoVarSelect(env(), typed.utf8_str(), 2, 0);
    gv_count_selected_vars(p_mform, &i_n_checked_vars);
    is_selection_changed = 1;
}

void gv_find_variable(Dravonel10 *p_mform)
{
    const wxString name = trimmed(p_mform->m_p_textctr_quick_select->GetValue());
    wxCheckListBox *list = p_mform->m_p_ch_var_list;
    for (unsigned i = 0; i < list->GetCount(); i++)
        if (list->GetString(i).IsSameAs(name, false)) {
            list->SetSelection(static_cast<int>(i));
            gv_on_var_selected(p_mform);
            return;
        }
    show_error_no_window(p_mform, L"The requested variable  %s  was not found.", name.wc_str());
}

void gv_change_var_type(Dravonel10 *p_mform)
{
    const wxString list = trimmed(p_mform->m_p_textctr_quick_change->GetValue());
    if (list.empty()) {
        show_error_no_window(p_mform, L"Quick Type Changer is empty.");
        return;
    }
    wxChoice *choice = p_mform->m_p_choice_var_type;
    if (choice->GetSelection() < 0) {
        show_error_no_window(p_mform, L"Please select new type.");
        return;
    }
    // names and values run in parallel and must keep the same order. The choice holds translated
    // names, so the lookup compares against translations too.
    static const char *const names[] = {"String", "Byte", "Int", "Long", "Float", "Double", "Date", "Date/Time", "Time"};
    const int values[] = {QXD_TYPE_STRING, QXD_TYPE_BYTE, QXD_TYPE_INT, QXD_TYPE_LONG, QXD_TYPE_FLOAT,
                          QXD_TYPE_DOUBLE, QXD_TYPE_DATE, QXD_TYPE_DATETIME, QXD_TYPE_TIME};
    int value = 0;
    for (int i = 0; i < 9; i++)
        if (choice->GetStringSelection() == wxGetTranslation(names[i]))
            value = values[i];
    std::string text(list.utf8_str().data());
    // The added null byte is counted in the size handed over: "x1 x2" has 5 bytes and is passed as
    // 6.
    text.push_back('\0');
    const int r = QX_SetDictOption(env(), QXD_QUICK_TYPES, value, text.data(), text.size());
    // The message is fetched right after the call and serves both outcomes: an error box when r is
    // negative, the status bar otherwise.
    const wxString message = utf8(QX_GetErrorMsg(env()));
    if (r < 0)
        show_transfer_error(p_mform, L"%s", message.wc_str());
    else
        set_status_text(p_mform, message.wc_str(), 2);
    // The highlighted variable may be among those just changed, so its buttons and choice are read
    // again from the engine.
    const int var = p_mform->m_p_ch_var_list->GetSelection();
    if (var >= 0)
        gv_show_target_type(p_mform, var);
}

void gv_refresh_var_lists(Dravonel10 *p_mform)
{
    wxSplitterWindow *split = p_mform->m_p_split_var_val_lab;
    // With browsing switched off the label pane is removed and greyed; a pane that is already gone
    // needs no work.
    if (!gui_flag("val-brows-enable")) {
        if (split->IsSplit()) {
            split->Unsplit(p_mform->m_p_panel8);
            p_mform->m_p_l_vlab_br->Disable();
            p_mform->m_p_l_vlab_br->SetBackgroundColour(p_mform->m_p_checkbox10->GetBackgroundColour());
        }
        return;
    }
    const int state = p_mform->i_value_labels_state;
    // State 0 means the dictionary has no labels, so the pane stays closed. In state -2 it is
    // opened but not filled, since there is no answer about labels yet.
    if (state == -2 || state == 1) {
        if (!split->IsSplit())
            gv_set_split_mode(p_mform);
        if (state == 1)
            gv_on_var_selected(p_mform);
    }
}

void gv_set_split_mode(Dravonel10 *p_mform)
{
    wxSplitterWindow *split = p_mform->m_p_split_var_val_lab;
    const bool beside = gui_flag("val-brows-orient");
    const int state = p_mform->i_value_labels_state;
    // An open pane just changes direction. A closed one is opened only in state -2 or 1, so a
    // dictionary without labels keeps the full width for its list.
    if (split->IsSplit()) {
        split->SetSplitMode(beside ? wxSPLIT_VERTICAL : wxSPLIT_HORIZONTAL);
    } else if (state == -2 || state == 1) {
        if (beside)
            split->SplitVertically(p_mform->m_p_panel7, p_mform->m_p_panel8);
        else
            split->SplitHorizontally(p_mform->m_p_panel7, p_mform->m_p_panel8);
    }
    split->Layout();
}

void gv_select_all_vars(Dravonel10 *p_mform)
{
    // Bounded by the list as well as by i_n_vars, because marking a row that does not exist is an
    // error in wxWidgets.
    for (int i = 0; i < i_n_vars && i < static_cast<int>(p_mform->m_p_ch_var_list->GetCount()); i++)
        p_mform->m_p_ch_var_list->Check(static_cast<unsigned>(i), true);
    i_n_checked_vars = i_n_vars;
    show_selected_count(p_mform, i_n_checked_vars);
    QX_SelectAllVars(env());
}

void gv_deselect_all_vars(Dravonel10 *p_mform)
{
    for (unsigned i = 0; i < p_mform->m_p_ch_var_list->GetCount(); i++) {
        p_mform->m_p_ch_var_list->Check(i, false);
        // The engine is told variable by variable here, while gv_select_all_vars clears the same
        // ground with a single call.
        QX_SetVarSelect(env(), static_cast<int>(i), 0);
    }
    i_n_checked_vars = 0;
    show_selected_count(p_mform, 0);
    is_selection_changed = 1;
}

void gv_disable_value_labels(Dravonel10 *p_mform)
{
    p_mform->m_p_l_vlab_br->Clear();
    p_mform->m_p_l_vlab_br->Disable();
    p_mform->m_p_l_vlab_br->SetBackgroundColour(p_mform->m_p_checkbox10->GetBackgroundColour());
}

void gm_insert_var_into_where(Dravonel10 *p_mform)
{
    wxListBox *list = p_mform->m_p_observ_panel->m_p_var_list;
    const int selected = list->GetSelection();
    if (selected < 0)
        return;
    const wxString name = list->GetString(static_cast<unsigned>(selected));
    // An empty name gives 0, which fails the letter test, so name[0] is never read from an empty
    // string.
    const wxChar first = name.empty() ? wxChar(0) : static_cast<wxChar>(name[0].GetValue());
    // A name goes in bare if it starts with an ASCII letter and has no space: age stays as it is,
    // while 2nd and net pay become '2nd' and 'net pay'.
    const bool bare = !name.Contains(wxS(" ")) &&
                      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
    wxString text = p_mform->m_p_observ_panel->m_p_where_text->GetValue();
    // Trailing blanks and line ends are dropped so that one space separates the name: "sex = 1 and
    // " with age becomes "sex = 1 and age ". The name goes to the end of the text, not to the
    // cursor.
    while (!text.empty() && (text.Last() == ' ' || text.Last() == '\t' || text.Last() == '\n' || text.Last() == '\r'))
        text.RemoveLast();
    text += wxS(" ") + (bare ? name : wxS("'") + name + wxS("'")) + wxS(" ");
    p_mform->m_p_observ_panel->m_p_where_text->ChangeValue(text);
}
