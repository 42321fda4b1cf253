/* option_bindings_test.cpp - every control bound to an option: it shows the record, a change
 * made in it survives Save, the end of the program and the next start (through the settings file
 * and the record it binds); Restore Default and Restore Saved show what they say on every page;
 * the radio groups that code copies keep their values. */
#include <map>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_controls.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

/* The controls whose shown values differ, "name: a != b" each. */
std::string differences(const std::map<std::string, std::string> &a,
                        const std::map<std::string, std::string> &b)
{
    std::string out;
    for (const auto &[name, value] : a) {
        auto at = b.find(name);
        const std::string other = at == b.end() ? "(none)" : at->second;
        if (value != other)
            out += name + ": \"" + value + "\" != \"" + other + "\"\n";
    }
    return out;
}

class OptionBindingsTest : public ProgramTest {
protected:
    /* The shown value of a bound control as text; empty for a control that is not there. */
    std::string shown(const option_binding &binding)
    {
        wxWindow *window = frame->FindWindow(wxString::FromUTF8(binding.window));
        if (auto *box = dynamic_cast<wxCheckBox *>(window))
            return box->GetValue() ? "on" : "off";
        if (auto *text = dynamic_cast<wxTextCtrl *>(window))
            return std::string(text->GetValue().utf8_str());
        if (auto *choice = dynamic_cast<wxChoice *>(window))
            return std::to_string(choice->GetSelection());
        if (auto *spin = dynamic_cast<wxSpinCtrl *>(window))
            return std::to_string(spin->GetValue());
        return "";
    }

    /* Changes the control to a value other than the one it shows, as a user can; false when it
     * cannot (a disabled control, a list without items). */
    bool change(const option_binding &binding)
    {
        wxWindow *window = frame->FindWindow(wxString::FromUTF8(binding.window));
        if (window == nullptr || !window->IsThisEnabled())
            return false;
        const option_record *record = binding_record(binding);
        if (auto *box = dynamic_cast<wxCheckBox *>(window)) {
            box->SetValue(!box->GetValue());
            notify(box, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0);
            return true;
        }
        if (auto *text = dynamic_cast<wxTextCtrl *>(window)) {
            if (record->flags & OPT_CHARACTER)
                text->SetValue(text->GetValue() == "#" ? "|" : "#");
            else if (record->flags & OPT_INTEGER)
                text->SetValue(text->GetValue() == "42" ? "43" : "42");
            else
                text->SetValue(text->GetValue() + "-x");
            return true;
        }
        if (auto *choice = dynamic_cast<wxChoice *>(window)) {
            const int count = static_cast<int>(choice->GetCount());
            if (count < 2)
                return false;
            choice->SetSelection((choice->GetSelection() + 1) % count);
            notify(choice, wxEVT_CHOICE, choice->GetSelection());
            return true;
        }
        return false;
    }

    /* The event the control sends when the user changes it. */
    static void notify(wxWindow *control, wxEventType type, int value)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->ProcessWindowEvent(event);
    }

    void press(int id)
    {
        wxWindow *button = frame->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    /* The shown values of the enabled controls whose records the settings file keeps (records
     * marked never written, such as the encoding choices, start from their defaults every time;
     * a disabled text, such as a worksheet row of a mode without one, means nothing). */
    std::map<std::string, std::string> shown_all()
    {
        std::map<std::string, std::string> all;
        for (int i = 0; i < option_binding_count; i++) {
            const option_binding &binding = option_binding_table[i];
            wxWindow *window = frame->FindWindow(wxString::FromUTF8(binding.window));
            if (stored(binding) && (window == nullptr || window->IsThisEnabled()))
                all[binding.window] = shown(binding);
        }
        return all;
    }

    static bool stored(const option_binding &binding)
    {
        return !(binding_record(binding)->group & OPT_GROUP_NO_WRITE);
    }
};

TEST_F(OptionBindingsTest, EveryBindingNamesAControlOfItsKindOrAPageStillToBuild)
{
    ASSERT_TRUE(start());
    int bound = 0;
    for (int i = 0; i < option_binding_count; i++) {
        const option_binding &binding = option_binding_table[i];
        ASSERT_NE(binding_record(binding), nullptr) << binding.window;
        wxWindow *window = frame->FindWindow(wxString::FromUTF8(binding.window));
        if (window == nullptr || !window->IsThisEnabled())
            continue; /* a disabled text (a custom delimiter not chosen) is bound when enabled */
        if (binding.kind != BIND_CODE)
            EXPECT_NE(window->GetValidator(), nullptr) << binding.window;
        bound++;
    }
    EXPECT_EQ(option_binding_count, 104);
    EXPECT_GE(bound, 39) << "the Transfer tab and the first six option pages";
}

