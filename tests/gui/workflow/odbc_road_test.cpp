/* odbc_road_test.cpp - the transfer road with an ODBC data source on either side (SQLite through
 * unixODBC, with configuration files of the test's own), the settings lock while an input is
 * open, the output character set chosen by region on the Encoding page, and the File menu's
 * entries following the buttons they stand for. Driven as a user
 * drives the window; SQLite's tables are read back with Python's own sqlite3 module. */
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/log_targets.h"
#include "gui/shell/odbc_panels.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/odbc_window.h"

namespace {

const char *kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
const char *kSecret = "Pw-7s;e}cret";

class OdbcRoadTest : public OdbcWindowTest {
protected:
    void SetUp() override
    {
        OdbcWindowTest::SetUp();
        if (access(kSqliteDriver, R_OK) != 0)
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        ASSERT_NO_FATAL_FAILURE(open_window(std::string("[SQLite3]\nDriver = ") + kSqliteDriver + "\nDontDLClose = 1\n",
                                            "[qxgui]\nDriver = SQLite3\nDatabase = " + work.file("road.db") + "\n"));
    }
    void TearDown() override
    {
        set_file_prompt_hook({});
        OdbcWindowTest::TearDown();
    }

    /* Runs SQL statements (each ending ";" and a line end) on the database with Python's sqlite3;
     * the rows of the last one, "a|b" a line. */
    std::string sqlite(const std::string &sql)
    {
        write_text_file(work.file("q.sql"), sql);
        write_text_file(work.file("q.py"),
                        "import sqlite3, sys\n"
                        "c = sqlite3.connect(sys.argv[1])\n"
                        "*head, last = [s for s in open(sys.argv[2], encoding='utf-8').read().split(';\\n') if s.strip()]\n"
                        "for s in head: c.execute(s)\n"
                        "for row in c.execute(last): print('|'.join(str(v) for v in row))\n"
                        "c.commit()\n");
        const std::string out = work.file("q.out");
        const std::string command = "/usr/bin/python3 '" + work.file("q.py") + "' '" + work.file("road.db") + "' '" +
                                    work.file("q.sql") + "' > '" + out + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            return "(python failed: " + read_text_file(out) + ")";
        return read_text_file(out);
    }

    /* The entry of the data source of this test in a list of sources. */
    static wxString source_entry(const wxArrayString &entries)
    {
        for (const wxString &entry : entries)
            if (entry.StartsWith("qxgui - "))
                return entry;
        return wxString();
    }
    /* Everything the program has written or kept as text: logs, settings file, controls. */
    std::string every_trace()
    {
        return std::string(frame->m_p_tctrl_log->GetValue().utf8_str()) +
               std::string(p_app->m_p_qx_LogBuffer->GetBuffer().utf8_str()) +
               std::string(p_app->m_p_qx_UserLogBuffer->GetBuffer().utf8_str()) + read_text_file(settings_file()) +
               prompts->texts();
    }

