/* report_form.cpp - the problem-report form and the checks of its "Send Report" button. The
 * box that makes the report unreadable at a glance says "scramble": it is not encryption. */
#include "gui/tools/report_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/shell/message_helpers.h"
#include "gui/workflow/help_and_messages.h"

// Builds the problem-report dialog in code and ends it with 0 to send or 1 to cancel. Init clears
// the control pointers, Create makes the window and calls CreateControls to fill them, and from
// then on the two buttons drive the form. The send button hands over to gm_validate_report_form,
// which reads the text fields and either calls finish or leaves the form open for corrections; the
// cancel button calls finish directly. The check boxes play no part in these checks.
wxIMPLEMENT_DYNAMIC_CLASS(QX_Error_Viewer, wxDialog);

// The ids here must be the ones CreateControls gives the two buttons, or a click reaches no
// handler. They are the form's own ids, not wxID_OK and wxID_CANCEL, so wxDialog does not close
// the form by itself and the handlers must do it.
wxBEGIN_EVENT_TABLE(QX_Error_Viewer, wxDialog)
    EVT_BUTTON(ID_B_SEND_DATA, QX_Error_Viewer::OnBSendDataClick)
    EVT_BUTTON(ID_B_CANCEL, QX_Error_Viewer::OnBCancelClick)
wxEND_EVENT_TABLE()

namespace {
wxStaticText *label(wxWindow *parent, const wxString &text)
{
    // The parent window owns the control and deletes it, so no pointer needs to be kept.
    return new wxStaticText(parent, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, 0,
                            wxS("wxID_STATIC"));
}

wxCheckBox *check(wxWindow *parent, int id, const wxString &name, const wxString &text)
{
    wxCheckBox *box = new wxCheckBox(parent, id, text, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, name);
    // Every option starts ticked, in line with the advice shown in the form.
    box->SetValue(true);
    return box;
}

wxString trailing_trimmed(const wxString &text)
{
    // Trim changes the string it is called on, hence the copy. Only white space at the end goes: a
    // field of three blanks becomes empty, while leading blanks stay.
    wxString copy = text;
    return copy.Trim(true);
}
}

// wxWidgets' run-time class creation uses this constructor. The control pointers stay null until
// Create has run, so gm_validate_report_form must not be called before that.
QX_Error_Viewer::QX_Error_Viewer()
{
    Init();
}

QX_Error_Viewer::QX_Error_Viewer(wxWindow *parent, wxWindowID id, const wxString &caption,
                                 const wxPoint &pos, const wxSize &size, long style)
{
    // Init has to come first; run after Create it would wipe the pointers CreateControls has just
    // stored.
    Init();
    Create(parent, id, caption, pos, size, style);
}

QX_Error_Viewer::~QX_Error_Viewer() = default;