TEST_F(OptionBindingsTest, EveryChangedControlSurvivesSaveExitAndTheNextStart)
{
    ASSERT_TRUE(start());
    std::map<std::string, std::string> changed;
    for (int i = 0; i < option_binding_count; i++) {
        const option_binding &binding = option_binding_table[i];
        if (frame->FindWindow(wxString::FromUTF8(binding.window)) != nullptr && change(binding))
            changed[binding.window] = stored(binding) ? shown(binding) : "default";
    }
    ASSERT_GE(changed.size(), 30u);
    press(ID_B_SAVE);
    const std::string saved = read_text_file(settings_file());
    EXPECT_NE(saved.find("opt-overwrite=N"), std::string::npos) << "a check stored as Y/N";
    EXPECT_NE(saved.find("name-case-ci=3"), std::string::npos) << "a keyword stored as its index";
    EXPECT_NE(saved.find("century-changeover=42"), std::string::npos) << saved;
    quit();

    ASSERT_TRUE(start());
    for (int i = 0; i < option_binding_count; i++) {
        const option_binding &binding = option_binding_table[i];
        auto at = changed.find(binding.window);
        if (at != changed.end() && at->second != "default")
            EXPECT_EQ(shown(binding), at->second) << binding.window;
    }
    EXPECT_EQ(engine_option_value(QXOR_NAME_CASE_CI), 3);
    EXPECT_EQ(engine_option_value(QXOR_CENTURY_CHANGEOVER), 42);
    EXPECT_STREQ(QX_GetOptionDesc(QXOR_DATE_FORMAT_WR)->text, "%x-x");
    EXPECT_EQ(gui_option_table[1].value, 0) << "opt-overwrite";
    EXPECT_TRUE(frame->m_p_ch_def_input_enc->GetValue()) << "never written: back at its default";
}

TEST_F(OptionBindingsTest, RadioGroupsCopiedByCodeSurviveTheRoundTrip)
{
    ASSERT_TRUE(start());
    frame->m_p_rdb_opt_use_none->SetValue(true);
    frame->m_p_rdb_opt_stop_on_enc_error->SetValue(true);
    press(ID_B_SAVE);
    EXPECT_EQ(engine_option_value(QXOR_USER_MISSING), 2);
    EXPECT_EQ(engine_option_value(QXOR_ON_ENC_ERROR), 0);
    quit();
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_rdb_opt_use_none->GetValue());
    EXPECT_TRUE(frame->m_p_rdb_opt_stop_on_enc_error->GetValue());
    EXPECT_FALSE(frame->m_p_rdb_opt_subst_on_enc_error->GetValue());
}

TEST_F(OptionBindingsTest, RestoreDefaultShowsDefaultsAndRestoreSavedTheSavedValues)
{
    ASSERT_TRUE(start());
    const std::map<std::string, std::string> defaults = shown_all();
    for (int i = 0; i < option_binding_count; i++)
        if (frame->FindWindow(wxString::FromUTF8(option_binding_table[i].window)) != nullptr)
            change(option_binding_table[i]);
    frame->m_p_rdb_opt_use_first_miss->SetValue(true);
    press(ID_B_SAVE);
    const std::map<std::string, std::string> saved = shown_all();
    const std::string file = read_text_file(settings_file());

    press(ID_B_REST_DEFAULT);
    EXPECT_EQ(differences(shown_all(), defaults), "");
    EXPECT_TRUE(frame->m_p_rdb_opt_use_all_miss->GetValue());
    EXPECT_EQ(read_text_file(settings_file()), file) << "restoring defaults saves nothing";

    press(ID_B_REST_SAVED);
    EXPECT_EQ(differences(shown_all(), saved), "");
    EXPECT_TRUE(frame->m_p_rdb_opt_use_first_miss->GetValue());
}

/* A text the user leaves in a control that a choice without items shows is not invented. */
TEST_F(OptionBindingsTest, ChoicesNeverSelectOutsideTheirItems)
{
    ASSERT_TRUE(start());
    option_record *record = QX_GetOptionDesc(QXOR_NAME_CASE_CS);
    record->value = 9;
    EXPECT_EQ(CountWxAsserts([&] { gm_transfer_DataToWindow(frame); }), 0);
    EXPECT_EQ(frame->m_p_ch_var_naming_rules_cs->GetSelection(), wxNOT_FOUND);
    gm_transfer_DataFromWindow(frame);
    EXPECT_EQ(record->value, 9) << "a choice without a selection leaves the value";
}

} // namespace
