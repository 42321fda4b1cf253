/* transfer_outputs_test.cpp - what the option pages ask of an output, seen in the file written:
 * the name and label rows of a worksheet, the row labels of a gretl file, value labels from a
 * SAS formats catalogue and the members of a formats library; and the outputs the window offers,
 * which are the ones the engine writes, also on a first start. */
#include <readstat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/prompts.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/format_catalogue.h"
#include "tests/gui/support/gui_test.h"
#include "tests/gui/support/window_road.h"

namespace {

/* What /usr/bin/python3 prints for script (its standard output). */
std::string python(const std::string &script, const std::string &folder)
{
    // Script and output have fixed names in folder, so a second call there replaces both files of
    // the first.
    write_text_file(folder + "/check.py", script);
    const std::string out = folder + "/check.out";
    // Without this an answer left by an earlier call could pass for this one if the shell did not
    // get as far as opening the file.
    std::remove(out.c_str());
    // The single quotes keep blanks in folder together, so the path itself must hold no single
    // quote. Errors go to the same file as the output, so a Python traceback shows up in the
    // message of the failing check.
    const std::string command = "/usr/bin/python3 '" + folder + "/check.py' >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    // The prefix makes an exact comparison fail after a bad exit status even if the expected text
    // was printed before it.
    return (status == 0 ? "" : "(python failed) ") + read_text_file(out);
}

ssize_t write_bytes(const void *data, size_t len, void *ctx)
{
    // readstat hands back as ctx the stream given to its begin call. A short write is turned into
    // -1, so that it counts as an error and not as fewer bytes.
    return std::fwrite(data, 1, len, static_cast<std::FILE *>(ctx)) == len ? static_cast<ssize_t>(len) : -1;
}

/* A SAS data set whose variable "answer" names the format YESNO and "other" none. */
void write_formatted_data_set(const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this function; the test that called it goes on and fails
    // later, at the step that needs the file.
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, write_bytes);
    readstat_variable_t *answer = readstat_add_variable(w, "answer", READSTAT_TYPE_DOUBLE, 8);
    // The format is written with its closing dot here, while the label sets it is matched with are
    // named YESNO without one.
    readstat_variable_set_format(answer, "YESNO.");
    readstat_variable_t *other = readstat_add_variable(w, "other", READSTAT_TYPE_DOUBLE, 8);
    // The row count is promised before the rows come: 3 has to equal the number of values in the
    // loop below, or readstat_end_writing reports a mismatch.
    ASSERT_EQ(readstat_begin_writing_sas7bdat(w, out, 3), READSTAT_OK);
    for (double v : {1.0, 2.0, 1.0}) {
        readstat_begin_row(w);
        readstat_insert_double_value(w, answer, v);
        readstat_insert_double_value(w, other, v * 10);
        readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    // readstat leaves the stream open. The last buffered bytes reach the file only with this
    // close, so the engine may open the path only after the function has returned.
    std::fclose(out);
}

/* A formats catalogue with YESNO (1 Yes, 2 No). */
void write_catalogue(const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, write_bytes);
    readstat_label_set_t *yn = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, "YESNO");
    readstat_label_double_value(yn, 1, "Yes");
    readstat_label_double_value(yn, 2, "No");
    ASSERT_EQ(readstat_begin_writing_sas7bcat(w, out), READSTAT_OK);
    // A catalogue has label sets and no rows, so the end follows the beginning directly.
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

