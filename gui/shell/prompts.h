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

#endif