    TempFolder work;
};

/* A data source chosen as the input: its tables and views listed, one of them read and
 * transferred to a file; the password reaches the driver and nothing else. */
TEST_F(OdbcRoadTest, TableOfADataSourceToDelimitedTextKeepsThePasswordToItself)
{
    ASSERT_EQ(sqlite("CREATE TABLE people (id INTEGER, name TEXT, score REAL);\n"
                     "INSERT INTO people VALUES (1, 'Zoë', 1.5), (2, NULL, -2.25), (3, 'a;b', NULL);\n"
                     "CREATE TABLE aa_first (x INTEGER);\n"
                     "CREATE VIEW v_people AS SELECT id FROM people;\n"
                     "SELECT count(*) FROM people"),
              "3\n");
    wxPanel_ODBC_EXT_OPT *page = frame->m_p_odbc_read_panel;
    EXPECT_TRUE(page->m_p_odbc_pwd->HasFlag(wxTE_PASSWORD));
    page->m_p_odbc_uid->ChangeValue("ann");
    page->m_p_odbc_pwd->ChangeValue(kSecret);

    choose(frame->m_p_ch_cmb_itype, "ODBC Data Source");
    EXPECT_FALSE(frame->m_p_b_open->IsShown());
    EXPECT_EQ(frame->m_p_in_spec_label->GetLabel(), "ODBC Data Source:");
    const wxString entry = source_entry(frame->m_p_ch_ispec->GetStrings());
    ASSERT_FALSE(entry.empty()) << prompts->texts();
    choose(frame->m_p_ch_ispec, entry);
    ASSERT_TRUE(frame->m_p_ch_tabbox->IsShown()) << prompts->texts();
    EXPECT_EQ(frame->m_p_ch_tabbox->GetString(0), "people");
    EXPECT_EQ(frame->m_p_in_member_label->GetLabel(), "Table:");
    EXPECT_NE(frame->m_p_ch_tabbox->FindString("aa_first"), wxNOT_FOUND);
    choose(frame->m_p_ch_tabbox, "v_people");
    EXPECT_EQ(frame->m_p_in_member_label->GetLabel(), "View:");
    EXPECT_EQ(frame->m_p_ch_var_list->GetCount(), 1u) << prompts->texts();

    choose(frame->m_p_ch_tabbox, "people");
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 3u) << prompts->texts();
    choose(frame->m_p_ch_cmb_otype, "ASCII/Text - Delimited");
    browse("ID_B_OUT_SAVE", work.file("people.csv"));
    click("ID_B_GO");
    const wxString log = frame->m_p_tctrl_log->GetValue();
    EXPECT_NE(log.Find("Finished... 3 cases  and 3 variables were transferred"), wxNOT_FOUND) << log;
    EXPECT_NE(log.Find(entry + " - Table: people"), wxNOT_FOUND) << log;
    EXPECT_EQ(read_text_file(work.file("people.csv")),
              "\"id\",\"name\",\"score\"\n1,\"Zoë\",1.5\n2,,-2.25\n3,\"a;b\",\n");

    /* The completed connection string is kept without the password; no trace holds it. */
    EXPECT_STREQ(QX_DBGetParm(p_app->i_env_handle, QXS_INPUT, QXP_USER), "ann");
    const char *connection = QX_DBGetParm(p_app->i_env_handle, QXS_INPUT, QXP_CONNSTR);
    ASSERT_NE(connection, nullptr);
    EXPECT_NE(std::string(connection).find("DSN=qxgui"), std::string::npos) << connection;
    EXPECT_EQ(std::string(connection).find("7s;e"), std::string::npos) << connection;
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    EXPECT_EQ(every_trace().find("7s;e"), std::string::npos);
}

/* A file transferred into a table of a data source: the table named after the input, blanks
 * made '_', the rows arriving intact; an existing table is replaced only when the user says so. */