/* A transport library whose one member MYFMTS is a data set of formats with YESNO. */
void write_formats_library(const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, write_bytes);
    // This is the name the member list of the window has to show later.
    readstat_writer_set_table_name(w, "MYFMTS");
    std::vector<readstat_variable_t *> vars;
    // The columns are those of a data set of formats as SAS lays it out. Every text below has to
    // fit the width of 16.
    for (const char *name : {"FMTNAME", "START", "END", "LABEL", "TYPE"})
        vars.push_back(readstat_add_variable(w, name, READSTAT_TYPE_STRING, 16));
    // A row gives the label of the range START to END; with both ends equal it is a single value.
    // The two rows say 1 is Yes and 2 is No, the same as write_catalogue, so both sources can be
    // checked against the same result. TYPE N is a numeric format.
    const std::vector<std::vector<const char *>> rows = {{"YESNO", "1", "1", "Yes", "N"}, {"YESNO", "2", "2", "No", "N"}};
    ASSERT_EQ(readstat_begin_writing_xport(w, out, static_cast<long>(rows.size())), READSTAT_OK);
    for (const auto &row : rows) {
        readstat_begin_row(w);
        // Texts and variables are paired by position, so a row needs five texts in the order of
        // the names above.
        for (size_t c = 0; c < vars.size(); c++)
            readstat_insert_string_value(w, vars[c], row[c]);
        readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

// Fixture with the window on screen and a temporary folder for inputs, outputs and check scripts.
// A test sets options through on_options_tab, opens an input, chooses an output and presses
// ID_B_GO; it then looks for the finishing line in the log and has the written file read by
// something other than the engine.
class TransferOutputsTest : public WindowRoadTest {
protected:
    void SetUp() override
    {
        WindowRoadTest::SetUp();
        // A fatal failure in SetUp skips the body of the test, so no test works with a frame that
        // did not start; TearDown still runs.
        ASSERT_TRUE(start(true));
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // The hook is no member of the fixture and would otherwise outlive the test that set it.
        set_file_prompt_hook({});
        WindowRoadTest::TearDown();
    }
    /* Options are changed on the Options tab; leaving it hands them on. */
    void on_options_tab(const std::function<void()> &change)
    {
        // SetSelection sends the notebook's page events, which ChangeSelection would not do. The
        // second call is therefore what makes the window take over the changed options.
        frame->m_p_n_main->SetSelection(PAGE_OPTIONS);
        change();
        frame->m_p_n_main->SetSelection(PAGE_TRANSFER);
    }
    wxString log_tab() const { return frame->m_p_tctrl_log->GetValue(); }
    // This searches the whole text of the log tab, not just the lines of the latest transfer.
    bool finished() const { return log_tab().Find("Finished... ") != wxNOT_FOUND; }

    TempFolder work;
};

TEST_F(TransferOutputsTest, WorksheetNameAndLabelRowsAsTheWorksheetsPageSays)
{
    on_options_tab([&] {
        check(frame->m_p_chkb_wks_wr_vnames, true);
        check(frame->m_p_chkb_wks_wr_vlabs_to_sec_row, true);
    });
    const std::string input = std::string(QX_ENGINE_CORPUS) + "/spss/electric.sav";
    open_input("SPSS Data File", input);
    ASSERT_GT(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    const wxString first = frame->m_p_ch_var_list->GetString(0);
    const wxString label = wxString::FromUTF8(QX_GetVarLabel(p_app->i_env_handle, 0));
    // An input without a label would make the check of the second row meaningless, so the test
    // stops here.
    ASSERT_FALSE(label.empty());
    choose_output("Excel 2007", work.file("rows.xlsx"));
    click("ID_B_GO");
    ASSERT_TRUE(finished()) << log_tab() << prompts->texts();
    const std::string xlsx = python("import openpyxl\n"
                                    "ws = openpyxl.load_workbook('" + work.file("rows.xlsx") + "').active\n"
                                    "rows = list(ws.iter_rows(values_only=True))\n"
                                    "print(rows[0][0]); print(rows[1][0]); print(isinstance(rows[2][0], (int, float)))\n",
                                    work.path());
    // Only the first column is printed. Rows 0 and 1 are texts and row 2 is the first record,
    // whose number makes Python print True.
    EXPECT_EQ(xlsx, (first + "\n" + label + "\n").ToStdString() + "True\n") << "names, labels, then the records";

    /* Without the name row the first row holds the first record. */
    click("ID_B_RESET");
    on_options_tab([&] {
        check(frame->m_p_chkb_wks_wr_vnames, false);
        check(frame->m_p_chkb_wks_wr_vlabs_to_sec_row, false);
    });
    write_text_file(work.file("small.csv"), "id,name\n7,seven\n8,eight\n");
    open_input("ASCII/Text - Delimited", work.file("small.csv"));
    choose_output("Open Document SS", work.file("plain.ods"));
    click("ID_B_GO");
    ASSERT_TRUE(finished()) << log_tab() << prompts->texts();
    // header=None keeps pandas from taking the first row as column names; a name row written by
    // mistake would come out as ['id', 'name'] in front of the records.
    const std::string ods = python("import pandas\n"
                                   "d = pandas.read_excel('" + work.file("plain.ods") + "', engine='odf', header=None)\n"
                                   "print(d.values.tolist())\n",
                                   work.path());
    EXPECT_EQ(ods, "[[7, 'seven'], [8, 'eight']]\n");
}

TEST_F(TransferOutputsTest, GretlRowLabelsFromTheSelectedVariable)
{
    write_text_file(work.file("towns.csv"), "id,city,code\n1,Oslo,A1\n2,Rome,B2\n");
    open_input("ASCII/Text - Delimited", work.file("towns.csv"));
    choose_output("gretl", work.file("towns.gdt"));
    wxChoice *labels = frame->m_p_ch_opt_gretl_out_var_name;
    // id holds numbers and is left out, so item numbers here are not variable numbers: code is
    // item 1 although it is the third variable.
    ASSERT_EQ(labels->GetCount(), 2u) << "the string variables";
    EXPECT_EQ(labels->GetString(0), "city");
    EXPECT_EQ(labels->GetString(1), "code");
    on_options_tab([&] {
        select(frame->m_p_rdb_gretl_use_selected);
        ASSERT_TRUE(labels->IsEnabled());
        labels->SetSelection(1);
    });
    click("ID_B_GO");
    ASSERT_TRUE(finished()) << log_tab() << prompts->texts();
    const std::string gdt = read_text_file(work.file("towns.gdt"));
    EXPECT_NE(gdt.find("label=\"A1\""), std::string::npos) << gdt;
    EXPECT_NE(gdt.find("label=\"B2\""), std::string::npos) << gdt;
    EXPECT_NE(gdt.find("name=\"city\""), std::string::npos) << gdt;
    EXPECT_EQ(gdt.find("name=\"code\""), std::string::npos) << "the label variable is no series: " << gdt;
}

TEST_F(TransferOutputsTest, SasFormatsCatalogueGivesTheValueLabelsOfTheOutput)
{
    write_formatted_data_set(work.file("survey.sas7bdat"));
    // The name and the folder matter: the option below looks for formats.sas7bcat beside the
    // input.
    write_catalogue(work.file("formats.sas7bcat"));
    // The source is set before the input is opened, because the labels are read together with the
    // input; the check of QX_AreValueLabelsPresent comes before any transfer.
    on_options_tab([&] { choose(frame->m_p_ch_sas_formats, 1); });
    EXPECT_EQ(frame->m_p_textctrl_sas_fmt->GetValue(), "%ipath%/formats.sas7bcat");
    open_input("SAS", work.file("survey.sas7bdat"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    EXPECT_NE(QX_AreValueLabelsPresent(p_app->i_env_handle), 0);
    choose_output("Stata (Standard)", work.file("survey.dta"));
    click("ID_B_GO");
    ASSERT_TRUE(finished()) << log_tab() << prompts->texts();
    // pandas gives a dictionary for each label set of the Stata file. The check looks only for the
    // dictionary, so the name the set gets in the output is left open.
    const std::string labels = python("import pandas\n"
                                      "r = pandas.io.stata.StataReader('" + work.file("survey.dta") + "')\n"
                                      "r.read(); print(sorted(r.value_labels().items()))\n",
                                      work.path());
    EXPECT_NE(labels.find("{1: 'Yes', 2: 'No'}"), std::string::npos) << labels;

    /* A catalogue that is not there stops the reading with the engine's word for it. */
    click("ID_B_RESET");
    // Emptied so that the texts checked below can come only from the reading that follows.
    prompts->boxes.clear();
    std::remove(work.file("formats.sas7bcat").c_str());
    prompts->answer = wxNO;
    open_input("SAS", work.file("survey.sas7bdat"));
    EXPECT_EQ(frame->m_p_ch_var_list->GetCount(), 0u);
    EXPECT_NE(prompts->texts().find("formats.sas7bcat"), std::string::npos) << prompts->texts();
}

TEST_F(TransferOutputsTest, ReadLibraryListsTheMembersOfATransportLibrary)
{
    const std::string library = std::string(QX_ENGINE_CORPUS) + "/xport/paxraw_d_short+SSHSV1_A.xpt";
    on_options_tab([&] {
        choose(frame->m_p_ch_sas_formats, 5);
        check(frame->m_p_ch_use__def_names, false);
        // ChangeValue sends no text event, so the button's handler has to take the path from the
        // control itself.
        frame->m_p_textctrl_sas_fmt->ChangeValue(wxString::FromUTF8(library));
        click("ID_B_READ_MEMBER");
    });
    wxChoice *members = frame->m_p_ch_sas_lib_member;
    ASSERT_EQ(members->GetCount(), 2u) << prompts->texts();
    // After reading, the first member is already selected, without a choice by the user.
    EXPECT_EQ(members->GetStringSelection(), members->GetString(0));
    EXPECT_TRUE(members->IsEnabled());
    EXPECT_NE(members->FindString("SSHSV1_A"), wxNOT_FOUND);

    /* A library that is not there: the box, and an empty, disabled list. */
    prompts->boxes.clear();
    on_options_tab([&] {
        frame->m_p_textctrl_sas_fmt->ChangeValue(work.file("none.tpt"));
        click("ID_B_READ_MEMBER");
    });
    EXPECT_NE(prompts->texts().find("SAS Transport library " + work.file("none.tpt") + " was not read."),
              std::string::npos)
        << prompts->texts();
    // The two members of the library read before must not stay in the list after the failure.
    EXPECT_EQ(members->GetCount(), 0u);
    EXPECT_FALSE(members->IsEnabled());

    /* A library of formats: without a member chosen the transfer is refused; with the member
     * read and chosen the output has the library's value labels. */
    write_formatted_data_set(work.file("survey.sas7bdat"));
    write_formats_library(work.file("survey.tpt"));
    // The placeholders are filled in from the input: survey.sas7bdat in the work folder gives
    // survey.tpt in the same folder, the library written above.
    on_options_tab([&] { frame->m_p_textctrl_sas_fmt->ChangeValue("%ipath%/%iname%.tpt"); });
    // The input opens although no member is chosen yet; the refusal comes only with the transfer.
    open_input("SAS", work.file("survey.sas7bdat"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 2u) << prompts->texts();
    choose_output("Stata (Standard)", work.file("survey.dta"));
    prompts->boxes.clear();
    click("ID_B_GO");
    EXPECT_NE(prompts->texts().find("Please select the name of the catalog or dataset, containing UDF."), std::string::npos)
        << prompts->texts();
    EXPECT_FALSE(file_exists(work.file("survey.dta")));
    // With the input open the placeholders have values, so the same button now finds the library.
    on_options_tab([&] { click("ID_B_READ_MEMBER"); });
    ASSERT_EQ(members->GetCount(), 1u) << prompts->texts();
    EXPECT_EQ(members->GetStringSelection(), "MYFMTS");
    click("ID_B_GO");
    ASSERT_TRUE(finished()) << log_tab() << prompts->texts();
    const std::string labels = python("import pandas\n"
                                      "r = pandas.io.stata.StataReader('" + work.file("survey.dta") + "')\n"
                                      "r.read(); print(sorted(r.value_labels().items()))\n",
                                      work.path());
    EXPECT_NE(labels.find("{1: 'Yes', 2: 'No'}"), std::string::npos) << labels;
}

/* Formats this version does not read say so where the user asks for them: a CPORT library as
 * the input or as the library of value labels, a RATS file as the input; RATS is never offered
 * as an output. The engine refuses such a file before reading it, so the file only needs the
 * opening of the kind it claims to be. */
TEST_F(TransferOutputsTest, FormatsWithoutADriverSaySoInTheWindow)
{
    const std::string library = work.file("lib.qxc");
    write_text_file(library, "**COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED********\n");
    write_text_file(work.file("series.rat"), "RATS");
    write_text_file(work.file("plain.csv"), "a\n1\n");
    const struct {
        const char *format;
        std::string path;
        const char *says;
    } inputs[] = {{"SAS CPORT", library, "SAS Transport file (CPORT) is not supported"},
                  {"RATS", work.file("series.rat"), "RATS is not supported"}};
    for (const auto &in : inputs) {
        prompts->boxes.clear();
        open_input(in.format, in.path);
        EXPECT_NE(prompts->texts().find(in.says), std::string::npos) << in.format << ": " << prompts->texts();
        EXPECT_EQ(frame->m_p_ch_var_list->GetCount(), 0u) << in.format;
        EXPECT_FALSE(frame->m_p_b_go->IsEnabled()) << in.format;
        EXPECT_EQ(frame->m_p_ch_cmb_otype->FindString("RATS"), wxNOT_FOUND) << "after " << in.format;
    }
    // An input that can be read closes the round, so that the missing RATS entry is also seen
    // where a transfer would be possible.
    open_input("ASCII/Text - Delimited", work.file("plain.csv"));
    ASSERT_EQ(frame->m_p_ch_var_list->GetCount(), 1u) << prompts->texts();
    EXPECT_EQ(frame->m_p_ch_cmb_otype->FindString("RATS"), wxNOT_FOUND);
    click("ID_B_RESET");

    /* The library of value labels: a catalog or a data set of a CPORT library. */
    for (int source : {2, 4}) {
        prompts->boxes.clear();
        on_options_tab([&] {
            choose(frame->m_p_ch_sas_formats, source);
            check(frame->m_p_ch_use__def_names, false);
            frame->m_p_textctrl_sas_fmt->ChangeValue(wxString::FromUTF8(library));
            click("ID_B_READ_MEMBER");
        });
        EXPECT_NE(prompts->texts().find("SAS CPORT library " + library +
                                        " was not read.\nSAS Transport file (CPORT) is not supported"),
                  std::string::npos)
            << source << ": " << prompts->texts();
        EXPECT_EQ(frame->m_p_ch_sas_lib_member->GetCount(), 0u);
        EXPECT_FALSE(frame->m_p_ch_sas_lib_member->IsEnabled());
    }
}

/* Every output offered is one the engine writes; on a first start the one shown transfers. */
TEST_F(TransferOutputsTest, FirstStartOffersOnlyOutputsTheEngineWrites)
{
    wxChoice *outputs = frame->m_p_ch_cmb_otype;
    ASSERT_GT(outputs->GetCount(), 0u);
    ASSERT_NE(outputs->GetSelection(), wxNOT_FOUND);
    // out_choice_rows leads from an item of the choice to its row in gui_format_table. The two
    // numbers need not agree, so the item number must not be used on the table directly. The
    // engine answers with a set of bits, of which only the one for writing is asked.
    for (unsigned i = 0; i < outputs->GetCount(); i++)
        EXPECT_TRUE(QX_EngineControl(0, QXC_FORMAT_SUPPORT, gui_format_table[out_choice_rows[i]].engine_code, 0) &
                    QXFS_WRITE)
            << outputs->GetString(i);
    // The loop looks only at what is offered; this checks that a format is really left out.
    EXPECT_EQ(outputs->FindString("Access - Version 2"), wxNOT_FOUND);

    write_text_file(work.file("first.csv"), "a,b\n1,x\n2,y\n");
    open_input("ASCII/Text - Delimited", work.file("first.csv"));
    // Taken after the input is open and not chosen by the test: it is the output a user would get
    // by pressing Transfer straight away.
    const wxString shown = outputs->GetStringSelection();
    ASSERT_FALSE(shown.empty());
    // The extension belongs to no particular format, as the test does not know beforehand which
    // one is shown.
    browse("ID_B_OUT_SAVE", work.file("first.out"));
    click("ID_B_GO");
    EXPECT_TRUE(finished()) << shown << ": " << log_tab() << prompts->texts();
    EXPECT_TRUE(file_exists(work.file("first.out"))) << shown;
}

} // namespace
