/* formats_library.cpp - the members of a SAS formats library, read in an engine environment of
 * their own so that the program's open input is not touched. */
#include "gui/workflow/formats_library.h"

#include <cstdint>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/transfer_button.h"

namespace {

enum { SOURCE_CPORT_CATALOG = 2, SOURCE_CPORT_DATASET = 4, SOURCE_TRANSPORT = 5 };

/* Appends the data members of the library open in env; how many. */
int list_data_members(int env, wxChoice *choice)
{
    const int n = QX_ReadMembers(env);
    int listed = 0;
    for (int i = 0; i < n; i++) {
        char name[100] = {};
        if (QX_GetMemberName(env, i, name, sizeof name) != 0)
            continue;
        choice->Append(wxString::FromUTF8(name), reinterpret_cast<void *>(static_cast<intptr_t>(i)));
        listed++;
    }
    return listed;
}

/* Appends the catalogs of the CPORT library open in env; how many. */
int list_catalogs(int env, wxChoice *choice)
{
    const int n = QX_SetDictOption(env, QXD_CATALOG_COUNT, 0, nullptr, 0);
    int listed = 0;
    for (int i = 0; i < n; i++) {
        char name[100] = {};
        if (QX_SetDictOption(env, QXD_CATALOG_NAME, i, name, sizeof name) != 0)
            continue;
        choice->Append(wxString::FromUTF8(name), reinterpret_cast<void *>(static_cast<intptr_t>(i)));
        listed++;
    }
    return listed;
}

} // namespace

void gt_read_library_members(Dravonel10 *p_mform)
{
    wxChoice *choice = p_mform->m_p_ch_sas_lib_member;
    if (choice == nullptr || p_mform->m_p_ch_sas_formats == nullptr)
        return;
    const int source = p_mform->m_p_ch_sas_formats->GetSelection();
    if (source != SOURCE_CPORT_CATALOG && source != SOURCE_CPORT_DATASET && source != SOURCE_TRANSPORT)
        return;
    choice->Clear();
    const int env = QX_OpenEnvironmentEx(0);
    if (env <= 0) {
        show_error_plain(p_mform, L"New environment was not created. Please, try again later.");
        return;
    }
    wxString path = p_mform->m_p_textctrl_sas_fmt->GetValue();
    int listed = 0;
    if (gm_expand_macros(p_app->wxs_in_spec, p_app->wxs_out_spec, &path) >= 0) {
        const bool transport = source == SOURCE_TRANSPORT;
        if (QX_OpenInputFile(env, transport ? QXF_SAS_XPORT : QXF_SAS_CPORT, path.utf8_str()) != 0) {
            /* The engine's reason goes into the box: a library kind this version does not read
             * says so there, not only in the log. */
            const char *why = QX_GetErrorMsg(env);
            const wxString reason = wxString::FromUTF8(why != nullptr ? why : "");
            const wxString text = transport ? L"SAS Transport library %s was not read." : L"SAS CPORT library %s was not read.";
            if (reason.empty())
                show_error_plain(p_mform, text.wc_str(), path.wc_str());
            else
                show_error_plain(p_mform, (text + wxS("\n%s")).wc_str(), path.wc_str(), reason.wc_str());
        } else if (source == SOURCE_CPORT_CATALOG) {
            listed = list_catalogs(env, choice);
            if (listed == 0)
                show_info(p_mform, L"CPORT library %s does not contain catalogs.", path.wc_str());
        } else {
            listed = list_data_members(env, choice);
            if (listed == 0)
                show_info(p_mform, L"CPORT library %s does not contain datasets.", path.wc_str());
        }
    }
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    QX_CloseEnvironment(env);
    choice->Enable(listed > 0);
}
