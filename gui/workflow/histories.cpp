/* histories.cpp - the histories of input files and output folders. */
#include "gui/workflow/histories.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"

namespace {
// Keeps lists of recent input files and output folders in the configuration store held by p_app.
// The input list lives in the input-specification control and is stored per format under a key
// made from the format's display name; the folder list lives in an array owned by the main form,
// which has to be loaded before it can be updated or saved. Without a store nothing is read or
// written. ODBC rows have no file history, only a last-used data source.
const int odbc_engine_code = 24;

wxConfigBase *store()
{
    return p_app != nullptr ? p_app->m_p_config : nullptr;
}

bool row_is_odbc(int row)
{
    return row >= 0 && row < GUI_FORMAT_ROWS && gui_format_table[row].engine_code == odbc_engine_code;
}

wxString history_prefix()
{
    // A row outside the table gives an empty prefix, which the history functions take as a sign to
    // do nothing.
    if (i_in_format_row < 0 || i_in_format_row >= GUI_FORMAT_ROWS)
        return wxString();
    return wxS("/History/") + history_format_key(wxString::FromUTF8(gui_format_table[i_in_format_row].display_name));
}

int history_length()
{
    option_record *length = gui_option_by_name("file-history_len");
    return length != nullptr && length->value > 0 ? length->value : 10;
}
} // namespace

wxString history_format_key(const wxString &display_name)
{
    wxString key = display_name;
    // A slash in the name would be taken for a group separator in the configuration path: "A/B-C"
    // becomes "A_B_C" and stays one group.
    for (const wxString from : {wxS("-"), wxS("/"), wxS("\\")})
        key.Replace(from, wxS("_"));
    return key;
}

void gm_read_output_paths(Dravonel10 *p_mform)
{
    delete p_mform->m_p_output_paths;
    // The array is made before the store is looked for, so the form has a list, if an empty one,
    // even without a store.
    p_mform->m_p_output_paths = new wxArrayString;
    wxConfigBase *config = store();
    if (config == nullptr)
        return;
    long count = 0;
    if (config->Read(wxS("/OutputPaths/Count"), &count, 0L))
        for (long i = 0; i < count; i++)
            p_mform->m_p_output_paths->Add(config->Read(wxString::Format(wxS("/OutputPaths/Path%ld"), i), wxString()));
    p_app->wxs_in_dir = config->Read(wxS("/Gen_Pref/InPath"), wxString());
}

void gm_update_output_list(Dravonel10 *p_mform)
{
    if (p_mform->m_p_output_paths == nullptr || p_mform->m_p_ch_ospec == nullptr)
        return;
    // The split also sets p_app's output folder, which gm_save_output_paths later writes as the
    // last one.
    wxFileName::SplitPath(p_mform->m_p_ch_ospec->GetValue(), &p_app->wxs_out_dir, &p_app->wxs_out_name,
                          &p_app->wxs_out_ext);
    wxArrayString &paths = *p_mform->m_p_output_paths;
    const int at = paths.Index(p_app->wxs_out_dir, true);
    if (at == 0)
        return;
    // From A, B, C an output in C (at = 2) gives C, A, B. The old entry goes first, so the folder
    // is not listed twice.
    if (at > 0)
        paths.RemoveAt(static_cast<size_t>(at));
    paths.Insert(p_app->wxs_out_dir, 0);
    const size_t most = static_cast<size_t>(history_length());
    // Only a new folder makes the list longer: with a limit of 3, adding D to A, B, C gives four
    // entries, and index 3, the oldest, is dropped.
    if (at < 0 && paths.GetCount() > most)
        paths.RemoveAt(most);
}

void gm_save_output_paths(Dravonel10 *p_mform)
{
    wxConfigBase *config = store();
    if (config == nullptr)
        return;
    // An empty list leaves the stored one as it is, and so do the empty folders below.
    if (p_mform->m_p_output_paths != nullptr && !p_mform->m_p_output_paths->IsEmpty()) {
        const wxArrayString &paths = *p_mform->m_p_output_paths;
        for (size_t i = 0; i < paths.GetCount(); i++)
            config->Write(wxString::Format(wxS("/OutputPaths/Path%zu"), i), paths[i]);
        config->Write(wxS("/OutputPaths/Count"), static_cast<long>(paths.GetCount()));
    }
    if (!p_app->wxs_out_dir.empty())
        config->Write(wxS("/Gen_Pref/OutputPath"), p_app->wxs_out_dir);
    if (!p_app->wxs_in_dir.empty())
        config->Write(wxS("/Gen_Pref/InPath"), p_app->wxs_in_dir);
    if (row_is_odbc(i_out_format_row) && p_mform->m_p_ch_ospec != nullptr)
        config->Write(wxS("/Gen_Pref/LastWriteODBC"), p_mform->m_p_ch_ospec->GetValue());
    if (row_is_odbc(i_in_format_row) && p_mform->m_p_ch_ispec != nullptr)
        config->Write(wxS("/Gen_Pref/LastReadODBC"), p_mform->m_p_ch_ispec->GetStringSelection());
}

void gm_read_history(Dravonel10 *p_mform)
{
    wxConfigBase *config = store();
    const wxString prefix = history_prefix();
    if (config == nullptr || p_mform->m_p_ch_ispec == nullptr || prefix.empty() || row_is_odbc(i_in_format_row))
        return;
    p_mform->m_p_ch_ispec->Clear();
    const long count = config->ReadLong(prefix + wxS("/count"), 0L);
    for (long i = 0; i < count; i++) {
        const wxString file = config->Read(wxString::Format(wxS("%s/File%ld"), prefix, i), wxString());
        // The first empty entry ends the list, even if the stored count is higher.
        if (file.empty())
            break;
        p_mform->m_p_ch_ispec->Append(file);
    }
}

void gm_save_history(Dravonel10 *p_mform)
{
    wxConfigBase *config = store();
    const wxString prefix = history_prefix();
    if (config == nullptr || p_mform->m_p_ch_ispec == nullptr || prefix.empty() || row_is_odbc(i_in_format_row) ||
        p_mform->m_p_ch_ispec->IsEmpty())
        return;
    long written = 0;
    for (unsigned i = 0; i < p_mform->m_p_ch_ispec->GetCount(); i++) {
        const wxString file = p_mform->m_p_ch_ispec->GetString(i);
        if (file.empty())
            break;
        config->Write(wxString::Format(wxS("%s/File%ld"), prefix, written++), file);
    }
    // Files left in the store from a longer list are not read again, because gm_read_history stops
    // at this count.
    config->Write(prefix + wxS("/count"), written);
}
