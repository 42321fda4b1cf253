/* input_spec.h - the input side of a transfer: format, file or data source, its history, and
 * the switches that enable the Transfer and Variables tabs' controls. */
#ifndef QX_GUI_INPUT_SPEC_H
#define QX_GUI_INPUT_SPEC_H

class Dravonel10;
class wxString;

/* Fills the input-format choice and restores the stored input format (restore 1). */
void gm_set_input_spec(Dravonel10 *p_mform, int restore);
void gm_on_input_type_selected(Dravonel10 *p_mform, int position, int restore);
/* Reads the dictionary of the chosen input (from_list 1: the history entry selected); the
 * dictionary read's result, below 0 on failure. */
int gm_on_input_spec_selected(Dravonel10 *p_mform, int from_list);
/* The input file dialog, then the dictionary of the chosen file. */
void gm_open_input_dialog(Dravonel10 *p_mform);
/* The folder of the newest input file of the current input format, or empty. */
wxString gm_last_input_file(Dravonel10 *p_mform, wxString &dir);
/* The ODBC data source of a list entry ("name - description") for side 1 reading, 2 writing. */
void gm_set_data_source(const wxString &list_text, int side);
void gm_fill_odbc_sources(Dravonel10 *p_mform, int side);
/* The chosen data source (wxs_in_spec) to the engine, then its dictionary; the read's result. */
int gm_read_odbc_input(Dravonel10 *p_mform);
/* The Advanced ODBC options of a side (1 reading, 2 writing) to the engine, for Access and ODBC
 * rows only. */
void gm_set_odbc_params(Dravonel10 *p_mform, int side);
/* Clears every input-dependent control and state (the engine's files stay open). */
void gm_reset_input(Dravonel10 *p_mform);
void gm_enable_input_controls(Dravonel10 *p_mform, bool enable);
void gm_enable_var_controls(Dravonel10 *p_mform, bool enable);
/* "/History/" key of the current input format. */
wxString gm_history_key();

#endif
