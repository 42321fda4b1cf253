/* data_viewer.cpp - the data viewer dialog, its virtual grid and the grid's tips. */
#include "gui/tools/data_viewer.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/observ_panel.h"
#include "gui/shell/tip_window.h"
#include "gui/shell/v1app.h"
#include "gui/tools/data_pages.h"
#include "gui/workflow/option_bindings.h"

namespace {

// Shows the records of an open input in a read-only grid that fills while the user looks at it.
// The dialog's constructor applies the where text, lists the selected variables and counts a first
// few records; a one-shot timer then counts the rest batch by batch, and each batch tells the
// grid's table how many rows to add. The table holds no texts but asks data_pages for them, so
// counting and painting share one engine environment and take turns on the GUI thread. Stop, the
// end of the data and a read error in a batch all end in finish_reading, while closing just sets
// reading_over and stops the timer.
enum {
    ID_QX_DATAV = 20000,
    ID_GRID_DATA_V = 20001,
    ID_SPINCTRL2 = 20003,
    ID_B_GO_TO_REC = 20004,
    ID_B_CLOSE_VIEWER = 20005,
    ID_B_STOP_VIEWER = 20006,
    ID_STATUSBAR2 = 20007,
    ID_VIEWER_TIMER = 90000
};

const char VIEWER_TITLE[] = "Dravonel Data Viewer";
/* Records counted by one tick of the timer. */
const long BATCH_RECORDS = 8192;

int gui_flag(const char *name, int fallback)
{
    // The fallback stands in for a missing option record; a stored 0 is returned as 0.
    const option_record *r = gui_option_by_name(name);
    return r != nullptr ? r->value : fallback;
}

wxString from_utf8(const std::string &text)
{
    // The size is passed along, so a text is not cut at an embedded null byte. wxWidgets gives an
    // empty string for bytes that are not valid UTF-8.
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

/* The grid's rows and columns: the counted records and the selected variables. */
class data_grid_table : public wxGridTableBase {
public:
    // The pager is borrowed: the dialog owns it, and it has to outlive every cell request made
    // through this table.
    data_grid_table(data_pages *pages, wxArrayString labels) : pages_(pages), labels_(std::move(labels)) {}
    int GetNumberRows() override { return static_cast<int>(rows_); }
    int GetNumberCols() override { return static_cast<int>(labels_.size()); }
    // A request for a row outside the kept pages makes the engine read, so painting after a long
    // scroll can take time.
    wxString GetValue(int row, int col) override { return from_utf8(pages_->cell(row, col)); }
    void SetValue(int, int, const wxString &) override {}
    bool IsEmptyCell(int row, int col) override { return pages_->cell(row, col).empty(); }
    wxString GetColLabelValue(int col) override
    {
        return col >= 0 && col < static_cast<int>(labels_.size()) ? labels_[static_cast<size_t>(col)] : wxString();
    }
    /* Tells the grid about the records counted since the last call. */
    void grow_to(long rows)
    {
        // The row count never shrinks, and a batch that found no new record sends no message.
        if (rows <= rows_)
            return;
        const long added = rows - rows_;
        rows_ = rows;
        // Before SetTable there is no view to notify; the grid then takes the count from
        // GetNumberRows. Later it has to be told the number added, not the total: growing from 20
        // to 8212 rows sends 8192.
        if (GetView() != nullptr) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(added));
            GetView()->ProcessTableMessage(message);
        }
    }

private:
    data_pages *pages_;
    wxArrayString labels_;
    long rows_ = 0;
};

/* ---- The grid ----------------------------------------------------------------------------- */

wxBEGIN_EVENT_TABLE(QX_WxDataGrid, wxGrid)
    EVT_GRID_LABEL_LEFT_CLICK(QX_WxDataGrid::OnLabelLeftClick)
    EVT_GRID_SELECT_CELL(QX_WxDataGrid::OnSelectCell)
wxEND_EVENT_TABLE()

QX_WxDataGrid::QX_WxDataGrid(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style)
    : wxGrid(parent, id, pos, size, style, wxS("ID_GRID_DATA_V")), env(0), data_ready(nullptr),
      p_tip_window(nullptr)
{
    EnableDragColMove(false);
    EnableDragRowSize(false);
    EnableDragColSize(true);
}

