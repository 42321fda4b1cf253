/* prompts.cpp - message boxes through the test hook or the toolkit. */
#include "gui/shell/prompts.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

namespace {
prompt_hook &current_hook()
{
    static prompt_hook hook;
    return hook;
}
}

prompt_hook set_prompt_hook(prompt_hook hook)
{
    prompt_hook previous = std::move(current_hook());
    current_hook() = std::move(hook);
    return previous;
}

bool prompt_hook_is_set()
{
    return static_cast<bool>(current_hook());
}

int prompt_message_box(const wxString &text, const wxString &caption, long style, wxWindow *parent)
{
    if (current_hook())
        return current_hook()(text, caption, style);
    return wxMessageBox(text, caption, style, parent);
}

bool prompt_log_box(const wxString &text, const wxString &caption, long style)
{
    if (!current_hook())
        return false;
    current_hook()(text, caption, style);
    return true;
}

namespace {
file_prompt_hook &current_file_hook()
{
    static file_prompt_hook hook;
    return hook;
}
}

file_prompt_hook set_file_prompt_hook(file_prompt_hook hook)
{
    file_prompt_hook previous = std::move(current_file_hook());
    current_file_hook() = std::move(hook);
    return previous;
}

wxString prompt_file_dialog(wxWindow *parent, const wxString &message, const wxString &wildcard,
                            const wxString &folder, long style)
{
    if (current_file_hook())
        return current_file_hook()(message, wildcard, folder, style);
    wxFileDialog dialog(parent, message, wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        style, wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
    dialog.SetWildcard(wildcard);
    if (!folder.empty())
        dialog.SetDirectory(folder);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
