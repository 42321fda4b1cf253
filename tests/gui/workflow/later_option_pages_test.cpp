/* later_option_pages_test.cpp - the SAS value-label, RATS, Output Options (2), Default
 * Directories and Advanced ODBC pages: what their choices, boxes and radio buttons do to the rest
 * of the page, and their settings through Save, a new start and the two restores; the character
 * sets the engine offers per side; the settings lock. */
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "engine/qxoptions.h"
#include "gui/shell/dirs_panel.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/character_sets.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_lock.h"
#include "gui/workflow/option_tables.h"
#include "gui/workflow/transfer_state.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Drives the later option pages by setting a control and then sending it the event a user's action
// would send, and checks the controls around it. Persistence is tested by a round trip: change the
// page, quit, look at the settings file, start again and compare the new window. Tests that press
// Save or a restore button stay in one window instead. The frame, the prompts and the private home
// folder come from the base fixture, and start() has to succeed before a test touches a control.
class LaterPagesTest : public ProgramTest {
protected:
    // In wxWidgets SetValue() on a check box changes the tick without sending an event, so the
    // page's handler would not run. The event is built by hand after the tick is set, because a
    // handler may read either the control or the event's integer and both must agree.
    void click(wxCheckBox *box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    // SetSelection() sends no event either; the item goes into the event as well, so that
    // GetSelection() on the event and on the control give the same position.
    void choose(wxChoice *choice, int item)
    {
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->ProcessWindowEvent(event);
    }
    // Setting a radio button to true clears the others of its group but runs no handler. A test
    // that expects a refusal therefore starts with the new button already on, and the handler has
    // to move the group back.
    void select(wxRadioButton *button)
    {
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        button->ProcessWindowEvent(event);
    }
    // A button holds no value, so the event alone makes the press.
    void press(wxButton *button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    void write_settings(const std::string &text)
    {
        ::mkdir((home.path() + "/.config").c_str(), 0700);
        ::mkdir(settings_folder().c_str(), 0700);
        write_text_file(settings_file(), text);
    }
    // The tests here call this after quit(), so what they read includes whatever the program
    // writes on its way out.
    std::string stored() { return read_text_file(settings_file()); }
};

// The RATS and the gretl groups must show this same text, so both tests compare with one constant.
const char select_input_first[] = "You have to select the input file before you can choose a variable from it.";

/* Each source of SAS formats: the file box's title, the preset name and the member list. */
TEST_F(LaterPagesTest, FormatsSourceSetsTitlesPresetsAndMemberControls)
{
    ASSERT_TRUE(start());
    Dravonel10 *f = frame;
    EXPECT_EQ(f->m_p_ch_sas_formats->GetString(3), "Read a SAS datafile (*.sas7bdat) ");
    // IsThisEnabled() gives the control's own state, where IsEnabled() is also false when a parent
    // is disabled. The page's own rules can thus be checked whatever the state of the windows
    // around it.
    for (wxWindow *off : std::initializer_list<wxWindow *>{f->m_p_textctrl_sas_fmt, f->m_p_btn_sas_fmt_browse, f->m_p_ch_sas_lib_member,
                                                            f->m_p_b_read_member, f->m_p_ch_without_cat, f->m_p_checkbox15})
        EXPECT_FALSE(off->IsThisEnabled()) << off->GetName();

    struct Case {
        int source;
        const char *title, *preset, *member_title, *member;
    };
    // The order matters: sources 1 and 3 come after sources that filled the member list, so an
    // empty list there proves that it was cleared. Sources 2 and 4 share a title and a preset and
    // differ only in the member part.
    const Case cases[] = {
        {5, "Transport library name:", "%ipath%/%iname%.tpt", "Library Member", "SAS_FMTS"},
        {2, "CPORT library name:", "%ipath%/%iname%.qxc", "Catalog", "FORMATS"},
        {4, "CPORT library name:", "%ipath%/%iname%.qxc", "Dataset", "SAS_FMTS"},
        {1, "SAS catalog name:", "%ipath%/formats.sas7bcat", "", nullptr},
        {3, "SAS dataset name:", "%ipath%/sas_fmts.sas7bdat", "", nullptr},
    };
    for (const Case &c : cases) {
        // Wipes the preset of the pass before. Going from source 2 to 4 the preset is the same
        // text, and without this line the check would pass even if the handler left the box alone.
        f->m_p_textctrl_sas_fmt->ChangeValue("typed by hand");
        choose(f->m_p_ch_sas_formats, c.source);
        EXPECT_EQ(f->m_p_sas_fmt_file_box->GetLabel(), c.title) << c.source;
        EXPECT_EQ(f->m_p_textctrl_sas_fmt->GetValue(), c.preset) << c.source;
        EXPECT_TRUE(f->m_p_textctrl_sas_fmt->IsThisEnabled());
        EXPECT_TRUE(f->m_p_ch_without_cat->IsThisEnabled());
        EXPECT_EQ(f->m_p_sas_lib_box->GetLabel(), c.member_title) << c.source;
        // Holds for each source in the table: with a default member name in use there is nothing
        // to pick or read, and sources 1 and 3 have no member at all.
        EXPECT_FALSE(f->m_p_ch_sas_lib_member->IsThisEnabled());
        EXPECT_FALSE(f->m_p_b_read_member->IsThisEnabled());
        if (c.member != nullptr) {
            EXPECT_TRUE(f->m_p_ch_use__def_names->GetValue());
            // Stops the test if the list is not exactly one entry long, since the selection read
            // next would say little about a list of another length.
            ASSERT_EQ(f->m_p_ch_sas_lib_member->GetCount(), 1u);
            EXPECT_EQ(f->m_p_ch_sas_lib_member->GetStringSelection(), c.member);
        } else {
            EXPECT_FALSE(f->m_p_ch_use__def_names->IsThisEnabled());
            EXPECT_EQ(f->m_p_ch_sas_lib_member->GetCount(), 0u);
        }
    }
    /* Without the default name the library's members are read first. */
    choose(f->m_p_ch_sas_formats, 2);
    // Source 2 was just chosen, so its list held FORMATS. Clearing the box must empty the list and
    // free the read button; ticking it again must bring FORMATS back without reading a library.
    click(f->m_p_ch_use__def_names, false);
    EXPECT_EQ(f->m_p_ch_sas_lib_member->GetCount(), 0u);
    EXPECT_TRUE(f->m_p_b_read_member->IsThisEnabled());
    click(f->m_p_ch_use__def_names, true);
    EXPECT_EQ(f->m_p_ch_sas_lib_member->GetStringSelection(), "FORMATS");

    press(f->m_p_b_rest_default);
    EXPECT_EQ(f->m_p_ch_sas_formats->GetSelection(), 0);
    EXPECT_FALSE(f->m_p_ch_without_cat->IsThisEnabled());
    EXPECT_FALSE(f->m_p_ch_sas_lib_member->IsThisEnabled());
}

/* Turning the box on presets the program name; a name stored with the box on is kept at the next
 * start. */
TEST_F(LaterPagesTest, ProcFormatProgramNameIsPresetByTheClickAndKeptAcrossStarts)
{
    ASSERT_TRUE(start());
    // Typed while the box is still off, so the check after the click shows that the preset
    // replaces older text.
    frame->m_p_textctrl20->ChangeValue("mine.sas");
    click(frame->m_p_ch_opt_wr_sas_fmts, true);
    EXPECT_EQ(frame->m_p_textctrl20->GetValue(), "%opath%/%oname%.sas");
    EXPECT_TRUE(frame->m_p_textctrl20->IsThisEnabled());
    // Changed after the click and different from the preset. If loading the stored tick ran the
    // same code as a click, the next start would show the preset again and the user's name would
    // be lost.
    frame->m_p_textctrl20->ChangeValue("/data/formats.sas");
    quit();
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_ch_opt_wr_sas_fmts->GetValue());
    EXPECT_EQ(frame->m_p_textctrl20->GetValue(), "/data/formats.sas");
    click(frame->m_p_ch_opt_wr_sas_fmts, false);
    EXPECT_FALSE(frame->m_p_textctrl20->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_sas_fmt_prog_label->IsThisEnabled());
}

// Choosing a date variable depends on the variable list having an entry, while a start date needs
// none. That is why the start date is the source carried through the restart, and the variable is
// tried only after the list has been filled.
TEST_F(LaterPagesTest, RatsDateSourcesOfferTheirFrequenciesAndAVariableOnlyAfterAnInput)
{
    ASSERT_TRUE(start(true));
    select(frame->m_p_rdb_rats_use_user_def_var_date);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_EQ(prompts->boxes[0].text, select_input_first);
    // The refusal must undo the click: the group returns to the first date variable, and the
    // frequency list still offers that source's entries.
    EXPECT_TRUE(frame->m_p_rdb_rats_use_first_date_var->GetValue());
    EXPECT_EQ(frame->m_p_choice3->GetString(0), "Autosense from date variable");

    select(frame->m_p_rdb_rats_use_user_start_date);
    ASSERT_EQ(frame->m_p_choice3->GetCount(), 5u);
    EXPECT_EQ(frame->m_p_choice3->GetStringSelection(), "daily");
    EXPECT_TRUE(frame->m_p_datepickerctrl1->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_ch_var_date_list->IsThisEnabled());
    // Day 5 and month 3 differ, so the stored 05/03/1999 proves that the day is written first.
    // Item 2 of the frequencies is stored as its position, rats-freq-start=2, and reads as
    // "monthly" after the restart.
    frame->m_p_datepickerctrl1->SetValue(wxDateTime(5, wxDateTime::Mar, 1999));
    choose(frame->m_p_choice3, 2);
    quit();
    const std::string file = stored();
    EXPECT_NE(file.find("rats-date-source=2"), std::string::npos) << file;
    EXPECT_NE(file.find("rats-freq-start=2"), std::string::npos) << file;
    EXPECT_NE(file.find("rats-start-date=05/03/1999"), std::string::npos) << file;

    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_rdb_rats_use_user_start_date->GetValue()) << "the stored source survives the start";
    EXPECT_EQ(frame->m_p_choice3->GetStringSelection(), "monthly");
    EXPECT_TRUE(frame->m_p_datepickerctrl1->IsThisEnabled());

