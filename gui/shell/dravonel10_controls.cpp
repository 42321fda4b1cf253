/* dravonel10_controls.cpp - the frame-level structure of the main window: the notebook with its
 * seven tabs, the Log tab's controls and the status bar. The window has no menu bar: Exit on the
 * Transfer tab and the close box end the program. Every text the user sees
 * passes through the translation lookup; window names never do. */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "gui/shell/observ_panel.h"

// Builds the pages first, then the status bar, then the one connection that needs a finished
// control. The notebook has to exist before the pages, because create_page makes each panel its
// child. Each create function leaves its panel in a member, and the AddPage after it turns that
// panel into a tab.
void Dravonel10::CreateControls()
{
    // SetSizer gives the frame ownership of the sizer. The member is kept because
    // create_status_bar adds to it later and the font handlers pass it on when they lay the window
    // out again.
    m_p_top_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_p_top_sizer);
    m_p_n_main = new wxNotebook(this, ID_N_MAIN, wxDefaultPosition, wxDefaultSize, 0,
                                wxS("ID_N_MAIN"));

    // The order of the AddPage calls fixes the tab indexes: Transfer 0, Variables 1, Observations
    // 2, Options 3, Run Program 4, Log 5, About 6. The event handlers, the help topic table and
    // the tab menu commands work with these numbers, so a tab that is moved or inserted here has
    // to be moved there too.
    create_transfer_page();
    m_p_n_main->AddPage(m_p_transfer_page, _("Transfer"), false);
    create_variables_page();
    m_p_n_main->AddPage(m_p_p_variables, _("Variables"), false);
    // This page is a class of its own and is constructed directly as a child of the notebook, so
    // it does not get the extra style that create_page sets.
    m_p_observ_panel = new QX_wxPanelObserv(m_p_n_main, ID_P_OBSERVATIONS, wxDefaultPosition,
                                            wxDefaultSize, wxTAB_TRAVERSAL);
    m_p_n_main->AddPage(m_p_observ_panel, _("Observations"), false);
    create_options_page();
    m_p_n_main->AddPage(m_p_options_page, _("Options"), false);
    create_run_program_page();
    m_p_n_main->AddPage(m_p_run_prog_page, _("Run Program"), false);
    create_log_page();
    m_p_n_main->AddPage(m_p_log_page, _("Log"), false);
    create_about_page();
    m_p_n_main->AddPage(m_p_about_page, _("About"), false);
    m_p_top_sizer->Add(m_p_n_main, 1, wxEXPAND, 5);

    create_status_bar();
    // A focus event is not a command event and does not travel up to the frame, so an event table
    // entry would not catch it. It is connected on the control itself with the frame as receiver,
    // which is possible only once the control exists.
    m_p_ch_ospec->Connect(wxEVT_KILL_FOCUS, wxFocusEventHandler(Dravonel10::OnChOspecKillFocus), nullptr, this);
}

// Makes an empty panel inside the notebook but does not add it as a tab. The caller fills it and
// CreateControls adds it.
wxPanel *Dravonel10::create_page(int id, const wxString &name)
{
    wxPanel *page = new wxPanel(m_p_n_main, id, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL, name);
    // Validation and data transfer then go down through nested windows too, not just the panel's
    // direct children.
    page->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    return page;
}

