/* data_viewer_test.cpp - the data viewer over real delimited files: the first screen at once,
 * the rest counted in batches by its timer, the last record of a 1,000,000-record file reached
 * with a few pages held, go-to, Stop, the where expression and the selection, missing values,
 * and the texts of its two tips. */
#include <cstdio>
#include <string>

#include <wx/button.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/testing.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/v1app.h"
#include "gui/tools/data_pages.h"
#include "gui/tools/data_viewer.h"
#include "gui/workflow/option_bindings.h"
#include "tests/gui/support/gui_test.h"

namespace {

class DataViewerTest : public ProgramTest {
protected:
    void TearDown() override
    {
        if (env > 0) {
            QX_CloseFiles(env);
            QX_CloseEnvironment(env);
        }
        ProgramTest::TearDown();
    }
    /* The file's dictionary read in a fresh environment. */
    int open(const std::string &path)
    {
        static transfer_settings settings;
        env = QX_OpenEnvironment();
        QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_INPUT);
        EXPECT_EQ(QX_OpenInputFile(env, QXF_DELIMITED, path.c_str()), 0);
        EXPECT_GT(QX_ReadDict(env), 0);
        return env;
    }
    std::string big_file(long rows)
    {
        const std::string path = work.file("big" + std::to_string(rows) + ".csv");
        FILE *f = std::fopen(path.c_str(), "w");
        std::fputs("id,twice,name\n", f);
        for (long i = 1; i <= rows; i++)
            std::fprintf(f, "%ld,%ld,n%ld\n", i, 2 * i, i);
        std::fclose(f);
        return path;
    }
    bool read_all(QX_Data_Viewer &viewer)
    {
        return PumpUntil([&] { return viewer.reading_over == 1; }, 60000);
    }
    std::string cell(QX_Data_Viewer &viewer, int row, int col)
    {
        return std::string(viewer.m_p_data_grid->GetCellValue(row, col).utf8_str());
    }
    int env = 0;
    TempFolder work;
};

} // namespace

TEST_F(DataViewerTest, MillionRecordsFirstScreenAtOnceEndReachedWithFewPagesHeld)
{
    ASSERT_TRUE(start());
    const std::string path = big_file(1000000);
    QX_Data_Viewer viewer(frame, open(path), "");
    /* Before any timer tick: the first records are there. */
    EXPECT_EQ(viewer.m_p_data_grid->GetNumberRows(), 20);
    EXPECT_EQ(viewer.m_p_data_grid->GetNumberCols(), 3);
    EXPECT_EQ(viewer.m_p_data_grid->GetColLabelValue(2), "name");
    EXPECT_EQ(cell(viewer, 0, 0), "1");
    EXPECT_EQ(cell(viewer, 19, 2), "n20");
    EXPECT_EQ(viewer.i_data_ready, 1);
    viewer.Show();
    ASSERT_TRUE(read_all(viewer));
    EXPECT_EQ(viewer.m_p_data_grid->GetNumberRows(), 1000000);
    EXPECT_EQ(viewer.m_p_statusbar2->GetStatusText(0), "Records: 1000000");
    EXPECT_EQ(viewer.m_p_statusbar2->GetStatusText(2), "Data have been read successfully");
    EXPECT_TRUE(viewer.m_p_b_go_to_rec->IsEnabled());
    EXPECT_FALSE(viewer.m_p_b_stop_viewer->IsEnabled());
    /* To the end, back to the start, the middle: each value right, a few pages held. */
    viewer.m_p_spinctrl2->SetValue(1000000);
    viewer.go_to_row();
    EXPECT_EQ(viewer.m_p_data_grid->GetGridCursorRow(), 999999);
    Flush();
    EXPECT_EQ(cell(viewer, 999999, 1), "2000000");
    EXPECT_EQ(cell(viewer, 0, 2), "n1");
    EXPECT_EQ(cell(viewer, 500000, 0), "500001");
    EXPECT_EQ(cell(viewer, 999998, 2), "n999999");
    EXPECT_LE(viewer.pages->pages_held(), 6u);
    viewer.Close();
}