    /* With a variable to choose, the specified variable is taken. */
    frame->m_p_ch_var_date_list->Append("when");
    select(frame->m_p_rdb_rats_use_user_def_var_date);
    EXPECT_TRUE(frame->m_p_ch_var_date_list->IsThisEnabled());
    frame->m_p_ch_var_date_list->SetSelection(0);
    press(frame->m_p_b_save);
    // After Save the engine's own options are read instead of the file: source 1 is the specified
    // variable, and the variable is kept by its name, not by its list position.
    EXPECT_EQ(engine_option_value(QXOR_RATS_DATE_SOURCE), 1);
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_RATS_DATE_VAR)), "when");
}

// The three rule groups are set to buttons stored as 1, 2 and 3. With three different numbers, a
// value written under another group's key would show in the file.
TEST_F(LaterPagesTest, OutputRuleGroupsAreIndependentAndGretlNeedsAnInputForSelected)
{
    ASSERT_TRUE(start(true));
    select(frame->m_p_rbt_mem_leave);
    EXPECT_FALSE(frame->m_p_rbt_mem_translate->GetValue());
    EXPECT_TRUE(frame->m_p_rbt_fn_translate->GetValue()) << "the file-name box is not touched";
    select(frame->m_p_rbt_fn_warn);
    select(frame->m_p_radiobutton3);

    select(frame->m_p_rdb_gretl_use_selected);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_EQ(prompts->boxes[0].text, select_input_first);
    EXPECT_TRUE(frame->m_p_rdb_gretl_use_first_var_date->GetValue());
    EXPECT_FALSE(frame->m_p_ch_opt_gretl_out_var_name->IsThisEnabled());

    // This test never selects the new entry, yet the file must hold gretl-label-var=label, so the
    // program has to take it by itself once the button is accepted.
    frame->m_p_ch_opt_gretl_out_var_name->Append("label");
    select(frame->m_p_rdb_gretl_use_selected);
    EXPECT_TRUE(frame->m_p_ch_opt_gretl_out_var_name->IsThisEnabled());
    quit();
    const std::string file = stored();
    for (const char *line : {"process-spaces-in-tablename=1", "process-invalid-chars-in-filename=2",
                             "convert-output-file-names=3", "gretl-row-labels=2", "gretl-label-var=label"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;

    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_rbt_mem_leave->GetValue());
    EXPECT_TRUE(frame->m_p_rbt_fn_warn->GetValue());
    EXPECT_TRUE(frame->m_p_radiobutton3->GetValue());
    // The file holds gretl-row-labels=2, but the variable list is empty at a new start, so the
    // group falls back to the button that needs no variable.
    EXPECT_TRUE(frame->m_p_rdb_gretl_use_first_var_date->GetValue()) << "no label variable before an input";
}

// Covers both halves of the page: a click may change only the controls of its own side, and the
// folder text is stored even when its side does not use it.
TEST_F(LaterPagesTest, DefaultFoldersEnableTheirOwnSideAndEmptyFoldersAreStoredAsDocuments)
{
    ASSERT_TRUE(start());
    wxPanel_ID_P_0_Preferences_2 *dirs = frame->m_p_dirs_panel;
    select(dirs->m_p_in_dir_fixed);
    EXPECT_TRUE(dirs->m_p_in_dir_text->IsThisEnabled());
    EXPECT_TRUE(dirs->m_p_in_dir_browse->IsThisEnabled());
    EXPECT_FALSE(dirs->m_p_out_dir_text->IsThisEnabled()) << "the output side keeps its state";
    select(dirs->m_p_out_dir_fixed);
    EXPECT_TRUE(dirs->m_p_out_dir_browse->IsThisEnabled());
    select(dirs->m_p_out_dir_same_as_input);
    EXPECT_FALSE(dirs->m_p_out_dir_browse->IsThisEnabled());
    EXPECT_TRUE(dirs->m_p_in_dir_text->IsThisEnabled()) << "the input side keeps its state";

    dirs->m_p_in_dir_text->ChangeValue("/srv/data");
    select(dirs->m_p_out_dir_last_used);
    // The text box is disabled at this point, as last-used is chosen, but its content is still
    // stored. Empty text becomes the documents folder, which is the test's home folder here.
    dirs->m_p_out_dir_text->ChangeValue("");
    quit();
    const std::string file = stored();
    EXPECT_NE(file.find("infile-last-used=N"), std::string::npos) << file;
    EXPECT_NE(file.find("infile-user-def-path=/srv/data"), std::string::npos) << file;
    EXPECT_NE(file.find("outfile-settings=1"), std::string::npos) << file;
    EXPECT_NE(file.find("outfile-user-def-path=" + std::string(home.path())), std::string::npos) << file;

    ASSERT_TRUE(start());
    // The pointer taken before quit() belonged to the former window, so it must be fetched again
    // from the new frame.
    dirs = frame->m_p_dirs_panel;
    EXPECT_TRUE(dirs->m_p_in_dir_fixed->GetValue());
    EXPECT_EQ(dirs->m_p_in_dir_text->GetValue(), "/srv/data");
    EXPECT_TRUE(dirs->m_p_out_dir_last_used->GetValue());
    EXPECT_FALSE(dirs->m_p_out_dir_text->IsThisEnabled());
}

// The reading and writing panels go through the same checks by way of a table of their controls.
// They differ in one respect, the length limit on the statement.
TEST_F(LaterPagesTest, OdbcPagesSwapTheirEncodingTextsAndKeepPasswordsHidden)
{
    ASSERT_TRUE(start());
    struct Page {
        wxCheckBox *unicode;
        wxTextCtrl *data, *session, *password, *statement;
    };
    const Page pages[] = {
        {frame->m_p_odbc_read_panel->m_p_odbc_use_unicode, frame->m_p_odbc_read_panel->m_p_odbc_data_encoding,
         frame->m_p_odbc_read_panel->m_p_odbc_session_encoding, frame->m_p_odbc_read_panel->m_p_odbc_pwd,
         frame->m_p_odbc_read_panel->m_p_odbc_sql_statement},
        {frame->m_p_odbc_write_panel->m_p_odbc_use_unicode, frame->m_p_odbc_write_panel->m_p_odbc_data_encoding,
         frame->m_p_odbc_write_panel->m_p_odbc_session_encoding, frame->m_p_odbc_write_panel->m_p_odbc_pwd,
         frame->m_p_odbc_write_panel->m_p_odbc_sql_statement},
    };
    for (const Page &page : pages) {
        EXPECT_EQ(page.data->GetValue(), "UTF-16LE");
        EXPECT_EQ(page.session->GetValue(), gm_system_code_page());
        EXPECT_TRUE(page.password->HasFlag(wxTE_PASSWORD));
        click(page.unicode, false);
        EXPECT_TRUE(page.session->IsThisEnabled());
        EXPECT_FALSE(page.data->IsThisEnabled());
        click(page.unicode, true);
        EXPECT_FALSE(page.session->IsThisEnabled());
        EXPECT_TRUE(page.data->IsThisEnabled());
        // Leaves the box off on both pages, so that Restore Default has something to change and
        // its check below cannot pass by itself.
        click(page.unicode, false);
    }
    /* Typing past the reading statement's limit keeps its first 4096 characters. */
    pages[0].statement->SetValue(wxString('s', 5000));
    EXPECT_EQ(pages[0].statement->GetValue().length(), 4096u);
    pages[1].statement->SetValue(wxString('s', 5000));
    EXPECT_EQ(pages[1].statement->GetValue().length(), 5000u);

    frame->m_p_odbc_read_panel->m_p_odbc_pwd->ChangeValue("secret-word");
    press(frame->m_p_b_rest_default);
    for (const Page &page : pages) {
        EXPECT_TRUE(page.unicode->GetValue());
        EXPECT_FALSE(page.session->IsThisEnabled());
    }
    EXPECT_EQ(frame->m_p_odbc_read_panel->m_p_odbc_pwd->GetValue(), "secret-word") << "restoring keeps the texts";
    quit();
    EXPECT_EQ(stored().find("secret-word"), std::string::npos) << "a password never reaches the settings file";
}

/* Each side lists the sets of the chosen region that the engine supports for it, and a list
 * position resolves to the set shown there. */
TEST_F(LaterPagesTest, CharacterSetListsFollowTheEngineAndResolveToTheirNames)
{
    ASSERT_TRUE(start());
    const wxString system = gm_system_code_page();
    EXPECT_FALSE(system.empty());
    EXPECT_EQ(frame->m_p_in_charset_label->GetLabel(), system);
    EXPECT_FALSE(frame->m_p_ch_in_ch_set->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_ch_out_reg->IsThisEnabled());
    for (wxChoice *list : {frame->m_p_ch_in_ch_set, frame->m_p_ch_out_ch_set}) {
        EXPECT_EQ(list->GetString(0), "Western (ISO-8859-1)");
        EXPECT_EQ(list->GetSelection(), 0);
    }

    click(frame->m_p_ch_def_input_enc, false);
    EXPECT_TRUE(frame->m_p_ch_in_reg->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_in_charset_label->IsShown());
    EXPECT_FALSE(frame->m_p_ch_out_reg->IsThisEnabled()) << "the output side keeps its state";

    choose(frame->m_p_ch_in_reg, 3);
    // FindString() returns the first match, which is the upper of the two rows when both are
    // listed.
    const int first_viscii = frame->m_p_ch_in_ch_set->FindString("Vietnamese(VISCII)");
    ASSERT_NE(first_viscii, wxNOT_FOUND);
    EXPECT_EQ(enc_code_by_region(3, first_viscii, CHARSET_INPUT), "VISCII");
    /* The two rows that share a name resolve each to its own set; one the engine cannot read
     * takes no place. */
    if (frame->m_p_ch_in_ch_set->GetString(first_viscii + 1) == "Vietnamese(VISCII)")
        EXPECT_EQ(enc_code_by_region(3, first_viscii + 1, CHARSET_INPUT), "VPS");
    else
        EXPECT_EQ(enc_code_by_region(3, first_viscii + 1, CHARSET_INPUT), "WINDOWS-1258");
    // A position of -1 is what a list without a selection reports; it must give an empty name and
    // not a neighbouring set.
    EXPECT_EQ(enc_code_by_region(3, -1, CHARSET_INPUT), "");
    EXPECT_EQ(enc_code_by_region(6, 0, CHARSET_INPUT), "");

    /* A set glibc does not know is left out and the positions close up behind it. */
    choose(frame->m_p_ch_in_reg, 0);
    const int roman = frame->m_p_ch_in_ch_set->FindString("Western (MacRoman)");
    const int windows = frame->m_p_ch_in_ch_set->FindString("Western (Windows-1252)");
    // Without this stop a missing entry would pass -1 on to the lookup, and the failure would then
    // look like a wrong name.
    ASSERT_NE(windows, wxNOT_FOUND);
    EXPECT_EQ(enc_code_by_region(0, windows, CHARSET_INPUT), "WINDOWS-1252");
    if (roman == wxNOT_FOUND)
        EXPECT_EQ(windows, 3) << "Western (MacRoman) is not offered, so Windows-1252 moves up";

    choose(frame->m_p_ch_in_reg, 5);
    // No event is sent, so Save has to read the position from the list itself. Position 1 of
    // region 5 must resolve to UTF-16LE.
    frame->m_p_ch_in_ch_set->SetSelection(1);
    press(frame->m_p_b_save);
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_ENCODING_RD)), "UTF-16LE");
    EXPECT_EQ(gui_bound_text(*QX_GetOptionDesc(QXOR_ENCODING_WR)), "system") << "the output uses the system code page";

    press(frame->m_p_b_rest_default);
    EXPECT_FALSE(frame->m_p_ch_in_reg->IsThisEnabled()) << "restoring refreshes the encoding page";
    EXPECT_EQ(frame->m_p_ch_in_ch_set->GetString(0), "Western (ISO-8859-1)");
}