// Stacks two parts: the log box, which takes all spare height, and below it a grid of one row with
// the level buttons in column 0, the file name in column 1 and the action buttons in column 2.
void Dravonel10::create_log_page()
{
    m_p_log_page = create_page(ID_P_LOG, wxS("p_Log"));
    wxPanel *page = m_p_log_page;
    wxBoxSizer *page_sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(page_sizer);

    wxStaticBoxSizer *log_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Dravonel Log")), wxVERTICAL);
    page_sizer->Add(log_box, 1, wxEXPAND | wxALL, 5);
    // With wxHSCROLL long messages stay on one line and scroll sideways instead of wrapping. The
    // control is not read-only, so the user can edit the text.
    m_p_tctrl_log = new wxTextCtrl(page, ID_TCTRL_LOG, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxTE_MULTILINE | wxHSCROLL,
                                   wxDefaultValidator, wxS("ID_TCTRL_LOG"));
    /* Room for a screenful of lines and a whole file name before the user resizes. */
    m_p_tctrl_log->SetMinSize(wxSize(-1, 220));
    log_box->Add(m_p_tctrl_log, 1, wxEXPAND, 0);

    wxGridBagSizer *grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(10, 20));
    page_sizer->Add(grid, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *level_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Log Level:")), wxVERTICAL);
    grid->Add(level_box, wxGBPosition(0, 0), wxGBSpan(1, 1),
              wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 5);
    // wxRB_GROUP opens a new group and the next two buttons join it because they lack the flag. A
    // radio button created between them, or the flag on a later one, would change which buttons
    // exclude each other.
    m_p_rb_error_only = new wxRadioButton(page, ID_RB_ERROR_ONLY, _("Critical errors only"),
                                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                                          wxDefaultValidator, wxS("ID_RB_ERROR_ONLY"));
    level_box->Add(m_p_rb_error_only, 0, wxALL, 5);
    m_p_rb_warns_errors = new wxRadioButton(page, ID_RB_WARNS_ERRORS, _("Information and errors"),
                                            wxDefaultPosition, wxDefaultSize, 0,
                                            wxDefaultValidator, wxS("ID_RB_WARNS_ERRORS"));
    level_box->Add(m_p_rb_warns_errors, 0, wxALL, 5);
    m_p_rb_all_mess = new wxRadioButton(page, ID_RB_ALL_MESS, _("Verbose"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator,
                                        wxS("ID_RB_ALL_MESS"));
    level_box->Add(m_p_rb_all_mess, 0, wxALL, 5);

    wxStaticBoxSizer *save_box = new wxStaticBoxSizer(
        new wxStaticBox(page, wxID_ANY, _("Save Log File:")), wxHORIZONTAL);
    grid->Add(save_box, wxGBPosition(0, 1), wxGBSpan(1, 1),
              wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    save_box->Add(new wxStaticText(page, wxID_STATIC, _("Name"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxS("wxID_STATIC")),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The percent names go into the field as plain text; nothing is replaced here.
    m_p_textctrl25 = new wxTextCtrl(page, ID_TEXTCTRL25, wxS("%opath%/%oname%.qxlog"),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    wxS("ID_TEXTCTRL25"));
    m_p_textctrl25->SetMinSize(wxSize(220, -1));
    save_box->Add(m_p_textctrl25, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_save_log = new wxButton(page, ID_B_SAVE_LOG, _("Save"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, wxS("ID_B_SAVE_LOG"));
    save_box->Add(m_p_b_save_log, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer *buttons = new wxBoxSizer(wxVERTICAL);
    grid->Add(buttons, wxGBPosition(0, 2), wxGBSpan(1, 1),
              wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_send_report = new wxButton(page, ID_B_SEND_REPORT, _("Send Error Report"),
                                     wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                     wxS("ID_B_SEND_REPORT"));
    buttons->Add(m_p_b_send_report, 0, wxEXPAND | wxALL, 5);
    // Holds Clear and Help side by side under the wider report button.
    m_p_log_sizer1 = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_p_log_sizer1, 0, wxEXPAND, 0);
    m_p_b_clear_log = new wxButton(page, ID_B_CLEAR_LOG, _("Clear"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, wxS("ID_B_CLEAR_LOG"));
    m_p_log_sizer1->Add(m_p_b_clear_log, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The spacer is at least 8 pixels wide and, with proportion 1, takes the row's spare width, so
    // Clear stays at the left edge and Help at the right.
    m_p_log_sizer1->Add(8, 10, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_help_log = new wxButton(page, ID_B_HELP_LOG, _("Help"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, wxS("ID_B_HELP_LOG"));
    m_p_log_sizer1->Add(m_p_b_help_log, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Only column 1 grows, so a wider window gives its extra width to the log file name, while the
    // level box and the buttons keep their size.
    grid->AddGrowableCol(1);
}

/* A child of the frame laid out below the notebook, not the frame's own status bar. */
void Dravonel10::create_status_bar()
{
    // A vertical sizer lays its items out in the order they were added, so this has to run after
    // the notebook went in. With proportion 0 the bar keeps its own height.
    m_p_statusbar1 = new wxStatusBar(this, ID_STATUSBAR1, wxST_SIZEGRIP, wxS("ID_STATUSBAR1"));
    m_p_statusbar1->SetFieldsCount(3);
    // The field count is set first because a text can go only into a field that exists; the valid
    // numbers are 0 to 2.
    for (int field = 0; field < 3; field++)
        m_p_statusbar1->SetStatusText(_("11A"), field);
    m_p_top_sizer->Add(m_p_statusbar1, 0, wxEXPAND, 0);
}
