/* prompts.h - the one road of every message box of the windowed program (the program's own
 * boxes and those the message-box log target shows). A hook, when set, answers the boxes in
 * place of the user: the tests set one, the program never does. */
#ifndef QX_GUI_PROMPTS_H
#define QX_GUI_PROMPTS_H

#include <functional>

class wxString;
class wxWindow;

/* Gets the text, the caption and the style (wxOK, wxYES_NO, wxICON_...) of a box; returns the
 * button pressed (wxOK, wxYES, wxNO, wxCANCEL). */
using prompt_hook = std::function<int(const wxString &text, const wxString &caption, long style)>;

/* Installs hook (an empty one restores the real boxes) and returns the previous one. */
prompt_hook set_prompt_hook(prompt_hook hook);
bool prompt_hook_is_set();

/* A message box: the hook's answer when a hook is set, else the toolkit's box over parent. */
int prompt_message_box(const wxString &text, const wxString &caption, long style, wxWindow *parent);

/* Hands a box of the message-box log target to the hook; false when there is none. */
bool prompt_log_box(const wxString &text, const wxString &caption, long style);

/* Gets the message, the wildcard, the start folder and the style (wxFD_OPEN or wxFD_SAVE) of a
 * file dialog; returns the chosen path, empty when cancelled. */
using file_prompt_hook = std::function<wxString(const wxString &message, const wxString &wildcard,
                                                const wxString &folder, long style)>;
file_prompt_hook set_file_prompt_hook(file_prompt_hook hook);

/* A file dialog (window name "filedlg"): the hook's answer when a hook is set, else the
 * toolkit's dialog over parent. The chosen path, empty when cancelled. */
wxString prompt_file_dialog(wxWindow *parent, const wxString &message, const wxString &wildcard,
                            const wxString &folder, long style);

#endif
