/* program_generation.cpp - the main window's side of command-file generation: what the window
 * and the engine hold about the current transfer, the list of fragments kept in the window,
 * and its writing (after a transfer, by "Save Program", for the problem report). */
#include "gui/tools/program_generation.h"

#include <cstring>

#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/help_and_messages.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"

namespace {

// Gathers what the window, the option records and the engine hold about the current transfer,
// turns it into command-file fragments and writes them. gm_generate_program refreshes the setting
// texts, has gm_describe_transfer collect the description, and lets gm_generate_program_from keep
// the fragments in the window together with a file name and a mode. gm_write_program_file works
// from these three alone, so it writes nothing until a generation has filled the list. The small
// helpers turn missing controls, options and engine texts into empty strings or defaults.
std::string utf8(const wxString &text)
{
    const wxScopedCharBuffer bytes = text.ToUTF8();
    return std::string(bytes.data(), bytes.length());
}

// The engine may return null, and building a std::string from a null pointer is undefined, so null
// becomes an empty text.
std::string engine_text(const char *text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// The fallback counts only when there is no option of this name; a stored 0 is returned as 0.
int gui_value(const char *name, int fallback)
{
    const option_record *r = gui_option_by_name(name);
    return r != nullptr ? r->value : fallback;
}

std::string gui_text(const char *name)
{
    option_record *r = gui_option_by_name(name);
    return r != nullptr ? utf8(gui_bound_text(*r)) : std::string();
}

/* %ipath%, %iname%, %opath% and %oname% of text from the current input and output. */
std::string expand_macros(const std::string &text)
{
    if (text.empty() || p_app == nullptr)
        return text;
    std::string buffer = text;
    // sub_macro works in place and is given the buffer's full size. The extra 4096 bytes leave
    // room for the text to grow when a short macro becomes a long path.
    buffer.resize(text.size() + 4096, '\0');
    const std::string in = utf8(p_app->wxs_in_spec);
    const std::string out = utf8(p_app->wxs_out_spec);
    sub_macro(in.c_str(), out.c_str(), buffer.data(), buffer.size());
    // Cuts the string at the first NUL, or the unused padding would become part of the text.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::string text_of(wxTextCtrl *control)
{
    return control != nullptr ? utf8(control->GetValue()) : std::string();
}

/* The Observations page's where text (its control may not exist yet). */
std::string where_text(Dravonel10 *p_mform)
{
    if (p_mform->m_p_observ_panel == nullptr)
        return std::string();
    // The control is looked up by its window name. If it is absent or of another type, the cast
    // gives null and text_of returns an empty text.
    wxTextCtrl *where = dynamic_cast<wxTextCtrl *>(p_mform->m_p_observ_panel->FindWindow(wxS("ID_TEXTCTRL3")));
    return text_of(where);
}

/* The engine's variables of the open input: names, selection, changed target types. */
void read_variables(int env, transfer_description &d)
{
    // The number of variables is not asked for: the first index without a name ends the loop.
    for (int v = 0;; v++) {
        const char *name = QX_GetVarName(env, v);
        if (name == nullptr)
            break;
        transfer_variable variable;
        variable.output_name = name;
        variable.input_name = engine_text(QX_GetInputVarName(env, v));
        // Anything but a positive answer counts as not selected, so an error code below 0 cannot
        // pass for a selection.
        variable.selected = QX_GetVarSelect(env, v) > 0 ? 1 : 0;
        variable.type_changed = QX_SetOption(env, QXO_TYPE_CHANGED, v, nullptr) == 1 ? 1 : 0;
        variable.target_type = QX_GetTType(env, v);
        // One changed variable is enough to set the flag for the whole transfer.
        if (variable.type_changed)
            d.types_changed = 1;
        d.variables.push_back(variable);
    }
}

database_side database_parameters(int env, int side)
{
    database_side s;
    s.connect_string = engine_text(QX_DBGetParm(env, side, QXP_CONNSTR));
    s.encoding = engine_text(QX_DBGetParm(env, side, QXP_ENCODING));
    s.char_mode = engine_text(QX_DBGetParm(env, side, QXP_CHAR_MODE));
    return s;
}

// A disabled choice gives an empty text even when an entry is still selected in it, so a leftover
// table name does not reach the command file. Without a selection the index is -1, which the range
// test catches.
wxString choice_text(wxChoice *choice)
{
    if (choice == nullptr || !choice->IsEnabled())
        return wxString();
    const int at = choice->GetSelection();
    return at >= 0 && at < static_cast<int>(choice->GetCount()) ? choice->GetString(at) : wxString();
}

} // namespace

// Reads the window, p_app and the engine into one structure, which the generator can then use
// without touching any of them. Without p_app the engine is asked with handle 0 and the paths stay
// empty.
transfer_description gm_describe_transfer(Dravonel10 *p_mform)
{
    transfer_description d;
    const int env = p_app != nullptr ? p_app->i_env_handle : 0;
    char date[255] = "";
    QX_FormatIDate(env, -1000000.0, "%B %d, %Y at %h:%0M %p", date, sizeof date);
    d.date_text = date;
    if (p_app != nullptr) {
        d.engine_version = utf8(p_app->wxs_engine_version);
        d.system_description = utf8(p_app->wxOSDesc);
        d.input_spec = utf8(p_app->wxs_in_spec);
        d.output_spec = utf8(p_app->wxs_out_spec);
    }
    if (p_mform->m_p_checkbox2 != nullptr && p_mform->m_p_checkbox2->IsChecked()) {
        d.write_log = 1;
        d.log_file = expand_macros(text_of(p_mform->m_p_textctrl1));
        // Besides filling the description, this stores the expanded log path in p_app, where the
        // problem report looks for the log file to pack.
        if (p_app != nullptr)
            p_app->wxs_log_file = wxString::FromUTF8(d.log_file.c_str());
        d.log_mode = p_mform->m_p_choice18 != nullptr ? p_mform->m_p_choice18->GetSelection() : 0;
    }
    d.input_row = i_in_format_row;
    d.output_row = i_out_format_row;
    d.input_table = utf8(choice_text(p_mform->m_p_ch_tabbox));
    // As with the input table, text left in a disabled field is ignored.
    if (p_mform->m_p_textctrl11 != nullptr && p_mform->m_p_textctrl11->IsEnabled())
        d.output_table = text_of(p_mform->m_p_textctrl11);
    d.input_database = database_parameters(env, QXS_INPUT);
    d.output_database = database_parameters(env, QXS_OUTPUT);
    read_variables(env, d);
    d.where = where_text(p_mform);
    d.opt_overwrite = gui_value("opt-overwrite", 1);
    d.opt_double = gui_value("opt-double", 1);
    d.prog_quit = gui_value("prog-quit", 1);

    option_statement_inputs &o = d.options;
    o.read_sas_formats_from = gui_option_table[GOR_READ_SAS_FORMATS_FROM].value;
    o.sas_formats_item = o.read_sas_formats_from;
    o.excel_var_name_row = gui_option_table[GOR_EXCEL_VAR_NAME_ROW].value;
    o.stata_out_ver = gui_option_table[GOR_STATA_OUT_VER].value;
    o.spss_out_ver = gui_option_table[GOR_SPSS_OUT_VER].value;
    o.shorten_names_and_labels = gui_value("shorten-names-and-labels", 0);
    o.ar_delim_other = gui_text("ar-delim-other");
    o.aw_delim_other = gui_text("aw-delim-other");
    wxWindow *sas_path = p_mform->FindWindow(wxS("ID_TEXTCTRL_SAS_FMT"));
    o.sas_formats_path = expand_macros(text_of(dynamic_cast<wxTextCtrl *>(sas_path)));
    o.sas_library_member =
        utf8(choice_text(dynamic_cast<wxChoice *>(p_mform->FindWindow(wxS("ID_CH_SAS_LIB_MEMBER")))));
    o.ar_missing = text_of(p_mform->m_p_o_ar_missing);
    o.aw_missing = text_of(p_mform->m_p_o_aw_miss);
    // Only options that exist and are bound to a control contribute their text.
    for (int index : {6, 24, 26, 32, 33, 97}) {
        option_record *r = QX_GetOptionDesc(index);
        if (r != nullptr && r->gui_binding != nullptr)
            o.bound_texts[index] = utf8(gui_bound_text(*r));
    }
    // Of these texts only number 6 has its macros expanded. The others are kept as typed.
    if (!o.bound_texts[6].empty())
        o.bound_texts[6] = expand_macros(o.bound_texts[6]);
    return d;
}

// Returns 0 when the fragments are stored and -1 when the generator refuses, after showing its
// reason. A refusal leaves the earlier fragments in place, but the name and mode have already been
// replaced.
int gm_generate_program_from(Dravonel10 *p_mform, const transfer_description &description,
                             const wxString &name, int mode)
{
    p_mform->wxs_gen_prog_name = name;
    p_mform->i_gen_prog_mode = mode;
    const generated_program program = generate_command_file(description);
    if (!program.refusal.empty()) {
        const wxString why = wxString::FromUTF8(program.refusal.c_str());
        show_error(p_mform, why.wc_str());
        return -1;
    }
    /* One transfer's file: a transfer run again after its overwrite question was declined (the
     * input stays open, nothing is reset) must not append a second copy of the statements. */
    p_mform->m_gen_prog_lines.Clear();
    // The length is passed along, so a fragment is converted whole and not only up to a NUL.
    for (const std::string &fragment : program.fragments)
        p_mform->m_gen_prog_lines.Add(wxString::FromUTF8(fragment.data(), fragment.size()));
    return 0;
}

int gm_generate_program(Dravonel10 *p_mform, const wxString &name, int mode)
{
    /* The setting texts the option statements write follow the records as they are now. */
    write_options(0);
    return gm_generate_program_from(p_mform, gm_describe_transfer(p_mform), name, mode);
}

// Writes the stored fragments to the stored name. Mode 0 asks before it overwrites, unless
// "prog-file-ow" is 0, and reports in the user's log; another mode overwrites without asking and
// notes it only in the internal log.
void gm_write_program_file(Dravonel10 *p_mform)
{
    const wxString name = p_mform->wxs_gen_prog_name;
    const int mode = p_mform->i_gen_prog_mode;
    bool refused = false;
    if (mode == 0 && gui_value("prog-file-ow", 1) != 0 && wxFileName::FileExists(name)) {
        wxBell();
        const wxString question = wxString::Format(wxS("The program file: %s exists.\nIs it ok to overwrite it?"), name);
        refused = gm_message_box(question, wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, p_mform) != wxYES;
    }
    if (mode == 0) {
        log_message(p_mform, L"Writing command file %s", name.wc_str());
        log_message(p_mform, L"");
    } else {
        log_internal(p_mform, L"Writing command file %s", name.wc_str());
    }
    // The fragments stay in the window after a refusal, so the program can still be saved under
    // another name.
    if (refused || p_mform->m_gen_prog_lines.IsEmpty())
        return;
    std::vector<std::string> fragments;
    for (const wxString &fragment : p_mform->m_gen_prog_lines)
        fragments.push_back(utf8(fragment));
    std::string reason;
    if (write_command_file(utf8(name), fragments, &reason) != 0) {
        // The message has a single %s, so the reason is joined to the name in brackets.
        show_error(p_mform,
                   L"Could not create command file %s. Please check the name or whether it is in use",
                   (name + wxS(" (") + wxString::FromUTF8(reason.c_str()) + wxS(")")).wc_str());
    }
}

// Proposes a name next to the output file. With the output folder "/data" and the name "cars" the
// text is "/data/cars.qxcmd", split into "/data" and "cars.qxcmd" for the dialog.
void gm_save_program_dialog(Dravonel10 *p_mform)
{
    const std::string proposed = expand_macros("%opath%/%oname%.qxcmd");
    const wxString expanded = wxString::FromUTF8(proposed.c_str());
    // Searches from the right, so only the last slash separates folder and file. Without a slash
    // the dialog gets an empty folder.
    const int slash = expanded.Find('/', true);
    const wxString folder = slash == wxNOT_FOUND ? wxString() : expanded.Left(slash);
    const wxString file = slash == wxNOT_FOUND ? expanded : expanded.Mid(slash + 1);
    wxFileDialog dialog(p_mform, wxS("Save file as"), folder, file,
                        wxS("Dravonel Command File (*.qxcmd)|*.qxcmd"), wxFD_SAVE,
                        wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The writer takes its name from the window, so the choice must be stored before the call.
    // Cancelling the dialog leaves the earlier name.
    p_mform->wxs_gen_prog_name = dialog.GetPath();
    gm_write_program_file(p_mform);
}

// Writes the option list to a fixed file in the settings folder. Without that folder it does
// nothing, and a failed write is passed over in silence, since neither the result nor the reason
// is used.
void gm_dump_options(Dravonel10 *)
{
    if (p_app == nullptr || p_app->wxPathForSettings.empty())
        return;
    const wxString path = p_app->wxPathForSettings + wxS("/qx_dump_opt.txt");
    const std::string date = utf8(wxDateTime::Now().Format(wxS("%x")));
    write_command_file(utf8(path), option_dump_lines(utf8(p_app->wxs_engine_version), date), nullptr);
}
