/* histories.h - what the program remembers between runs: the input files used last for each
 * input format ("/History/<format key>/"), the output folders of successful transfers, most
 * recent first ("/OutputPaths/"), the last input and output folders and the last ODBC data
 * sources ("/Gen_Pref/"). */
#ifndef QX_GUI_HISTORIES_H
#define QX_GUI_HISTORIES_H

#include <wx/string.h>

class Dravonel10;

/* The key of a format's history: its display name with every '-', '/' and '\' made '_'. */
wxString history_format_key(const wxString &display_name);

/* Makes and loads the list of output folders, and the last input folder. */
void gm_read_output_paths(Dravonel10 *p_mform);
/* After a successful transfer: the output's folder moves (or comes) to the front of the list,
 * which keeps at most "file-history_len" entries. */
void gm_update_output_list(Dravonel10 *p_mform);
/* Writes the list of output folders, the last folders and the last ODBC data sources (not
 * flushed: the next write of the options does it). */
void gm_save_output_paths(Dravonel10 *p_mform);
/* The input-specification list from the current input format's history (none for ODBC). */
void gm_read_history(Dravonel10 *p_mform);
/* The input-specification list into the current input format's history (none for ODBC). */
void gm_save_history(Dravonel10 *p_mform);

#endif
