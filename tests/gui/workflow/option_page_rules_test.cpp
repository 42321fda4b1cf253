/* option_page_rules_test.cpp - controls that only mean something while another is on follow
 * it: when it is clicked, when the settings are shown and after Restore Default; the text pages'
 * delimiters, missing values, line endings and paths as the controls show and store them. */
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/qxoptions.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/output1_panel.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"
#include "tests/gui/support/gui_test.h"

namespace {

class OptionPageRulesTest : public ProgramTest {
protected:
    void click(wxCheckBox *box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
};

TEST_F(OptionPageRulesTest, DependentControlsFollowTheBoxAboveThem)
{
    ASSERT_TRUE(start());
    struct Pair {
        wxCheckBox *leader;
        wxWindow *dependent;
    };
    const Pair pairs[] = {
        {frame->m_p_chkb_show_long_string_viewer, frame->m_p_checkbox13},
        {frame->m_p_chkb_show_var_info_viewer, frame->m_p_checkbox24},
        {frame->m_p_ch_generate_prog, frame->m_p_textctrl24},
    };
    for (const Pair &pair : pairs) {
        click(pair.leader, false);
        EXPECT_FALSE(pair.dependent->IsThisEnabled()) << pair.dependent->GetName();
        click(pair.leader, true);
        EXPECT_TRUE(pair.dependent->IsThisEnabled()) << pair.dependent->GetName();
    }
    click(frame->m_p_chkb_show_long_string_viewer, false);
    EXPECT_TRUE(frame->m_p_checkbox24->IsThisEnabled()) << "the two viewers are independent";
}

TEST_F(OptionPageRulesTest, RestoreDefaultLeavesTheDependentsAsTheDefaultsSay)
{
    ASSERT_TRUE(start());
    click(frame->m_p_ch_generate_prog, true);
    click(frame->m_p_chkb_show_var_info_viewer, false);
    wxCommandEvent restore(wxEVT_BUTTON, ID_B_REST_DEFAULT);
    restore.SetEventObject(frame->m_p_b_rest_default);
    frame->m_p_b_rest_default->ProcessWindowEvent(restore);
    EXPECT_FALSE(frame->m_p_ch_generate_prog->GetValue());
    EXPECT_FALSE(frame->m_p_textctrl24->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_chkb_show_var_info_viewer->GetValue());
    EXPECT_TRUE(frame->m_p_checkbox24->IsThisEnabled());
}

} // namespace

namespace {

class TextPageRulesTest : public OptionPageRulesTest {
protected:
    void choose(wxChoice *choice, int item)
    {
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->ProcessWindowEvent(event);
    }
    void save()
    {
        wxCommandEvent event(wxEVT_BUTTON, ID_B_SAVE);
        event.SetEventObject(frame->m_p_b_save);
        frame->m_p_b_save->ProcessWindowEvent(event);
    }
    void write_settings(const std::string &text)
    {
        ::mkdir((home.path() + "/.config").c_str(), 0700);
        ::mkdir(settings_folder().c_str(), 0700);
        write_text_file(settings_file(), text);
    }
};

TEST_F(TextPageRulesTest, SpacesEnablesCombineBlanksAndOtherEnablesTheCustomText)
{
    ASSERT_TRUE(start());
    QX_GetOptionDesc(QXOR_COMBINE_BLANKS)->value = 2;
    EXPECT_FALSE(frame->m_p_choice5->IsThisEnabled()) << "autosense at start";
    EXPECT_FALSE(frame->m_p_tctrl_opt_ar_delim->IsThisEnabled());
    choose(frame->m_p_ch_opt_ar_delim, 3);
    EXPECT_TRUE(frame->m_p_choice5->IsThisEnabled());
    EXPECT_EQ(frame->m_p_choice5->GetSelection(), 2);
    choose(frame->m_p_ch_opt_ar_delim, 2);
    EXPECT_FALSE(frame->m_p_choice5->IsThisEnabled());
    EXPECT_EQ(frame->m_p_choice5->GetSelection(), wxNOT_FOUND);

    gui_bound_text(*gui_option_by_name("aw-delim-other")) = "|";
    choose(frame->m_p_o_aw_delim, 5);
    EXPECT_TRUE(frame->m_p_textctrl17->IsThisEnabled());
    EXPECT_EQ(frame->m_p_textctrl17->GetValue(), "|");
    choose(frame->m_p_o_aw_delim, 0);
    EXPECT_FALSE(frame->m_p_textctrl17->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_textctrl17->GetValue().empty());
}

TEST_F(TextPageRulesTest, ACustomDelimiterIsStoredAsItsCodeAndShownAsOtherAgain)
{
    ASSERT_TRUE(start());
    choose(frame->m_p_ch_opt_ar_delim, 6);
    frame->m_p_tctrl_opt_ar_delim->SetValue(";");
    save();
    EXPECT_EQ(engine_option_value(QXOR_DELIMITER_RD), ';');
    quit();
    ASSERT_TRUE(start());
    EXPECT_EQ(frame->m_p_ch_opt_ar_delim->GetSelection(), 6);
    EXPECT_EQ(frame->m_p_tctrl_opt_ar_delim->GetValue(), ";");
    EXPECT_TRUE(frame->m_p_tctrl_opt_ar_delim->IsThisEnabled());
    save();
    EXPECT_EQ(engine_option_value(QXOR_DELIMITER_RD), ';') << "the shown position goes back to the code";
}

/* "Other" with no character (or more than one) would hand the engine a control code as the
 * delimiter: it is refused and the delimiter keeps its value. */
TEST_F(TextPageRulesTest, AnOtherDelimiterWithoutOneCharacterIsRefused)
{
    ASSERT_TRUE(start());
    choose(frame->m_p_o_aw_delim, 3);
    save();
    ASSERT_EQ(engine_option_value(QXOR_DELIMITER_WR), 3);
    for (const char *text : {"", "ab", " "}) {
        prompts->boxes.clear();
        choose(frame->m_p_o_aw_delim, 5);
        frame->m_p_textctrl17->SetValue(wxString::FromUTF8(text));
        save();
        EXPECT_EQ(engine_option_value(QXOR_DELIMITER_WR), 3) << '"' << text << '"';
        ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
        EXPECT_NE(prompts->boxes[0].text.Find("must be one printable character"), wxNOT_FOUND);
    }
}

TEST_F(TextPageRulesTest, ExtendedMissingValuesTakeTheTextOverAndGiveItBack)
{
    ASSERT_TRUE(start());
    wxTextCtrl *missing = frame->m_p_o_ar_missing;
    EXPECT_EQ(missing->GetValue(), ".");
    click(frame->m_p_ch_ascii_to_ext_miss, true);
    EXPECT_FALSE(missing->IsThisEnabled());
    EXPECT_EQ(missing->GetValue(), "extended");
    click(frame->m_p_ch_ascii_to_ext_miss, false);
    EXPECT_TRUE(missing->IsThisEnabled());
    EXPECT_EQ(missing->GetValue(), ".");
    missing->SetValue("-99");
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_MISSING_VALUE_RD)), "-99") << "typing reaches the option";

    gui_bound_text(*QX_GetOptionDesc(QXOR_MISSING_VALUE_WR)) = "NONE";
    click(frame->m_p_wr_ext_miss, true);
    click(frame->m_p_wr_ext_miss, false);
    EXPECT_TRUE(frame->m_p_o_aw_miss->GetValue().empty());
}

