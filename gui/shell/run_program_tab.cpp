/* run_program_tab.cpp - the Run Program tab: an editor for a command file above the output of
 * the qx that runs it, and the tab's thin handlers (the host is in gui/tools/run_program). */
#include "gui/shell/dravonel10.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/tools/run_program.h"
#include "gui/workflow/help_and_messages.h"

namespace {

wxPanel *make_pane(wxWindow *parent, int id, const wxString &name)
{
    wxPanel *pane = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    pane->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    return pane;
}

} // namespace

void Dravonel10::create_run_program_page()
{
    m_p_run_prog_page = create_page(ID_P_RUN_PROG, wxS("p_run_prog"));
    wxPanel *page = m_p_run_prog_page;
    wxStaticBoxSizer *page_sizer = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxEmptyString), wxVERTICAL);
    page->SetSizer(page_sizer);

    m_p_splitterwindow = new wxSplitterWindow(page, ID_SPLITTERWINDOW, wxDefaultPosition,
                                              page->ConvertDialogToPixels(wxSize(100, 100)),
                                              wxSP_3DBORDER | wxSP_3DSASH | wxSP_LIVE_UPDATE |
                                                  wxNO_FULL_REPAINT_ON_RESIZE | wxBORDER_STATIC,
                                              wxS("ID_SPLITTERWINDOW"));
    m_p_splitterwindow->SetWindowStyleFlag(m_p_splitterwindow->GetWindowStyleFlag() &
                                           ~wxNO_FULL_REPAINT_ON_RESIZE);
    m_p_splitterwindow->SetMinimumPaneSize(100);

    m_p_panel5 = make_pane(m_p_splitterwindow, ID_PANEL5, wxS("ID_PANEL5"));
    m_p_prog_content_box = new wxStaticBox(m_p_panel5, wxID_ANY, _("Content of the Command File"));
    wxStaticBoxSizer *content_sizer = new wxStaticBoxSizer(m_p_prog_content_box, wxVERTICAL);
    m_p_panel5->SetSizer(content_sizer);
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    content_sizer->Add(row, 1, wxEXPAND | wxALL, 5);
    m_p_textctrl_prog_content = new wxTextCtrl(m_p_panel5, ID_TEXTCTRL_PROG_CONTENT, wxEmptyString,
                                               wxDefaultPosition, wxDefaultSize,
                                               wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP,
                                               wxDefaultValidator, wxS("ID_TEXTCTRL_PROG_CONTENT"));
    row->Add(m_p_textctrl_prog_content, 1, wxEXPAND, 0);
    wxBoxSizer *buttons = new wxBoxSizer(wxVERTICAL);
    row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto button = [&](int id, const char *name, const wxString &label, bool enabled) {
        wxButton *b = new wxButton(m_p_panel5, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxString::FromAscii(name));
        b->Enable(enabled);
        buttons->Add(b, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        return b;
    };
    m_p_b_open_prog = button(ID_B_OPEN_PROG, "ID_B_OPEN_PROG", _("Open"), true);
    m_p_btn_saveprog = button(ID_BTN_SAVEPROG, "ID_BTN_SAVEPROG", _("Save"), false);
    m_p_b_run = button(ID_B_RUN, "ID_B_RUN", _("Run"), false);
    m_p_b_stop = button(ID_B_STOP, "ID_B_STOP", _("Stop"), false);
    button(ID_BTNRPHELP, "ID_BTNRPHELP", _("Help"), true);

    m_p_panel6 = make_pane(m_p_splitterwindow, ID_PANEL6, wxS("ID_PANEL6"));
    m_p_prog_out_box = new wxStaticBox(m_p_panel6, wxID_ANY, _("Output Window"));
    wxStaticBoxSizer *out_sizer = new wxStaticBoxSizer(m_p_prog_out_box, wxVERTICAL);
    m_p_panel6->SetSizer(out_sizer);
    m_p_textctrl_prog_out = new wxTextCtrl(m_p_panel6, ID_TEXTCTRL_PROG_OUT, wxEmptyString,
                                           wxDefaultPosition, wxDefaultSize,
                                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL |
                                               wxTE_PROCESS_ENTER | wxWANTS_CHARS,
                                           wxDefaultValidator, wxS("ID_TEXTCTRL_PROG_OUT"));
    out_sizer->Add(m_p_textctrl_prog_out, 1, wxEXPAND, 0);
    /* Searched before the control's own key handling: nothing typed reaches the output. */
    m_p_textctrl_prog_out->Bind(wxEVT_CHAR, &Dravonel10::OnProgOutChar, this);

    m_p_splitterwindow->SplitHorizontally(m_p_panel5, m_p_panel6, 250);
    page_sizer->Add(m_p_splitterwindow, 1, wxEXPAND | wxALL, 5);

    m_timer_prog_wait.SetOwner(this, wxID_ANY);
    m_timer_prog.SetOwner(this, wxID_ANY);
    Bind(wxEVT_TIMER, &Dravonel10::OnProgTimer, this, m_timer_prog_wait.GetId());
    Bind(wxEVT_TIMER, &Dravonel10::OnCheckTimer, this, m_timer_prog.GetId());
}

void Dravonel10::OnTextctrlProgContentUpdated(wxCommandEvent &event)
{
    gm_program_text_changed(this);
    event.Skip();
}

void Dravonel10::OnBOpenProgClick(wxCommandEvent &event)
{
    gm_open_program(this);
    event.Skip();
}

void Dravonel10::OnBtnSaveprogClick(wxCommandEvent &event)
{
    gm_save_program(this);
    event.Skip();
}

void Dravonel10::OnBRunClick(wxCommandEvent &event)
{
    gm_run_program(this);
    event.Skip();
}

void Dravonel10::OnBStopClick(wxCommandEvent &event)
{
    gm_stop_program(this);
    event.Skip();
}

void Dravonel10::OnBtnrphelpClick(wxCommandEvent &)
{
    gm_show_help_topic(73);
}

void Dravonel10::OnTextctrlProgOutEnter(wxCommandEvent &event)
{
    event.Skip();
}

void Dravonel10::OnProgOutChar(wxKeyEvent &)
{
    /* Consumed: the output shows what qx wrote and nothing else. */
    wxBell();
}

void Dravonel10::OnProgTimer(wxTimerEvent &)
{
    gm_poll_program(this);
}

void Dravonel10::OnCheckTimer(wxTimerEvent &)
{
    gm_check_by_timer4(this);
}
