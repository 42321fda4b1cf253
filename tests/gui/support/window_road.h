/* window_road.h - a test of the transfer road driven as a user drives the window: choices,
 * buttons, boxes and file dialogs answered with a path, each handled as the control's own event. */
#pragma once

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/prompts.h"
#include "tests/gui/support/gui_test.h"

class WindowRoadTest : public ProgramTest {
protected:
    void choose(wxChoice *choice, const wxString &item)
    {
        ASSERT_TRUE(choice->SetStringSelection(item)) << item;
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString(item);
        choice->ProcessWindowEvent(event);
    }
    void choose(wxChoice *choice, int item) { choose(choice, choice->GetString(static_cast<unsigned>(item))); }
    /* The button named `name`, which must be enabled, pressed. */
    void click(const char *name)
    {
        wxWindow *button = frame->FindWindow(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->IsEnabled()) << name << " is disabled";
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    void check(wxCheckBox *box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    void select(wxRadioButton *button)
    {
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        button->ProcessWindowEvent(event);
    }
    /* The file dialog that `button` opens answered with `path`. */
    void browse(const char *button, const std::string &path)
    {
        set_file_prompt_hook([path](const wxString &, const wxString &, const wxString &, long) {
            return wxString::FromUTF8(path);
        });
        click(button);
        set_file_prompt_hook({});
    }
    void open_input(const wxString &format, const std::string &path)
    {
        choose(frame->m_p_ch_cmb_itype, format);
        browse("ID_B_OPEN", path);
    }
    void choose_output(const wxString &format, const std::string &path)
    {
        choose(frame->m_p_ch_cmb_otype, format);
        browse("ID_B_OUT_SAVE", path);
    }
};