TEST_F(TextPageRulesTest, LineEndingsAndCompletePathsShowTheirRecordsMapped)
{
    write_settings("[Options]\nline-endings=0\nno-full-paths=Y\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(frame->m_p_choice9->GetSelection(), 0) << "0 and 1 both show Windows";
    EXPECT_FALSE(frame->m_p_checkbox19->GetValue());
    frame->m_p_choice9->SetSelection(1);
    frame->m_p_checkbox19->SetValue(true);
    save();
    EXPECT_EQ(engine_option_value(QXOR_LINE_ENDINGS), 2);
    EXPECT_EQ(engine_option_value(QXOR_NO_FULL_PATHS), 0);
    const std::string file = read_text_file(settings_file());
    EXPECT_NE(file.find("line-endings=2"), std::string::npos) << file;
    EXPECT_NE(file.find("no-full-paths=N"), std::string::npos) << file;
    choose(frame->m_p_choice6, 2);
    EXPECT_FALSE(frame->m_p_checkbox1->IsThisEnabled()) << "made-up names have no label row";
    choose(frame->m_p_choice6, 1);
    EXPECT_TRUE(frame->m_p_checkbox1->IsThisEnabled());
}

} // namespace

namespace {

TEST_F(OptionPageRulesTest, ValueLabelBrowserOrientationFollowsItsBoxAndSurvivesTheRoundTrip)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_radiobutton27->GetValue()) << "default horizontal";
    click(frame->m_p_ch_enable_val_browse, false);
    EXPECT_FALSE(frame->m_p_radiobutton26->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_radiobutton27->IsThisEnabled());
    click(frame->m_p_ch_enable_val_browse, true);
    EXPECT_TRUE(frame->m_p_radiobutton26->IsThisEnabled());
    frame->m_p_radiobutton26->SetValue(true);
    frame->m_p_spinctrl1->SetValue(3);
    EXPECT_EQ(frame->m_p_spinctrl1->GetValue(), 5) << "the history keeps 5 to 100 entries";
    frame->m_p_spinctrl1->SetValue(40);
    quit();
    const std::string file = read_text_file(settings_file());
    EXPECT_NE(file.find("val-brows-orient=Y"), std::string::npos) << file;
    EXPECT_NE(file.find("file-history_len=40"), std::string::npos) << file;
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_radiobutton26->GetValue());
    EXPECT_EQ(frame->m_p_spinctrl1->GetValue(), 40);
}

} // namespace

