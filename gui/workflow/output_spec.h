/* output_spec.h - the output side of a transfer: format, proposed file name, its checks, the
 * output file dialog and the history of output folders. */
#ifndef QX_GUI_OUTPUT_SPEC_H
#define QX_GUI_OUTPUT_SPEC_H

class Dravonel10;
class wxString;

/* Fills the output-format choice with the outputs the current input allows; restore 1 chooses
 * the stored output format. */
void gm_fill_output_types(Dravonel10 *p_mform, int restore);
void gm_on_output_type_selected(Dravonel10 *p_mform, int position);
/* Proposes an output name and shows the member or table text. */
void gm_output_spec_changed(Dravonel10 *p_mform);
void gm_show_output_version(Dravonel10 *p_mform);
void gm_fill_output_spec_list(Dravonel10 *p_mform, const wxString &spec, const wxString &dir,
                              const wxString &name, const wxString &ext);
wxString gm_join_out_spec(const wxString &dir, const wxString &name, const wxString &ext, wxString *spec);
/* The parts of the output specification follow the box's text. */
void gm_refresh_output_spec(Dravonel10 *p_mform);
void gm_convert_out_name_case(wxString *dir, wxString *name, wxString *ext);
wxString path_to_slashes(wxString &path);
/* 0 accepted unchanged, 21754 not a valid SAS name, else the number of forbidden characters. */
int gm_check_out_file_name(Dravonel10 *p_mform, wxString *name);
/* 1 when the table name holds a blank. */
int gm_sub_blanks(Dravonel10 *p_mform, wxString *table);
void gm_output_file_dialog(Dravonel10 *p_mform);
void gm_reset_value_labels(Dravonel10 *p_mform);
/* The RATS date-variable choice and the gretl label-variable choice: the input's variables
 * that can date (or, for gretl, label) the rows, the first selected. */
void gm_fill_rats_date_vars(Dravonel10 *p_mform);
void gm_fill_gretl_vars(Dravonel10 *p_mform);


#endif
