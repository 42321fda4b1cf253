/* help_and_messages.h - the help book, the program's own message box, the notices about the
 * open-source components and the addresses the program points its users to. */
#ifndef QX_GUI_HELP_AND_MESSAGES_H
#define QX_GUI_HELP_AND_MESSAGES_H

#include <wx/string.h>

class Dravonel10;
class Qx_ShowFile;
class wxWindow;

/* Shows page "hs<topic>.html" of the help book in the help window. */
void gm_show_help_topic(int topic);
/* A message box of the text wrapped by wrap_message_text; the answer's code. No parent: the
 * application's top window. */
int gm_message_box(const wxString &text, const wxString &caption, long style, wxWindow *parent);
/* Line feeds become blanks; then a line break replaces the first blank at or after position 60,
 * and after every further 60 characters. */
wxString wrap_message_text(const wxString &text);
/* The notices file "OpenSourceLicenses.txt" of the program folder in the text-file viewer. */
void gm_show_third_party_notices(Dravonel10 *p_mform);
/* Loads the file at path into the viewer, in a 9-point font, and sizes it. */
void fill_notices_dialog(Qx_ShowFile &dialog, const wxString &path);
/* The help book qx.htb of the program folder, opened with the desktop's viewer. */
void gm_open_help_book(Dravonel10 *p_mform);
/* The maker's web site (machine setting "WebSite"), or the help book without one. */
void gm_visit_web_site(Dravonel10 *p_mform);
void gm_noop();

/* Machine settings "SupportPage" and "HelpForm", else the path of the help book. */
wxString support_address();
wxString help_form_address();
/* Program folder + "/qx.htb". */
wxString help_book_path();

#endif