// IsShown() reports a control's own flag even while another tab is in front, so the Transfer tab
// need not be opened to see the effect.
TEST_F(LaterPagesTest, EncodingNamesOnTheTransferTabFollowTheirBox)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(frame->m_p_chkb_show_enc_names->GetValue());
    EXPECT_TRUE(frame->m_p_out_encoding->IsShown());
    click(frame->m_p_chkb_show_enc_names, false);
    EXPECT_FALSE(frame->m_p_out_encoding->IsShown());
    EXPECT_FALSE(frame->m_p_static_owner->IsShown());
    click(frame->m_p_chkb_show_enc_names, true);
    EXPECT_TRUE(frame->m_p_out_encoding->IsShown());
}

/* The groups that code moves (no validator) come back with Restore Saved and go to their
 * defaults with Restore Default, as the bound controls do. */
TEST_F(LaterPagesTest, RestoresCoverTheGroupsMovedByCode)
{
    ASSERT_TRUE(start());
    wxPanel_ID_P_0_Preferences_2 *dirs = frame->m_p_dirs_panel;
    select(frame->m_p_rbt_mem_warn);
    select(frame->m_p_radiobutton1);
    select(dirs->m_p_out_dir_fixed);
    dirs->m_p_out_dir_text->ChangeValue("/srv/out");
    select(frame->m_p_rdb_rats_use_user_start_date);
    press(frame->m_p_b_save);

    // Each group is moved off its saved button and the folder text is replaced, so Restore Saved
    // has real work to do. The controls that depend on a button must follow too, although no radio
    // button is clicked after the restore.
    select(frame->m_p_rbt_mem_translate);
    select(frame->m_p_radiobutton);
    select(dirs->m_p_out_dir_same_as_input);
    dirs->m_p_out_dir_text->ChangeValue("/elsewhere");
    select(frame->m_p_rdb_rats_use_first_date_var);
    press(frame->m_p_b_rest_saved);
    EXPECT_TRUE(frame->m_p_rbt_mem_warn->GetValue());
    EXPECT_TRUE(frame->m_p_radiobutton1->GetValue());
    EXPECT_TRUE(dirs->m_p_out_dir_fixed->GetValue());
    EXPECT_TRUE(dirs->m_p_out_dir_text->IsThisEnabled());
    EXPECT_EQ(dirs->m_p_out_dir_text->GetValue(), "/srv/out");
    EXPECT_TRUE(frame->m_p_rdb_rats_use_user_start_date->GetValue());
    EXPECT_TRUE(frame->m_p_datepickerctrl1->IsThisEnabled());

    press(frame->m_p_b_rest_default);
    EXPECT_TRUE(frame->m_p_rbt_mem_translate->GetValue());
    // The third different button of this group: one was saved, one was chosen afterwards and this
    // is the default, so the two restores cannot be mistaken for each other.
    EXPECT_TRUE(frame->m_p_radiobutton2->GetValue()) << "smart";
    EXPECT_TRUE(dirs->m_p_out_dir_same_as_input->GetValue());
    EXPECT_EQ(dirs->m_p_out_dir_text->GetValue(), p_app->wxs_documents_dir);
    EXPECT_TRUE(frame->m_p_rdb_rats_use_first_date_var->GetValue());
    EXPECT_FALSE(frame->m_p_datepickerctrl1->IsThisEnabled());
}