QX_WxDataGrid::~QX_WxDataGrid()
{
    // The tip was given the address of this grid's p_tip_window, so it must let go of that address
    // before the member is destroyed.
    if (p_tip_window != nullptr)
        p_tip_window->SetTipWindowPtr(nullptr);
}

wxString QX_WxDataGrid::label_tip_text(int column) const
{
    if (column < 0 || column >= static_cast<int>(variables.size()))
        return wxString();
    // Grid columns count just the selected variables, so the column has to be turned into the
    // engine's variable index: with variables 0 and 3 selected, column 1 is variable 3.
    const int var = variables[static_cast<size_t>(column)];
    const char *type = "UNDEFINED";
    const int code = QX_GetVarType(env, var);
    if (code < 0)
        type = "NOT DETERMINED";
    else if (code == QXV_NUMBER)
        type = "NUMBER";
    else if (code == QXV_STRING)
        type = "STRING";
    else if (code == QXV_DATE)
        type = "DATE";
    else if (code == QXV_TIME)
        type = "TIME";
    else if (code == QXV_DATETIME)
        type = "DATETIME";
    else if (code == QXV_VALUE_LABEL)
        type = "VALUE LABEL";
    const char *label = QX_GetVarLabel(env, var);
    // GetColLabelValue is not a const method in wxGrid, hence the cast; nothing is changed through
    // it. A null label from the engine is shown as an empty one.
    return wxString::Format(wxS("VAR_NAME ::%s\nVAR_TYPE ::%s\nVAR_LABEL::%s"),
                            const_cast<QX_WxDataGrid *>(this)->GetColLabelValue(column), wxString(type),
                            wxString::FromUTF8(label != nullptr ? label : ""));
}

wxString QX_WxDataGrid::cell_tip_text(int row, int column)
{
    const wxString text = GetCellValue(row, column);
    const int limit = gui_flag("long-string-viewer-len-limit", 32767);
    // A text of 40000 characters is cut to 32767 under the default limit. A negative limit leaves
    // the text whole, and 0 leaves none of it.
    return limit >= 0 && static_cast<int>(text.length()) > limit ? text.Left(static_cast<size_t>(limit)) : text;
}

void QX_WxDataGrid::OnLabelLeftClick(wxGridEvent &event)
{
    // Skipping first lets wxGrid do its own handling of the click, also when no tip is opened.
    event.Skip();
    const int column = event.GetCol();
    // A click on a column label has row -1 and a column of 0 or more. Row labels and the corner
    // have column -1 and get no tip.
    if (gui_flag("show-var-info-viewer", 1) == 0 || column < 0 || event.GetRow() >= 0)
        return;
    last_tip = label_tip_text(column);
    int x = 0, y = 0;
    // GetColLeft counts from the left edge of the unscrolled grid, so the scroll offset is taken
    // off before the conversion to screen coordinates.
    CalcScrolledPosition(GetColLeft(column), 0, &x, &y);
    wxRect rect(GetGridWindow()->ClientToScreen(wxPoint(x, 0)), wxSize(GetColSize(column), GetColLabelSize()));
    // The labels lie above the cell window, so the top edge comes from the whole grid rather than
    // from GetGridWindow.
    rect.y = GetScreenPosition().y;
    wxRect *bounds = gui_flag("hide-var-info-viewer-automatically", 1) != 0 ? &rect : nullptr;
    p_tip_window = new QX_Tip_Window(GetGridWindow(), last_tip, 400, &p_tip_window, bounds, 0);
}

void QX_WxDataGrid::OnSelectCell(wxGridEvent &event)
{
    event.Skip();
    // Cell tips wait until the dialog sets its ready flag at the end of a successful constructor.
    // After a failed first read the flag stays 0 and no cell tip opens.
    if (data_ready == nullptr || *data_ready != 1 || gui_flag("show-long-string-viewer", 1) == 0)
        return;
    const int row = event.GetRow();
    const int column = event.GetCol();
    last_tip = cell_tip_text(row, column);
    // CellToRect gives unscrolled grid coordinates; they are shifted by the scroll offset and then
    // turned into screen coordinates, while the cell's size is kept.
    wxRect rect = CellToRect(row, column);
    int x = 0, y = 0;
    CalcScrolledPosition(rect.x, rect.y, &x, &y);
    rect.SetPosition(GetGridWindow()->ClientToScreen(wxPoint(x, y)));
    wxRect *bounds = gui_flag("hide-long-string-viewer-automatically", 1) != 0 ? &rect : nullptr;
    p_tip_window = new QX_Tip_Window(GetGridWindow(), last_tip, gui_flag("long-string-viewer-width", 100),
                                     &p_tip_window, bounds, 1);
}

