/* data_viewer.h - the data viewer that shows the open input in a grid. */
#ifndef QX_GUI_DATA_VIEWER_H
#define QX_GUI_DATA_VIEWER_H

class Dravonel10;

/* Shows the viewer modally over the main window; end_session 1 also ends the engine's viewer
 * session afterwards (the View button), 0 not (the File menu's Viewer). */
void gdv_show_viewer(Dravonel10 *p_mform, int end_session);

#endif