TEST_F(DataViewerTest, StopKeepsWhatWasCountedAndGoToZeroSelectsNothing)
{
    ASSERT_TRUE(start());
    QX_Data_Viewer viewer(frame, open(big_file(300000)), "");
    viewer.Show();
    ASSERT_TRUE(PumpUntil([&] { return viewer.m_p_b_stop_viewer->IsEnabled(); }));
    wxCommandEvent stop(wxEVT_BUTTON, viewer.m_p_b_stop_viewer->GetId());
    viewer.m_p_b_stop_viewer->ProcessWindowEvent(stop);
    ASSERT_TRUE(read_all(viewer));
    EXPECT_EQ(viewer.m_p_statusbar2->GetStatusText(2), "Reading was stopped by user");
    const int rows = viewer.m_p_data_grid->GetNumberRows();
    EXPECT_GE(rows, 20);
    EXPECT_LT(rows, 300000);
    EXPECT_EQ(cell(viewer, rows - 1, 0), std::to_string(rows));
    viewer.m_p_spinctrl2->SetValue(0);
    viewer.go_to_row();
    EXPECT_FALSE(viewer.m_p_data_grid->IsSelection());
    viewer.Close();
}

TEST_F(DataViewerTest, WhereSelectionMissingValuesAndTips)
{
    ASSERT_TRUE(start());
    write_text_file(work.file("small.csv"),
                    "id,score,note\n1,2.5,short\n2,,a rather long note that goes on\n3,7,x\n4,1,y\n");
    const int e = open(work.file("small.csv"));
    QX_SetVarSelect(e, 1, 0);
    QX_SetVarSelect(e, 1, 1);
    QX_SetVarSelect(e, 0, 0); /* id deselected: its neighbours close up */
    QX_Data_Viewer viewer(frame, e, "where id >= 2");
    viewer.Show();
    ASSERT_TRUE(read_all(viewer));
    ASSERT_EQ(viewer.m_p_data_grid->GetNumberCols(), 2);
    ASSERT_EQ(viewer.m_p_data_grid->GetNumberRows(), 3);
    EXPECT_EQ(viewer.m_p_data_grid->GetColLabelValue(0), "score");
    EXPECT_EQ(cell(viewer, 0, 0), ".");
    EXPECT_EQ(cell(viewer, 1, 1), "x");
    EXPECT_TRUE(viewer.m_p_data_grid->label_tip_text(1).StartsWith("VAR_NAME ::note\nVAR_TYPE ::STRING\nVAR_LABEL::"))
        << viewer.m_p_data_grid->label_tip_text(1);
    EXPECT_TRUE(viewer.m_p_data_grid->label_tip_text(0).Contains("VAR_TYPE ::NUMBER"));
    gui_option_by_name("long-string-viewer-len-limit")->value = 6;
    EXPECT_EQ(viewer.m_p_data_grid->cell_tip_text(0, 1), "a rath");
    EXPECT_EQ(viewer.m_p_data_grid->cell_tip_text(2, 1), "y");
    gui_option_by_name("long-string-viewer-len-limit")->value = 32767;
    /* Moving the cursor opens the cell tip with the whole text. */
    viewer.m_p_data_grid->SetGridCursor(0, 1);
    EXPECT_EQ(viewer.m_p_data_grid->last_tip, "a rather long note that goes on");
    viewer.Close();
}

namespace {

/* The modal viewer as the View button shows it: read to the end, then closed. */
class ExpectViewer : public wxExpectModalBase<QX_Data_Viewer, ExpectViewer> {
public:
    explicit ExpectViewer(long *rows) : rows_(rows) {}

protected:
    int OnInvoked(QX_Data_Viewer *viewer) const override
    {
        EXPECT_TRUE(PumpUntil([&] { return viewer->reading_over == 1; }, 20000));
        *rows_ = viewer->rows();
        return 5100;
    }

private:
    long *rows_;
};

} // namespace

TEST_F(DataViewerTest, ViewButtonShowsTheWindowsInputModally)
{
    ASSERT_TRUE(start());
    write_text_file(work.file("v.csv"), "a,b\n1,x\n2,y\n3,z\n");
    static transfer_settings settings;
    const int e = p_app->i_env_handle;
    QX_SetTransferSettings(e, QXF_DELIMITED, &settings, QXPH_INPUT);
    ASSERT_EQ(QX_OpenInputFile(e, QXF_DELIMITED, work.file("v.csv").c_str()), 0);
    ASSERT_EQ(QX_ReadDict(e), 2);
    long rows = -1;
    wxTEST_DIALOG(gdv_show_viewer(frame, 1), ExpectViewer(&rows));
    EXPECT_EQ(rows, 3);
    QX_CloseFiles(e);
}

TEST(DataPages, MissingValueTexts)
{
    EXPECT_EQ(missing_value_text(QXM_SYSTEM), ".");
    EXPECT_EQ(missing_value_text(QXM_EXT('A')), ".A");
    EXPECT_EQ(missing_value_text(QXM_EXT('Z')), ".Z");
    EXPECT_EQ(missing_value_text(QXM_EXT_UNDERSCORE), "._");
    EXPECT_EQ(missing_value_text(28), ".");
}