namespace {

TEST_F(TextPageRulesTest, WorksheetModesEnableTheirTextsAndGiveTheEngineItsWords)
{
    ASSERT_TRUE(start());
    EXPECT_FALSE(frame->m_p_textctrl21->IsThisEnabled()) << "AutoSense has no range";
    frame->m_p_textctrl21->ChangeValue("A1:B9");
    choose(frame->m_p_ch_opt_wks_rng_mode, 1);
    EXPECT_TRUE(frame->m_p_textctrl21->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_wks_range_label->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_textctrl21->GetValue().empty()) << "a new mode empties the range";
    frame->m_p_textctrl21->SetValue("Sales");

    frame->m_p_textctrl22->ChangeValue("x2");
    choose(frame->m_p_ch_opt_wks_name_mode, 3);
    EXPECT_EQ(frame->m_p_textctrl22->GetValue(), "1");
    EXPECT_FALSE(frame->m_p_checkbox6->IsThisEnabled());
    frame->m_p_textctrl22->ChangeValue("");
    choose(frame->m_p_ch_opt_wks_name_mode, 3);
    EXPECT_TRUE(frame->m_p_textctrl22->GetValue().empty());
    frame->m_p_textctrl22->ChangeValue("4");
    save();
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_WKS_NAMES_ROW)), "4");
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_WKS_RANGE)), "Sales");
    quit();
    ASSERT_TRUE(start());
    EXPECT_EQ(frame->m_p_textctrl21->GetValue(), "Sales") << "showing the settings keeps the range";
    EXPECT_EQ(frame->m_p_textctrl22->GetValue(), "4");

    choose(frame->m_p_ch_opt_wks_name_mode, 1);
    choose(frame->m_p_ch_opt_wks_rng_mode, 0);
    save();
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_WKS_NAMES_ROW)), "first-row");
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_WKS_RANGE)), "autosense");
    EXPECT_TRUE(frame->m_p_checkbox6->IsThisEnabled());
}

TEST_F(OptionPageRulesTest, RFactorsAreOneOfTwoAndReachTheirRecord)
{
    ASSERT_TRUE(start());
    frame->m_p_radiobutton16->SetValue(true);
    EXPECT_FALSE(frame->m_p_radiobutton17->GetValue());
    quit();
    EXPECT_NE(read_text_file(settings_file()).find("r-factors=0"), std::string::npos);
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_radiobutton16->GetValue());
    EXPECT_EQ(engine_option_value(QXOR_R_FACTORS), 0);
}

} // namespace

namespace {

/* The SAS data representation's item is the stored value less 1; 0 (the platform) shows the
 * item x86-64 writes, and saving stores the item explicitly. */
TEST_F(TextPageRulesTest, SasDataRepresentationShowsItsItemAndStoresItPlusOne)
{
    write_settings("[Options]\nsas-data-rep=3\n");
    ASSERT_TRUE(start());
    wxChoice *representation = frame->m_p_output1_panel->m_p_sas_data_rep;
    EXPECT_EQ(representation->GetStringSelection(), "ALPHA_VMS_64 - OpenVMS Alpha 64-bit");
    EXPECT_EQ(engine_option_value(QXOR_SAS_DATA_REP), 3) << "the record keeps its value while shown";
    wxCommandEvent restore(wxEVT_BUTTON, ID_B_REST_DEFAULT);
    restore.SetEventObject(frame->m_p_b_rest_default);
    frame->m_p_b_rest_default->ProcessWindowEvent(restore);
    EXPECT_EQ(representation->GetStringSelection(), "WINDOWS_64 - Windows 64-bit");
    save();
    EXPECT_EQ(engine_option_value(QXOR_SAS_DATA_REP), 16);
    EXPECT_EQ(frame->m_p_output1_panel->m_p_spss_version->GetCount(), 7u);
    EXPECT_EQ(frame->m_p_output1_panel->m_p_spss_version->GetString(6), "Version 12 and lower");
}

} // namespace