/* ---- The dialog --------------------------------------------------------------------------- */

wxBEGIN_EVENT_TABLE(QX_Data_Viewer, wxDialog)
    EVT_BUTTON(ID_B_GO_TO_REC, QX_Data_Viewer::OnGo)
    EVT_BUTTON(ID_B_CLOSE_VIEWER, QX_Data_Viewer::OnCloseViewer)
    EVT_BUTTON(ID_B_STOP_VIEWER, QX_Data_Viewer::OnStop)
    EVT_TIMER(ID_VIEWER_TIMER, QX_Data_Viewer::OnTimer)
    EVT_CLOSE(QX_Data_Viewer::OnClose)
wxEND_EVENT_TABLE()

QX_Data_Viewer::QX_Data_Viewer(wxWindow *parent, int env, const wxString &where)
    : wxDialog(parent, ID_QX_DATAV, wxString::FromAscii(VIEWER_TITLE), wxDefaultPosition, wxSize(400, 300),
               wxCAPTION | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER, wxS("ID_QX_DATAV")),
      i_data_ready(0), m_timer(this, ID_VIEWER_TIMER), reading_over(0), stop_requested(0), table_(nullptr)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    if (p_app != nullptr && p_app->m_viewer_font.IsOk())
        SetFont(p_app->m_viewer_font);
    m_p_viewer_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_p_viewer_sizer);
    m_p_data_grid = new QX_WxDataGrid(this, ID_GRID_DATA_V, wxDefaultPosition, wxSize(200, 150),
                                      wxHSCROLL | wxVSCROLL | wxBORDER_STATIC);
    m_p_viewer_sizer->Add(m_p_data_grid, 1, wxEXPAND | wxALL, 5);
    wxPanel *panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(row);
    row->Add(new wxStaticText(panel, wxID_STATIC, wxS("Navigate To:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_spinctrl2 = new wxSpinCtrl(panel, ID_SPINCTRL2, wxS("1"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS | wxSP_WRAP | wxWANTS_CHARS, 1, 100, 1, wxS("ID_SPINCTRL2"));
    row->Add(m_p_spinctrl2, 2, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_go_to_rec = new wxButton(panel, ID_B_GO_TO_REC, wxS("&Go"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxS("ID_B_GO_TO_REC"));
    row->Add(m_p_b_go_to_rec, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(8, 10, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_close_viewer = new wxButton(panel, ID_B_CLOSE_VIEWER, wxS("Close Viewer"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, wxS("ID_B_CLOSE_VIEWER"));
    row->Add(m_p_b_close_viewer, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_b_stop_viewer = new wxButton(panel, ID_B_STOP_VIEWER, wxS("Stop"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxS("ID_B_STOP_VIEWER"));
    m_p_b_stop_viewer->SetDefault();
    row->Add(m_p_b_stop_viewer, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_p_viewer_sizer->Add(panel, 0, wxEXPAND | wxALL, 0);
    m_p_statusbar2 = new wxStatusBar(this, ID_STATUSBAR2, wxST_SIZEGRIP, wxS("ID_STATUSBAR2"));
    const int widths[] = {125, 120, -1};
    m_p_statusbar2->SetFieldsCount(3, widths);
    m_p_viewer_sizer->Add(m_p_statusbar2, 0, wxEXPAND, 0);
    m_p_spinctrl2->Bind(wxEVT_KEY_DOWN, &QX_Data_Viewer::OnSpinKey, this);

    /* The first screen: the selected variables as columns, the first records counted. */
    m_p_b_stop_viewer->Disable();
    m_p_b_go_to_rec->Disable();
    // The buffer is a named variable so that the bytes stay valid during the engine call.
    const wxScopedCharBuffer where_bytes = where.ToUTF8();
    QX_InitReadOnly(env);
    QX_ParseWhere(env, where_bytes.data(), 1);
    QX_InitReadOnly(env);
    wxArrayString labels;
    std::vector<int> columns;
    // The engine has no count asked of it here: a null name marks the end of the variables.
    // Columns and labels are appended together, so the same index fits both.
    for (int v = 0;; v++) {
        const char *name = QX_GetVarName(env, v);
        if (name == nullptr)
            break;
        if (QX_GetVarSelect(env, v) <= 0)
            continue;
        columns.push_back(v);
        // A variable with an empty name is labelled by its engine index, not its column: variable
        // 4 becomes "col4".
        labels.Add(name[0] != '\0' ? wxString::FromUTF8(name) : wxString::Format(wxS("col%d"), v));
    }
    m_p_data_grid->env = env;
    m_p_data_grid->variables = columns;
    // The grid keeps a pointer to the flag, not its value, so it sees the change made at the end
    // of this constructor.
    m_p_data_grid->data_ready = &i_data_ready;
    pages = std::make_unique<data_pages>(env, columns);
    table_ = new data_grid_table(pages.get(), labels);
    // Up to 20 records are counted before the table is attached, so the grid opens with rows
    // already in it. A negative result, a read error, gives the table 0 rows.
    const long first = pages->count_more(20);
    table_->grow_to(first > 0 ? first : 0);
    // The true hands the table to the grid, which deletes it; table_ is a plain pointer for
    // grow_to and must not be deleted here.
    m_p_data_grid->SetTable(table_, true, wxGrid::wxGridSelectCells);
    m_p_data_grid->SetDefaultColSize(80);
    m_p_data_grid->SetDefaultRowSize(26);
    m_p_data_grid->SetColLabelSize(20);
    m_p_data_grid->SetRowLabelSize(40);
    m_p_data_grid->EnableEditing(false);
    if (gui_flag("autosize_column-labels", 0) != 0)
        for (int c = 0; c < static_cast<int>(columns.size()); c++) {
            m_p_data_grid->AutoSizeColLabelSize(c);
            // Fitting to the label may make a column narrower than the default, so 80 is restored
            // as the least width.
            if (m_p_data_grid->GetColSize(c) < 80)
                m_p_data_grid->SetColSize(c, 80);
        }
    m_p_statusbar2->SetStatusText(wxString::Format(wxS("Records: %ld"), rows()), 0);
    m_p_statusbar2->SetStatusText(wxString::Format(wxS("Variables: %d"), static_cast<int>(columns.size())), 1);
    m_p_spinctrl2->SetRange(0, static_cast<int>(rows()));
    m_p_spinctrl2->SetValue(static_cast<int>(rows()));
    // After a failed first read the timer is never started and reading_over blocks read_batch. Go
    // and Stop keep their disabled state.
    if (first < 0) {
        wxMessageBox(wxString::FromUTF8(pages->message().c_str()), wxS("Dravonel"), wxOK | wxICON_ERROR);
        reading_over = 1;
        return;
    }
    i_data_ready = 1;
    Fit();
    SetSize(wxSize(600, 450));
    CentreOnScreen();
    // The timer fires once and is started again after each batch, so ticks cannot pile up and the
    // user's events get their turn between batches.
    m_timer.StartOnce(1);
}

QX_Data_Viewer::~QX_Data_Viewer()
{
    m_timer.Stop();
}

long QX_Data_Viewer::rows() const
{
    // The pager does not exist until the constructor has listed the columns.
    return pages != nullptr ? pages->counted() : 0;
}

bool QX_Data_Viewer::read_batch()
{
    if (reading_over == 1)
        return false;
    // OnStop merely sets a flag, and it takes effect here, before another batch is read. Records
    // counted up to then stay in the grid.
    if (stop_requested == 1) {
        finish_reading(wxS("Reading was stopped by user"));
        return false;
    }
    const long counted = pages->count_more(BATCH_RECORDS);
    // The pager's own count is used because the returned value is -1 after an error, and the
    // records read before the error should still appear. After the first 20, a full batch brings
    // the grid to 8212 rows.
    table_->grow_to(pages->counted());
    m_p_statusbar2->SetStatusText(wxString::Format(wxS("Records: %ld"), rows()), 0);
    if (counted < 0) {
        // The message box runs its own event loop, but the one-shot timer has not been started
        // again, so no second batch can begin meanwhile.
        wxMessageBox(wxString::FromUTF8(pages->message().c_str()), wxS("Dravonel"), wxOK | wxICON_ERROR);
        finish_reading(wxS("Data reading ended with an error"));
        return false;
    }
    if (pages->at_end()) {
        finish_reading(wxS("Data have been read successfully"));
        return false;
    }
    return true;
}

void QX_Data_Viewer::finish_reading(const wxString &message)
{
    // From here on OnTimer and read_batch return at once, so the closing steps run with the final
    // count.
    reading_over = 1;
    m_p_statusbar2->SetStatusText(wxString::Format(wxS("Records: %ld"), rows()), 0);
    m_p_statusbar2->SetStatusText(message, 2);
    // The box gets its full range only now; during counting it still ends at the first count, at
    // most 20. The last record is preset.
    m_p_spinctrl2->SetRange(0, static_cast<int>(rows()));
    m_p_spinctrl2->SetValue(static_cast<int>(rows()));
    m_p_spinctrl2->SetToolTip(wxS(" To go to a row, enter it in the box and press 'Go'"));
    SetTitle(wxString::FromAscii(VIEWER_TITLE));
    m_p_b_stop_viewer->Disable();
    m_p_b_go_to_rec->Enable();
}

void QX_Data_Viewer::OnTimer(wxTimerEvent &)
{
    if (reading_over == 1)
        return;
    // On the first tick Stop is still disabled from the constructor, which marks the start of the
    // second phase.
    if (!m_p_b_stop_viewer->IsEnabled()) {
        SetTitle(wxString::FromAscii(VIEWER_TITLE) + wxS(" ... You may start to explore ..."));
        m_p_b_stop_viewer->Enable();
        m_p_statusbar2->SetStatusText(wxS("Data reading in progress (phase 2)"), 2);
    }
    if (read_batch())
        m_timer.StartOnce(1);
}

void QX_Data_Viewer::go_to_row()
{
    // The box counts from 1 and the grid from 0: entering 1 goes to row 0. Entering 0 gives -1,
    // which just clears the selection.
    const int row = m_p_spinctrl2->GetValue() - 1;
    if (row < 0 || row >= m_p_data_grid->GetNumberRows()) {
        m_p_data_grid->ClearSelection();
        return;
    }
    m_p_data_grid->MakeCellVisible(row, 0);
    // Moving the cursor raises the select-cell event, so OnSelectCell can open the tip for the
    // first column of that row.
    m_p_data_grid->SetGridCursor(row, 0);
    m_p_data_grid->SelectBlock(row, 0, row, 0, false);
}

void QX_Data_Viewer::OnGo(wxCommandEvent &event)
{
    go_to_row();
    event.Skip();
}

void QX_Data_Viewer::OnSpinKey(wxKeyEvent &event)
{
    // Enter works as Go does, and also while counting runs and the Go button is disabled. The
    // event is skipped so that the control still gets its keys.
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
        go_to_row();
    event.Skip();
}

void QX_Data_Viewer::OnStop(wxCommandEvent &event)
{
    stop_requested = 1;
    m_p_b_stop_viewer->Disable();
    event.Skip();
}

void QX_Data_Viewer::OnCloseViewer(wxCommandEvent &)
{
    // Close raises the close event, so this button and the title bar's close box both go through
    // OnClose.
    Close();
}

void QX_Data_Viewer::OnClose(wxCloseEvent &)
{
    // Set before the timer is stopped, so a tick already waiting in the queue finds nothing to do.
    reading_over = 1;
    m_timer.Stop();
    m_p_b_close_viewer->Disable();
    // The dialog is ended or hidden but not destroyed, because gdv_show_viewer keeps it on the
    // stack and destroys it on return.
    if (IsModal())
        EndModal(5100);
    else
        Hide();
}

void gdv_show_viewer(Dravonel10 *p_mform, int)
{
    // Without an application object the handle is 0. The main window pointer is used unchecked and
    // must not be null.
    const int env = p_app != nullptr ? p_app->i_env_handle : 0;
    wxString where;
    // The where text is taken as typed at this moment; it stays empty when the panel is absent or
    // no text control of that name is found.
    if (p_mform->m_p_observ_panel != nullptr)
        if (wxTextCtrl *text = dynamic_cast<wxTextCtrl *>(p_mform->m_p_observ_panel->FindWindow(wxS("ID_TEXTCTRL3"))))
            where = text->GetValue();
    QX_Data_Viewer viewer(p_mform, env, where);
    viewer.ShowModal();
}