bool QX_Error_Viewer::Create(wxWindow *parent, wxWindowID id, const wxString &caption,
                             const wxPoint &pos, const wxSize &size, long style)
{
    // The window must exist before CreateControls, which uses it as the parent of each control.
    wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog"));
    CreateControls();
    SetName(wxS("ID_QX_ERRORVIEWER"));
    // Needs the finished sizer tree: it fits the dialog to its contents and makes that the
    // smallest size. Centring comes after it because it depends on the final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void QX_Error_Viewer::Init()
{
    m_p_top_sizer = nullptr;
    m_p_tctrl_send_file = nullptr;
    m_p_tctrl_last_first_name = nullptr;
    m_p_tctrl_message = nullptr;
    m_p_chk_encrypt_file = nullptr;
    m_p_chk_send_file = nullptr;
    m_p_chk_send_qxcmdprog = nullptr;
    m_p_checkbox = nullptr;
    m_p_b_send_data = nullptr;
    m_p_b_cancel = nullptr;
}

void QX_Error_Viewer::CreateControls()
{
    m_p_top_sizer = new wxBoxSizer(wxVERTICAL);
    // The dialog owns this sizer from here on, and the sizers added below belong to it in turn, so
    // the destructor has nothing to free.
    SetSizer(m_p_top_sizer);

    wxStaticBoxSizer *personal = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxEmptyString), wxVERTICAL);
    // Proportion 1 here against 0 for the other two parts gives any extra height of the dialog to
    // this box.
    m_p_top_sizer->Add(personal, 1, wxEXPAND | wxALL, 5);
    wxGridBagSizer *grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(10, 20));
    personal->Add(grid, 1, wxEXPAND, 0);
    grid->Add(label(this, _("Please provide the description of the problem below:")), wxGBPosition(0, 0),
              wxGBSpan(1, 2), wxALL, 5);
    m_p_tctrl_message = new wxTextCtrl(this, ID_TCTRL_MESSAGE, wxEmptyString, wxDefaultPosition,
                                       wxSize(-1, 50), wxTE_MULTILINE, wxDefaultValidator, wxS("ID_TCTRL_MESSAGE"));
    // The text field covers rows 1 and 2 and both columns; the address and the names follow in
    // rows 3 and 4. A new row above them means shifting these positions by hand, since
    // wxGridBagSizer does not allow items to overlap.
    grid->Add(m_p_tctrl_message, wxGBPosition(1, 0), wxGBSpan(2, 2), wxEXPAND | wxALL, 5);
    grid->Add(label(this, _("Your email address:")), wxGBPosition(3, 0), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Despite its name this field holds the email address; gm_validate_report_form reads it as
    // such. The choice to send the input file is m_p_chk_send_file.
    m_p_tctrl_send_file = new wxTextCtrl(this, ID_TCTRL_SEND_FILE, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, wxS("ID_TCTRL_SEND_FILE"));
    grid->Add(m_p_tctrl_send_file, wxGBPosition(3, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    grid->Add(label(this, _("Your first and last names:")), wxGBPosition(4, 0), wxGBSpan(1, 1),
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_tctrl_last_first_name = new wxTextCtrl(this, ID_TCTRL_LAST_FIRST_NAME, wxEmptyString, wxDefaultPosition,
                                               wxDefaultSize, 0, wxDefaultValidator,
                                               wxS("ID_TCTRL_LAST_FIRST_NAME"));
    grid->Add(m_p_tctrl_last_first_name, wxGBPosition(4, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    // Row 1 lies under the description, so that field takes the extra height; column 1 widens the
    // address and name fields.
    grid->AddGrowableRow(1);
    grid->AddGrowableCol(1);

    wxStaticBoxSizer *choices =
        new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Please read carefully:")), wxVERTICAL);
    m_p_top_sizer->Add(choices, 0, wxEXPAND | wxALL, 5);
    wxGridBagSizer *options = new wxGridBagSizer(0, 0);
    options->SetEmptyCellSize(wxSize(10, 20));
    choices->Add(options, 0, wxEXPAND, 0);
    // A read-only text field instead of a label, so that the long advice can scroll within its 35
    // pixels of height. Nothing uses it later, hence the local pointer.
    wxTextCtrl *advice = new wxTextCtrl(
        this, ID_TEXTCTRL28,
        _("We recommend that you leave all available options enabled so that we can reproduce your problem and "
          "fix it, if necessary.  All data will be held in the strictest confidence and destroyed after we are "
          "done. In addition to the files below, Dravonel sends a file with current program settings and an "
          "execution log to help us to troubleshoot the problem.  If you have any concern about what is being "
          "sent, you should disable  scrambling and automatic deletion and then inspect the archive with a "
          "standard zip utility.  Its name and location will be shown in the log window. "),
        wxDefaultPosition, wxSize(-1, 35), wxTE_MULTILINE | wxTE_READONLY | wxBORDER_SIMPLE,
        wxDefaultValidator, wxS("ID_TEXTCTRL28"));
    advice->SetForegroundColour(wxColour(0, 0, 128));
    options->Add(advice, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 5);
    // The tick for the scramble, which takes no key; the word encrypt in the names is not what the
    // user is shown.
    m_p_chk_encrypt_file = check(this, ID_CHK_ENCRYPT_FILE, wxS("ID_CHK_ENCRYPT_FILE"),
                                 _("Scramble info before sending"));
    options->Add(m_p_chk_encrypt_file, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALL, 5);
    m_p_chk_send_file = check(this, ID_CHK_SEND_FILE, wxS("ID_CHK_SEND_FILE"), _("Send the input file to Orlenby"));
    options->Add(m_p_chk_send_file, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALL, 5);
    m_p_chk_send_qxcmdprog = check(this, ID_CHK_SEND_QXCMDPROG, wxS("ID_CHK_SEND_QXCMDPROG"),
                                   _("Send the generated prog file"));
    options->Add(m_p_chk_send_qxcmdprog, wxGBPosition(2, 0), wxGBSpan(1, 1), wxALL, 5);
    // m_p_checkbox is the choice to delete the archive after the transfer; neither its name nor
    // its id tells.
    m_p_checkbox = check(this, ID_CHECKBOX, wxS("ID_CHECKBOX"), _("Delete the archive automatically after transfer"));
    options->Add(m_p_checkbox, wxGBPosition(3, 0), wxGBSpan(1, 2), wxALL, 5);
    options->AddGrowableRow(0);
    options->AddGrowableCol(0);
    options->AddGrowableCol(1);

    wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
    m_p_top_sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_p_b_send_data = new wxButton(this, ID_B_SEND_DATA, _("&Send Report"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxS("ID_B_SEND_DATA"));
    // Enter then presses this button, except where the focused control uses the key itself, as the
    // multi-line description does.
    m_p_b_send_data->SetDefault();
    buttons->Add(m_p_b_send_data, 0, wxALL, 5);
    buttons->Add(7, 10, 0, wxALL, 5);
    m_p_b_cancel = new wxButton(this, ID_B_CANCEL, _("C&ancel Transfer"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxS("ID_B_CANCEL"));
    buttons->Add(m_p_b_cancel, 0, wxALL, 5);
}

void QX_Error_Viewer::finish(int rc)
{
    // EndModal may only be called while the modal loop runs. Without one the result is just
    // stored, and the window is not closed here.
    if (IsModal())
        EndModal(rc);
    else
        SetReturnCode(rc);
}

void QX_Error_Viewer::OnBSendDataClick(wxCommandEvent &event)
{
    // When a check fails the form simply stays open. Skip afterwards lets other handlers see the
    // click; the form object still exists then, as EndModal does not delete it.
    gm_validate_report_form(this);
    event.Skip();
}

void QX_Error_Viewer::OnBCancelClick(wxCommandEvent &event)
{
    // Cancelling runs none of the checks, so half-filled fields are no obstacle.
    finish(1);
    event.Skip();
}

wxBitmap QX_Error_Viewer::GetBitmapResource(const wxString &)
{
    // The name is ignored: the form has no pictures of its own, and its icon counterpart below
    // answers the same way.
    return wxNullBitmap;
}

wxIcon QX_Error_Viewer::GetIconResource(const wxString &)
{
    return wxNullIcon;
}

bool QX_Error_Viewer::ShowToolTips()
{
    return true;
}

// The checks run from top to bottom and the first that fails decides which box appears, so the
// user sees one complaint per click.
void gm_validate_report_form(QX_Error_Viewer *p_form)
{
    // Compared as typed, without the trimming that the two fields below get.
    if (p_form->m_p_tctrl_message->GetValue().empty()) {
        show_warning(nullptr, L"Please provide the detailed description of the problem in the dedicated window.");
        return;
    }
    if (trailing_trimmed(p_form->m_p_tctrl_last_first_name->GetValue()).empty()) {
        show_warning(nullptr, L"Field \"Your first and last names\" cannot be an empty string. Please enter it, "
                              L"so we can get back to you.");
        return;
    }
    const wxString address = trailing_trimmed(p_form->m_p_tctrl_send_file->GetValue());
    if (address.empty() || address.Find('@') == wxNOT_FOUND || address.Find('.') == wxNOT_FOUND) {
        const int answer = gm_message_box(
            _("Field \"Your email address\" is invalid. If it is not entered, we will not be able to reach you "
              "with a solution to your problem. Would you like to change your email address?"),
            wxS("Dravonel"), wxYES_NO | wxICON_QUESTION, p_form);
        // Unlike the other checks this one can be overruled: No sends the report with the address
        // as it stands, even an empty one. With another answer the form stays open for a
        // correction.
        if (answer == wxNO)
            p_form->finish(0);
        return;
    }
    p_form->finish(0);
}