TEST_F(OdbcRoadTest, DelimitedFileToATableAndTheExistingTableQuestion)
{
    write_text_file(work.file("my data.csv"), "id,name,when\n1,Zoë,2024-02-29\n2,,1900-01-01\n3,\"x,y\",\n");
    frame->m_p_odbc_write_panel->m_p_odbc_pwd->ChangeValue(kSecret);
    open_input("ASCII/Text - Delimited", work.file("my data.csv"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 3u) << prompts->texts();
    choose(frame->m_p_ch_cmb_otype, "ODBC Data Source");
    EXPECT_FALSE(frame->m_p_b_out_save->IsShown());
    EXPECT_TRUE(frame->m_p_textctrl11->IsShown());
    EXPECT_EQ(frame->m_p_textctrl11->GetValue(), "my_data");
    EXPECT_NE(prompts->texts().find("The table name: 'my data' has blanks, they will be replaced by '_'."),
              std::string::npos)
        << prompts->texts();
    const wxString entry = source_entry(frame->m_p_ch_ospec->GetStrings());
    ASSERT_FALSE(entry.empty()) << prompts->texts();
    frame->m_p_ch_ospec->SetValue(entry);
    click("ID_B_GO");
    EXPECT_NE(frame->m_p_tctrl_log->GetValue().Find("Finished... 3 cases"), wxNOT_FOUND)
        << frame->m_p_tctrl_log->GetValue() << prompts->texts();
    EXPECT_EQ(sqlite("SELECT id, name, \"when\" FROM my_data ORDER BY id"),
              "1|Zoë|2024-02-29\n2||1900-01-01\n3|x,y|None\n");

    /* The same again, the question answered "no": the table as it was. */
    sqlite("INSERT INTO my_data (id) VALUES (99);\nSELECT 1");
    click("ID_B_RESET");
    open_input("ASCII/Text - Delimited", work.file("my data.csv"));
    choose(frame->m_p_ch_cmb_otype, "ODBC Data Source");
    frame->m_p_ch_ospec->SetValue(entry);
    prompts->boxes.clear();
    prompts->answer = wxNO;
    click("ID_B_GO");
    EXPECT_NE(frame->m_p_tctrl_log->GetValue().Find("Transfer Cancelled"), wxNOT_FOUND) << prompts->texts();
    EXPECT_EQ(sqlite("SELECT count(*), max(id) FROM my_data"), "4|99\n");
    EXPECT_EQ(every_trace().find("7s;e"), std::string::npos);
}

/* While an input is open the pages that shape the transfer are locked and say why once; Reset
 * frees them with every control as its page's rules had it. */
TEST_F(OdbcRoadTest, OptionPagesLockedWhileAnInputIsOpenAndFreeAfterReset)
{
    write_text_file(work.file("in.csv"), "a,b\n1,2\n");
    EXPECT_FALSE(frame->m_p_tctrl_opt_ar_delim->IsThisEnabled()) << "no custom delimiter chosen";
    EXPECT_TRUE(frame->m_p_page_general->IsEnabled());
    open_input("ASCII/Text - Delimited", work.file("in.csv"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    EXPECT_FALSE(frame->m_p_page_general->IsEnabled());
    EXPECT_FALSE(frame->m_p_p_o_encoding1->IsEnabled());
    EXPECT_FALSE(frame->m_p_b_rest_default->IsEnabled());
    EXPECT_TRUE(frame->m_p_page_user_interface->IsEnabled());

    prompts->boxes.clear();
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    for (int visit = 0; visit < 2; visit++) {
        frame->m_p_treebook->SetSelection(0);
        frame->m_p_treebook->SetSelection(frame->m_p_treebook->FindPage(frame->m_p_page_ascii_read));
    }
    EXPECT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);

    click("ID_B_RESET");
    EXPECT_TRUE(frame->m_p_page_general->IsEnabled());
    EXPECT_TRUE(frame->m_p_b_rest_default->IsEnabled());
    EXPECT_TRUE(frame->m_p_checkbox3->IsEnabled());
    EXPECT_FALSE(frame->m_p_tctrl_opt_ar_delim->IsThisEnabled()) << "its page's rule holds again";

    /* Another input: locked again, and it says so once more. */
    open_input("ASCII/Text - Delimited", work.file("in.csv"));
    EXPECT_FALSE(frame->m_p_page_general->IsEnabled());
    prompts->boxes.clear();
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    frame->m_p_treebook->SetSelection(0);
    frame->m_p_treebook->SetSelection(frame->m_p_treebook->FindPage(frame->m_p_page_ascii_read));
    EXPECT_EQ(prompts->boxes.size(), 1u) << prompts->texts();
}

/* The output written in the character set chosen by region on the Encoding page. */
TEST_F(OdbcRoadTest, OutputCharacterSetChosenByRegion)
{
    write_text_file(work.file("words.csv"), "id,word\n1,Привет\n");
    frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
    frame->m_p_ch_def_output_enc->SetValue(false);
    wxCommandEvent box(wxEVT_CHECKBOX, frame->m_p_ch_def_output_enc->GetId());
    box.SetEventObject(frame->m_p_ch_def_output_enc);
    box.SetInt(0);
    frame->m_p_ch_def_output_enc->ProcessWindowEvent(box);
    choose(frame->m_p_ch_out_reg, "East European");
    choose(frame->m_p_ch_out_ch_set, "Cyrillic (KOI8-R)");
    frame->m_p_n_main->SetSelection(PAGE_TRANSFER);

    open_input("ASCII/Text - Delimited", work.file("words.csv"));
    choose(frame->m_p_ch_cmb_otype, "ASCII/Text - Delimited");
    browse("ID_B_OUT_SAVE", work.file("koi8.csv"));
    click("ID_B_GO");
    EXPECT_NE(frame->m_p_tctrl_log->GetValue().Find("Finished... 1 cases"), wxNOT_FOUND)
        << frame->m_p_tctrl_log->GetValue() << prompts->texts();
    EXPECT_EQ(read_text_file(work.file("koi8.csv")), "\"id\",\"word\"\n1,\"\xF0\xD2\xC9\xD7\xC5\xD4\"\n");
    EXPECT_EQ(frame->m_p_out_encoding->GetLabel(), "KOI8-R");
}

/* With a File menu on the window, each entry has the state of its button at every step: the two
 * "Browse" entries are off while their side is a data source (the button is not there). */
TEST_F(OdbcRoadTest, FileMenuEntriesFollowTheirButtons)
{
    auto *bar = new wxMenuBar;
    auto *file = new wxMenu;
    file->Append(ID_MENU_OPEN_INPUT, "&Open input file\tCtrl+O");
    file->Append(ID_MENU_SELECT_OUTPUT, "&Select output file\tCtrl+S");
    file->Append(ID_MENU_VIEWER, "Viewer");
    file->Append(ID_MENU_TRANSFER, "&Transfer\tCtrl+T");
    file->Append(ID_MENU_RESET, "&Reset\tCtrl+R");
    bar->Append(file, "&File");
    frame->SetMenuBar(bar);
    frame->m_p_file_menu = file;
    const struct {
        int id;
        const char *button;
    } twins[] = {{ID_MENU_OPEN_INPUT, "ID_B_OPEN"},
                 {ID_MENU_SELECT_OUTPUT, "ID_B_OUT_SAVE"},
                 {ID_MENU_VIEWER, "ID_B_DVIEW"},
                 {ID_MENU_TRANSFER, "ID_B_GO"},
                 {ID_MENU_RESET, "ID_B_RESET"}};
    /* "on" or "off" for each entry in the order above, and the same for the buttons. */
    auto states = [&] {
        std::string entries, buttons;
        for (const auto &twin : twins) {
            const wxWindow *button = frame->FindWindow(twin.button);
            entries += file->IsEnabled(twin.id) ? "on " : "off ";
            buttons += button != nullptr && button->IsShown() && button->IsThisEnabled() ? "on " : "off ";
        }
        return std::make_pair(entries, buttons);
    };
    write_text_file(work.file("in.csv"), "a,b\n1,2\n");
    const struct {
        const char *step;
        std::function<void()> run;
        const char *expected; /* open, output, viewer, transfer, reset */
    } steps[] = {
        {"a file input format", [&] { choose(frame->m_p_ch_cmb_itype, "ASCII/Text - Delimited"); }, nullptr},
        {"a file read", [&] { browse("ID_B_OPEN", work.file("in.csv")); }, nullptr},
        {"a data source as the output", [&] { choose(frame->m_p_ch_cmb_otype, "ODBC Data Source"); },
         "on off on on on "},
        {"a file output again", [&] { choose(frame->m_p_ch_cmb_otype, "ASCII/Text - Delimited"); },
         "on on on on on "},
        {"the transfer", [&] {
             browse("ID_B_OUT_SAVE", work.file("out.csv"));
             click("ID_B_GO");
         }, nullptr},
        {"Reset", [&] { click("ID_B_RESET"); }, nullptr},
        {"a data source as the input", [&] { choose(frame->m_p_ch_cmb_itype, "ODBC Data Source"); }, nullptr},
    };
    for (const auto &step : steps) {
        step.run();
        const auto [entries, buttons] = states();
        EXPECT_EQ(entries, buttons) << "after " << step.step << prompts->texts();
        if (step.expected != nullptr) {
            EXPECT_EQ(entries, step.expected) << "after " << step.step;
        }
    }
    EXPECT_FALSE(file->IsEnabled(ID_MENU_OPEN_INPUT)) << "a data source is not browsed for";
    EXPECT_TRUE(file_exists(work.file("out.csv"))) << prompts->texts();
    frame->m_p_file_menu = nullptr;
    frame->SetMenuBar(nullptr);
    delete bar;
}

} // namespace
