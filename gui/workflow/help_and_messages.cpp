/* help_and_messages.cpp - help, the message box, the notices viewer and the addresses. */
#include "gui/workflow/help_and_messages.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/fontpicker.h>
#include <wx/html/helpctrl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/prompts.h"
#include "gui/shell/show_file_dialog.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/fonts.h"
#include "gui/workflow/settings_store.h"
#include "platform/opener.h"

namespace {
// Shows help, message boxes and notices, and finds the addresses the program points its users to.
// An address comes from a machine setting, and an empty one is replaced by the path of the help
// book. Books and web pages go to the platform's opener, help topics to the help window held by
// p_app, and the notices to a modal viewer filled before it is shown. p_app must be set before the
// functions that read it are called.
wxString machine_setting(const wxString &name)
{
    wxString value;
    gm_read_registry_data(wxS(QX_PRODUCT_KEY), name, &value);
    return value;
}

/* Opens target with the opener layer; false when the opener could not be started. */
bool open_with_opener(const wxString &target)
{
    return open_document(target.utf8_str()) == 0;
}
} // namespace

wxString help_book_path()
{
    return p_app->wxPathForExecutable + wxS("/qx.htb");
}

wxString support_address()
{
    const wxString address = machine_setting(wxS("SupportPage"));
    return address.empty() ? help_book_path() : address;
}

wxString help_form_address()
{
    const wxString address = machine_setting(wxS("HelpForm"));
    return address.empty() ? help_book_path() : address;
}

// Topic 12 shows "hs12.html". Without a help controller in p_app the request is dropped silently.
void gm_show_help_topic(int topic)
{
    if (p_app->m_p_help != nullptr)
        p_app->m_p_help->Display(wxString::Format(wxS("hs%d.html"), topic));
}

wxString wrap_message_text(const wxString &text)
{
    wxString wrapped(text);
    wrapped.Replace(wxS("\n"), wxS(" "));
    // The loop swaps one character for one, so the length taken here stays right until its end.
    const size_t length = wrapped.length();
    size_t position = 60;
    while (position < length) {
        // With blanks at 63 and 125, the search from 60 breaks at 63, the next one starts at 123
        // and breaks at 125. Words are not split, so a line can run past 60 characters.
        const size_t blank = wrapped.find(wxS(' '), position);
        if (blank == wxString::npos)
            break;
        wrapped[blank] = wxS('\n');
        position = blank + 60;
    }
    return wrapped;
}

int gm_message_box(const wxString &text, const wxString &caption, long style, wxWindow *parent)
{
    // The parent stays null when there is no application object or no top window.
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    return prompt_message_box(wrap_message_text(text), caption, style, parent);
}

void fill_notices_dialog(Qx_ShowFile &dialog, const wxString &path)
{
    const wxFont font(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                      wxS("Arial"));
    dialog.SetFont(font);
    dialog.m_p_text_ctrl->LoadFile(path);
    dialog.m_p_text_ctrl->SetFont(dialog.GetFont());
    dialog.m_p_font_ctrl->SetSelectedFont(dialog.GetFont());
    apply_font_to_children(&dialog, dialog.GetFont());
    // The minimum size has to be set before SetSizeHints, which computes the dialog's smallest
    // size from its children.
    dialog.m_p_text_ctrl->SetMinSize(wxSize(800, 300));
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Fit();
    dialog.CentreOnParent(wxBOTH);
    dialog.m_p_text_ctrl->ShowPosition(0);
    dialog.m_p_text_ctrl->SetFocus();
}

void gm_show_third_party_notices(Dravonel10 *p_mform)
{
    const wxString path = p_app->wxPathForExecutable + wxS("/OpenSourceLicenses.txt");
    // Tested before the dialog is built, so a missing file ends in a message and not in an empty
    // viewer.
    if (!wxFileName::FileExists(path)) {
        gm_message_box(wxS("The file \"OpenSourceLicenses.txt\" must be present on hard disk all "
                           "the time but it was not found. Please reinstall Dravonel."),
                       wxS("Dravonel 12"), wxOK | wxICON_HAND, nullptr);
        return;
    }
    Qx_ShowFile dialog(p_mform, ID_QX_SHOWFILE, _("Open Source Code "), wxDefaultPosition,
                       wxSize(400, 300),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxBORDER_STATIC |
                           wxTAB_TRAVERSAL);
    fill_notices_dialog(dialog, path);
    dialog.ShowModal();
}

void gm_open_help_book(Dravonel10 *p_mform)
{
    const wxString book = help_book_path();
    // The opener is not started for a missing book; both failures give the same message.
    if (!wxFileName::FileExists(book) || !open_with_opener(book))
        show_error_no_window(p_mform, L"Cannot display the help file: %s", book.wc_str());
}

void gm_visit_web_site(Dravonel10 *p_mform)
{
    const wxString site = machine_setting(wxS("WebSite"));
    if (site.empty()) {
        gm_open_help_book(p_mform);
        return;
    }
    if (!open_with_opener(site))
        show_error_no_window(p_mform, L"Default browser was not found or it could not be launched.");
}

void gm_noop() {}