/* While an input is open the pages that shape it are locked; the first visit to a locked page
 * says why, once per opened input. */
TEST_F(LaterPagesTest, LockedPagesSayWhyOncePerInput)
{
    ASSERT_TRUE(start(true));
    // The lock is applied directly, with no file opened; 0 locks the pages and 1 frees them.
    gm_enable_option_pages(frame, 0);
    EXPECT_FALSE(frame->m_p_page_general->IsThisEnabled());
    // Its own state is off, not just its page's, so the lock reaches the controls one by one.
    EXPECT_FALSE(frame->m_p_checkbox3->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_b_save->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_b_o_help->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_page_user_interface->IsThisEnabled()) << "the program's own preferences stay open";
    EXPECT_TRUE(frame->m_p_dirs_panel->IsThisEnabled());
    EXPECT_FALSE(frame->m_p_page_sas_vl_read->IsThisEnabled()) << "the input is no SAS data set";

    // 1 means that an input is open and the reason not yet given. The first message moves it to 2,
    // which keeps the later page changes quiet: three selections, one box.
    i_input_open = 1;
    frame->m_p_treebook->SetSelection(1);
    frame->m_p_treebook->SetSelection(2);
    frame->m_p_treebook->SetSelection(16);
    ASSERT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    EXPECT_TRUE(prompts->boxes[0].text.StartsWith("You can not change settings when the input is opened."));
    EXPECT_EQ(i_input_open, 2);

    const int saved_row = i_in_format_row;
    // The SAS exception depends on the input's format row and is worked out when the lock is
    // applied, hence the second call after the row is changed.
    i_in_format_row = 48; /* SAS - V7-8 */
    gm_enable_option_pages(frame, 0);
    EXPECT_TRUE(frame->m_p_page_sas_vl_read->IsThisEnabled()) << "formats of a SAS input may still be chosen";
    i_in_format_row = saved_row;
    gm_enable_option_pages(frame, 1);
    EXPECT_TRUE(frame->m_p_checkbox3->IsThisEnabled());
    EXPECT_TRUE(frame->m_p_b_save->IsThisEnabled());
    // Set by hand above, so it is put back by hand, as the format row was, before the window is
    // taken down.
    i_input_open = 0;
}

} // namespace
