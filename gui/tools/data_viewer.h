/* data_viewer.h - the data viewer: the records of the open input in a read-only grid. The grid
 * is virtual: it asks a pager of cell texts (data_pages) for the rows it shows, so the viewer
 * holds a few pages whatever the number of records. The first rows are on screen when the
 * dialog opens; its timer then counts the remaining records in batches, so the grid grows
 * while the user looks around, until the end, Stop or Close Viewer. */
#ifndef QX_GUI_DATA_VIEWER_H
#define QX_GUI_DATA_VIEWER_H

#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/timer.h>

class Dravonel10;
class QX_Tip_Window;
class data_pages;
class data_grid_table;
class wxBoxSizer;
class wxButton;
class wxSpinCtrl;
class wxStatusBar;

/* The viewer's grid, with a tip for a column label (name, type, label) and for the current
 * cell (its whole text). */
class QX_WxDataGrid : public wxGrid {
public:
    QX_WxDataGrid(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);
    ~QX_WxDataGrid() override;
    void OnLabelLeftClick(wxGridEvent &event);
    void OnSelectCell(wxGridEvent &event);

    /* The texts the two tips show. */
    wxString label_tip_text(int column) const;
    wxString cell_tip_text(int row, int column);

    int env;
    std::vector<int> variables;   /* variable index of each column */
    int *data_ready;              /* the viewer's i_data_ready */
    QX_Tip_Window *p_tip_window;
    wxString last_tip;            /* the text of the tip opened last */

private:
    wxDECLARE_EVENT_TABLE();
};

class QX_Data_Viewer : public wxDialog {
public:
    /* Reads the first screen of the input open in env, with where applied. */
    QX_Data_Viewer(wxWindow *parent, int env, const wxString &where);
    ~QX_Data_Viewer() override;

    void OnGo(wxCommandEvent &event);
    void OnCloseViewer(wxCommandEvent &event);
    void OnStop(wxCommandEvent &event);
    void OnTimer(wxTimerEvent &event);
    void OnClose(wxCloseEvent &event);
    void OnSpinKey(wxKeyEvent &event);

    /* One batch of the timer's counting; false once there is nothing more to do. */
    bool read_batch();
    void go_to_row();
    long rows() const;

    wxBoxSizer *m_p_viewer_sizer;
    QX_WxDataGrid *m_p_data_grid;
    wxSpinCtrl *m_p_spinctrl2;
    wxButton *m_p_b_go_to_rec;
    wxButton *m_p_b_close_viewer;
    wxButton *m_p_b_stop_viewer;
    wxStatusBar *m_p_statusbar2;
    int i_data_ready;
    wxTimer m_timer;
    int reading_over;
    int stop_requested;
    std::unique_ptr<data_pages> pages;

private:
    void finish_reading(const wxString &message);
    data_grid_table *table_;
    wxDECLARE_EVENT_TABLE();
};

/* Shows the viewer modally over the main window; end_session 1 also ends the engine's viewer
 * session afterwards (the View button), 0 not (the File menu's Viewer). */
void gdv_show_viewer(Dravonel10 *p_mform, int end_session);

#endif
