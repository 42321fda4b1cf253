/* transfer_button.h - the Transfer button, the switch that enables the Transfer and Variables
 * tabs' controls from the road's state, the expansion of file-name macros, and the logs a
 * transfer writes. */
#ifndef QX_GUI_TRANSFER_BUTTON_H
#define QX_GUI_TRANSFER_BUTTON_H

class Dravonel10;
class wxString;

/* Starts a transfer; while one runs, asks it to stop. */
void gm_btn_goClick(Dravonel10 *p_mform);
/* The engine's expansion of %ipath%, %iname%, %opath%, %oname% in *text; below 0 when a macro
 * could not be expanded or the texts are too long for the engine. */
int gm_expand_macros(const wxString &in_spec, const wxString &out_spec, wxString *text);
/* The SAS value-label source to the engine; 0, or -1 after its own message. */
int gm_set_sas_formats_options(Dravonel10 *p_mform);
void gm_update_controls_state(Dravonel10 *p_mform);
/* When the window has its File menu, each entry takes the state of the button it stands for: an
 * entry is enabled only while its button is shown and enabled. */
void gm_file_menu_follow_buttons(Dravonel10 *p_mform);
void gm_save_output_paths_on_exit(Dravonel10 *p_mform);
/* Writes the Log tab's text to the file named in m_p_textctrl25 (macros expanded). */
void gm_save_log_as(Dravonel10 *p_mform);
/* With "Always write a log file" on, writes the user's transfer log beside the output. */
void gm_save_transfer_log(Dravonel10 *p_mform);

#endif
